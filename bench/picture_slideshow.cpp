// The picture pane's slide show stepping to the next 12-megapixel photo of a library: the show list reads the
// entry, decodes it reduced to the 1600 x 1000 show and makes it the next picture of its ring. The baseline in
// the same run does the same decoding straight through Qt: the same JPEG bytes, the reader's scaled decoding
// at the same fitted size, the same premultiplied pixels, which both hash and compare. Medians of each are
// printed beside each other (median_ms, base_median_ms), with the first frame composed after a step
// (frame_ms) and the reading of one entry alone (read_ms), which the step does and the baseline does not.
// The photos are made here and stored as an import stores JPEG files (compressed only when the format's
// setting says so). The goal: a step within 1.25 times the baseline at the median.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/AppGlobals.h"
#include "drawing/PictureMemory.h"
#include "drawing/ucCanvasModel.h"
#include "library/CompressTypes.h"
#include "library/Modcrc32.h"
#include "library/ctreebook.h"
#include "pictures/cKenBurnsImage.h"
#include "pictures/cKenBurnsList.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"

namespace {

constexpr int kShowW = 1600, kShowH = 1000;
constexpr int kPhotos = 3;
constexpr int kSteps = 15;
constexpr double kGoalRatio = 1.25;

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

const std::vector<QByteArray>& photos()
{
    static std::vector<QByteArray> out = [] {
        std::vector<QByteArray> v;
        for (int i = 0; i < kPhotos; ++i)
            v.push_back(benchsupport::photoLikeJpeg(4000, 3000, quint32(i)));
        return v;
    }();
    return out;
}

// A library with the photos as the entries 3, 4, 5 of category 2.
ctreebook& library()
{
    static ctreebook* book = [] {
        auto* b = new ctreebook();
        const QString path = tmp().path() + QStringLiteral("/photos.cfk");
        b->createBookMDB(path);
        b->openDB(path);
        const auto add = [b](qint32 id, qint32 pid, const QString& bt, bool folder) {
            auto* t = b->myRS();
            t->addNew();
            t->setValue(QStringLiteral("id"), id);
            t->setValue(QStringLiteral("pid"), pid);
            t->setValue(QStringLiteral("bt"), bt);
            t->setValue(QStringLiteral("path"), folder);
            t->setValue(QStringLiteral("size"), 0);
            t->setValue(QStringLiteral("attr"), folder ? 16 : 32);
            t->update();
        };
        add(2, 1, QStringLiteral("相册"), true);
        for (int i = 0; i < kPhotos; ++i) {
            add(3 + i, 2, QStringLiteral("照片%1").arg(i + 1), false);
            QByteArray enc = photos()[size_t(i)];
            bool zed = isTypeCompressed(QStringLiteral("jpg"));
            b->encodeData(enc, qint32(photos()[size_t(i)].size()), zed);
            auto* n = b->nrRS();
            n->addNew();
            n->setValue(QStringLiteral("id"), 3 + i);
            n->setValue(QStringLiteral("gs"), QStringLiteral("jpg"));
            n->setValue(QStringLiteral("zed"), zed);
            n->setValue(QStringLiteral("size"), qint32(photos()[size_t(i)].size()));
            n->setValue(QStringLiteral("crc"), getCRC32(photos()[size_t(i)]));
            n->setValue(QStringLiteral("nr"), enc);
            n->update();
        }
        return b;
    }();
    return *book;
}

quint64 hashPixels(const QImage& img, quint64 h)
{
    for (int y = 0; y < img.height(); ++y)
        h = benchpair::hashBytes(img.constScanLine(y), size_t(img.width()) * 4, h);
    return h;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// This thread's processor time in milliseconds: on a busy machine it shows what a step costs without the time
// the thread waited for a core.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The picture a step loads: sequential order from the ring's fill (pictures 3, 1, 2, 3 … of the list).
int photoOfStep(int step)
{
    return (2 + step) % kPhotos;
}

// Qt's scaled decode of the step's picture (the baseline) and the show's step, turn about.
void BM_SlideShowStep(benchmark::State& state)
{
    photos();
    // The same heap as the program's (freed picture memory kept), so that both pay for the same page faults.
    coffrel::keepPictureMemory();
    ctreebook& b = library();
    ucCanvasModel canvas;
    canvas.resize(kShowW, kShowH);
    cKenBurnsList list;
    list.setShowMode(0);
    list.setCbook(&canvas, &b, {3, 4, 5});
    list.InitMainSurface(kShowW, kShowH, true, PictureSource());
    list.item(2);  // the ring filled, as the show's first tick does
    std::vector<double> frames, reads, cpu, baseCpu;
    int baseStep = 0, step = 0;
    bool loaded = true;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("slideshow-step"),
        [&](benchpair::Lap& lap) {
            const QByteArray& bytes = photos()[size_t(photoOfStep(baseStep++))];
            const double c0 = threadCpuMs();
            lap.start();
            QBuffer buf;
            buf.setData(bytes);
            buf.open(QIODevice::ReadOnly);
            QImageReader reader(&buf);
            reader.setAutoTransform(true);
            reader.setScaledSize(reader.size().scaled(kShowW, kShowH, Qt::KeepAspectRatio));
            QImage img = reader.read();
            img.convertTo(QImage::Format_ARGB32_Premultiplied);
            lap.stop();
            baseCpu.push_back(threadCpuMs() - c0);
            return hashPixels(img, 1469598103934665603ull);
        },
        [&](benchpair::Lap& lap) {
            const double c0 = threadCpuMs();
            lap.start();
            list.SwitchToNextImage();
            lap.stop();
            cpu.push_back(threadCpuMs() - c0);
            cKenBurnsImage* next = list.item(3);
            SurfacePtr s = next ? next->srface() : nullptr;
            if (!s) {
                loaded = false;
                return quint64(0);
            }
            const quint64 check = hashPixels(s->image(), 1469598103934665603ull);
            QElapsedTimer f;
            f.start();
            list.TimerTrigger(0.016);
            list.RenderCurrentState();
            list.refresh(true);
            frames.push_back(double(f.nsecsElapsed()) / 1e6);
            QByteArray bytes;
            QElapsedTimer rd;
            rd.start();
            b.getNR(3 + photoOfStep(step++), bytes);
            reads.push_back(double(rd.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(bytes.constData());
            return check;
        });
    if (!loaded) {
        state.SkipWithError("the next picture did not load");
        return;
    }
    state.counters["median_ms"] = t.ownMs;
    state.counters["base_median_ms"] = t.baseMs;
    state.counters["frame_ms"] = median(frames);
    state.counters["read_ms"] = median(reads);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["base_cpu_ms"] = median(baseCpu);
    std::printf(
        "slide show step: median %.2f ms, Qt's scaled decode %.2f ms (%.2fx, goal %.2fx); processor time "
        "%.2f ms against %.2f ms; first frame %.2f ms; reading the entry %.2f ms\n",
        t.ownMs, t.baseMs, t.ownMs / t.baseMs, kGoalRatio, median(cpu), median(baseCpu), median(frames), median(reads));
    if (t.ownMs > kGoalRatio * t.baseMs)
        state.SkipWithError("a step takes more than 1.25 times the baseline at the median");
}
BENCHMARK(BM_SlideShowStep)->Iterations(kSteps)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    coffrel::initAppFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
