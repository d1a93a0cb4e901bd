// The built-in pictures the start-up shows are drawn when first asked for, with the fonts installed then; the
// splash's decoded pictures are the pixels their PNG bytes decode to.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "ui/BuiltinPictures.h"
#include "ui/SkinLibrary.h"

namespace {
QImage premultiplied(const QImage& img)
{
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels that are nearly white: the signs of the badges are drawn in white on a coloured disc.
int whitish(const QImage& img)
{
    int n = 0;
    const QImage px = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x) {
            const QRgb p = px.pixel(x, y);
            n += qAlpha(p) == 255 && qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
        }
    return n;
}
}  // namespace

TEST(BuiltinPictures, TheStartUpPicturesAreTheOnesDrawnNowTheBadgesWithTheirSigns)
{
    // The back picture 201, the splash's badges 220 and 221, the info bar's logo 223 and the toolbar's pictures.
    QList<qint32> ids{201, 220, 221, 223};
    for (qint32 id = 401; id <= 425; ++id)
        if (id != 420)
            ids.append(id);
    for (const qint32 id : ids) {
        const QImage drawn = coffrel::drawBuiltinPicture(id);
        ASSERT_FALSE(drawn.isNull()) << id;
        EXPECT_EQ(premultiplied(coffrel::builtinImage(id)), premultiplied(drawn)) << id;
        // Asked for again (a picture with text is kept), the same.
        EXPECT_EQ(premultiplied(coffrel::builtinImage(id)), premultiplied(drawn)) << id;
        if (coffrel::builtinPictureHasText(id))
            EXPECT_GT(whitish(drawn), 4) << id << ": the sign was not drawn";
    }
    EXPECT_FALSE(coffrel::builtinPictureHasText(201));
    EXPECT_TRUE(coffrel::builtinImage(224).isNull());
    EXPECT_TRUE(coffrel::builtinImage(420).isNull());
}

TEST(BuiltinPictures, TheSplashPicturesAreThePixelsTheirBytesDecodeTo)
{
    // The splash draws the decoded pictures instead of decoding PNG bytes: the same pixels, semi-transparent
    // edges included (PNG keeps straight colours, the surfaces premultiplied ones).
    for (const qint32 id : {220, 221, 201, 1507}) {
        QBuffer buf;
        buf.setData(coffrel::builtinPicture(id));
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        reader.setAutoTransform(true);
        const QImage fromBytes = reader.read();
        ASSERT_FALSE(fromBytes.isNull()) << id;
        EXPECT_EQ(premultiplied(coffrel::builtinPictureDecoded(id)), premultiplied(fromBytes)) << id;
    }
    EXPECT_TRUE(coffrel::builtinPictureDecoded(224).isNull());
}
