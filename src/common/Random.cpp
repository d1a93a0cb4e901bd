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

namespace {
// One step of the generator on its state: a linear map over the 64 bits.
quint64 step(quint64 x)
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

// The map of 2^i steps for every i, each as the images of the 64 unit bits.
struct StepPowers {
    quint64 col[64][64];
    StepPowers()
    {
        for (int j = 0; j < 64; ++j)
            col[0][j] = step(quint64(1) << j);
        for (int i = 1; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                col[i][j] = apply(i - 1, apply(i - 1, quint64(1) << j));
    }
    // Without a branch a bit: the bits of a state are a coin toss each, which no branch predictor guesses.
    quint64 apply(int i, quint64 x) const
    {
        quint64 r = 0;
        for (int j = 0; j < 64; ++j)
            r ^= col[i][j] & (quint64(0) - ((x >> j) & 1));
        return r;
    }
};
}  // namespace

void Random::skip(quint64 n)
{
    static const StepPowers powers;
    for (int i = 0; n; ++i, n >>= 1)
        if (n & 1)
            m_state = powers.apply(i, m_state);
}

Random::Random() : m_state(spread(QRandomGenerator::system()->generate64())) {}

Random::Random(quint32 seed) : m_state(spread(seed)) {}

double Random::next()
{
    return nextOwn();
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
