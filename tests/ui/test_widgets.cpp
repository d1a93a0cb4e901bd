/*
 * Exercises the self-drawn labels and buttons on a ucPanel, and the FormMsg message window built
 * from them. Pixel tests render the panel to an image; input tests send mouse and key events to
 * the panel, which passes them on to its widgets. The later tests go through askMsgBox and
 * Dialogs, where an installed backend opens the window or queued answers take its place. Backends
 * are set globally by pointer to a local object, so a test that installs one must clear it before
 * returning.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "common/Dialogs.h"
#include "ui/MsgBoxes.h"
#include "ui/WidgetButton.h"
#include "ui/WidgetLabel.h"
#include "ui/widgets/FormMsg.h"
#include "ui/widgets/WidgetPanel.h"

namespace {

// Packs red into the low byte, the order the widget colours use: rgb(255, 0, 0) is 0x0000FF. QRgb
// keeps red higher up, so rendered pixels are compared with qRgb instead.
constexpr qint32 rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

// Darkest pixel of a rectangle of the image.
int darkest(const QImage& img, const QRect& r)
{
    // Starts at 765, the brightness of white, so any pixel can lower it. The loops include
    // bottom() and right(), which for a QRect are the last row and column inside it. The rectangle
    // must lie within the image.
    int best = 3 * 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::min(best, brightness(img.pixel(x, y)));
    return best;
}

// Delivers the event at once, so its handlers have run when this returns. On release the button is
// still named as the cause but no longer counts as held, as with a real mouse.
void mouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b), Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The key code and the typed text are separate arguments, so callers pass both when a real key
// press would carry text.
void key(QWidget* w, QEvent::Type t, int k, const QString& text = QString(), Qt::KeyboardModifiers m = {})
{
    QKeyEvent e(t, k, m, text);
    QCoreApplication::sendEvent(w, &e);
}

TEST(WidgetPixels, LabelFillsItsBoxDrawsItsBorderAndItsText)
{
    ucPanel panel;
    panel.resize(200, 80);
    panel.setBackColor(rgb(255, 255, 255));
    auto* l = new cwLabel;
    l->Widget()->backColor = rgb(255, 0, 0);
    l->Widget()->borderColor = rgb(0, 0, 255);
    l->Widget()->foreColor = rgb(0, 0, 0);
    l->setBorderWidth(4);
    l->setCaption(QStringLiteral("WWWW 信息"));
    panel.Widgets()->Add(l, QStringLiteral("l"), 10, 10, 180, 60);
    const QImage img = panel.render();
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));       // outside
    // The edge is at x = 10 and the line is 4 wide, so it covers 8 to 12, and x = 11 lies on it.
    EXPECT_EQ(img.pixel(11, 40), qRgb(0, 0, 255));         // border (4 px line centred on the edge)
    EXPECT_EQ(img.pixel(150, 60), qRgb(255, 0, 0));        // filled inside, below the text
    // Red fill and blue border both have a brightness of 255, so a value under 150 can only come
    // from the black text. The search begins at 14, clear of the border.
    EXPECT_LT(darkest(img, QRect(14, 14, 100, 20)), 150);  // the text at the top left
    // Setting the border width also sets the padding, which keeps the text off the line.
    EXPECT_EQ(l->Widget()->innerPaddingLeft, 4);
}

TEST(WidgetPixels, LabelWithoutBorderHasNoBorderLineAndNoPadding)
{
    ucPanel panel;
    panel.resize(100, 50);
    panel.setBackColor(rgb(255, 255, 255));
    auto* l = new cwLabel;
    l->Widget()->backColor = rgb(0, 255, 0);
    l->Widget()->borderColor = rgb(0, 0, 255);
    l->setBorderWidth(0);
    panel.Widgets()->Add(l, QStringLiteral("l"), 10, 10, 80, 30);
    const QImage img = panel.render();
    // Column 10 already has the fill and column 9 still the panel colour, so without a border the
    // box begins exactly at its left edge.
    EXPECT_EQ(img.pixel(10, 20), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(9, 20), qRgb(255, 255, 255));
    EXPECT_EQ(l->Widget()->innerPaddingTop, 0);
    EXPECT_EQ(l->Widget()->innerWidth(), 80);
}

TEST(WidgetPixels, ButtonShadingStepsInTheMiddleAndTurnsOverWhenPressed)
{
    ucPanel panel;
    panel.resize(140, 60);
    auto* b = new cwSimpleButton;
    b->Widget()->backColor = rgb(100, 150, 200);
    panel.Widgets()->Add(b, QStringLiteral("b"), 10, 10, 120, 40);
    QImage up = panel.render();
    // Columns clear of the caption: upper half lighter than lower half (gloss and the hard step).
    const QPoint hi(16, 10 + 17), lo(16, 10 + 23);
    // The button runs from y = 10 to 50 with its middle at 30. The samples lie at 27 and 33, close
    // on either side, so a gap of more than 20 shows the step rather than a slow fade.
    EXPECT_GT(brightness(up.pixel(hi)), brightness(up.pixel(lo)) + 20);
    EXPECT_GT(qBlue(up.pixel(lo)), qRed(up.pixel(lo)));  // the back colour shows through
    // The press goes to the panel in panel coordinates; (20, 20) falls inside the button, which is
    // placed at (10, 10).
    mouse(&panel, QEvent::MouseButtonPress, QPoint(20, 20));
    ASSERT_TRUE(b->isPressed());
    QImage down = panel.render();
    // The down look darkens the top and lightens towards the bottom.
    EXPECT_LT(brightness(down.pixel(16, 13)), brightness(up.pixel(16, 13)));
    mouse(&panel, QEvent::MouseButtonRelease, QPoint(20, 20));
}

TEST(WidgetPixels, DisabledButtonCaptionIsGrey)
{
    for (bool enabled : {true, false}) {
        ucPanel panel;
        panel.resize(140, 60);
        auto* b = new cwSimpleButton;
        b->Widget()->backColor = rgb(255, 255, 255);
        b->Widget()->foreColor = 0;
        b->Widget()->enabled = enabled;
        b->setCaption(QStringLiteral("确定"));
        panel.Widgets()->Add(b, QStringLiteral("b"), 10, 10, 120, 40);
        // The rectangle surrounds the button's centre at (70, 30), where the caption is drawn, and
        // stays away from the edges. Black text must get below 300. Grey 160 adds up to 480, so
        // the disabled caption stays above 450.
        const int dark = darkest(panel.render(), QRect(50, 18, 40, 24));
        if (enabled)
            EXPECT_LT(dark, 3 * 100);
        else
            EXPECT_GE(dark, 3 * 150) << "disabled caption in RGB(160, 160, 160)";
    }
}

TEST(WidgetButton, AccessKeyFromTheCaption)
{
    // A single & marks the next character as the access key, with its case kept. A doubled && is a
    // plain ampersand and is skipped as a pair, so "a&&b&c" yields c. An & at the end has nothing
    // to mark.
    struct Case {
        QString caption, keys;
    } cases[] = {{"&Open", "O"}, {"a&&b", ""}, {"a&&b&c", "c"}, {"end&", ""}};
    for (const Case& c : cases) {
        cwSimpleButton b;
        b.setCaption(c.caption);
        EXPECT_EQ(b.Widget()->accessKeys, c.keys) << c.caption.toStdString();
        EXPECT_EQ(b.Caption(), c.caption);
    }
}

TEST(WidgetButton, ClickOnlyWhenReleasedInside)
{
    ucPanel panel;
    panel.resize(200, 100);
    auto* b = new cwSimpleButton;
    panel.Widgets()->Add(b, QStringLiteral("b"), 10, 10, 100, 30);
    int clicks = 0;
    QObject::connect(b, &cwSimpleButton::Click, [&] { ++clicks; });
    mouse(&panel, QEvent::MouseButtonPress, QPoint(20, 20));
    // (150, 80) is outside the button, which ends at x = 110 and y = 40. Releasing there cancels
    // the click.
    mouse(&panel, QEvent::MouseMove, QPoint(150, 80));
    mouse(&panel, QEvent::MouseButtonRelease, QPoint(150, 80));
    EXPECT_EQ(clicks, 0);
    mouse(&panel, QEvent::MouseButtonPress, QPoint(20, 20));
    // Leaving and coming back with the button still held counts as a click, since only the place
    // of release matters.
    mouse(&panel, QEvent::MouseMove, QPoint(150, 80));
    mouse(&panel, QEvent::MouseMove, QPoint(30, 25));
    mouse(&panel, QEvent::MouseButtonRelease, QPoint(30, 25));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->isPressed());
}

TEST(WidgetButton, KeysSpaceEnterEscapeAndAccessKeys)
{
    ucPanel panel;
    panel.resize(300, 100);
    auto* ok = new cwSimpleButton;
    ok->Widget()->isDefault = true;
    auto* other = new cwSimpleButton;
    other->setCaption(QStringLiteral("&Next"));
    panel.Widgets()->Add(ok, QStringLiteral("ok"), 10, 10, 100, 30);
    panel.Widgets()->Add(other, QStringLiteral("other"), 120, 10, 100, 30);
    // The counts run on through the whole test, so each step relies on those before it. The second
    // button reaches 1 by access key, 2 by Enter, 3 by Space and 4 by Escape.
    int okClicks = 0, otherClicks = 0;
    QObject::connect(ok, &cwSimpleButton::Click, [&] { ++okClicks; });
    QObject::connect(other, &cwSimpleButton::Click, [&] { ++otherClicks; });

    // Nothing focused: Enter goes to the default button; Escape to nobody (no cancel flag).
    key(&panel, QEvent::KeyPress, Qt::Key_Return, "\r");
    key(&panel, QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(otherClicks, 0);
    // Access key.
    key(&panel, QEvent::KeyPress, Qt::Key_N, "n");
    EXPECT_EQ(otherClicks, 1);
    // The access key moves the focus as well as clicking, and the Enter that follows depends on
    // this.
    EXPECT_TRUE(other->Widget()->hasFocus());
    // A focused push button takes Enter itself; the default button stays quiet.
    key(&panel, QEvent::KeyPress, Qt::Key_Return, "\r");
    EXPECT_EQ(otherClicks, 2);
    EXPECT_EQ(okClicks, 1);
    // Space: pressed while held, Click on release.
    key(&panel, QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_TRUE(other->isPressed());
    EXPECT_EQ(otherClicks, 2);
    key(&panel, QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(otherClicks, 3);
    EXPECT_FALSE(other->isPressed());
    // The cancel flag makes Escape click.
    other->Widget()->isCancel = true;
    key(&panel, QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(otherClicks, 4);
}

TEST(WidgetLabel, DraggedLabelSnapsToFourPixels)
{
    cwLabel l;
    l.Widget()->left = 13;
    l.Widget()->top = 22;
    l.Widget()->width = 50;
    // The position is rounded down to a multiple of 4: 13 becomes 12 and 22 becomes 20. The width
    // stays 50 although 4 does not divide it, so only the position snaps.
    l.W_Moving();
    EXPECT_EQ(l.Widget()->left, 12);
    EXPECT_EQ(l.Widget()->top, 20);
    EXPECT_EQ(l.Widget()->width, 50);
}

// ---- message window

TEST(FormMsgWindow, StylesTitleAndLayout)
{
    // Styles 1 and 4 show the second button; the others have the confirm button alone.
    struct Case {
        int style;
        bool cancelShown;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}};
    for (const Case& c : cases) {
        FormMsg f;
        f.setMSG(QStringLiteral("内容"));
        // Text and style are set before Form_Load, which turns them into the buttons, title and
        // layout checked below.
        f.setMsgStyle(c.style);
        f.Form_Load();
        EXPECT_EQ(f.Command2()->Widget()->visible, c.cancelShown) << c.style;
        EXPECT_TRUE(f.Command1()->Widget()->visible);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("信息"));
        // The answer is already 7 before anyone clicks, which is why closing the window later
        // counts as a refusal.
        EXPECT_EQ(f.msgRet(), 7);
    }
    FormMsg f;
    f.setTitle(QStringLiteral("提问"));
    f.setMSG(QStringLiteral("很长的消息 ").repeated(60));
    f.Form_Load();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("提问"));
    const cWidgetBase* b1 = f.Command1()->Widget();
    const cWidgetBase* b2 = f.Command2()->Widget();
    const cWidgetBase* lb = f.label()->Widget();
    // These positions are fixed, and the clicks in the next test rely on them. The label runs from
    // 15 to 482 and so leaves the same margin of 15 at the right of the 497 wide window.
    EXPECT_EQ(b1->left, 138);
    EXPECT_EQ(b1->top, 127);
    EXPECT_EQ(b2->left, 254);
    EXPECT_EQ(lb->left, 15);
    EXPECT_EQ(lb->width, 467);
    EXPECT_EQ(lb->height, 107);
    EXPECT_EQ(f.size(), QSize(497, 167));  // a long message does not grow the window
    EXPECT_EQ(f.label()->Caption(), f.MSG());
}

TEST(FormMsgWindow, AnswersSixForConfirmAndSevenOtherwise)
{
    enum Way { ClickOk, ClickCancel, Enter, CloseBox };
    struct Case {
        Way way;
        int answer;
    } cases[] = {{ClickOk, 6}, {ClickCancel, 7}, {Enter, 6}, {CloseBox, 7}};
    for (const Case& c : cases) {
        FormMsg f;
        f.setMSG(QStringLiteral("确认删除吗？"));
        f.setMsgStyle(4);
        f.Form_Load();
        f.show();
        ucPanel* p = f.panel();
        switch (c.way) {
            case ClickOk:
                // Both points are chosen from the fixed layout: x = 150 lies just inside the
                // confirm button, which starts at 138, and x = 270 inside the other, which starts
                // at 254.
                mouse(p, QEvent::MouseButtonPress, QPoint(150, 140));
                mouse(p, QEvent::MouseButtonRelease, QPoint(150, 140));
                break;
            case ClickCancel:
                mouse(p, QEvent::MouseButtonPress, QPoint(270, 140));
                mouse(p, QEvent::MouseButtonRelease, QPoint(270, 140));
                break;
            case Enter:
                key(p, QEvent::KeyPress, Qt::Key_Return, "\r");
                break;
            case CloseBox:
                f.close();
                break;
        }
        // The answer outlives the unloading, so it can be read after the window has gone, while
        // text and style are cleared.
        EXPECT_EQ(f.msgRet(), c.answer) << int(c.way);
        EXPECT_FALSE(f.isVisible());
        // Unloading clears the message properties for the next showing.
        EXPECT_TRUE(f.MSG().isEmpty());
        EXPECT_EQ(f.msgStyle(), 0);
    }
}

TEST(FormMsgWindow, EscapeClosesNothing)
{
    FormMsg f;
    f.setMsgStyle(4);
    f.Form_Load();
    f.show();
    // Sent to the panel and to the window itself, as either of them could act on the key.
    key(f.panel(), QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
    key(&f, QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_TRUE(f.isVisible());
    f.close();
    EXPECT_EQ(f.msgRet(), 7);
}

// A question that says so answers no to Escape, through the wrappers as the program asks; the next question
// is back to the window's own rule.
TEST(FormMsgWindow, EscapeAnswersNoWhereTheQuestionSaysSo)
{
    coffrel::FormMsgDialogBackend backend;
    coffrel::Dialogs::setBackend(&backend);
    bool stillShown = true;
    // askMsgBox returns only when the window has closed, so the key press must be queued
    // beforehand. The timer then fires while the call is still waiting.
    QTimer::singleShot(0, [&] {
        FormMsg* f = FormMsg::defaultInstance();
        key(f->panel(), QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
        stillShown = f->isVisible();
        // If Escape left the window open, this closes it with the confirm answer, so the test
        // fails instead of waiting forever.
        if (stillShown)
            f->Command1_Click();
    });
    // The Escape rule is a flag combined with style 4 and belongs to this one question.
    EXPECT_EQ(askMsgBox(QStringLiteral("用桌面默认程序打开 歌 ？"), 4 | coffrel::msgEscapeAnswersNo), 7);
    EXPECT_FALSE(stillShown);

    // The same key without the flag must leave the window open. The confirm click then ends the
    // question with 6. Both questions use the shared default window, so this also shows the flag
    // did not stick to it.
    QTimer::singleShot(0, [&] {
        FormMsg* f = FormMsg::defaultInstance();
        key(f->panel(), QEvent::KeyPress, Qt::Key_Escape, QString(QChar(27)));
        stillShown = f->isVisible();
        f->Command1_Click();
    });
    EXPECT_EQ(askMsgBox(QStringLiteral("继续？"), 4), 6);
    EXPECT_TRUE(stillShown) << "Escape closes nothing";
    // The backend is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    coffrel::Dialogs::setBackend(nullptr);
}

// Records each request and returns a marker text, so a test can tell that a request was passed on
// and not answered by the window.
class FakeBackend : public coffrel::DialogBackend {
public:
    QList<coffrel::DialogRequest> seen;
    QVariant show(const coffrel::DialogRequest& r) override
    {
        seen.append(r);
        return QStringLiteral("forwarded");
    }
};

TEST(FormMsgWindow, BackendShowsTheWindowForMessagesAndForwardsTheRest)
{
    FakeBackend inner;
    coffrel::FormMsgDialogBackend backend(&inner);
    coffrel::Dialogs::setBackend(&backend);
    // The two entry points answer in different terms. askMsgBox gives 6 or 7 whatever the style,
    // while Dialogs::msgBox names the button: for style 1 confirming is 6 in one and vbOK in the
    // other.
    struct Case {
        int style;
        bool confirm;
        int ask;  // askMsgBox's answer
        int box;  // Dialogs::msgBox's answer
    } cases[] = {{4, true, 6, coffrel::vbYes},
                 {4, false, 7, coffrel::vbNo},
                 {1, true, 6, coffrel::vbOK},
                 {1, false, 7, coffrel::vbCancel}};
    for (const Case& c : cases) {
        for (bool viaAsk : {true, false}) {
            bool sawWindow = false;
            QString shownText;
            QTimer::singleShot(0, [&] {
                FormMsg* f = FormMsg::defaultInstance();
                sawWindow = f->isVisible();
                shownText = f->label() ? f->label()->Caption() : QString();
                // Joined with && so the second button is looked at only once the window is known
                // to be visible. The flag then means that both were showing.
                sawWindow = sawWindow && f->Command2()->Widget()->visible;
                c.confirm ? f->Command1_Click() : f->Command2_Click();
            });
            const int got = viaAsk ? askMsgBox(QStringLiteral("继续？"), c.style)
                                   : coffrel::Dialogs::msgBox(QStringLiteral("继续？"), c.style);
            EXPECT_TRUE(sawWindow);
            EXPECT_EQ(shownText, QStringLiteral("继续？"));
            EXPECT_EQ(got, viaAsk ? c.ask : c.box);
        }
    }
    // Other button sets and other kinds go to the wrapped backend.
    coffrel::DialogRequest in;
    in.kind = coffrel::DialogKind::Input;
    EXPECT_EQ(coffrel::Dialogs::request(in).toString(), QStringLiteral("forwarded"));
    coffrel::DialogRequest r;
    // A set of three buttons does not fit the window's two, so the request goes on to the inner
    // backend.
    r.buttons = coffrel::vbYesNoCancel;
    EXPECT_EQ(coffrel::Dialogs::request(r).toString(), QStringLiteral("forwarded"));
    // Just the two forwarded requests were recorded, so none of the eight questions above reached
    // the inner backend.
    EXPECT_EQ(inner.seen.size(), 2);
    coffrel::Dialogs::setBackend(nullptr);
}

TEST(FormMsgWindow, WrappersAnswerThroughTheDialogsHook)
{
    // With no backend installed, a queued answer replaces the window, and each question uses up
    // one. The third question finds the queue empty and gets the cancel answer, 7.
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_EQ(askMsgBox(QStringLiteral("删除？"), 4, QStringLiteral("确认"), rgb(255, 0, 0)), 6);
    coffrel::Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_EQ(askMsgBox(QStringLiteral("删除？")), 7);
    // Nobody answers: the cancel answer.
    EXPECT_EQ(askMsgBox(QStringLiteral("删除？")), 7);
    showMsgBox(nullptr, QStringLiteral("完成"), QStringLiteral("提示"));
    const auto asked = coffrel::Dialogs::asked();
    // Three questions and one notice make four entries, in the order asked, so index 3 is the
    // showMsgBox call.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].buttons, 4);
    EXPECT_EQ(asked[0].title, QStringLiteral("确认"));
    // The colour argument of askMsgBox travels in the request's initial field.
    EXPECT_EQ(asked[0].initial.toInt(), rgb(255, 0, 0));
    EXPECT_EQ(asked[3].buttons, coffrel::vbOKOnly);
    EXPECT_EQ(asked[3].text, QStringLiteral("完成"));
}

}  // namespace
