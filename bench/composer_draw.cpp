// The composition object drawing a 12-megapixel picture with a 25-pixel frame over a frame-background picture
// (the picture at opacity 0.9, so the background shows through) on a 1920 x 1080 canvas, turned slightly as the
// default corner places make it, beside bare cairo doing the same paints at the same filters in the same run:
//   - the picture reduced once to half size and kept (the drawing layer keeps such a reduction with the surface
//     and samples it when a picture is painted at under half its size), painted bilinear into the frame;
//   - the frame band (a plain white band with its inner line, the picture inside it); the background picture and the
//   framed picture over it put together upright, then
//     painted bilinear and turned onto the canvas;
//   - two text boxes (rendered once, as the boxes keep their text surfaces) painted on the text layer: the rounded
//     frame, the background and the text surface of each;
//   - the canvas's five layers composed for display.
// Each step changes the picture's size a little (a zoom step of one pixel), so neither side can reuse the
// framed picture of the step before. Results are compared pixel by pixel.
//
// The drag step is one mouse move of a held corner point on the canvas: the reaction of the points, the owner's
// redraw of the composition, and the canvas showing it with the points; its median is reported, for the framed
// opaque picture (which must stay under 16 ms) and for the overlay case above.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "composer/CImageTextBox.h"
#include "composer/PictureLayerSet.h"
#include "composer/cImageResizer.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "support/Compare.h"
#include "support/Surfaces.h"

namespace {
constexpr int W = 1920, H = 1080, PW = 4000, PH = 3000;

QGuiApplication* app()
{
    return benchsupport::offscreenApp();
}

// A 12-megapixel picture with detail everywhere (a gradient, rings, stripes).
SurfacePtr makePicture()
{
    SurfacePtr s = cCairoSurface::create(PW, PH);
    cairo_t* cr = cairo_create(s->surface());
    cairo_set_line_width(cr, 6);
    benchsupport::paintRingsOnGradient(cr, PW, PH);
    for (int x = 0; x < PW; x += 64) {
        cairo_rectangle(cr, x, 0, 16, PH);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    s->markDirty();
    return s;
}

QImage makeBackground()
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x)
            row[x] = qRgb(x * 255 / W, y * 255 / H, ((x / 40 + y / 40) & 1) * 200);
    }
    return img;
}

struct Scene {
    ucCanvasModel canvas;
    cImageResizer engine;
    SurfacePtr picture;

    // overlay: the picture at opacity 0.9 over the frame-background picture; else the plain case, an opaque
    // picture in its frame (no background to paint).
    Scene(const SurfacePtr& pic, bool overlay) : picture(pic)
    {
        canvas.resize(W, H);
        canvas.setBackFillKind(ucCanvasModel::FillColor);
        canvas.setBackFillSource(0x202020);
        canvas.applyBackSettings(false);
        engine.setCanvas(&canvas);
        coffrel::installPictureLayers(engine);
        engine.resetMPMToZero();
        engine.setBorderWidth(25);
        // A plain white band (the default frame takes new random colours at every drawing, which no other
        // program could paint the same).
        engine.border()->setStyle(4);
        engine.border()->setColor(0xffffff);
        const QString texts[2] = {QStringLiteral("春眠不觉晓\r\n处处闻啼鸟"), QStringLiteral("Morning light 晨光")};
        for (int n = 1; n <= 2; ++n) {
            auto* b = static_cast<CImageTextBox*>(engine.imageTextBoxN(n));
            b->setCurrPosX(n == 1 ? 300 : 1500);
            b->setCurrPosY(n == 1 ? 900 : 150);
            b->setText(texts[n - 1]);
            b->reSetSrf();
        }
        if (overlay) {
            engine.setPictureAlpha(0.9);
            engine.borderBack()->setSrf(PictureSource(makeBackground()));
        }
        engine.init2(picture, false);
    }
};

// What the engine drew at one step, for the bare program to draw the same.
struct Geometry {
    double cx, cy, angle, w, h;
};

Geometry geometryOf(const cImageResizer& e)
{
    return {e.mcpPosX(4), e.mcpPosY(4), e.currAngle(), e.currW0(), e.currH0()};
}

// The bare cairo program: the same layers, the same paints.
struct Bare {
    cairo_surface_t* layer[5];  // back, base, scene, text, decoration
    cairo_t* cr[5];
    cairo_surface_t* out;
    cairo_surface_t* half;  // the picture reduced to half size once
    cairo_surface_t* back;  // the frame-background picture as the layer keeps it (1000 x 1000)

    struct Box {
        cairo_surface_t* srf;
        double x, y;
    };
    std::vector<Box> boxes;

    Bare(const SurfacePtr& picture, const SurfacePtr& backSurface, const std::vector<const CImageTextBox*>& textBoxes)
    {
        for (const CImageTextBox* b : textBoxes)
            boxes.push_back({cairo_surface_reference(b->srf()->surface()), b->currPosX(), b->currPosY()});
        for (int i = 0; i < 5; ++i) {
            layer[i] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cr[i] = cairo_create(layer[i]);
        }
        cairo_set_source_rgb(cr[0], 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
        cairo_paint(cr[0]);
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        half = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PW / 2, PH / 2);
        cairo_t* h = cairo_create(half);
        cairo_scale(h, 0.5, 0.5);
        cairo_set_source_surface(h, picture->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(h), CAIRO_FILTER_GOOD);
        cairo_paint(h);
        cairo_destroy(h);
        back = cairo_surface_reference(backSurface->surface());
    }
    ~Bare()
    {
        for (int i = 0; i < 5; ++i) {
            cairo_destroy(cr[i]);
            cairo_surface_destroy(layer[i]);
        }
        cairo_surface_destroy(out);
        cairo_surface_destroy(half);
        cairo_surface_destroy(back);
        for (Box& b : boxes)
            cairo_surface_destroy(b.srf);
    }
    // A text box as the boxes paint theirs: frame width 4, corner radius 6, the default colours.
    static void textBox(cairo_t* c, const Box& b)
    {
        const double w = cairo_image_surface_get_width(b.srf), h = cairo_image_surface_get_height(b.srf), bw = 4;
        cairo_save(c);
        cairo_translate(c, b.x, b.y);
        cairo_set_line_width(c, bw);
        const double x0 = -w / 2 - bw, y0 = -h / 2 - bw, W2 = w + 2 * bw, H2 = h + 2 * bw, r = 6;
        cairo_new_sub_path(c);
        cairo_arc(c, x0 + W2 - r, y0 + r, r, -M_PI / 2, 0);
        cairo_arc(c, x0 + W2 - r, y0 + H2 - r, r, 0, M_PI / 2);
        cairo_arc(c, x0 + r, y0 + H2 - r, r, M_PI / 2, M_PI);
        cairo_arc(c, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(c);
        cairo_set_source_rgba(c, 80 / 255.0, 100 / 255.0, 150 / 255.0, 0.8);
        cairo_stroke_preserve(c);
        cairo_set_source_rgba(c, 180 / 255.0, 200 / 255.0, 200 / 255.0, 0.3);
        cairo_fill(c);
        cairo_set_source_surface(c, b.srf, -w / 2, -h / 2);
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BEST);
        cairo_paint(c);
        cairo_restore(c);
    }
    // The frame band: a white rounded rectangle stroked b wide along the middle of the frame, corners of b / 4.
    static void band(cairo_t* c, double w, double h, double b)
    {
        const double x = b / 2, y = b / 2, bw = w - b, bh = h - b, r = b / 4;
        cairo_new_sub_path(c);
        cairo_move_to(c, x + r, y);
        cairo_line_to(c, x + bw - r, y);
        cairo_arc(c, x + bw - r, y + r, r, -M_PI / 2, 0);
        cairo_line_to(c, x + bw, y + bh - r);
        cairo_arc(c, x + bw - r, y + bh - r, r, 0, M_PI / 2);
        cairo_line_to(c, x + r, y + bh);
        cairo_arc(c, x + r, y + bh - r, r, M_PI / 2, M_PI);
        cairo_line_to(c, x, y + r);
        cairo_arc(c, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(c);
        cairo_set_source_rgb(c, 1, 1, 1);
        cairo_set_line_width(c, b);
        cairo_stroke(c);
    }
    static void clear(cairo_t* c)
    {
        cairo_save(c);
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_restore(c);
    }
    // A surface painted scaled into (x, y, w, h) at a filter, as the drawing layer paints one.
    static void paintInto(cairo_t* c, cairo_surface_t* s, double x, double y, double w, double h, cairo_filter_t f,
                          double alpha)
    {
        const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
        cairo_save(c);
        cairo_translate(c, x, y);
        cairo_scale(c, w / sw, h / sh);
        cairo_set_source_surface(c, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c), f);
        cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
        cairo_new_path(c);
        cairo_rectangle(c, 0, 0, sw, sh);
        if (alpha >= 1) {
            cairo_fill(c);
        } else {
            cairo_clip(c);
            cairo_paint_with_alpha(c, alpha);
        }
        cairo_restore(c);
    }
    void frame(const Geometry& g)
    {
        const double b = 25;
        clear(cr[1]);
        clear(cr[2]);
        clear(cr[3]);
        cairo_t* c = cr[1];
        cairo_save(c);
        cairo_translate(c, g.cx, g.cy);
        cairo_rotate(c, g.angle);
        const int fw = int(std::nearbyint(g.w)), fh = int(std::nearbyint(g.h));
        cairo_surface_t* framed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fw, fh);
        cairo_t* f = cairo_create(framed);
        band(f, fw, fh, b);
        // The black inner line at 0.95 around the opening, then the picture inside it.
        cairo_rectangle(f, b + 1, b + 1, fw - 2 * b - 2, fh - 2 * b - 2);
        cairo_set_source_rgba(f, 0, 0, 0, 0.95);
        cairo_set_line_width(f, 2);
        cairo_stroke(f);
        paintInto(f, half, b + 2, b + 2, fw - 2 * (b + 2), fh - 2 * (b + 2), CAIRO_FILTER_BILINEAR, 1.0);
        cairo_destroy(f);
        // The background and the framed picture over it, upright; then one turned paint.
        cairo_surface_t* both = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fw, fh);
        cairo_t* t = cairo_create(both);
        const double kx = fw / g.w, ky = fh / g.h;
        paintInto(t, back, b * kx, b * ky, (g.w - 2 * b) * kx, (g.h - 2 * b) * ky, CAIRO_FILTER_BILINEAR, 1.0);
        cairo_set_source_surface(t, framed, 0, 0);
        cairo_paint_with_alpha(t, 0.9);
        cairo_destroy(t);
        paintInto(c, both, -g.w / 2, -g.h / 2, g.w, g.h, CAIRO_FILTER_BILINEAR, 1.0);
        cairo_surface_destroy(framed);
        cairo_surface_destroy(both);
        cairo_restore(c);
        for (const Box& b : boxes)
            textBox(cr[3], b);
        benchsupport::composeLayers(out, layer, 5);
    }
};

const SurfacePtr& picture()
{
    static SurfacePtr p = makePicture();
    return p;
}

Scene& scene()
{
    static Scene* s = new Scene(picture(), true);
    return *s;
}

Scene& plainScene()
{
    static Scene* s = new Scene(picture(), false);
    return *s;
}

// The composition's zoom steps and bare cairo's, turn about.
void BM_ComposerDraw(benchmark::State& state)
{
    app();
    Scene& s = scene();
    // The two geometries the engine alternates between, and its result for the second.
    s.engine.zoom(-1);
    const Geometry g0 = geometryOf(s.engine);
    s.engine.zoom(1);
    const Geometry g1 = geometryOf(s.engine);
    Bare bare(s.picture, s.engine.borderBack()->currSrf(),
              {static_cast<const CImageTextBox*>(s.engine.imageTextBoxN(1)),
               static_cast<const CImageTextBox*>(s.engine.imageTextBoxN(2))});
    bare.frame(g1);
    double mean = 0;
    int worst = 0;
    benchsupport::compareSurfaces(bare.out, s.canvas.composedSurface()->surface(), W, H, mean, worst);
    std::printf("composer vs bare cairo: mean difference %.3f, largest %d (of 255)\n", mean, worst);
    if (mean > 1.0) {
        state.SkipWithError("the composition differs from the bare cairo result");
        return;
    }
    int bareStep = 0, ownStep = 0;
    benchpair::turnAbout(
        state, QStringLiteral("composer"),
        [&](benchpair::Lap& lap) {
            lap.start();
            bare.frame((bareStep++ & 1) ? g0 : g1);
            lap.stop();
            benchmark::DoNotOptimize(cairo_image_surface_get_data(bare.out));
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            s.engine.zoom((ownStep++ & 1) ? 1 : -1);
            lap.stop();
            benchmark::DoNotOptimize(s.canvas.composedSurface()->data());
        });
    benchpair::gainIsParallelism(state, coffrel::spx::bandThreads());
}
BENCHMARK(BM_ComposerDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();

void dragSteps(benchmark::State& state, Scene& s, bool limit)
{
    QObject owner;
    // The window's part: the composition drawn anew on every move; the canvas shows it after the move.
    QObject::connect(&s.engine, &cImageResizer::positionJusted, &owner, [&] { s.engine.draw(); });
    cControlPoint* p = s.engine.ctlPoint(2);
    const double x0 = p->x(), y0 = p->y();
    s.canvas.mousePress(1, 0, x0, y0);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        // Round the centre a little and back, pulling outwards and in.
        const double a = 0.02 * std::sin(i * 0.3), k = 1 + 0.02 * std::cos(i * 0.7);
        ++i;
        const double cx = s.engine.mcpPosX(4), cy = s.engine.mcpPosY(4);
        const double dx = (x0 - cx) * k, dy = (y0 - cy) * k;
        QElapsedTimer t;
        t.start();
        s.canvas.mouseMove(1, 0, cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
        ms.push_back(t.nsecsElapsed() / 1.0e6);
    }
    s.canvas.mouseRelease(1, 0, x0, y0);
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    std::printf("drag step median %.2f ms over %zu steps%s\n", median, ms.size(), limit ? " (limit 16 ms)" : "");
    if (limit && median >= 16)
        state.SkipWithError("a drag step takes 16 ms or more at the median");
}

// A corner of a framed opaque picture dragged: the limit applies.
void BM_ComposerDragStep(benchmark::State& state)
{
    app();
    dragSteps(state, plainScene(), true);
}
BENCHMARK(BM_ComposerDragStep)->Unit(benchmark::kMillisecond)->Iterations(150);

// The same with the picture at 0.9 over its background picture (two pictures to put together each step).
void BM_ComposerDragStepOverlay(benchmark::State& state)
{
    app();
    dragSteps(state, scene(), false);
}
BENCHMARK(BM_ComposerDragStepOverlay)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace

BENCHMARK_MAIN();
