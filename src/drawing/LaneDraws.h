#pragma once
// Row bands of a pass that draws random numbers, with the numbers of the program's generator made a block at a
// time on the vector units (coffrel::Random::nextFloatsOwn): forBandsDrawing's bands, numbers and order, for the
// rules whose draws are most of their work (the noise, the mosaic's rims). Not for use outside the engine's own
// files.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/Random.h"
#include "drawing/SurfaceProcessPixels.h"

namespace coffrel::spx {

// The generator's sequence from a start, taken a number or a run of numbers at a time; a run of whole blocks goes
// straight from the generator into the caller's memory.
class LaneDraws {
public:
    explicit LaneDraws(const coffrel::Random& start) : m_next(start) {}
    float operator()()
    {
        if (m_at == kBlock)
            refill();
        return m_buf[m_at++];
    }
    // The next n numbers into out.
    void take(float* out, int n)
    {
        while (n > 0) {
            if (m_at == kBlock) {
                if (n >= kBlock) {
                    const int whole = n - n % kBlock;
                    m_next.nextFloatsOwn(out, size_t(whole));
                    m_made += quint64(whole);
                    out += whole, n -= whole;
                    continue;
                }
                refill();
            }
            const int k = std::min(n, kBlock - m_at);
            std::memcpy(out, m_buf + m_at, sizeof(float) * size_t(k));
            m_at += k, out += k, n -= k;
        }
    }
    // The numbers taken so far.
    quint64 drawn() const { return m_made - quint64(kBlock - m_at); }

private:
    static constexpr int kBlock = coffrel::Random::kFloatBlock;
    void refill()
    {
        m_next.nextFloatsOwn(m_buf, kBlock);
        m_made += kBlock;
        m_at = 0;
    }
    coffrel::Random m_next;
    int m_at = kBlock;
    quint64 m_made = 0;
    float m_buf[kBlock];
};

inline void takeDraws(LaneDraws& draw, float* out, int n)
{
    draw.take(out, n);
}

// forBandsDrawing's bands, numbers and order, with the numbers made through a LaneDraws.
template <class Draws, class Band>
void forBandsDrawingLanes(int rows, int minRows, Draws&& draws, Band&& band)
{
    forBandsDrawing<LaneDraws>(rows, minRows, std::forward<Draws>(draws), std::forward<Band>(band));
}

}  // namespace coffrel::spx
