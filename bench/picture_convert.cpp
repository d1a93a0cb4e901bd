// The batch picture converter re-saving a folder of 100 JPEG photos (2 megapixels, quality 82, the "jpg压缩"
// command) beside a plain QImageReader/QImageWriter loop over the same files on every core. Each run starts from
// fresh copies of the photos (copied outside the timing); the written files of both are hashed and compared.
// Goal: at least 0.8 x the plain loop's speed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "composition/CPicFileHangle.h"
#include "support/Compare.h"

namespace {

constexpr double kGoal = 0.8;
constexpr int kPhotos = 100;

struct Photos {
    QTemporaryDir dir;
    QString source, work;
    QStringList names;
};

Photos& photos()
{
    static Photos p = [] {
        Photos out;
        out.source = out.dir.path() + QStringLiteral("/source/");
        out.work = out.dir.path() + QStringLiteral("/work/");
        QDir().mkpath(out.source);
        QDir().mkpath(out.work);
        QImage img(1600, 1200, QImage::Format_RGB32);
        for (int i = 0; i < kPhotos; ++i) {
            QPainter g(&img);
            QLinearGradient lg(0, 0, 1600, 1200);
            lg.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
            lg.setColorAt(1, QColor::fromHsv((i * 91) % 360, 160, 90));
            g.fillRect(img.rect(), lg);
            for (int k = 0; k < 30; ++k)
                g.fillRect((k * 97 + i * 13) % 1500, (k * 61) % 1100, 120, 70, QColor::fromHsv(k * 9, 255, 255));
            g.end();
            quint32 s = quint32(i) + 1;
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    s = s * 1664525u + 1013904223u;
                    line[x] ^= (s >> 26) & 0x070707;
                }
            }
            const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            img.save(out.source + name, "jpg", 95);
            out.names << name;
        }
        return out;
    }();
    return p;
}

void freshCopies(const QString& to)
{
    const Photos& p = photos();
    for (const QString& n : p.names) {
        QFile::remove(to + n);
        QFile::copy(p.source + n, to + n);
    }
}

quint64 hashFolder(const QString& dir)
{
    quint64 h = 1469598103934665603ull;
    for (const QString& n : photos().names) {
        QFile f(dir + n);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray b = f.readAll();
        h = benchpair::hashBytes(b.constData(), size_t(b.size()), h);
    }
    return h;
}

double g_base = 0;

void BM_PlainReaderWriterLoop(benchmark::State& state)
{
    const Photos& p = photos();
    const QString out = p.dir.path() + QStringLiteral("/plain/");
    QDir().mkpath(out);
    benchpair::Timer t;
    quint64 check = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshCopies(out);
        state.ResumeTiming();
        t.start();
        std::atomic<int> next{0};
        const int threads = std::max(1, int(std::thread::hardware_concurrency()));
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k)
            pool.emplace_back([&] {
                for (int i = next++; i < p.names.size(); i = next++) {
                    QImageReader r(out + p.names[i]);
                    const QImage img = r.read();
                    QImageWriter w(out + p.names[i], "jpg");
                    w.setQuality(82);
                    w.write(img);
                }
            });
        for (auto& th : pool)
            th.join();
        t.stop();
        check = hashFolder(out);
    }
    g_base = t.meanMs();
    benchpair::baseline(state, QStringLiteral("convert"), g_base, check);
}

void BM_ConverterResaveFolder(benchmark::State& state)
{
    const Photos& p = photos();
    benchpair::Timer t;
    quint64 check = 0;
    qint32 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshCopies(p.work);
        state.ResumeTiming();
        t.start();
        CPicFileHangle conv;
        written = conv.resetJPG0(p.work, 82);
        t.stop();
        check = hashFolder(p.work);
    }
    benchpair::against(state, QStringLiteral("convert"), t.meanMs(), check);
    state.counters["written"] = written;
    const double x = t.meanMs() > 0 ? g_base / t.meanMs() : 0;
    std::printf("converter: %d photos in %.0f ms, plain loop %.0f ms (%.2f x, goal %.1f x)\n", written, t.meanMs(),
                g_base, x, kGoal);
    if (written != kPhotos)
        state.SkipWithError("the converter did not write every photo");
    else if (g_base > 0 && x < kGoal)
        std::printf("missed: converter at %.2f x the plain loop\n", x);
}

BENCHMARK(BM_PlainReaderWriterLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConverterResaveFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
