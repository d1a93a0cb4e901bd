// One page of the multi-picture window: ten framed 12-megapixel pictures (JPEG files made at run time, each a
// colour of its own with rings over it) laid out in two rows on a 1920x1080 canvas, redrawn as the window redraws
// its items (picture layer cleared, every item drawn with its frame, the canvas composed), beside a bare cairo
// program painting the same ten reductions (the box-filtered level the drawing layer samples at that size, with a
// bilinear filter) at the same places, sizes and angles and composing the same two layers. The reductions are made
// once, when the items take their pictures, before either timing. After the run the picture at each item's centre
// is compared with the bare program's (each channel within 6 of 255), and the whole page, drawn once more with a
// seeded random source, with the page its frames make at their own sizes reduced onto it with the same random
// draws (the mean difference of the covered pixels' 3 x 3 boxes under 4 of 255). Goals: a frame within 1.5 times the bare
// paints and under 33 ms.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/Random.h"
#include "composer/CpictureSrf.h"
#include "composition/PicMultiWindow.h"
#include "drawing/ucCanvasModel.h"
#include "support/Compare.h"
#include "support/Surfaces.h"

namespace {
constexpr int W = 1920, H = 1080, PW = 4000, PH = 3000, N = 10;
constexpr double kGoalMs = 33;
constexpr double kRatioGoal = 1.5;

struct Fixture {
    QTemporaryDir dir;
    std::vector<QString> files;
    std::vector<QRgb> colours;
    Fixture()
    {
        for (int i = 0; i < N; ++i) {
            QImage img(PW, PH, QImage::Format_RGB32);
            const QColor c = QColor::fromHsv(i * 36, 200, 220);
            img.fill(c);
            QPainter p(&img);
            p.setPen(QPen(QColor(255, 255, 255, 128), 6));
            for (int r = 1; r < 30; ++r)
                p.drawEllipse(QPoint(PW / 2, PH / 2), r * 60 + 200, r * 60 + 200);
            p.end();
            const QString f = dir.path() + QStringLiteral("/pic%1.jpg").arg(i);
            img.save(f, "JPG", 90);
            files.push_back(f);
            colours.push_back(c.rgb());
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Where each item stands: five across, two down.
QPointF centreOf(int i)
{
    return QPointF(W / 10.0 + (i % 5) * W / 5.0, H / 4.0 + (i / 5) * H / 2.0);
}

struct Page {
    ucCanvasModel canvas;
    coffrel::composition::PicMultiWindow w{canvas};
    Page()
    {
        canvas.resize(W, H);
        canvas.prepare();
        canvas.setVisible(true);
        w.setSrcPicPath(fixture().dir.path());
        w.load();
        while (w.itemCount() < N)
            w.addPicItem(PictureSource(fixture().files[0]));
        for (int i = 0; i < N; ++i) {
            w.item(i)->init(&canvas, PictureSource(fixture().files[size_t(i)]), QStringLiteral("jpg"));
            w.item(i)->absPositionTo(4, centreOf(i).x(), centreOf(i).y());
            w.item(i)->setZoomRatio(0.35);
        }
        w.redrawPicItems(false);
    }
};

std::vector<QRgb> g_bareCentres;

void BM_BarePicturePaints(benchmark::State& state)
{
    benchsupport::offscreenApp();
    Page page;  // the same reductions, sizes and angles the items drew with
    struct Paint {
        cairo_surface_t* pic;
        double cx, cy, angle, w, h, zoom;
    };
    std::vector<Paint> paints;
    for (int i = 0; i < N; ++i) {
        CpictureSrf* it = page.w.item(i);
        SurfacePtr s = it->picSurface();
        // The reduction the drawing layer samples at this size (a box-filtered level under half size).
        const double k = it->currW0() * it->zoomRatio() / s->width();
        if (k > 0 && k < 0.5)
            if (SurfacePtr r = s->reduced(int(std::floor(std::log2(1.0 / k)))))
                s = r;
        s->flush();
        paints.push_back({cairo_surface_reference(s->surface()), it->mcpPosX(4), it->mcpPosY(4), it->currAngle(),
                          it->currW0(), it->currH0(), it->zoomRatio()});
    }
    cairo_surface_t* back = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* bc = cairo_create(back);
    cairo_set_source_rgb(bc, 0.2, 0.2, 0.25);
    cairo_paint(bc);
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(layer);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* oc = cairo_create(out);
    auto frame = [&] {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        for (const Paint& p : paints) {
            const int pw = cairo_image_surface_get_width(p.pic), ph = cairo_image_surface_get_height(p.pic);
            cairo_save(cr);
            cairo_translate(cr, p.cx, p.cy);
            cairo_rotate(cr, p.angle);
            cairo_scale(cr, p.zoom, p.zoom);
            cairo_translate(cr, -p.w / 2, -p.h / 2);
            cairo_scale(cr, p.w / pw, p.h / ph);
            cairo_set_source_surface(cr, p.pic, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, pw, ph);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_set_operator(oc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(oc, back, 0, 0);
        cairo_paint(oc);
        cairo_set_operator(oc, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(oc, layer, 0, 0);
        cairo_paint(oc);
        cairo_surface_flush(out);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    };
    frame();
    benchpair::MedianTimes timer;
    for (auto _ : state) {
        timer.start();
        frame();
        timer.stop();
    }
    cairo_surface_flush(layer);
    g_bareCentres.clear();
    for (const Paint& p : paints) {
        const unsigned char* d = cairo_image_surface_get_data(layer);
        const int stride = cairo_image_surface_get_stride(layer);
        g_bareCentres.push_back(*reinterpret_cast<const QRgb*>(d + int(p.cy) * stride + 4 * int(p.cx)));
    }
    benchpair::baseline(state, QStringLiteral("page"), timer.median(), 0);
    for (const Paint& p : paints)
        cairo_surface_destroy(p.pic);
    cairo_destroy(cr);
    cairo_surface_destroy(layer);
    cairo_destroy(bc);
    cairo_surface_destroy(back);
    cairo_destroy(oc);
    cairo_surface_destroy(out);
}
BENCHMARK(BM_BarePicturePaints)->Unit(benchmark::kMillisecond)->Iterations(40);

bool near(QRgb a, QRgb b, int tol)
{
    return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// The mean difference (0-255, the largest channel's of each pixel's 3 x 3 box) between the page as the window
// draws it and the page its frames make at their own sizes, reduced onto it: both with the same random draws.
double differenceFromFramesAtTheirOwnSize(Page& page)
{
    coffrel::Random drawn(2024);
    coffrel::setAppRandom(&drawn);
    page.w.redrawPicItems(false);
    SurfacePtr base = page.canvas.baseSurface();
    base->flush();
    const QImage shown = base->image().copy();
    coffrel::Random again(2024);
    coffrel::setAppRandom(&again);
    SurfacePtr own = cCairoSurface::create(W, H);
    for (int i = 0; i < N; ++i) {
        CpictureSrf* it = page.w.item(i);
        const double w = it->currW0(), h = it->currH0();
        const SurfacePtr framed =
            it->border()->getBorderSrf(it->picSurface(), coffrel::roundInt(w), coffrel::roundInt(h), 0, false);
        if (!framed)
            return 255;
        const ContextPtr cc = own->createContext();
        cc->translate(it->mcpPosX(4), it->mcpPosY(4));
        cc->rotate(it->currAngle());
        cc->scale(it->zoomRatio(), it->zoomRatio());
        cc->drawSurface(framed, -w / 2, -h / 2, w, h, coffrel::composerFilter, it->pictureAlpha(), false);
    }
    coffrel::setAppRandom(nullptr);
    const QImage reduced = own->image();
    // Over 3 x 3 boxes: a sample half a pixel apart does not count, a frame out of place or of other colours does.
    const auto box = [](const QImage& img, int x, int y, int shift) {
        int v = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                v += int((img.pixel(x + dx, y + dy) >> shift) & 255);
        return v / 9.0;
    };
    double sum = 0;
    qint64 covered = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (qAlpha(shown.pixel(x, y)) == 0 && qAlpha(reduced.pixel(x, y)) == 0)
                continue;
            ++covered;
            double d = 0;
            for (int shift : {0, 8, 16, 24})
                d = std::max(d, std::abs(box(shown, x, y, shift) - box(reduced, x, y, shift)));
            sum += d;
        }
    return covered > 0 ? sum / double(covered) : 255;
}

void BM_MultiPicturePage(benchmark::State& state)
{
    benchsupport::offscreenApp();
    Page page;
    page.w.redrawPicItems(false);
    benchpair::MedianTimes timer;
    for (auto _ : state) {
        timer.start();
        page.w.redrawPicItems(false);
        timer.stop();
    }
    // Each item's centre shows its picture's colour, as the bare paints do.
    SurfacePtr base = page.canvas.baseSurface();
    base->flush();
    bool same = g_bareCentres.size() == size_t(N);
    for (int i = 0; same && i < N; ++i) {
        const QPointF c(page.w.item(i)->mcpPosX(4), page.w.item(i)->mcpPosY(4));
        const QRgb got = *reinterpret_cast<const QRgb*>(base->data() + int(c.y()) * base->stride() + 4 * int(c.x()));
        const bool ok = near(got, fixture().colours[size_t(i)], 6) && near(got, g_bareCentres[size_t(i)], 6);
        if (!ok)
            std::printf("item %d: centre %08x, picture %08x, bare %08x\n", i, got, fixture().colours[size_t(i)],
                        g_bareCentres[size_t(i)]);
        same = ok;
    }
    const double difference = differenceFromFramesAtTheirOwnSize(page);
    if (difference >= 4) {
        std::printf("the page differs from its frames made at their own sizes by %.2f on average\n", difference);
        same = false;
    }
    const double median = timer.median();
    const double bare = benchpair::records().value(QStringLiteral("page")).ms;
    std::printf("page of %d framed pictures: median %.2f ms, bare cairo %.2f ms (goals %.1fx and %.0f ms); "
                "%.2f from the frames made at their own sizes\n",
                N, median, bare, kRatioGoal, kGoalMs, difference);
    benchpair::againstCompared(state, QStringLiteral("page"), median, same);
    if (same && (median > kGoalMs || (bare > 0 && median > kRatioGoal * bare)))
        state.SkipWithError("a page takes longer than its goals at the median");
}
BENCHMARK(BM_MultiPicturePage)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
