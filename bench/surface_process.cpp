// Every colour operation of the pixel engine on a 12-megapixel picture, opaque and half-transparent, in
// megapixels a second of wall time: on one thread (the serial path, the baseline) and in row bands on every core,
// turn about; the two results must be bit-identical ("same"), and x_base is the speed-up over the serial path.
// A few rules also run beside a plain single-threaded loop of the same rule on the opaque picture, checked the
// same way, on the machine as it is and on a machine kept busy by the row itself (range(1): spinning threads for
// every core, 2 = twice the cores), where the banded rule's 95th percentile over 30 turns must stay within 1.3
// times the plain loop's (a user meets the slow turns; the median is printed beside it, but on such a machine a
// turn of either side keeps its core, about 2 ms for the streaming rules, or loses it once, 20 to 30 ms, and the
// median of 30 turns falls on either, 0.1 to 5.6 times the other side's from one run to the next); the rules that
// only stream their pixels also on one thread beside the plain loop (their serial path, what a machine whose cores
// are all taken runs), which must be at least as fast; and the pattern of dots (58) beside plain cairo fills of
// its dots. Operations that draw random numbers are checked with the same fixed sequence on both sides.
//
// The machine's own ceiling: a plain streaming loop (read one 12 MP picture, write its negative into another) on
// one thread and on every core through the same row bands. Its speed-up ("x_stream", printed beside every banded
// operation) is what memory bandwidth allows a rule that only streams its pixels once; a rule of more arithmetic
// a pixel can do better.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/Random.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/SurfaceBands.h"
#include "support/BusyCores.h"
#include "support/Compare.h"

namespace {
constexpr int kW = 4000, kH = 3000;

// Premultiplied form of a straight pixel, as cairo keeps it.
uint32_t premul(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    auto m = [a](uint32_t c) {
        const uint32_t t = c * a + 128;
        return ((t >> 8) + t) >> 8;
    };
    return (a << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

struct Picture {
    SurfacePtr s;
    std::vector<uint32_t> original;
    explicit Picture(bool translucent)
    {
        s = cCairoSurface::create(kW, kH);
        original.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t r = (x * 255) / kW, g = (y * 255) / kH, b = ((x ^ y) * 7) & 255;
                // Half-transparent: alpha from 0 to 255 across the picture, so most rows hold every kind.
                const uint32_t a = translucent ? uint32_t((x + y) % 256) : 255u;
                original[size_t(y) * kW + x] = premul(a, r, g, b);
            }
        restore();
    }
    void restore()
    {
        s->flush();
        uint8_t* d = s->data();
        const int st = s->stride();
        for (int y = 0; y < kH; ++y)
            std::memcpy(d + size_t(y) * st, &original[size_t(y) * kW], 4 * size_t(kW));
        s->markDirty();
    }
    quint64 hash() const
    {
        s->flush();
        quint64 h = benchpair::hashBytes(nullptr, 0);
        for (int y = 0; y < kH; ++y)
            h = benchpair::hashBytes(s->data() + size_t(y) * s->stride(), 4 * size_t(kW), h);
        return h;
    }
};

Picture& picture(bool translucent)
{
    static Picture opaque(false), half(true);
    return translucent ? half : opaque;
}

void setRate(benchmark::State& state)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

int32_t maskFor(int code)
{
    return (code == 30) ? 80 : (code == 58 || code == 61) ? 0x3366CC : int32_t(0xFF80FF40u);
}

// The operation once more on the restored picture with a fixed random sequence; the hash of the result.
quint64 checkRun(cSurfaceProcess& engine, Picture& p, int code)
{
    coffrel::Random fixed(20261215u);
    coffrel::setAppRandom(&fixed);
    p.restore();
    engine.changeSrfColor(p.s, maskFor(code), code);
    coffrel::setAppRandom(nullptr);
    return p.hash();
}

// ---- the streaming ceiling ----

struct Stream {
    std::vector<uint32_t> in, out;
    Stream() : in(size_t(kW) * kH), out(size_t(kW) * kH)
    {
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint32_t(i * 2654435761u);
    }
    void run()
    {
        const uint32_t* src = in.data();
        uint32_t* dst = out.data();
        coffrel::spx::forBands(kH, [src, dst](int y0, int y1) {
            const size_t a = size_t(y0) * kW, e = size_t(y1) * kW;
            for (size_t i = a; i < e; ++i)
                dst[i] = src[i] ^ 0x00FFFFFFu;
        });
    }
    quint64 hash() const { return benchpair::hashBytes(out.data(), 4 * out.size()); }
};

Stream& stream()
{
    static Stream s;
    return s;
}

// Median milliseconds of a few streaming passes on the given number of threads.
double streamMs(int threads)
{
    cSurfaceProcess::setBandThreads(threads);
    stream().run();  // pages touched
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        stream().run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    cSurfaceProcess::setBandThreads(0);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The streaming loop's speed-up on every core, measured once.
double streamCeiling()
{
    static const double x = streamMs(1) / streamMs(0);
    return x;
}

// One thread (the baseline) and bands on every core, turn about.
void BM_StreamingLoop(benchmark::State& state)
{
    stream().run();  // made and its pages touched before the timing
    const auto turn = [](int threads) {
        return [threads](benchpair::Lap& lap) {
            cSurfaceProcess::setBandThreads(threads);
            lap.start();
            stream().run();
            lap.stop();
            cSurfaceProcess::setBandThreads(0);
            return stream().hash();
        };
    };
    benchpair::turnAbout(state, QStringLiteral("stream"), turn(1), turn(0));
    state.counters["threads"] = cSurfaceProcess::bandThreads();
    setRate(state);
}
BENCHMARK(BM_StreamingLoop)->Unit(benchmark::kMillisecond)->MinTime(0.05)->UseManualTime();

// One engine call on the picture, timed on one thread (the baseline) and in bands on every core, turn about, the
// hashes of the two results checked after the turns.
template <class Call, class Check>
void pairedRun(benchmark::State& state, Picture& p, const QString& key, Call&& call, Check&& check)
{
    const auto turn = [&](int threads) {
        return [&, threads](benchpair::Lap& lap) {
            p.restore();
            cSurfaceProcess::setBandThreads(threads);
            lap.start();
            call();
            lap.stop();
            cSurfaceProcess::setBandThreads(0);
        };
    };
    benchpair::turnAbout(state, key, turn(1), turn(0));
    cSurfaceProcess::setBandThreads(1);
    const quint64 serial = check();
    cSurfaceProcess::setBandThreads(0);
    const quint64 banded = check();
    benchpair::sameResults(state, serial == banded, banded);
    state.counters["threads"] = cSurfaceProcess::bandThreads();
    state.counters["x_stream"] = streamCeiling();
    setRate(state);
}

// range(0): the code; range(1): half-transparent.
void BM_ColourOperation(benchmark::State& state)
{
    const int code = static_cast<int>(state.range(0));
    const bool translucent = state.range(1) != 0;
    Picture& p = picture(translucent);
    cSurfaceProcess engine;
    // Every timed call draws from the same fixed sequence, so an operation that draws its work at random (the halos,
    // the designed transform's pattern) does the same work serially and in bands.
    pairedRun(
        state, p, QStringLiteral("op%1/%2").arg(code).arg(translucent),
        [&] {
            coffrel::Random fixed(20261215u);
            coffrel::setAppRandom(&fixed);
            engine.changeSrfColor(p.s, maskFor(code), code);
            coffrel::setAppRandom(nullptr);
        },
        [&] { return checkRun(engine, p, code); });
}

// The rows of a paired run over numbers 1 to last, on both pictures.
template <int last>
void pairedArgs(benchmark::internal::Benchmark* b)
{
    for (int translucent = 0; translucent <= 1; ++translucent)
        for (int n = 1; n <= last; ++n)
            b->Args({n, translucent});
}
BENCHMARK(BM_ColourOperation)->Apply(pairedArgs<117>)->Unit(benchmark::kMillisecond)->MinTime(0.05)->UseManualTime();

// Operation 61's plane of colour shaped by each border-fade pattern (1 to 32) and laid over the picture at 0.8, one
// row per pattern: range(0) the pattern, range(1) half-transparent.
void BM_PatternOverlay(benchmark::State& state)
{
    const int mth = static_cast<int>(state.range(0));
    const bool translucent = state.range(1) != 0;
    Picture& p = picture(translucent);
    cSurfaceProcess engine;
    const auto call = [&] { engine.sub_authorDesignedTransform(p.s, maskFor(61), int16_t(mth)); };
    pairedRun(state, p, QStringLiteral("pattern%1/%2").arg(mth).arg(translucent), call, [&] {
        p.restore();
        call();
        return p.hash();
    });
}

BENCHMARK(BM_PatternOverlay)->Apply(pairedArgs<32>)->Unit(benchmark::kMillisecond)->MinTime(0.05)->UseManualTime();

// ---- plain loops of the same rule, on the opaque picture (single-threaded, the compiler's best) ----

double nearestPlain(double v)
{
    return std::nearbyint(v);
}

void plainRule(int code, uint32_t* p, size_t n)
{
    switch (code) {
        case 1:
            for (size_t i = 0; i < n; ++i)
                p[i] &= uint32_t(maskFor(1));
            break;
        case 34:
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = p[i];
                const uint32_t g = uint32_t(nearestPlain(double(((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3.0));
                p[i] = (v & 0xFF000000u) | (g << 16) | (g << 8) | g;
            }
            break;
        case 62:
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = p[i];
                const double s = double((v >> 16) & 255) * double(0.213f) + double((v >> 8) & 255) * double(0.715f) +
                                 double(v & 255) * double(0.072f);
                const uint32_t g = uint32_t(std::min(255.0, nearestPlain(s)));
                p[i] = (v & 0xFF000000u) | (g << 16) | (g << 8) | g;
            }
            break;
        case 63:
            for (size_t i = 0; i < n; ++i)
                p[i] ^= 0x00FFFFFFu;
            break;
        case 67:
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = p[i];
                int r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
                const double f = double(1.8f);
                auto clamp = [](double x) { return int(std::min(255.0, std::max(0.0, x))); };
                r = clamp(nearestPlain(std::abs(r - g - b) * f));
                g = clamp(nearestPlain(std::abs(g - r - b) * f));
                b = clamp(nearestPlain(std::abs(b - g - r) * f));
                p[i] = (v & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
            }
            break;
        default:
            break;
    }
}

void runPlain(Picture& p, int code)
{
    p.s->flush();
    for (int y = 0; y < kH; ++y)
        plainRule(code, p.s->scanLine(y), size_t(kW));
    p.s->markDirty();
}

// range(0): the rule; range(1): spinning threads for every core the row keeps running (0: the machine as it is).
void BM_EngineBesidePlain(benchmark::State& state)
{
    const int code = static_cast<int>(state.range(0));
    const int load = static_cast<int>(state.range(1));
    Picture& p = picture(false);
    cSurfaceProcess engine;
    p.restore();
    runPlain(p, code);
    const quint64 plainHash = p.hash();
    benchpair::Turns t;
    {
        benchpair::BusyCores busy(load);
        t = benchpair::turnAbout(
            state, QStringLiteral("plain%1/%2").arg(code).arg(load),
            [&](benchpair::Lap& lap) {
                p.restore();
                lap.start();
                runPlain(p, code);
                lap.stop();
            },
            [&](benchpair::Lap& lap) {
                p.restore();
                lap.start();
                engine.changeSrfColor(p.s, maskFor(code), code);
                lap.stop();
            });
    }
    const quint64 engineHash = checkRun(engine, p, code);
    benchpair::sameResults(state, engineHash == plainHash, engineHash);
    state.counters["threads"] = cSurfaceProcess::bandThreads();
    state.counters["load"] = load;
    const double p95 = benchpair::percentile(t.ownTurns, 0.95), baseP95 = benchpair::percentile(t.baseTurns, 0.95);
    state.counters["p95_ms"] = p95;
    state.counters["base_p95_ms"] = baseP95;
    setRate(state);
    std::printf(
        "rule %d at %d spinning threads a core: bands %.2f ms (95th percentile %.2f, slowest %.2f), plain "
        "loop %.2f ms (%.2f, %.2f), %.2fx at the median, %.2fx at the 95th percentile; %zu turns, load %.2f\n",
        code, load, t.ownMs, p95, t.ownWorstMs, t.baseMs, baseP95, t.baseWorstMs, t.ownMs / t.baseMs, p95 / baseP95,
        t.ownTurns.size(), benchpair::loadAverage());
    // The goal on a busy machine (where the rule in bands may not wait for threads the machine does not give it).
    if (load > 0 && p95 > 1.3 * baseP95)
        std::printf(
            "missed: rule %d in bands takes %.2f times the plain loop at the 95th percentile of %zu turns at %d "
            "spinning threads a core (goal 1.3)\n",
            code, p95 / baseP95, t.ownTurns.size(), load);
}

template <int load>
void plainArgs(benchmark::internal::Benchmark* b)
{
    for (int code : {1, 34, 62, 63, 67})
        b->Args({code, load});
}
BENCHMARK(BM_EngineBesidePlain)->Apply(plainArgs<0>)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
// Under load thirty turns each: with two spinners a core a turn of either side now and then loses a time slice
// of several milliseconds, and the median of five turns swung by a third between runs; the 95th percentile of
// thirty lets one such turn pass. The machine is still kept busy for a few seconds only.
BENCHMARK(BM_EngineBesidePlain)->Apply(plainArgs<2>)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// The rule's serial path (the engine on one thread, as it runs on a machine whose cores are all taken) beside the
// plain loop, for the rules that only stream their pixels: range(0) the rule. The serial path must be at least as
// fast as the plain loop (x_base at least 1).
void BM_SerialBesidePlain(benchmark::State& state)
{
    const int code = static_cast<int>(state.range(0));
    Picture& p = picture(false);
    cSurfaceProcess engine;
    p.restore();
    runPlain(p, code);
    const quint64 plainHash = p.hash();
    benchpair::turnAbout(
        state, QStringLiteral("serialplain%1").arg(code),
        [&](benchpair::Lap& lap) {
            p.restore();
            lap.start();
            runPlain(p, code);
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            p.restore();
            cSurfaceProcess::setBandThreads(1);
            lap.start();
            engine.changeSrfColor(p.s, maskFor(code), code);
            lap.stop();
            cSurfaceProcess::setBandThreads(0);
        });
    cSurfaceProcess::setBandThreads(1);
    const quint64 engineHash = checkRun(engine, p, code);
    cSurfaceProcess::setBandThreads(0);
    benchpair::sameResults(state, engineHash == plainHash, engineHash);
    setRate(state);
}
BENCHMARK(BM_SerialBesidePlain)->Arg(1)->Arg(63)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// ---- the pattern of dots (operation 58) beside plain cairo fills of the same dots, one after another ----

void cairoDots(Picture& p)
{
    cairo_surface_t* t = p.s->surface();
    cairo_surface_flush(t);
    cairo_surface_t* own = cairo_image_surface_create_for_data(cairo_image_surface_get_data(t), CAIRO_FORMAT_ARGB32, kW,
                                                               kH, cairo_image_surface_get_stride(t));
    cairo_t* cc = cairo_create(own);
    const int32_t c = maskFor(58);
    cairo_set_source_rgba(cc, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0, 0.3);
    for (double x = 30.0; x <= kW; x += 30.0)
        for (double y = 30.0; y <= kH; y += 30.0) {
            cairo_new_sub_path(cc);
            cairo_arc(cc, x, y, 3.0, 0, 2 * M_PI);
            cairo_fill(cc);
        }
    cairo_destroy(cc);
    cairo_surface_finish(own);
    cairo_surface_destroy(own);
    cairo_surface_mark_dirty(t);
}

// range(0): half-transparent.
void BM_DotsBesideCairo(benchmark::State& state)
{
    const bool translucent = state.range(0) != 0;
    Picture& p = picture(translucent);
    cSurfaceProcess engine;
    p.restore();
    cairoDots(p);
    const quint64 cairoHash = p.hash();
    benchpair::turnAbout(
        state, QStringLiteral("cairodots%1").arg(translucent),
        [&](benchpair::Lap& lap) {
            p.restore();
            lap.start();
            cairoDots(p);
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            p.restore();
            lap.start();
            engine.changeSrfColor(p.s, maskFor(58), 58);
            lap.stop();
        });
    const quint64 engineHash = checkRun(engine, p, 58);
    benchpair::sameResults(state, engineHash == cairoHash, engineHash);
    state.counters["threads"] = cSurfaceProcess::bandThreads();
    setRate(state);
}
BENCHMARK(BM_DotsBesideCairo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.05)->UseManualTime();

void BM_Zoom(benchmark::State& state)
{
    Picture& p = picture(false);
    cSurfaceProcess engine;
    for (auto _ : state) {
        SurfacePtr z = engine.er_ZoomSrf(p.s, kW / 2, kH / 2);
        benchmark::DoNotOptimize(z);
    }
    setRate(state);
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond)->MinTime(0.05);

void BM_ColourCube(benchmark::State& state)
{
    Picture& p = picture(false);
    cSurfaceProcess engine;
    engine.buildColorCube(3);
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        state.ResumeTiming();
        engine.srfRGBJust(p.s);
        engine.srfRGBCount(p.s);
    }
    setRate(state);
}
BENCHMARK(BM_ColourCube)->Unit(benchmark::kMillisecond)->MinTime(0.05);
}  // namespace

BENCHMARK_MAIN();
