#pragma once
// What the tests of the picture commands share: a picture object with every property the scene and
// colour-operation keys set (their writes recorded in order), and the colour-operation keys of the picture menu
// with the code each stands for, as the pixel engine numbers its operations (0 to 117 but 47).
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace coffrel::test {

// Every property the tables write, as dynamic properties; writes are recorded in order.
class FakePicture : public QObject {
public:
    // None of these names is a declared property, so setProperty stores them as dynamic ones and
    // sends a change event for each. Qt sends no event when the new value equals the stored one in
    // both type and value, so the starting values decide which first writes show up in the log.
    FakePicture()
    {
        setProperty("bookMarkActiveStyle", qint32(-1));
        setProperty("bookMarkPicActiveStyle", qint32(-1));
        // A bare -1 would be stored as an int; fromValue keeps the variant a qint16.
        setProperty("bookMarkActiveInPic", QVariant::fromValue<qint16>(-1));
        setProperty("randomPicActive", false);
        setProperty("bookMarkActiveDefaultColor", qint32(0));
        setProperty("bookMarkActiveMultiPicsPath", QStringLiteral("/old/leaves"));
        setProperty("useMaskPicOP", qint32(-1));
        // With 7 stored here, a first write of qint32 7 leaves the log empty, while a write of 6
        // adds one entry.
        setProperty("maskPicOP", qint32(7));
        // The eight calls above have already reached event() and logged their names, so this must
        // stay last.
        writes.clear();
    }
    // Names only, one entry per change, repeats included; the value is read with property().
    QStringList writes;

protected:
    // Delivery goes through QCoreApplication, so an application object must exist for writes to be
    // logged.
    bool event(QEvent* e) override
    {
        // The type check is what makes the cast below valid. Removing a property with an invalid
        // QVariant sends this event too and is logged alike.
        if (e->type() == QEvent::DynamicPropertyChange)
            writes << QString::fromLatin1(static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName());
        // Logged events are passed on as well, so QObject's own handling, such as deferred
        // deletion, keeps working.
        return QObject::event(e);
    }
};

// The colour-operation keys of the picture menu and their codes.
inline constexpr std::pair<const char*, int> colourOpCodes[] = {
    {"单色为红色", 1},
    {"单色为绿色", 1},
    {"单色为蓝色", 1},
    {"单色为灰色", 34},
    {"红色为随机", 6},
    {"绿色为随机", 7},
    {"蓝色为随机", 8},
    {"红色步变", 9},
    {"绿色步变", 10},
    {"蓝色步变", 11},
    {"图片全反色", 2},
    {"图片红反色", 3},
    {"图片绿反色", 4},
    {"图片蓝反色", 5},
    {"双色去红色", 31},
    {"双色去绿色", 32},
    {"双色去蓝色", 33},
    {"双色减红色", 35},
    {"双色减绿色", 36},
    {"双色减蓝色", 37},
    {"双色加红色", 38},
    {"双色加绿色", 39},
    {"双色加蓝色", 40},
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
    {"铅笔画", 51},
    {"木雕", 52},
    {"浮雕", 53},
    {"classical_MakeEmboss", 78},
    {"油画", 54},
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
    {"classical_Brightness", 79},
    {"classical_FilterOutColors", 80},
    {"classical_颜色纠正", 81},
    {"picColorOP_Effect01", 82},
    {"picColorOP_Effect02", 83},
    {"picColorOP_Effect03", 84},
    {"picColorOP_Effect04", 85},
    {"picColorOP_Effect05", 86},
    {"picColorOP_Effect06", 87},
    {"picColorOP_Effect07", 88},
    {"picColorOP_Effect08", 89},
    {"picColorOP_Effect09", 90},
    {"picColorOP_Effect10", 91},
    {"picColorOP_Effect11", 92},
    {"picColorOP_Effect12", 93},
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
    {"picColorOP_Mozaic2", 117},
    {"图片透色", 43},
    {"恐怖色", 42},
    {"中十透明", 41},
    {"水平翻转", 49},
    {"垂直翻转", 48},
    {"中和", 50},
    {"柔化", 55},
    {"颜色交换", 56},
    {"影子", 57},
    {"添加小圆点", 58},
    {"添加光晕", 59},
    {"添加菊花", 60},
    {"自创随机变换", 61},
    {"图片屏蔽颜色", 1},
    {"图片增加颜色", 28},
    {"图片减少颜色", 29},
    {"图片颜色百分比", 30},
    {"取消颜色操作", 0},
    {"填块随机颜色", 44},
    {"填块指定颜色", 45},
    {"填块指定颜色透明", 46},
};

}  // namespace coffrel::test
