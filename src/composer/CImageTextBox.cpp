// The text box: its record and saved item, its control point, and the rendering of its text.
#include "composer/CImageTextBox.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/VbString.h"
#include "composer/RecordIO.h"
#include "drawing/CharacterGlyphs.h"
#include "drawing/ColorPack.h"
#include "drawing/ControlPoints.h"
#include "ui/FontRecord.h"

namespace {
// An item is at most three texts of 65535 bytes and its fixed fields; more is never read for one.
constexpr qint64 kMaxItemBytes = qint64(1) << 20;

int nearest(double v)
{
    const double r = std::nearbyint(v);
    return std::isfinite(r) && std::abs(r) < 1.0e6 ? int(r) : 0;
}

// The characters of a text one by one (a surrogate pair stays together).
std::vector<QString> characters(const QString& s)
{
    std::vector<QString> out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        out.push_back(s.mid(i, n));
        i += n;
    }
    return out;
}

// The gaps and the font size a box keeps (the ranges the books keep for theirs): a larger value, set or read from
// a saved item, is brought to the bound, so no box asks for a surface the canvas could never show.
constexpr qint32 kMaxGap = 1000;
constexpr double kMaxFontSize = 500;

// A box's font may be shared with its caller, who can make it any size: it is drawn at most maxFontSize.
void selectBoxFont(cCairoContext& cc, const QFont& f, qint32 color)
{
    cc.selectFont(f.family(), std::min(f.pointSizeF(), kMaxFontSize), color, f.bold(), f.italic(),
                  f.underline(), f.strikeOut());
}

qint32 boundedGap(qint32 v)
{
    return std::clamp(v, -kMaxGap, kMaxGap);
}

double boundedFontSize(double s)
{
    return std::min(s, kMaxFontSize);
}

// Measuring needs a context, not a surface of any size: one small one serves every box. It is never destroyed:
// its layout would go back to pango at exit after pango's functions were let go.
cCairoContext& measurer()
{
    static ContextPtr* cc = new ContextPtr(cCairoSurface::create(8, 8)->createContext());
    return **cc;
}

// A finite value, else the default.
double finiteOr(double v, double d)
{
    return std::isfinite(v) ? v : d;
}

// Paints a surface at its own size with its top-left at (x, y). Upright and unscaled, it lands on whole pixels:
// every filter then gives the surface's own pixels, so the text stays sharp and the paint is a plain copy; a
// turned box is resampled with the filter.
void paintOwnSize(cCairoContext& cc, const SurfacePtr& s, double x, double y, int filter)
{
    cairo_t* cr = cc.cr();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) {
        cc.drawSurface(s, x, y, 0, 0, filter, 1.0);
        return;
    }
    const double px = std::nearbyint(x + m.x0) - m.x0, py = std::nearbyint(y + m.y0) - m.y0;
    cairo_save(cr);
    cairo_set_source_surface(cr, s->surface(), px, py);
    cairo_new_path(cr);
    cairo_rectangle(cr, px, py, s->width(), s->height());
    cairo_fill(cr);
    cairo_restore(cr);
}

// Restores a context's state however the drawing that saved it ends.
class SavedState {
public:
    explicit SavedState(cCairoContext& cc) : m_cc(cc) { m_cc.save(); }
    ~SavedState() { m_cc.restore(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    cCairoContext& m_cc;
};

// The saved item's record fields in their order, for writing and reading alike (its font follows them).
const auto textBoxFields = [](auto& io, auto& r) {
    io(r.shupai, r.lefted, r.rotated, r.foreColor, r.backColor, r.Alpha, r.rowSkip, r.colSkip, r.currPosX, r.currPosY,
       r.text, r.borderColor, r.borderWidth, r.angleDraw, r.textShadow, r.textShadowColor, r.ratio, r.title, r.CPColor,
       r.CPAlpha, r.CPRedius, r.reserveTexts, coffrel::fixedBytes(r.reserve, 404));
};
}  // namespace

CImageTextBox::CImageTextBox(qint32 idNo, QObject* parent) : QObject(parent), m_idNo(idNo)
{
    m_created = coffrel::appClock().now();
    m_r.ratio = 1.0;
    m_r.textShadowColor = coffrel::rgbColor(20, 20, 20);
    m_font = std::make_shared<QFont>(QStringLiteral("微软雅黑"));
    m_font->setPointSizeF(20);
    m_font->setBold(true);
    m_r.backColor = coffrel::rgbColor(180, 200, 200);
    m_r.borderWidth = 4;
    m_r.foreColor = coffrel::rgbColor(255, 0, 255);
    m_r.Alpha = 0.3;
    m_r.rowSkip = 6;
    m_r.colSkip = 2;
    m_r.borderColor = coffrel::rgbColor(80, 100, 150);
    m_r.CPRedius = 20;
    m_r.CPColor = coffrel::rgbColor(200, 20, 200);
    m_r.CPAlpha = 0.3;
    m_myKey = QStringLiteral("cimgtextbox") + QString::number(quintptr(this));
}

CImageTextBox::~CImageTextBox()
{
    removeCP();
}

// ---------------------------------------------------------------------------------------------------------------
// The saved item

QByteArray CImageTextBox::itemBytes() const
{
    QByteArray o;
    coffrel::RecordWriter w(o);
    textBoxFields(w, m_r);
    FontRecord f;
    fontToRec(f, *m_font);
    f.colour = 0;
    o.append(coffrel::fontRecordToBytes(f));
    return o;
}

bool CImageTextBox::parseItem(const QByteArray& data, qsizetype& pos, TextBoxRecord& out, QFont& font)
{
    coffrel::RecordReader r(data, pos);
    TextBoxRecord t;
    textBoxFields(r, t);
    if (r.failed())
        return false;
    qsizetype p = r.pos();
    FontRecord f;
    if (!coffrel::fontRecordFromBytes(data, p, f))
        return false;
    recToFont(f, font);
    out = std::move(t);
    pos = p;
    return true;
}

bool CImageTextBox::SaveFile(QIODevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return false;
    const QByteArray b = itemBytes();
    return file.write(b) == b.size();
}

void CImageTextBox::applyItem(const TextBoxRecord& r, const QFont& font)
{
    // The item says what the box is, an empty one included: a box saved empty comes back empty (its old text,
    // surface and point do not stay behind).
    const TextBoxRecord d;
    m_r = r;
    // A value that is no number would put the canvas's text layer out of use at the first paint.
    m_r.Alpha = finiteOr(r.Alpha, d.Alpha);
    m_r.currPosX = finiteOr(r.currPosX, 0);
    m_r.currPosY = finiteOr(r.currPosY, 0);
    m_r.angleDraw = finiteOr(r.angleDraw, 0);
    m_r.ratio = finiteOr(r.ratio, 1);
    m_r.CPAlpha = finiteOr(r.CPAlpha, d.CPAlpha);
    m_r.CPRedius = finiteOr(r.CPRedius, d.CPRedius);
    m_r.rowSkip = boundedGap(r.rowSkip);
    m_r.colSkip = boundedGap(r.colSkip);
    m_font->setFamily(font.family());
    if (font.pointSizeF() > 0)
        m_font->setPointSizeF(boundedFontSize(font.pointSizeF()));
    m_font->setBold(font.bold());
    m_font->setItalic(font.italic());
    m_font->setUnderline(font.underline());
    m_font->setStrikeOut(font.strikeOut());
    if (m_r.text.isEmpty()) {
        m_srf.reset();
        removeCP();
    } else {
        reSetSrf();
    }
    if (m_r.borderWidth < 0 || m_r.borderWidth > 100)
        m_r.borderWidth = 6;
}

coffrel::StagedRead CImageTextBox::stageLoad(QIODevice& file)
{
    if (!file.isOpen() || !file.isReadable() || file.isSequential())
        return {};
    const qint64 start = file.pos();
    const QByteArray data = coffrel::peekRest(file, kMaxItemBytes);
    qsizetype pos = 0;
    TextBoxRecord r;
    QFont font = *m_font;
    if (!parseItem(data, pos, r, font))
        return {};
    if (!file.seek(start + pos))
        return {};
    return [this, r = std::move(r), font] { applyItem(r, font); };
}

std::unique_ptr<CImageTextBox> CImageTextBox::clony() const
{
    auto copy = std::make_unique<CImageTextBox>();
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    const QByteArray b = itemBytes();
    buf.write(b);
    buf.seek(0);
    copy->loadFile(buf);
    copy->reSetSrf();
    return copy;
}

QString CImageTextBox::paramFileName(qint32 n)
{
    return appFolder + appTitle + QStringLiteral("itb") + QString::number(n) + QStringLiteral(".cfg");
}

bool CImageTextBox::save(qint32 itbID)
{
    QFile f(paramFileName(itbID));
    // The item from the file's start; an older, longer file keeps its bytes after it (never read).
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray b = itemBytes();
    return f.write(b) == b.size();
}

bool CImageTextBox::load(qint32 itbID)
{
    QFile f(paramFileName(itbID));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return loadFile(f);
}

// ---------------------------------------------------------------------------------------------------------------
// First half

void CImageTextBox::setTitle(const QString& t)
{
    m_r.title = t;
    if (t.isEmpty()) {
        m_titleSrf.reset();
        return;
    }
    CImageTextBox scratch;
    scratch.m_r.rowSkip = 0;
    scratch.m_r.colSkip = 0;
    scratch.m_font->setPointSizeF(15);
    scratch.m_font->setBold(true);
    scratch.m_r.foreColor = coffrel::rgbColor(0, 255, 255);
    scratch.m_r.backColor = coffrel::rgbColor(250, 250, 250);
    scratch.m_r.Alpha = 0.8;
    m_titleSrf = scratch.textToSrfRow(t);
}

void CImageTextBox::setRatio(double r)
{
    m_r.ratio = r;
    zoom();
}

void CImageTextBox::zoom()
{
    double s = m_font->pointSizeF() * m_r.ratio;
    if (!(s >= 6))
        s = 6;
    if (s > 100)
        s = 100;
    m_font->setPointSizeF(s);
    reSetSrf();
}

void CImageTextBox::reSetSrf()
{
    m_srf = StrsToSrf();
}

void CImageTextBox::init(const QString& txt, const FontPtr& ft, qint32 fcolor, qint32 bcolor, double alph,
                         qint32 row, qint32 col, bool sp)
{
    m_r.text = txt;
    m_r.shupai = sp ? -1 : 0;
    if (ft)
        m_font = ft;
    m_r.foreColor = fcolor;
    m_r.backColor = bcolor;
    m_r.Alpha = alph;
    m_r.rowSkip = boundedGap(row);
    m_r.colSkip = boundedGap(col);
    m_r.ratio = 1.0;
    m_srf = StrsToSrf();
}

qint32 CImageTextBox::width() const
{
    return m_srf ? m_srf->width() + 2 * m_r.borderWidth : 0;
}

qint32 CImageTextBox::height() const
{
    if (!m_srf)
        return 0;
    return m_srf->height() + 2 * m_r.borderWidth + (m_titleSrf ? m_titleSrf->height() : 0);
}

void CImageTextBox::refresh()
{
    if (m_cc)
        draw(m_cc, m_r.angleDraw);
}

// ---------------------------------------------------------------------------------------------------------------
// Rendering

CImageTextBox::LaidLine CImageTextBox::layLine(const QString& txt, bool vertical) const
{
    cCairoContext& m = measurer();
    selectBoxFont(m, *m_font, m_r.foreColor);
    LaidLine l;
    l.chars = characters(txt);
    l.advance.resize(l.chars.size());
    double W = 0, H = 0;
    if (l.chars.empty()) {
        m.textExtents(QStringLiteral("中"), W, H);
    } else {
        for (size_t i = 0; i < l.chars.size(); ++i) {
            const coffrel::CharGlyph g = coffrel::charGlyph(m.font(), l.chars[i]);
            double w = g.width, h = g.height;
            if (vertical) {
                // A column's space counts in full.
                W = std::max(W, w);
                l.advance[i] = h;
                H += h + m_r.colSkip;
            } else {
                // A row's space advances half its width; the gap follows every character, the last one too.
                if (l.chars[i] == QLatin1String(" "))
                    w /= 2;
                H = std::max(H, h);
                l.advance[i] = w;
                W += w + m_r.rowSkip;
            }
        }
    }
    l.vertical = vertical;
    l.w = nearest(W);
    l.h = nearest(H);
    return l;
}

void CImageTextBox::paintLine(cCairoContext& cc, const LaidLine& l, double x, double y) const
{
    // What a line surface of its own would give at a whole-pixel place: its area veiled black at 0.01, the
    // characters (and their shadows) cut at its edges.
    x = std::nearbyint(x);
    y = std::nearbyint(y);
    SavedState saved(cc);
    cc.clearPath();
    cc.rectangle(x, y, l.w, l.h);
    cc.clip();
    cc.setSourceColor(0, 1.0);
    cc.paint(0.01);
    selectBoxFont(cc, *m_font, m_r.foreColor);
    // Each character as its one glyph where it has one (drawing/CharacterGlyphs.h), else through its layout.
    const auto show = [&](double at, double top, const QString& c, qint32 colour) {
        if (coffrel::showCharGlyph(cc, at, top, coffrel::charGlyph(cc.font(), c), colour))
            return;
        selectBoxFont(cc, *m_font, colour);
        cc.showText(at, top, c);
        selectBoxFont(cc, *m_font, m_r.foreColor);
    };
    double px = x, py = y;
    for (size_t i = 0; i < l.chars.size(); ++i) {
        if (m_r.textShadow)
            show(px + 2, py + 2, l.chars[i], m_r.textShadowColor);
        show(px, py, l.chars[i], m_r.foreColor);
        if (l.vertical)
            py += l.advance[i] + m_r.colSkip;
        else
            px += l.advance[i] + m_r.rowSkip;
    }
}

SurfacePtr CImageTextBox::textToSrfRow(const QString& txt) const
{
    const LaidLine l = layLine(txt, false);
    SurfacePtr s = cCairoSurface::create(l.w, l.h);
    if (!s)
        return nullptr;
    paintLine(*s->createContext(), l, 0, 0);
    return s;
}

SurfacePtr CImageTextBox::textToSrfCol(const QString& txt) const
{
    const LaidLine l = layLine(txt, true);
    SurfacePtr s = cCairoSurface::create(l.w, l.h);
    if (!s)
        return nullptr;
    paintLine(*s->createContext(), l, 0, 0);
    return s;
}

SurfacePtr CImageTextBox::StrsToSrf() const
{
    if (m_r.text.isEmpty())
        return nullptr;
    const QStringList parts = m_r.text.split(QStringLiteral("\r\n"));
    const bool vertical = m_r.shupai != 0;
    std::vector<LaidLine> lines;
    lines.reserve(size_t(parts.size()));
    qint64 TW = m_r.rowSkip, TH = m_r.colSkip;
    for (const QString& part : parts) {
        LaidLine l = layLine(coffrel::vbTrim(part), vertical);
        if (l.w < 1 || l.h < 1)
            return nullptr;
        if (vertical) {
            TH = std::max<qint64>(TH, l.h);
            TW += l.w + m_r.rowSkip;
        } else {
            TW = std::max<qint64>(TW, l.w);
            TH += l.h + m_r.colSkip;
        }
        lines.push_back(std::move(l));
    }
    TW += m_r.rowSkip;
    TH += m_r.colSkip;
    if (TW < 1 || TH < 1 || TW > 32767 || TH > 32767)
        return nullptr;
    SurfacePtr box = cCairoSurface::create(int(TW), int(TH));
    if (!box)
        return nullptr;
    ContextPtr cc = box->createContext();
    // Each line is laid straight onto the box where its own surface would be put.
    double x = m_r.rowSkip, y = m_r.colSkip;
    for (const LaidLine& l : lines) {
        if (vertical) {
            if (!m_r.lefted)
                y = (double(TH) - l.h) / 2;
            paintLine(*cc, l, x, y);
            x += l.w + m_r.rowSkip;
        } else {
            if (!m_r.lefted)
                x = (double(TW) - l.w) / 2;
            paintLine(*cc, l, x, y);
            y += l.h + m_r.colSkip;
        }
    }
    return box;
}

SurfacePtr CImageTextBox::textToSrf(const QString& txt) const
{
    cCairoContext& m = measurer();
    selectBoxFont(m, *m_font, m_r.foreColor);
    double w = 0, h = 0;
    m.textExtents(txt, w, h);
    double W = w + 2, H = h + 2;
    if (m_r.textShadow) {
        W += 2;
        H += 2;
    }
    SurfacePtr s = cCairoSurface::create(nearest(W), nearest(H));
    if (!s)
        return nullptr;
    ContextPtr cc = s->createContext();
    cc->setSourceColor(0, 1.0);
    cc->paint(0.01);
    if (m_r.textShadow) {
        selectBoxFont(*cc, *m_font, m_r.textShadowColor);
        cc->showText(2, 2, txt);
    }
    selectBoxFont(*cc, *m_font, m_r.foreColor);
    cc->showText(0, 0, txt);
    return s;
}

SurfacePtr CImageTextBox::artStringToSrf(const PictureSource& fillSrcData) const
{
    const QString& text = m_r.text;
    cCairoContext& m = measurer();
    selectBoxFont(m, *m_font, m_r.foreColor);
    double w = 0, h = 0;
    m.textExtents(text, w, h);
    SurfacePtr fill;
    if (!std::holds_alternative<std::monostate>(fillSrcData.value))
        fill = modCairo::loadPictureSurface(fillSrcData, 0, 0, QString());
    SurfacePtr art = cCairoSurface::create(nearest(w + 20), nearest(h + 16));
    if (!art)
        return nullptr;
    ContextPtr cc = art->createContext();
    SavedState saved(*cc);
    cc->setSourceColor(0, 1.0);
    cc->paint(0.01);
    selectBoxFont(*cc, *m_font, m_r.foreColor);
    double w2 = 0, h2 = 0;
    const double baseline = cc->textExtents(text, w2, h2);
    // The guide runs where the baseline of an outline drawn from the top (less the 3-pixel lift) lies, so the
    // bent text keeps inside the surface.
    const double g = baseline + 3;
    cc->clearPath();
    cc->moveTo(13, g);
    cc->lineTo(w2, g);
    PathPtr guide = cc->copyPath(true, 0.4);
    cc->clearPath();
    // The shape: two outlines 2 pixels apart, their baselines at y = -3 and -1.
    cc->textPath(0, -3 - baseline, text);
    cc->textPath(2, -1 - baseline, text);
    PathPtr shape = cc->copyPath(false, 0.1);
    cc->clearPath();
    if (!guide || !shape)
        return art;
    const double L = guide->length();
    const double w3 = w2;
    if (w3 > 0)
        shape->warpAlong(*guide, L / w3);
    cc->appendPath(*shape);
    if (fill) {
        PatternPtr p = fill->createPattern(1);
        p->setFilter(2);
        cc->fill(false, p);
    } else {
        cc->setSourceColor(m_r.foreColor, 1.0);
        cc->fill();
    }
    return art;
}

void CImageTextBox::artDraw(qint32 wid)
{
    m_srf = artStringToSrf(wid != 0 ? PictureSource(wid) : PictureSource());
}

void CImageTextBox::draw(const ContextPtr& cc, double angle)
{
    if (!ok() || !cc)
        return;
    m_cc = cc;
    const double a = m_r.rotated ? angle : m_r.angleDraw;
    // The caller goes on drawing on its context: whatever happens here, its state comes back as it was.
    SavedState saved(*cc);
    cc->translate(m_r.currPosX, m_r.currPosY);
    cc->rotate(a);
    const double bw = m_r.borderWidth;
    cc->setLineWidth(bw);
    if (!m_srf)
        return;
    const double w = m_srf->width(), h = m_srf->height();
    cc->clearPath();
    cc->roundedRect(-w / 2 - bw, -h / 2 - bw, w + 2 * bw, h + 2 * bw, 6, 15);
    cc->setSourceColor(m_r.borderColor, 0.8);
    cc->stroke(true);
    cc->setSourceColor(m_r.backColor, m_r.Alpha);
    cc->fill();
    if (m_titleSrf) {
        const double tw = m_titleSrf->width(), th = m_titleSrf->height();
        paintOwnSize(*cc, m_titleSrf, -tw / 2, -h / 2 - bw - th, 1);
    }
    paintOwnSize(*cc, m_srf, -w / 2, -h / 2, 2);
}

// ---------------------------------------------------------------------------------------------------------------
// Properties and the control point

void CImageTextBox::setRowSkip(double v)
{
    const double r = std::nearbyint(v);
    if (std::isfinite(r))
        m_r.rowSkip = qint32(std::clamp(r, double(-kMaxGap), double(kMaxGap)));
}

void CImageTextBox::setColSkip(double v)
{
    const double r = std::nearbyint(v);
    if (std::isfinite(r))
        m_r.colSkip = qint32(std::clamp(r, double(-kMaxGap), double(kMaxGap)));
}

void CImageTextBox::setFontsize(float s)
{
    if (s > 0 && std::isfinite(s))
        m_font->setPointSizeF(boundedFontSize(s));
}

void CImageTextBox::setFont(const FontPtr& f)
{
    if (f)
        m_font = f;
}

void CImageTextBox::setText(const QString& t)
{
    m_r.text = t;
    if (t.isEmpty())
        m_srf.reset();
    remakePoint();
}

void CImageTextBox::remakePoint()
{
    if (!m_points)
        return;
    m_points->remove(m_myKey);
    if (!ok())
        return;
    if (cControlPoint* p = m_points->add(m_myKey, m_r.currPosX, m_r.currPosY, m_r.CPColor, m_r.CPRedius,
                                         m_r.CPAlpha, true))
        p->setTag(m_cpShowKey + QLatin1Char(';') + QString::number(m_idNo));
}

void CImageTextBox::setCurrPosX(double x)
{
    m_r.currPosX = x;
    if (cControlPoint* p = m_points ? m_points->item(m_myKey) : nullptr)
        p->setX(x);
}

void CImageTextBox::setCurrPosY(double y)
{
    m_r.currPosY = y;
    if (cControlPoint* p = m_points ? m_points->item(m_myKey) : nullptr)
        p->setY(y);
}

void CImageTextBox::setControlPoints(cControlPoints* points)
{
    if (m_points != points) {
        if (m_points)
            disconnect(m_points, nullptr, this, nullptr);
        m_points = points;
        if (points)
            connect(points, &cControlPoints::ControlPointPositionChanging, this, &CImageTextBox::onPointChanging);
    }
    if (ok())
        remakePoint();
}

void CImageTextBox::removeCP()
{
    if (m_points)
        m_points->remove(m_myKey);
}

void CImageTextBox::onPointChanging(cControlPoint* p, double& x, double& y)
{
    if (!p || p->key() != m_myKey)
        return;
    emit cpPositionChanging(p, x, y);
    m_r.currPosX = x;
    m_r.currPosY = y;
}

qint64 CImageTextBox::lastSecond() const
{
    const QDateTime now = coffrel::appClock().now();
    if (!m_created.isValid() || !now.isValid())
        return 0;
    const qint64 s = m_created.secsTo(now);
    return s < 0 ? 0 : s;
}
