#pragma once
// Row bands of the pixel engine: a loop over rows whose results do not depend on one another, cut into bands
// that run on the program's thread pool while the calling thread works on bands too (the program's one runner,
// `common/PoolRanges.h`, on at most bandThreads() threads). The call returns when
// every band is done. Each band sees every one of its rows exactly once, so a band function that writes only
// its own rows gives the same pixels as the serial loop, whatever the number of threads.
#include <cstddef>
#include <functional>

namespace coffrel::spx {

// The number of threads a band loop uses (1 = the calling thread alone, the serial path); 0 sets every core.
int bandThreads();
void setBandThreads(int n);

// Calls band(y0, y1) for consecutive row ranges covering [0, rows), in bands of at least minRows rows that shrink
// toward the end of the picture (a band a helper holds when it loses its core leaves little for the caller to wait
// on).
void forBands(int rows, const std::function<void(int y0, int y1)>& band, int minRows = 8);

// The same in bands of exactly per rows (the last may be shorter), for a loop that must prepare its band
// edges first (rows a neighbouring band rewrites). bandHeight gives the per forBands would use: all rows
// when the loop runs serially.
int bandHeight(int rows, int minRows = 8);
void forBandsOf(int rows, int per, const std::function<void(int y0, int y1)>& band);

// A band loop that only streams its rows' bytes once (a fill, a copy, a rule of a few operations a byte), rowBytes
// bytes a row: a job of fewer than kSerialStreamBytes runs on the calling thread, which often holds the picture
// it has just made or read in its cache; below that size threads, writing what another core's cache holds, took
// longer than the calling thread alone (measured on eight cores: 16 MB of fills take as long either way).
constexpr size_t kSerialStreamBytes = size_t(16) << 20;
void forStreamingBands(int rows, size_t rowBytes, const std::function<void(int y0, int y1)>& band);

}  // namespace coffrel::spx
