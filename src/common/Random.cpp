#include "common/Random.h"

#include <QRandomGenerator>
#include <cmath>

namespace coffrel {
namespace {
Random* g_random = nullptr;

Random& defaultRandom()
{
    static Random r;
    return r;
}

// splitmix64: spreads a seed over the whole state (never 0, which xorshift cannot leave).
quint64 spread(quint64 seed)
{
    quint64 z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z ? z : 0x9E3779B97F4A7C15ull;
}
}  // namespace

Random::Random() : m_state(spread(QRandomGenerator::system()->generate64())) {}

Random::Random(quint32 seed) : m_state(spread(seed)) {}

double Random::next()
{
    quint64 x = m_state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    m_state = x;
    // The top 53 bits of the scrambled word: every double k / 2^53 in [0, 1).
    return double((x * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
}

quint32 Random::generate()
{
    double v = next() * 4294967296.0;
    if (!(v >= 0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<quint32>(std::floor(v));
}

float Random::nextFloat()
{
    float f = static_cast<float>(next());
    // Rounding to float can reach 1.0 for values just below it.
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

qint32 Random::bounded(qint32 n)
{
    if (n <= 0)
        return 0;
    qint32 v = static_cast<qint32>(std::floor(next() * n));
    return v < n ? (v < 0 ? 0 : v) : n - 1;
}

Random& appRandom() { return g_random ? *g_random : defaultRandom(); }

void setAppRandom(Random* random) { g_random = random; }
}  // namespace coffrel
