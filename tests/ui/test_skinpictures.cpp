/*
 * Checks where skin pictures come from and how they become window backgrounds: picture ids are
 * resolved through an installed library or the built-in set, and bytes or files are then tiled,
 * fitted or covered with a gradient. Fake stores stand in for the library, which is shared state
 * that the fixture releases after each of its tests. Files that are no regular files and JPEGs
 * with too many scans have to be refused quickly. The last tests cover the small shared helpers
 * for random numbers, index steps, words and file lookup.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <functional>

#include "FakeSkinStore.h"
#include "ManyScanJpeg.h"
#include "NonRegularFiles.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "ui/BackPicture.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/UiHooks.h"
#include "ui/ViewSettings.h"

namespace {
// The installed library outlives a single test body, so TearDown releases it; otherwise the next
// test would start with this one's pictures.
struct SkinFixture : ::testing::Test {
    void SetUp() override { initPublicData(); }
    void TearDown() override { releaseSkinLib(); }
};
}  // namespace

TEST_F(SkinFixture, PictureIdsPickFromTheSkinLibraryOrTheBuiltInPictures)
{
    // The raw pointer is kept for looking into the store after setSkinLibrary has taken ownership.
    // It may be used only until releaseSkinLib below.
    auto* store = new FakeSkinStore(12);
    coffrel::setSkinLibrary(std::unique_ptr<SkinPictureStore>(store));
    qint32 id = 0;
    QByteArray b;
    EXPECT_GT(loadWallPaperData(id, b, false), 0);
    EXPECT_TRUE(store->pictures.contains(id));
    EXPECT_EQ(b, store->pictures.value(id));
    // An id of -1 means no picture: the result is 0 and the store is not even asked, which the
    // reset call counter proves. An id of 0 above asks for a random one and receives the picked
    // id.
    id = -1;
    store->calls = 0;
    EXPECT_EQ(loadWallPaperData(id, b, false), 0);
    EXPECT_EQ(store->calls, 0);
    EXPECT_TRUE(getWallPaperData(999).isEmpty());

    // With the last argument true the id names a built-in picture. The returned count is one less
    // than the bytes delivered, so 500 bytes would be reported as 499.
    id = 1501;
    QByteArray res;
    const qint32 n = loadWallPaperData(id, res, true);
    EXPECT_EQ(n, res.size() - 1);
    EXPECT_GT(n, 0);

    // Without a library a random request gives 0 and leaves the buffer empty. An installed library
    // holding no pictures must answer the same way, so the random pick may not assume at least one
    // entry.
    releaseSkinLib();
    id = 0;
    QByteArray none;
    EXPECT_EQ(loadWallPaperData(id, none, false), 0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(randomWallPaperId(), 0);
    coffrel::setSkinLibrary(std::make_unique<FakeSkinStore>(0));
    EXPECT_EQ(randomWallPaperId(), 0);
}

TEST_F(SkinFixture, EveryNamedBuiltInPictureExists)
{
    QList<int> ids{201, 220, 221};
    // The range has a gap at 420, which is left out of the ids that must exist.
    for (int i = 401; i <= 425; ++i)
        if (i != 420)
            ids.append(i);
    for (int i = 1501; i <= 1559; ++i)
        ids.append(i);
    // Loading the bytes into a QImage proves more than their presence: each one has to be a
    // picture that Qt can decode.
    for (int id : ids) {
        QImage img;
        EXPECT_TRUE(img.loadFromData(coffrel::builtinPicture(id))) << id;
    }
    // 1560 is the first id after the range, and an unknown id gives empty bytes. The random pick
    // below must therefore stay within 1501 to 1559, both ends included.
    EXPECT_TRUE(coffrel::builtinPicture(1560).isEmpty());
    for (int i = 0; i < 200; ++i) {
        const int r = coffrel::randomResPictureId();
        ASSERT_TRUE(r >= 1501 && r <= 1559) << r;
    }
}

// A replacement picture in the program folder is read as any picture file: one that is a FIFO holds nothing up and
// the drawn picture stands in for it.
TEST_F(SkinFixture, AReplacementPictureThatIsNoRegularFileIsPassedOver)
{
    ASSERT_TRUE(QDir().mkpath(appFolder + QStringLiteral("res")));
    auto fifo =
        std::make_shared<coffrel::test::TestFifo>(appFolder + QStringLiteral("res/220.png"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());
    // The results live in shared pointers that the lambda captures by value, so they stay valid
    // for it however long the reading takes, even past the end of this test.
    auto bytes = std::make_shared<QByteArray>();
    auto image = std::make_shared<QImage>();
    coffrel::test::finishesWithin(
        std::chrono::seconds(5),
        [bytes, image] {
            *bytes = coffrel::builtinPicture(220);
            *image = coffrel::builtinImage(220);
            coffrel::builtinPictureDecoded(220);
        },
        "a replacement picture on a FIFO");
    EXPECT_FALSE(bytes->isEmpty());
    EXPECT_FALSE(image->isNull());
    EXPECT_FALSE(fifo->released());
}

TEST_F(SkinFixture, InitOpensTheLibraryThroughTheOpener)
{
    int opened = 0;
    // The hook captures the local counter by reference, so it has to be cleared before this test
    // returns.
    coffrel::uiHooks().openSkinLibrary = [&](const QString& f) {
        ++opened;
        EXPECT_TRUE(f.endsWith(QStringLiteral("/wallpaper.dat")));
        return std::make_unique<FakeSkinStore>(3);
    };
    QFile::remove(appFolder + QStringLiteral("wallpaper.dat"));
    EXPECT_EQ(initSkinLib(), 0);
    EXPECT_EQ(opened, 0);  // no file: nothing opened
    EXPECT_EQ(skinPictureCount, 0);
    EXPECT_EQ(viewerHostCounter, 11);
    // An empty file is enough here: the fake opener never looks at the content, so the file's mere
    // existence decides whether it is called.
    QFile f(appFolder + QStringLiteral("wallpaper.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    initSkinLib();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(skinPictureCount, 3);
    coffrel::uiHooks().openSkinLibrary = nullptr;
}

TEST(BackPictures, TilingAndFittingFollowTheirRules)
{
    const QByteArray square = FakeSkinStore::png({100, 100}, Qt::red);
    // A tiled result is a whole number of 100-pixel tiles plus one pixel. For a width of 250 the
    // count is round(2.5 + 0.9) = 3, giving 301. A fitted result is the target plus one pixel, so
    // 80 by 80, smaller than the picture both ways, gives 81 by 81.
    struct Case {
        int w, h;
        bool fromFile;
        QSize want;
    } cases[] = {
        {250, 250, false, {301, 301}},  // round(3.4) = 3 tiles each way
        {200, 200, false, {301, 301}},  // round(2.9) = 3 although two are drawn
        {300, 50, false, {401, 101}},   // lower: the bytes variant tiles, round(3.9) = 4 across
        {300, 50, true, {301, 51}},     // not smaller both ways: the file variant fits
        {250, 250, true, {301, 301}},  {80, 80, false, {81, 81}},
    };
    const QString file = coffrel::test::freshDir(QStringLiteral("backpic")) + QStringLiteral("sq.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(square);
    f.close();
    for (const Case& c : cases) {
        const QImage img = c.fromFile ? coffrel::fileToBackPicture(file, c.w, c.h, false, 0xFFFFFF)
                                      : coffrel::bytesToBackPicture(square, c.w, c.h, false, 0xFFFFFF);
        EXPECT_EQ(img.size(), c.want) << c.w << "x" << c.h << (c.fromFile ? " file" : " bytes");
    }
    // Tiles start at 0, 100 and 200; with a 200 target the third column keeps the back colour.
    const QImage t = coffrel::bytesToBackPicture(square, 200, 200, false, 0x00FF00);
    EXPECT_EQ(t.pixelColor(150, 150), QColor(Qt::red));
    EXPECT_EQ(t.pixelColor(250, 50), QColor(Qt::green));
    // A target without width and bytes that are no picture both give a null image, so callers have
    // to test for it before drawing.
    EXPECT_TRUE(coffrel::bytesToBackPicture(square, 0, 10, false, 0).isNull());
    EXPECT_TRUE(coffrel::bytesToBackPicture(QByteArray("nope"), 10, 10, false, 0).isNull());
}

// A user's picture file that is no regular file, or a picture past the reader's bounds, gives no back picture
// at once, the refusal in the log; a picture within them is drawn as before.
TEST(BackPictures, APictureFileThatIsNoRegularFileOrAPictureOfTooManyScansIsRefusedAtOnce)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("backpic-refused"));
    // The FIFO is given eight seconds and each case below five, so a case that waits on the FIFO
    // fails its own limit first.
    auto fifo = std::make_shared<coffrel::test::TestFifo>(dir + QStringLiteral("fifo.png"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());
    // A link to an endless device: a reader that went on until the end of the file would never
    // finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("zero.png")));
    // One scan more than the limit, the smallest count that has to be refused.
    const QByteArray scans = coffrel::test::progressiveJpeg(400, coffrel::kMaxJpegScans + 1);
    const QString scanFile = dir + QStringLiteral("scans.jpg");
    QFile out(scanFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(scans) == scans.size());
    out.close();
    // Each entry holds copies of its inputs, so a case can run apart from this function. Files and
    // raw bytes are both covered, because the scan limit must hold on either path.
    struct Case {
        const char* what;
        std::function<QImage()> make;
    } cases[] = {
        {"a FIFO", [dir] { return coffrel::fileToBackPicture(dir + QStringLiteral("fifo.png"), 50, 50, false, 0); }},
        {"/dev/zero", [dir] { return coffrel::fileToBackPicture(dir + QStringLiteral("zero.png"), 50, 50, false, 0); }},
        {"a file of too many scans", [scanFile] { return coffrel::fileToBackPicture(scanFile, 50, 50, false, 0); }},
        {"skin bytes of too many scans", [scans] { return coffrel::bytesToBackPicture(scans, 50, 50, false, 0); }},
        {"fitted", [scans] { return coffrel::bytesToFittedPicture(scans, 50, 50, 0, false); }},
        {"with a gradient", [scans] { return coffrel::bytesToPictureGradient(scans, 50, 50, 0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = std::make_shared<QImage>();
        QElapsedTimer t;
        t.start();
        coffrel::test::finishesWithin(
            std::chrono::seconds(5), [img, make = c.make] { *img = make(); }, c.what);
        EXPECT_TRUE(img->isNull());
        // The five seconds above only catch a hang; this tighter bound shows that the refusal
        // comes without decoding the picture first.
        EXPECT_LT(t.elapsed(), 2000);
    }
    EXPECT_FALSE(fifo->released());
    // The log is read after all cases have run. It must name the file together with the reason,
    // for the JPEG as well as for the FIFO.
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("背景图片不能读取: ") + scanFile +
                                QStringLiteral(" 是扫描多于 100 次的渐进式 JPEG 图片，不予解码")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(dir + QStringLiteral("fifo.png 不是普通文件 (命名管道)"))) << logged.toStdString();
    // Within the bound the picture is drawn: red on the left, blue on the right.
    const QImage ok = coffrel::bytesToBackPicture(coffrel::test::progressiveJpeg(400, 10), 100, 100, false, 0);
    ASSERT_FALSE(ok.isNull());
    // JPEG is lossy, so the colours are tested against a threshold instead of an exact value.
    // Columns 20 and 80 lie well inside the two halves of the fitted picture.
    EXPECT_GT(QColor(ok.pixel(20, 50)).red(), 150);
    EXPECT_GT(QColor(ok.pixel(80, 50)).blue(), 150);
}

TEST(BackPictures, FittingCentresWithHalfToEvenRounding)
{
    // With the proportions kept, 400 by 200 in a 300 by 300 target shrinks to 300 by 150, and the
    // spare height is split evenly: (300 - 150) / 2 = 75.
    struct Case {
        QSize pic;
        int w, h;
        QRect want;
    } cases[] = {
        {{400, 200}, 300, 300, QRect(0, 75, 300, 150)},
        {{300, 300}, 301, 300, QRect(0, 0, 300, 300)},  // x = 0.5 rounds to 0
        {{300, 300}, 303, 300, QRect(2, 0, 300, 300)},  // x = 1.5 rounds to 2
    };
    for (const Case& c : cases) {
        QImage pic(c.pic, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        // The image is declared before its painter, so the painter is destroyed first. Only the
        // returned rectangles are compared; the pixels are not looked at.
        QImage target(c.w, c.h, QImage::Format_RGB32);
        QPainter p(&target);
        EXPECT_EQ(coffrel::drawImageFitted(p, pic, c.w, c.h, true), c.want);
        // Without keeping the proportions the picture fills the whole target.
        EXPECT_EQ(coffrel::drawImageFitted(p, pic, c.w, c.h, false), QRect(0, 0, c.w, c.h));
    }
    // The filter colours: direction 5 behaves as 0 (first colour at the top).
    QImage g(10, 100, QImage::Format_ARGB32);
    g.fill(Qt::black);
    QPainter p(&g);
    // Colours carry red in the low byte: 0x0000FF is the red expected at the top and 0xFF0000 the
    // blue at the bottom.
    coffrel::gradientFillRect(p, g.rect(), 0x0000FF, 0xFF0000, 255, 5);
    p.end();
    EXPECT_GT(g.pixelColor(5, 1).red(), 200);
    EXPECT_GT(g.pixelColor(5, 98).blue(), 200);
}

TEST(SharedHelpers, RandomAndStepRules)
{
    for (int i = 0; i < 2000; ++i) {
        const qint32 v = randomInRange(1, 59);
        ASSERT_TRUE(v >= 1 && v <= 59) << v;
        ASSERT_LE(randomColor(), 16777215);
    }
    // A step past either end wraps to the other: 5 forward in 1 to 5 gives 1, and 1 backward gives
    // 5. An index that already lies outside is brought back in, as 0 backward gives 5.
    struct Case {
        qint16 dir;
        qint32 index, low, high, want;
    } cases[] = {{1, 5, 1, 5, 1}, {-1, 1, 1, 5, 5}, {0, 0, 3, 3, 3}, {1, 2, 1, 5, 3}, {-1, 0, 1, 5, 5}};
    for (const Case& c : cases) {
        // stepIndex changes the index through its reference and also returns it, so both are
        // compared.
        qint32 idx = c.index;
        EXPECT_EQ(stepIndex(c.dir, idx, c.low, c.high), c.want);
        EXPECT_EQ(idx, c.want);
    }
    {
        // Draws at the two extremes of the random source must reach both bounds exactly. Each
        // sequence lives in its own block, so the first is gone before the second is set up.
        coffrel::test::SequenceRandom rnd({0.999999});
        EXPECT_EQ(randomInRange(1, 59), 59);
        EXPECT_EQ(randomUpTo(10), 10);
    }
    {
        coffrel::test::SequenceRandom rnd({0.0});
        EXPECT_EQ(randomInRange(1, 59), 1);
        EXPECT_EQ(randomColor(), 0);
    }
    EXPECT_EQ(idKey(12), QStringLiteral("12id"));
    // The high word is signed: 0xFF88 comes out as -120, the form a wheel step downwards takes.
    EXPECT_EQ(hiWord(qint32(0xFF880010)), qint16(0xFF88));
    EXPECT_EQ(loWord(0x00780010), 0x10);
}

TEST(SharedHelpers, FilesAreOpenedOnlyWhenTheyAreNoPrograms)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("startapp"));
    // Each file holds a script that would create "ran" in the test folder, which makes any
    // execution visible afterwards.
    auto make = [&](const QString& name, bool exec) {
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\ntouch " + QFile::encodeName(dir) + "ran\n");
        f.close();
        if (exec)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return f.fileName();
    };
    // The command "true" succeeds and opens nothing, so a positive result shows only that the file
    // was handed on.
    coffrel::setDesktopOpener(QStringLiteral("true"));
    // Refused in turn are a program extension, a desktop entry, a text file with the execute bit,
    // and a missing file.
    EXPECT_EQ(startFileApp(make(QStringLiteral("setup.exe"), false)), 0);
    EXPECT_EQ(startFileApp(make(QStringLiteral("run.desktop"), false)), 0);
    EXPECT_EQ(startFileApp(make(QStringLiteral("notes.txt"), true)), 0);
    EXPECT_EQ(startFileApp(dir + QStringLiteral("missing.txt")), 0);
    // Spaces and a semicolon in the name must reach the opener as part of one argument, not as
    // shell text.
    EXPECT_GT(startFileApp(make(QStringLiteral("文 档;rm -rf.txt"), false)), 0);
    coffrel::setDesktopOpener(QString());
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("ran")));

    QFile inApp(appFolder + QStringLiteral("here.txt"));
    ASSERT_TRUE(inApp.open(QIODevice::WriteOnly));
    inApp.close();
    // Only the file name counts: blanks around the path are trimmed, the vanished folder is
    // dropped, and the name matches without regard to case. The result carries the spelling found
    // on disk.
    EXPECT_EQ(findFileInAppPath(QStringLiteral(" /gone/folder/HERE.TXT ")), appFolder + QStringLiteral("here.txt"));
    EXPECT_TRUE(findFileInAppPath(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(findFileInAppPath(QStringLiteral("/gone/none.txt")).isEmpty());
}
