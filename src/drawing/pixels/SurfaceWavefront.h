#pragma once
// The scheduler of the pixel engine's wavefront rules (rules that read pixels they rewrote above and to their
// left): a grid of tiles where tile (i, j) may run once tile (i - 1, j) above it and tile (i, j - 1) to its left
// are done. Any thread takes any tile that is ready, so a thread held up (the machine is shared) delays only the
// tiles that need its own, never a whole band of rows behind it.
#include <functional>

namespace coffrel::spx {

// Runs tile(i, j) once for every i < tileRows and j < tileCols, each after tile(i - 1, j) and tile(i, j - 1), on
// at most threads threads (the calling thread among them; 0 = the band threads). The tiles of a row run in order
// on one thread at a time. At most window rows of tiles are begun and not yet finished, so a rule may keep
// per-row state in a ring of rows. Returns when every tile is done; with one thread the rows run in order. tile
// must not throw: the other threads would wait for its tile for ever. A thread finding no tile ready spins some 70
// microseconds, then offers its core to any thread waiting for it between looks for some 2 ms, then sleeps until a
// row it could take can go on with nobody along it.
void forTileWave(int tileRows, int tileCols, int window, int threads, const std::function<void(int i, int j)>& tile);

}  // namespace coffrel::spx
