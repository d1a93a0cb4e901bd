// Every colour operation's result pinned by a hash of its pixels (and of where it leaves the program's generator),
// on an opaque picture, a picture of every alpha and one where opaque and translucent rows alternate: any change
// to how an operation computes its pixels, however fast it gets, shows up here.
#include <gtest/gtest.h>

#include <cstdio>

#include "SurfaceFixture.h"
#include "common/Random.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {

enum class Kind { Opaque, EveryAlpha, MixedRows };

// 131 x 97, stored words written as they are (premultiplied, so a colour never exceeds its alpha): the translucent
// kinds run through all 256 alphas along every row.
void paint(Srf& s, Kind kind)
{
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            uint32_t a = 255;
            if (kind == Kind::EveryAlpha || (kind == Kind::MixedRows && y % 3 == 1))
                a = uint32_t(x * 7 + y * 3) % 256;
            const uint32_t r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 23) & 255, b = ((x ^ y) * 13) & 255;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            *s.raw(x, y) = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
        }
    s.s->markDirty();
}

uint64_t fnv(uint64_t h, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 255;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t resultHash(int code, Kind kind)
{
    const int32_t mask = (code == 30) ? 80 : (code == 58 || code == 61) ? 0x3366CC : int32_t(0xFF80FF40u);
    coffrel::Random fixed(20261215u);
    coffrel::setAppRandom(&fixed);
    cSurfaceProcess engine;
    Srf s(131, 97);
    paint(s, kind);
    engine.changeSrfColor(s.s, mask, code);
    uint64_t h = 14695981039346656037ull;
    for (uint32_t w : s.words())
        h = fnv(h, w);
    h = fnv(h, uint64_t(fixed.next() * 9007199254740992.0));
    coffrel::setAppRandom(nullptr);
    return h;
}

struct Pinned {
    int code;
    uint64_t opaque, everyAlpha, mixedRows;
};

// clang-format off
const Pinned kPinned[] = {
#include "data/surface_results.inc"
};
// clang-format on

// Operations 58 to 61 paint with cairo, whose rasterising and filtering may take other paths on another processor:
// they are pinned by the bands' comparison with the serial path alone.
bool paintedByCairo(int code)
{
    return code >= 58 && code <= 61;
}

TEST(ColourOperationResults, StayAsPinned)
{
    for (const Pinned& p : kPinned) {
        if (paintedByCairo(p.code))
            continue;
        const uint64_t got[3] = {resultHash(p.code, Kind::Opaque), resultHash(p.code, Kind::EveryAlpha),
                                 resultHash(p.code, Kind::MixedRows)};
        EXPECT_EQ(got[0], p.opaque) << "code " << p.code << ", opaque";
        EXPECT_EQ(got[1], p.everyAlpha) << "code " << p.code << ", every alpha";
        EXPECT_EQ(got[2], p.mixedRows) << "code " << p.code << ", mixed rows";
        // COFFREL_PRINT_RESULTS=1 prints the table's lines, to pin a deliberate change of a rule.
        if (getenv("COFFREL_PRINT_RESULTS"))
            std::printf("    {%d, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n", p.code, (unsigned long long)got[0],
                        (unsigned long long)got[1], (unsigned long long)got[2]);
    }
    EXPECT_EQ(std::size(kPinned), 117u);
}

}  // namespace
