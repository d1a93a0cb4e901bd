/*
 * Turns int row counts into size_t ranges for the shared pool runner, passing the one process-wide
 * thread setting as it stands at each call.
 */
#include "drawing/pixels/SurfaceBands.h"

#include <QThread>
#include <algorithm>
#include <atomic>

#include "common/PoolRanges.h"

namespace coffrel::spx {

namespace {
std::atomic<int> g_threads{0};  // 0: every core
}  // namespace

int bandThreads()
{
    const int n = g_threads.load();
    return n > 0 ? n : std::max(1, QThread::idealThreadCount());
}

void setBandThreads(int n)
{
    // A negative count is stored as 0, so it too means every core.
    g_threads.store(std::max(0, n));
}

int bandHeight(int rows, int minRows)
{
    // Height 1 for no rows lets callers divide by the result.
    if (rows <= 0)
        return 1;
    return int(coffrel::rangeLength(size_t(rows), size_t(std::max(1, minRows)), coffrel::poolThreads(g_threads.load())));
}

void forBandsOf(int rows, int per, const std::function<void(int, int)>& band)
{
    // Cast to size_t, a negative count would wrap to a huge range.
    if (rows <= 0)
        return;
    coffrel::forRangesOf(size_t(rows), size_t(std::max(1, per)), g_threads.load(),
                         [&band](size_t y0, size_t y1) { band(int(y0), int(y1)); });
}

void forBands(int rows, const std::function<void(int, int)>& band, int minRows)
{
    if (rows <= 0)
        return;
    coffrel::forShrinkingRanges(size_t(rows), size_t(std::max(1, minRows)), g_threads.load(),
                                [&band](size_t y0, size_t y1) { band(int(y0), int(y1)); });
}

void forStreamingBands(int rows, size_t rowBytes, const std::function<void(int, int)>& band)
{
    if (rows <= 0)
        return;
    // 1080 rows of 7680 bytes make 8294400, below 16777216, so one call covers them; exactly
    // 16777216 goes to bands.
    if (size_t(rows) * rowBytes < kSerialStreamBytes) {
        band(0, rows);
        return;
    }
    forBands(rows, band);
}

}  // namespace coffrel::spx
