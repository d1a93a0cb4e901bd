// Loading 12-megapixel JPEG photos fitted into 1920 x 1080 surfaces, beside a plain reader-and-scale loop.
// The photos are made by the benchmark itself (COFFREL_BENCH_PHOTOS sets how many, 100 by default).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include "drawing/PictureLoading.h"

namespace {
const QStringList& photos()
{
    static QTemporaryDir dir;
    static QStringList list = [] {
        QStringList out;
        int n = qEnvironmentVariableIntValue("COFFREL_BENCH_PHOTOS");
        if (n <= 0)
            n = 100;
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int i = 0; i < n; ++i) {
            QPainter p(&img);
            QLinearGradient g(0, 0, 4000, 3000);
            g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
            g.setColorAt(1, QColor::fromHsv((i * 91) % 360, 160, 90));
            p.fillRect(img.rect(), g);
            for (int k = 0; k < 40; ++k)
                p.fillRect((k * 97 + i * 13) % 3800, (k * 61) % 2900, 200, 100, QColor::fromHsv(k * 9, 255, 255));
            p.end();
            QString f = dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
            img.save(f, "JPG", 90);
            out << f;
        }
        return out;
    }();
    return list;
}

void BM_FitIntoSurface(benchmark::State& state)
{
    const QStringList& files = photos();
    for (auto _ : state) {
        for (const QString& f : files) {
            SurfacePtr s = modGDIPlusResize::fileToFittedSurface(f, 1920, 1080, 0, true);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}

void BM_PlainReaderAndScale(benchmark::State& state)
{
    const QStringList& files = photos();
    for (auto _ : state) {
        for (const QString& f : files) {
            QImageReader r(f);
            QImage img = r.read().scaled(1920, 1080, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(img);
        }
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}

BENCHMARK(BM_FitIntoSurface)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainReaderAndScale)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
