// The splash window's texts drawn ahead: painted from their files, a frame is the frame the drawing makes, pixel
// for pixel; a file that is missing, damaged or made for another title, message or font is not used and the text
// is drawn.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "../support/TestSupport.h"
#include "TestClock.h"
#include "common/AppGlobals.h"
#include "drawing/SplashText.h"
#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/FormSplash.h"
#include "ui/PrerenderedPictures.h"
#include "ui/SkinLibrary.h"

namespace {

using coffrel::SplashTexts;
using coffrel::test::FakeClock;
using coffrel::test::SequenceRandom;

// Every skin picture one plain colour: the title is filled from a picture.
class PlainSkin : public SkinPictureStore {
public:
    PlainSkin()
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(240, 90, 20));
        img.setPixelColor(3, 3, QColor(20, 40, 200));
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    qint32 pictureCount() override { return 500; }
    qint32 randomPictureId(const QString&) override { return 7; }
    QByteArray pictureBytes(qint32 id) override { return id > 0 ? png : QByteArray(); }
    QString pictureFormat(qint32) override { return QStringLiteral("png"); }
    QByteArray png;
};

struct SplashTextTest : ::testing::Test {
    QString keepTitle = appTitle;
    QString dir;
    void SetUp() override
    {
        appTitle = coffrel::productTitle();
        dir = coffrel::test::freshDir(QStringLiteral("splashtext"));
        QStringList notes;
        ASSERT_TRUE(SplashTexts::render(dir, font(), appTitle, coffrel::splash::startMessage(), coffrel::splash::kWidth,
                                        &notes));
        // Glyphs drawn in colour fringes (subpixel rendering) cannot be painted from one coverage: the files are
        // not written then, and the splash draws its texts.
        if (!notes.isEmpty() && subpixelText())
            GTEST_SKIP() << "the fonts draw in colour fringes here: " << notes.join("; ").toStdString();
        ASSERT_TRUE(notes.isEmpty()) << notes.join("; ").toStdString();
    }
    void TearDown() override
    {
        appTitle = keepTitle;
        coffrel::setPrerenderedFolders({});
        coffrel::setSkinLibrary(nullptr);
    }
    static QString font() { return cFontSpec{}.name; }
    static bool subpixelText()
    {
        SurfacePtr s = cCairoSurface::create(80, 40);
        ContextPtr cc = s->createContext();
        cc->setSourceColor(0xffffff, 1);
        cairo_paint(cc->cr());
        cc->selectFont(font(), coffrel::splash::kClockSize);
        ucCanvasModel::drawTextOn(*cc, QStringLiteral("08:"), 40, 8, 0, false, coffrel::splash::kClockSize);
        const QImage img = s->image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                    return true;
            }
        return false;
    }

    // The splash's first frame and the one after a tick, its texts from `folder`'s files where they match.
    static std::pair<QImage, QImage> frames(const QString& folder, const QTime& time, const QString& message)
    {
        coffrel::setPrerenderedFolders({folder});
        SequenceRandom rnd({0.31, 0.77, 0.05, 0.93, 0.5, 0.12, 0.66});
        FakeClock clock(QDateTime(QDate(2024, 1, 1), time));
        FormLoad f;
        f.setMessage(message);
        f.Form_Load();
        const QImage first = f.frame();
        clock.advance(1000);
        f.Timer1_Timer();
        const QImage later = f.frame();
        f.close();
        return {first, later};
    }
};

TEST_F(SplashTextTest, FramesPaintedFromTheFilesAreTheFramesDrawn)
{
    const QString none = coffrel::test::freshDir(QStringLiteral("nofiles"));
    for (bool skin : {false, true}) {
        if (skin)
            coffrel::setSkinLibrary(std::make_unique<PlainSkin>());
        for (const QTime& t : {QTime(9, 0, 0), QTime(23, 59, 58), QTime(14, 37, 21)}) {
            const auto painted = frames(dir, t, coffrel::splash::startMessage());
            const auto drawn = frames(none, t, coffrel::splash::startMessage());
            EXPECT_EQ(painted.first, drawn.first) << skin << " " << t.toString().toStdString();
            EXPECT_EQ(painted.second, drawn.second) << skin << " " << t.toString().toStdString();
        }
    }
    // And the files were what painted them.
    coffrel::setPrerenderedFolders({dir});
    SplashTexts texts(font(), appTitle, coffrel::splash::kWidth);
    EXPECT_FALSE(texts.titlePath().isEmpty());
    SurfacePtr s = cCairoSurface::create(coffrel::splash::kWidth, coffrel::splash::kHeight);
    ContextPtr cc = s->createContext();
    EXPECT_TRUE(texts.paintMessage(*cc, coffrel::splash::startMessage(), coffrel::splash::kMessageTop, 0xff));
    EXPECT_TRUE(texts.paintClock(*cc, QStringLiteral("10:24:59"), coffrel::splash::kClockTop, 0xff0000));
    EXPECT_FALSE(texts.paintClock(*cc, QStringLiteral("10:24 PM"), coffrel::splash::kClockTop, 0xff0000))
        << "a character the file does not hold";
}

TEST_F(SplashTextTest, AFileNotMadeForTheTextIsNotUsed)
{
    const int W = coffrel::splash::kWidth;
    coffrel::setPrerenderedFolders({dir});
    SurfacePtr s = cCairoSurface::create(W, coffrel::splash::kHeight);
    ContextPtr cc = s->createContext();
    const QString clock = QStringLiteral("08:15:00"), message = coffrel::splash::startMessage();
    EXPECT_TRUE(SplashTexts(font(), QStringLiteral("Other"), W).titlePath().isEmpty()) << "another title";
    EXPECT_FALSE(SplashTexts(font(), appTitle, W).paintMessage(*cc, QStringLiteral("正在保存"), 130, 0))
        << "another message";
    EXPECT_FALSE(SplashTexts(font(), appTitle, W + 2).paintMessage(*cc, message, 130, 0)) << "another width";
    cc->selectFont(QStringLiteral("宋体"), 12);
    SplashTexts otherFont(QStringLiteral("宋体"), appTitle, W);
    EXPECT_FALSE(otherFont.paintClock(*cc, clock, coffrel::splash::kClockTop, 0)) << "another font";
    EXPECT_FALSE(otherFont.paintMessage(*cc, message, 130, 0)) << "another font";

    // Damaged files: cut short, or another file's bytes under its name.
    QFile clockFile(dir + QStringLiteral("splash-clock.bin")), titleFile(dir + QStringLiteral("splash-title.bin"));
    ASSERT_TRUE(clockFile.open(QIODevice::ReadWrite));
    clockFile.resize(clockFile.size() - 3);
    clockFile.close();
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("splash-message.bin")));
    ASSERT_TRUE(QFile::copy(titleFile.fileName(), dir + QStringLiteral("splash-message.bin")));
    cc->selectFont(font(), 12);
    SplashTexts damaged(font(), appTitle, W);
    EXPECT_FALSE(damaged.paintClock(*cc, clock, coffrel::splash::kClockTop, 0));
    EXPECT_FALSE(damaged.paintMessage(*cc, message, 130, 0));
    EXPECT_FALSE(damaged.titlePath().isEmpty()) << "the title's file is whole";
    // The splash draws what the files no longer give, and its frames are the same.
    const QString none = coffrel::test::freshDir(QStringLiteral("nofiles"));
    EXPECT_EQ(frames(dir, QTime(8, 15, 0), message), frames(none, QTime(8, 15, 0), message));
}

}  // namespace
