/*
 * Exercises cTitleBar, which hooks window messages through MSubclass and paints its own gradient
 * caption. GradientForm attaches it, and GradientReleaseForm or the destructor detaches it. In
 * between, title changes, activation messages and new colours cause a repaint, whose outcome is
 * read back from the bar's counters, last title and caption image. Further tests cover
 * attachTitleBar and releaseTitleBar, which depend on the global viewSettings table, and the
 * translation of system colour codes.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <memory>
#include <QWidget>

#include "common/SystemImageList.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/cTitleBar.h"

namespace {

TEST(TitleBar, AttachesToItsFiveMessagesAndReleasesThem)
{
    QWidget w;
    cTitleBar bar;
    EXPECT_EQ(bar.color(3), 0xFFFFFF);
    EXPECT_EQ(quint32(bar.color(2)), cTitleBar::colorGradientActiveCaption);
    EXPECT_EQ(bar.color(6), 0xC0C0C0);
    bar.GradientForm(&w);
    EXPECT_TRUE(bar.attached());
    EXPECT_EQ(MSubclass::attachmentCount(&w), 5);
    bar.GradientReleaseForm();
    EXPECT_EQ(MSubclass::attachmentCount(&w), 0);
    {
        // The inner scope ends the bar while the window lives on, so the destructor has to drop
        // its five attachments by itself.
        cTitleBar scoped;
        scoped.GradientForm(&w);
    }
    EXPECT_EQ(MSubclass::attachmentCount(&w), 0);  // released when it ends
}

TEST(TitleBar, SettingTheTitleRepaintsAndTheTitleStillChanges)
{
    QWidget w;
    w.resize(400, 200);
    cTitleBar bar;
    bar.GradientForm(&w);
    // Taken after attaching, so that the checks count only the repaints that follow and not any
    // made by GradientForm.
    const int before = bar.paintCount();
    w.setWindowTitle(QStringLiteral("  书库  "));
    EXPECT_EQ(bar.paintCount(), before + 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("  书库  "));
    // Trimming applies to the drawn text only; the window keeps its title with the spaces.
    EXPECT_EQ(bar.lastTitleDrawn(), QStringLiteral("书库"));
    // A new colour repaints at once; the same colour does not.
    bar.setColor(1, 0x0000FF);
    EXPECT_EQ(bar.paintCount(), before + 2);
    bar.setColor(1, 0x0000FF);
    EXPECT_EQ(bar.paintCount(), before + 2);
}

TEST(TitleBar, ActiveAndInactiveColours)
{
    QWidget w;
    w.resize(300, 100);
    cTitleBar bar;
    // Colours are laid out as 0xBBGGRR, so 0x0000FF is red. Start and end get the same colour,
    // which makes the gradient flat, and one pixel is enough to tell active from inactive.
    bar.setColor(1, 0x0000FF);  // red start when active
    bar.setColor(2, 0x0000FF);
    bar.setColor(4, 0x00FF00);  // green when inactive
    bar.setColor(5, 0x00FF00);
    bar.GradientForm(&w);
    // Sending the message directly spares the test from depending on whether the desktop activates
    // the window.
    MSubclass::sendMessage(&w, wm::NCACTIVATE, 0, 0);
    EXPECT_FALSE(bar.lastPaintActive());
    QColor px = bar.captionImage().pixelColor(cTitleBar::cxFrame + 2, cTitleBar::cxFrame + 2);
    EXPECT_GT(px.green(), 150);
    EXPECT_LT(px.red(), 50);
    MSubclass::sendMessage(&w, wm::NCACTIVATE, 1, 0);
    EXPECT_TRUE(bar.lastPaintActive());
    px = bar.captionImage().pixelColor(cTitleBar::cxFrame + 2, cTitleBar::cxFrame + 2);
    EXPECT_GT(px.red(), 150);
    EXPECT_EQ(bar.captionImage().height(), 50);
}

TEST(TitleBar, ToolWindowLongTitleStagesAndBorderlessWindows)
{
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(160, 100);
    cTitleBar bar;
    int stages = 0;
    QObject::connect(&bar, &cTitleBar::CaptionDraw,
                     [&](int stage, bool& doDefault, QPainter*, int, int, int, int, bool) {
                         ++stages;
                         // Clearing doDefault at stage 2 holds back the title alone: stage 3 is
                         // still announced, and lastTitleDrawn stays empty.
                         if (stage == 2)
                             doDefault = false;
                     });
    bar.GradientForm(&tool);
    tool.setWindowTitle(QStringLiteral("很长很长很长很长很长很长很长很长很长很长的标题"));
    EXPECT_EQ(bar.lastCaptionHeight(), cTitleBar::cySmCaption);
    EXPECT_EQ(stages, 3);
    EXPECT_TRUE(bar.lastTitleDrawn().isEmpty());  // the handler drew the title itself
    // With custom drawing off the signal is no longer sent, so the stage count stays at 3 and the
    // bar draws the title, shortened to fit the 160 pixel window.
    bar.setCustomDraw(false);
    bar.RefreshTitleBar();
    EXPECT_TRUE(bar.lastTitleDrawn().endsWith(QChar(0x2026)));  // ends in an ellipsis
    EXPECT_EQ(stages, 3);

    QWidget bare(nullptr, Qt::FramelessWindowHint);
    cTitleBar none;
    none.GradientForm(&bare);
    bare.setWindowTitle(QStringLiteral("x"));
    EXPECT_EQ(none.paintCount(), 0);
}

}  // namespace

namespace {
TEST(TitleBar, SharedAttachFollowsTheCaptionPartAndReleaseEmpties)
{
    QWidget w;
    // The table is global, so the flag of record 16 is saved here and put back at the end.
    const qint16 keep = viewSettings[16].useWallpaper;
    for (const qint16 use : {qint16(0), qint16(1)}) {
        SCOPED_TRACE(use);
        // The flag decides only whether the bar is attached. It is created with its two colours in
        // both cases, and releasing must work in both.
        viewSettings[16].useWallpaper = use;
        std::unique_ptr<cTitleBar> bar;
        attachTitleBar(bar, &w);
        ASSERT_NE(bar, nullptr) << "the bar exists either way";
        EXPECT_EQ(bar->color(1), 0x40C0E0);
        EXPECT_EQ(bar->color(2), 0x32FF00);
        EXPECT_EQ(bar->attached(), use != 0);
        EXPECT_EQ(MSubclass::attachmentCount(&w), use ? 5 : 0);
        releaseTitleBar(bar);
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(MSubclass::attachmentCount(&w), 0);
    }
    viewSettings[16].useWallpaper = keep;
}

TEST(TitleBar, SystemColourCodesTranslateFromThePalette)
{
    EXPECT_EQ(cTitleBar::translateColor(0x123456), 0x123456);
    // The expected value is read from the live palette because it varies with the desktop theme,
    // then packed with red in the low byte.
    const QColor hl = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(cVBALSysImageList::TranslateColor(qint32(0x8000000D)), hl.red() | hl.green() << 8 | hl.blue() << 16);
    // Two different system codes share one result: both follow the highlight colour.
    EXPECT_EQ(cTitleBar::translateColor(qint32(0x80000002)), cVBALSysImageList::TranslateColor(qint32(0x8000000D)));
    EXPECT_EQ(cVBALSysImageList::TranslateColor(qint32(0x80000063)), -1);  // no such system colour
}
}  // namespace
