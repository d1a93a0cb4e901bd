// The page-turning text book paginating a 5 MB Chinese novel (made here, deterministic) on a 1600 x 1000 canvas,
// beside pango laying out the same text in the same run: one layout of the page's width per paragraph, broken at
// any character, its lines filling each page until the next no longer fits the page's height. Both use the same
// font, no extra gaps, and the same page size; their page counts must agree within 3 %, and the baseline's row
// prints the book's time beside its own (x_base, above 1 the book is faster).
//
// The page turn is one forward step of the book as a reader sees it: the next spread laid out and drawn, handed
// to the composition object and shown on the canvas. Its median must stay under 16 ms. Its baseline draws the
// same two pages as two pango layouts on the same surface.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/ucCanvasModel.h"
#include "support/Surfaces.h"
#include "viewers/cCairoBookStyleText.h"

namespace {
constexpr int W = 1600, H = 1000;

QGuiApplication* app()
{
    return benchsupport::offscreenApp();
}

// About 5 MB of UTF-8: paragraphs of common characters and punctuation, each ended by CR LF.
const QString& novel()
{
    static const QString text = [] {
        const QString chars = QStringLiteral(
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经"
            "十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研");
        const QString punct = QStringLiteral("，。、；：！？");
        QString t;
        t.reserve(1800000);
        quint64 k = 12345;
        while (t.size() < 1750000) {
            const int para = 80 + int(k % 400);
            for (int i = 0; i < para; ++i) {
                k = k * 6364136223846793005ULL + 1442695040888963407ULL;
                const int r = int((k >> 33) % 1000);
                t += r < 60 ? punct.at(r % punct.size()) : chars.at(int((k >> 40) % quint64(chars.size())));
            }
            t += QStringLiteral("\r\n");
        }
        return t;
    }();
    return text;
}

struct Rig {
    ucCanvasModel canvas;
    cCairoBookStyleText book;
    Rig()
    {
        app();
        canvas.resize(W, H);
        book.setRowSkip(0);
        book.setColSkip(0);
        book.setBookMark(QString());
        book.init(&canvas, novel(), QStringLiteral("小说"));
    }
};

int paginateBook(cCairoBookStyleText& b)
{
    b.gotoFirstPage();
    while (!b.isTextEnd(b.currPage()))
        b.goNextPage(true);
    return 2 * (b.currPage() + 1);
}

// Pango paragraph by paragraph: how many pages the same text takes at the same page size and font. Each
// paragraph (ended by CR LF) is laid out once, in one layout of the page's width broken at any character; its
// lines fill the page from the top until the next one no longer fits, which begins the next page.
int paginatePango(const QString& text, const QRectF& page, const QFont& font)
{
    SurfacePtr s = cCairoSurface::create(8, 8);
    cairo_t* cr = cairo_create(s->surface());
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_new();
    const QByteArray fam = font.family().toUtf8();
    pango_font_description_set_family(d, fam.constData());
    pango_font_description_set_absolute_size(d, font.pointSizeF() * 96.0 / 72.0 * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_layout_set_width(l, int(page.width() * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_CHAR);
    const QByteArray utf8 = text.toUtf8();
    int pages = 1;
    double y = 0;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype end = utf8.indexOf("\r\n", at);
        if (end < 0)
            end = utf8.size();
        pango_layout_set_text(l, utf8.constData() + at, int(end - at));
        PangoLayoutIter* it = pango_layout_get_iter(l);
        do {
            PangoRectangle r;
            pango_layout_iter_get_line_extents(it, nullptr, &r);
            const double h = double(r.height) / PANGO_SCALE;
            if (y > 0 && y + h > page.height()) {
                ++pages;
                y = 0;
            }
            y += h;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        at = end + 2;
    }
    pango_font_description_free(d);
    g_object_unref(l);
    cairo_destroy(cr);
    return pages;
}

int g_bookPages = 0, g_pangoPages = 0;
double g_bookMs = 0;

void BM_BookPaginate(benchmark::State& state)
{
    Rig rig;
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        g_bookPages = paginateBook(rig.book);
        ns += t.nsecsElapsed();
    }
    g_bookMs = double(ns) / 1e6 / double(std::max<qint64>(state.iterations(), 1));
    state.counters["pages"] = g_bookPages;
    state.counters["MB"] = double(novel().toUtf8().size()) / 1e6;
}
BENCHMARK(BM_BookPaginate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PangoPaginateBaseline(benchmark::State& state)
{
    Rig rig;
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        g_pangoPages = paginatePango(novel(), rig.book.pageRect(0), rig.book.font());
        ns += t.nsecsElapsed();
    }
    const double ms = double(ns) / 1e6 / double(std::max<qint64>(state.iterations(), 1));
    state.counters["pages"] = g_pangoPages;
    state.counters["book_ms"] = g_bookMs;
    state.counters["x_base"] = g_bookMs > 0 ? ms / g_bookMs : 0;
    std::printf("paginate: book %.0f ms, one pango layout per paragraph %.0f ms (book %.2fx faster)\n", g_bookMs, ms,
                g_bookMs > 0 ? ms / g_bookMs : 0);
    const double diff = std::abs(g_pangoPages - g_bookPages) / double(std::max(g_pangoPages, 1));
    std::printf("pages: book %d, pango %d (%.2f %% apart)\n", g_bookPages, g_pangoPages, 100 * diff);
    if (g_bookPages == 0 || diff > 0.03)
        state.SkipWithError("the book's page count differs from pango's by more than 3 %");
}
BENCHMARK(BM_PangoPaginateBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookPageTurn(benchmark::State& state)
{
    Rig rig;
    rig.book.gotoFirstPage();
    std::vector<double> ms;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        rig.book.goNextPage();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    std::printf("page turn median %.2f ms over %zu turns (limit 16 ms)\n", median, ms.size());
    if (median >= 16)
        state.SkipWithError("a page turn takes 16 ms or more at the median");
}
BENCHMARK(BM_BookPageTurn)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PangoSpreadBaseline(benchmark::State& state)
{
    Rig rig;
    rig.book.gotoFirstPage();
    SurfacePtr page = cCairoSurface::create(rig.book.pageSurface()->width(), rig.book.pageSurface()->height());
    cairo_t* cr = cairo_create(page->surface());
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_new();
    const QByteArray fam = rig.book.font().family().toUtf8();
    pango_font_description_set_family(d, fam.constData());
    pango_font_description_set_absolute_size(d, rig.book.font().pointSizeF() * 96.0 / 72.0 * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_layout_set_wrap(l, PANGO_WRAP_CHAR);
    std::vector<double> ms;
    QElapsedTimer t;
    qint32 spread = 0;
    for (auto _ : state) {
        rig.book.goNextPage(true);  // where the pages start (not timed: the book's own counting)
        ++spread;
        t.start();
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int p = 0; p < 2; ++p) {
            const QRectF r = rig.book.pageRect(p);
            const qint32 a = rig.book.pageStart(spread, p), b = rig.book.pageEnd(spread, p);
            const QByteArray u = rig.book.nr().mid(a, std::max(0, b - a + 1)).toUtf8();
            pango_layout_set_width(l, int(r.width() * PANGO_SCALE));
            pango_layout_set_text(l, u.constData(), int(u.size()));
            cairo_move_to(cr, r.x(), r.y());
            pango_cairo_show_layout(cr, l);
        }
        cairo_surface_flush(page->surface());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    pango_font_description_free(d);
    g_object_unref(l);
    cairo_destroy(cr);
}
BENCHMARK(BM_PangoSpreadBaseline)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
