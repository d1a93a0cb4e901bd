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
#include <cstddef>
#include <typeinfo>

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

    // Whether next() is this generator's own sequence (false for a stand-in that overrides it). Only then can
    // the sequence be split: a copy moved on by skip(n) draws what the original draws after its next n.
    bool ownSequence() const { return typeid(*this) == typeid(Random); }
    // Moves the sequence on by n draws, as n calls of next() would, in at most 64 steps.
    void skip(quint64 n);
    // next() and nextFloat() of the generator's own sequence, whatever a stand-in overrides: for the copies a
    // split sequence draws from, inline in the pixel loops.
    double nextOwn()
    {
        quint64 x = m_state;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        m_state = x;
        // The top 53 bits of the scrambled word: every double k / 2^53 in [0, 1).
        return double((x * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
    }
    float nextFloatOwn()
    {
        const float f = static_cast<float>(nextOwn());
        // Rounding to float can reach 1.0 for values just below it; the float below 1 stands for it.
        return f < 1.0f ? f : 0.99999994f;
    }
    // The next n numbers of nextFloatOwn() into out, as n calls of it would give them. Whole blocks of
    // kFloatBlock numbers are made by copies of the generator moved apart within the block, stepped side by side
    // on the processor's vector units where it has them (AVX-512), else in turn so that their steps overlap; the
    // rest one by one.
    static constexpr int kFloatBlock = 8192;
    void nextFloatsOwn(float* out, size_t n);

private:
    quint64 m_state;
};

// The process-wide random source.
Random& appRandom();
// Replaces the process-wide source (the caller keeps ownership); nullptr restores the default one.
void setAppRandom(Random* random);
}  // namespace coffrel
