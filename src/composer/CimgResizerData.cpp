/*
 * Converts one in-memory state, made of a record, five control points and parallel lists of
 * decoration items, to and from a binary block and a section of the settings file. blockBytes
 * builds the block and loadFile parses it; both take the field order from recordFields and use one
 * slot of the shared viewSettings table. loadFile parses into locals and assigns them once the
 * whole block is read, while load fills the fields as it goes and swaps too small values for
 * defaults. On saving, bookMarkCount and not the list lengths decides how many items go out.
 */
#include "composer/CimgResizerData.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <limits>

#include "common/AppGlobals.h"
#include "common/Fail.h"
#include "common/StoredPath.h"
#include "common/VbString.h"
#include "composer/FileUtility.h"
#include "composer/RecordIO.h"
#include "ui/ModPubShare2.h"
#include "ui/ViewSettings.h"

const QString CimgResizerData::defaultSpline = QStringLiteral(
    "44.00 462.45 77.00 195.12 175.00 47.17 566.00 40.14 647.00 214.10 597.00 309.81 558.00 538.10 132.00 592.22");

namespace {
// 64 MiB, used both as the limit given to peekRest and as the largest file that loadFile opens for
// parsing.
constexpr qint64 kMaxBlockBytes = qint64(64) * 1024 * 1024;

// Tells a numeric id from a file name. Empty text is not a number, so it takes the file-name
// branch wherever a caller does not test for it first.
bool isNumber(const QString& s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok;
}

// Has to pass before viewSettings is indexed: the index is cast to size_t, so a negative bid would
// turn into a huge one.
bool validBid(int bid)
{
    return bid >= 0 && bid < viewSettingsSlots;
}

bool fitsInt16(qint32 v)
{
    return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
}

QString resolveUnder(const QString& path, const QString& folder)
{
    return coffrel::composerFiles().justToAppPath(path, folder);
}

// "#0.00"-style: at least one digit before the point, halves away from zero.
QString fixed(double v, int decimals)
{
    const double k = std::pow(10.0, decimals);
    // Adding 0.0 turns a negative zero into a plain one: -0.001 with two decimals rounds to -0 and
    // would otherwise print as "-0.00". A half such as 0.125 gives 12.5, then 13, then "0.13".
    const double r = std::round(v * k) / k + 0.0;
    return QString::number(r, 'f', decimals);
}

// The record's fields in their order, for writing and reading alike.
const auto recordFields = [](auto& io, auto& r) {
    // This order and the field types are the block's layout. Moving, adding or retyping a field
    // here changes writer and reader together, so blocks already on disk would no longer be read
    // correctly.
    io(r.bookmarkVisable, r.bookMarkCount, r.bookmarkAlpha, r.BOOKMARKWIDTH, r.BOOKMARKHEIGHT, r.bookMarkRotate,
       r.bookMarkPicActiveStyle, r.bookMarkActiveStyle, r.bookMarkActiveArea, r.bookMarkActivePicPath, r.borderBakSrc,
       r.picBorderHideOut, r.picBorderMColor, r.picColorCommand, r.picColorMask, r.picPullMode, r.picStretch,
       r.borderStyle, r.BorderFile, r.borderColor, r.BorderCurveMode, r.BorderSPlineStr, r.borderWidth, r.combinedPic,
       r.combinedPicOP, r.mthumbPicShow, r.mthumbWidth, r.picAlpha, r.picBakAlpha, r.frame2Left);
};
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The block

QByteArray CimgResizerData::blockBytes(int bid) const
{
    // Layout: magic, record, five points, the item columns, then the view-settings record. bid is
    // not checked here; both SaveFile forms do that first.
    QByteArray out;
    coffrel::RecordWriter w(out);
    w.put<quint32>(blockMagic);
    recordFields(w, m_r);
    w(m_points);
    // The count has already gone out inside the record, and loadFile applies the same n > 0 test,
    // so a zero or negative count means no item bytes on either side.
    const qint32 n = m_r.bookMarkCount;
    if (n > 0) {
        const DecorationItems& items = m_items;
        // Items are stored column by column, all files first, then all kinds and so on. value(i)
        // gives empty text or 0 past the end of a list, so a list shorter than the count still
        // fills its full column and the later columns stay in place.
        for (qint32 i = 0; i < n; ++i)
            w.putFixedText(items.src.value(i), fileFieldBytes);
        for (qint32 i = 0; i < n; ++i)
            w.putFixedText(items.gs.value(i), kindFieldBytes);
        for (qint32 i = 0; i < n; ++i)
            w.put<double>(items.x.value(i));
        for (qint32 i = 0; i < n; ++i)
            w.put<double>(items.y.value(i));
        for (qint32 i = 0; i < n; ++i)
            w.put<float>(items.ratio.value(i));
        for (qint32 i = 0; i < n; ++i)
            w.put<double>(items.angle.value(i));
    }
    w.putBytes(coffrel::viewSettingsToBytes(viewSettings[size_t(bid)]));
    return out;
}

bool CimgResizerData::SaveFile(QIODevice& file, int bid) const
{
    if (!validBid(bid) || !file.isOpen() || !file.isWritable())
        return false;
    // The block is built in memory first, so the device gets one write, and a short write counts
    // as failure.
    const QByteArray b = blockBytes(bid);
    return file.write(b) == b.size();
}

bool CimgResizerData::SaveFile(const QString& fileName, int bid) const
{
    if (!validBid(bid))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || !SaveFile(f, bid)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool CimgResizerData::loadFile(QIODevice& file, int bid)
{
    // Sequential devices are refused because the load has to look ahead and later seek to the end
    // of the block.
    if (!validBid(bid) || !file.isOpen() || !file.isReadable() || file.isSequential())
        return false;
    const qint64 start = file.pos();
    const QByteArray data = coffrel::peekRest(file, kMaxBlockBytes);
    coffrel::RecordReader rd(data);
    if (rd.get<quint32>() != blockMagic || rd.failed())
        return false;
    // Everything is read into locals from here on, so each early return leaves m_r, m_points,
    // m_items and the table untouched.
    Record r;
    recordFields(rd, r);
    std::array<std::array<float, 2>, 5> points{};
    rd(points);
    DecorationItems items;
    const qint32 n = r.bookMarkCount;
    // One item takes 260 + 10 + 8 + 8 + 4 + 8 = 298 bytes, so a count of 10 needs 2980 bytes still
    // unread. The product is taken in 64 bits, since a large count times 298 would overflow 32.
    if (n > 0) {
        // The count comes from the file: it must fit in the bytes that are there before any list is made.
        if (rd.failed() || qint64(n) * itemBytes > rd.left())
            return false;
        items.resize(n);
        for (qint32 i = 0; i < n; ++i)
            items.src[i] = rd.getFixedText(fileFieldBytes);
        for (qint32 i = 0; i < n; ++i)
            items.gs[i] = rd.getFixedText(kindFieldBytes);
        for (qint32 i = 0; i < n; ++i)
            items.x[i] = rd.get<double>();
        for (qint32 i = 0; i < n; ++i)
            items.y[i] = rd.get<double>();
        for (qint32 i = 0; i < n; ++i)
            items.ratio[i] = rd.get<float>();
        for (qint32 i = 0; i < n; ++i)
            items.angle[i] = rd.get<double>();
    }
    if (rd.failed())
        return false;
    // The view-settings record starts where the reader stopped; after the call pos serves as the
    // end of the block.
    qsizetype pos = rd.pos();
    ViewSettings vs;
    if (!coffrel::viewSettingsFromBytes(data, pos, vs))
        return false;
    // Positions in data count from where the device stood at the start, hence start + pos. The
    // device ends up right behind the block, so a caller can read on from there.
    file.seek(start + pos);

    initScreenPartNames();
    clsFilePath& fp = coffrel::composerFiles();
    // A back folder that does not exist on this machine is replaced by one under usermodels/ in
    // appFolder, with a name taken from the stored path. An empty folder stays empty.
    if (!vs.userBackFolder.isEmpty() && !fp.pathExist(vs.userBackFolder))
        vs.userBackFolder = appFolder + QStringLiteral("usermodels/") + fp.GetFileName(fp.justPath(coffrel::storedPath(vs.userBackFolder)));
    vs.backFile = fp.justToAppPath(vs.backFile, QStringLiteral("背景图片/"));
    vs.bookModelFile = fp.justToAppPath(vs.bookModelFile, QStringLiteral("bookmodels/"));
    vs.reservedText = fp.justToAppPath(vs.reservedText, QStringLiteral("布局配置目录/"));
    // The slot is overwritten only after its paths have been adapted in the local copy. No failure
    // return follows, so the table and the object change together.
    viewSettings[size_t(bid)] = vs;

    m_r = r;
    m_points = points;
    m_items = items;
    if (!isNumber(m_r.BorderFile))
        m_r.BorderFile = resolveUnder(m_r.BorderFile, QStringLiteral("相框图片/"));
    if (!isNumber(m_r.borderBakSrc))
        m_r.borderBakSrc = resolveUnder(m_r.borderBakSrc, QStringLiteral("背景图片/"));
    // Skin-library ids stay ids here as everywhere else: only file names are looked up again.
    if (!isNumber(m_r.combinedPic))
        m_r.combinedPic = resolveUnder(m_r.combinedPic, QStringLiteral("图片目录/"));
    for (QString& f : m_items.src)
        if (!isNumber(f))
            f = resolveUnder(f, QStringLiteral("bookmarkPics/"));
    return true;
}

bool CimgResizerData::loadFile(const QString& fileName, int bid)
{
    if (!validBid(bid) || !coffrel::composerFiles().fileExist(fileName))
        return false;
    // Reading starts at the beginning of the file, and bytes after the block are ignored.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxBlockBytes)
        return false;
    return loadFile(f, bid);
}

// ---------------------------------------------------------------------------------------------------------------
// Decoration items

void CimgResizerData::getAllBMData(PictureDecorations* cdeco)
{
    if (!cdeco)
        return;
    // The layer fills fresh lists, so the old items are replaced and not added to. Count and lists
    // are set together to keep them in step.
    DecorationItems items;
    const qint32 n = cdeco->getAllData(items);
    m_items = items;
    m_r.bookMarkCount = n;
}

void CimgResizerData::bmDataTo(PictureDecorations* cdeco) const
{
    if (cdeco)
        cdeco->addByAllData(m_r.bookMarkCount, m_items);
}

// n is stored as given and not compared with the list lengths. When saving, an entry missing from
// a list goes out as empty text or 0, and entries beyond n are left out.
void CimgResizerData::setAllBmData(qint32 n, const QStringList& src, const QStringList& gs, const QVector<double>& x,
                                   const QVector<double>& y, const QVector<float>& ratio,
                                   const QVector<double>& angle)
{
    m_r.bookMarkCount = n;
    m_items.src = src;
    m_items.gs = gs;
    m_items.x = x;
    m_items.y = y;
    m_items.ratio = ratio;
    m_items.angle = angle;
}

// ---------------------------------------------------------------------------------------------------------------
// Fields

bool CimgResizerData::setPicPullMode(qint32 v)
{
    // Checked before the cast because narrowing would wrap: 40000 would be stored as -25536.
    if (!fitsInt16(v))
        return false;
    m_r.picPullMode = qint16(v);
    return true;
}

bool CimgResizerData::setPicColorCommand(qint32 v)
{
    if (!fitsInt16(v))
        return false;
    m_r.picColorCommand = qint16(v);
    return true;
}

bool CimgResizerData::setBorderCurveMode(qint32 v)
{
    if (!fitsInt16(v))
        return false;
    m_r.BorderCurveMode = qint16(v);
    return true;
}

bool CimgResizerData::setBorderStyle(qint32 v)
{
    if (!fitsInt16(v))
        return false;
    m_r.borderStyle = qint16(v);
    return true;
}

bool CimgResizerData::setMcpPosX(int idx, double v)
{
    if (idx < 0 || idx > 4)
        return false;
    // Narrowed to a 32-bit float, so 0.1 reads back through mcpPosX as about 0.1000000015.
    m_points[size_t(idx)][0] = float(v);
    return true;
}

bool CimgResizerData::setMcpPosY(int idx, double v)
{
    if (idx < 0 || idx > 4)
        return false;
    m_points[size_t(idx)][1] = float(v);
    return true;
}

double CimgResizerData::mcpPosX(int idx, bool* ok) const
{
    // 0.0 is also a legal coordinate, so only ok tells a point at zero from a bad index.
    if (ok)
        *ok = idx >= 0 && idx <= 4;
    return idx >= 0 && idx <= 4 ? double(m_points[size_t(idx)][0]) : 0.0;
}

double CimgResizerData::mcpPosY(int idx, bool* ok) const
{
    if (ok)
        *ok = idx >= 0 && idx <= 4;
    return idx >= 0 && idx <= 4 ? double(m_points[size_t(idx)][1]) : 0.0;
}

// ---------------------------------------------------------------------------------------------------------------
// The settings-file section

namespace {
const QString kSaveError = QStringLiteral("保存imgResizerData参数错误：");
const QString kLoadError = QStringLiteral("装载imgResizerData参数错误：");

// Index 0 with axis 'x' gives "point0x". save and load both build their keys here, which keeps the
// two in agreement.
QString pointKey(int i, char axis)
{
    return QStringLiteral("point") + QString::number(i) + QLatin1Char(axis);
}

void putFloat(const QString& key, float v)
{
    // Seven significant digits hide the noise of widening a float: 0.1f is about 0.1000000015 as a
    // double but is written as 0.1.
    putIniValue(key, QString::number(double(v), 'g', 7));
}
}  // namespace

bool CimgResizerData::save(const QString& secName)
{
    // A given name is remembered, so a later call with empty text uses the same section, even if
    // this call goes on to fail.
    if (!secName.isEmpty())
        m_iniSecName = secName;
    setCurrentIniSection(m_iniSecName);
    if (!coffrel::iniForShare()) {
        coffrel::logFailure(kSaveError, QStringLiteral("没有打开的设置文件"));
        return false;
    }
    const Record& r = m_r;
    // The key texts are the stored format and must match those in load letter for letter; a key
    // changed on one side only would no longer find its value.
    putIniVar(QStringLiteral("显示缩略图"), qint64(r.mthumbPicShow));
    putIniVar(QStringLiteral("缩略图宽度"), r.mthumbWidth);
    putIniVar(QStringLiteral("图片透明度"), r.picAlpha);
    putIniVar(QStringLiteral("图片背景透明度"), r.picBakAlpha);
    putIniVar(QStringLiteral("颜色操作"), qint64(r.picColorCommand));
    putIniVar(QStringLiteral("颜色操作颜色"), qint64(r.picColorMask));
    putFloat(QStringLiteral("图片与背景融合"), r.picBorderHideOut);
    putIniVar(QStringLiteral("图片适合窗口"), qint64(r.picStretch));
    putIniVar(QStringLiteral("拖动方式"), qint64(r.picPullMode));
    putIniVar(QStringLiteral("picBorderMColor"), qint64(r.picBorderMColor));
    putIniVar(QStringLiteral("用于合并的图片"), r.combinedPic);
    putIniVar(QStringLiteral("用于合并的图片操作码"), qint64(r.combinedPicOP));
    putIniVar(QStringLiteral("图片相框背景"), r.borderBakSrc);
    putIniVar(QStringLiteral("图片边界宽度"), r.borderWidth);
    putIniVar(QStringLiteral("图片边界类型"), qint64(r.borderStyle));
    putIniVar(QStringLiteral("图片边界源"), r.BorderFile);
    putIniVar(QStringLiteral("图片边界颜色"), qint64(r.borderColor));
    putIniVar(QStringLiteral("图片边界曲线类型"), qint64(r.BorderCurveMode));
    putIniVar(QStringLiteral("图片边界样条数据"), r.BorderSPlineStr);
    putFloat(QStringLiteral("frame2Left"), r.frame2Left);
    for (int i = 0; i < 5; ++i) {
        putFloat(pointKey(i, 'x'), m_points[size_t(i)][0]);
        putFloat(pointKey(i, 'y'), m_points[size_t(i)][1]);
    }
    putIniVar(QStringLiteral("装饰图片可见"), qint64(r.bookmarkVisable));
    putIniVar(QStringLiteral("装饰图片透明度"), r.bookmarkAlpha);
    putIniVar(QStringLiteral("装饰图片宽度"), r.BOOKMARKWIDTH);
    putIniVar(QStringLiteral("装饰图片高度"), r.BOOKMARKHEIGHT);
    putIniVar(QStringLiteral("装饰图片滚动"), qint64(r.bookMarkRotate));
    putIniVar(QStringLiteral("场景类型"), qint64(r.bookMarkActiveStyle));
    putIniVar(QStringLiteral("图片活动类型"), qint64(r.bookMarkPicActiveStyle));
    putIniVar(QStringLiteral("场景区域"), qint64(r.bookMarkActiveArea));
    putIniVar(QStringLiteral("场景所需图片目录"), r.bookMarkActivePicPath);
    putIniVar(QStringLiteral("装饰图片数目"), qint64(r.bookMarkCount));
    // Items are numbered from 1 in their keys. A line looks like "a.png,1,10.00,20.50,1.000,0.00".
    // Positions and angle keep two decimals and the ratio three, so a ratio of 0.3333 comes back
    // as 0.333, while the block keeps the full values.
    for (qint32 i = 0; i < r.bookMarkCount; ++i) {
        const QString line = m_items.src.value(i) + QLatin1Char(',') + m_items.gs.value(i) + QLatin1Char(',') +
                             fixed(m_items.x.value(i), 2) + QLatin1Char(',') + fixed(m_items.y.value(i), 2) +
                             QLatin1Char(',') + fixed(double(m_items.ratio.value(i)), 3) + QLatin1Char(',') +
                             fixed(m_items.angle.value(i), 2);
        putIniValue(QStringLiteral("装饰图片") + QString::number(i + 1), line);
    }
    return true;
}

bool CimgResizerData::load(const QString& secName)
{
    if (!secName.isEmpty())
        m_iniSecName = secName;
    setCurrentIniSection(m_iniSecName);
    if (!coffrel::iniForShare()) {
        coffrel::logFailure(kLoadError, QStringLiteral("没有打开的设置文件"));
        return false;
    }
    // Values go straight into the live record, with no staging as in loadFile.
    Record& r = m_r;
    getIniVar(QStringLiteral("装饰图片可见"), r.bookmarkVisable);
    getIniVar(QStringLiteral("装饰图片透明度"), r.bookmarkAlpha);
    // Exactly 0 is treated as unset, so an opacity of 0 saved to a section comes back as 0.8; the
    // block keeps it as 0.
    if (r.bookmarkAlpha == 0)
        r.bookmarkAlpha = 0.8;
    getIniVar(QStringLiteral("装饰图片宽度"), r.BOOKMARKWIDTH);
    getIniVar(QStringLiteral("装饰图片高度"), r.BOOKMARKHEIGHT);
    getIniVar(QStringLiteral("装饰图片滚动"), r.bookMarkRotate);
    getIniVar(QStringLiteral("图片活动类型"), r.bookMarkPicActiveStyle);
    getIniVar(QStringLiteral("场景类型"), r.bookMarkActiveStyle);
    getIniVar(QStringLiteral("场景区域"), r.bookMarkActiveArea);
    getIniVar(QStringLiteral("场景所需图片目录"), r.bookMarkActivePicPath);
    getIniVar(QStringLiteral("图片相框背景"), r.borderBakSrc);
    // The empty test is needed because isNumber is false for empty text, which would otherwise be
    // sent to the path lookup.
    if (!r.borderBakSrc.isEmpty() && !isNumber(r.borderBakSrc))
        r.borderBakSrc = resolveUnder(r.borderBakSrc, QStringLiteral("背景图片/"));
    getIniVar(QStringLiteral("图片与背景融合"), r.picBorderHideOut);
    // Read through a 32-bit local because the field holds only 0 to 255: a stored 300 is ignored
    // rather than wrapped to 44. Whatever the field then holds is raised to 240 if it is below
    // 200, so 150 becomes 240 and 220 stays.
    qint32 mcolor = r.picBorderMColor;
    getIniVar(QStringLiteral("picBorderMColor"), mcolor);
    if (mcolor >= 0 && mcolor <= 255)
        r.picBorderMColor = quint8(mcolor);
    if (r.picBorderMColor < 200)
        r.picBorderMColor = 240;
    getIniVar(QStringLiteral("颜色操作"), r.picColorCommand);
    getIniVar(QStringLiteral("颜色操作颜色"), r.picColorMask);
    getIniVar(QStringLiteral("拖动方式"), r.picPullMode);
    getIniVar(QStringLiteral("图片适合窗口"), r.picStretch);
    getIniVar(QStringLiteral("图片边界类型"), r.borderStyle);
    getIniVar(QStringLiteral("图片边界源"), r.BorderFile);
    if (!isNumber(r.BorderFile))
        r.BorderFile = resolveUnder(r.BorderFile, QStringLiteral("相框图片/"));
    getIniVar(QStringLiteral("图片边界颜色"), r.borderColor);
    getIniVar(QStringLiteral("图片边界曲线类型"), r.BorderCurveMode);
    getIniVar(QStringLiteral("图片边界样条数据"), r.BorderSPlineStr);
    if (r.BorderSPlineStr.isEmpty())
        r.BorderSPlineStr = defaultSpline;
    getIniVar(QStringLiteral("图片边界宽度"), r.borderWidth);
    if (r.borderWidth == 0)
        r.borderWidth = 26;
    getIniVar(QStringLiteral("用于合并的图片"), r.combinedPic);
    if (!isNumber(r.combinedPic))
        r.combinedPic = resolveUnder(r.combinedPic, QStringLiteral("图片目录/"));
    getIniVar(QStringLiteral("用于合并的图片操作码"), r.combinedPicOP);
    getIniVar(QStringLiteral("显示缩略图"), r.mthumbPicShow);
    getIniVar(QStringLiteral("缩略图宽度"), r.mthumbWidth);
    // Too small a width jumps to the default and not to the limit: 9 becomes 80, 10 stays 10.
    if (r.mthumbWidth < 10)
        r.mthumbWidth = 80;
    getIniVar(QStringLiteral("图片透明度"), r.picAlpha);
    // Below 0.4 the picture becomes fully opaque, so 0.39 gives 1.0 and 0.4 stays. The background
    // opacity further down is replaced only when it is exactly 0.
    if (r.picAlpha < 0.4)
        r.picAlpha = 1.0;
    getIniVar(QStringLiteral("图片背景透明度"), r.picBakAlpha);
    if (r.picBakAlpha == 0)
        r.picBakAlpha = 1.0;
    float left = 0;
    getIniVar(QStringLiteral("frame2Left"), left);
    // A plain lower limit this time: 12 becomes 20, 35 stays 35.
    r.frame2Left = left < 20 ? 20 : left;
    for (int i = 0; i < 5; ++i) {
        getIniVar(pointKey(i, 'x'), m_points[size_t(i)][0]);
        getIniVar(pointKey(i, 'y'), m_points[size_t(i)][1]);
    }

    qint32 count = 0;
    getIniVar(QStringLiteral("装饰图片数目"), count);
    // The old lists stay in m_items, but with a count of 0 neither blockBytes nor save writes any
    // of them.
    if (count < 1) {
        r.bookMarkCount = 0;
        return true;
    }
    DecorationItems items;
    for (qint32 i = 1; i <= count; ++i) {
        const QString entry = coffrel::vbTrim(getIniValue(QStringLiteral("装饰图片") + QString::number(i)));
        if (entry.isEmpty())
            continue;
        const QStringList f = entry.split(QLatin1Char(','));
        // Exactly six parts are required; other entries are passed over without failing the load.
        // A part that should be a number but is not converts to 0.
        if (f.size() != 6)
            continue;
        QString file = coffrel::vbTrim(f[0]);
        if (!isNumber(file))
            file = resolveUnder(file, QStringLiteral("bookmarkPics/"));
        // All six lists grow together, so one index always means the same item in each.
        items.src << file;
        items.gs << coffrel::vbTrim(f[1]);
        items.x << f[2].trimmed().toDouble();
        items.y << f[3].trimmed().toDouble();
        items.ratio << f[4].trimmed().toFloat();
        items.angle << f[5].trimmed().toDouble();
    }
    m_items = items;
    // The count is taken from the items accepted, not from the stored number: with 3 stored and
    // entry 2 empty it becomes 2, and the next save numbers them 1 and 2.
    r.bookMarkCount = qint32(items.count());
    return true;
}
