// Frames per second of each 3D movie at 1280 x 720, under Mesa's llvmpipe: the renderer's frame tick as the
// frame timer runs it (draw into the framebuffer object, read back into the canvas's base layer, canvas
// composed). The baseline row is the still view's frame (one picture rendered, read back and composed), the
// least a movie frame costs; there is no goal yet, the figures are reported.
//
// OpenGL needs a display: without one the program runs itself again under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <memory>
#include <vector>

#include "support/Compare.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CTexture.h"

using coffrel::gl3d::CTexture;

namespace {

constexpr int W = 1280, H = 720;
constexpr int frames = 100;  // the rolls then stand at 280 degrees, not edge-on

SurfacePtr picture(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | quint32((x * 255 / w + seed * 40) & 0xFF) << 16 | quint32((y * 255 / h) & 0xFF) << 8 |
                     quint32((seed * 70) & 0xFF);
    }
    return cCairoSurface::fromImage(img);
}

struct Stage {
    ucCanvasModel canvas;
    CTexture gl;
    std::vector<SurfacePtr> pictures;
    size_t next = 0;
    bool ok = false;
    unsigned tex = 0;
    Stage()
    {
        canvas.resize(W, H);
        canvas.prepare();
        ok = gl.InitGL(&canvas);
        for (int i = 0; i < 4; ++i)
            pictures.push_back(picture(1024 + 32 * i, 768 - 32 * i, i));
        gl.getNextPicSrf = [this](int, SurfacePtr& s) {
            s = pictures[next++ % pictures.size()];
            return true;
        };
        if (ok) {
            gl.loadTextureSrf(pictures[0], tex, true);
            gl.fSpinX = 20;
            gl.fSpinY = 10;
        }
    }
};

// Made on first use and released before the application goes (the context needs it).
std::unique_ptr<Stage>& stageSlot()
{
    static std::unique_ptr<Stage> s;
    return s;
}
Stage& stage()
{
    if (!stageSlot())
        stageSlot() = std::make_unique<Stage>();
    return *stageSlot();
}

double stillFps = 0;

void BM_StillFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError(s.gl.lastError().toStdString().c_str());
        return;
    }
    double fps = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            s.gl.Render(s.gl.currTextID(), true, false);
            s.gl.readPixelsToSrf(s.canvas.baseSurface());
            s.canvas.redraw(false);
        }
        fps = frames / (double(t.nsecsElapsed()) / 1e9);
    }
    stillFps = fps;
    state.counters["fps"] = fps;
}

void BM_Movie(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError(s.gl.lastError().toStdString().c_str());
        return;
    }
    const int code = int(state.range(0));
    double fps = 0;
    for (auto _ : state) {
        s.gl.setMoviesSubID(code == 6 ? 0 : 3);
        s.gl.startMovies(code);
        s.gl.frameTimer().stop();  // frames are ticked here, as fast as they are made
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i)
            s.gl.frameTick();
        fps = frames / (double(t.nsecsElapsed()) / 1e9);
        // The check: the last frame shows the picture (on its body, surface or page) over the background, in
        // samples of the frame that differ from the canvas's background.
        const SurfacePtr base = s.canvas.baseSurface();
        const SurfacePtr back = s.canvas.backSurface();
        base->flush();
        int drawn = 0;
        for (int y = 0; y < H; y += 8)
            for (int x = 0; x < W; x += 8)
                drawn += base->pixel(x, y) != (back ? back->pixel(x, y) : 0u) ? 1 : 0;
        state.counters["drawn"] = drawn;
        const QString dump = qEnvironmentVariable("COFFREL_BENCH_FRAMES");
        if (!dump.isEmpty())
            s.canvas.composedImage().save(dump + QStringLiteral("/movie%1.png").arg(code));
        s.gl.stopMovies();
        if (drawn == 0)
            state.SkipWithError("the movie drew nothing");
    }
    state.counters["fps"] = fps;
    state.counters["base_fps"] = stillFps;
    state.counters["x_base"] = stillFps > 0 ? fps / stillFps : 0;
}

}  // namespace

BENCHMARK(BM_StillFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Movie)->DenseRange(1, 18)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No display (the benchmark runner runs offscreen): again under a virtual X server with Mesa.
    if (qEnvironmentVariableIsEmpty("COFFREL_BENCH_XVFB") &&
        (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))) {
        setenv("COFFREL_BENCH_XVFB", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1600x1000x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        // xvfb-run missing: run here and report the context failure.
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stageSlot().reset();
    return 0;
}
