// The page-turning text book paginating a 5 MB Chinese novel (made here, deterministic) on a 1600 x 1000 canvas,
// beside the plain way a Qt program paginates a text, turn about (the baseline, the book, the baseline ...): each
// paragraph laid out by QTextLayout in the book's font, broken at any character (as the book breaks Chinese
// text), its lines of the page's width filling each page until the next no longer fits the page's height. Both use
// no extra gaps and the same page size; their page counts must agree within 5 % (Qt lays the book's font of 13
// points out at a whole 18 pixels, where pango, which the book measures and draws with, gives 17.3: 2153 pages
// against the book's 2082, 3.3 % apart; pango laying out the same paragraphs gives 2073).
//
// The page turn is one forward step of the book as a reader sees it: the next spread laid out and drawn, handed
// to the composition object and shown on the canvas. Its median must stay under 16 ms. Its baseline, turn about,
// draws the same two pages as two pango layouts (the program's text drawing) on a surface of the page's size.
// Every row prints its median and its slowest turn beside the baseline's, with the machine's load.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/ucCanvasModel.h"
#include "support/Compare.h"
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

// The plain way: how many pages the same text takes at the same page size and font. Each paragraph (ended by
// CR LF) is laid out once by QTextLayout, broken at any character; its lines fill the page from the top until the
// next one no longer fits, which begins the next page.
int paginateQt(const QString& text, const QRectF& page, const QFont& font)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    QTextLayout layout;
    layout.setFont(font);
    layout.setTextOption(option);
    int pages = 1;
    double y = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf(QStringLiteral("\r\n"), at);
        if (end < 0)
            end = text.size();
        layout.setText(text.mid(at, end - at));
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(page.width());
            const double h = line.height();
            if (y > 0 && y + h > page.height()) {
                ++pages;
                y = 0;
            }
            y += h;
        }
        layout.endLayout();
        at = end + 2;
    }
    return pages;
}

void printTurns(const char* what, const benchpair::Turns& t, const char* base)
{
    std::printf(
        "%s: book %.1f ms (slowest %.1f), %s %.1f ms (slowest %.1f), %.2fx the baseline's time; %zu turns, "
        "load %.2f\n",
        what, t.ownMs, t.ownWorstMs, base, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? t.ownMs / t.baseMs : 0,
        t.ownTurns.size(), benchpair::loadAverage());
}

void BM_BookPaginate(benchmark::State& state)
{
    Rig rig;
    int bookPages = 0, qtPages = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("paginate"),
        [&](benchpair::Lap& lap) {
            lap.start();
            qtPages = paginateQt(novel(), rig.book.pageRect(0), rig.book.font());
            lap.stop();
            return qtPages;
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            bookPages = paginateBook(rig.book);
            lap.stop();
            return bookPages;
        },
        [](int a, int b) { return b > 0 && std::abs(a - b) <= 0.05 * std::max(a, b); });
    state.counters["pages"] = bookPages;
    state.counters["base_pages"] = qtPages;
    state.counters["MB"] = double(novel().toUtf8().size()) / 1e6;
    printTurns("paginate", t, "QTextLayout per paragraph");
    std::printf("pages: book %d, QTextLayout %d (%.2f %% apart)\n", bookPages, qtPages,
                100.0 * std::abs(qtPages - bookPages) / double(std::max(qtPages, 1)));
}
BENCHMARK(BM_BookPaginate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Pango drawing the spread the book turns to next (the baseline) and the book's page turn, turn about. The
// baseline's pages are found by a second book counting its pages untimed.
void BM_BookPageTurn(benchmark::State& state)
{
    Rig rig, counting;
    rig.book.gotoFirstPage();
    counting.book.gotoFirstPage();
    SurfacePtr page = cCairoSurface::create(rig.book.pageSurface()->width(), rig.book.pageSurface()->height());
    cairo_t* cr = cairo_create(page->surface());
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_new();
    const QByteArray fam = rig.book.font().family().toUtf8();
    pango_font_description_set_family(d, fam.constData());
    pango_font_description_set_absolute_size(d, rig.book.font().pointSizeF() * 96.0 / 72.0 * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_layout_set_wrap(l, PANGO_WRAP_CHAR);
    qint32 spread = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("page turn"),
        [&](benchpair::Lap& lap) {
            counting.book.goNextPage(true);  // where the pages start (not timed: the book's own counting)
            ++spread;
            lap.start();
            cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (int p = 0; p < 2; ++p) {
                const QRectF r = counting.book.pageRect(p);
                const qint32 a = counting.book.pageStart(spread, p), b = counting.book.pageEnd(spread, p);
                const QByteArray u = counting.book.nr().mid(a, std::max(0, b - a + 1)).toUtf8();
                pango_layout_set_width(l, int(r.width() * PANGO_SCALE));
                pango_layout_set_text(l, u.constData(), int(u.size()));
                cairo_move_to(cr, r.x(), r.y());
                pango_cairo_show_layout(cr, l);
            }
            cairo_surface_flush(page->surface());
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            rig.book.goNextPage();
            lap.stop();
        });
    pango_font_description_free(d);
    g_object_unref(l);
    cairo_destroy(cr);
    state.counters["median_ms"] = t.ownMs;
    printTurns("page turn", t, "pango drawing the spread");
    std::printf("page turn median %.2f ms over %zu turns (limit 16 ms)\n", t.ownMs, t.ownTurns.size());
    if (rig.book.currPage() != counting.book.currPage())
        state.SkipWithError("the book turned to another spread than the counting one");
    else if (t.ownMs >= 16)
        state.SkipWithError("a page turn takes 16 ms or more at the median");
}
BENCHMARK(BM_BookPageTurn)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
