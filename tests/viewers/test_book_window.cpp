// The text book window: opened on a text, it shows the book on its canvas, turns pages from the keys and the
// wheel, and hands back where the reader stopped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QTest>
#include <QTextEdit>

#include "common/Dialogs.h"

#include "ManyScanJpeg.h"
#include "NonRegularFiles.h"
#include "TestSupport.h"
#include "common/PictureReader.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/cPopupMenu6.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "viewers/widgets/FormBook.h"

namespace {
// Saves what the window shows when COFFREL_SHOT_DIR names a folder (for looking at it).
void keepShot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("COFFREL_SHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QString::fromUtf8(name));
}

int darkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (qGray(img.pixel(x, y)) < 90)
                ++n;
    return n;
}
}  // namespace

TEST(TextBookWindow, ShowsTheBookTurnsPagesAndHandsBackThePosition)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("第%1段。天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\r\n").arg(i);
    FormBookStyleText w;
    w.setBuffer(text);
    w.setBookTitle(QStringLiteral("千字文"));
    w.setPosition(0);
    w.resize(1200, 800);
    w.show();
    auto& ctl = w.controller();
    // The book is made once the window has shown: waited for, however busy the machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.book().isInitialised(); }, 60000));
    EXPECT_EQ(ctl.menuName(), QStringLiteral("textbookstylemenu"));
    ASSERT_TRUE(ctl.menu()->hasMenuSet(QStringLiteral("textbookstylemenu")));
    EXPECT_GT(ctl.menu()->indexOfKey(QStringLiteral("行间距")), 0);
    const QImage shown = w.canvas()->grab().toImage();
    EXPECT_GT(darkPixels(shown), 500) << "the text shows on the canvas";
    keepShot(w, "textbook.png");

    ctl.keyPressed(34, 0);  // Page Down
    ctl.keyPressed(39, 0);  // Right
    EXPECT_EQ(ctl.book().currPage(), 2);
    ctl.wheel(120);  // back
    EXPECT_EQ(ctl.book().currPage(), 1);
    ctl.keyPressed(36, 0);  // Home
    EXPECT_EQ(ctl.book().currPage(), 0);
    ctl.keyPressed(35, 0);  // End
    EXPECT_TRUE(ctl.book().isTextEnd(ctl.book().currPage()));
    const qint32 at = ctl.book().currTextPos();

    // The PDF export draws every spread and comes back to the one on show, saying it is done.
    ctl.keyPressed(37, 0);
    const qint32 before = ctl.book().currPage();
    const qint32 beforeAt = ctl.book().currTextPos();
    const QString pdf = coffrel::test::freshDir(QStringLiteral("bookpdf")) + QStringLiteral("book.pdf");
    coffrel::Dialogs::queueAnswer(pdf);
    ctl.runCommand(QStringLiteral("生成PDF文件"));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(ctl.lastMessage(), QStringLiteral("PDF文件生成完成！"));
    EXPECT_EQ(ctl.book().currPage(), before);
    EXPECT_EQ(ctl.book().currTextPos(), beforeAt);
    EXPECT_GT(ctl.menu()->indexOfKey(QStringLiteral("生成PDF文件")), 0) << "the book's own menu offers the export";
    ctl.keyPressed(35, 0);
    ctl.keyPressed(27, 0);  // Esc closes
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.position(), at);
    EXPECT_TRUE(QFile::exists(ctl.layoutFile()));
}

TEST(TextBookWindow, OwnCommandsTakeOnlyValuesInRange)
{
    FormBookStyleText w;
    w.setBuffer(QStringLiteral("一段文字。"));
    w.resize(800, 600);
    w.show();
    auto& ctl = w.controller();
    ctl.book().setBookAlpha(1);
    ctl.book().setBorderWidth(0);
    struct Case {
        const char* key;
        const char* answer;
        double alpha, border;
    } cases[] = {{"书页透明度", "0.39", 1, 0}, {"书页透明度", "0.4", 0.4, 0}, {"书页透明度", "1.01", 0.4, 0},
                 {"边界宽度", "61", 0.4, 0},    {"边界宽度", "60", 0.4, 60}, {"边界宽度", "-1", 0.4, 60}};
    for (const Case& c : cases) {
        coffrel::Dialogs::queueAnswer(QString::fromUtf8(c.answer));
        ctl.runCommand(QString::fromUtf8(c.key));
        EXPECT_DOUBLE_EQ(ctl.book().bookAlpha(), c.alpha) << c.key << " " << c.answer;
        EXPECT_DOUBLE_EQ(ctl.book().borderWidth(), c.border) << c.key << " " << c.answer;
    }
    coffrel::Dialogs::queueAnswer(QStringLiteral("abc"));
    ctl.runCommand(QStringLiteral("书签缩放比率"));
    EXPECT_EQ(ctl.book().bookmarkScale(), 0);
    ctl.runCommand(QStringLiteral("浏览缩略图"));  // a key no step takes
}

// A book picture is tried through the picture reader: a FIFO or a picture past the reader's bounds is refused at
// once, the window saying so, and never waited on.
TEST(TextBookWindow, ABookPictureThatIsNoPictureFileIsRefusedAtOnce)
{
    FormBookStyleText w;
    w.setBuffer(QStringLiteral("一段文字。"));
    w.resize(800, 600);
    w.show();
    auto& ctl = w.controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.book().isInitialised(); }, 60000));
    const QString dir = coffrel::test::freshDir(QStringLiteral("book-picture"));
    coffrel::test::TestFifo fifo(dir + QStringLiteral("fifo.png"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo.ok());
    const QString scans = dir + QStringLiteral("scans.jpg");
    QFile out(scans);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(coffrel::test::progressiveJpeg(300, coffrel::kMaxJpegScans + 1));
    out.close();
    for (const QString& f : {dir + QStringLiteral("fifo.png"), scans}) {
        SCOPED_TRACE(f.toStdString());
        coffrel::Dialogs::queueAnswer(f);
        QElapsedTimer t;
        t.start();
        ctl.runCommand(QStringLiteral("选择书本图片"));
        EXPECT_LT(t.elapsed(), 4000);
        EXPECT_EQ(ctl.lastMessage(), f + QStringLiteral(" 不是合用的书体样式文件！"));
    }
    EXPECT_FALSE(fifo.released());
}

TEST(ClassicReaderWindow, LooksLikeAReader)
{
    FormBook f;
    f.resize(1200, 800);
    f.show();
    f.textBox()->setPlainText(QStringLiteral("第一章\n\n春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"));
    f.showStatus(QStringLiteral("卷一/第一章"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return darkPixels(f.grab().toImage()) > 100; }, 60000));
    keepShot(f, "reader.png");
}
