/*
 * Holds the picture browsers' decisions as plain functions that keep no state: next positions, key
 * and menu-key lookups, and slider conversions. Random numbers come in as the argument r, so a
 * given input gives a repeatable result. The digit keys and the menu keys lead to the same motion
 * mode numbers, and the model keys are built and recognised here, so these pairs must be changed
 * together.
 */
#include "pictures/BrowserRules.h"

#include <algorithm>
#include <cmath>

namespace coffrel::pictures {

QString browseCaption(qint32 index, qint32 max)
{
    return QStringLiteral("图库浏览    %1/%2").arg(index).arg(max);
}

qint32 nextPictureIndex(int direction, qint32 value, qint32 min, qint32 max, double r)
{
    if (direction == 1)
        return value < max ? value + 1 : 1;
    if (direction == -1)
        return value > min ? value - 1 : max;
    // Without pictures there is nothing to draw from, so the random branch hands the position back
    // unchanged.
    if (max <= 0)
        return value;
    // With max 40, r = 0.5 gives 20.3 and so 20, while r = 0 gives 0.3, which rounds to 0 and is
    // lifted to 1. The 64-bit value leaves room for the limits to be applied before narrowing.
    qint64 i = qint64(std::nearbyint(double(max) * r + 0.3));
    if (i < 1)
        i = 1;
    if (i > max)
        i = max;
    return qint32(i);
}

qint32 nextFolderShowPos(int mode, qint32 pos, qint32 count, double r)
{
    if (count <= 0)
        return 0;
    // A position at or past the end, as after the list shrank, goes back to 1.
    if (mode == 1)
        return pos >= count ? 1 : pos + 1;
    // With count 10, r = 0 gives 0.5, which rounds to the even 0 and is lifted to 1; r = 0.25
    // gives 3.
    qint64 i = qint64(std::nearbyint(double(count) * r + 0.5));
    if (i < 1)
        i = 1;
    if (i > count)
        i = count;
    return qint32(i);
}

int motionModeOfDigit(int digit)
{
    // Indexed by the digit itself, so 0 comes first: digit 7 gives mode 3. Digit 8 gives mode 10,
    // which has no menu key below.
    static const int modes[10] = {1, 2, 7, 8, 4, 5, 6, 3, 10, 11};
    return digit >= 0 && digit <= 9 ? modes[digit] : 0;
}

int motionModeOfMenuKey(const QString& key)
{
    static const struct {
        const char* key;
        int mode;
    } table[] = {
        {"双向移动演示", 1},     {"双向缩放演示", 2},     {"横向中心缩放演示", 7},
        {"竖向中心缩放演示", 8}, {"横向摆动演示", 4},     {"竖向摆动演示", 5},
        {"对角摆动演示", 6},     {"圆形滚动演示", 3},     {"透明演示", 11},
    };
    for (const auto& row : table)
        if (key == QString::fromUtf8(row.key))
            return row.mode;
    return 0;
}

int kenBurnsModeOfMenuKey(const QString& key)
{
    const QString head = QStringLiteral("动画演示main");
    // The length test admits exactly one character after the head, so "动画演示main12" is refused;
    // "动画演示main3" gives 2.
    if (!key.startsWith(head) || key.size() != head.size() + 1)
        return -1;
    const int n = key.at(head.size()).digitValue();
    return n >= 1 && n <= 7 ? n - 1 : -1;
}

// The modifier cases must come before the switch, which would otherwise take Shift+Q as a plain Q.
// Other keys ignore the modifiers. Digits are the main row's codes, so 49 gives motion mode 2,
// while numeric-pad digits fall through to no command.
BrowserKeyCommand browserKeyCommand(int keyCode, int shift)
{
    if (keyCode == 81 && shift != 0)
        return {BrowserKey::ExitWindow};
    if (keyCode == 90 && shift != 0)
        return {BrowserKey::StopShows};
    if (keyCode >= 48 && keyCode <= 57)
        return {BrowserKey::MotionMode, motionModeOfDigit(keyCode - 48)};
    switch (keyCode) {
        case 27:
        case 81: return {BrowserKey::StopAndLeave};
        case 107: return {BrowserKey::ZoomIn};
        case 109: return {BrowserKey::ZoomOut};
        case 82: return {BrowserKey::ToggleRandom};
        case 77:
        case 190: return {BrowserKey::SpeedUp};
        case 78:
        case 188: return {BrowserKey::SpeedDown};
        case 70: return {BrowserKey::ToggleFullScreen};
        case 83: return {BrowserKey::SlideSequential};
        case 68: return {BrowserKey::SlideRandom};
        case 32: return {BrowserKey::NextShown};
        case 36: return {BrowserKey::First};
        case 35: return {BrowserKey::Last};
        case 40:
        case 39: return {BrowserKey::Step, 1};
        case 34: return {BrowserKey::Step, 15};
        case 33: return {BrowserKey::Step, -15};
        case 38:
        case 37: return {BrowserKey::Step, -1};
        case 90: return {BrowserKey::ToggleFit};
        case 79: return {BrowserKey::ToggleTopMost};
        case 87: return {BrowserKey::GrowWindow};
        case 69: return {BrowserKey::ShrinkWindow};
        case 65: return {BrowserKey::ToggleFullWindow};
        case 85: return {BrowserKey::ApplyShape};
        case 88: return {BrowserKey::ApplyAutoSize};
        case 80: return {BrowserKey::ToggleThumbs};
        case 86: return {BrowserKey::OpenFile};
        default: return {};
    }
}

// Some codes mean something else in browserKeyCommand(): M (77) changes the mode here but the
// speed there, so the caller must pick the map by whether a show is running.
KenBurnsKey kenBurnsKey(int keyCode)
{
    switch (keyCode) {
        case 107:
        case 39: return KenBurnsKey::Slower;
        case 109:
        case 37: return KenBurnsKey::Faster;
        case 77: return KenBurnsKey::NextMode;
        case 82: return KenBurnsKey::ToggleRandom;
        case 13:
        case 27: return KenBurnsKey::Stop;
        default: return KenBurnsKey::None;
    }
}

// These must stay spelled as the keys in the browser menu's row tables.
QStringList browserModeKeys()
{
    return {QStringLiteral("本窗口总在最前面"), QStringLiteral("图片适合窗口"),     QStringLiteral("全屏幕显示"),
            QStringLiteral("全窗口显示"),       QStringLiteral("窗口自动大小显示"), QStringLiteral("改变窗口样式")};
}

// Comparing text works because the numbers are padded: "099" sorts before "100", whereas an
// unpadded "99" would sort after "200".
bool isClassicalModeKey(const QString& key)
{
    return key >= classicalModeKey(1) && key <= classicalModeKey(200);
}

QString classicalModeKey(int n)
{
    return QStringLiteral("txtreadClassicalMode_") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// "ImageText;3" gives layer "imagetext" and field "3"; the field keeps its case. A tag without a
// semicolon is all layer, with an empty field.
PointLayer pointLayerOf(const QString& tag)
{
    return {tag.section(QLatin1Char(';'), 0, 0).toLower(), tag.section(QLatin1Char(';'), 1, 1)};
}

// A 200 x 100 client gives 194 x 94 at (3, 3); a client under 6 pixels gives 0, not a negative
// size.
QRect ellipseShapeRect(const QSize& client)
{
    return QRect(3, 3, std::max(0, client.width() - 6), std::max(0, client.height() - 6));
}

int slidePauseMs(int sliderValue)
{
    return std::max(0, sliderValue) * 1000;
}

// Slider 0 gives 0.5 seconds and 30 gives 10.5; dividing by 3.0 keeps the fractions.
double kenBurnsSecondsOfSlider(int sliderValue)
{
    return sliderValue / 3.0 + 0.5;
}

}  // namespace coffrel::pictures
