// The thumbnail grid's first page of 60 thumbnails of 12-megapixel JPEG photos (photograph-like: shapes under
// grain, quality 90), from opening the folder to the drawn page, beside a reader loop doing the same decoding on
// the same threads: as many threads as the grid's pool runs on (coffrel::poolThreads()), the caller's among them,
// each taking the next photo, reading its size from its header and decoding it at its 200 x 202 fit, the result
// premultiplied as the canvas paints it. Turn about (loop, grid, loop ...), fifteen turns, the median and the
// slowest of each printed. Goal: the grid's page at most the loop's time at the median (x_base at least 1), its
// thumbnails equal to the loop's pictures. Then a cached page is drawn again, as a paint request does, within a
// frame (16 ms). The photos are made by the benchmark itself.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/PoolRanges.h"
#include "common/clsFilePath.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailGrid.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"

namespace {
constexpr int kPhotos = 60;
constexpr int kTurns = 15;
constexpr double kGoalRatio = 1.0;  // the loop's time over the grid's, at least
constexpr double kFrameMs = 16;
const QSize kBox(200, 202);

// `work(i)` for i in [0, n) taken one at a time by `threads` threads, the caller's among them.
template <typename Work>
void onThreads(int n, int threads, Work work)
{
    std::atomic<int> next{0};
    auto loop = [&] {
        for (int i; (i = next++) < n;)
            work(i);
    };
    std::vector<std::thread> more;
    for (int t = 1; t < threads; ++t)
        more.emplace_back(loop);
    loop();
    for (std::thread& t : more)
        t.join();
}

QString photoName(int i)
{
    return QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
}

const QString& photoFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        onThreads(kPhotos, coffrel::poolThreads(), [](int i) {
            benchsupport::savePhotoLike(dir.path() + QLatin1Char('/') + photoName(i), 4000, 3000, quint32(i));
        });
        return dir.path() + QLatin1Char('/');
    }();
    return folder;
}

QStringList photoFiles()
{
    QStringList out;
    for (int i = 0; i < kPhotos; ++i)
        out << photoFolder() + photoName(i);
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

// The reader loop's turn: every photo decoded at the cell's size by the threads side by side.
quint64 readerLoop(const QStringList& files, int threads, benchpair::Lap& lap)
{
    std::vector<QImage> out(size_t(files.size()));
    lap.start();
    onThreads(int(files.size()), threads, [&](int i) {
        QImageReader r(files[i]);
        r.setScaledSize(r.size().scaled(kBox, Qt::KeepAspectRatio));
        out[size_t(i)] = r.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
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
    canvas.resize(4 + 10 * 98, 10 + 6 * 116);  // 10 columns, 6 rows of 84 x 86 cells
    const int threads = coffrel::poolThreads();
    bool thumbsMissing = false;
    const benchpair::Turns turns = benchpair::turnAbout(
        state, QStringLiteral("thumbs"), [&](benchpair::Lap& lap) { return readerLoop(files, threads, lap); },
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
    state.SetLabel(QStringLiteral("grid and reader loop on the same %1 threads").arg(threads).toStdString());
    state.counters["threads"] = threads;
    if (thumbsMissing) {
        state.SkipWithError("a photo has no thumbnail");
        return;
    }
    state.counters["cells"] = canvas.controlPoints()->count();
    if (canvas.controlPoints()->count() != kPhotos)
        state.SkipWithError("the first page does not hold 60 cells");
    if (turns.baseMs > 0 && turns.ownMs > 0) {
        std::printf(
            "first page of %d thumbnails on %d threads: median %.1f ms (slowest %.1f), the reader loop on the "
            "same threads %.1f ms (slowest %.1f): %.2fx the loop (goal at most %.2fx)\n",
            kPhotos, threads, turns.ownMs, turns.ownWorstMs, turns.baseMs, turns.baseWorstMs,
            turns.ownMs / turns.baseMs, 1 / kGoalRatio);
        if (turns.baseMs / turns.ownMs < kGoalRatio)
            std::printf(
                "missed: the first page takes %.2f times the reader loop on the same threads (goal at most "
                "%.2f)\n",
                turns.ownMs / turns.baseMs, 1 / kGoalRatio);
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
    state.counters["worst_ms"] = timer.worst();
    std::printf("cached page redrawn: median %.2f ms, slowest %.2f ms (goal under %.0f ms)\n", median, timer.worst(),
                kFrameMs);
    if (median >= kFrameMs)
        std::printf("missed: a cached page redraws in %.2f ms (goal under %.0f ms)\n", median, kFrameMs);
}

BENCHMARK(BM_GridFirstPage)->Unit(benchmark::kMillisecond)->Iterations(kTurns)->UseManualTime();
BENCHMARK(BM_CachedPageRedraw)->Unit(benchmark::kMillisecond)->Iterations(50);
}  // namespace
