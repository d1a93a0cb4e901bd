// The Ken Burns show's frames at 1920 x 1080: two photos crossing in pan and zoom (the show's first mode) with
// the caption box, as the picture pane draws them 60 times a second. The baseline in the same run, turn about, is
// a bare cairo loop doing the same drawing on one thread: it computes the same motion and alphas from the same
// pictures' motion values, clears the surface, paints both pictures through a pattern with the same matrix and
// filter, and draws the caption box and its text with pango, all without the show's objects. The show paints its
// pictures in row bands on the pool's threads (the row says so): each band's sampling is fitted by cairo to the
// band, so the frames must be the same within rounding (no channel more than 3 levels apart, and no more than one
// pixel in 20 differing at all). The goals: the show's frame within 1.5 times the bare loop's at the median,
// and the whole frame as the pane shows it (the tick, the frame, the copy onto the canvas and the canvas
// composed) within 1000 / 60 ms, at the median and at the slowest turn.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/AppGlobals.h"
#include "common/PoolRanges.h"
#include "common/Random.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/cKenBurnsImage.h"
#include "pictures/cKenBurnsList.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kFrames = 180;  // three seconds at 60 a second: inside the first motion of both pictures
constexpr double kDt = 1.0 / 60;
constexpr double kGoalRatio = 1.5;
constexpr double kFrameBudgetMs = 1000.0 / 60;

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

// Three photos of 2400 x 1600 written as JPEG files.
QStringList photoFiles()
{
    static QStringList files = [] {
        QStringList out{QString()};  // the show's list is 1-based
        for (int i = 0; i < 3; ++i) {
            const QString f = tmp().path() + QStringLiteral("/照片%1.jpg").arg(i + 1);
            benchsupport::savePhotoLike(f, 2400, 1600, quint32(i));
            out << f;
        }
        return out;
    }();
    return files;
}

// How far two frames lie apart: the largest difference of a channel, and the share of pixels that differ.
struct Apart {
    int most = 0;
    double share = 0;
};
Apart apart(const QImage& a, const QImage& b)
{
    Apart r;
    if (a.size() != b.size())
        return {255, 1};
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] == q[x])
                continue;
            ++differing;
            for (int c = 0; c < 32; c += 8)
                r.most = std::max(r.most, std::abs(int((p[x] >> c) & 255) - int((q[x] >> c) & 255)));
        }
    }
    r.share = double(differing) / (double(a.width()) * a.height());
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A show of the three photos in its first mode, its ring filled.
struct Show {
    ucCanvasModel canvas;
    cKenBurnsList list;
    Show()
    {
        // The same motion values for both loops: the random presets drawn from one seed.
        coffrel::Random seeded(1234);
        coffrel::setAppRandom(&seeded);
        canvas.resize(kW, kH);
        list.setShowMode(0);
        list.setCFiles(&canvas, photoFiles(), 3);
        list.InitMainSurface(kW, kH, true, PictureSource());
        list.item(2);
        coffrel::setAppRandom(nullptr);
    }
};

// What the bare loop needs of a picture: its surface and motion values, and its own clock.
struct Bare {
    cairo_surface_t* srf = nullptr;
    double A = 0, x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    double t = 0, x = 0, y = 0, z = 0;
    QString caption;
    explicit Bare(const cKenBurnsImage& im)
        : srf(im.srface()->surface()), A(im.AnimSeconds), x1(im.xPerc1), y1(im.yPerc1), z1(im.ZoomPerc1),
          x2(im.xPerc2), y2(im.yPerc2), z2(im.ZoomPerc2), x(im.centerx()), y(im.centery()), z(im.cenZoom()),
          caption(im.Caption)
    {
    }
    void step(double dt)
    {
        if (t <= A) {
            const double f = t / A;
            x = x1 + (x2 - x1) * f, y = y1 + (y2 - y1) * f, z = z1 + (z2 - z1) * f;
        } else if (t <= 2 * A) {
            const double f = (t - A) / A;
            x = x2 + (0.5 - x2) * f, y = y2 + (0.5 - y2) * f, z = z2 + (1.0 - z2) * f;
        } else {
            x = y = 0.5, z = 1.0;
        }
        t += dt;
    }
    void paint(cairo_t* cr, double alpha) const
    {
        const double w = cairo_image_surface_get_width(srf), h = cairo_image_surface_get_height(srf);
        cairo_matrix_t m;
        cairo_matrix_init_identity(&m);
        cairo_matrix_translate(&m, (w - kW) / 2 + w * x, (h - kH) / 2 + h * y);
        cairo_matrix_scale(&m, 1 / z, 1 / z);
        cairo_matrix_translate(&m, -w * x, -h * y);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(srf);
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
        cairo_set_source(cr, p);
        if (alpha >= 1)
            cairo_paint(cr);
        else if (alpha > 0)
            cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    }
};

void captionBox(cairo_t* cr, PangoLayout* l, const QString& caption, double a2)
{
    cairo_save(cr);
    cairo_translate(cr, kW / 2.0, kH - 50.0);
    const double x = -100, y = 20, w = 180, h = 20, r = 6;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + r, y);
    cairo_line_to(cr, x + w - r, y);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_line_to(cr, x + w, y + h - r);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_line_to(cr, x + r, y + h);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_line_to(cr, x, y + r);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, std::clamp(a2 * 0.3, 0.0, 1.0));
    cairo_fill(cr);
    pango_cairo_update_layout(cr, l);
    const QByteArray utf8 = caption.toUtf8();
    pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 0, 0, std::clamp(a2 * 0.5, 0.0, 1.0));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    cairo_restore(cr);
}

// The bare cairo loop's frame (the baseline) and the show's, turn about, frame by frame over the first motion.
void BM_KenBurnsFrames(benchmark::State& state)
{
    Show bareShow;  // only for the same pictures and motion values
    coffrel::loadFontAliases();
    std::array<double, 4> a{0, 0.9, 0.4, 0.9}, dl{0, 0, 0, 0};
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    Bare p1(*bareShow.list.item(1)), p2(*bareShow.list.item(2));
    cairo_t* cr = cairo_create(out);
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, "宋体");
    pango_font_description_set_absolute_size(d, 12 * 96.0 / 72.0 * PANGO_SCALE);
    pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    pango_font_description_set_style(d, PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(l, 180 * PANGO_SCALE);
    pango_layout_set_height(l, 20 * PANGO_SCALE);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
    Show show;
    std::vector<double> whole;
    bool switched = false;
    Apart worstApart;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("kenburns-frames"),
        [&](benchpair::Lap& lap) {
            lap.start();
            for (int k = 3; k >= 1; --k)
                if (dl[size_t(k)] == 0)
                    dl[size_t(k)] = 0.015;
            for (int k = 3; k >= 1; --k) {
                if (a[size_t(k)] > 1 || a[size_t(k)] < 0)
                    dl[size_t(k)] = -dl[size_t(k)];
                a[size_t(k)] += dl[size_t(k)];
            }
            p1.step(kDt);
            p2.step(kDt);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            p1.paint(cr, a[1]);
            p2.paint(cr, a[2]);
            captionBox(cr, l, p2.caption, a[2]);
            cairo_surface_flush(out);
            lap.stop();
            return QImage(cairo_image_surface_get_data(out), kW, kH, cairo_image_surface_get_stride(out),
                          QImage::Format_ARGB32_Premultiplied)
                .copy();
        },
        [&](benchpair::Lap& lap) {
            QElapsedTimer e;
            e.start();
            lap.start();
            if (!show.list.TimerTrigger(kDt))
                switched = true;
            show.list.RenderCurrentState();
            lap.stop();
            show.list.refresh(true);  // onto the canvas, which composes its layers
            whole.push_back(double(e.nsecsElapsed()) / 1e6);
            return show.list.mainSurface()->image().copy();
        },
        [&](const QImage& bare, const QImage& own) {
            const Apart d = apart(bare, own);
            worstApart.most = std::max(worstApart.most, d.most);
            worstApart.share = std::max(worstApart.share, d.share);
            return d.most <= 3 && d.share <= 0.05;
        });
    g_object_unref(l);
    cairo_destroy(cr);
    cairo_surface_destroy(out);
    if (switched) {
        state.SkipWithError("the show switched inside the first motion");
        return;
    }
    const double m = t.ownMs, mw = median(whole), ww = *std::max_element(whole.begin(), whole.end());
    state.counters["median_ms"] = m;
    state.counters["base_median_ms"] = t.baseMs;
    state.counters["shown_ms"] = mw;
    state.counters["shown_worst_ms"] = ww;
    state.counters["most_apart"] = worstApart.most;
    benchpair::gainIsParallelism(state, coffrel::poolThreads());
    std::printf(
        "Ken Burns frame at %dx%d: median %.2f ms (slowest %.2f), bare cairo loop on one thread %.2f ms (slowest "
        "%.2f), %.2fx, goal %.2fx; the frame shown on the canvas %.2f ms (slowest %.2f, goal %.2f ms, 60 a "
        "second); frames at most %d levels and %.3f %% of pixels apart; %zu turns, load %.2f\n",
        kW, kH, m, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? m / t.baseMs : 0, kGoalRatio, mw, ww,
        kFrameBudgetMs, worstApart.most, 100 * worstApart.share, whole.size(), benchpair::loadAverage());
    if (t.baseMs > 0 && m > kGoalRatio * t.baseMs)
        std::printf("missed: a Ken Burns frame takes more than %.2f times the bare cairo loop's\n", kGoalRatio);
    if (mw > kFrameBudgetMs)
        std::printf("missed: a Ken Burns frame shown takes more than %.2f ms at the median\n", kFrameBudgetMs);
    if (ww > kFrameBudgetMs)
        std::printf("missed: a Ken Burns frame shown takes more than %.2f ms at the slowest turn\n", kFrameBudgetMs);
}
BENCHMARK(BM_KenBurnsFrames)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    coffrel::initAppFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
