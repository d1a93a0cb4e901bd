/*
 * Turns a text key into property writes on a QObject. Both command routines look the key up in a
 * table built on first use; where a key needs more than its number they first read the target's
 * present value and ask the user for a colour, folder or percentage. Property access goes through
 * readProp and writeProp, whose PropError unwinds to the routine and becomes false. A cancelled
 * prompt counts as handled and returns true with nothing written, so true does not prove that the
 * target changed. Writes made before a PropError stay in place.
 */
#include "drawing/CodeTables.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <stdexcept>

#include "common/Dialogs.h"
#include "common/FolderPicker.h"

namespace {

// A command stops at the first property the target lacks (or refuses): readProp and writeProp throw this,
// the two command routines catch it at their edge and answer false.
struct PropError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A property counts whether it is declared in the class or was added at run time. The test is
// needed because QObject::property answers an unknown name with an invalid QVariant, which would
// look the same as a property that merely holds nothing.
bool hasProperty(QObject* t, const char* name)
{
    return t->metaObject()->indexOfProperty(name) >= 0 || t->dynamicPropertyNames().contains(QByteArray(name));
}

QVariant readProp(QObject* t, const char* name)
{
    if (!hasProperty(t, name))
        throw PropError(name);
    return t->property(name);
}

// The two kinds of property need separate paths because setProperty reports them differently. For
// a declared one, false means that the write failed, for instance on a read-only property or a
// value that does not convert. For a dynamic one it returns false even when the value was stored,
// so that result can't be used as an error.
void writeProp(QObject* t, const char* name, const QVariant& v)
{
    if (t->metaObject()->indexOfProperty(name) >= 0) {
        if (!t->setProperty(name, v))
            throw PropError(name);
        return;
    }
    // Without this check setProperty would quietly create a new dynamic property under the missing
    // name, and the command would appear to have worked.
    if (!t->dynamicPropertyNames().contains(QByteArray(name)))
        throw PropError(name);
    t->setProperty(name, v);
}

// Reads through 64 bits and keeps the low 32, so a colour word held as an unsigned number also
// fits: 0xFFFF0000 arrives as 4294901760 and leaves as -65536, the same bits. A value that doesn't
// convert to a number throws PropError, just like a missing property.
qint32 readInt(QObject* t, const char* name)
{
    bool ok = false;
    const QVariant v = readProp(t, name);
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw PropError(name);
    return qint32(quint32(quint64(n)));
}

// The colour dialog on the low 24 bits of `shown` (red in the low byte); the chosen colour as red | green<<8 |
// blue<<16, or nothing when cancelled.
bool askColour(const QString& title, qint32 shown, quint32& plain, quint32& rgb)
{
    // Masking first drops the alpha byte, which also guarantees that c >> 16 is at most 255, as
    // QColor requires. A stored -1 therefore opens the dialog on white.
    const quint32 c = quint32(shown) & 0xFFFFFFu;
    const QVariant a = coffrel::Dialogs::colour(title, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
    if (!a.isValid() || !a.canConvert<QColor>())
        return false;
    const QColor q = a.value<QColor>();
    if (!q.isValid())
        return false;
    // The same choice in two byte orders, because the callers store different forms. Red 255,
    // green 128, blue 0 gives plain = 0x0080FF and rgb = 0xFF8000. Neither output is touched when
    // the function returns false, so callers must test the result before using them.
    plain = quint32(q.red()) | (quint32(q.green()) << 8) | (quint32(q.blue()) << 16);
    rgb = (quint32(q.red()) << 16) | (quint32(q.green()) << 8) | quint32(q.blue());
    return true;
}

// Maps a key to the property it sets and the number to write there. The property name is kept as a
// bare pointer, which is sound because both names are string literals that live as long as the
// program. The table is built once, on the first call, and is only read afterwards.
const QHash<QString, std::pair<const char*, qint32>>& sceneTable()
{
    static const QHash<QString, std::pair<const char*, qint32>> t = [] {
        QHash<QString, std::pair<const char*, qint32>> h;
        const char* style = "bookMarkActiveStyle";
        // These numbers go to bookMarkActiveStyle and those of the next list to
        // bookMarkPicActiveStyle, so the same number in both lists means two different things: 1
        // here and 1 there do not clash. Style 11 is absent on purpose of lookup, since
        // applySceneCommand writes it itself after asking for a folder.
        const std::pair<const char*, int> styles[] = {
            {"场景类型_无动态场景", 0}, {"场景类型_装饰图滚动", 1}, {"场景类型_下雨", 2}, {"场景类型_彩色雨", 3},
            {"场景类型_下雪", 4},       {"场景类型_彩色雪", 5},     {"场景类型_刮风", 6}, {"场景类型_刮风彩色雨", 7},
            {"场景类型_光芒万丈", 9},   {"场景类型_星光四射", 10},  {"场景类型_飘带", 15}};
        for (const auto& [k, v] : styles)
            h.insert(QString::fromUtf8(k), {style, v});
        const char* pic = "bookMarkPicActiveStyle";
        const std::pair<const char*, int> pics[] = {
            {"场景类型_图片静止", 0},          {"场景类型_图片飘逸", 1},          {"场景类型_图片伸缩", 2},
            {"场景类型_图片加星星", 3},        {"场景类型_图片加窗帘", 4},        {"场景类型_图片加剪裁", 5},
            {"场景类型_图片块填充", 6},        {"场景类型_图片水平线填充", 7},    {"场景类型_图片垂直线填充", 8},
            {"场景类型_图片垂直移动", 9},      {"场景类型_图片水平移动", 10},     {"场景类型_图片块移动", 11},
            {"场景类型_隐入隐出", 12},         {"场景类型_图片水动", 13},         {"场景类型_图片波动4d", 14},
            {"场景类型_图片扭动v1", 15},       {"场景类型_图片扭动v2", 16},       {"场景类型_图片扭动h1", 17},
            {"场景类型_图片扭动h2", 18},       {"场景类型_图片扭动hv1", 19},      {"场景类型_图片扭动hv2", 20},
            {"场景类型_图片扭动hv3", 21},      {"场景类型_图片扭动Parthv1", 22},  {"场景类型_图片扭动Parthv2", 23},
            {"场景类型_图片扭动Circleh", 24},  {"场景类型_图片扭动Circleh2", 25}, {"场景类型_图片扭动Circlev", 26},
            {"场景类型_图片扭动Circlev2", 27}, {"场景类型_图片摆动1", 28},        {"场景类型_图片摆动2", 29},
            {"cairo_picActivePicShinkH", 30},  {"cairo_picActivePicShinkV", 31},  {"cairo_picActivePicShinkHV", 32},
            {"场景类型_图片波动td", 33},       {"场景类型_图片波动lr", 34},       {"场景类型_图片抖动", 35},
            {"场景类型_图片缩放", 36},         {"场景类型_图片晃动", 37},         {"场景类型_图片倾斜", 38},
            {"场景类型_背景隐入隐出", 40},     {"场景类型_装饰隐入隐出", 41}};
        for (const auto& [k, v] : pics)
            h.insert(QString::fromUtf8(k), {pic, v});
        return h;
    }();
    return t;
}

// Maps a key to the code written to useMaskPicOP. Codes need not be unique: four keys share 1 and
// differ only in the colour that applyColorOpCommand stores in maskPicOP beside it. Codes 82 to 93
// have no row here because that routine computes them from the number at the end of the key. A new
// key that also needs a colour or a number requires a branch there as well as a row here.
const QHash<QString, qint32>& colourOpTable()
{
    static const QHash<QString, qint32> t = [] {
        const std::pair<const char*, int> rows[] = {{"取消颜色操作", 0},
                                                    {"单色为红色", 1},
                                                    {"单色为绿色", 1},
                                                    {"单色为蓝色", 1},
                                                    {"图片屏蔽颜色", 1},
                                                    {"图片全反色", 2},
                                                    {"图片红反色", 3},
                                                    {"图片绿反色", 4},
                                                    {"图片蓝反色", 5},
                                                    {"红色为随机", 6},
                                                    {"绿色为随机", 7},
                                                    {"蓝色为随机", 8},
                                                    {"红色步变", 9},
                                                    {"绿色步变", 10},
                                                    {"蓝色步变", 11},
                                                    {"点型挖空", 12},
                                                    {"线型挖空", 13},
                                                    {"点型中色为红", 14},
                                                    {"点型中色为绿", 15},
                                                    {"点型中色为蓝", 16},
                                                    {"点型中色为灰", 17},
                                                    {"点型中色为任意红", 18},
                                                    {"点型中色为任意绿", 19},
                                                    {"点型中色为任意蓝", 20},
                                                    {"线型中色为红", 21},
                                                    {"线型中色为绿", 22},
                                                    {"线型中色为蓝", 23},
                                                    {"线型中色为灰", 24},
                                                    {"线型中色为任意红", 25},
                                                    {"线型中色为任意绿", 26},
                                                    {"线型中色为任意蓝", 27},
                                                    {"图片增加颜色", 28},
                                                    {"图片减少颜色", 29},
                                                    {"图片颜色百分比", 30},
                                                    {"双色去红色", 31},
                                                    {"双色去绿色", 32},
                                                    {"双色去蓝色", 33},
                                                    {"单色为灰色", 34},
                                                    {"双色减红色", 35},
                                                    {"双色减绿色", 36},
                                                    {"双色减蓝色", 37},
                                                    {"双色加红色", 38},
                                                    {"双色加绿色", 39},
                                                    {"双色加蓝色", 40},
                                                    {"中十透明", 41},
                                                    {"恐怖色", 42},
                                                    {"图片透色", 43},
                                                    {"填块随机颜色", 44},
                                                    {"填块指定颜色", 45},
                                                    {"填块指定颜色透明", 46},
                                                    {"垂直翻转", 48},
                                                    {"水平翻转", 49},
                                                    {"中和", 50},
                                                    {"铅笔画", 51},
                                                    {"木雕", 52},
                                                    {"浮雕", 53},
                                                    {"油画", 54},
                                                    {"柔化", 55},
                                                    {"颜色交换", 56},
                                                    {"影子", 57},
                                                    {"添加小圆点", 58},
                                                    {"添加光晕", 59},
                                                    {"添加菊花", 60},
                                                    {"自创随机变换", 61},
                                                    {"classical_MakeGrayScale", 62},
                                                    {"classical_MakeImageInverse", 63},
                                                    {"classical_Monochrome", 64},
                                                    {"classical_DynamicBlur", 65},
                                                    {"classical_Flame", 66},
                                                    {"classical_Freeze", 67},
                                                    {"classical_Brown", 68},
                                                    {"classical_Aqua", 69},
                                                    {"classical_NightShade", 70},
                                                    {"classical_PurpleStain", 71},
                                                    {"classical_Spooky", 72},
                                                    {"classical_Psycho", 73},
                                                    {"classical_Sharpen", 74},
                                                    {"classical_ExchangeRGB", 75},
                                                    {"classical_FastRot", 76},
                                                    {"classical_ScanLines", 77},
                                                    {"classical_MakeEmboss", 78},
                                                    {"classical_Brightness", 79},
                                                    {"classical_FilterOutColors", 80},
                                                    {"classical_颜色纠正", 81},
                                                    {"picColorOP_UnReal", 94},
                                                    {"picColorOP_Yellow", 95},
                                                    {"picColorOP_Liquid", 96},
                                                    {"picColorOP_Fog", 97},
                                                    {"picColorOP_AddNoise", 98},
                                                    {"picColorOP_EdgeEnhance", 99},
                                                    {"picColorOP_Charcoal", 100},
                                                    {"picColorOP_NearestColorBW", 101},
                                                    {"picColorOP_Relief", 102},
                                                    {"picColorOP_Diffuse", 103},
                                                    {"picColorOP_Engrave", 104},
                                                    {"picColorOP_EmbossHB", 105},
                                                    {"picColorOP_EmbossHG", 106},
                                                    {"picColorOP_EmbossHR", 107},
                                                    {"picColorOP_Emboss", 108},
                                                    {"picColorOP_KillComp", 109},
                                                    {"picColorOP_OrderedDither", 110},
                                                    {"picColorOP_FloydSteinberg", 111},
                                                    {"picColorOP_Contour", 112},
                                                    {"picColorOP_DarkMoon", 113},
                                                    {"picColorOP_TotalEclipse", 114},
                                                    {"picColorOP_PurpleRain", 115},
                                                    {"picColorOP_BrightenPic", 116},
                                                    {"picColorOP_Mozaic2", 117}};
        QHash<QString, qint32> h;
        for (const auto& [k, v] : rows)
            h.insert(QString::fromUtf8(k), v);
        return h;
    }();
    return t;
}

// Leading decimal digits of `s` as a number (blanks skipped first), 0 when there are none.
int leadingNumber(const QString& s)
{
    int i = 0, n = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        n = n * 10 + (s[i].unicode() - u'0');
    return n;
}

// Sets the top byte to full alpha and reinterprets the word as signed, so opaque(0xFF0000) is
// 0xFFFF0000, or -65536 as a qint32. The argument is expected to have its top byte clear.
constexpr qint32 opaque(quint32 rgb)
{
    return qint32(0xFF000000u | rgb);
}

}  // namespace

namespace modCairo {

// Handles the table keys with a single write and six further keys with code of their own. An
// unknown key and a null target both give false before anything is read, asked or written. The
// branch chain ends in a plain else, so a key added to special without its own branch would fall
// into the default-colour prompt.
bool applySceneCommand(QObject* target, const QString& key)
{
    try {
        const auto& table = sceneTable();
        const auto it = table.constFind(key);
        const bool special = key == QStringLiteral("场景类型_枫树落叶") ||
                             key == QStringLiteral("场景类型_随机图片特效") ||
                             key == QStringLiteral("场景类型_缺省颜色") || key == QStringLiteral("场景类型_全窗口内") ||
                             key == QStringLiteral("场景类型_图片区内") || key == QStringLiteral("场景类型_只在背景上");
        if (it == table.constEnd() && !special)
            return false;
        if (!target)
            return false;
        if (it != table.constEnd()) {
            writeProp(target, it->first, QVariant::fromValue<qint32>(it->second));
            return true;
        }
        if (key == QStringLiteral("场景类型_全窗口内")) {
            writeProp(target, "bookMarkActiveInPic", QVariant::fromValue<qint16>(0));
        } else if (key == QStringLiteral("场景类型_图片区内")) {
            writeProp(target, "bookMarkActiveInPic", QVariant::fromValue<qint16>(1));
        } else if (key == QStringLiteral("场景类型_只在背景上")) {
            writeProp(target, "bookMarkActiveInPic", QVariant::fromValue<qint16>(2));
        } else if (key == QStringLiteral("场景类型_枫树落叶")) {
            // Reading the present path first gives the picker its starting folder and also means
            // that a target without this property fails before a dialog is shown.
            const QString start = readProp(target, "bookMarkActiveMultiPicsPath").toString();
            const QString folder = selectFolder(0, QStringLiteral("请输入枫树叶片所在目录"), start);
            if (folder.isEmpty())
                return true;
            // The folder is stored before the style that goes with it, so a target that refuses
            // the path never gets style 11.
            writeProp(target, "bookMarkActiveMultiPicsPath", folder);
            writeProp(target, "bookMarkActiveStyle", QVariant::fromValue<qint32>(11));
        } else if (key == QStringLiteral("场景类型_随机图片特效")) {
            // This key is a toggle: it writes the opposite of the present value, so applying it
            // twice restores the first state.
            const bool on = readProp(target, "randomPicActive").toBool();
            writeProp(target, "randomPicActive", !on);
        } else {  // default colour of the coloured scenes
            // The current colour is read before the dialog opens, so a missing property ends the
            // command without a prompt. The dialog's plain form is written back, with red in the
            // low byte, which is the order askColour expects when this value is shown next time.
            const qint32 cur = readInt(target, "bookMarkActiveDefaultColor");
            quint32 plain = 0, rgb = 0;
            if (!askColour(QStringLiteral("请选择彩色相框颜色"), cur, plain, rgb))
                return true;
            writeProp(target, "bookMarkActiveDefaultColor", QVariant::fromValue<qint32>(qint32(plain)));
        }
        return true;
    } catch (const PropError&) {
        return false;  // a missing or read-only property ends the command
    }
}

// Works in two stages: first the key is resolved to a code, then a chain of branches decides what
// goes into maskPicOP with it. The stages match on the same key text, so renaming a key in the
// table alone would send it to the last branch, where no colour is asked for or stored.
bool applyColorOpCommand(QObject* target, const QString& key)
{
    try {
        // -1 marks a key that was not found. Zero can't serve for that, because it is the valid
        // code of the cancelling key in the table.
        qint32 code = -1;
        const auto& table = colourOpTable();
        const auto it = table.constFind(key);
        if (it != table.constEnd())
            code = *it;
        else if (key >= QStringLiteral("picColorOP_Effect01") && key <= QStringLiteral("picColorOP_Effect12"))
            code = 81 + leadingNumber(key.right(2));
        if (code < 0 || !target)
            return false;

        // The mask is written before the code, so if the target lacks maskPicOP the operation code
        // stays as it was. An invalid QVariant means that the operation takes no mask and the old
        // one is left alone; passing it on to writeProp would instead remove a dynamic property.
        const auto setOp = [&](const QVariant& mask) {
            if (mask.isValid())
                writeProp(target, "maskPicOP", mask);
            writeProp(target, "useMaskPicOP", QVariant::fromValue<qint32>(code));
        };
        // A colour prompt: `argb` picks an opaque ARGB word (true) or one with alpha 0; `plainForm` keeps the
        // dialog's own form (red in the low byte).
        enum Form { Opaque, Alpha0, Plain };
        // When the dialog is cancelled this returns without calling setOp, so neither property
        // changes and the command still ends with true. With showWhite set, the present mask is
        // not read at all and the dialog opens on white.
        const auto prompted = [&](const QString& title, bool showWhite, Form form) {
            const qint32 shown = showWhite ? 0xFFFFFF : readInt(target, "maskPicOP");
            quint32 plain = 0, rgb = 0;
            if (!askColour(title, shown, plain, rgb))
                return;
            // For red 255, green 128, blue 0 the three forms are 0xFFFF8000 for Opaque, 0x00FF8000
            // for Alpha0 and 0x000080FF for Plain.
            const qint32 v = form == Opaque ? opaque(rgb) : form == Alpha0 ? qint32(rgb) : qint32(plain);
            setOp(QVariant::fromValue<qint32>(v));
        };

        // The three single-colour keys share code 1, so the fixed mask written here is what tells
        // them apart. They need no prompt.
        if (key == QStringLiteral("单色为红色"))
            setOp(QVariant::fromValue<qint32>(opaque(0xFF0000)));
        else if (key == QStringLiteral("单色为绿色"))
            setOp(QVariant::fromValue<qint32>(opaque(0x00FF00)));
        else if (key == QStringLiteral("单色为蓝色"))
            setOp(QVariant::fromValue<qint32>(opaque(0x0000FF)));
        else if (key == QStringLiteral("图片屏蔽颜色"))
            prompted(QStringLiteral("请输入图片屏蔽颜色"), false, Opaque);
        else if (key == QStringLiteral("图片全反色"))
            prompted(QStringLiteral("选取填块用颜色"), true, Alpha0);
        else if (key == QStringLiteral("恐怖色") || key == QStringLiteral("填块指定颜色") ||
                 key == QStringLiteral("填块指定颜色透明"))
            prompted(QStringLiteral("选取填块用颜色"), false, Opaque);
        else if (key == QStringLiteral("图片增加颜色"))
            prompted(QStringLiteral("请输入图片需要增加的颜色"), false, Alpha0);
        else if (key == QStringLiteral("图片减少颜色"))
            prompted(QStringLiteral("请输入图片需要减少的颜色"), false, Alpha0);
        else if (key == QStringLiteral("添加小圆点"))
            prompted(QStringLiteral("请选择小圆点颜色"), false, Alpha0);
        else if (key == QStringLiteral("自创随机变换"))
            prompted(QStringLiteral("请选择随机变换所用颜色"), false, Plain);
        else if (key == QStringLiteral("图片颜色百分比")) {
            // maskPicOP may still hold a colour from an earlier operation, so it is offered as the
            // default only when it lies within 0 to 200. An opaque red, -65536, falls outside and
            // the box shows 80 instead; a stored 120 is shown as 120.
            const qint32 cur = readInt(target, "maskPicOP");
            const QString def = (cur < 0 || cur > 200) ? QStringLiteral("80") : QString::number(cur);
            const auto typed =
                coffrel::Dialogs::inputBox(QStringLiteral("请输入图片需要增减百分比"), QStringLiteral("输入"), def);
            // Cancelling and leaving the box blank are treated alike: nothing is written and the
            // command counts as handled.
            if (!typed || typed->trimmed().isEmpty())
                return true;
            bool ok = false;
            const double pct = typed->trimmed().toDouble(&ok);
            if (!ok)
                return false;  // not a number: the conversion fails like any other run-time error
            // The number is stored as a double with no range check, so the 0 to 200 limit above
            // applies to the suggested default and not to what the user types.
            setOp(QVariant(pct));
        } else
            setOp(QVariant());
        return true;
    } catch (const PropError&) {
        return false;  // a missing or read-only property ends the command
    }
}

}  // namespace modCairo
