/*
 * Exercises Cscrollinfo, which picks a hint at random and puts it in a text box when its timer
 * ticks. Hints come from two sources: the built-in tips, which setAllAppTips replaces, and info
 * lines passed to Buffer or read from vorn-info.txt when textBox binds the box. The tests fix the
 * random draws with SequenceRandom and move time by hand, so results are exact. The info file lies
 * in the shared appFolder, so the test that writes it must remove it again: the tick test counts
 * on its absence.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextEdit>
#include <optional>

#include "TestClock.h"
#include "common/AppGlobals.h"
#include "common/TextCodec.h"
#include "ui/widgets/Cscrollinfo.h"

namespace {

using coffrel::test::SequenceRandom;

// A failed ASSERT_TRUE returns from this helper alone; the calling test carries on. The text is
// stored in GB encoding, and the last test expects it back unchanged.
void writeInfoFile(const QString& text)
{
    QFile f(appFolder + QStringLiteral("vorn-info.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(coffrel::toGB(text));
}

// Deletes the file in the destructor, so it also goes when an ASSERT leaves the test early.
struct InfoFileGuard {
    ~InfoFileGuard() { QFile::remove(appFolder + QStringLiteral("vorn-info.txt")); }
};

TEST(Ticker, BuiltInTipsAndTheirListing)
{
    Cscrollinfo t;
    EXPECT_EQ(t.tipCount(), 38);
    EXPECT_TRUE(t.appTips(0).startsWith(QStringLiteral("在图片窗口双击")));
    EXPECT_TRUE(t.appTips(1).contains(QStringLiteral("就是一个机密库，")));
    EXPECT_TRUE(t.appTips(36).endsWith(QStringLiteral("（也可通过菜单关闭）")));
    EXPECT_TRUE(t.appTips(38).isEmpty());
    EXPECT_TRUE(t.appTips(-1).isEmpty());
    const QStringList lines = t.AllAppTips().split(QStringLiteral("\r\n"));
    // Splitting gives 41 pieces: the heading, a blank line, 38 tips at indexes 2 to 39, and an
    // empty piece after the final line break. Adding a tip shifts these numbers and the last
    // index, 37, used further down.
    ASSERT_EQ(lines.size(), 2 + 38 + 1);
    EXPECT_EQ(lines[0], QString(8, ' ') + appTitle + QStringLiteral(" -- 贴士内容"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("（1）. ") + t.appTips(0));
    EXPECT_TRUE(lines[39].startsWith(QStringLiteral("（38）. ")));
    EXPECT_TRUE(lines[40].isEmpty());
}

TEST(Ticker, TipsNameWhatThisEditionUsesInsteadOfWindowsPrograms)
{
    Cscrollinfo t;
    for (int i = 0; i < t.tipCount(); ++i)
        for (const char* program : {"Adobe", "Abode", "Real Player", "WMPlayer", "Internet Explorer", "微软office软件"})
            EXPECT_FALSE(t.appTips(i).contains(QString::fromUtf8(program))) << t.appTips(i).toStdString();
    EXPECT_EQ(t.appTips(7), QStringLiteral("浏览PDF格式书本使用本程序自带的PDF阅读窗口，无需另装阅读器。"));
    EXPECT_TRUE(t.appTips(11).contains(QStringLiteral("LibreOffice")));
    EXPECT_TRUE(t.appTips(12).contains(QStringLiteral("不运行脚本，不联网")));
    // The tips around them stay as they were.
    EXPECT_EQ(t.appTips(6), QStringLiteral("可以点击工具栏中文件文件图标直接浏览目录下文件内容。"));
    EXPECT_EQ(t.appTips(13), QStringLiteral("在图片窗口通过鼠标滑轮滚动来切换图片。"));
}

TEST(Ticker, ReplacingTheTipsKeepsTrimmedNonEmptyLines)
{
    Cscrollinfo t;
    t.setAllAppTips(QStringLiteral("一\r\n\r\n  二  \r\n"));
    EXPECT_EQ(t.tipCount(), 2);
    EXPECT_EQ(t.appTips(0), QStringLiteral("一"));
    EXPECT_EQ(t.appTips(1), QStringLiteral("二"));
    // Text holding nothing but line breaks still replaces the list and leaves it empty. A draw
    // that lands on the tip side must then give an empty string instead of reaching for a missing
    // tip.
    t.setAllAppTips(QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(t.tipCount(), 0);
    SequenceRandom rnd({0.1});
    EXPECT_TRUE(t.getRndText().isEmpty());
}

TEST(Ticker, RandomHintsSplitBetweenTipsAndInfoLines)
{
    Cscrollinfo t;
    t.Buffer(QStringLiteral("第一行\r\n\r\n第三行"));
    EXPECT_EQ(t.Info(0), QStringLiteral("第一行"));
    EXPECT_TRUE(t.Info(1).isEmpty());
    EXPECT_EQ(t.Info(2), QStringLiteral("第三行"));
    EXPECT_TRUE(t.Info(3).isEmpty());
    // The first draw picks the source: below 0.45 a tip, from 0.45 up an info line, so 0.44 and
    // 0.45 pin the border. The second picks the entry, and 0.999 has to reach the last tip, index
    // 37, without running past it.
    struct Case {
        double branch, pick;
        QString expected;
    } cases[] = {
        {0.44, 0.0, QStringLiteral("小贴士：") + t.appTips(0)},
        {0.0, 0.999, QStringLiteral("小贴士：") + t.appTips(37)},
        {0.45, 0.0, QStringLiteral("第一行")},
        {0.99, 0.5, QString()},  // the empty middle line
        {0.99, 0.9, QStringLiteral("第三行")},
    };
    for (const Case& c : cases) {
        SequenceRandom rnd({c.branch, c.pick});
        EXPECT_EQ(t.getRndText(), c.expected) << c.branch << " " << c.pick;
    }
    // An empty buffer keeps the lines.
    t.Buffer(QString());
    EXPECT_EQ(t.Info(2), QStringLiteral("第三行"));
    EXPECT_TRUE(t.AllInfo().isEmpty());
}

TEST(Ticker, TicksOnItsIntervalInTheTipColourWithTheCaretAtTheStart)
{
    auto* clock = new coffrel::ManualIntervalTimer;
    Cscrollinfo t(clock);
    QTextEdit box;
    t.textBox(&box);
    t.cColor(0x0000FF);  // red
    // Held in an optional so that emplace can swap in a new sequence halfway through the test.
    std::optional<SequenceRandom> rnd;
    rnd.emplace({0.1, 0.0});
    t.stopit();  // harmless before Start
    clock->advance(100000);
    EXPECT_TRUE(box.toPlainText().isEmpty());

    t.Start(8000);
    clock->advance(7999);
    EXPECT_TRUE(box.toPlainText().isEmpty());
    clock->advance(1);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("小贴士：") + t.appTips(0));
    const QTextCharFormat fmt = box.document()->firstBlock().begin().fragment().charFormat();
    EXPECT_EQ(fmt.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(box.textCursor().position(), 0);
    EXPECT_FALSE(box.textCursor().hasSelection());

    // Without an info file the other branch shows nothing and leaves the last hint.
    int ticks = 0;
    QObject::connect(clock, &coffrel::IntervalTimer::ThatTime, [&] { ++ticks; });
    // 0.9 lies on the info side. Advancing 16000 at an interval of 8000 gives two ticks, which
    // shows the timer still runs although the box stays as it was.
    rnd.emplace({0.9});
    clock->advance(16000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("小贴士：") + t.appTips(0));

    t.stopit();
    // Ten intervals pass without a tick, so stopit really ends the series.
    clock->advance(80000);
    EXPECT_EQ(ticks, 2);
}

TEST(Ticker, InfoFileIsReadWhenTheTextBoxIsBound)
{
    InfoFileGuard guard;
    writeInfoFile(QStringLiteral("提示甲\r\n提示乙\r\n"));
    Cscrollinfo t;
    QTextEdit box;
    t.textBox(&box);
    EXPECT_EQ(t.AllInfo(), QStringLiteral("提示甲\r\n提示乙\r\n"));
    EXPECT_EQ(t.Info(1), QStringLiteral("提示乙"));
    // The file ends in a line break, yet 0.7 has to land on the second line and not on an empty
    // piece after it.
    SequenceRandom rnd({0.5, 0.7});
    EXPECT_EQ(t.getRndText(), QStringLiteral("提示乙"));
}

}  // namespace
