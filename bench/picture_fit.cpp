// Loading 12-megapixel JPEG photos fitted into 1920 x 1080 surfaces, beside a plain loop doing the same work:
// the reader decoding at the fitted size, then one best-filter paint of the picture onto a black 1920 x 1080
// surface. Both results are hashed and compared. The photos are made by the benchmark itself
// (COFFREL_BENCH_PHOTOS sets how many, 100 by default).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cairo.h>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "drawing/PictureLoading.h"
#include "drawing/PictureMemory.h"
#include "support/Compare.h"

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

double g_baseMedian = 0;
constexpr double kGoalMs = 25;

quint64 hashSurface(cairo_surface_t* s, quint64 h)
{
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), rows = cairo_image_surface_get_height(s);
    const int st = cairo_image_surface_get_stride(s);
    for (int y = 0; y < rows; ++y)
        h = benchpair::hashBytes(d + size_t(y) * st, 4 * size_t(w), h);
    return h;
}

// Each photo is timed from the file to the fitted surface; the check of the result (hashing 8 MB) is not.
void BM_PlainDecodeAndFit(benchmark::State& state)
{
    // The same heap as the program's (freed picture memory kept), so that both loops pay for the same page faults.
    coffrel::keepPictureMemory();
    const QStringList& files = photos();
    benchpair::MedianTimes timer;
    quint64 check = 0;
    for (auto _ : state) {
        check = 0;
        for (const QString& f : files) {
            timer.start();
            QImageReader r(f);
            const QSize fit = r.size().scaled(1920, 1080, Qt::KeepAspectRatio);
            r.setScaledSize(fit);
            QImage img = r.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            cairo_surface_t* pic = cairo_image_surface_create_for_data(img.bits(), CAIRO_FORMAT_ARGB32, img.width(),
                                                                       img.height(), int(img.bytesPerLine()));
            cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
            cairo_t* cr = cairo_create(out);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            const int x = (1920 - fit.width()) / 2, y = (1080 - fit.height()) / 2;
            cairo_rectangle(cr, x, y, fit.width(), fit.height());
            cairo_clip(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, double(fit.width()) / img.width(), double(fit.height()) / img.height());
            cairo_set_source_surface(cr, pic, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(out);
            timer.stop();
            check = hashSurface(out, check);
            cairo_surface_destroy(out);
            cairo_surface_destroy(pic);
        }
    }
    g_baseMedian = timer.median();
    state.counters["median_ms"] = g_baseMedian;
    benchpair::baseline(state, QStringLiteral("fit"), g_baseMedian, check);
    state.SetItemsProcessed(state.iterations() * files.size());
}

void BM_FitIntoSurface(benchmark::State& state)
{
    const QStringList& files = photos();
    benchpair::MedianTimes timer;
    quint64 check = 0;
    for (auto _ : state) {
        check = 0;
        for (const QString& f : files) {
            timer.start();
            SurfacePtr s = modGDIPlusResize::fileToFittedSurface(f, 1920, 1080, 0, true);
            timer.stop();
            if (s)
                check = hashSurface(s->surface(), check);
        }
    }
    const double median = timer.median();
    state.counters["median_ms"] = median;
    benchpair::against(state, QStringLiteral("fit"), median, check);
    state.SetItemsProcessed(state.iterations() * files.size());
    std::printf("load and fit: median %.2f ms a photo, the plain reader loop %.2f ms (goal %.0f ms)\n", median,
                g_baseMedian, kGoalMs);
    if (median > kGoalMs)
        state.SkipWithError("loading and fitting a photo takes more than the goal at the median");
}

// Per photo, the median in milliseconds: the baseline's in the counter base_ms, the ratio in x_base.
BENCHMARK(BM_PlainDecodeAndFit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FitIntoSurface)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
