// Every colour operation of the pixel engine on a 12-megapixel picture, single-threaded, in megapixels a
// second, beside a plain invert loop of the same memory traffic measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "drawing/SurfaceProcess.h"

namespace {
constexpr int kW = 4000, kH = 3000;

struct Picture {
    SurfacePtr s;
    std::vector<uint32_t> original;
    Picture()
    {
        s = cCairoSurface::create(kW, kH);
        original.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t r = (x * 255) / kW, g = (y * 255) / kH, b = ((x ^ y) * 7) & 255;
                original[size_t(y) * kW + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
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
};

Picture& picture()
{
    static Picture p;
    return p;
}

void setRate(benchmark::State& state)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The reference: one read and one write of every pixel word, as the per-pixel operations do.
void BM_ReferenceInvert(benchmark::State& state)
{
    Picture& p = picture();
    for (auto _ : state) {
        p.s->flush();
        uint8_t* d = p.s->data();
        const int st = p.s->stride();
        for (int y = 0; y < kH; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(y) * st);
            for (int x = 0; x < kW; ++x)
                row[x] ^= 0x00FFFFFFu;
        }
        p.s->markDirty();
        benchmark::ClobberMemory();
    }
    setRate(state);
}
BENCHMARK(BM_ReferenceInvert)->Unit(benchmark::kMillisecond);

void BM_ColourOperation(benchmark::State& state)
{
    Picture& p = picture();
    cSurfaceProcess engine;
    const int code = static_cast<int>(state.range(0));
    const int32_t mask = (code == 30) ? 80 : (code == 58 || code == 61) ? 0x3366CC : int32_t(0xFF80FF40u);
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        state.ResumeTiming();
        engine.changeSrfColor(p.s, mask, code);
        benchmark::ClobberMemory();
    }
    setRate(state);
}
BENCHMARK(BM_ColourOperation)->DenseRange(1, 117)->Unit(benchmark::kMillisecond)->MinTime(0.05);

void BM_Zoom(benchmark::State& state)
{
    Picture& p = picture();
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
    Picture& p = picture();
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
