/*
 * Holds one process-wide colour set and one back colour, created with their defaults on first use
 * and handed out by reference. loadTreeColors overwrites both in place, so a reference taken
 * earlier sees the new values.
 */
#include "library/TreeColors.h"

#include <algorithm>
#include <cmath>

#include "common/cInifile.h"

namespace coffrel {

namespace {
double luminance(qint32 rgb)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        // Undoes the sRGB gamma, since the weights below apply to linear light only.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const quint32 v = quint32(rgb);
    return 0.2126 * channel(int(v & 0xFF)) + 0.7152 * channel(int((v >> 8) & 0xFF)) +
           0.0722 * channel(int((v >> 16) & 0xFF));
}
}  // namespace

double contrastRatio(qint32 a, qint32 b)
{
    const double la = luminance(a), lb = luminance(b);
    // The larger value goes on top, so argument order doesn't matter; red on black gives (0.2126 +
    // 0.05) / 0.05, about 5.25.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TreeColorSet& treeColors()
{
    static TreeColorSet colours;
    return colours;
}

qint32& treeBackColor()
{
    static qint32 colour = kKeepBackColour;
    return colour;
}

namespace {
void readColour(cInifile* ini, const QString& key, qint32& into)
{
    bool ok = false;
    const qint64 v = ini->read(QStringLiteral("系统设置"), key).trimmed().toLongLong(&ok);
    // Accepts signed and unsigned spellings of the same 32 bits: -999 and 4294966297 both store
    // -999. Empty, non-numeric or out-of-range text leaves the colour as it was.
    if (ok && v >= -2147483648LL && v <= 4294967295LL)
        into = qint32(quint32(v & 0xFFFFFFFFLL));
}
}  // namespace

void loadTreeColors(cInifile* ini)
{
    if (!ini)
        return;
    TreeColorSet& c = treeColors();
    readColour(ini, QStringLiteral("clzlxCOLOR"), c.top);
    readColour(ini, QStringLiteral("cllxCOLOR"), c.category);
    readColour(ini, QStringLiteral("clnrCOLOR"), c.entry);
    readColour(ini, QStringLiteral("readedCOLOR"), c.readed);
    readColour(ini, QStringLiteral("selectedCOLOR"), c.selected);
    readColour(ini, QStringLiteral("私密库框背景颜色"), treeBackColor());
}

}  // namespace coffrel
