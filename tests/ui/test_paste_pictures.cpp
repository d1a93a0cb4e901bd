// The text pane's paste: a picture another program put on the clipboard is decoded from its bytes within the
// picture reader's bounds (a progressive JPEG of too many scans is refused with the reason), never by Qt's own
// conversion.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTextEdit>

#include "../support/ManyScanJpeg.h"
#include "../support/PlatformMimeData.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "ui/widgets/ModPubShareQt.h"

using coffrel::Dialogs;

namespace {
QByteArray pngOf(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The pictures the box's document holds (each pasted picture is one image in the text).
int picturesIn(QTextEdit& box)
{
    return int(box.toHtml().count(QStringLiteral("<img")));
}
}  // namespace

TEST(PasteSpecial, AnotherProgramsPictureIsDecodedWithinTheBoundsAndARefusalIsTold)
{
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_NE(cb, nullptr);
    QTextEdit box;

    auto* many = new coffrel::test::PlatformPictureData(QStringLiteral("image/jpeg"),
                                                        coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1));
    cb->setMimeData(many);
    ASSERT_EQ(cb->mimeData(), many) << "the clipboard here keeps the data it is given";
    pasteSpecial(&box);
    EXPECT_EQ(many->qtDecodes, 0);
    EXPECT_EQ(picturesIn(box), 0);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_TRUE(Dialogs::asked()[0].text.contains(QStringLiteral("渐进式 JPEG")))
        << Dialogs::asked()[0].text.toStdString();

    auto* png = new coffrel::test::PlatformPictureData(QStringLiteral("image/png"), pngOf(QSize(7, 5)));
    cb->setMimeData(png);
    pasteSpecial(&box);
    EXPECT_EQ(png->qtDecodes, 0);
    EXPECT_EQ(picturesIn(box), 1);
    EXPECT_EQ(Dialogs::asked().size(), 1);

    // A picture a window of the program copied comes as it was copied.
    QImage own(4, 4, QImage::Format_RGB32);
    own.fill(Qt::red);
    cb->setImage(own);
    pasteSpecial(&box);
    EXPECT_EQ(picturesIn(box), 2);
    cb->clear();
}
