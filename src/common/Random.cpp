#include "common/Random.h"

#include <cmath>

namespace coffrel {
namespace {
Random* g_random = nullptr;

Random& defaultRandom()
{
    static Random r;
    return r;
}
}  // namespace

Random::Random() : m_gen(QRandomGenerator::securelySeeded()) {}

Random::Random(quint32 seed) : m_gen(seed) {}

double Random::next() { return m_gen.generateDouble(); }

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
