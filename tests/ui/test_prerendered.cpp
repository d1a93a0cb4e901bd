// The built-in pictures the build renders ahead: a file reads back as the picture drawn, pixel for pixel; a file
// that is missing, damaged or made for another key is not used and the picture is drawn; the splash's decoded
// pictures are the pixels their PNG bytes decode to.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "TestSupport.h"
#include "ui/BuiltinPictures.h"
#include "ui/PrerenderedPictures.h"
#include "ui/SkinLibrary.h"

namespace {
struct PrerenderedFixture : ::testing::Test {
    void TearDown() override { coffrel::setPrerenderedFolders({}); }
};

QImage premultiplied(const QImage& img)
{
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

TEST_F(PrerenderedFixture, EveryStartUpPictureReadsBackAsDrawn)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pre"));
    for (const qint32 id : coffrel::startupBuiltinIds()) {
        const QImage drawn = coffrel::drawBuiltinPicture(id);
        ASSERT_FALSE(drawn.isNull()) << id;
        const QByteArray key = coffrel::prerenderedKey(id);
        ASSERT_FALSE(key.isEmpty()) << id;
        ASSERT_TRUE(coffrel::writePrerendered(dir, id, drawn, key)) << id;
        const QImage read = coffrel::readPrerendered(dir, id, key);
        ASSERT_FALSE(read.isNull()) << id;
        EXPECT_EQ(read, premultiplied(drawn)) << id;
    }
}

TEST_F(PrerenderedFixture, KeysTellWhatThePictureDependsOn)
{
    // A picture with text depends on the application's font and the installed fonts; every key names its
    // picture, so one picture's file never passes for another's.
    const QByteArray badge = coffrel::prerenderedKey(220), back = coffrel::prerenderedKey(201);
    EXPECT_TRUE(badge.contains(" font=")) << badge.constData();
    EXPECT_TRUE(badge.contains(" fonts=")) << badge.constData();
    EXPECT_FALSE(back.contains(" font=")) << back.constData();
    EXPECT_NE(coffrel::prerenderedKey(401), coffrel::prerenderedKey(402));
    EXPECT_EQ(badge, coffrel::prerenderedKey(220));
}

TEST_F(PrerenderedFixture, AFileNotMadeForThePictureIsNotUsed)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("stale"));
    const qint32 id = 221;
    const QByteArray key = coffrel::prerenderedKey(id);
    const QImage drawn = coffrel::drawBuiltinPicture(id);
    ASSERT_TRUE(coffrel::writePrerendered(dir, id, drawn, key));
    const QString file = dir + QStringLiteral("221.argb");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    auto rewrite = [&](const QByteArray& bytes) {
        QFile w(file);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray key;
    };
    QByteArray otherMagic = whole, otherKeyInFile = whole;
    otherMagic[0] = 'X';
    otherKeyInFile[otherKeyInFile.indexOf(" id=") + 4] = '9';
    const Case cases[] = {
        {"made for another key", whole, key + "x"},
        {"made for another key of the same length", otherKeyInFile, key},
        {"cut short", whole.left(whole.size() - 1), key},
        {"longer than its pixels", whole + QByteArray(4, '\0'), key},
        {"not a picture file", otherMagic, key},
        {"only the head", whole.left(20), key},
        {"empty", QByteArray(), key},
    };
    for (const Case& c : cases) {
        rewrite(c.bytes);
        EXPECT_TRUE(coffrel::readPrerendered(dir, id, c.key).isNull()) << c.what;
    }
    rewrite(whole);
    EXPECT_FALSE(coffrel::readPrerendered(dir, id, key).isNull());
    EXPECT_TRUE(coffrel::readPrerendered(dir, id, QByteArray()).isNull());
    EXPECT_TRUE(coffrel::readPrerendered(coffrel::test::freshDir(QStringLiteral("none")), id, key).isNull());
}

TEST_F(PrerenderedFixture, TheBuiltInPictureComesFromACurrentFileElseItIsDrawn)
{
    // A current file is what the picture is read from: its pixels here differ from the drawing, to tell them
    // apart. A stale one (another key) is passed over for the next folder, and with none left the picture is drawn.
    const QString stale = coffrel::test::freshDir(QStringLiteral("a")), current = coffrel::test::freshDir(QStringLiteral("b"));
    QImage marked = premultiplied(coffrel::drawBuiltinPicture(223));
    marked.setPixel(0, 0, 0xff123456);
    ASSERT_TRUE(coffrel::writePrerendered(stale, 223, coffrel::drawBuiltinPicture(1501), "another key"));
    ASSERT_TRUE(coffrel::writePrerendered(current, 223, marked, coffrel::prerenderedKey(223)));
    coffrel::setPrerenderedFolders({stale, current});
    EXPECT_EQ(coffrel::loadPrerendered(223), marked);
    EXPECT_EQ(coffrel::builtinImage(223), marked);
    // 224 is no built-in picture; 220 has no file in either folder and is drawn.
    EXPECT_TRUE(coffrel::loadPrerendered(220).isNull());
    EXPECT_EQ(premultiplied(coffrel::builtinImage(220)), premultiplied(coffrel::drawBuiltinPicture(220)));
    EXPECT_TRUE(coffrel::builtinImage(224).isNull());
}

TEST_F(PrerenderedFixture, TheSplashPicturesAreThePixelsTheirBytesDecodeTo)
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

TEST_F(PrerenderedFixture, AnotherDrawnThingReadsBackOnlyWhenWholeAndMadeForItsKey)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("data"));
    const QByteArray key = coffrel::prerenderedTextKey("splash-clock font=x"), payload(1000, '\x7f');
    EXPECT_TRUE(key.contains(" fonts=")) << key.constData();
    EXPECT_NE(key, coffrel::prerenderedTextKey("splash-clock font=y"));
    ASSERT_TRUE(coffrel::writePrerenderedData(dir, QStringLiteral("t.bin"), payload, key));
    EXPECT_EQ(coffrel::readPrerenderedData(dir, QStringLiteral("t.bin"), key), payload);
    QFile f(dir + QStringLiteral("t.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    ASSERT_TRUE(coffrel::writePrerendered(dir, 223, coffrel::drawBuiltinPicture(223), key));
    QFile picture(dir + QStringLiteral("223.argb"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray key;
    } cases[] = {
        {"made for another key", whole, key + "x"},
        {"cut short", whole.left(whole.size() - 1), key},
        {"longer than its bytes", whole + "z", key},
        {"a picture file", picture.readAll(), key},
        {"empty", QByteArray(), key},
    };
    for (const auto& c : cases) {
        QFile w(dir + QStringLiteral("t.bin"));
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(c.bytes);
        w.close();
        EXPECT_TRUE(coffrel::readPrerenderedData(dir, QStringLiteral("t.bin"), c.key).isNull()) << c.what;
    }
    coffrel::setPrerenderedFolders({coffrel::test::freshDir(QStringLiteral("empty")), dir});
    EXPECT_TRUE(coffrel::loadPrerenderedData(QStringLiteral("t.bin"), key).isNull());
    ASSERT_TRUE(coffrel::writePrerenderedData(dir, QStringLiteral("t.bin"), payload, key));
    EXPECT_EQ(coffrel::loadPrerenderedData(QStringLiteral("t.bin"), key), payload) << "found in the second folder";
    EXPECT_FALSE(coffrel::writePrerenderedData(dir, QStringLiteral("../t.bin"), payload, key));
}
