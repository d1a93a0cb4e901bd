/*
 * Paints the program's built-in pictures from code instead of loading them. drawBuiltinPicture
 * maps an id to texture, to badge or to a gradient painted on the spot, and the colours and
 * patterns are computed from the id, so the same id gives the same design each time.
 * builtinPictureHasText repeats the badge ids and has to be kept in step with it.
 */
#include "ui/BuiltinPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace coffrel {
namespace {
// Brings the hue into 0-359, which fromHsv needs; the second step is for negative hues: 444 gives
// 84, -30 gives 330.
QColor hsv(int h, int s, int v)
{
    return QColor::fromHsv(((h % 360) + 360) % 360, s, v);
}

// A texture of our own: a calm two-colour pattern that tiles seamlessly, different for each number.
QImage texture(int n)
{
    // k runs from 1 to 59 for the ids passed in. For 1512 it is 12: hue 444 wraps to 84,
    // saturation 90 + 76 = 166, value 200 + 34 = 234, pen width 1, and 12 % 5 picks the grid.
    const int k = n - 1500;
    QImage img(64, 64, QImage::Format_RGB32);
    const QColor a = hsv(k * 37, 90 + (k * 13) % 80, 200 + (k * 7) % 50), b = hsv(k * 37 + 30, 140, 150);
    img.fill(a);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(b, 1 + k % 4));
    switch (k % 5) {
        case 0:
            // Starting at -64 fills the lower left corner too. The spacing of 8 divides 64, so
            // lines leaving one edge go on in the next tile.
            for (int i = -64; i < 128; i += 8)
                p.drawLine(i, 0, i + 64, 64);
            break;
        case 1:
            for (int y = 0; y < 64; y += 16)
                for (int x = 0; x < 64; x += 16)
                    p.drawEllipse(QPoint(x + 8, y + 8), 4 + k % 3, 4 + k % 3);
            break;
        case 2:
            for (int i = 0; i < 64; i += 16) {
                p.drawLine(i, 0, i, 64);
                p.drawLine(0, i, 64, i);
            }
            break;
        case 3:
            p.fillRect(0, 0, 32, 32, b);
            p.fillRect(32, 32, 32, 32, b);
            break;
        default:
            for (int y = 0; y < 64; y += 8) {
                QPainterPath path;
                path.moveTo(0, y);
                // Both ends lie at the same y, so the waves join across tiles.
                path.cubicTo(21, y - 4, 43, y + 4, 64, y);
                p.drawPath(path);
            }
            break;
    }
    return img;
}

// A round badge with a sign in it, for the notice window and the toolbar.
QImage badge(int size, const QColor& c, const QString& sign)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(size * 0.35, size * 0.35, size * 0.7);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c.darker(130));
    p.setBrush(g);
    p.setPen(QPen(c.darker(160), std::max(1, size / 24)));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont f;
    f.setBold(true);
    // Longer signs get a smaller font to fit the circle; one character on a 24-pixel badge gets 13
    // pixels.
    f.setPixelSize(std::max(6, int(size * (sign.size() > 1 ? 0.38 : 0.55))));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, sign);
    return img;
}

// Indexed by id - 401, so the order is fixed. The empty entry holds the place of 420, which is not
// drawn; removing it would shift the keys after it.
const char* const toolbarKeys[] = {"about",    "config", "create",  "decode",    "down",  "encode", "fview",
                                   "help",     "home",   "open",    "path",      "quit",  "search", "up",
                                   "viewfile", "open2",  "create2", "viewfile2", "home2", "",       "toolmenu",
                                   "dblist",   "star",   "bambook", "net"};

}  // namespace

QImage drawBuiltinPicture(qint32 id)
{
    if (id >= 1501 && id <= 1559)
        return texture(id);
    if (id == 220)
        return badge(80, QColor(40, 120, 200), QStringLiteral("i"));
    if (id == 221)
        return badge(64, QColor(220, 140, 30), QStringLiteral("…"));
    if (id == 223)
        return badge(64, QColor(190, 30, 60), QStringLiteral("C"));
    if (id == 201) {
        QImage img(480, 300, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 480, 300);
        g.setColorAt(0, QColor(30, 60, 110));
        g.setColorAt(1, QColor(120, 170, 220));
        p.fillRect(img.rect(), g);
        return img;
    }
    if (id >= 401 && id <= 425 && id != 420) {
        const QString key = QString::fromLatin1(toolbarKeys[id - 401]);
        return badge(24, hsv((id - 401) * 29, 160, 190), key.left(key.endsWith(QLatin1Char('2')) ? 1 : 1).toUpper());
    }
    return {};
}

bool builtinPictureHasText(qint32 id)
{
    // A badge id added to drawBuiltinPicture has to be added here as well, or its picture would be
    // taken as independent of the fonts.
    return id == 220 || id == 221 || id == 223 || (id >= 401 && id <= 425 && id != 420);
}

}  // namespace coffrel
