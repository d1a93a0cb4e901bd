// The batch picture converter over real folders: what each command writes, what it counts, and that a source
// or an earlier result is never lost or degraded.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "composition/CPicFileHangle.h"
#include "composition/JpsFormat.h"
#include "drawing/PictureSource.h"

using coffrel::Dialogs;

namespace {

// ARGB32 is not premultiplied, so a pixel of alpha 0 keeps its colour bits. The tests depend on
// this when they write values such as 0x00FFFFFF.
QImage solid(int w, int h, quint32 argb)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(argb);
    return img;
}

// Noise, so that a JPEG of it is large.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run. The product wraps modulo 2^32, which is
    // well defined for unsigned numbers.
    quint32 s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            // The shift drops the generator's low byte and the mask makes the pixel opaque: the
            // first state is 0xD3DC167E, so the first pixel is 0xFFD3DC16.
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

// A file that cannot be opened gives an empty array, so comparing with bytes read earlier also
// fails if the file has vanished.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a new converter whose messages are gathered in msgs. The queue of dialog answers
// outlives a test, so it is emptied before and after: an answer left over would be taken by the
// next test's prompt.
class Converter : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::clearAnswers();
        Dialogs::clearAsked();
        conv.showMsg = [this](const QString& m) { msgs << m; };
    }
    void TearDown() override { Dialogs::clearAnswers(); }
    CPicFileHangle conv;
    QStringList msgs;
};

TEST_F(Converter, PngToJpsCountsOnlyTheFilesWrittenAndJpsToPngReadsThemBack)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pj"));
    QImage a = solid(60, 50, 0xFFFF8007);
    a.setPixel(3, 4, 0x00FFFFFF);
    ASSERT_TRUE(a.save(dir + "a.png"));
    ASSERT_TRUE(solid(9, 9, 0x80102030).save(dir + "b.png"));
    // The right extension with unreadable content: it has to be tried and reported, but neither
    // written nor counted.
    QFile broken(dir + "c.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    EXPECT_EQ(conv.resetPNG2JPS(dir, QStringLiteral("jps")), 2);
    EXPECT_TRUE(QFile::exists(dir + "a.jps"));
    EXPECT_TRUE(QFile::exists(dir + "b.jps"));
    EXPECT_FALSE(QFile::exists(dir + "c.jps"));
    // One message for each file tried, the broken one included, so messages and count differ: 3
    // against 2.
    EXPECT_EQ(msgs.size(), 3);
    EXPECT_TRUE(msgs.contains(QStringLiteral("正在处理 c.png ......")));

    // Back to PNG in a folder of its own: the quantised colours, the transparent pixel's colour bits kept.
    const QString back = coffrel::test::freshDir(QStringLiteral("jp"));
    ASSERT_TRUE(QFile::copy(dir + "a.jps", back + "a.jps"));
    EXPECT_EQ(conv.resetJPS2PNG(back, QStringLiteral("png")), 1);
    const QImage png = QImage(back + "a.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(60, 50));
    // The source was 0xFFFF8007. In each colour byte the low three bits have become 100 in binary:
    // 0xFF gives 0xFC, 0x80 gives 0x84 and 0x07 gives 0x04.
    EXPECT_EQ(png.pixel(0, 0), 0xFFFC8404u);
    EXPECT_EQ(qAlpha(png.pixel(3, 4)), 0);
    const SurfacePtr s = CPicFileHangle::JPStoSrf(dir + "a.jps");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 60);
}

TEST_F(Converter, JpsToPngKeepsTheOldPngWhenTheJpsIsDamaged)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("dmg"));
    ASSERT_TRUE(solid(20, 20, 0xFF00FF00).save(dir + "x.png"));
    const QByteArray before = readAll(dir + "x.png");
    QByteArray jps = coffrel::jps::encode(solid(30, 30, 0xFFFF0000));
    // The header now disagrees with the pixel data, which was encoded for 30 by 30.
    jps[12] = 1;  // width 1
    QFile f(dir + "x.jps");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jps);
    f.close();
    // Three cases in one folder: x has a damaged jps beside an old png, y a good jps beside an old
    // png, and z a damaged jps with no png.
    ASSERT_TRUE(QFile::copy(dir + "x.png", dir + "y.png"));
    ASSERT_TRUE(QFile::copy(dir + "x.jps", dir + "z.jps"));
    QFile good(dir + "y.jps");
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(coffrel::jps::encode(solid(30, 30, 0xFFFF0000)));
    good.close();

    // Only y counts. The old x.png must stay the same byte for byte, not merely readable.
    EXPECT_EQ(conv.resetJPS2PNG(dir, QStringLiteral("png")), 1);
    EXPECT_EQ(readAll(dir + "x.png"), before);
    EXPECT_EQ(QImage(dir + "y.png").size(), QSize(30, 30));  // replaced by the good one
    EXPECT_FALSE(QFile::exists(dir + "z.png"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 5);
}

TEST_F(Converter, ResavingPngClearsFaintPixelsCropsAndNeverEnlarges)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("p0"));
    // The three pixels set below decide the crop. If the one of alpha 9 survived, the box would
    // start at (5, 4) and measure 5 by 4 instead of 4 by 3.
    QImage img = solid(20, 16, 0x00000000);
    img.setPixel(5, 4, 0x09FFFFFF);   // alpha 9: cleared
    img.setPixel(6, 5, 0x0AFFFFFF);   // alpha 10: kept
    img.setPixel(9, 7, 0xFF336699);
    ASSERT_TRUE(img.save(dir + "s.png"));
    EXPECT_EQ(conv.resetPNG0(dir), 1);
    const QImage out = QImage(dir + "s.png").convertToFormat(QImage::Format_ARGB32);
    // Cropped to (6, 5)-(9, 7), at its own size, no grey ground.
    ASSERT_EQ(out.size(), QSize(4, 3));
    // Pixel (0, 0) of the result is (6, 5) of the source, and (3, 2) is (9, 7). Pixel (1, 1) was
    // transparent and must come out as plain zero, with no ground painted in.
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 10);
    EXPECT_EQ(out.pixel(3, 2), 0xFF336699u);
    EXPECT_EQ(out.pixel(1, 1), 0u);
}

TEST_F(Converter, JpegResaveTouchesOnlyLargeFilesOfLargePictures)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("j1"));
    ASSERT_TRUE(noise(400, 300).save(dir + "big.jpg", "jpg", 100));
    // With 300000 pixels this has more than the 120000 of big.jpg, so what spares it is its narrow
    // shape and not its area or file size.
    ASSERT_TRUE(noise(150, 2000).save(dir + "narrow.jpg", "jpg", 100));
    ASSERT_TRUE(solid(200, 200, 0xFF808080).save(dir + "small.jpg", "jpg", 90));
    // File sizes depend on the JPEG encoder, so the test first makes sure that each sample lies on
    // the intended side of 62400 bytes.
    ASSERT_GT(QFile(dir + "big.jpg").size(), 62400);
    ASSERT_GT(QFile(dir + "narrow.jpg").size(), 62400);
    ASSERT_LE(QFile(dir + "small.jpg").size(), 62400);
    const QByteArray narrow = readAll(dir + "narrow.jpg"), small = readAll(dir + "small.jpg");
    const qint64 bigBefore = QFile(dir + "big.jpg").size();
    EXPECT_EQ(conv.resetJPG0(dir, 82), 1);
    EXPECT_LT(QFile(dir + "big.jpg").size(), bigBefore);
    EXPECT_EQ(QImage(dir + "big.jpg").size(), QSize(400, 300));
    EXPECT_EQ(readAll(dir + "narrow.jpg"), narrow);
    EXPECT_EQ(readAll(dir + "small.jpg"), small);
}

TEST_F(Converter, StripCommandsCutTheRowsAskedFor)
{
    // Top 28 rows red, the rest blue, 100 rows.
    QImage img = solid(64, 100, 0xFF0000FF);
    // The painter is a temporary and ends with the statement, so the image is free again before it
    // is saved.
    QPainter(&img).fillRect(0, 0, 64, 28, QColor(255, 0, 0));
    struct Case {
        int cmd;
        const char* answer;
        int height;
        bool startsRed;
    } cases[] = {
        {8, "28", 72, false}, {7, "28", 72, true}, {8, "28.5", 72, false}, {7, "29.5", 70, true},
        {7, "abc", 100, true}, {8, "100", 100, true},  // nothing cut / a strip as high as the picture: untouched
    };
    for (const Case& c : cases) {
        const QString dir = coffrel::test::freshDir(QStringLiteral("strip%1%2").arg(c.cmd).arg(c.answer));
        ASSERT_TRUE(img.save(dir + "p.jpg", "jpg", 100));
        // Answers are taken in the order queued: first the folder, then the strip height.
        Dialogs::queueAnswer(dir);
        Dialogs::queueAnswer(QString::fromUtf8(c.answer));
        msgs.clear();
        const qint32 n = conv.sub_图片批处理(dir, CPicFileHangle::folderTitle(c.cmd), c.cmd);
        const QImage out(dir + "p.jpg");
        EXPECT_EQ(out.height(), c.height) << c.cmd << " " << c.answer;
        // Row 2 lies well away from the red and blue border, and the limit of 200 leaves room for
        // JPEG loss. After a cut of 28 rows at the top it is the old row 30, which is blue.
        EXPECT_EQ(qRed(out.pixel(32, 2)) > 200, c.startsRed) << c.cmd << " " << c.answer;
        // An answer that is no number still counts the file although nothing is cut; a strip of
        // the full height does not count it.
        EXPECT_EQ(n, c.height == 100 && std::string(c.answer) == "100" ? 0 : 1) << c.answer;
        EXPECT_EQ(msgs.last(), QStringLiteral("共处理 %1 个文件。").arg(n));
    }
}

TEST_F(Converter, CancelledPromptsWriteNothing)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("cancel"));
    ASSERT_TRUE(noise(60, 60).save(dir + "p.jpg", "jpg", 90));
    // The folder dialog cancelled: no message at all.
    Dialogs::queueAnswer(QVariant());
    EXPECT_EQ(conv.sub_图片批处理(dir, CPicFileHangle::folderTitle(6), 6), -1);
    EXPECT_TRUE(msgs.isEmpty());
    // The colour dialog or the strip height cancelled: no file is touched and the count 0 is reported.
    const QByteArray before = readAll(dir + "p.jpg");
    for (int cmd : {6, 7, 8}) {
        msgs.clear();
        Dialogs::queueAnswer(dir);
        Dialogs::queueAnswer(QVariant());
        EXPECT_EQ(conv.sub_图片批处理(dir, CPicFileHangle::folderTitle(cmd), cmd), 0) << cmd;
        EXPECT_EQ(msgs, QStringList{QStringLiteral("共处理 0 个文件。")}) << cmd;
    }
    // The listing shows that no new file, such as a jpng, was begun before the second prompt was
    // cancelled.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("p.jpg")});
    EXPECT_EQ(readAll(dir + "p.jpg"), before);
}

TEST_F(Converter, PngToJpngShowsBlackAreasTransparentWhenReadBack)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("jpng"));
    QImage img = solid(64, 64, 0xFFFFFFFF);
    QPainter(&img).fillRect(0, 0, 32, 64, Qt::black);
    ASSERT_TRUE(img.save(dir + "k.png"));
    EXPECT_EQ(conv.resetPNG2JPNG(dir, QStringLiteral("jpng"), 100), 1);
    ASSERT_TRUE(QFile::exists(dir + "k.jpng"));
    QString ext;
    const SurfacePtr s = modCairo::loadPictureSurface(PictureSource(dir + "k.jpng"), 0, 0, ext);
    ASSERT_TRUE(s);
    // Columns 8 and 56 each lie 24 pixels from the edge at 32, clear of the JPEG's blur there.
    EXPECT_EQ(s->pixel(8, 30) >> 24, 0u);
    EXPECT_EQ(s->pixel(56, 30) >> 24, 255u);

    // From a JPEG with a chosen colour (white here).
    const QString jdir = coffrel::test::freshDir(QStringLiteral("jpng2"));
    ASSERT_TRUE(img.save(jdir + "w.jpg", "jpg", 100));
    Dialogs::queueAnswer(jdir);
    Dialogs::queueAnswer(QColor(255, 255, 255));
    EXPECT_EQ(conv.sub_图片批处理(jdir, CPicFileHangle::folderTitle(6), 6), 1);
    const QImage key = QImage(jdir + "w.jpng").convertToFormat(QImage::Format_RGB32);
    // Read as a plain image, to see the colours stored and not the transparency. The chosen white
    // comes out between 10 and 24 and the real black below 8, so the two ranges do not overlap.
    EXPECT_LT(std::abs(qRed(key.pixel(56, 30)) - 17), 8);
    EXPECT_LT(qRed(key.pixel(8, 30)), 8);
}

TEST_F(Converter, JpegToPngMakesDarkPixelsTransparentAndCrops)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("j4"));
    QImage img = solid(80, 60, 0xFF000000);
    QPainter(&img).fillRect(20, 10, 30, 20, QColor(200, 180, 90));
    ASSERT_TRUE(img.save(dir + "d.jpg", "jpg", 100));
    EXPECT_EQ(conv.resetJPG2PNG1(dir), 1);
    const QImage out = QImage(dir + "d.png").convertToFormat(QImage::Format_ARGB32);
    // The visible block and at most the JPEG's ringing around it.
    EXPECT_NEAR(out.width(), 30, 4);
    EXPECT_NEAR(out.height(), 20, 4);
    EXPECT_EQ(QImage(dir + "d.jpg").size(), QSize(80, 60));  // the source stays
}

}  // namespace

#include "common/Provided.h"
#include "composition/widgets/Install.h"
#include "viewers/ViewerWindows.h"
#include "workspace/WorkspaceHooks.h"

namespace {

// The unnamed namespace opened again is the same one within a source file, so the Converter
// fixture is still in reach.
TEST_F(Converter, InstallProvidesTheConverterAndTheTextPictureWindow)
{
    coffrel::composition::install();
    ASSERT_NE(coffrel::provided<coffrel::workspace::TextPictureWindow>(), nullptr);
    auto* batch = coffrel::provided<coffrel::PictureBatchConverter>();
    ASSERT_NE(batch, nullptr);
    const QString dir = coffrel::test::freshDir(QStringLiteral("installed"));
    ASSERT_TRUE(solid(16, 16, 0xFF204060).save(dir + "p.png"));
    Dialogs::queueAnswer(dir);
    // Here the messages come through the callback passed to run, and the fixture's own conv takes
    // no part.
    EXPECT_EQ(batch->run(dir, 3, [this](const QString& m) { msgs << m; }), 1);
    EXPECT_TRUE(QFile::exists(dir + "p.jps"));
    ASSERT_FALSE(msgs.isEmpty());
    EXPECT_EQ(msgs.last(), QStringLiteral("共处理 1 个文件。"));
    ASSERT_FALSE(Dialogs::asked().isEmpty());
    // SetUp cleared the record of questions, so the first one is the folder prompt of this run.
    EXPECT_EQ(Dialogs::asked().first().title, QStringLiteral("请选择一个包含png图片的目录"));
    // Providers outlive the test, so these two are withdrawn and later tests in the process do not
    // find them.
    coffrel::withdraw<coffrel::workspace::TextPictureWindow>();
    coffrel::withdraw<coffrel::PictureBatchConverter>();
}

}  // namespace
