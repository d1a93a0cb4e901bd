// Names from outside that look like HTML, shown through the shared windows (the message window, the input box,
// the timed notice, the status bar) as written, without Qt opening the file an <img> in them names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "../support/OutsideName.h"
#include "common/Dialogs.h"
#include "ui/MsgBoxes.h"
#include "ui/WidgetLabel.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/FormMsg.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"

using coffrel::DialogRequest;
using coffrel::Dialogs;
using coffrel::test::OutsideName;
using coffrel::test::shownWords;

namespace {
// The name stands inside a sentence, and each window has to show this whole text unchanged.
const QString kMessage = QStringLiteral("不能打开 ") + OutsideName::text() + QStringLiteral("。");
}  // namespace

TEST(SharedWindowTexts, ANameIsShownAsWritten)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    coffrel::FormMsgDialogBackend messages;
    // It is built on top of the message backend and both are locals, so the backend is reset to
    // null at the end of the test.
    coffrel::ShareDialogBackend shared(&messages);
    Dialogs::setBackend(&shared);

    QString shown;
    // The message window blocks until it is answered. The timer fires once its event loop runs,
    // reads the caption and presses the button, which lets msgBox return.
    QTimer::singleShot(0, [&] {
        FormMsg* f = FormMsg::defaultInstance();
        // Painting is forced here because an image in rich text may be loaded only when the text
        // is laid out or drawn. Without it the check of opened() could come too early.
        f->repaint();
        shown = f->label() ? f->label()->Caption() : QString();
        f->Command1_Click();
    });
    Dialogs::msgBox(kMessage, coffrel::vbOKOnly, OutsideName::text());
    EXPECT_EQ(shown.toStdString(), kMessage.toStdString());
    EXPECT_FALSE(name.opened()) << "message window";

    // The hook is handed the box while it is open. It has to close the box, or showInputBox would
    // not return.
    shared.setInputBoxHook([&](FormInputBox* b) {
        b->repaint();
        shown = shownWords(b->promptLabel());
        b->close();
    });
    showInputBox(kMessage, OutsideName::text(), QString(), true, 0, 0, 0, nullptr);
    EXPECT_EQ(shown.toStdString(), kMessage.toStdString());
    EXPECT_FALSE(name.opened()) << "input box";

    DialogRequest notice;
    notice.kind = coffrel::DialogKind::Custom;
    notice.customKind = QStringLiteral("timedMessage");
    notice.text = kMessage;
    Dialogs::request(notice);
    // The notice does not block, so its window can be read after the request. It stays until the
    // timedMessageEnd request below.
    ASSERT_NE(shared.timedMessageWindow(), nullptr);
    EXPECT_EQ(shownWords(shared.timedMessageWindow()->messageLabel()).toStdString(), kMessage.toStdString());
    notice.customKind = QStringLiteral("timedMessageEnd");
    Dialogs::request(notice);
    EXPECT_FALSE(name.opened()) << "timed notice";

    QWidget win;
    win.resize(400, 100);
    QWidget box(&win);
    box.setGeometry(0, 70, 400, 30);
    Cstatusbar bar;
    bar.init(&win, &box, 2);
    win.show();
    // The message goes to the second of the two panels, which is then painted like the windows
    // above.
    bar.showMsg(kMessage, 2);
    bar.panel(2)->repaint();
    EXPECT_EQ(shownWords(bar.panel(2)).toStdString(), kMessage.toStdString());
    EXPECT_FALSE(name.opened()) << "status bar";
    Dialogs::setBackend(nullptr);
}
