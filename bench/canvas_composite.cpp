// One frame of a picture window: a 1920x1080 canvas of five layers (background, picture, scene, text,
// decorations) with a 12-megapixel picture painted scaled and rotated, composed for display. The drawing layer
// and canvas model are measured beside a bare cairo program doing the same paints at the same quality: the
// picture drawn from its cached half-size box reduction with a bilinear filter, as the drawing layer draws a
// picture shown at under half its size. After the run both paint the picture layer at one angle and compare it:
// the drawing layer paints a large turned picture itself, with cairo's sampling, so the two agree within
// rounding (a mean difference per channel of at most 0.1). Both report the median frame; the goal is 60 frames a
// second. A third run loads a new picture each turn and times its first frame beside the frame after it.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drawing/ColorPack.h"
#include "drawing/cCairo.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "support/Compare.h"
#include "support/Surfaces.h"

namespace {
constexpr int W = 1920, H = 1080, PW = 4000, PH = 3000;
constexpr double kCheckAngle = 0.3;
// The canvas's picture layer against the bare program's: mean difference per channel allowed (rounding).
constexpr double kMeanLimit = 0.1;
constexpr double kGoalMs = 16.7;  // 60 frames a second
SurfacePtr g_barePicture;

// A 12-megapixel picture with detail everywhere (rings and stripes).
cairo_surface_t* makePicture()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PW, PH);
    cairo_t* cr = cairo_create(s);
    benchsupport::paintRingsOnGradient(cr, PW, PH);
    cairo_destroy(cr);
    return s;
}

struct Flake {
    double x, y, r;
};

std::vector<Flake> flakes()
{
    std::vector<Flake> f;
    for (int i = 0; i < 200; ++i)
        f.push_back({std::fmod(i * 197.0, W), std::fmod(i * 89.0, H), 2.0 + i % 5});
    return f;
}

QGuiApplication* app()
{
    return benchsupport::offscreenApp();
}

// The same paints with bare cairo and pango, the baseline.
struct BareFrame {
    cairo_surface_t* pic = nullptr;
    int RW = 0, RH = 0;
    cairo_surface_t* layer[5];
    cairo_t* cr[5];
    cairo_surface_t* out = nullptr;
    cairo_t* oc = nullptr;
    PangoLayout* layout = nullptr;
    std::vector<Flake> fl = flakes();
    double angle = 0;
    const double k = std::min(double(W) / PW, double(H) / PH);

    BareFrame()
    {
        coffrel::loadFontAliases();
        // The picture's cached reduction, made once as the drawing layer makes it and kept.
        SurfacePtr full = std::make_shared<cCairoSurface>(makePicture());
        SurfacePtr half = full->reduced(1);
        RW = half->width();
        RH = half->height();
        pic = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RW, RH);
        half->flush();
        for (int y = 0; y < RH; ++y)
            memcpy(cairo_image_surface_get_data(pic) + size_t(y) * cairo_image_surface_get_stride(pic),
                   half->data() + size_t(y) * half->stride(), 4 * size_t(RW));
        cairo_surface_mark_dirty(pic);
        for (int i = 0; i < 5; ++i) {
            layer[i] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cr[i] = cairo_create(layer[i]);
        }
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        oc = cairo_create(out);
        // background gradient
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, H);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.125, 0.125, 0.125);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 0.125, 0.25, 0.375);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.375, 0.125, 0.125);
        cairo_set_source(cr[0], g);
        cairo_paint(cr[0]);
        cairo_pattern_destroy(g);
        // decorations
        cairo_rectangle(cr[4], 40, 40, 300, 120);
        cairo_set_source_rgba(cr[4], 1, 1, 1, 0.6);
        cairo_fill(cr[4]);
        layout = pango_cairo_create_layout(cr[3]);
        PangoFontDescription* fd = pango_font_description_from_string("微软雅黑 24");
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
    }
    ~BareFrame()
    {
        g_object_unref(layout);
        for (int i = 0; i < 5; ++i) {
            cairo_destroy(cr[i]);
            cairo_surface_destroy(layer[i]);
        }
        cairo_destroy(oc);
        cairo_surface_destroy(out);
        cairo_surface_destroy(pic);
    }
    BareFrame(const BareFrame&) = delete;
    BareFrame& operator=(const BareFrame&) = delete;

    static void clear(cairo_t* c)
    {
        cairo_save(c);
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_restore(c);
    }
    void picture(double a)
    {
        clear(cr[1]);
        cairo_save(cr[1]);
        cairo_translate(cr[1], W / 2.0, H / 2.0);
        cairo_rotate(cr[1], a);
        cairo_translate(cr[1], -PW * k / 2, -PH * k / 2);
        cairo_scale(cr[1], PW * k / PW, PH * k / PH);
        cairo_scale(cr[1], double(PW) / RW, double(PH) / RH);
        cairo_set_source_surface(cr[1], pic, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr[1]), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr[1]), CAIRO_EXTEND_PAD);
        cairo_new_path(cr[1]);
        cairo_rectangle(cr[1], 0, 0, RW, RH);
        cairo_fill(cr[1]);
        cairo_restore(cr[1]);
    }
    void frame()
    {
        angle += 0.01;
        picture(angle);
        clear(cr[2]);
        cairo_set_source_rgba(cr[2], 1, 1, 1, 0.8);
        for (const Flake& f : fl) {
            cairo_arc(cr[2], f.x, std::fmod(f.y + angle * 100, H), f.r, 0, 2 * M_PI);
            cairo_fill(cr[2]);
        }
        clear(cr[3]);
        cairo_set_source_rgb(cr[3], 1, 1, 1);
        pango_layout_set_text(layout, "图片浏览 Picture 1/200", -1);
        cairo_move_to(cr[3], 60, 980);
        pango_cairo_show_layout(cr[3], layout);
        cairo_set_operator(oc, CAIRO_OPERATOR_SOURCE);
        for (int i = 0; i < 5; ++i) {
            cairo_set_source_surface(oc, layer[i], 0, 0);
            cairo_paint(oc);
            cairo_set_operator(oc, CAIRO_OPERATOR_OVER);
        }
        cairo_surface_flush(out);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    }
    // The picture layer at the check angle, kept for the canvas's comparison.
    void keepCheckLayer()
    {
        picture(kCheckAngle);
        cairo_surface_flush(layer[1]);
        g_barePicture = cCairoSurface::create(W, H);
        std::memcpy(g_barePicture->data(), cairo_image_surface_get_data(layer[1]),
                    size_t(cairo_image_surface_get_stride(layer[1])) * H);
        g_barePicture->markDirty();
    }
};

// The canvas of the five layers with the picture painted turned, as a picture window composes it.
struct CanvasScene {
    ucCanvasModel canvas;
    ContextPtr base, scene, text;
    std::vector<Flake> fl = flakes();
    double angle = 0;
    const double k = std::min(double(W) / PW, double(H) / PH);

    CanvasScene()
    {
        canvas.resize(W, H);
        canvas.setBackFillKind(ucCanvasModel::FillLinear);
        canvas.setBackGradient({0x202020, 0x604020, 0x202060});
        canvas.applyBackSettings(false);
        ContextPtr deco = canvas.decorationContext();
        deco->rectangle(40, 40, 300, 120);
        deco->setSourceColor(0xffffff, 0.6);
        deco->fill();
        base = canvas.baseContext();
        scene = canvas.sceneContext();
        text = canvas.textContext();
        text->selectFont(QStringLiteral("微软雅黑"), 24, 0xffffff);
    }
    void picture(const SurfacePtr& pic, double a)
    {
        base->clear();
        base->save();
        base->translate(W / 2.0, H / 2.0);
        base->rotate(a);
        base->drawSurface(pic, -PW * k / 2, -PH * k / 2, PW * k, PH * k, CAIRO_FILTER_GOOD, 1.0);
        base->restore();
    }
    void frame(const SurfacePtr& pic)
    {
        angle += 0.01;
        picture(pic, angle);
        scene->clear();
        scene->setSourceColor(0xffffff, 0.8);
        for (const Flake& f : fl) {
            scene->arc(f.x, std::fmod(f.y + angle * 100, H), f.r, 0, 2 * M_PI);
            scene->fill();
        }
        text->clear();
        text->showText(60, 980, QStringLiteral("图片浏览 Picture 1/200"));
        canvas.redraw(false);
        benchmark::DoNotOptimize(canvas.composedSurface()->data());
    }
    // The picture layer at the check angle against the bare program's; false when they differ beyond rounding.
    bool samePictureLayer(const SurfacePtr& pic)
    {
        picture(pic, kCheckAngle);
        if (!g_barePicture)
            return false;
        double mean = 0;
        int worst = 0;
        benchsupport::compareSurfaces(g_barePicture->surface(), canvas.baseSurface()->surface(), W, H, mean, worst);
        std::printf("canvas vs bare cairo picture layer: mean difference %.4f, largest %d (of 255)\n", mean, worst);
        return mean <= kMeanLimit;
    }
};

// The bare program's frame and the canvas's, turn about.
void BM_CanvasModelFrame(benchmark::State& state)
{
    app();
    SurfacePtr pic = std::make_shared<cCairoSurface>(makePicture());
    BareFrame bare;
    CanvasScene sc;
    // One frame of each before the timing: the picture's reduction is made, the font loaded and the layers' memory
    // touched.
    bare.frame();
    sc.frame(pic);
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("frame"),
        [&](benchpair::Lap& lap) {
            lap.start();
            bare.frame();
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            sc.frame(pic);
            lap.stop();
        });
    // The canvas paints a turned picture itself, the same as cairo's within rounding.
    bare.keepCheckLayer();
    const bool same = sc.samePictureLayer(pic);
    std::printf("frame median %.2f ms, bare cairo %.2f ms (goal %.1f ms)\n", t.ownMs, t.baseMs, kGoalMs);
    benchpair::sameResults(state, same);
    benchpair::gainIsParallelism(state, coffrel::spx::bandThreads());
    if (same && t.ownMs > kGoalMs)
        state.SkipWithError("a frame takes more than the goal at the median");
    state.counters["fps"] = t.ownMs > 0 ? 1000.0 / t.ownMs : 0;
}
BENCHMARK(BM_CanvasModelFrame)->Unit(benchmark::kMillisecond)->Iterations(150)->UseManualTime();

// A new picture's first frame beside the frame after it: each turn loads a new 12-megapixel picture as the
// program loads a decoded picture (its image copied into a surface, which makes the reduction the canvas paints
// it from in the same pass) and composes two frames with it. The load (load_ms), the first frame (first_ms)
// and the next (later_ms) are timed apart, beside the bare cairo frame; the first frame's goal is the later
// frame's time within a quarter. The last picture's layer is compared with the bare program's.
void BM_CanvasModelFirstFrame(benchmark::State& state)
{
    app();
    QImage decoded;
    {
        cairo_surface_t* s = makePicture();
        decoded = QImage(cairo_image_surface_get_data(s), PW, PH, cairo_image_surface_get_stride(s),
                         QImage::Format_ARGB32_Premultiplied)
                      .copy();
        cairo_surface_destroy(s);
    }
    CanvasScene sc;
    sc.frame(std::make_shared<cCairoSurface>(makePicture()));  // the font loaded and the layers touched
    benchpair::MedianTimes load, first, later;
    SurfacePtr pic;
    for (auto _ : state) {
        pic.reset();
        load.start();
        pic = cCairoSurface::fromImage(decoded);
        load.stop();
        first.start();
        sc.frame(pic);
        first.stop();
        later.start();
        sc.frame(pic);
        later.stop();
    }
    const bool same = pic && sc.samePictureLayer(pic);
    const double f = first.median(), l = later.median();
    std::printf("new picture: first frame median %.2f ms, the frame after %.2f ms, bare cairo %.2f ms; loading it "
                "%.2f ms\n",
                f, l, benchpair::records().value(QStringLiteral("frame")).ms, load.median());
    state.counters["load_ms"] = load.median();
    state.counters["first_ms"] = f;
    state.counters["later_ms"] = l;
    benchpair::againstCompared(state, QStringLiteral("frame"), f, same);
    if (same && f > 1.25 * l)
        state.SkipWithError("a new picture's first frame takes more than a quarter longer than the next");
}
BENCHMARK(BM_CanvasModelFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
