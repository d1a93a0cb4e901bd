/*
 * Paints the splash screen's title, message and clock from stored shapes instead of laying out
 * their text. SplashTexts::render makes the stored data: it draws each text the ordinary way,
 * reduces it to an outline or to coverage masks, and writes those only when painting from them
 * gives the very same pixels. The constructor loads title and clock, paintMessage loads the
 * message when first asked for it, all under keys built from the text, its layout values and the
 * state of the drawing libraries. paintMessage and paintClock return false before touching the
 * context when they cannot reproduce the text.
 */
#include "drawing/SplashText.h"

#include <cairo.h>
#include <dlfcn.h>
#include <pango/pango.h>
#include <sys/stat.h>

#include <QDataStream>
#include <QIODevice>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"
#include "ui/DeferredPango.h"
#include "ui/PrerenderedPictures.h"

#ifndef COFFREL_TEXT_DRAWING
// Part of every key, so builds that leave it undefined all share the one value and their keys do
// not tell their drawing code apart.
#define COFFREL_TEXT_DRAWING "unknown"
#endif

namespace coffrel {

QString splash::startMessage()
{
    return QStringLiteral("正在载入数据.....请稍候！");
}

namespace {
const QString kTitleFile = QStringLiteral("splash-title.bin");
const QString kMessageFile = QStringLiteral("splash-message.bin");
const QString kClockFile = QStringLiteral("splash-clock.bin");
const QString kClockCharacters = QStringLiteral("0123456789:");

// The libraries that lay out, rasterise and composite the glyphs, each by its version and the file it is
// loaded from: a changed library may draw other pixels. Pango is loaded only when the program first lays out a
// text (ui/DeferredPango.h): its files are named where the build found them, without loading it.
QByteArray libraryState()
{
    // Worked out once per process and then reused by every key; a library file replaced while the
    // program runs goes unnoticed until the next start.
    static const QByteArray state = [] {
        const auto fileState = [](const char* file) {
            struct stat st {};
            // A file that cannot be examined still leaves its mark in the state, so keys differ
            // between a present and an absent library.
            if (::stat(file, &st) != 0)
                return QByteArrayLiteral(" no-") + file;
            return ' ' + QByteArray(file) + ':' + QByteArray::number(qint64(st.st_size)) + ':' +
                   QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
        };
        QByteArray s = QByteArrayLiteral("pango=" PANGO_VERSION_STRING " cairo=") + cairo_version_string();
        for (const QByteArray& file : pangoLibraryFiles())
            s += fileState(file.constData());
        // One well-known function stands for each library: dlsym finds it among those already
        // loaded and dladdr names the file it came from. The order is part of the key text.
        for (const char* symbol : {"cairo_create", "pixman_image_composite32", "FT_Init_FreeType", "hb_shape", "FcInit"}) {
            Dl_info info{};
            void* p = dlsym(RTLD_DEFAULT, symbol);
            if (p && dladdr(p, &info) && info.dli_fname)
                s += fileState(info.dli_fname);
            else
                s += QByteArrayLiteral(" no-") + symbol;
        }
        return s;
    }();
    return state;
}

QByteArray textKey(const QByteArray& what)
{
    return prerenderedTextKey(what + QByteArrayLiteral(" draw=") + COFFREL_TEXT_DRAWING + ' ' + libraryState());
}

// The alpha of an ARGB32 surface's pixels (what the glyphs covered when drawn in opaque black on nothing),
// within `area`.
QImage alphaOf(const SurfacePtr& s, const QRect& area)
{
    // Drawing still pending in cairo must reach the memory before the rows are read directly.
    s->flush();
    QImage a(area.size(), QImage::Format_Alpha8);
    a.fill(0);
    for (int y = 0; y < area.height(); ++y) {
        const uint32_t* row = s->scanLine(area.top() + y) + area.left();
        uchar* out = a.scanLine(y);
        for (int x = 0; x < area.width(); ++x)
            out[x] = uchar(row[x] >> 24);
    }
    return a;
}

// The smallest rectangle holding every covered pixel; empty when none is.
QRect coveredArea(const SurfacePtr& s)
{
    s->flush();
    // The bounds start inside out, so the first covered pixel sets all four and x1 stays -1 when
    // there is none.
    int x0 = s->width(), y0 = s->height(), x1 = -1, y1 = -1;
    for (int y = 0; y < s->height(); ++y) {
        const uint32_t* row = s->scanLine(y);
        for (int x = 0; x < s->width(); ++x) {
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // QRect takes both corners as inside: covered columns 3 to 7 give a width of 5.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// A fresh, cleared canvas-sized surface and its context, in the splash's font.
ContextPtr freshContext(int width, int height, const QString& fontName, qint32 background = -1)
{
    SurfacePtr s = cCairoSurface::create(width, height);
    if (!s)
        return nullptr;
    ContextPtr cc = s->createContext();
    if (!cc)
        return nullptr;
    // A negative background leaves the surface transparent, which the coverage readings rely on; 0
    // or more is painted opaque.
    if (background >= 0) {
        cc->setSourceColor(background, 1);
        cairo_paint(cc->cr());
    }
    cc->selectFont(fontName, 12, 0);
    return cc;
}

// Both surfaces must have the same size, since only the first one's is used for the loop. Rows are
// compared one at a time, leaving out whatever padding follows the pixels.
bool samePixels(const ContextPtr& a, const ContextPtr& b)
{
    const SurfacePtr sa = a->surface(), sb = b->surface();
    sa->flush();
    sb->flush();
    for (int y = 0; y < sa->height(); ++y)
        if (std::memcmp(sa->scanLine(y), sb->scanLine(y), size_t(sa->width()) * 4) != 0)
            return false;
    return true;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// Red sits in the low byte, so this is red 192, green 192, blue 255. It is opaque and differs from
// all the check colours, so antialiased edges really blend during the comparisons.
constexpr qint32 kCheckBack = 192 | 192 << 8 | 255 << 16;
// Black, then two colours with three different channel values each, so that swapped channels would
// show in a comparison.
constexpr qint32 kCheckColours[] = {0, 30 | 200 << 8 | 120 << 16, 255 | 0 << 8 | 60 << 16};
}  // namespace

SplashTexts::SplashTexts(const QString& fontName, const QString& title, int width)
    : m_font(fontName), m_title(title), m_width(width)
{
    // The font aliases change what the texts' fonts resolve to, and so the keys (as they do the drawing).
    loadFontAliases();
    // The outline is kept as the raw bytes that were stored; only the clock's data is decoded
    // here.
    m_titlePath = loadPrerenderedData(kTitleFile, titleKey(title));
    const QByteArray clock = loadPrerenderedData(kClockFile, clockKey(fontName));
    // A failed decode may leave some glyphs in the list. Clearing it makes paintClock refuse at
    // once instead of working with part of the characters.
    if (!clock.isEmpty() && !decodeGlyphs(clock, m_glyphs))
        m_glyphs.clear();
}

QByteArray SplashTexts::titleKey(const QString& title)
{
    // The art text's font is its own, whatever the context's.
    return textKey(QByteArrayLiteral("splash-title size=") + QByteArray::number(splash::kTitleSize) +
                   QByteArrayLiteral(" x=") + QByteArray::number(splash::kTitleX) + QByteArrayLiteral(" y=") +
                   QByteArray::number(splash::kTitleY) + QByteArrayLiteral(" text=") + title.toUtf8());
}

// The width belongs to the key because the message is centred on it, which fixes the mask's x. The
// top does not: the mask keeps only its offset from the top.
QByteArray SplashTexts::messageKey(const QString& fontName, const QString& message, int width)
{
    return textKey(QByteArrayLiteral("splash-message font=") + fontName.toUtf8() + QByteArrayLiteral(" size=") +
                   QByteArray::number(splash::kMessageSize) + QByteArrayLiteral(" width=") +
                   QByteArray::number(width) + QByteArrayLiteral(" text=") + message.toUtf8());
}

// No width here, since the glyphs are stored without a place on the canvas. The character list is
// included, so changing it makes the old data unusable.
QByteArray SplashTexts::clockKey(const QString& fontName)
{
    return textKey(QByteArrayLiteral("splash-clock font=") + fontName.toUtf8() + QByteArrayLiteral(" size=") +
                   QByteArray::number(splash::kClockSize) + QByteArrayLiteral(" chars=") + kClockCharacters.toUtf8());
}

// Four 32-bit numbers, 16 bytes, then the rows without their padding: a 10 x 3 mask takes 16 + 30
// = 46 bytes. decodeMask must read the same order.
QByteArray SplashTexts::encodeMask(const Mask& m)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    // The stream version is pinned on both sides so that the layout does not follow the Qt version
    // in use.
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(m.x) << qint32(m.dy) << qint32(m.coverage.width()) << qint32(m.coverage.height());
    for (int y = 0; y < m.coverage.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(m.coverage.constScanLine(y)), m.coverage.width());
    return b;
}

bool SplashTexts::decodeMask(const QByteArray& b, Mask& m)
{
    QDataStream in(b);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 x = 0, dy = 0, w = 0, h = 0;
    in >> x >> dy >> w >> h;
    // The sizes are checked against the real length before any image is allocated, so damaged data
    // can neither ask for a huge image nor leave bytes over.
    if (in.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
        b.size() != 16 + qsizetype(w) * h)
        return false;
    QImage img(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y)
        if (in.readRawData(reinterpret_cast<char*>(img.scanLine(y)), w) != w)
            return false;
    // The target is written only now, after every row was read, so a failure leaves it as it was.
    m.x = x;
    m.dy = dy;
    m.coverage = img;
    return true;
}

// A 32-bit count, then for each glyph the character (2 bytes), advance (8), width and height (4
// each) and the unpadded rows. A 10 x 20 glyph takes 18 + 200 = 218 bytes.
QByteArray SplashTexts::encodeGlyphs(const std::vector<Glyph>& glyphs)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(glyphs.size());
    for (const Glyph& g : glyphs) {
        out << quint16(g.ch.unicode()) << g.advance << qint32(g.coverage.width()) << qint32(g.coverage.height());
        for (int y = 0; y < g.coverage.height(); ++y)
            out.writeRawData(reinterpret_cast<const char*>(g.coverage.constScanLine(y)), g.coverage.width());
    }
    return b;
}

// Unlike decodeMask this fills the target as it goes, so after a false return the caller must drop
// what is in it.
bool SplashTexts::decodeGlyphs(const QByteArray& b, std::vector<Glyph>& glyphs)
{
    QDataStream in(b);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n <= 0 || n > 256)
        return false;
    glyphs.clear();
    for (qint32 i = 0; i < n; ++i) {
        quint16 ch = 0;
        double advance = 0;
        qint32 w = 0, h = 0;
        in >> ch >> advance >> w >> h;
        // The advance moves the pen for all later characters, so an infinite or undefined one
        // would spoil every position after it.
        if (in.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > 512 || h > 512 || !std::isfinite(advance))
            return false;
        QImage img(w, h, QImage::Format_Alpha8);
        for (int y = 0; y < h; ++y)
            if (in.readRawData(reinterpret_cast<char*>(img.scanLine(y)), w) != w)
                return false;
        glyphs.push_back({QChar(ch), advance, img});
    }
    // Bytes left after the last glyph mean the data does not fit this layout, and it is refused.
    return in.atEnd();
}

// The pointer leads into m_glyphs and holds only until that list changes; null means the character
// was not stored.
const SplashTexts::Glyph* SplashTexts::glyph(QChar c) const
{
    for (const Glyph& g : m_glyphs)
        if (g.ch == c)
            return &g;
    return nullptr;
}

void SplashTexts::paintCoverage(cCairoContext& cc, const QImage& coverage, int x, int y, qint32 colour, double alpha)
{
    // Cairo reads the image's own memory here without copying it, so the coverage must outlive the
    // mask surface. The cast only drops const: the mask is read from, never drawn on.
    cairo_surface_t* mask = cairo_image_surface_create_for_data(const_cast<uchar*>(coverage.constBits()),
                                                                CAIRO_FORMAT_A8, coverage.width(),
                                                                coverage.height(), int(coverage.bytesPerLine()));
    cairo_t* cr = cc.cr();
    // Save and restore keep the mask's colour from staying behind as the cairo source.
    cairo_save(cr);
    cc.setSourceColor(colour, alpha);
    cairo_mask_surface(cr, mask, x, y);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

bool SplashTexts::paintMessage(cCairoContext& cc, const QString& message, double top, qint32 colour)
{
    // The coverage was taken from text drawn at a whole-pixel top. At 100.5 the antialiasing would
    // differ, so such a position is refused, as is any other font.
    if (cc.font().name != m_font || top != std::floor(top) || message.isEmpty())
        return false;
    // The outcome is remembered for the last text, a failed load included, so repeated painting
    // does not go back to the file each time.
    if (!m_messageLooked || message != m_messageText) {
        m_messageLooked = true;
        m_messageText = message;
        m_message = {};
        const QByteArray b = loadPrerenderedData(kMessageFile, messageKey(m_font, message, m_width));
        if (b.isEmpty() || !decodeMask(b, m_message))
            m_message = {};
    }
    if (m_message.coverage.isNull())
        return false;
    // As drawText leaves it.
    cc.selectFont(cc.font().name, splash::kMessageSize, colour);
    // The stored dy moves with the top: if drawing at 300 first covers row 303, dy is 3, and
    // painting at 340 starts at row 343.
    paintCoverage(cc, m_message.coverage, m_message.x, int(top) + m_message.dy, colour, 1);
    return true;
}

// Every character of the text must have a stored glyph, because the lookup is not checked here;
// paintClock makes sure of it before calling.
void SplashTexts::paintClockOnce(cCairoContext& cc, const QString& text, double left, double top, qint32 colour,
                                 double alpha) const
{
    // Each glyph where cairo puts it: at its pen position rounded to the pixel, all of them added into one
    // coverage (as cairo adds overlapping glyphs) and painted at once.
    struct Placed {
        const Glyph* g;
        int x, y;
    };
    std::vector<Placed> placed;
    QRect area;
    double pen = left;
    // Each glyph image includes the margin of kOrigin pixels it was drawn with, so that margin is
    // taken off to bring the glyph's origin to the pen.
    const int y = roundHalfUp(top) - kOrigin;
    for (QChar c : text) {
        const Glyph* g = glyph(c);
        // Only the drawn position is rounded; the pen keeps its fraction, so errors do not add up.
        // With an advance of 8.4 from 10 the pen is at 10, 18.4 and 26.8, drawn at 10, 18 and 27.
        const int x = roundHalfUp(pen) - kOrigin;
        placed.push_back({g, x, y});
        area |= QRect(x, y, g->coverage.width(), g->coverage.height());
        pen += g->advance;
    }
    if (area.isEmpty())
        return;
    // A single mask for the whole text matters at alpha 0.6: glyphs painted one by one would blend
    // twice where they overlap.
    QImage sum(area.size(), QImage::Format_Alpha8);
    sum.fill(0);
    for (const Placed& p : placed) {
        for (int row = 0; row < p.g->coverage.height(); ++row) {
            const uchar* in = p.g->coverage.constScanLine(row);
            uchar* out = sum.scanLine(p.y - area.top() + row) + (p.x - area.left());
            // The sum stops at full coverage: 200 + 100 gives 255, where the plain byte would wrap
            // round to 44.
            for (int col = 0; col < p.g->coverage.width(); ++col)
                out[col] = uchar(std::min(255, out[col] + in[col]));
        }
    }
    paintCoverage(cc, sum, area.left(), area.top(), colour, alpha);
}

bool SplashTexts::paintClock(cCairoContext& cc, const QString& text, double top, qint32 colour) const
{
    if (cc.font().name != m_font || m_glyphs.empty() || text.isEmpty() || top != std::floor(top))
        return false;
    // This pass measures the text and also proves that every glyph exists, before anything is
    // painted, so a false return leaves no half-drawn clock.
    double w = 0;
    for (QChar c : text) {
        const Glyph* g = glyph(c);
        if (!g)
            return false;
        w += g->advance;
    }
    const double x = m_width / 2.0;
    cc.selectFont(cc.font().name, splash::kClockSize, 0);
    // The shadow goes first, black at 0.6 and one pixel right and down, so that the text covers
    // it. With a width of 400 and a text 64 wide, the text starts at 168 and the shadow at 169.
    paintClockOnce(cc, text, x - w / 2 + 1, top + 1, 0, 0.6);
    cc.selectFont(cc.font().name, splash::kClockSize, colour);
    paintClockOnce(cc, text, x - w / 2, top, colour, 1);
    return true;
}

// The result turns false only when a file cannot be written. A text whose stored form does not
// match its drawing gets a note, is not written, and leaves the result true.
bool SplashTexts::render(const QString& folder, const QString& fontName, const QString& title, const QString& message,
                         int width, QStringList* notes)
{
    auto note = [notes](const QString& s) {
        if (notes)
            notes->append(s);
    };
    loadFontAliases();
    bool ok = true;
    const int height = splash::kHeight;

    // The title's outline, filled as drawArtString3 fills it.
    {
        ContextPtr cc = freshContext(width, height, fontName);
        cSurfaceProcess process;
        const QByteArray path =
            cc ? process.artString3Path(cc, title, splash::kTitleSize, splash::kTitleX, splash::kTitleY, 0, 0)
               : QByteArray();
        ContextPtr drawn = freshContext(width, height, fontName, kCheckBack),
                   painted = freshContext(width, height, fontName, kCheckBack);
        if (path.isEmpty() || !drawn || !painted) {
            note(QStringLiteral("the title has no outline"));
        } else {
            // The two routes are run side by side on equal backgrounds: the ordinary title
            // drawing, and the outline about to be stored.
            process.drawArtString3(drawn, title, splash::kTitleSize, splash::kTitleX, splash::kTitleY, 0, 0, QVariant());
            process.drawArtPath(painted, path, QVariant());
            if (!samePixels(drawn, painted))
                note(QStringLiteral("the title's outline fills other pixels than its drawing"));
            else if (!writePrerenderedData(folder, kTitleFile, path, titleKey(title)))
                ok = false;
        }
    }

    // The message's coverage.
    if (!message.isEmpty()) {
        ContextPtr cc = freshContext(width, height, fontName);
        Mask m;
        if (cc) {
            // Black on a transparent surface, so each pixel's alpha is exactly how much the text
            // covers it.
            ucCanvasModel::drawTextOn(*cc, message, width / 2.0, splash::kMessageTop, 0, false, splash::kMessageSize);
            const QRect area = coveredArea(cc->surface());
            if (!area.isEmpty()) {
                m.coverage = alphaOf(cc->surface(), area);
                m.x = area.left();
                m.dy = area.top() - int(splash::kMessageTop);
            }
        }
        SplashTexts check(fontName, title, width);
        // Setting these by hand makes paintMessage use the fresh mask; otherwise it would look for
        // a stored one and test that instead.
        check.m_messageLooked = true;
        check.m_messageText = message;
        check.m_message = m;
        bool same = !m.coverage.isNull();
        // Both tops and all three colours are tried, six comparisons in all, because one mask has
        // to serve every one of them.
        for (double top : {splash::kMessageTop, splash::kMessageEchoTop}) {
            for (qint32 colour : kCheckColours) {
                if (!same)
                    break;
                ContextPtr drawn = freshContext(width, height, fontName, kCheckBack),
                           painted = freshContext(width, height, fontName, kCheckBack);
                ucCanvasModel::drawTextOn(*drawn, message, width / 2.0, top, colour, false, splash::kMessageSize);
                // paintMessage refuses a fractional top, so a constant that is not a whole pixel
                // also ends as a difference and nothing is written.
                same = check.paintMessage(*painted, message, top, colour) && samePixels(drawn, painted);
            }
        }
        if (!same)
            note(QStringLiteral("the message painted from its coverage differs from its drawing"));
        else if (!writePrerenderedData(folder, kMessageFile, encodeMask(m), messageKey(fontName, message, width)))
            ok = false;
    }

    // The clock's characters, each drawn alone with its origin at (kOrigin, kOrigin).
    {
        std::vector<Glyph> glyphs;
        for (QChar c : kClockCharacters) {
            constexpr int side = 64;
            ContextPtr cc = freshContext(side, side, fontName);
            // Leaving the loop early, here or below, makes the list shorter than the character
            // set, which the count test further down turns into a refusal.
            if (!cc)
                break;
            cc->selectFont(fontName, splash::kClockSize, 0);
            double w = 0, h = 0;
            cc->textExtents(QString(c), w, h);
            cc->showText(kOrigin, kOrigin, QString(c));
            const QRect area = coveredArea(cc->surface());
            // A glyph touching the edge may have been cut.
            if (area.isEmpty() || area.left() == 0 || area.top() == 0 || area.right() == side - 1 ||
                area.bottom() == side - 1)
                break;
            // The cut starts at (0, 0) and not at the covered area, so the origin stays at
            // (kOrigin, kOrigin) inside every glyph. Coverage ending at column 25 gives an image
            // 26 wide.
            glyphs.push_back({c, w, alphaOf(cc->surface(), QRect(0, 0, area.right() + 1, area.bottom() + 1))});
        }
        SplashTexts check(fontName, title, width);
        check.m_glyphs = glyphs;
        bool same = glyphs.size() == size_t(kClockCharacters.size());
        // Every pair of the characters side by side, as the clock can put them.
        for (int a = 0; a < 10 && same; ++a) {
            for (int b = 0; b < 10 && same; ++b) {
                const QChar ca(u'0' + a), cb(u'0' + b);
                // For 1 and 2 this gives 12:21:12, which puts each digit next to the other in both
                // orders and on both sides of a colon.
                const QChar chars[] = {ca, cb, u':', cb, ca, u':', ca, cb};
                const QString t(chars, 8);
                ContextPtr drawn = freshContext(width, height, fontName, kCheckBack),
                           painted = freshContext(width, height, fontName, kCheckBack);
                // The colours take turns over the hundred texts: 3 and 4 add up to 7, which picks
                // index 1.
                const qint32 colour = kCheckColours[(a + b) % 3];
                ucCanvasModel::drawTextOn(*drawn, t, width / 2.0, splash::kClockTop, colour, true, splash::kClockSize);
                same = check.paintClock(*painted, t, splash::kClockTop, colour) && samePixels(drawn, painted);
            }
        }
        if (!same)
            note(QStringLiteral("the clock composed from its characters differs from its drawing"));
        else if (!writePrerenderedData(folder, kClockFile, encodeGlyphs(glyphs), clockKey(fontName)))
            ok = false;
    }
    return ok;
}

}  // namespace coffrel
