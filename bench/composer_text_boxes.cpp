// Ten filled text boxes laid out anew and shown over a 1920 x 1080 picture, beside bare pango doing the same
// in the same run:
//   - the text boxes: each box renders its text again (characters measured and drawn one by one with their gaps,
//     rows centred in the box), then paints its rounded frame, background and text on the canvas's text layer,
//     and the canvas shows its layers;
//   - bare pango and cairo: the same characters laid out by pango at the same places, drawn straight onto a
//     text surface inside the same frames and backgrounds, and the picture and text surfaces put together.
// The two results are compared pixel by pixel; the boxes must stay within 1.5 times the bare program's time.
//
// Both sides are made once and warmed before each timed run by the same few untimed steps: Google Benchmark runs
// each function several times (1, 10, 100, ... iterations) until it has run long enough, and a side made anew
// for each run paid its first steps in the timed loop (its new surfaces' pages touched, the allocator's first
// large blocks taken: the first two steps of a new bare program take up to twice a warm one's time), so that the
// short runs, and once the reported one, measured a cold baseline.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <vector>

#include "composer/CImageTextBox.h"
#include "drawing/ucCanvasModel.h"
#include "support/Surfaces.h"

namespace {
constexpr int W = 1920, H = 1080;

QGuiApplication* app()
{
    QGuiApplication* a = benchsupport::offscreenApp();
    coffrel::loadFontAliases();
    return a;
}

const QString kTexts[10] = {
    QStringLiteral("春眠不觉晓\r\n处处闻啼鸟"),   QStringLiteral("Morning light\r\non the river"),
    QStringLiteral("夜来风雨声\r\n花落知多少"),   QStringLiteral("A picture, a note"),
    QStringLiteral("白日依山尽 黄河入海流"),       QStringLiteral("Library 图书 2026"),
    QStringLiteral("欲穷千里目\r\n更上一层楼"),   QStringLiteral("Tags: family, trip"),
    QStringLiteral("床前明月光\r\n疑是地上霜"),   QStringLiteral("The end\r\n终"),
};

QPointF placeOf(int i)
{
    return {200.0 + (i % 5) * 380, 300.0 + (i / 5) * 480};
}

SurfacePtr makePicture()
{
    SurfacePtr s = cCairoSurface::create(W, H);
    cairo_t* cr = cairo_create(s->surface());
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, W, H);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.2, 0.5, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.8, 0.6, 0.2);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    s->markDirty();
    return s;
}

struct Boxes {
    ucCanvasModel canvas;
    std::vector<std::unique_ptr<CImageTextBox>> boxes;

    explicit Boxes(const SurfacePtr& picture)
    {
        canvas.resize(W, H);
        canvas.setBackFillKind(ucCanvasModel::FillColor);
        canvas.setBackFillSource(0);
        canvas.applyBackSettings(false);
        canvas.baseContext()->drawSurface(picture, 0, 0, 0, 0, 1, 1.0);
        for (int i = 0; i < 10; ++i) {
            auto b = std::make_unique<CImageTextBox>(i + 1);
            b->setCurrPosX(placeOf(i).x());
            b->setCurrPosY(placeOf(i).y());
            b->setText(kTexts[i]);
            boxes.push_back(std::move(b));
        }
    }
    void step()
    {
        ContextPtr text = canvas.textContext();
        text->clear();
        for (auto& b : boxes) {
            b->reSetSrf();
            b->draw(text, 0);
        }
        canvas.redraw(false);
    }
};

// The same boxes with bare pango and cairo.
struct Bare {
    cairo_surface_t* picture;
    cairo_surface_t* text;
    cairo_surface_t* out;
    PangoLayout* layout;
    cairo_t* tc;

    explicit Bare(const SurfacePtr& pic)
    {
        picture = cairo_surface_reference(pic->surface());
        text = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        tc = cairo_create(text);
        layout = pango_cairo_create_layout(tc);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, "微软雅黑");
        pango_font_description_set_absolute_size(d, 20 * 96.0 / 72.0 * PANGO_SCALE);
        pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
    }
    ~Bare()
    {
        g_object_unref(layout);
        cairo_destroy(tc);
        cairo_surface_destroy(picture);
        cairo_surface_destroy(text);
        cairo_surface_destroy(out);
    }
    void measure(const QByteArray& c, double& w, double& h)
    {
        pango_layout_set_text(layout, c.constData(), c.size());
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        w = double(logical.width) / PANGO_SCALE;
        h = double(logical.height) / PANGO_SCALE;
    }
    void box(const QString& textIn, QPointF at)
    {
        const int rowSkip = 6, colSkip = 2, bw = 4;
        struct Row {
            std::vector<QByteArray> chars;
            std::vector<double> adv;
            int w = 0, h = 0;
        };
        std::vector<Row> rows;
        int TW = rowSkip, TH = colSkip;
        for (const QString& line : textIn.split(QStringLiteral("\r\n"))) {
            Row r;
            double sw = 0, sh = 0;
            const QString t = line.trimmed();
            for (qsizetype i = 0; i < t.size(); ++i) {
                const QByteArray c = t.mid(i, 1).toUtf8();
                double w, h;
                measure(c, w, h);
                if (c == " ")
                    w /= 2;
                sh = std::max(sh, h);
                sw += w + rowSkip;
                r.chars.push_back(c);
                r.adv.push_back(w);
            }
            r.w = int(std::nearbyint(sw));
            r.h = int(std::nearbyint(sh));
            TW = std::max(TW, r.w);
            TH += r.h + colSkip;
            rows.push_back(std::move(r));
        }
        TW += rowSkip;
        TH += colSkip;
        cairo_save(tc);
        cairo_translate(tc, at.x(), at.y());
        cairo_set_line_width(tc, bw);
        const double x0 = -TW / 2.0 - bw, y0 = -TH / 2.0 - bw, BW = TW + 2.0 * bw, BH = TH + 2.0 * bw, r = 6;
        cairo_new_sub_path(tc);
        cairo_arc(tc, x0 + BW - r, y0 + r, r, -M_PI / 2, 0);
        cairo_arc(tc, x0 + BW - r, y0 + BH - r, r, 0, M_PI / 2);
        cairo_arc(tc, x0 + r, y0 + BH - r, r, M_PI / 2, M_PI);
        cairo_arc(tc, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(tc);
        cairo_set_source_rgba(tc, 80 / 255.0, 100 / 255.0, 150 / 255.0, 0.8);
        cairo_stroke_preserve(tc);
        cairo_set_source_rgba(tc, 180 / 255.0, 200 / 255.0, 200 / 255.0, 0.3);
        cairo_fill(tc);
        cairo_set_source_rgb(tc, 1, 0, 1);
        double y = colSkip;
        for (const Row& row : rows) {
            double x = (TW - row.w) / 2.0;
            for (size_t i = 0; i < row.chars.size(); ++i) {
                pango_layout_set_text(layout, row.chars[i].constData(), row.chars[i].size());
                cairo_move_to(tc, -TW / 2.0 + x, -TH / 2.0 + y);
                pango_cairo_show_layout(tc, layout);
                x += row.adv[i] + rowSkip;
            }
            y += row.h + colSkip;
        }
        cairo_restore(tc);
    }
    void step()
    {
        cairo_save(tc);
        cairo_set_operator(tc, CAIRO_OPERATOR_CLEAR);
        cairo_paint(tc);
        cairo_restore(tc);
        for (int i = 0; i < 10; ++i)
            box(kTexts[i], placeOf(i));
        cairo_t* o = cairo_create(out);
        cairo_set_source_rgb(o, 0, 0, 0);
        cairo_paint(o);
        cairo_set_source_surface(o, picture, 0, 0);
        cairo_paint(o);
        cairo_set_source_surface(o, text, 0, 0);
        cairo_paint(o);
        cairo_destroy(o);
        cairo_surface_flush(out);
    }
};

const SurfacePtr& picture()
{
    static SurfacePtr p = makePicture();
    return p;
}

// Milliseconds a step of the text boxes took on average, for the baseline to compare with.
double g_boxesMs = 0;
bool g_compared = false;

Boxes& boxes()
{
    static Boxes* b = new Boxes(picture());
    return *b;
}

Bare& bare()
{
    static Bare* b = new Bare(picture());
    return *b;
}

// The untimed steps before each timed run, the same for both sides.
constexpr int kWarmSteps = 3;

void BM_TenTextBoxesLaidOutAndShown(benchmark::State& state)
{
    app();
    Boxes& b = boxes();
    for (int i = 0; i < kWarmSteps; ++i)
        b.step();
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        b.step();
        benchmark::DoNotOptimize(b.canvas.composedSurface()->data());
    }
    g_boxesMs = t.nsecsElapsed() / 1.0e6 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_TenTextBoxesLaidOutAndShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BarePangoTenBoxes(benchmark::State& state)
{
    app();
    Boxes& b = boxes();
    b.step();
    Bare& bare = ::bare();
    bare.step();
    double mean = 0;
    int worst = 0;
    benchsupport::compareSurfaces(bare.out, b.canvas.composedSurface()->surface(), W, H, mean, worst);
    if (state.thread_index() == 0 && !g_compared) {
        g_compared = true;
        std::printf("text boxes vs bare pango: mean difference %.3f, largest %d (of 255)\n", mean, worst);
    }
    if (mean > 1.0)
        state.SkipWithError("the text boxes differ from the bare pango result");
    for (int i = 0; i < kWarmSteps; ++i)
        bare.step();
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        bare.step();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(bare.out));
    }
    const double bareMs = t.nsecsElapsed() / 1.0e6 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (g_boxesMs > 0) {
        std::printf("text boxes %.2f ms, bare pango %.2f ms: %.2fx (limit 1.5x)\n", g_boxesMs, bareMs,
                    g_boxesMs / bareMs);
        if (g_boxesMs > 1.5 * bareMs)
            state.SkipWithError("the text boxes take more than 1.5 times the bare pango program");
    }
}
BENCHMARK(BM_BarePangoTenBoxes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
