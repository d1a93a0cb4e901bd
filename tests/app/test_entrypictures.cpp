// Picture display of library entries through the drawing layer's routines as start-up installs them.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "TestSupport.h"
#include "app/widgets/Hooks.h"
#include "library/ctreebook.h"
#include "library/widgets/LabelPictureBox.h"

namespace {

constexpr qint32 kBack = 0xFF0000;  // blue (red in the low byte)
const QColor kBackColour(0, 0, 255);
const QColor kPicColour(255, 0, 0);

QByteArray png(int w, int h, const QColor& c)
{
    return coffrel::test::pngBytes(c, w, h);
}

// Stands in for a control: it reports the scale size the test sets, keeps the last picture and
// counts the calls, so that "nothing drawn" can be told from "an empty picture drawn".
struct FakeBox : coffrel::PictureBox {
    double w = 0, h = 0;
    int sets = 0;
    QImage picture;
    double scaleWidth() const override { return w; }
    double scaleHeight() const override { return h; }
    void setPicture(const QImage& p) override
    {
        ++sets;
        picture = p;
    }
};

// Scaling may shift a colour slightly, so each channel may differ by up to 7.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

class EntryPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks go in before the library is used, since the display routines under test are
        // reached through them. TearDown closes the library first and removes them afterwards.
        coffrel::installHooks();
        dir = coffrel::test::freshDir(QStringLiteral("entrypictures"));
        ASSERT_TRUE(cb.createBookMDB(dir + QStringLiteral("lib.cfk")));
        ASSERT_TRUE(cb.openDB(dir + QStringLiteral("lib.cfk")));
        QByteArray b = png(640, 480, kPicColour);
        qint32 n = qint32(b.size());
        pic = cb.insertBinData(1, QStringLiteral("pic"), b, n, QStringLiteral("png"));
        // This entry is stored as a png but its bytes are no image, so its content is found and
        // only the decoding fails. The third entry has no content at all; the tests rely on that
        // difference.
        QByteArray t("no picture at all");
        n = qint32(t.size());
        text = cb.insertBinData(1, QStringLiteral("text"), t, n, QStringLiteral("png"));
        empty = cb.insertNRBT(QStringLiteral("empty"), 1, QStringLiteral("png"));
        ASSERT_GT(pic, 0);
        ASSERT_GT(text, 0);
        ASSERT_GT(empty, 0);
    }
    void TearDown() override
    {
        cb.closeDB();
        coffrel::removeHooks();
    }
    QString dir;
    ctreebook cb;
    qint32 pic = 0, text = 0, empty = 0;
};

TEST_F(EntryPictures, ShowpicModes)
{
    // Modes 1 and 2 take the size of the box, modes 3 and 4 that of the picture. The middle pixel
    // belongs to the picture in each row: even at 320 x 100 the fitted picture is about 133 wide
    // and centred.
    struct Case {
        qint16 mode;
        double boxW, boxH;
        int w, h;
    } cases[] = {
        {1, 320, 320, 320, 320},      // the box's size, the picture fitted in it
        {1, 319.6, 100.4, 320, 100},  // the box's scale size taken to whole units
        {2, 320, 320, 320, 320},      // stretched over the box
        {3, 100, 50, 640, 480},       // its own size whatever the box
        {4, 2000, 10, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeBox box;
        box.w = c.boxW;
        box.h = c.boxH;
        ASSERT_TRUE(cb.showpic(pic, box, kBack, c.mode));
        ASSERT_EQ(box.sets, 1);
        EXPECT_EQ(box.picture.size(), QSize(c.w, c.h));
        EXPECT_TRUE(near(box.picture.pixelColor(c.w / 2, c.h / 2), kPicColour));
    }
    // Fitted: 320 x 240 in the middle of 320 x 320, the back colour above and below.
    FakeBox box;
    // 640 x 480 is halved to 320 x 240, which leaves (320 - 240) / 2 = 40 rows above and below.
    // Rows 20 and 300 are therefore back colour, rows 42 and 277 lie just inside the picture, and
    // column 0 is covered.
    box.w = box.h = 320;
    ASSERT_TRUE(cb.showpic(pic, box, kBack, 1));
    const QImage& img = box.picture;
    ASSERT_EQ(img.size(), QSize(320, 320));
    EXPECT_TRUE(near(img.pixelColor(160, 20), kBackColour));
    EXPECT_TRUE(near(img.pixelColor(160, 42), kPicColour));
    EXPECT_TRUE(near(img.pixelColor(160, 277), kPicColour));
    EXPECT_TRUE(near(img.pixelColor(160, 300), kBackColour));
    EXPECT_TRUE(near(img.pixelColor(0, 160), kPicColour));
    // Stretched: no back colour anywhere.
    ASSERT_TRUE(cb.showpic(pic, box, kBack, 2));
    EXPECT_TRUE(near(box.picture.pixelColor(160, 2), kPicColour));
    // A mode outside 1-4 draws nothing and still answers True.
    FakeBox other;
    EXPECT_TRUE(cb.showpic(pic, other, kBack, 5));
    EXPECT_EQ(other.sets, 0);
}

TEST_F(EntryPictures, ShowpicWithoutPictureOrContent)
{
    QLabel label;
    label.resize(200, 100);
    coffrel::LabelPictureBox box(&label);
    // A real picture is shown first, so that the next call has something to clear from the label.
    ASSERT_TRUE(cb.showpic(pic, box, kBack, 1));
    ASSERT_FALSE(label.pixmap().isNull());
    EXPECT_EQ(label.pixmap().size(), QSize(200, 100));
    // Bytes that make no picture: found, so True, and the label is left without a picture.
    EXPECT_TRUE(cb.showpic(text, box, kBack, 1));
    EXPECT_TRUE(label.pixmap().isNull());
    // No content at all: False and nothing touched.
    FakeBox fake;
    // Neither an entry without content nor an id that was not inserted may reach the box, hence
    // the count of 0 after both calls.
    EXPECT_FALSE(cb.showpic(empty, fake, kBack, 1));
    EXPECT_FALSE(cb.showpic(9999, fake, kBack, 1));
    EXPECT_EQ(fake.sets, 0);
}

TEST_F(EntryPictures, ShowpicRestoresAMediaFileKeptOnDisk)
{
    const QString file = dir + QStringLiteral("film.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(64, 32, kPicColour));
    // Closing writes out what QFile still buffers; the library must find the whole picture on disk
    // when it takes the file in.
    f.close();
    const qint32 id = cb.insertAMediaFile(1, file);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(cb.bookISAMedia(id));
    FakeBox box;
    // Mode 3 ignores the box, whose size is 0 here, so the 64 x 32 result can only come from the
    // restored file.
    ASSERT_TRUE(cb.showpic(id, box, kBack, 3));
    EXPECT_EQ(box.picture.size(), QSize(64, 32));
    EXPECT_TRUE(near(box.picture.pixelColor(10, 10), kPicColour));
}

TEST_F(EntryPictures, BitmapAndPictureObject)
{
    QImage dc;
    // A size of -1 asks for the picture's own size, which is written back into both variables.
    // Later calls pass 320 x 320 and get a bitmap of just that size.
    qint32 w = -1, h = -1;
    ASSERT_TRUE(cb.hDCShowPic(pic, dc, kBack, true, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(dc.size(), QSize(640, 480));
    w = 320;
    h = 320;
    ASSERT_TRUE(cb.hDCShowPic(pic, dc, kBack, true, w, h));
    EXPECT_EQ(dc.size(), QSize(320, 320));
    EXPECT_TRUE(near(dc.pixelColor(160, 20), kBackColour));
    EXPECT_TRUE(near(dc.pixelColor(160, 160), kPicColour));
    // With the flag false the picture is stretched, so row 2, which lay in the 40 rows of back
    // colour when fitted, now shows the picture.
    ASSERT_TRUE(cb.hDCShowPic(pic, dc, kBack, false, w, h));
    EXPECT_TRUE(near(dc.pixelColor(160, 2), kPicColour));
    // Set back to -1 so that a failing call that still wrote a size would be noticed.
    w = h = -1;
    EXPECT_FALSE(cb.hDCShowPic(empty, dc, kBack, true, w, h));
    EXPECT_FALSE(cb.hDCShowPic(text, dc, kBack, true, w, h));
    EXPECT_EQ(w, -1);

    EXPECT_EQ(cb.loadImg(pic).size(), QSize(640, 480));
    EXPECT_TRUE(cb.loadImg(empty).isNull());
    EXPECT_TRUE(cb.loadImg(text).isNull());
}

}  // namespace
