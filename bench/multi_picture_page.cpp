// One page of the multi-picture window: ten framed 12-megapixel pictures (JPEG files made at run time, each a
// colour of its own with rings over it) laid out in two rows on a 1920x1080 canvas, redrawn as the window redraws
// its items (picture layer cleared, every item drawn with its frame, the canvas composed), beside a bare cairo
// program painting the same ten reductions (the box-filtered level the drawing layer samples at that size, with a
// bilinear filter) at the same places, sizes and angles and composing the same two layers. The reductions are made
// once, when the items take their pictures, before either timing. The two run turn about (bare, window, bare ...),
// 40 turns, the median and the slowest turn of each printed. Threads: the window's drawing may run in row bands on
// up to every core (drawing/pixels/SurfaceBands.h), the bare program paints on one thread; the row's name and its
// label say so, as what it shows beyond 1 may be the gain of parallelism. After the run the picture at each item's
// centre is compared with the bare program's (each channel within 6 of 255), and the whole page, drawn once more
// with a seeded random source, with the page its frames make at their own sizes reduced onto it with the same
// random draws (the mean difference of the covered pixels' 3 x 3 boxes under 4 of 255). Goals: a frame within 1.5
// times the bare paints and under 33 ms, at the median.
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
#include "drawing/pixels/SurfaceBands.h"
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

// The bare cairo program: the page's reductions painted at the items' places, sizes and angles and composed.
class BarePage {
public:
    explicit BarePage(Page& page)
    {
        for (int i = 0; i < N; ++i) {
            CpictureSrf* it = page.w.item(i);
            SurfacePtr s = it->picSurface();
            // The reduction the drawing layer samples at this size (a box-filtered level under half size).
            const double k = it->currW0() * it->zoomRatio() / s->width();
            if (k > 0 && k < 0.5)
                if (SurfacePtr r = s->reduced(int(std::floor(std::log2(1.0 / k)))))
                    s = r;
            s->flush();
            m_paints.push_back({cairo_surface_reference(s->surface()), it->mcpPosX(4), it->mcpPosY(4), it->currAngle(),
                                it->currW0(), it->currH0(), it->zoomRatio()});
        }
        m_back = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        cairo_t* bc = cairo_create(m_back);
        cairo_set_source_rgb(bc, 0.2, 0.2, 0.25);
        cairo_paint(bc);
        cairo_destroy(bc);
        m_layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        m_cr = cairo_create(m_layer);
        m_out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        m_oc = cairo_create(m_out);
    }
    ~BarePage()
    {
        for (const Paint& p : m_paints)
            cairo_surface_destroy(p.pic);
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_layer);
        cairo_surface_destroy(m_back);
        cairo_destroy(m_oc);
        cairo_surface_destroy(m_out);
    }
    BarePage(const BarePage&) = delete;
    BarePage& operator=(const BarePage&) = delete;

    void frame()
    {
        cairo_save(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        for (const Paint& p : m_paints) {
            const int pw = cairo_image_surface_get_width(p.pic), ph = cairo_image_surface_get_height(p.pic);
            cairo_save(m_cr);
            cairo_translate(m_cr, p.cx, p.cy);
            cairo_rotate(m_cr, p.angle);
            cairo_scale(m_cr, p.zoom, p.zoom);
            cairo_translate(m_cr, -p.w / 2, -p.h / 2);
            cairo_scale(m_cr, p.w / pw, p.h / ph);
            cairo_set_source_surface(m_cr, p.pic, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(m_cr, 0, 0, pw, ph);
            cairo_fill(m_cr);
            cairo_restore(m_cr);
        }
        cairo_set_operator(m_oc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(m_oc, m_back, 0, 0);
        cairo_paint(m_oc);
        cairo_set_operator(m_oc, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(m_oc, m_layer, 0, 0);
        cairo_paint(m_oc);
        cairo_surface_flush(m_out);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(m_out));
    }
    // The picture layer's pixel at each item's centre.
    std::vector<QRgb> centres() const
    {
        cairo_surface_flush(m_layer);
        std::vector<QRgb> out;
        const unsigned char* d = cairo_image_surface_get_data(m_layer);
        const int stride = cairo_image_surface_get_stride(m_layer);
        for (const Paint& p : m_paints)
            out.push_back(*reinterpret_cast<const QRgb*>(d + int(p.cy) * stride + 4 * int(p.cx)));
        return out;
    }

private:
    struct Paint {
        cairo_surface_t* pic;
        double cx, cy, angle, w, h, zoom;
    };
    std::vector<Paint> m_paints;
    cairo_surface_t *m_back = nullptr, *m_layer = nullptr, *m_out = nullptr;
    cairo_t *m_cr = nullptr, *m_oc = nullptr;
};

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

void BM_MultiPicturePageBandsOnEveryCoreBareOnOne(benchmark::State& state)
{
    benchsupport::offscreenApp();
    Page page;
    BarePage bare(page);  // the same reductions, sizes and angles the items draw with
    bare.frame();
    page.w.redrawPicItems(false);
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("page"),
        [&](benchpair::Lap& lap) {
            lap.start();
            bare.frame();
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            page.w.redrawPicItems(false);
            lap.stop();
        });
    // Each item's centre shows its picture's colour, as the bare paints do.
    const std::vector<QRgb> bareCentres = bare.centres();
    SurfacePtr base = page.canvas.baseSurface();
    base->flush();
    bool same = bareCentres.size() == size_t(N);
    for (int i = 0; same && i < N; ++i) {
        const QPointF c(page.w.item(i)->mcpPosX(4), page.w.item(i)->mcpPosY(4));
        const QRgb got = *reinterpret_cast<const QRgb*>(base->data() + int(c.y()) * base->stride() + 4 * int(c.x()));
        const bool ok = near(got, fixture().colours[size_t(i)], 6) && near(got, bareCentres[size_t(i)], 6);
        if (!ok)
            std::printf("item %d: centre %08x, picture %08x, bare %08x\n", i, got, fixture().colours[size_t(i)],
                        bareCentres[size_t(i)]);
        same = ok;
    }
    const double difference = differenceFromFramesAtTheirOwnSize(page);
    if (difference >= 4) {
        std::printf("the page differs from its frames made at their own sizes by %.2f on average\n", difference);
        same = false;
    }
    const int threads = coffrel::spx::bandThreads();
    std::printf(
        "page of %d framed pictures (window in bands on up to %d threads, bare cairo on one): median %.2f ms "
        "(slowest %.2f), bare cairo %.2f ms (slowest %.2f) (goals %.1fx and %.0f ms); %.2f from the frames "
        "made at their own sizes\n",
        N, threads, t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs, kRatioGoal, kGoalMs, difference);
    benchpair::sameResults(state, same);
    benchpair::gainIsParallelism(state, threads);
    if (same && (t.ownMs > kGoalMs || (t.baseMs > 0 && t.ownMs > kRatioGoal * t.baseMs)))
        state.SkipWithError("a page takes longer than its goals at the median");
}
BENCHMARK(BM_MultiPicturePageBandsOnEveryCoreBareOnOne)->Unit(benchmark::kMillisecond)->Iterations(40)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
