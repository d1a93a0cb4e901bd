// Draws the program's own small file-kind icons (16 and 32 pixels) into src/common/icons/.
// Build once by hand when the artwork changes:
//   g++ -std=c++20 -fPIC scripts/make-icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-icons
//   QT_QPA_PLATFORM=offscreen /tmp/make-icons src/common/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

// Gives the band colour of a file kind: the lists are tried from top to bottom and the first one
// holding the key decides, so a key put in two lists takes the upper colour.
static QColor familyColour(const QString& k)
{
    // Compares whole words, case included: "mp3" is found in its list, "mp" or "MP3" would not be.
    auto in = [&](const char* list) { return QString::fromLatin1(list).split(' ').contains(k); };
    if (in("bmp gif jpg jpg2 png tif ico cur emf wmf pcx pcd mag"))
        return QColor(46, 160, 67);
    if (in("txt log ini inf cfg nfo dat lex"))
        return QColor(90, 110, 140);
    if (in("doc docx dot rtf wiz"))
        return QColor(40, 90, 200);
    if (in("xls xla xcl"))
        return QColor(30, 130, 70);
    if (in("ppt pps pot"))
        return QColor(210, 90, 40);
    if (in("avi mp2 mp3 mp4 mpg wav wma wm rm rmvb m3u smi mml mmw"))
        return QColor(130, 60, 170);
    if (in("7z rar zip lzh jar iso gho cat umd vbz wmz"))
        return QColor(150, 100, 40);
    if (in("htm html mht xml xsl xsn css js url torrent"))
        return QColor(230, 130, 20);
    if (in("exe exe2 exe3 dll sys ocx msi scr bat reg api"))
        return QColor(170, 40, 40);
    if (in("mdb mde mdt mdz mda db odc"))
        return QColor(160, 30, 90);
    if (in("pdf pdg chm hlp"))
        return QColor(200, 30, 30);
    if (in("ttf otf fon"))
        return QColor(60, 60, 60);
    // Keys in none of the lists, such as "swf" and "lnk", get this neutral grey.
    return QColor(110, 110, 110);
}

// Draws a sheet with a folded corner, a coloured band and the label on it. It leaves the painter
// with a white pen and its own font, so a caller that draws on top must set both again.
static void page(QPainter& p, int s, const QColor& band, const QString& label)
{
    // Coordinates are on a 16-unit grid: m is 1 for the 16-pixel icon and 2 for the 32-pixel one.
    const double m = s / 16.0;
    // The half units put a one-pixel outline exactly on a pixel row at size 16; whole numbers
    // would smear it over two.
    QPainterPath body;
    body.moveTo(2.5 * m, 0.5 * m);
    body.lineTo(10.5 * m, 0.5 * m);
    body.lineTo(13.5 * m, 3.5 * m);
    body.lineTo(13.5 * m, 15.5 * m);
    body.lineTo(2.5 * m, 15.5 * m);
    body.closeSubpath();
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    p.drawPath(body);
    // These two lines close the triangle under the slanted edge, which makes the corner look
    // folded.
    p.drawLine(QPointF(10.5 * m, 0.5 * m), QPointF(10.5 * m, 3.5 * m));
    p.drawLine(QPointF(10.5 * m, 3.5 * m), QPointF(13.5 * m, 3.5 * m));
    // The band runs from 1 to 15 while the sheet ends at 2.5 and 13.5, which gives the label more
    // width. It is filled after the sheet to cover its outline.
    p.fillRect(QRectF(1 * m, 8 * m, 14 * m, 6 * m), band);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(s >= 32 ? 10 : 5);
    p.setFont(f);
    p.setPen(Qt::white);
    // "torrent" becomes "TORR" at 32 pixels and "TO" at 16; an empty label leaves the band blank.
    QString t = s >= 32 ? label.left(4).toUpper() : label.left(2).toUpper();
    p.drawText(QRectF(1 * m, 8 * m, 14 * m, 6 * m), Qt::AlignCenter, t);
}

// Chooses the picture for one key: a few keys have a drawing of their own, the rest become a
// labelled page in their family's colour.
static void drawKey(QPainter& p, int s, const QString& k)
{
    const double m = s / 16.0;
    p.setRenderHint(QPainter::Antialiasing, true);
    if (k == "path") {
        p.setPen(QPen(QColor(170, 130, 20), 1));
        p.setBrush(QColor(245, 200, 70));
        QPainterPath f;
        f.moveTo(0.5 * m, 3 * m);
        f.lineTo(6 * m, 3 * m);
        f.lineTo(7.5 * m, 4.5 * m);
        f.lineTo(15.5 * m, 4.5 * m);
        f.lineTo(15.5 * m, 14 * m);
        f.lineTo(0.5 * m, 14 * m);
        f.closeSubpath();
        p.drawPath(f);
    } else if (k == "blib") {
        p.setPen(QPen(QColor(110, 20, 20), 1));
        p.setBrush(QColor(190, 40, 40));
        p.drawRect(QRectF(3 * m, 1 * m, 10 * m, 14 * m));
        p.fillRect(QRectF(3 * m, 1 * m, 2 * m, 14 * m), QColor(120, 20, 20));
        p.fillRect(QRectF(6.5 * m, 4 * m, 5 * m, 2 * m), QColor(250, 220, 120));
    } else if (k == "drv") {
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(1 * m, 5 * m, 14 * m, 7 * m), 1.5 * m, 1.5 * m);
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QRectF(11.5 * m, 9 * m, 2 * m, 2 * m));
    } else if (k == "up" || k == "down") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        QPolygonF tri;
        // The two triangles mirror each other about the middle, y = 8: the tip lies at 4 or 12,
        // the base at 11 or 5.
        if (k == "up")
            tri << QPointF(8 * m, 4 * m) << QPointF(13 * m, 11 * m) << QPointF(3 * m, 11 * m);
        else
            tri << QPointF(3 * m, 5 * m) << QPointF(13 * m, 5 * m) << QPointF(8 * m, 12 * m);
        p.drawPolygon(tri);
    } else if (k == "not") {
        // The empty label keeps the band plain; the question mark goes into the space above it,
        // which ends at y = 8 where the band begins.
        page(p, s, QColor(150, 150, 150), QString());
        p.setPen(QColor(150, 150, 150));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(int(7 * m));
        p.setFont(f);
        p.drawText(QRectF(2 * m, 1 * m, 11 * m, 7 * m), Qt::AlignCenter, QStringLiteral("?"));
    } else if (k == "snb") {
        p.setPen(QPen(QColor(120, 120, 60), 1));
        p.setBrush(QColor(255, 245, 160));
        p.drawRect(QRectF(2.5 * m, 2.5 * m, 11 * m, 11 * m));
        p.setPen(QColor(160, 140, 60));
        for (int y = 5; y <= 11; y += 3)
            p.drawLine(QPointF(4 * m, y * m), QPointF(12 * m, y * m));
    } else if (k == "lnk") {
        page(p, s, familyColour(k), k);
        // An arrow above the band: the shaft rises to its tip at (8, 2.5), and two short strokes
        // from there form the head.
        p.setPen(QPen(QColor(20, 90, 200), 1.5 * m));
        p.drawLine(QPointF(4 * m, 6 * m), QPointF(8 * m, 2.5 * m));
        p.drawLine(QPointF(8 * m, 2.5 * m), QPointF(5.5 * m, 2.5 * m));
        p.drawLine(QPointF(8 * m, 2.5 * m), QPointF(8 * m, 5 * m));
    } else {
        page(p, s, familyColour(k), k);
    }
}

int main(int argc, char** argv)
{
    // Qt needs the application object before text can be drawn, even into an image.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("icons");
    const QStringList keys =
        QStringLiteral(
            "7z api avi aw bas bat bin bmp cat cer cfg chm cls crt css ctl cur dat db dll dob doc docx dot dsr elm "
            "emf exe exe2 exe3 fon frm gho gif hlp hol htm html ico inf ini iso jar jcd jpg jpg2 js lex lnk log lzh "
            "m3u mag mda mdb mde mdt mdz mht mml mmw mp2 mp3 mp4 mpg msi nfo not ocx odc otf path pcd pcx pdf pdg "
            "png pot pps ppt rar reg rm rmvb rnx rtf scr smi stf swf sys theme themepack tif torrent ttf txt umd url "
            "vbp vbz vcf wab wav wiz wm wma wmf wmz xcl xla xls xml xsl xsn zip up down blib drv snb")
            .split(' ');
    for (int s : {16, 32}) {
        QDir().mkpath(QStringLiteral("%1/%2").arg(out).arg(s));
        for (const QString& k : keys) {
            QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so whatever the drawing does not cover must be
            // cleared first.
            img.fill(Qt::transparent);
            QPainter p(&img);
            drawKey(p, s, k);
            p.end();
            // For PNG a low quality value asks Qt for stronger compression; the pixels stay exact.
            img.save(QStringLiteral("%1/%2/%3.png").arg(out).arg(s).arg(k), "PNG", 9);
        }
    }
    return 0;
}
