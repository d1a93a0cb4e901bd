/*
 * Turns a menu key, which is the menu's caption, into a change of the canvas, a text box, a frame,
 * the picture or its decorations. An entry point answers true once it has recognised the key, even
 * when the user cancels or the target is null, so the caller knows not to look further. Keys that
 * open a picker first store a select mode; picks reported while it is open come back through
 * fileReported() or idReported(), which use that mode to change the canvas or picture given to
 * init(). For most of these keys the final choice is then written again to the entry point's own
 * target.
 */
#include "pictures/CpubMenuProcess.h"

#include <QColor>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "composer/PictureObject.h"
#include "drawing/ColorPack.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"
#include "viewers/ViewerWindows.h"

namespace coffrel::pictures {

// Reads the number at the start of an answer and ignores what follows. White space is removed
// everywhere first, so "1 2.5px" gives 12.5. Text that starts with no number gives 0, which the
// callers then clamp or test against their range.
double leadingNumber(const QString& text)
{
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(0).toDouble();
    // An overflowing answer such as 1e999 converts to infinity and becomes 0 here, so callers only
    // ever clamp finite values.
    return std::isfinite(v) ? v : 0;
}

// The whole trimmed text must be a number: "12" passes, "12px" does not. On failure `out` keeps
// its former value, so callers test the result before using it.
bool strictNumber(const QString& text, double& out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Uses the same 3.14 as radiansOf(), which makes the two exact opposites: 90 degrees are stored as
// 1.57 and shown as 90 again. Changing the constant in one of them alone would make askAngle()
// show another angle than the one typed.
double degreesOf(double radians)
{
    return radians * 180 / 3.14;
}

double radiansOf(double degrees)
{
    return degrees * 3.14 / 180;
}

namespace {

const QString inputTitle = QStringLiteral("输入");

// A prompt's answer; nullopt when cancelled.
std::optional<QString> ask(const QString& prompt, const QString& defaultText)
{
    return Dialogs::inputBox(prompt, inputTitle, defaultText);
}

// A non-empty answer (cancelled and empty answers change nothing).
std::optional<QString> askFilled(const QString& prompt, const QString& defaultText)
{
    std::optional<QString> a = ask(prompt, defaultText);
    if (!a || a->isEmpty())
        return std::nullopt;
    return a;
}

// Default formatting keeps six significant digits, so 0.123456789 is offered as 0.123457, and
// confirming the unchanged prompt stores that shorter value.
QString num(double v)
{
    return QString::number(v);
}

QColor toQColor(qint32 c)
{
    return QColor(colorRed(c), colorGreen(c), colorBlue(c));
}

std::optional<qint32> askColour(const QString& title, qint32 start)
{
    const QVariant v = Dialogs::colour(title, toQColor(start));
    if (!v.isValid())
        return std::nullopt;
    const QColor c = v.value<QColor>();
    // Packs red in the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255 +
    // 128 * 256 = 33023. The alpha of the chosen colour is dropped.
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The file has to exist as well as be of a picture kind, so a remembered path whose file has since
// been deleted does not count.
bool isPictureFile(const QString& f)
{
    return !f.isEmpty() && QFileInfo(f).isFile() && fileKinds().isPictureFile(f);
}

// The current file when it is a picture file, else the named folder under the program folder.
QString startAt(const QString& current, const char* folder)
{
    // The folder name is appended directly, so appFolder has to end with its separator. The result
    // may be a file or a folder; pickPictureFile() accepts both.
    return isPictureFile(current) ? current : appFolder + QString::fromUtf8(folder);
}

// The wallpaper id kept in a view settings record, used as the place where a picker starts. A
// record outside 0 to viewSettingsSlots - 1 gives 0 instead of reading past the table.
qint32 recordWallpaper(qint32 record)
{
    return record >= 0 && record < viewSettingsSlots ? viewSettings[size_t(record)].wallpaperId : 0;
}

// Three colours, the length askGradientColors() also produces, so both kinds of gradient reach the
// canvas in the same form.
QVector<qint32> randomColours()
{
    return {modGDIPlus::randomColor(255), modGDIPlus::randomColor(255), modGDIPlus::randomColor(255)};
}

bool within(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

// Tells a tile id from a file path where one property may hold either. The number 12 and the text
// "12" both count as numbers; a path or an invalid value does not.
bool isNumber(const QVariant& v)
{
    double d = 0;
    return v.isValid() && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                           v.typeId() == QMetaType::Double || strictNumber(v.toString(), d));
}

// An angle asked in whole degrees (the answer strictly a number), given back in radians; nullopt when cancelled,
// empty or no number.
std::optional<double> askAngle(const QString& prompt, double radians)
{
    double deg = 0;
    // The angle is offered in whole degrees, so confirming the default can move it slightly: 0.5
    // radians is shown as 29 and comes back as about 0.506.
    const auto a = askFilled(prompt, QString::number(std::lround(degreesOf(radians))));
    if (!a || !strictNumber(*a, deg))
        return std::nullopt;
    return radiansOf(deg);
}

// The leading number of a non-empty answer when it lies inside lo..hi; nullopt otherwise.
std::optional<double> askWithin(const QString& prompt, double current, double lo, double hi)
{
    const auto a = askFilled(prompt, num(current));
    if (!a)
        return std::nullopt;
    const double v = leadingNumber(*a);
    // An answer outside the range is dropped, not clamped, so the setting stays as it was. Both
    // ends belong to the range. Text without a number counts as 0 and is then judged like any
    // other value.
    return within(v, lo, hi) ? std::optional<double>(v) : std::nullopt;
}

// The three control-point keys of a picture or of a decoration layer, with their prompts: the size (5 to 100) and
// the opacity (0.1 to 1) read from the leading number, the colour from the colour dialog.
struct PointKeys {
    const char* size;
    const char* sizePrompt;
    const char* colour;
    const char* colourTitle;
    const char* alpha;
    const char* alphaPrompt;
};

// These key captions also stand in pictureKeys, and those of decorationPoints in decorationKeys.
// Both places have to agree, because picture() and decorationKey() reject an unlisted key before
// controlPointKey() sees it.
constexpr PointKeys picturePoints{"图片控制点大小",   "请输入图片控制点大小（5--100）",
                                  "图片控制点颜色",   "请选择图片控制点颜色",
                                  "图片控制点透明度", "请输入图片控制点透明度（0.1--1）"};
constexpr PointKeys decorationPoints{"装饰物控制点大小",   "请输入装饰物控制点大小(半径）",
                                     "装饰物控制点颜色",   "请选择装饰物控制点颜色",
                                     "装饰物控制点透明度", "请输入装饰物控制点透明度（0.1--1）"};

// Runs one of the three keys on `points`: a change is given to every point, then `redraw` shows it. False for any
// other key.
bool controlPointKey(MenuControlPoints& points, const PointKeys& keys, const QString& key,
                     const std::function<void()>& redraw)
{
    if (key == QString::fromUtf8(keys.size)) {
        // The range 5 to 100 holds for decorations too, although their prompt does not mention it.
        const std::optional<double> r = askWithin(QString::fromUtf8(keys.sizePrompt), points.cpRadius(), 5, 100);
        if (!r)
            return true;
        points.setCpRadius(*r);
    } else if (key == QString::fromUtf8(keys.alpha)) {
        const std::optional<double> a = askWithin(QString::fromUtf8(keys.alphaPrompt), points.cpAlpha(), 0.1, 1);
        if (!a)
            return true;
        points.setCpAlpha(*a);
    } else if (key == QString::fromUtf8(keys.colour)) {
        const std::optional<qint32> c = askColour(QString::fromUtf8(keys.colourTitle), points.cpColor());
        if (!c)
            return true;
        points.setCpColor(*c);
    } else {
        // False tells the caller to go on with its own keys. A cancelled or unusable answer
        // returned true above, as the key itself was recognised.
        return false;
    }
    // Reached only after a new value was stored; the early returns above leave both the points and
    // the display untouched.
    points.resetCPparam();
    redraw();
    return true;
}

// Taking the array by reference lets the compiler deduce its length, so a key table can grow
// without a count to maintain. The comparison is exact, including case.
template <size_t N>
bool oneOf(const QString& key, const char* const (&keys)[N])
{
    return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return key == QString::fromUtf8(k); });
}

// The gate for textBox(): a key missing here is answered with false before its branch is reached,
// and a key listed here without a branch is answered with true and does nothing. A new key
// therefore needs both.
const char* const textKeys[] = {"修改现行文字", "文字字体",       "文字颜色",     "文字底色",
                                "文字边框颜色", "文字边框宽度",   "底色透明度",   "文字是否竖排",
                                "文字是否居中", "是否随图滚动",   "文字框倾斜角度", "文字放大缩小",
                                "文字行间距",   "文字列间距",     "文字加阴影",   "文字艺术化"};

// The gate for decorationKey(), used by both decoration entry points. The three control-point
// captions at the end are served by controlPointKey(), the others by branches of their own.
const char* const decorationKeys[] = {
    "删除所有装饰图片", "添加图片装饰",   "添加图块装饰",     "所选装饰至顶层",   "所选装饰至底层",
    "所选装饰至上一层", "所选装饰至下一层", "装饰物重定位",     "删除所选装饰",     "装饰物与图片换层",
    "装饰物滚动与否",   "装饰物倾斜角度", "装饰物透明度",     "装饰物显示比率",   "装饰物控制点大小",
    "装饰物控制点颜色", "装饰物控制点透明度"};

// The gate for picture(). The three control-point captions go to controlPointKey(); each of the
// others has a branch in picture().
const char* const pictureKeys[] = {"图片透明度", "图片背景透明度", "图片与背景融合", "叠加图片",
                                   "叠加图片xor", "叠加图块",     "取消叠加",       "图片控制点大小",
                                   "图片控制点颜色", "图片控制点透明度"};

// The batch keys by conversion code (the converter asks for the folder with the code's own prompt).
const char* const batchKeys[] = {"resetPNGfile",  "resetJPGfile",  "jps转换到png",       "png转换到jps",      "jpg转换到png",
                                 "png转换到jpng", "jpg转换到jpng", "剪除图片下端水印条", "剪除图片上端水印条"};

}  // namespace

CpubMenuProcess::CpubMenuProcess() = default;
CpubMenuProcess::~CpubMenuProcess() = default;

// These are the targets for picks reported while a picker is open. The entry points write the
// final choice to the picture passed to them, so that has to be the same picture if preview and
// result are to land together. Either may be null; the matching apply method then declines the
// pick.
void CpubMenuProcess::init(MenuCanvas* canvas, MenuPicture* picture)
{
    m_canvas = canvas;
    m_picture = picture;
}

void CpubMenuProcess::raiseUpdate(int what)
{
    if (wandUpdate)
        wandUpdate(what);
}

// The member steers the reports of an open picker, and the caller's variable is kept equal to it.
// Call this before opening the picker, since reports arrive while it is still open and would
// otherwise be judged by the old mode.
void CpubMenuProcess::setMode(qint32& callers, qint32 mode)
{
    m_selectMode = mode;
    callers = mode;
}

// ---- picks ---------------------------------------------------------------------------------------------------

bool CpubMenuProcess::fileReported(const QString& file)
{
    // The canvas is asked first and the picture only if the canvas declines, so one report changes
    // at most one of them. A pick nobody takes goes to showFileID, whose answer is passed back to
    // the picker; a pick that was applied answers false.
    if (applyToCanvas(file) || applyToPicture(file))
        return false;
    return showFileID ? showFileID(file) : false;
}

// The counterpart for tile ids: canvas, then picture, then the IDseleced callback if one is set.
void CpubMenuProcess::idReported(qint32 id)
{
    if (applyToCanvas(id) || applyToPicture(id))
        return;
    if (IDseleced)
        IDseleced(id);
}

// Returns the final choice, or an empty string when there is none. Picks made on the way have by
// then been applied through fileReported(), so a caller that wants only those can ignore the
// result.
QString CpubMenuProcess::pickPictureFile(const QString& title, const QString& start)
{
    const QFileInfo fi(start);
    // `start` may name the picture in use; the picker then opens in the folder that holds it.
    const QString folder = fi.isFile() ? fi.absolutePath() : start;
    if (ThumbnailPicker* picker = provided<ThumbnailPicker>())
        return picker->pickFile(title, folder, [this](const QString& f) { return fileReported(f); });
    // Without the thumbnail window the file dialog picks; its one choice is reported as the window would.
    const QString f = Dialogs::openFileName(title, folder,
                                            QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif *.jps *.jpng)"));
    // The report is needed even though the name is also returned: adding a picture decoration
    // relies on the report alone and ignores the return value.
    if (!f.isEmpty())
        fileReported(f);
    return f;
}

// Returns 0 both for a cancelled pick and for a missing picker, so callers treat 0 as "change
// nothing". The missing picker is also announced through showMsg.
qint32 CpubMenuProcess::pickWallpaperId(qint32 startId)
{
    WallpaperPicker* picker = provided<WallpaperPicker>();
    if (!picker) {
        if (showMsg)
            showMsg(QStringLiteral("墙纸选择窗口不可用。"));
        return 0;
    }
    return picker->pick(startId, [this](qint32 id) { idReported(id); }).value_or(0);
}

// True means the pick is used up and must not be offered to the picture or the callbacks. Fill
// kind 6 takes a file path and kind 5 a tile id, the same pairs windowBackground() writes for the
// final choice.
bool CpubMenuProcess::applyToCanvas(const QVariant& src)
{
    if (!m_canvas)
        return false;
    switch (m_selectMode) {
        case pickBackPicture:
            m_canvas->setBackFill(6, src.toString());
            break;
        case pickBackTile:
            m_canvas->setBackFill(5, src.toInt());
            break;
        case pickBorderTile:
            if (src.toInt() <= 0)
                return true;  // taken, nothing changes
            m_canvas->setBorderFill(5, src.toInt());
            break;
        case pickBorderPicture:
            m_canvas->setBorderFill(6, src.toString());
            break;
        default:
            // Modes that do not concern the canvas leave here, before the redraw, so a pick for
            // the picture costs no repaint of the canvas.
            return false;
    }
    m_canvas->redraw(false);
    return true;
}

// Applies a reported pick to the picture from init() and announces it through wandUpdate. False
// leaves the pick to the callbacks, and then no update is raised.
bool CpubMenuProcess::applyToPicture(const QVariant& src)
{
    MenuPicture* p = m_picture;
    if (!p)
        return false;
    // The value handed to wandUpdate: 2 unless a case below lowers it to 1, as the frame tile,
    // overlay tile and decoration tile do.
    int update = 2;
    switch (m_selectMode) {
        case pickFramePicture:
            p->border()->setPicSrc(src.toString());
            p->border()->setStyle(6);
            break;
        case pickFrameTile:
            p->border()->setPicSrc(src.toInt());
            // Style 11 is the curved frame, set together with a curve mode in frameLayerKey(). Its
            // tile becomes the filling of the curve; setting style 5 here would replace the curve
            // by a plain tiled frame.
            if (p->border()->style() == 11)
                p->border()->setBorderFillType(0);
            else
                p->border()->setStyle(5);
            update = 1;
            break;
        case pickFrameBackTile:
            p->borderBack()->setPicSrc(src.toInt());
            p->borderBack()->setStyle(5);
            break;
        case pickFrameBackPicture:
            p->borderBack()->setPicSrc(src.toString());
            p->borderBack()->setStyle(6);
            break;
        case pickOverlayPicture:
            p->setCombinedPicOP(999);
            p->setCombinedBackPic(src.toString());
            break;
        case pickOverlayTile:
            // The tile id is stored as text in the property that otherwise holds a file path. That
            // is why picture() tests it with isNumber() before using it as a path.
            p->setCombinedBackPic(QString::number(src.toInt()));
            p->setCombinedPicOP(999);
            update = 1;
            break;
        case pickDecorationPicture: {
            const QString f = src.toString();
            // A decoration that could not be added counts as not taken, so the file is passed on
            // to showFileID and no update is raised.
            if (!p->addDecoration(f, QFileInfo(f).suffix().toLower()))
                return false;
            break;
        }
        case pickDecorationTile: {
            const qint32 id = src.toInt();
            SkinPictureStore* skins = skinLibrary();
            // Without a skin library the format is passed as an empty string, and addDecoration()
            // decides whether the tile can still be added.
            if (!p->addDecoration(QString::number(id), skins ? skins->pictureFormat(id) : QString()))
                return false;
            update = 1;
            break;
        }
        default:
            return false;
    }
    raiseUpdate(update);
    return true;
}

// Index 0 is the start colour, 2 the end colour, and 1 a fresh random colour between them. The
// list is altered even when the user cancels, so callers pass a copy and throw it away on false.
bool CpubMenuProcess::askGradientColors(QVector<qint32>& colours)
{
    // The current gradient may hold fewer than three colours; growing the list fills the new
    // places with 0, which the dialogs then offer as the starting colour.
    colours.resize(3);
    colours[1] = modGDIPlus::randomColor(255);
    const std::optional<qint32> start = askColour(QStringLiteral("请选暂变色开始颜色"), colours[0]);
    if (!start)
        return false;
    colours[0] = *start;
    const std::optional<qint32> end = askColour(QStringLiteral("请选暂变色结束颜色"), colours[2]);
    if (!end)
        return false;
    colours[2] = *end;
    return true;
}

// ---- canvas background -------------------------------------------------------------------------------------

bool CpubMenuProcess::windowBackground(qint32& selectMode, const QString& key, qint32)
{
    // Forgets the mode of an earlier key, so that a report arriving now is not applied to the
    // target chosen back then. Branches that open a picker set it anew.
    m_selectMode = pickNone;
    MenuCanvas* c = m_canvas;
    struct Fill {
        const char* key;
        int kind;
        int from;  // 0 the canvas's gradient, 1 random colours, 2 the random tile or picture
        bool border;
    };
    // The same kind number can stand for background and border; the last column selects which of
    // the two is written. A kind that asks for colours and its random variant may have different
    // numbers, as with 13 and 19 for the round gradient.
    static const Fill fills[] = {
        {"暂变色背景", 12, 0, false},       {"暂变色圆背景", 13, 0, false},       {"暂变色斜纹背景", 14, 0, false},
        {"暂变色条块背景", 15, 0, false},   {"暂变色背景随机", 12, 1, false},     {"暂变色圆背景随机", 19, 1, false},
        {"暂变色斜纹背景随机", 20, 1, false}, {"暂变色条块背景随机", 16, 1, false}, {"背景图块随机", 18, 2, false},
        {"背景图片随机", 21, 2, false},     {"暂变色边框", 12, 0, true},          {"暂变色斜纹边框", 14, 0, true},
        {"暂变色边框随机", 17, 1, true},    {"暂变色斜纹边框随机", 20, 1, true},  {"背景边框图块随机", 18, 2, true},
        {"背景边框图片随机", 21, 2, true},
    };
    for (const Fill& f : fills) {
        if (key != QString::fromUtf8(f.key))
            continue;
        if (!c)
            return true;
        const auto write = [&](const QVariant& src) {
            f.border ? c->setBorderFill(f.kind, src) : c->setBackFill(f.kind, src);
        };
        // A random tile or picture has no source to hand over, so an empty value is written with
        // the kind, and the canvas then rebuilds that fill and repaints its back before the common
        // redraw.
        if (f.from == 2) {
            write(QVariant());
            f.border ? c->rebuildBorderFill() : c->rebuildBackFill();
            c->paintBack();
        } else if (f.from == 1) {
            write(QVariant::fromValue(randomColours()));
        } else {
            // Works on a copy, so cancelling either colour dialog leaves the canvas with its old
            // gradient.
            QVector<qint32> g = f.border ? c->borderGradient() : c->backGradient();
            if (!askGradientColors(g))
                return true;
            write(QVariant::fromValue(g));
        }
        c->redraw(false);
        return true;
    }

    static const char* const keys[] = {"黑色背景", "彩色背景", "背景图块", "背景图片", "背景透明度",
                                       "背景图片自动调整", "背景边框宽度", "背景边框彩色", "背景边框图块",
                                       "背景边框图片"};
    if (!oneOf(key, keys))
        return false;
    // Tested after the key lookup, so a missing canvas still yields true for the keys that belong
    // here and false for the others.
    if (!c)
        return true;
    if (key == QStringLiteral("黑色背景")) {
        // Black is the single-colour fill, kind 4, with colour 0, so the plain colour key can
        // change it afterwards.
        c->setBackFill(4, 0);
        c->redraw(false);
    } else if (key == QStringLiteral("彩色背景") || key == QStringLiteral("背景边框彩色")) {
        const bool border = key == QStringLiteral("背景边框彩色");
        const std::optional<qint32> colour =
            askColour(QStringLiteral("请选背景颜色"), border ? c->borderColor() : c->backFillColor());
        if (!colour)
            return true;
        border ? c->setBorderFill(4, *colour) : c->setBackFill(4, *colour);
        c->redraw(false);
    } else if (key == QStringLiteral("背景图块")) {
        setMode(selectMode, pickBackTile);
        const qint32 id = pickWallpaperId(c->backTileId());
        // Any id but 0 is accepted for the background, while the border below takes only positive
        // ids. applyToCanvas() draws the same distinction for picks reported while the picker is
        // open.
        if (id != 0) {
            c->setBackFill(5, id);
            c->redraw(false);
        }
    } else if (key == QStringLiteral("背景边框图块")) {
        setMode(selectMode, pickBorderTile);
        const qint32 id = pickWallpaperId(c->borderTileId());
        if (id > 0) {
            c->setBorderFill(5, id);
            c->redraw(false);
        }
    } else if (key == QStringLiteral("背景图片") || key == QStringLiteral("背景边框图片")) {
        const bool border = key == QStringLiteral("背景边框图片");
        // One branch serves background and border; the mode has to match the target written below,
        // or the preview would change one and the final choice the other.
        setMode(selectMode, border ? pickBorderPicture : pickBackPicture);
        const QString f = pickPictureFile(
            border ? QStringLiteral("请选择一个图片作为背景边框图片") : QStringLiteral("请选择一个图片作为背景图片"),
            startAt(border ? c->borderPicFile() : c->backPicFile(), "背景图片"));
        if (!f.isEmpty()) {
            border ? c->setBorderFill(6, f) : c->setBackFill(6, f);
            c->redraw(false);
        }
    } else if (key == QStringLiteral("背景透明度")) {
        if (const auto a = askFilled(QStringLiteral("请输入背景透明度（0.1--1）"), num(c->backAlpha()))) {
            // The leading number is enough here and is pulled into the permitted range: with an
            // upper limit of 1, an answer of 5 gives 1. Text without a number enters the clamp as
            // 0.
            c->setBackAlpha(std::clamp(leadingNumber(*a), minBackAlpha, maxBackAlpha));
            c->paintBack();
            c->redraw(false);
        }
    } else if (key == QStringLiteral("背景图片自动调整")) {
        c->setBackAutoFit(!c->backAutoFit());
        c->applyBackSettings(true);
    } else if (key == QStringLiteral("背景边框宽度")) {
        double w = 0;
        const auto a = askFilled(QStringLiteral("请输入背景边框宽度（单位为像素点）"), num(c->borderWidth()));
        // Unlike the opacity above, the width must be a number throughout: "12px" changes nothing.
        // A valid number is then clamped, so a negative width becomes 0.
        if (a && strictNumber(*a, w)) {
            c->setBorderWidth(std::clamp(w, 0.0, maxBackBorderWidth));
            c->applyBackSettings(false);
        }
    }
    return true;
}

// ---- text boxes ----------------------------------------------------------------------------------------------

bool CpubMenuProcess::textBox(MenuTextBox* b, const QString& key, qint32 record)
{
    if (!oneOf(key, textKeys))
        return false;
    if (!b)
        return true;
    // Shared by the plain colour keys: the setter is passed in, and reSetSrf() runs only after a
    // colour was really chosen, so cancelling costs no new rendering.
    const auto colourKey = [&](const char* title, qint32 current, const std::function<void(qint32)>& set) {
        if (const auto c = askColour(QString::fromUtf8(title), current)) {
            set(*c);
            b->reSetSrf();
        }
    };
    // A whole number read from the leading number, taken inside lo..hi.
    const auto wholeKey = [&](const QString& prompt, qint32 current, qint32 lo, qint32 hi,
                              const std::function<void(qint32)>& set) {
        if (const auto a = askFilled(prompt, QString::number(current))) {
            // Numbers outside lo..hi are ignored, not clamped. For the border width, 0 to 50,
            // "12px" is read as 12 and stored, while "60" leaves the width unchanged.
            const int v = roundInt(leadingNumber(*a));
            if (v >= lo && v <= hi) {
                set(v);
                b->reSetSrf();
            }
        }
    };
    if (key == QStringLiteral("修改现行文字")) {
        // Cancel keeps the text; an empty answer empties the box.
        if (const auto a = ask(QStringLiteral("请输入要显示的文字"), b->text())) {
            b->setText(*a);
            b->reSetSrf();
        }
    } else if (key == QStringLiteral("文字字体")) {
        const QVariant f = Dialogs::font(QStringLiteral("请选择文字字体"), b->font());
        if (f.isValid()) {
            b->setFont(f.value<QFont>());
            b->reSetSrf();
        }
    } else if (key == QStringLiteral("文字颜色")) {
        colourKey("请选择文字颜色", b->foreColor(), [b](qint32 c) { b->setForeColor(c); });
    } else if (key == QStringLiteral("文字底色")) {
        colourKey("请选择文字底色", b->backColor(), [b](qint32 c) { b->setBackColor(c); });
    } else if (key == QStringLiteral("文字边框颜色")) {
        colourKey("请选择文字边框颜色", b->borderColor(), [b](qint32 c) { b->setBorderColor(c); });
    } else if (key == QStringLiteral("文字边框宽度")) {
        wholeKey(QStringLiteral("请输入文字边框宽度（0--50（单位为像素））"), b->borderWidth(), 0, 50,
                 [b](qint32 v) { b->setBorderWidth(v); });
    } else if (key == QStringLiteral("底色透明度")) {
        // Accepts 0 to 1 and drops anything else, so an answer of 1.5 keeps the present opacity
        // where a clamp would have made it 1.
        if (const auto v = askWithin(QStringLiteral("请输入文字底色透明度（0--1）"), b->alpha(), 0, 1)) {
            b->setAlpha(*v);
            b->reSetSrf();
        }
    } else if (key == QStringLiteral("文字是否竖排")) {
        b->setVertical(!b->vertical());
        b->reSetSrf();
    } else if (key == QStringLiteral("文字是否居中")) {
        b->setLefted(!b->lefted());
        b->reSetSrf();
    } else if (key == QStringLiteral("是否随图滚动")) {
        b->setRotated(!b->rotated());
    } else if (key == QStringLiteral("文字框倾斜角度")) {
        if (const auto a = askAngle(QStringLiteral("请输入文字框倾斜角度"), b->angleDraw()))
            b->setAngleDraw(*a);
    } else if (key == QStringLiteral("文字放大缩小")) {
        double r = 0;
        // The ratio is offered with two decimals, so confirming an unchanged 1.2345 stores 1.23.
        // The answer must be a number throughout; "2x" is ignored.
        const auto a = askFilled(QStringLiteral("请输入文字放大缩小比率"), QString::number(b->ratio(), 'f', 2));
        if (a && strictNumber(*a, r))
            b->setRatio(r);
    } else if (key == QStringLiteral("文字行间距")) {
        wholeKey(QStringLiteral("请输入文字行间距（0--30（单位为像素））"), b->colSkip(), 0, 30,
                 [b](qint32 v) { b->setColSkip(v); });
    } else if (key == QStringLiteral("文字列间距")) {
        wholeKey(QStringLiteral("请输入文字列间距（0--30（单位为像素））"), b->rowSkip(), 0, 30,
                 [b](qint32 v) { b->setRowSkip(v); });
    } else if (key == QStringLiteral("文字加阴影")) {
        b->setTextShadow(!b->textShadow());
        if (b->textShadow()) {
            // Cancelled: the shadow stays on and nothing is rendered.
            if (const auto c = askColour(QStringLiteral("请选择文字阴影颜色"), b->textShadowColor())) {
                b->setTextShadowColor(*c);
                b->reSetSrf();
            }
        } else {
            // Switching the shadow off needs no colour, so the text is rendered again at once.
            b->reSetSrf();
        }
    } else if (key == QStringLiteral("文字艺术化")) {
        // The picker starts at the wallpaper of the given view settings record, or at 0 for a
        // record outside the table. An answer of 0 means nothing was chosen and the text keeps its
        // look.
        const qint32 id = pickWallpaperId(recordWallpaper(record));
        if (id != 0)
            b->artDraw(id);
    }
    return true;
}

// ---- frames --------------------------------------------------------------------------------------------------

bool CpubMenuProcess::frame(MenuPicture* pic, qint32& selectMode, const QString& key, qint32)
{
    // Clearing the mode before the key is looked at means that a key which opens no picker also
    // ends an earlier pick.
    m_selectMode = pickNone;
    return frameLayerKey(pic, pic ? pic->border() : nullptr, selectMode, key);
}

// Looks the key up in one table after another and lastly in `others`, whose keys have branches of
// their own. The tables are searched even without a picture, so that the answer depends on the key
// alone.
bool CpubMenuProcess::frameLayerKey(MenuPicture* pic, MenuFrameLayer*, qint32& selectMode, const QString& key)
{
    // Styles set alone (random styles and "no frame"), on the frame or on its background.
    struct StyleRow {
        // `back` selects the layer behind the frame instead of the frame itself; the style numbers
        // are used for both layers.
        const char* key;
        qint32 style;
        bool back;
    };
    static const StyleRow styles[] = {
        {"无相框", 3, false},           {"彩色随机相框", 22, false},     {"图块随机相框", 18, false},
        {"图片随机相框", 21, false},    {"暂变色随机相框", 17, false},   {"暂变色斜纹随机相框", 20, false},
        {"暂变色条随机相框", 16, false}, {"无相框背景", 3, true},        {"相框背景暂变色随机", 17, true},
        {"相框背景暂变色条纹随机", 20, true}, {"相框暂变色圆背景随机", 19, true}, {"相框背景暂变色条块随机", 16, true},
    };
    // These need two colours from the user before the style is set, which keeps them apart from
    // the random styles above.
    static const StyleRow gradients[] = {
        {"暂变色相框", 12, false},       {"暂变色斜纹相框", 14, false},     {"暂变色条相框", 15, false},
        {"相框背景暂变色", 12, true},    {"相框背景暂变色条纹", 14, true},  {"相框暂变色圆背景", 13, true},
        {"相框背景暂变色条块", 15, true},
    };
    struct ColourRow {
        const char* key;
        const char* title;
        qint32 style;
        bool back;
    };
    static const ColourRow colours[] = {
        {"相框颜色", "请选择彩色相框颜色", 4, false},
        {"彩色线性相框", "请选择彩色线性相框颜色", 9, false},
        {"彩色圆线相框", "请选择彩色圆线相框颜色", 10, false},
        {"相框背景彩色", "请选择相框背景彩色", 4, true},
    };
    // The position in this list is the curve mode: "曲线相框_样条" stands at index 2 and calls
    // setCurveMode(2). Reordering the names would make menu entries draw other shapes.
    static const char* const curves[] = {"曲线相框_圆",      "曲线相框_椭圆",    "曲线相框_样条",
                                         "曲线相框_五角星",  "曲线相框_多边形1", "曲线相框_多边形2",
                                         "曲线相框_多边形3", "曲线相框_多边形4", "曲线相框_多边形5"};
    struct FillRow {
        const char* key;
        qint32 fill;
    };
    // Two captions share fill 2. Fill 0 is the tile filling, the value a tile pick also sets when
    // the frame is a curve.
    static const FillRow fills[] = {
        {"曲线填充彩色", 1}, {"曲线填充图块", 0}, {"曲线填充暂变色", 2}, {"曲线填充其他", 2}};
    static const char* const others[] = {"相框是否固定", "相框是否加阴影", "相框透明度", "相框宽度", "相框图片",
                                         "相框图块",     "样条曲线设计",   "相框背景透明度", "相框背景图片",
                                         "相框背景图块"};

    // Dereferences `pic`, so it may be called only after a null test, as every use below does.
    const auto layerOf = [&](bool back) { return back ? pic->borderBack() : pic->border(); };
    for (const StyleRow& r : styles)
        if (key == QString::fromUtf8(r.key)) {
            if (pic)
                layerOf(r.back)->setStyle(r.style);
            return true;
        }
    for (const StyleRow& r : gradients)
        if (key == QString::fromUtf8(r.key)) {
            if (!pic)
                return true;
            MenuFrameLayer* l = layerOf(r.back);
            QVector<qint32> g = l->gradientColor();
            if (askGradientColors(g)) {
                // The colours are stored before the style that draws with them. With a cancelled
                // dialog neither is touched, and the frame keeps its old source and style as a
                // pair.
                l->setPicSrc(QVariant::fromValue(g));
                l->setStyle(r.style);
            }
            return true;
        }
    for (const ColourRow& r : colours)
        if (key == QString::fromUtf8(r.key)) {
            if (!pic)
                return true;
            MenuFrameLayer* l = layerOf(r.back);
            if (const auto c = askColour(QString::fromUtf8(r.title), l->color())) {
                l->setPicSrc(*c);
                l->setStyle(r.style);
            }
            return true;
        }
    for (size_t shape = 0; shape < std::size(curves); ++shape)
        if (key == QString::fromUtf8(curves[shape])) {
            if (pic) {
                // The shape is stored first and style 11 second, so the shape is already in place
                // when the style becomes the curved one.
                pic->border()->setCurveMode(qint32(shape));
                pic->border()->setStyle(11);
            }
            return true;
        }
    for (const FillRow& r : fills)
        if (key == QString::fromUtf8(r.key)) {
            if (pic)
                pic->border()->setBorderFillType(r.fill);
            return true;
        }
    if (!oneOf(key, others))
        return false;
    if (!pic)
        return true;
    MenuFrameLayer* border = pic->border();
    MenuFrameLayer* back = pic->borderBack();
    if (key == QStringLiteral("相框是否固定")) {
        pic->setFixSize(!pic->fixSize());
    } else if (key == QStringLiteral("相框是否加阴影")) {
        // Switching the shadow on requires a colour: cancelling leaves it off. The text box shadow
        // differs here, as it stays on after a cancelled colour dialog.
        if (!border->shadowIt()) {
            if (const auto c = askColour(QStringLiteral("请选择相框阴影彩色"), border->shadowColor())) {
                border->setShadowColor(*c);
                border->setShadowIt(true);
            }
        } else {
            border->setShadowIt(false);
        }
    } else if (key == QStringLiteral("相框透明度") || key == QStringLiteral("相框背景透明度")) {
        // One branch for both layers; the prompt and the layer have to be chosen by the same test.
        // Numbers outside 0 to maxLayerAlpha are moved to the nearer end.
        const bool isBack = key == QStringLiteral("相框背景透明度");
        MenuFrameLayer* l = isBack ? back : border;
        const QString prompt = isBack ? QStringLiteral("请输相框背景透明度（0--1）") : QStringLiteral("请输入相框透明度（0--1）");
        if (const auto a = askFilled(prompt, num(l->alpha())))
            l->setAlpha(std::clamp(leadingNumber(*a), 0.0, maxLayerAlpha));
    } else if (key == QStringLiteral("相框宽度")) {
        double w = 0;
        const auto a = askFilled(QStringLiteral("请输入相框宽度（单位为像素点）"), QString::number(border->borderWidth()));
        // The answer must be a whole number or decimal without a unit. It is made an integer first
        // and clamped after that, so the stored width lies within 0 to maxFrameWidth.
        if (a && strictNumber(*a, w))
            border->setBorderWidth(std::clamp(roundInt(w), 0, maxFrameWidth));
    } else if (key == QStringLiteral("相框图片")) {
        setMode(selectMode, pickFramePicture);
        const QString f = pickPictureFile(QStringLiteral("请选择一个图片作为相框"), startAt(border->picFile(), "相框图片"));
        if (!f.isEmpty()) {
            border->setPicSrc(f);
            border->setStyle(6);
        }
    } else if (key == QStringLiteral("相框图块")) {
        setMode(selectMode, pickFrameTile);
        // A frame without a wallpaper id of its own (none could be drawn for it) starts the picker at 12.
        const qint32 id = pickWallpaperId(border->picWid() >= 1 ? border->picWid() : 12);
        if (id >= 1) {
            border->setPicSrc(id);
            // Repeats the rule applyToPicture() uses for previews: a curved frame keeps its curve
            // and takes the tile as filling. The two places have to stay alike, or the confirmed
            // frame would differ from the previewed one.
            if (border->style() == 11)
                border->setBorderFillType(0);
            else
                border->setStyle(5);
        }
    } else if (key == QStringLiteral("样条曲线设计")) {
        // Only a non-empty result of the spline editor leads to a refresh; after an empty one the
        // picture is left as it stands.
        if (!border->editSpline().isEmpty())
            pic->refresh(false);
    } else if (key == QStringLiteral("相框背景图片")) {
        setMode(selectMode, pickFrameBackPicture);
        const QString f =
            pickPictureFile(QStringLiteral("请选择一个图片作为背景图片"), startAt(back->picFile(), "背景图片"));
        if (!f.isEmpty()) {
            back->setPicSrc(f);
            back->setStyle(6);
        }
    } else if (key == QStringLiteral("相框背景图块")) {
        setMode(selectMode, pickFrameBackTile);
        const QVariant src = back->picSrc();
        // The source of the layer may be a tile id, a path or a list of colours. Only a value that
        // reads as a number can serve as the picker's starting tile; otherwise the layer's own
        // picWid() is used.
        const qint32 id = pickWallpaperId(isNumber(src) ? roundInt(src.toDouble()) : back->picWid());
        if (id != 0) {
            back->setPicSrc(id);
            back->setStyle(5);
        }
    }
    return true;
}

// ---- the picture itself ----------------------------------------------------------------------------------------

bool CpubMenuProcess::picture(MenuPicture* p, qint32& selectMode, const QString& key)
{
    m_selectMode = pickNone;
    // An empty key counts as dealt with, although it stands in no table, so the caller does not
    // pass it on.
    if (key.isEmpty())
        return true;
    if (!oneOf(key, pictureKeys))
        return false;
    if (!p)
        return true;
    // Takes the three control-point keys first; false means that the key is one of those handled
    // below. The refresh is handed over as a function because decorations redraw by another route.
    if (controlPointKey(*p, picturePoints, key, [p] { p->refresh(true); }))
        return true;
    if (key == QStringLiteral("图片透明度")) {
        if (const auto a = askFilled(QStringLiteral("请输入图片透明度（0.4--1）"), num(p->pictureAlpha()))) {
            // Out-of-range answers are moved to the nearer limit, so there is a refresh after
            // every non-empty answer, even one that changes nothing.
            p->setPictureAlpha(std::clamp(leadingNumber(*a), minPictureAlpha, maxPictureAlpha));
            p->refresh(false);
        }
    } else if (key == QStringLiteral("图片背景透明度")) {
        if (const auto a = askFilled(QStringLiteral("请输入图片背景透明度（0--1）"), num(p->borderBackAlpha()))) {
            p->setBorderBackAlpha(std::clamp(leadingNumber(*a), 0.0, maxLayerAlpha));
            p->refresh(false);
        }
    } else if (key == QStringLiteral("图片与背景融合")) {
        // Cancel keeps the blend; an empty answer means no blending (0).
        if (const auto a = ask(QStringLiteral("请输入图片与背景融合度（0--0.5，0表示不融合）"), num(p->picBorderHideOut()))) {
            const double v = leadingNumber(*a);
            // A value outside 0 to 0.5 is dropped: 0.7 keeps the present blend and does not become
            // 0.5.
            if (within(v, 0, 0.5)) {
                p->setPicBorderHideOut(v);
                p->refresh(false);
            }
        }
    } else if (key == QStringLiteral("叠加图片") || key == QStringLiteral("叠加图片xor")) {
        const bool xorIt = key == QStringLiteral("叠加图片xor");
        // applyToPicture() has no case for pickOverlayXor, so picks reported in that mode go on to
        // showFileID, and the overlay changes only with the final choice. In the plain overlay
        // mode each reported pick is applied at once.
        setMode(selectMode, xorIt ? pickOverlayXor : pickOverlayPicture);
        const QVariant current = p->combinedBackPic();
        // The property may hold a tile id as text, which is no place for a file picker to start;
        // the background picture folder is used then, and also when there is no overlay yet.
        const QString start = !current.toString().isEmpty() && !isNumber(current) ? current.toString()
                                                                                   : appFolder + QStringLiteral("背景图片");
        const QString f = pickPictureFile(QStringLiteral("请选择一个图片作为图片的背景叠加图片"), start);
        if (!f.isEmpty()) {
            p->setCombinedPicOP(xorIt ? 11 : 999);
            p->setCombinedBackPic(f);
            p->refresh(false);
        }
    } else if (key == QStringLiteral("叠加图块")) {
        setMode(selectMode, pickOverlayTile);
        // A tile overlay is stored as its id in text form, so "37" starts the picker at 37. With
        // no overlay the text is empty and reads as 0, and the background layer's wallpaper is
        // used as the start.
        qint32 start = roundInt(leadingNumber(p->combinedBackPic().toString()));
        if (start == 0)
            start = p->borderBack()->picWid();
        const qint32 id = pickWallpaperId(start);
        if (id != 0) {
            p->setCombinedBackPic(QString::number(id));
            p->setCombinedPicOP(999);
            p->refresh(false);
        }
    } else if (key == QStringLiteral("取消叠加")) {
        // Both parts of the overlay are reset, the source to empty and the operation to -1, before
        // a single refresh.
        p->setCombinedBackPic(QString());
        p->setCombinedPicOP(-1);
        p->refresh(false);
    }
    return true;
}

// ---- decorations -----------------------------------------------------------------------------------------------

bool CpubMenuProcess::decoration(MenuPicture* pic, qint32& selectMode, const QString& key, qint32 record, double x,
                                 double y)
{
    m_selectMode = pickNone;
    // Handled ahead of the table because it is a switch of the picture, not of the layer.
    // decorationLayer() does not know this key and answers false for it.
    if (key == QStringLiteral("是否显示装饰图")) {
        if (pic && pic->hasDecorationSwitch())
            pic->setDecorationsShown(!pic->decorationsShown());
        return true;
    }
    return decorationKey(pic, pic ? pic->decorations() : nullptr, selectMode, key, record, x, y);
}

// The entry for a decoration layer that belongs to no picture here. Passing a null picture makes
// redraw() do nothing and sends "delete all" to the layer itself.
bool CpubMenuProcess::decorationLayer(MenuDecorations* layer, qint32& selectMode, const QString& key, qint32 record,
                                      double x, double y)
{
    m_selectMode = pickNone;
    return decorationKey(nullptr, layer, selectMode, key, record, x, y);
}

bool CpubMenuProcess::decorationKey(MenuPicture* pic, MenuDecorations* d, qint32& selectMode, const QString& key,
                                    qint32 record, double x, double y)
{
    if (!oneOf(key, decorationKeys))
        return false;
    // The first entry redraws the picture's decoration layer; the second leaves that to its window.
    const auto redraw = [pic] {
        if (pic)
            pic->drawDecorations();
    };
    if (key == QStringLiteral("删除所有装饰图片")) {
        // Anything but an explicit yes keeps the decorations, and the key still counts as handled.
        if (Dialogs::msgBox(QStringLiteral("这将删除所有装饰图片，你确定吗？"), vbYesNo, QStringLiteral("警示！")) != vbYes)
            return true;
        if (pic)
            pic->removeDecorations();
        else if (d)
            d->removeAll();
        return true;
    }
    if (key == QStringLiteral("添加图片装饰")) {
        // Every picture the picker reports is added while it is open; the final choice is not added again.
        setMode(selectMode, pickDecorationPicture);
        // The additions are made by applyToPicture(), so they go to the picture from init(), not
        // to `pic` or `d`. The layer serves only to find the starting folder and may be null.
        pickPictureFile(QStringLiteral("请选择一个图片作为图片标签"), startAt(d ? d->currPicFile() : QString(), "bookmarkPics"));
        return true;
    }
    if (key == QStringLiteral("添加图块装饰")) {
        setMode(selectMode, pickDecorationTile);
        const qint32 current = d ? d->currPicWid() : 0;
        // Starts at the tile of the current decoration or, when that is below 1, at the wallpaper
        // of the view settings record. The returned id is ignored because the reports have already
        // added the tiles.
        pickWallpaperId(current >= 1 ? current : recordWallpaper(record));
        return true;
    }
    if (key == QStringLiteral("装饰物与图片换层")) {
        // Changes a setting of the canvas, so it stands before the null test for the layer and
        // works without one.
        if (m_canvas)
            m_canvas->setDecoratorLayerSwapped(!m_canvas->decoratorLayerSwapped());
        return true;
    }
    // From here on every key works on the layer itself; those above can do without it.
    if (!d)
        return true;
    if (controlPointKey(*d, decorationPoints, key, redraw))
        return true;
    if (key == QStringLiteral("所选装饰至顶层")) {
        d->toTop();
    } else if (key == QStringLiteral("所选装饰至底层")) {
        d->toBottom();
    } else if (key == QStringLiteral("所选装饰至上一层")) {
        d->toFront();
    } else if (key == QStringLiteral("所选装饰至下一层")) {
        d->toBack();
    } else if (key == QStringLiteral("装饰物重定位")) {
        d->resetPosition();
    } else if (key == QStringLiteral("删除所选装饰")) {
        // The only key that uses x and y: they tell the layer which place the deletion is meant
        // for.
        d->removeAt(x, y);
    } else if (key == QStringLiteral("装饰物滚动与否")) {
        d->setTurnsWithPicture(!d->turnsWithPicture());
    } else if (key == QStringLiteral("装饰物倾斜角度")) {
        // The angle is converted to degrees for the prompt and back to radians for the layer. An
        // answer that is empty or not a number skips both the change and the redraw.
        if (const auto a = askAngle(QStringLiteral("请输入装饰物倾斜角度"), d->currAngle())) {
            d->setCurrAngle(*a);
            redraw();
        }
    } else if (key == QStringLiteral("装饰物透明度")) {
        if (const auto a = askFilled(QStringLiteral("请输入装饰物透明度（0.1--1）"), num(d->alpha())))
            d->setAlpha(std::clamp(leadingNumber(*a), minDecorationAlpha, maxDecorationAlpha));
    } else if (key == QStringLiteral("装饰物显示比率")) {
        double r = 0;
        const auto a = askFilled(QStringLiteral("请输入装饰物显示比率（0.1--3）"), num(d->currRatio()));
        // Both tests must pass: the range test drops 5, and the strict one drops "2x", whose
        // leading 2 would have been in range. The strict reading also supplies the value that is
        // stored.
        if (a && within(leadingNumber(*a), 0.1, 3) && strictNumber(*a, r)) {
            d->setCurrRatio(float(r));
            redraw();
        }
    }
    return true;
}

// ---- batch -------------------------------------------------------------------------------------------------------

bool CpubMenuProcess::batch(const QString& key, const QString& folder)
{
    // The index of the caption is the conversion code given to the converter: "jpg转换到png" stands
    // at index 4 and runs code 4. New captions belong at the end, since one inserted earlier would
    // shift the codes after it.
    for (qint32 code = 0; code < qint32(std::size(batchKeys)); ++code) {
        if (key != QString::fromUtf8(batchKeys[code]))
            continue;
        PictureBatchConverter* converter = provided<PictureBatchConverter>();
        // Without a converter the key is still answered with true, after a message if showMsg is
        // set, so the caller does not take it for an unknown key.
        if (!converter) {
            if (showMsg)
                showMsg(QStringLiteral("图片批处理转换器不可用。"));
            return true;
        }
        // The converter's messages are passed on through showMsg, which is tested at each message
        // because the callback is optional. The function captures this object, so the object must
        // exist for as long as the converter may call it.
        converter->run(folder, code, [this](const QString& text) {
            if (showMsg)
                showMsg(text);
        });
        return true;
    }
    return false;
}

}  // namespace coffrel::pictures
