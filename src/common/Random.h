#pragma once
// The program's one random source. next() gives uniform numbers in [0, 1); every other draw is derived from
// it, so a test that installs a fixed sequence of numbers controls every kind of draw. Objects that keep a
// generator of their own (a seeded one for a repeatable effect) hold a Random of this same type.
// Every other object draws from appRandom(); tests install their own with setAppRandom and the shared test
// main restores the default before each test.
//
// The generator is xorshift64* (cheap enough for the pixel engine's per-pixel draws, good enough for
// picture effects and random picks); it is no source of secrets.
#include <QtGlobal>

namespace coffrel {
class Random {
public:
    // Seeded from the system's entropy.
    Random();
    // A repeatable sequence.
    explicit Random(quint32 seed);
    virtual ~Random() = default;

    // Uniform in [0, 1).
    virtual double next();
    // 32 random bits: floor(next() * 2^32).
    quint32 generate();
    // next() as a float, kept below 1.
    float nextFloat();
    // Uniform integer 0..n-1 (0 when n <= 0).
    qint32 bounded(qint32 n);

private:
    quint64 m_state;
};

// The process-wide random source.
Random& appRandom();
// Replaces the process-wide source (the caller keeps ownership); nullptr restores the default one.
void setAppRandom(Random* random);
}  // namespace coffrel
