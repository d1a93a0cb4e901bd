#include "drawing/pixels/SurfaceWavefront.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "drawing/pixels/SurfaceBands.h"

namespace coffrel::spx {

namespace {
// A row of tiles: how many of its tiles are done (in order) and whether a thread is working along it, on a cache
// line of its own (the row below reads it while this row's thread writes it).
struct alignas(64) TileRow {
    std::atomic<int> done{0};
    std::atomic<int> owned{0};
};

// Rounds of looking for a ready tile with the core kept, some 70 microseconds: a few tiles' time. A longer wait means
// the thread holding the next tile has been put aside (the machine is shared), and spinning on would only keep the
// core from it. The thread then looks between offers of its core to any thread waiting for it (that thread among
// them) for about a time slice of the scheduler, and only then sleeps: a thread asleep while other programs keep
// every core busy waits milliseconds for a core once woken, where one that gave its core away gets it back in turn.
constexpr int kSpins = 400;
constexpr qint64 kYieldingMs = 2;

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

void forTileWave(int tileRows, int tileCols, int window, int threads, const std::function<void(int, int)>& tile)
{
    if (tileRows <= 0 || tileCols <= 0)
        return;
    const int R = tileRows, J = tileCols, win = std::max(1, window);
    const int workers = std::max(1, std::min(threads > 0 ? threads : bandThreads(), bandThreads()));
    if (workers == 1) {
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < J; ++j)
                tile(i, j);
        return;
    }
    std::vector<TileRow> rows(static_cast<size_t>(R));
    struct alignas(64) Prefix {
        std::atomic<int> finished{0};  // rows [0, finished) are done
    } prefix;
    // Threads with nothing to do sleep on a count of events, which moves on (and wakes them) only when someone
    // sleeps: one sleeper for each row that can go on with nobody working along it, every sleeper at the end. A
    // thread sleeps only after a last look found every row it could take held by a thread at work, so the work goes
    // on without the sleepers; they are woken for more hands, never for progress.
    struct alignas(64) Sleep {
        std::atomic<int> tiles{0};
        std::atomic<int> sleepers{0};
    } sleep;
    auto wake = [&sleep](bool all) {
        if (sleep.sleepers.load(std::memory_order_seq_cst) != 0) {
            sleep.tiles.fetch_add(1, std::memory_order_seq_cst);
            if (all)
                sleep.tiles.notify_all();
            else
                sleep.tiles.notify_one();
        }
    };
    // Tile k - 1 of row i is done: the row below can go on if nobody works along it and the window holds it (when
    // it does not, the window's move wakes a sleeper for it).
    auto finishedTile = [&](int i, int k) {
        if (sleep.sleepers.load(std::memory_order_seq_cst) == 0 || i + 1 >= R)
            return;
        const TileRow& below = rows[size_t(i + 1)];
        if (below.owned.load(std::memory_order_relaxed) != 0 || below.done.load(std::memory_order_relaxed) >= k ||
            i + 1 >= prefix.finished.load(std::memory_order_relaxed) + win)
            return;
        wake(false);
    };

    auto work = [&] {
        int idle = 0;
        qint64 yieldingUntil = 0;
        bool registered = false;  // counted among the sleepers: look once more, then sleep
        int seen = 0;
        for (;;) {
            const int lo = prefix.finished.load(std::memory_order_acquire);
            if (lo >= R) {
                if (registered)
                    sleep.sleepers.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            bool took = false;
            const int hi = std::min(R, lo + win);
            for (int i = lo; i < hi; ++i) {
                TileRow& row = rows[size_t(i)];
                const int d = row.done.load(std::memory_order_acquire);
                if (d >= J)
                    continue;
                const int above = i == 0 ? J : rows[size_t(i - 1)].done.load(std::memory_order_acquire);
                if (above <= d) {
                    if (d == 0)
                        break;  // no row below can be ready either
                    continue;
                }
                if (row.owned.exchange(1, std::memory_order_acquire) != 0)
                    continue;
                // Along the row for as long as the row above is ahead.
                int k = row.done.load(std::memory_order_relaxed);
                while (k < J && (i == 0 || rows[size_t(i - 1)].done.load(std::memory_order_acquire) > k)) {
                    tile(i, k);
                    row.done.store(++k, std::memory_order_seq_cst);
                    finishedTile(i, k);
                }
                row.owned.store(0, std::memory_order_release);
                if (k == J) {
                    // Rows finish in order (a row's last tile needs the last tile above): move the prefix on.
                    // A sleeper may have looked before the move (at a full window, or with nothing left to do).
                    int f = prefix.finished.load(std::memory_order_acquire);
                    while (f < R && rows[size_t(f)].done.load(std::memory_order_acquire) == J) {
                        if (prefix.finished.compare_exchange_weak(f, f + 1, std::memory_order_seq_cst))
                            ++f;
                    }
                    wake(f >= R);
                }
                took = true;
                break;  // look again from the oldest row, the one the others wait on
            }
            if (registered) {
                if (!took)
                    sleep.tiles.wait(seen, std::memory_order_seq_cst);
                sleep.sleepers.fetch_sub(1, std::memory_order_relaxed);
                registered = false;
                idle = 0;
            } else if (took) {
                idle = 0;
            } else if (++idle < kSpins) {
                for (int s = 0; s < 8; ++s)
                    pause();
            } else if (idle == kSpins || appClock().monotonicMs() <= yieldingUntil) {
                if (idle == kSpins)
                    yieldingUntil = appClock().monotonicMs() + kYieldingMs;
                std::this_thread::yield();
            } else {
                // Nothing ready for a while (a tile takes microseconds): whoever holds the next one has been put
                // aside, so give the core away until a tile is finished.
                sleep.sleepers.fetch_add(1, std::memory_order_seq_cst);
                seen = sleep.tiles.load(std::memory_order_seq_cst);
                registered = true;
            }
        }
    };
    forBandsOf(workers, 1, [&work](int, int) { work(); });
}

}  // namespace coffrel::spx
