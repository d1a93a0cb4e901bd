/*
 * Checks how window messages are passed to attached clients, with Qt events translated into
 * message numbers. Clients write their name and the message number into a journal shared with the
 * window, so one list shows who was called and in which order. A client's response value decides
 * whether and when the window handles the event itself. Attachments hold for one client, window
 * and message, and have to be undone while both objects are alive. The last test covers the
 * translation of Qt keys into key codes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "ui/widgets/MSubclass.h"

namespace {

// A client that records its calls into a shared journal.
class Client : public ISubclass {
public:
    // The response is what MsgResponse answers about the window's own handling, and the result is
    // what WindowProc returns. The journal is borrowed and has to outlive the client.
    Client(QString name, QStringList* journal, qint32 response, qint64 result = 0)
        : m_name(std::move(name)), m_journal(journal), m_response(response), m_result(result)
    {
    }
    qint32 MsgResponse() override { return m_response; }
    void setMsgResponse(qint32 v) override { m_response = v; }
    qint64 WindowProc(QWidget* w, int msg, qint64 wParam, qint64 lParam) override
    {
        lastW = wParam;
        lastL = lParam;
        m_journal->append(m_name + QString::number(msg));
        // Runs after the journal entry is made, so messages sent from within it are listed behind
        // this one.
        if (onCall)
            onCall(w);
        return m_result;
    }
    std::function<void(QWidget*)> onCall;
    qint64 lastW = 0, lastL = 0;

private:
    QString m_name;
    QStringList* m_journal;
    qint32 m_response;
    qint64 m_result;
};

// A window that records its own handling of resize and key events.
class Window : public QWidget {
public:
    // The journal is optional; the counter runs with or without it. The entry "old" marks the
    // window's own handling among those of the clients.
    QStringList* journal = nullptr;
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        ++resizes;
        if (journal)
            journal->append(QStringLiteral("old"));
    }
};

void sendResize(QWidget* w, int width, int height)
{
    // The event is delivered directly and the widget's real size stays as it is. The handler thus
    // runs exactly once, with the size given here.
    QResizeEvent e(QSize(width, height), w->size());
    QCoreApplication::sendEvent(w, &e);
}

TEST(Subclass, AttachRefusalsAreReportedAndLeaveTheWindowAsItWas)
{
    QStringList j;
    Window w;
    w.journal = &j;
    Client a(QStringLiteral("a"), &j, 1);
    EXPECT_TRUE(MSubclass::attachMessage(&a, &w, wm::SIZE));
    EXPECT_EQ(MSubclass::lastError(), 0);
    // A repeated attachment is refused and must not count twice: one client and one attachment
    // remain, and the error stays readable until the next call.
    EXPECT_FALSE(MSubclass::attachMessage(&a, &w, wm::SIZE));
    EXPECT_EQ(MSubclass::lastError(), MSubclass::errAlreadyAttached);
    EXPECT_EQ(MSubclass::lastErrorText(), QStringLiteral("信息已被其他类处理"));
    EXPECT_EQ(MSubclass::clientCount(&w, wm::SIZE), 1);
    EXPECT_EQ(MSubclass::attachmentCount(&w), 1);

    EXPECT_FALSE(MSubclass::attachMessage(&a, nullptr, wm::SIZE));
    EXPECT_EQ(MSubclass::lastError(), MSubclass::errInvalidWindow);

    // The second call still delivers once.
    sendResize(&w, 50, 40);
    EXPECT_EQ(j, (QStringList{"a5", "old"}));
    MSubclass::detachMessage(&a, &w, wm::SIZE);
    EXPECT_EQ(MSubclass::attachmentCount(&w), 0);
}

TEST(Subclass, LaterClientRunsFirstAndResponsesOrderTheWindowsOwnHandling)
{
    // The table changes only the response of the first-attached client, since that one alone
    // places the window's own handling. Client b always comes first, because later attachments are
    // called earlier.
    struct Case {
        qint32 firstResponse;
        QStringList expected;
        int resizes;
    };
    const Case cases[] = {
        {1, {"b5", "a5", "old"}, 1},  // after all clients
        {2, {"b5", "old", "a5"}, 1},  // just before the first-attached client
        {0, {"b5", "a5"}, 0},         // never
    };
    for (const Case& c : cases) {
        QStringList j;
        Window w;
        w.journal = &j;
        Client a(QStringLiteral("a"), &j, c.firstResponse);
        Client b(QStringLiteral("b"), &j, 0);  // a later client's answer is never read
        ASSERT_TRUE(MSubclass::attachMessage(&a, &w, wm::SIZE));
        ASSERT_TRUE(MSubclass::attachMessage(&b, &w, wm::SIZE));
        sendResize(&w, 120, 80);
        EXPECT_EQ(j, c.expected) << "response " << c.firstResponse;
        EXPECT_EQ(w.resizes, c.resizes);
        // The size travels in one number, height in the high word and width in the low one: 80 *
        // 65536 + 120 = 5243000.
        EXPECT_EQ(a.lastL, (80 << 16) | 120);
        MSubclass::detachMessage(&a, &w, wm::SIZE);
        MSubclass::detachMessage(&b, &w, wm::SIZE);
    }
}

TEST(Subclass, DetachingTheLastAttachmentRestoresTheWindow)
{
    QStringList j;
    Window w;
    w.journal = &j;
    Client a(QStringLiteral("a"), &j, 0);
    Client stranger(QStringLiteral("s"), &j, 0);
    MSubclass::attachMessage(&a, &w, wm::SIZE);
    MSubclass::attachMessage(&a, &w, wm::MOVE);
    EXPECT_EQ(MSubclass::attachmentCount(&w), 2);
    MSubclass::detachMessage(&stranger, &w, wm::SIZE);  // not attached: nothing changes
    EXPECT_EQ(MSubclass::attachmentCount(&w), 2);
    // The client answers 0, which would suppress the window's own resize. With the size attachment
    // gone but the move one still there, the journal holds only "old": a remaining attachment must
    // not affect other messages.
    MSubclass::detachMessage(&a, &w, wm::SIZE);
    sendResize(&w, 10, 10);
    EXPECT_EQ(j, QStringList{"old"});
    MSubclass::detachMessage(&a, &w, wm::MOVE);
    EXPECT_EQ(MSubclass::attachmentCount(&w), 0);
}

TEST(Subclass, QtEventsArriveUnderTheirMessageNumbers)
{
    QStringList j;
    QWidget w;
    w.resize(200, 100);
    Client c(QStringLiteral("c"), &j, 1);  // the window's own handling runs too: the key also gives its character
    // Clients attach per message number, so each kind of event needs its own attachment to be
    // seen.
    for (int m : {wm::MOUSEWHEEL, wm::KEYDOWN, wm::CHAR, wm::LBUTTONDOWN, wm::RBUTTONUP, wm::SETTEXT})
        ASSERT_TRUE(MSubclass::attachMessage(&c, &w, m));

    QWheelEvent wheel(QPointF(5, 6), QPointF(15, 16), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &wheel);
    // The wheel step sits in the high word and has to be read as a signed 16-bit value to give
    // -120. The position is the global one, 15 and 16, not the 5 and 6 within the widget.
    EXPECT_EQ(qint16(c.lastW >> 16), -120);
    EXPECT_EQ(c.lastL, (16 << 16) | 15);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    QCoreApplication::sendEvent(&w, &key);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_EQ(c.lastL, (9 << 16) | 7);
    QMouseEvent rup(QEvent::MouseButtonRelease, QPointF(1, 2), QPointF(1, 2), Qt::RightButton, Qt::NoButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &rup);
    w.setWindowTitle(QStringLiteral("标题"));
    // One key press gives two entries, 256 for the key and then 258 for its character. The rest
    // follow the order in which the events were sent.
    EXPECT_EQ(j, (QStringList{"c522", "c256", "c258", "c513", "c517", "c12"}));
    for (int m : {wm::MOUSEWHEEL, wm::KEYDOWN, wm::CHAR, wm::LBUTTONDOWN, wm::RBUTTONUP, wm::SETTEXT})
        MSubclass::detachMessage(&c, &w, m);
}

TEST(Subclass, ReentrantSendKeepsTheOuterMessageAndTheTitleStillChanges)
{
    // A caption-bar-like client: on set text it sends itself the caption paint message.
    QStringList j;
    QWidget w;
    Client paint(QStringLiteral("p"), &j, 0);
    Client text(QStringLiteral("t"), &j, 1);
    int seenAfter = 0;
    // While the title message is being handled, a second message goes to the same window. The
    // dispatcher therefore has to cope with being entered again before the first call has
    // returned.
    text.onCall = [&](QWidget* hw) {
        MSubclass::sendMessage(hw, wm::NCPAINT);
        seenAfter = MSubclass::currentMessage();
    };
    ASSERT_TRUE(MSubclass::attachMessage(&paint, &w, wm::NCPAINT));
    ASSERT_TRUE(MSubclass::attachMessage(&text, &w, wm::SETTEXT));
    w.setWindowTitle(QStringLiteral("新标题"));
    EXPECT_EQ(j, (QStringList{"t12", "p133"}));
    // After the inner send returns, the current message is still the inner one, so a client that
    // needs its own number has to use the msg argument. The title changes all the same, as the
    // text client answers 1.
    EXPECT_EQ(seenAfter, wm::NCPAINT);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新标题"));
    MSubclass::detachMessage(&paint, &w, wm::NCPAINT);
    MSubclass::detachMessage(&text, &w, wm::SETTEXT);
}

TEST(Subclass, DestroyedWindowTellsItsClientsAndForgetsItsState)
{
    QStringList j;
    auto* w = new QWidget;
    // Only this client asked for the destroy message; the one attached for resizes hears nothing,
    // yet its attachment is dropped as well.
    Client d(QStringLiteral("d"), &j, 1);
    Client s(QStringLiteral("s"), &j, 1);
    ASSERT_TRUE(MSubclass::attachMessage(&d, w, wm::DESTROY));
    ASSERT_TRUE(MSubclass::attachMessage(&s, w, wm::SIZE));
    delete w;
    EXPECT_EQ(j, QStringList{"d2"});
    EXPECT_EQ(MSubclass::attachmentCount(w), 0);
    // A new window at the same address starts clean.
    QWidget w2;
    // The client was never detached from the deleted window, and that must not hinder a new
    // attachment.
    EXPECT_TRUE(MSubclass::attachMessage(&s, &w2, wm::SIZE));
    MSubclass::detachMessage(&s, &w2, wm::SIZE);
}

TEST(Subclass, ClientDetachingItselfWhileCalledIsSafe)
{
    QStringList j;
    Window w;
    Client a(QStringLiteral("a"), &j, 1);
    Client b(QStringLiteral("b"), &j, 1);
    // Client b is called first and removes both attachments in the middle of the delivery. Client
    // a must then be skipped, while the window still gets its resize once, so the dispatcher may
    // not rely on a list that changes under it.
    b.onCall = [&](QWidget* hw) {
        MSubclass::detachMessage(&a, hw, wm::SIZE);
        MSubclass::detachMessage(&b, hw, wm::SIZE);
    };
    MSubclass::attachMessage(&a, &w, wm::SIZE);
    MSubclass::attachMessage(&b, &w, wm::SIZE);
    sendResize(&w, 30, 30);
    EXPECT_EQ(j, QStringList{"b5"});
    EXPECT_EQ(w.resizes, 1);
    EXPECT_EQ(MSubclass::attachmentCount(&w), 0);
}

}  // namespace

TEST(WindowKeys, TheBookAndPictureWindowsKeysAsTheirHandlersKnowThem)
{
    // Plus and minus give different codes on the keypad and the main keys, so the modifiers have
    // to be passed along with the key: 107 against 187, and 109 against 189. Keys that the
    // handlers do not know give 0, as the digit 5, F5 and Insert do here.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 27}, {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_PageUp, Qt::NoModifier, 33}, {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Q, Qt::ShiftModifier, 81},   {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Plus, Qt::NoModifier, 187},  {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Minus, Qt::NoModifier, 189}, {Qt::Key_5, Qt::NoModifier, 0},
        {Qt::Key_F5, Qt::NoModifier, 0},      {Qt::Key_Insert, Qt::NoModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSubclass::windowKeyCode(c.key, c.mods), c.code) << c.key;
}
