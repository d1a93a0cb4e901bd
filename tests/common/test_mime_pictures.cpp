// A picture handed over as mime data (the clipboard's, a drop's) is decoded through the picture reader from its
// bytes, never by Qt's own conversion of another program's picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMimeData>

#include "../support/ManyScanJpeg.h"
#include "../support/OutsideName.h"
#include "../support/PlatformMimeData.h"
#include "common/PictureReader.h"

using coffrel::readMimePicture;
using coffrel::test::PlatformPictureData;

namespace {
QByteArray pngOf(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}
}  // namespace

TEST(MimePictures, AnotherProgramsPictureIsReadFromItsBytesWithinTheReadersBounds)
{
    coffrel::test::OutsideName name;
    ASSERT_TRUE(name.ok());
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(QColor(200, 20, 20));
    const QByteArray svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" fill=\"blue\"/>"
        "<image width=\"8\" height=\"8\" xlink:href=\"fifo.png\"/></svg>");
    const struct {
        const char* what;
        const char* type;
        QByteArray bytes;
        QSize size;       // the picture read; 0 x 0 when refused
        const char* why;  // part of the reason
    } cases[] = {
        {"PNG", "image/png", pngOf(red), QSize(6, 4), ""},
        {"many-scan JPEG", "image/jpeg", coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1), QSize(0, 0),
         "渐进式 JPEG"},
        {"JPEG at its scan bound", "image/jpeg", coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans),
         QSize(64, 64), ""},
        {"SVG naming a FIFO", "image/svg+xml", svg, QSize(8, 8), ""},
        {"broken PNG", "image/png", QByteArray("\x89PNG\r\n\x1a\nbroken", 15), QSize(0, 0), "图片不能读取"},
    };
    for (const auto& c : cases) {
        PlatformPictureData data(QString::fromLatin1(c.type), c.bytes);
        QString why;
        const QImage img = readMimePicture(&data, &why);
        EXPECT_EQ(img.size(), c.size) << c.what;
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.what << ": " << why.toStdString();
        EXPECT_EQ(img.isNull(), !why.isEmpty()) << c.what;
        EXPECT_EQ(data.qtDecodes, 0) << c.what;
    }
    EXPECT_FALSE(name.opened());
}

TEST(MimePictures, TheProgramsOwnPictureComesAsItIsAndDataWithoutAPictureGivesNone)
{
    QImage own(3, 3, QImage::Format_ARGB32);
    own.fill(Qt::green);
    QMimeData copied;  // as a window of the program puts a picture on the clipboard
    copied.setImageData(own);
    QString why = QStringLiteral("x");
    EXPECT_EQ(readMimePicture(&copied, &why), own);
    EXPECT_TRUE(why.isEmpty());

    QMimeData text;
    text.setText(QStringLiteral("<img src=\"a.png\">"));
    EXPECT_TRUE(readMimePicture(&text, &why).isNull());
    EXPECT_TRUE(why.isEmpty());
    EXPECT_TRUE(readMimePicture(nullptr, &why).isNull());

    // The PNG is taken before other kinds of the same picture, as Qt takes it.
    QMimeData both;
    both.setData(QStringLiteral("image/bmp"), QByteArray("BM not a picture"));
    QImage blue(2, 5, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    both.setData(QStringLiteral("image/png"), pngOf(blue));
    EXPECT_EQ(readMimePicture(&both, &why).size(), QSize(2, 5));
}
