// The frame layer's parameters, properties, spline text, record and life cycle.
#include "composer/CExtPicSrf.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <limits>

#include "common/Random.h"
#include "composer/RecordIO.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureMemory.h"
#include "ui/SkinLibrary.h"

namespace {
const QString kSaveOp = QStringLiteral("保存参数出错：");
const QString kLoadOp = QStringLiteral("装载参数出错：");
// A layer block is a few hundred bytes; more than this is no block of ours.
constexpr qint64 kMaxRecordBytes = qint64(64) * 1024 * 1024;

// Guards the casts to qint16 in the setters, which ignore a value that does not fit. Without it
// 40000 would wrap round to -25536.
bool fits16(qint32 v)
{
    return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
}
}  // namespace

// Eight points as x y pairs, with single spaces between the numbers; parseSplineStr() closes the
// outline by repeating the first point.
const QString CExtPicSrf::defaultSpline = QStringLiteral(
    "44.00 462.45 77.00 195.12 175.00 47.17 566.00 40.14 647.00 214.10 597.00 309.81 558.00 538.10 132.00 592.22");

// ---------------------------------------------------------------------------------------------------------------
// FrameSource

FrameSource::FrameSource(const PictureSource& p)
{
    if (p.isString())
        value = std::get<QString>(p.value);
    else if (p.isId())
        value = std::get<qint32>(p.value);
    else if (p.isBytes())
        value = std::get<QByteArray>(p.value);
    else if (p.isImage())
        value = std::get<QImage>(p.value);
}

// Empty means unset, an empty string or a null surface. Numbers, bytes and images count as
// content, even a zero or an empty byte array.
bool FrameSource::isEmpty() const
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    if (const QString* s = std::get_if<QString>(&value))
        return s->isEmpty();
    if (const SurfacePtr* s = std::get_if<SurfacePtr>(&value))
        return !*s;
    return false;
}

// A surface or a double has no form as a PictureSource and gives a default one, just as an unset
// value does.
PictureSource FrameSource::picture() const
{
    if (const QString* s = std::get_if<QString>(&value))
        return PictureSource(*s);
    if (const qint32* n = std::get_if<qint32>(&value))
        return PictureSource(*n);
    if (const QByteArray* b = std::get_if<QByteArray>(&value))
        return PictureSource(*b);
    if (const QImage* i = std::get_if<QImage>(&value))
        return PictureSource(*i);
    return {};
}

// Reads the value as a colour number and writes c only on success. Text may have spaces around it,
// so " 255 " gives 255. Fractions are rounded, in the default mode with halves going to the even
// number: 2.5 gives 2. Infinity, NaN and text that is no number are refused, as are bytes, images
// and surfaces.
bool FrameSource::toColour(qint32& c) const
{
    if (const qint32* n = std::get_if<qint32>(&value)) {
        c = *n;
        return true;
    }
    if (const double* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d))
            return false;
        c = qint32(std::nearbyint(*d));
        return true;
    }
    if (const QString* s = std::get_if<QString>(&value)) {
        bool ok = false;
        const double d = s->trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        c = qint32(std::nearbyint(d));
        return true;
    }
    return false;
}

// Values are equal only if they are of the same kind: 5 held as an integer differs from 5.0 held
// as a double.
bool FrameSource::operator==(const FrameSource& o) const
{
    return value == o.value;
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

CExtPicSrf::CExtPicSrf(QObject* parent) : QObject(parent)
{
    // Every framed picture is a new surface of the picture's size, made and dropped at each draw.
    coffrel::keepPictureMemory();
    resetMPMToZero();
}

CExtPicSrf::~CExtPicSrf() = default;

// Gives the layer its starting values, which are not zeros: sizes and factors are fixed, while
// several colours and the wallpaper are drawn at random, so two resets differ. shadowIt,
// borderFillType and curveMode are not set here. The redraw comes last, when the other values are
// in place.
void CExtPicSrf::resetMPMToZero()
{
    m_p.width = 1000;
    m_p.height = 1000;
    m_p.color = modGDIPlus::randomColor(255);
    m_p.shadowColor = coffrel::rgbColor(30, 30, 30);
    m_p.Alpha = 1;
    m_p.shade = 1;
    m_p.ratio = 1;
    m_p.borderWidth = 25;
    m_p.angle = 0;
    m_p.stretch = -1;
    m_p.gredientDir = 0;
    for (qint32& c : m_p.gradientColor)
        c = modGDIPlus::randomColor(255);
    m_p.bStartColor = modGDIPlus::randomColor(255);
    m_p.bEndColor = modGDIPlus::randomColor(255);
    m_p.picWid = randomWallPaperId();
    m_p.picSrc = FrameSource(QString());
    m_p.PicFile.clear();
    m_p.borderMColor = 240;
    m_p.splineStr = defaultSpline;
    // One of the random styles, so changesEveryDraw() is true for a layer that was just reset.
    m_p.style = 17;
    for (qint32& c : m_rndColors)
        c = modGDIPlus::randomColor(255);
    touch();
    rerender();
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

void CExtPicSrf::setShadowIt(qint32 v)
{
    m_p.shadowIt = v;
    touch();
    // Switching the shadow off does not redraw here; only a nonzero value does.
    if (v != 0)
        rerender();
}

void CExtPicSrf::setBorderFillType(qint32 t)
{
    if (!fits16(t))
        return;
    m_p.borderFillType = qint16(t);
    touch();
}

// Choosing a curve also switches the layer to curveFrameStyle. Unlike setStyle(), this does not
// redraw; a mode outside 16 bits leaves both fields alone.
void CExtPicSrf::setCurveMode(qint32 mode)
{
    if (!fits16(mode))
        return;
    m_p.curveMode = qint16(mode);
    m_p.style = curveFrameStyle;
    touch();
}

// The text is stored before it is parsed and stays stored even when the parse stops at a bad
// number.
void CExtPicSrf::setSplineStr(const QString& s)
{
    m_p.splineStr = s;
    touch();
    parseSplineStr(s);
}

// This setter and the next ones store the value first, so that rerender() already works with it.
void CExtPicSrf::setPicWid(qint32 id)
{
    m_p.picWid = id;
    touch();
    rerender();
}

void CExtPicSrf::setPicFile(const QString& f)
{
    m_p.PicFile = f;
    touch();
    rerender();
}

void CExtPicSrf::setStyle(qint32 s)
{
    if (!fits16(s))
        return;
    m_p.style = qint16(s);
    touch();
    rerender();
}

void CExtPicSrf::setAngle(double a)
{
    m_p.angle = a;
    touch();
    rerender();
}

void CExtPicSrf::setRatio(double r)
{
    m_p.ratio = r;
    touch();
    rerender();
}

void CExtPicSrf::setShade(double s)
{
    m_p.shade = s;
    touch();
    rerender();
}

void CExtPicSrf::setAlpha(double a)
{
    m_p.Alpha = a;
    touch();
    rerender();
}

void CExtPicSrf::setBorderMColor(qint32 v)
{
    // 240 itself is not taken; 241 is the lowest value that gets through.
    if (v > 240) {
        m_p.borderMColor = v;
        touch();
    }
}

void CExtPicSrf::setColor(qint32 c)
{
    m_p.color = c;
    touch();
    // Style 4 is the one redrawn at once for a new colour; for other styles the value is only
    // stored.
    if (m_p.style == 4)
        rerender();
}

void CExtPicSrf::setGradientColor(const QVector<qint32>& c)
{
    // Takes at most three colours; a shorter list changes only the first ones, so two entries
    // leave the third colour as it was.
    for (int i = 0; i < 3 && i < c.size(); ++i)
        m_p.gradientColor[size_t(i)] = c[i];
    touch();
}

bool CExtPicSrf::isRamdomStyle() const
{
    const qint32 s = m_p.style;
    return s == 16 || s == 17 || s == 18 || s == 19 || s == 21 || s == 22;
}

// The same set as isRamdomStyle() without 18 and 21.
bool CExtPicSrf::isRamdomSoftStyle() const
{
    const qint32 s = m_p.style;
    return s == 16 || s == 17 || s == 19 || s == 22;
}

// Not the same set as isRamdomStyle(): 20 counts here and 21 does not, and style 4 joins in when
// the colour is 999.
bool CExtPicSrf::changesEveryDraw() const
{
    const qint32 s = m_p.style;
    return (s >= 16 && s <= 20) || s == 22 || (s == 4 && m_p.color == 999);
}

// ---------------------------------------------------------------------------------------------------------------
// The spline text

void CExtPicSrf::parseSplineStr(const QString& textIn)
{
    // Empty text means parsing the stored text again, which also gives back unscaled points after
    // scaleSpline().
    if (!textIn.isEmpty())
        m_p.splineStr = textIn;
    QString text = m_p.splineStr;
    // Folds short runs of spaces into one. An empty item that remains, such as from a leading
    // space, ends the parse below like any bad number.
    text.replace(QStringLiteral("   "), QStringLiteral(" "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList items = text.split(QLatin1Char(' '));
    const qsizetype n = items.size() - 1;
    // n is the index of the last value, and two more slots hold the closing point. The default
    // text has 16 values, so n is 15, and slots 16 and 17 repeat the first x and y.
    m_splinePts.assign(size_t(n + 3), 0.0);
    double minX = 99999, maxX = 0, minY = 99999, maxY = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        bool ok = false;
        const double v = items[i].toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return;  // the values read so far stay; the box is not redone
        m_splinePts[size_t(i)] = v;
        if (i % 2 == 0) {
            minX = std::min(minX, v);
            maxX = std::max(maxX, v);
        } else {
            minY = std::min(minY, v);
            maxY = std::max(maxY, v);
        }
    }
    if (n + 2 >= 2) {
        m_splinePts[size_t(n + 1)] = m_splinePts[0];
        m_splinePts[size_t(n + 2)] = m_splinePts.size() > 1 ? m_splinePts[1] : 0;
    }
    // The default text spans x from 44 to 647 and y from 40.14 to 592.22, which gives a box of 604
    // by 553.08 around the centre 345.5, 316.18. The first x, 44, then becomes -301.5. Centring
    // the points lets scaleSpline() stretch them evenly to both sides.
    m_splineW = maxX - minX + 1;
    m_splineH = maxY - minY + 1;
    const double cx = (maxX + minX) / 2, cy = (maxY + minY) / 2;
    for (size_t i = 0; i < m_splinePts.size(); ++i)
        m_splinePts[i] -= (i % 2 == 0) ? cx : cy;
}

// Multiplies the points in place but leaves m_splineW and m_splineH as parsed, so the text must be
// parsed again before another scaling; otherwise the factors pile up. With the default width 604,
// w = 302 halves each x, and -301.5 becomes -150.75. A zero box leaves the points alone.
void CExtPicSrf::scaleSpline(double w, double h)
{
    if (!(m_splineW != 0) || !(m_splineH != 0))
        return;
    for (size_t i = 0; i < m_splinePts.size(); ++i)
        m_splinePts[i] *= (i % 2 == 0) ? w / m_splineW : h / m_splineH;
}

// ---------------------------------------------------------------------------------------------------------------
// The record

bool CExtPicSrf::SaveFile(QIODevice& file)
{
    // Writes the bare block at the device's current position, without the magic number, so it can
    // stand inside a larger file.
    if (!file.isOpen() || !file.isWritable())
        return fail(kSaveOp, QStringLiteral("文件没有打开写入"));
    const QByteArray rec = coffrel::frameLayerParamsToBytes(m_p);
    if (file.write(rec) != rec.size())
        return fail(kSaveOp, file.errorString());
    return true;
}

bool CExtPicSrf::SaveFile(const QString& fileName)
{
    // Written beside the old file and renamed over it: the new file is the block, whatever was there before.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return fail(kSaveOp, f.errorString());
    QByteArray magic;
    coffrel::RecordWriter(magic).put<quint32>(fileMagic);
    if (f.write(magic) != magic.size() || !SaveFile(f)) {
        // After this the temporary file is dropped and the old file stays as it was.
        f.cancelWriting();
        return fail(kSaveOp, f.errorString());
    }
    if (!f.commit())
        return fail(kSaveOp, f.errorString());
    return true;
}

bool CExtPicSrf::loadFile(QIODevice& file)
{
    // Reading and applying are separate steps: if staging fails, the layer keeps its present
    // parameters.
    const coffrel::StagedRead read = stageLoad(file);
    if (!read)
        return false;
    read();
    return true;
}

coffrel::StagedRead CExtPicSrf::stageLoad(QIODevice& file)
{
    // A sequential device is refused because the data is read ahead and the device is then moved
    // to the end of the record by seek().
    if (!file.isOpen() || !file.isReadable() || file.isSequential()) {
        fail(kLoadOp, QStringLiteral("文件没有打开读取"));
        return {};
    }
    const qint64 start = file.pos();
    const QByteArray data = coffrel::peekRest(file, kMaxRecordBytes);
    qsizetype pos = 0;
    FrameLayerParams p;
    // pos ends behind the parsed record, so the seek leaves the device where the next block
    // begins, even though peekRest() may have fetched more.
    if (!coffrel::frameLayerParamsFromBytes(data, pos, p) || !file.seek(start + pos)) {
        fail(kLoadOp, QStringLiteral("参数记录不完整或已损坏"));
        return {};
    }

    // From here on, values out of range are repaired in the staged copy instead of failing the
    // load: a width of 5 becomes 1000.
    if (p.width < 10 || p.width > 10000)
        p.width = 1000;
    if (p.height < 10 || p.height > 10000)
        p.height = 1000;
    // Written as a negated range so that NaN, which fails both comparisons, is replaced too; the
    // ratio check does the same.
    if (!(p.Alpha > 0 && p.Alpha <= 1))
        p.Alpha = 1;
    if (!(p.ratio > 0 && p.ratio <= 10))
        p.ratio = 1;
    if (!std::isfinite(p.shade))
        p.shade = 1;
    if (!std::isfinite(p.angle))
        p.angle = 0;
    // The default threshold (240) comes back as it was saved; other values below 245 are raised to 245.
    if (p.borderMColor != 240 && (p.borderMColor < 245 || p.borderMColor > 255))
        p.borderMColor = 245;
    // A frame far wider than any picture is no frame anyone set.
    if (p.borderWidth < -10000 || p.borderWidth > 10000)
        p.borderWidth = 25;
    if (p.splineStr.isEmpty())
        p.splineStr = defaultSpline;
    // A picture name is replaced only when resolving it yields a string; otherwise the saved name
    // stays.
    if (p.picSrc.isText() && modCairo::isPictureFileName(p.picSrc.picture())) {
        const PictureSource r = modCairo::resolvePictureSource(p.picSrc.picture(), QString());
        if (r.isString())
            p.picSrc = FrameSource(std::get<QString>(r.value));
    }
    if (!p.PicFile.isEmpty()) {
        const PictureSource r = modCairo::resolvePictureSource(PictureSource(p.PicFile), QString());
        if (r.isString())
            p.PicFile = std::get<QString>(r.value);
    }
    // The function holds this layer's pointer and moves the record out when run, so run it once
    // and only while the layer exists.
    return [this, p = std::move(p)]() mutable { takeRecord(std::move(p)); };
}

void CExtPicSrf::takeRecord(FrameLayerParams p)
{
    m_p = std::move(p);
    // Dropped before the redraw, so that nothing kept from the former record meets the new
    // parameters.
    m_maskPat.reset();
    m_maskSrf.reset();
    touch();
    // The random styles draw new colours, tiles or frame pictures as they render; the layer keeps the ones it
    // was saved with, so that what was loaded is what a save writes again.
    const FrameLayerParams loaded = m_p;
    rerender();
    // Assigned directly and not through the setters, which would redraw and could change the
    // values again. The size is put back as well.
    m_p.color = loaded.color;
    m_p.gradientColor = loaded.gradientColor;
    m_p.picWid = loaded.picWid;
    m_p.PicFile = loaded.PicFile;
    m_p.width = loaded.width;
    m_p.height = loaded.height;
}

bool CExtPicSrf::loadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QString(), QStringLiteral("文件格式不正确。"));
    QByteArray magic = f.read(4);
    coffrel::RecordReader r(magic);
    // get() must run before failed() can tell whether four bytes were there, which catches a file
    // that is too short. The file then stands just behind the magic number, where the block
    // starts.
    if (r.get<quint32>() != fileMagic || r.failed())
        return fail(QString(), QStringLiteral("文件格式不正确。"));
    return loadFile(f);
}
