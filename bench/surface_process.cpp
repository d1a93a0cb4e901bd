// Every colour operation of the pixel engine on a 12-megapixel picture, single-threaded, in megapixels a
// second, beside a plain invert loop of the same memory traffic measured in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

#include "drawing/SurfaceProcess.h"

namespace {
constexpr int kW = 4000, kH = 3000;

struct Picture {
    cairo_surface_t* s = nullptr;
    std::vector<uint32_t> original;
    Picture()
    {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        original.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t r = (x * 255) / kW, g = (y * 255) / kH, b = ((x ^ y) * 7) & 255;
                original[size_t(y) * kW + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        restore();
    }
    ~Picture() { cairo_surface_destroy(s); }
    void restore()
    {
        cairo_surface_flush(s);
        uint8_t* d = cairo_image_surface_get_data(s);
        const int st = cairo_image_surface_get_stride(s);
        for (int y = 0; y < kH; ++y)
            std::memcpy(d + size_t(y) * st, &original[size_t(y) * kW], 4 * size_t(kW));
        cairo_surface_mark_dirty(s);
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
        cairo_surface_flush(p.s);
        uint8_t* d = cairo_image_surface_get_data(p.s);
        const int st = cairo_image_surface_get_stride(p.s);
        for (int y = 0; y < kH; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(y) * st);
            for (int x = 0; x < kW; ++x)
                row[x] ^= 0x00FFFFFFu;
        }
        cairo_surface_mark_dirty(p.s);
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
        cairo_surface_t* z = engine.er_ZoomSrf(p.s, kW / 2, kH / 2);
        cairo_surface_destroy(z);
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
