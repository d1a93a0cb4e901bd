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
#include "support/PhotoLike.h"

namespace {
const QStringList& photos()
{
    static QTemporaryDir dir;
    static QStringList list = [] {
        QStringList out;
        int n = qEnvironmentVariableIntValue("COFFREL_BENCH_PHOTOS");
        if (n <= 0)
            n = 100;
        for (int i = 0; i < n; ++i) {
            QString f = dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
            benchsupport::savePhotoLike(f, 4000, 3000, quint32(i));
            out << f;
        }
        return out;
    }();
    return list;
}

// The goal is the plain loop's time, as the picture browser's next photo: a photo-like 12-megapixel JPEG takes the
// reader itself some 85 ms here to decode at the fitted size, so a fixed 25 ms (set when the photos were smooth
// gradients) was a goal no loader doing the same work could meet.
constexpr double kGoalTimes = 1.25;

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

// The plain loop's steps: the reader decoding at the fitted size, one best-filter paint onto a black surface.
quint64 plainDecodeAndFit(const QString& f, benchpair::Lap& lap)
{
    lap.start();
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
    lap.stop();
    const quint64 check = hashSurface(out, 0);
    cairo_surface_destroy(out);
    cairo_surface_destroy(pic);
    return check;
}

// Each photo is timed from the file to the fitted surface, the plain loop's turn and the program's turn about,
// one photo a turn; the check of each result (hashing 8 MB) is not timed.
void BM_FitIntoSurface(benchmark::State& state)
{
    // The same heap as the program's (freed picture memory kept), so that both loops pay for the same page faults.
    coffrel::keepPictureMemory();
    const QStringList& files = photos();
    int base = 0, own = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("fit"),
        [&](benchpair::Lap& lap) { return plainDecodeAndFit(files[base++ % files.size()], lap); },
        [&](benchpair::Lap& lap) {
            lap.start();
            SurfacePtr s = modGDIPlusResize::fileToFittedSurface(files[own++ % files.size()], 1920, 1080, 0, true);
            lap.stop();
            return s ? hashSurface(s->surface(), 0) : 0;
        });
    state.counters["median_ms"] = t.ownMs;
    state.SetItemsProcessed(state.iterations());
    std::printf("load and fit: median %.2f ms a photo (slowest %.2f), the plain reader loop %.2f ms (slowest %.2f): "
                "%.2fx, goal %.2fx; %d turns, load %.2f\n",
                t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.ownMs / t.baseMs, kGoalTimes, int(t.ownTurns.size()),
                benchpair::loadAverage());
    if (t.ownMs > kGoalTimes * t.baseMs)
        state.SkipWithError("loading and fitting a photo takes more than the goal times the plain loop at the median");
}

// Per photo, the median in milliseconds: the baseline's in the counter base_ms, the ratio in x_base; a turn of
// each for 100 photos (the folder's photos over again when it holds fewer).
BENCHMARK(BM_FitIntoSurface)->Unit(benchmark::kMillisecond)->Iterations(100)->UseManualTime();
}  // namespace
