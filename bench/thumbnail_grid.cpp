// The thumbnail grid's first page of 30 thumbnails of 12-megapixel JPEG photos, beside a plain loop doing the
// same work: the reader reading each photo's size from its header and decoding it at its 200 x 202 fit, the
// result premultiplied as the canvas paints it. The grid's page (the thumbnails cached, the cells laid out
// and drawn) must not be slower than 1 / 0.9 of the loop, and its thumbnails must equal the loop's pictures.
// Then a cached page is drawn again, as a paint request does, within a frame (16 ms). The photos are made by
// the benchmark itself.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/clsFilePath.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailGrid.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"

namespace {
constexpr int kPhotos = 30;
constexpr double kGoalRatio = 0.9;
constexpr double kFrameMs = 16;
const QSize kBox(200, 202);

const QString& photoFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        for (int i = 0; i < kPhotos; ++i)
            benchsupport::savePhotoLike(dir.path() + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                                        4000, 3000, quint32(i));
        return dir.path() + QLatin1Char('/');
    }();
    return folder;
}

QStringList photoFiles()
{
    QStringList out;
    for (int i = 0; i < kPhotos; ++i)
        out << photoFolder() + QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

quint64 hashRows(const uchar* d, int w, int h, qsizetype stride, quint64 c)
{
    c = benchpair::hashBytes(&w, sizeof w, c);
    c = benchpair::hashBytes(&h, sizeof h, c);
    for (int y = 0; y < h; ++y)
        c = benchpair::hashBytes(d + size_t(y) * size_t(stride), 4 * size_t(w), c);
    return c;
}

struct Globals {
    ClsGSType kinds;
    clsFilePath files;
    Globals()
    {
        coffrel::setGsType(&kinds);
        coffrel::setFilePath(&files);
    }
};

// The plain reader loop's turn: every photo decoded at the cell's size, one after another.
quint64 plainReaderLoop(const QStringList& files, benchpair::Lap& lap)
{
    QList<QImage> out;
    lap.start();
    for (const QString& f : files) {
        QImageReader r(f);
        r.setScaledSize(r.size().scaled(kBox, Qt::KeepAspectRatio));
        out << r.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    lap.stop();
    quint64 check = 0;
    for (const QImage& i : out)
        check = hashRows(i.constBits(), i.width(), i.height(), i.bytesPerLine(), check);
    return check;
}

coffrel::pictures::ThumbnailCache g_cache;
ucCanvasModel* g_canvas = nullptr;
coffrel::pictures::CthumbCairo* g_grid = nullptr;

void BM_GridFirstPage(benchmark::State& state)
{
    // Made once and kept to the end of the process, as the program's objects are.
    static Globals* globals = new Globals;
    (void)globals;
    const QStringList files = photoFiles();
    static ucCanvasModel* canvasObject = new ucCanvasModel;
    static auto* gridObject = new coffrel::pictures::CthumbCairo(nullptr, &g_cache);
    ucCanvasModel& canvas = *canvasObject;
    coffrel::pictures::CthumbCairo& grid = *gridObject;
    g_canvas = &canvas;
    g_grid = &grid;
    canvas.resize(4 + 6 * 98, 10 + 5 * 116);  // 6 columns, 5 rows of 84 x 86 cells
    // The plain reader loop and the grid's first page, turn about.
    bool thumbsMissing = false;
    const benchpair::Turns turns = benchpair::turnAbout(
        state, QStringLiteral("thumbs"), [&](benchpair::Lap& lap) { return plainReaderLoop(files, lap); },
        [&](benchpair::Lap& lap) {
            g_cache.clear();
            lap.start();
            grid.setInitID(photoFolder());
            grid.init(&canvas);
            grid.setWallPaper(84, 86);
            lap.stop();
            quint64 check = 0;
            for (const QString& f : files) {
                const coffrel::pictures::Thumbnail* t = g_cache.find(coffrel::pictures::ThumbnailCache::fileKey(f));
                if (!t || !t->ok()) {
                    thumbsMissing = true;
                    return quint64(0);
                }
                t->surface->flush();
                check = hashRows(t->surface->data(), t->surface->width(), t->surface->height(), t->surface->stride(),
                                 check);
            }
            return check;
        });
    if (thumbsMissing) {
        state.SkipWithError("a photo has no thumbnail");
        return;
    }
    const double ms = turns.ownMs;
    state.counters["cells"] = canvas.controlPoints()->count();
    const benchpair::Record base{turns.baseMs, 0};
    if (canvas.controlPoints()->count() != kPhotos)
        state.SkipWithError("the first page does not hold 30 cells");
    if (base.ms > 0) {
        std::printf("first page of %d thumbnails: %.1f ms, the plain reader loop %.1f ms (%.2fx, goal %.1fx)\n",
                    kPhotos, ms, base.ms, base.ms / ms, kGoalRatio);
        if (base.ms / ms < kGoalRatio)
            std::printf("missed: the first page takes %.2f times the plain reader loop (goal at most %.2f)\n",
                        ms / base.ms, 1 / kGoalRatio);
    }
}

void BM_CachedPageRedraw(benchmark::State& state)
{
    if (!g_grid || !g_canvas) {
        state.SkipWithError("needs the first page");
        return;
    }
    benchpair::MedianTimes timer;
    for (auto _ : state) {
        timer.start();
        ContextPtr cc = g_canvas->baseContext();
        g_grid->drawCells(cc.get());
        g_canvas->redraw(false);
        timer.stop();
    }
    const double median = timer.median();
    state.counters["median_ms"] = median;
    std::printf("cached page redrawn: median %.2f ms (goal under %.0f ms)\n", median, kFrameMs);
    if (median >= kFrameMs)
        std::printf("missed: a cached page redraws in %.2f ms (goal under %.0f ms)\n", median, kFrameMs);
}

BENCHMARK(BM_GridFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_CachedPageRedraw)->Unit(benchmark::kMillisecond)->Iterations(50);
}  // namespace
