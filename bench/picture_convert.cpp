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
#include "support/PhotoLike.h"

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
        for (int i = 0; i < kPhotos; ++i) {
            const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            benchsupport::savePhotoLike(out.source + name, 1600, 1200, quint32(i));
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

// The plain reader/writer loop over the folder on every core.
void plainReaderWriterLoop(const QString& out, const QStringList& names)
{
    std::atomic<int> next{0};
    const int threads = std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (int i = next++; i < names.size(); i = next++) {
                QImageReader r(out + names[i]);
                const QImage img = r.read();
                QImageWriter w(out + names[i], "jpg");
                w.setQuality(82);
                w.write(img);
            }
        });
    for (auto& th : pool)
        th.join();
}

// The plain loop and the converter, turn about, each on fresh copies of the photos (copied outside the timing).
void BM_ConverterResaveFolder(benchmark::State& state)
{
    const Photos& p = photos();
    const QString plain = p.dir.path() + QStringLiteral("/plain/");
    QDir().mkpath(plain);
    qint32 written = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("convert"),
        [&](benchpair::Lap& lap) {
            freshCopies(plain);
            lap.start();
            plainReaderWriterLoop(plain, p.names);
            lap.stop();
            return hashFolder(plain);
        },
        [&](benchpair::Lap& lap) {
            freshCopies(p.work);
            lap.start();
            CPicFileHangle conv;
            written = conv.resetJPG0(p.work, 82);
            lap.stop();
            return hashFolder(p.work);
        });
    state.counters["written"] = written;
    const double x = t.ownMs > 0 ? t.baseMs / t.ownMs : 0;
    std::printf("converter: %d photos in %.0f ms, plain loop %.0f ms (%.2f x, goal %.1f x)\n", written, t.ownMs,
                t.baseMs, x, kGoal);
    if (written != kPhotos)
        state.SkipWithError("the converter did not write every photo");
    else if (t.baseMs > 0 && x < kGoal)
        std::printf("missed: converter at %.2f x the plain loop\n", x);
}

BENCHMARK(BM_ConverterResaveFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
