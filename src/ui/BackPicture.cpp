/*
 * Decodes skin or file pictures, lays them tiled, fitted or stretched on a back colour and
 * combines them with a colour-filter gradient. The builders share their steps: load or loadSized
 * decodes, newImage or newBackImage makes the canvas, tileOrFit or drawImageFitted places the
 * picture, and gradientFillRect tints. The order of the last two matters: a gradient painted first
 * shows only where the picture leaves gaps or is transparent. Failure travels up as a null image,
 * or as a no-brush from wallPaperBrush.
 */
#include "ui/BackPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "common/Fail.h"
#include "common/PictureReader.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

namespace coffrel {

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int R(double v)
{
    return int(std::nearbyint(v));
}

// The picture decoded through the picture reader; one it refuses (a progressive JPEG of too many scans, a file
// that is no regular picture file) is null, the reason in the log.
template <typename Source>
QImage load(const Source& source)
{
    QString refused;
    QImage img = readPicture(source, &refused);
    if (!refused.isEmpty())
        logFailure(QStringLiteral("背景图片不能读取"), refused);
    return img;
}

// The picture of the bytes, with a size of -1 taken from the picture; null when there is no picture or the
// size is empty.
QImage loadSized(const QByteArray& bytes, int& w, int& h)
{
    QImage pic = load(bytes);
    if (pic.isNull())
        return {};
    // w and h are references, so the caller goes on with the size filled in here: a 300 x 200
    // picture asked for with w 100 and h -1 comes out 100 x 200.
    if (w == -1)
        w = pic.width();
    if (h == -1)
        h = pic.height();
    if (w < 1 || h < 1)
        return {};
    return pic;
}

QImage newImage(int w, int h, qint32 back)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(colorFromOle(back));
    return img;
}

// The back fill: the tile pattern of pictureBackWallpaperId when one is set, else the back colour.
QImage newBackImage(int w, int h, qint32 back)
{
    QImage img = newImage(w, h, back);
    // -1 stands for no pattern, while 0 would pick a random picture in wallPaperBrush. That
    // function builds on newImage and not on this one, which keeps the two from calling each other
    // endlessly. With a no-brush the plain colour stays.
    if (pictureBackWallpaperId != -1) {
        const QBrush b = wallPaperBrush(pictureBackWallpaperId);
        if (b.style() != Qt::NoBrush) {
            QPainter p(&img);
            p.fillRect(img.rect(), b);
        }
    }
    return img;
}

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing, false);
}

QImage tileOrFit(const QImage& pic, int w, int h, bool keepAspect, qint32 back, bool tile, QRect& covered)
{
    const int iw = pic.width(), ih = pic.height();
    if (tile) {
        // Adding 0.9 before rounding never gives fewer tiles than cover the width: 100 over 40 is
        // 2.5, 3.4 rounds to 3, and the canvas becomes 121 wide. The result may thus be larger
        // than w x h.
        const int nx = R(double(w) / iw + 0.9), ny = R(double(h) / ih + 0.9);
        QImage img = newBackImage(nx * iw + 1, ny * ih + 1, back);
        QPainter p(&img);
        prepare(p);
        for (int y = 0; y < h; y += ih)
            for (int x = 0; x < w; x += iw)
                p.drawImage(x, y, pic);
        covered = img.rect();
        return img;
    }
    // The canvas is one pixel larger each way than `covered`, so a gradient laid over `covered`
    // leaves the last column and row in the back colour, yet reaches the bands beside a picture
    // that keeps its aspect.
    QImage img = newImage(w + 1, h + 1, back);
    QPainter p(&img);
    prepare(p);
    drawImageFitted(p, pic, w, h, keepAspect);
    covered = QRect(0, 0, w, h);
    return img;
}
}  // namespace

QColor colorFromOle(qint32 c)
{
    // Unsigned, so a negative value shifts without sign bits; the top byte is ignored. 255 is pure
    // red.
    const quint32 u = quint32(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

qint32 oleFromColor(const QColor& c)
{
    // The reverse of colorFromOle, dropping alpha: red 255, green 128, blue 0 gives 255 + 32768 =
    // 33023.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

Gradient gradientOfPart(int part)
{
    if (part <= 0 || part >= viewSettingsSlots)
        return {};
    const ViewSettings& v = viewSettings[size_t(part)];
    // Filled by position, so this order must follow the fields of Gradient; the threshold serves
    // as the alpha.
    return {v.filterThreshold, v.filterStartColor, v.filterEndColor, v.filterDirection};
}

QRect drawImageFitted(QPainter& p, const QImage& img, int w, int h, bool keepAspect)
{
    if (img.isNull() || w < 1 || h < 1)
        return {};
    QRect r(0, 0, w, h);
    if (keepAspect && img.height() > 0) {
        const double ratio = double(img.width()) / img.height();
        int dw, dh;
        // The side that would overflow first is set to the target: 400 x 200 into 100 x 100 has
        // ratio 2 against 1, so it becomes 100 x 50, placed at y 25.
        if (ratio > double(w) / h) {
            dw = w;
            dh = R(w / ratio);
        } else {
            dw = R(h * ratio);
            dh = h;
        }
        r = QRect(R((w - dw) / 2.0), R((h - dh) / 2.0), dw, dh);
    }
    p.drawImage(r, img);
    return r;
}

void gradientFillRect(QPainter& p, const QRect& r, qint32 c1, qint32 c2, int alpha, int direction)
{
    // A default Gradient has alpha 0 and ends here, so callers pass it on without testing for a
    // filter.
    if (alpha <= 0 || alpha > 255 || r.isEmpty())
        return;
    QColor a = colorFromOle(c1), b = colorFromOle(c2);
    a.setAlpha(alpha);
    b.setAlpha(alpha);
    QLinearGradient g;
    // Directions 2 and 3 are the vertical and horizontal runs with the colours swapped: 0 runs
    // downwards, 1 to the right, 2 upwards, 3 to the left.
    switch (direction) {
        case 1:
            g = QLinearGradient(r.topLeft(), r.topRight());
            break;
        case 2:
            g = QLinearGradient(r.topLeft(), r.bottomLeft());
            std::swap(a, b);
            break;
        case 3:
            g = QLinearGradient(r.topLeft(), r.topRight());
            std::swap(a, b);
            break;
        default:
            g = QLinearGradient(r.topLeft(), r.bottomLeft());
            break;
    }
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(r, g);
}

QImage bytesToBackPicture(const QByteArray& bytes, int w, int h, bool keepAspect, qint32 back, const Gradient& g)
{
    if (w < 1 || h < 1)
        return {};
    const QImage pic = load(bytes);
    if (pic.isNull())
        return {};
    QRect covered;
    // One short side is enough to tile: 800 x 600 for a 1000 x 500 target is tiled here but fitted
    // by fileToBackPicture, which wants both sides short.
    QImage img = tileOrFit(pic, w, h, keepAspect, back, pic.width() < w || pic.height() < h, covered);
    QPainter p(&img);
    gradientFillRect(p, covered, g.colour1, g.colour2, g.alpha, g.direction);
    return img;
}

QImage fileToBackPicture(const QString& file, int w, int h, bool keepAspect, qint32 back)
{
    if (w < 1 || h < 1)
        return {};
    const QImage pic = load(file);
    if (pic.isNull())
        return {};
    QRect covered;
    return tileOrFit(pic, w, h, keepAspect, back, pic.width() < w && pic.height() < h, covered);
}

QImage bytesToFittedPicture(const QByteArray& bytes, int w, int h, qint32 back, bool keepAspect, const Gradient& g)
{
    const QImage pic = loadSized(bytes, w, h);
    if (pic.isNull())
        return {};
    QImage img = newBackImage(w, h, back);
    QPainter p(&img);
    prepare(p);
    // Painted before the picture, so an opaque picture hides it except in the bands beside it.
    gradientFillRect(p, img.rect(), g.colour1, g.colour2, g.alpha, g.direction);
    drawImageFitted(p, pic, w, h, keepAspect);
    return img;
}

QImage bytesToPictureGradient(const QByteArray& bytes, int w, int h, qint32 back, const Gradient& g)
{
    const QImage pic = loadSized(bytes, w, h);
    if (pic.isNull())
        return {};
    QImage img = newImage(w, h, back);
    QPainter p(&img);
    prepare(p);
    p.drawImage(img.rect(), pic);
    gradientFillRect(p, img.rect(), g.colour1, g.colour2, g.alpha, g.direction);
    return img;
}

QBrush wallPaperBrush(qint32 id, const Gradient& g)
{
    if (id <= 0)
        id = randomWallPaperId();
    QByteArray bytes;
    if (loadWallPaperData(id, bytes, false) <= 0)
        return QBrush(Qt::NoBrush);
    const QImage pic = load(bytes);
    if (pic.isNull())
        return QBrush(Qt::NoBrush);
    // The picture at its own size, on black, the filter under it.
    QImage img = newImage(pic.width(), pic.height(), 0);
    {
        // The inner block ends the painter before the brush takes the image.
        QPainter p(&img);
        gradientFillRect(p, img.rect(), g.colour1, g.colour2, g.alpha, g.direction);
        p.drawImage(0, 0, pic);
    }
    return QBrush(img);
}

}  // namespace coffrel

QImage getWallPaperPicture(qint32 id, int width, int height, int part)
{
    if (id <= 0)
        id = randomWallPaperId();
    // Record 7 lends only its back colour to part 0; asking for part 7 itself adds that record's
    // filter.
    const int rec = part == 0 ? 7 : part;
    if (rec < 0 || rec >= viewSettingsSlots)
        return {};
    QByteArray bytes;
    if (loadWallPaperData(id, bytes, false) <= 0)
        return {};
    const coffrel::Gradient g = part == 0 ? coffrel::Gradient{} : coffrel::gradientOfPart(part);
    return coffrel::bytesToBackPicture(bytes, width, height, false, viewSettings[size_t(rec)].backColor, g);
}
