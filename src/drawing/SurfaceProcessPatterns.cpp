// The pixel engine's filters that lay a pattern over the picture: the grids of squares, the scan lines and the
// mosaic of blocks with their rough rims.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/DrawnRows.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

using namespace coffrel::spx;

namespace {
void fillSquare(const Bound& b, int x, int y, int h, uint32_t colour)
{
    const int x0 = std::max(0, x), x1 = std::min(b.w(), x + h);
    const int y0 = std::max(0, y), y1 = std::min(b.h(), y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            b.wrow(yy)[xx] = colour;
}
uint32_t argbFromOle(uint8_t alpha, int32_t ole)
{
    return packARGB(alpha, ole & 255, (ole >> 8) & 255, (ole >> 16) & 255);
}

// Squares of side st / 2 in colour, for a step st of 2 or more: lay(W, H, square) calls square(x, y) with the top
// left corner of each, and a square reaching past an edge is cut there.
template <class Lay>
void laySquares(const SurfacePtr& tsrf, int32_t st, uint32_t colour, const Lay& lay)
{
    if (st < 2)
        return;
    Bound b(tsrf);
    if (!b)
        return;
    lay(b.w(), b.h(), [&b, h = st / 2, colour](int x, int y) { fillSquare(b, x, y, h, colour); });
}
}  // namespace

void cSurfaceProcess::sub_网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha)
{
    laySquares(tsrf, st, argbFromOle(Alpha, rgbColor), [st](int W, int H, const auto& square) {
        for (int d = 0; d <= H - st; d += st)
            for (int e = st / 2; e <= W - 1 - st; e += st)
                square(e, d);
    });
}

void cSurfaceProcess::sub_随机网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha)
{
    const uint32_t colour = Alpha == 0 ? 0u : argbFromOle(Alpha, rgbColor);
    laySquares(tsrf, st, colour, [st](int W, int H, const auto& square) {
        for (int i = 0; i < 800; ++i) {
            const int y = static_cast<int>(nearest((H - st / 2.0 - 1) * double(rnd())));
            const int x = static_cast<int>(nearest(double(rnd()) * (W - st - 1) + st / 2.0));
            square(x, y);
        }
    });
}

bool cSurfaceProcess::ScanLines(const SurfacePtr& tsrf, uint8_t Percent)
{
    if (Percent == 0)
        return false;
    Bound b(tsrf, false);
    if (!b)
        return false;
    // Percentages of 200 and above round to a step of 0; they clear every line as a step of 1 does.
    const int step = std::max<int>(1, static_cast<int>(nearest(100.0 / Percent)));
    const int lines = b.h() - 2 >= 0 ? (b.h() - 2) / step + 1 : 0;
    forStreamingBands(lines, 4 * size_t(b.w()), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            std::memset(b.row(i * step), 0, 4 * size_t(b.w()));
    });
    return true;
}

namespace {
// One rim pixel of a mosaic block: each colour byte moved by its own number d as nearest(c - (10 d - 5)), clamped.
// The sums stay far below 2^51, where nearest() is adding and taking away 1.5 x 2^52.
inline uint8_t rimByte(uint8_t c, float d)
{
    constexpr double kShift = 6755399441055744.0;
    const double v = double(c) - (10.0 * double(d) - 5.0);
    const int t = int((v + kShift) - kShift);
    return static_cast<uint8_t>(t > 255 ? 255 : (t <= 0 ? 0 : t));
}
}  // namespace

bool cSurfaceProcess::Mozaic2(const SurfacePtr& tsrf, int16_t Br)
{
    Bound b(tsrf, false);
    if (!b)
        return false;
    const int W = b.w(), H = b.h(), half = Br / 2;
    // Rows with transparency go straight and back as the rule works on them, and all of them, as a binding of the
    // straight colours does, where no block reaches.
    auto roundTrip = [&b, W](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!rowOpaque(b.wrow(y), W)) {
                straightRow(b.wrow(y), b.wrow(y), W);
                premulRow(b.wrow(y), b.wrow(y), W);
            }
    };
    if (Br < 1) {
        roundTrip(0, H);
        return true;  // no block fits; a zero size would never advance
    }
    if (H - 1 - Br < 0 || W - 1 - Br < 0) {
        roundTrip(0, H);
        return true;
    }
    // Blocks of one block row are independent of every other: block rows run in bands. Each block draws three
    // numbers for every pixel of its rim, block by block in order, walking its columns and down each column.
    // A block row's numbers are taken at once and its pixels visited row by row: rimAt gives the place of a
    // pixel of the block in that walk (-1 inside the rim, where the block's centre colour goes).
    const int blockRows = (H - 1 - Br) / Br + 1, blocksAcross = (W - 1 - Br) / Br + 1;
    const int64_t inner = int64_t(std::max(0, Br - 2)) * std::max(0, Br - 2);
    const int rim = int(int64_t(Br) * Br - inner);
    const int64_t perBlockRow = int64_t(blocksAcross) * rim * 3;
    std::vector<int> rimAt(size_t(Br) * Br, -1);  // index j * Br + i for column i, row j of the block
    // With the vector loop, the rim's pixels in the walk's order as word offsets from the block's first pixel.
    const bool vectorRims = drawnRowsAvailable();
    std::vector<int32_t> walk;
    for (int i = 0, n = 0; i < Br; ++i)
        for (int j = 0; j < Br; ++j)
            if (i == 0 || i == Br - 1 || j == 0 || j == Br - 1) {
                rimAt[size_t(j) * Br + i] = n++;
                if (vectorRims)
                    walk.push_back(int32_t(j * (b.stride() / 4) + i));
            }
    forBandsDrawing(
        blockRows, 2, [&](int r0, int r1) { return int64_t(r1 - r0) * perBlockRow; },
        [&b, &rimAt, &walk, vectorRims, Br, half, blocksAcross, rim, perBlockRow](int r0, int r1, auto& draw) {
            // Locals the pixel stores cannot be taken to change.
            uint8_t* const data = b.row(0);
            const ptrdiff_t stride = b.stride();
            const int br = Br, hf = half, across = blocksAcross, per = 3 * rim;
            const int* const at = rimAt.data();
            std::vector<float> numbers(static_cast<size_t>(perBlockRow));
            std::vector<uint32_t> centre(static_cast<size_t>(across));
            std::vector<char> translucent(static_cast<size_t>(br));
            const int w = b.w();
            for (int r = r0; r < r1; ++r) {
                const int y0 = r * br;
                for (int j = 0; j < br; ++j) {
                    uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                    translucent[size_t(j)] = !rowOpaque(row, w);
                    if (translucent[size_t(j)])
                        (vectorRims ? straightRowVector : straightRow)(row, row, w);
                }
                takeDraws(draw, numbers.data(), int(perBlockRow));
                // A block's centre lies inside the block, so no block before it changes it, and the block reads it
                // before it changes any pixel.
                for (int k = 0; k < across; ++k)
                    centre[size_t(k)] = reinterpret_cast<const uint32_t*>(data + (y0 + hf) * stride)[k * br + hf];
                if (vectorRims) {
                    // The centre's colour inside every rim, alpha kept; then the rims, block by block.
                    for (int j = 1; j < br - 1; ++j) {
                        uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                        for (int k = 0; k < across; ++k) {
                            const uint32_t c = centre[size_t(k)] & 0x00FFFFFFu;
                            uint32_t* const q = row + size_t(k) * br;
                            for (int i = 1; i < br - 1; ++i)
                                q[i] = (q[i] & 0xFF000000u) | c;
                        }
                    }
                    mosaicRimsVector(reinterpret_cast<uint32_t*>(data + y0 * stride), across, br, walk.data(), rim,
                                     numbers.data());
                } else {
                auto rimPixel = [](uint8_t* p, const float* e) {  // e: the numbers for red, green, blue
                    p[2] = rimByte(p[2], e[0]);
                    p[1] = rimByte(p[1], e[1]);
                    p[0] = rimByte(p[0], e[2]);
                };
                for (int j = 0; j < br; ++j) {
                    uint8_t* const row = data + (y0 + j) * stride;
                    const int* const rowAt = at + size_t(j) * br;
                    const bool edgeRow = j == 0 || j == br - 1;
                    for (int k = 0; k < across; ++k) {
                        const float* const d = numbers.data() + size_t(k) * per;
                        uint8_t* const p = row + 4 * size_t(k) * br;
                        if (edgeRow) {
                            for (int i = 0; i < br; ++i)
                                rimPixel(p + 4 * i, d + 3 * rowAt[i]);
                            continue;
                        }
                        // A row between the block's first and last: its two ends on the rim, the centre's colour
                        // between them, alpha kept.
                        rimPixel(p, d + 3 * rowAt[0]);
                        const uint32_t c = centre[size_t(k)] & 0x00FFFFFFu;
                        uint32_t* const q = reinterpret_cast<uint32_t*>(p);
                        for (int i = 1; i < br - 1; ++i)
                            q[i] = (q[i] & 0xFF000000u) | c;
                        rimPixel(p + 4 * (br - 1), d + 3 * rowAt[br - 1]);
                    }
                }
                }
                for (int j = 0; j < br; ++j)
                    if (translucent[size_t(j)]) {
                        uint32_t* const row = reinterpret_cast<uint32_t*>(data + (y0 + j) * stride);
                        (vectorRims ? premulRowVector : premulRow)(row, row, w);
                    }
            }
        });
    roundTrip(blockRows * Br, H);
    return true;
}
