/*
 * Renders a page of book text to a surface, gives that surface to an owned picture composer as its
 * picture, and paints the book title above the frame. The canvas is bound by init, which also
 * renders page and title; draw then composes them, and refresh shows the result. Saving writes a
 * fixed-layout record followed directly by the composer's own block. Loading reads both completely
 * before changing anything and applies them through one returned function, so a damaged file
 * leaves the object as it was.
 */
#include "composition/CImageBookText.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "common/TextCodec.h"
#include "composer/PictureLayerSet.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::composition {

// Writes a little-endian 16-bit count, then the GB bytes. The count is of encoded bytes, not
// characters: two Chinese characters give 4, an empty string just two zero bytes.
void appendText(QByteArray& out, const QString& text)
{
    QByteArray b = coffrel::toGB(text);
    // Longer text is cut so that the count always equals the bytes that follow; otherwise a reader
    // would lose its place in the record.
    if (b.size() > 0xFFFF)
        b.truncate(0xFFFF);
    char n[2];
    qToLittleEndian<quint16>(quint16(b.size()), n);
    out.append(n, 2);
    out.append(b);
}

// On failure the text is left unchanged, but the device may have moved; stageLoad does the
// rewinding.
bool readText(QIODevice& in, QString& text)
{
    char n[2];
    if (in.read(n, 2) != 2)
        return false;
    const int len = qFromLittleEndian<quint16>(n);
    const QByteArray b = in.read(len);
    if (b.size() != len)
        return false;
    text = coffrel::fromGB(b);
    return true;
}

// The entries vary in length, so each count has to be read to find the next entry.
bool skipTexts(QIODevice& in, int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        if (!readText(in, t))
            return false;
    return true;
}

}  // namespace coffrel::composition

using namespace coffrel::composition;

namespace {
// The value 20 in each of the three colour bytes, a dark grey: 0x141414.
constexpr qint32 pageBack = 20 | (20 << 8) | (20 << 16);
// Part of the record's layout: written as zeros and required in full on reading, so changing it
// makes existing files unreadable.
constexpr int reservedTail = 404;
}  // namespace

CImageBookText::CImageBookText() : m_sizer(std::make_unique<cImageResizer>())
{
    coffrel::installPictureLayers(*m_sizer);
    // The composer is both sender and context, and this object owns it, so the connection ends
    // with it.
    QObject::connect(m_sizer.get(), &cImageResizer::showMsg, m_sizer.get(), [this](const QString& m) { say(m); });
    resetMPMToZero();
}

CImageBookText::~CImageBookText() = default;

FontRecord CImageBookText::fontRecordOf(const cFontSpec& f, qint32 colour)
{
    FontRecord r;
    r.name = f.name;
    r.size = float(f.size);
    // Set flags are stored as -1; fontSpecOf accepts any non-zero value as set.
    r.bold = f.bold ? -1 : 0;
    r.italic = f.italic ? -1 : 0;
    r.underline = f.underline ? -1 : 0;
    r.strikethrough = f.strikethrough ? -1 : 0;
    r.colour = colour;
    return r;
}

float CImageBookText::boundedFontSize(float size)
{
    constexpr float maxSize = 500, defaultSize = 13;
    // Written as a negation so that NaN is caught along with zero and negative sizes. Thus -3
    // gives 13, and 800 gives 500.
    if (!(size > 0))
        return defaultSize;
    return std::min(size, maxSize);
}

cFontSpec CImageBookText::fontSpecOf(const FontRecord& r)
{
    cFontSpec f;
    // An empty name keeps the default family of cFontSpec.
    if (!r.name.isEmpty())
        f.name = r.name;
    f.size = boundedFontSize(r.size);
    f.bold = r.bold != 0;
    f.italic = r.italic != 0;
    f.underline = r.underline != 0;
    f.strikethrough = r.strikethrough != 0;
    return f;
}

void CImageBookText::resetMPMToZero()
{
    m_font = FontRecord{};
    m_font.name = QStringLiteral("微软雅黑");
    m_font.size = 13;
    m_font.colour = 0;
    m_text.setFont(fontSpecOf(m_font));
    m_text.setRowSkip(2);
    m_text.setColSkip(2);
    m_text.setForeColor(0);
    m_text.setBackColor(pageBack);
}

void CImageBookText::init(ucCanvasModel* uc, const QString& bookTitle, const QString& txt, const QString&)
{
    m_canvas = uc;
    m_bookTitle = bookTitle;
    // Dropped before the canvas test, so that a call with null does not keep the previous page.
    m_pictureSrf.reset();
    if (!uc)
        return;
    // The page takes three quarters of the canvas each way: 1000 by 800 gives 750 by 600.
    const int w = int(std::nearbyint(uc->canvasWidth() * 0.75));
    const int h = int(std::nearbyint(uc->canvasHeight() * 0.75));
    m_text.init(w, h, txt);
    m_pictureSrf = m_text.srf();
    m_titleSrf = bookTitle.isEmpty() ? nullptr : stringSrf(bookTitle, 0x00FFFF00, 20.0);
    m_sizer->setCanvas(uc);
}

SurfacePtr CImageBookText::stringSrf(const QString& text, qint32 fcolor, double sz)
{
    if (text.isEmpty())
        return nullptr;
    // A small throwaway surface, needed only to have a context that can measure the text. Its font
    // must match the one selected for drawing below.
    const SurfacePtr probe = cCairoSurface::create(4, 4);
    if (!probe)
        return nullptr;
    const ContextPtr pc = probe->createContext();
    pc->selectFont(QStringLiteral("微软雅黑"), sz, fcolor, true);
    double w = 0, h = 0;
    pc->textExtents(text, w, h);
    // Two extra pixels leave a margin around the text, which starts at (1, 1): a measured width of
    // 57.3 gives 58 + 2 = 60.
    const SurfacePtr s = cCairoSurface::create(std::max(1, int(std::ceil(w)) + 2),
                                               std::max(1, int(std::ceil(pc->fontHeight())) + 2));
    if (!s)
        return nullptr;
    const ContextPtr cc = s->createContext();
    cc->selectFont(QStringLiteral("微软雅黑"), sz, fcolor, true);
    cc->showText(1, 1, text);
    return s;
}

void CImageBookText::draw()
{
    if (!m_canvas || !m_text.srf())
        return;
    // The colour replacement below searches for this same constant, so the two must stay equal.
    m_text.setBackColor(pageBack);
    SurfacePtr pic = m_text.srf();
    if (!m_text.useBackGound()) {
        // The replacement changes pixels in place; working on a copy keeps the rendered page
        // intact for the next draw.
        pic = pic->copy();
        modCairo::replaceSurfaceColor(pic, pageBack, 0, 0);
    }
    m_pictureSrf = pic;
    m_sizer->init2(pic, true);
    m_sizer->draw(nullptr, true, true);
    // The picture object leaves its text layer alone in perspective drags: each draw here shows the text boxes
    // and the one title where they are now, as the other pull modes do.
    if (m_sizer->pullMode() == 2)
        m_sizer->drawTextLayer();
    if (!m_titleSrf)
        return;
    const ContextPtr tc = m_canvas->textContext();
    // The picture object has just drawn its text boxes on this layer: the title goes over them.
    if (!tc)
        return;
    const cControlPoint* c0 = m_sizer->ctlPoint(0);
    const cControlPoint* c1 = m_sizer->ctlPoint(1);
    if (!c0 || !c1)
        return;
    // Centres the title between control points 0 and 1 and sets it clear of the border. With
    // points at x 100 and 300, y 50, a title of 80 by 20 and a border of 6, it lands at x = 200 -
    // 40 = 160, y = 50 - 20 - 3 - 1 = 26.
    const double x = (c1->x() + c0->x()) / 2 - m_titleSrf->width() / 2.0;
    const double y = (c1->y() + c0->y()) / 2 - m_titleSrf->height() - m_sizer->borderWidth() / 2 - 1;
    tc->save();
    // Moving the origin first makes the title turn about its own top left corner; save and restore
    // keep the transformation from later drawing on this layer.
    tc->translate(x, y);
    tc->rotateDeg(m_sizer->currAngle());
    tc->drawSurface(m_titleSrf, 0, 0, 0, 0, 1, 0.95);
    tc->restore();
}

void CImageBookText::refresh(bool showCP)
{
    draw();
    if (m_canvas)
        m_canvas->redraw(showCP);
}

QByteArray CImageBookText::recordBytes()
{
    // The font is taken back from the text object, which may have changed since loading; the
    // colour comes from the old record.
    m_font = [&] {
        FontRecord r = fontRecordOf(m_text.font(), m_font.colour);
        return r;
    }();
    // The order and the number of entries from here on must match readRecord exactly.
    QByteArray out(5, '\0');
    appendText(out, QString());
    appendText(out, QString());
    out += coffrel::fontRecordToBytes(m_font);
    for (int i = 0; i < 11; ++i)
        appendText(out, QString());
    out += QByteArray(reservedTail, '\0');
    return out;
}

bool CImageBookText::SaveFile(QIODevice& file)
{
    const QByteArray rec = recordBytes();
    if (file.write(rec) != rec.size()) {
        say(QStringLiteral("保存参数出错：") + file.errorString());
        return false;
    }
    return m_sizer->SaveFile(file);
}

bool CImageBookText::SaveFile(const QString& fileName)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file
    // untouched.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        say(QStringLiteral("保存参数出错：") + f.errorString());
        return false;
    }
    char m[4];
    // Only the named-file form carries this mark; the device overloads neither write nor expect
    // it.
    qToLittleEndian<quint32>(magic, m);
    if (f.write(m, 4) != 4 || !SaveFile(static_cast<QIODevice&>(f))) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool CImageBookText::readRecord(QIODevice& file, FontRecord& font)
{
    if (file.read(5).size() != 5 || !skipTexts(file, 2))
        return false;
    // The font record: its text, then 4 + 2 x 4 + 4 bytes.
    QString name;
    if (!readText(file, name))
        return false;
    const QByteArray rest = file.read(16);
    if (rest.size() != 16)
        return false;
    // The font parser takes the record as one byte array, so the name, whose length varies, is
    // encoded again in front of the fixed bytes.
    QByteArray whole;
    appendText(whole, name);
    whole += rest;
    qsizetype pos = 0;
    FontRecord r;
    if (!coffrel::fontRecordFromBytes(whole, pos, r))
        return false;
    if (!skipTexts(file, 11) || file.read(reservedTail).size() != reservedTail)
        return false;
    r.size = boundedFontSize(r.size);
    // Assigned only once the whole record has been read, so a failure leaves the caller's font
    // alone.
    font = r;
    return true;
}

bool CImageBookText::loadFile(QIODevice& file)
{
    return coffrel::applyStaged(stageLoad(file));
}

coffrel::StagedRead CImageBookText::stageLoad(QIODevice& file)
{
    const qint64 start = file.pos();
    FontRecord font;
    if (!readRecord(file, font)) {
        // Both failure paths return to the start of the whole block, even when the record was good
        // and only the composer's part failed.
        file.seek(start);
        say(QStringLiteral("装载参数出错：") + QStringLiteral("参数块不完整"));
        return {};
    }
    coffrel::StagedRead state = m_sizer->stageLoad(file);
    if (!state) {
        file.seek(start);
        return {};
    }
    // The returned function holds a pointer to this object and must run while it exists; dropping
    // it unrun changes nothing here.
    return [this, font, state = std::move(state)] {
        m_font = font;
        state();
        m_text.setFont(fontSpecOf(m_font));
    };
}

bool CImageBookText::loadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("装载参数出错：") + f.errorString());
        return false;
    }
    const QByteArray m = f.read(4);
    if (m.size() != 4 || qFromLittleEndian<quint32>(m.constData()) != magic) {
        say(QStringLiteral("文件格式不正确。"));
        return false;
    }
    return loadFile(static_cast<QIODevice&>(f));
}
