/*
 * Connects the library management windows to the interfaces that lower layers call. install()
 * registers two custom dialog kinds and four provider objects; no window is built until one of
 * them is used. A password prompt goes from PasswordWindows to askPassword() or changePassword(),
 * through Dialogs::request(), and with the registered backend on to the matching show function,
 * whose QVariant answer travels back the same way. An invalid QVariant means that nothing was
 * entered or the user cancelled, and becomes nullopt for the caller. The tree commands skip the
 * dialog service and open their windows directly.
 */
#include "librarytools/widgets/Install.h"

#include <QApplication>
#include <QVariantMap>

#include "app/AppWindows.h"
#include "app/CommandLine.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "library/ctreebook.h"
#include "librarytools/PasswordRules.h"
#include "librarytools/widgets/FormAddLib.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "librarytools/widgets/FormChangePassword.h"
#include "librarytools/widgets/FormLibraryCopy.h"
#include "librarytools/widgets/FormLibraryList.h"
#include "librarytools/widgets/FormNote.h"
#include "librarytools/widgets/Formps.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::librarytools {

namespace {
// These names tie a request's customKind to the window registered in install(); both sides use the
// same constants so that they cannot drift apart.
const QString passwordKind = QStringLiteral("password");
const QString passwordChangeKind = QStringLiteral("passwordChange");

// An empty password becomes an invalid QVariant, so confirming an empty box counts as cancelling.
QVariant showPasswordWindow(const DialogRequest& req)
{
    Formps w(QApplication::activeWindow());
    w.setTitle(req.text.isEmpty() ? QStringLiteral("请输入密码") : req.text);
    w.exec();
    return w.passwd().isEmpty() ? QVariant() : QVariant(w.passwd());
}

// Unlike the entry window, this one passes an empty new password on as a valid answer; the
// "cancel" result of newpass() is what yields an invalid one. The check function arrives inside
// req.initial, and a missing "check" entry gives an empty function and so the setOldpass() branch.
QVariant showPasswordChangeWindow(const DialogRequest& req)
{
    const QVariantMap m = req.initial.toMap();
    Form更改口令 w(QApplication::activeWindow());
    // The library's check of the old box; without one, a folder without a password: only the empty text.
    const OldPasswordCheck check = m.value(QStringLiteral("check")).value<OldPasswordCheckHolder>().matches;
    if (check)
        w.setOldPasswordCheck(check);
    else
        w.setOldpass(QString());
    w.setTitle(req.text);
    w.exec();
    if (w.newpass() == QLatin1String("cancel"))
        return {};
    return QVariantMap{{QStringLiteral("old"), w.typedOld()}, {QStringLiteral("new"), w.newpass()}};
}

// The answer is put through enteredPassword() here as well, so the same rule holds whatever
// answered the request. Text that ends up empty gives nullopt, so a caller that gets a value can
// count on its not being empty.
std::optional<QString> askPassword(const QString& title)
{
    DialogRequest r;
    r.kind = DialogKind::Custom;
    r.customKind = passwordKind;
    r.text = title;
    const QVariant a = Dialogs::request(r);
    const QString typed = a.isValid() ? enteredPassword(a.toString()) : QString();
    if (typed.isEmpty())
        return std::nullopt;
    return typed;
}

// Returns the old and new text for the caller to apply; nothing is stored here. oldMatches may be
// empty. It is wrapped in OldPasswordCheckHolder so that it can travel in a QVariant to the
// window.
std::optional<workspace::PasswordChange> changePassword(const QString& title, bool hasOld,
                                                        const OldPasswordCheck& oldMatches)
{
    DialogRequest r;
    r.kind = DialogKind::Custom;
    r.customKind = passwordChangeKind;
    r.text = title;
    r.initial = QVariantMap{{QStringLiteral("hasOld"), hasOld},
                            {QStringLiteral("check"), QVariant::fromValue(OldPasswordCheckHolder{oldMatches})}};
    const QVariant a = Dialogs::request(r);
    if (!a.isValid())
        return std::nullopt;
    const QVariantMap m = a.toMap();
    workspace::PasswordChange c;
    c.oldPassword = m.value(QStringLiteral("old")).toString();
    c.newPassword = m.value(QStringLiteral("new")).toString();
    // An answer without a "repeated" entry, such as the one showPasswordChangeWindow() builds,
    // takes the new password as its own repetition.
    c.repeated = m.value(QStringLiteral("repeated"), c.newPassword).toString();
    // The same rule as the window's: a password the entry window could never give back is refused.
    if (c.newPassword != c.newPassword.trimmed()) {
        Dialogs::msgBox(blankEdgedPasswordText(), vbOKOnly | vbExclamation, title);
        return std::nullopt;
    }
    return c;
}

// The password entry and change windows behind every library and category prompt.
class PasswordWindows : public workspace::PasswordWindow {
public:
    std::optional<QString> ask(const QString& title) override { return askPassword(title); }
    std::optional<workspace::PasswordChange> change(const QString& title, bool hasOld,
                                                    const std::function<bool(const QString&)>& oldMatches) override
    {
        return changePassword(title, hasOld, oldMatches);
    }
};

// The command line's quick add and export road.
class QuickRoad : public QuickAddWindow {
public:
    // Blocks until the window closes and then reports 0, whatever was done in it.
    int run(const CommandLine& line) override
    {
        FormAddLib w(line.option, line.items, QStringLiteral("保密库"), QStringLiteral(".cfk"));
        w.exec();
        return 0;
    }
};

// The library list window as the entry picker of the lower layers.
class LibraryList : public workspace::LibraryListWindow {
public:
    // The window's IDselected() is returned as it stands; the tree command below treats 0 as no
    // choice, so callers should be ready for it.
    qint32 pick(ctreebook* book, qint32 selectedId) override
    {
        Form书库列表 w(QApplication::activeWindow());
        w.setCtreebook(book);
        w.setSelectedID(selectedId);
        w.exec();
        return w.IDselected();
    }
};

class Commands : public workspace::WorkspaceCommands {
public:
    void provide(workspace::CommandTable& commands, const workspace::WorkspaceParts& parts) override;
};

// The commands run long after this call has returned, so the lambdas hold the pane's address and
// not the parts argument. The pane must outlive the command table. Each command asks the pane for
// its book when it runs, since another library may be open by then.
void Commands::provide(workspace::CommandTable& commands, const workspace::WorkspaceParts& parts)
{
    workspace::LibraryPane* p = &parts.library;
    commands.provide(QStringLiteral("书库列表与选择"), [p] {
        ctreebook* b = p->book();
        if (!b || !b->openOK())
            return;
        Form书库列表 w(QApplication::activeWindow());
        w.setCtreebook(b);
        w.setSelectedID(p->selectedId());
        w.exec();
        if (w.IDselected() != 0)
            p->gotoBookID(w.IDselected(), true);
    });
    // A note belongs to one entry, so without a selected id above 0 the command does nothing.
    commands.provide(QStringLiteral("注解浏览与编辑"), [p] {
        ctreebook* b = p->book();
        if (b && b->openOK() && p->selectedId() > 0)
            FormNote::openFor(b, p->selectedId());
    });
    commands.provide(QStringLiteral("书库对拷"), [p] {
        ctreebook* b = p->book();
        if (!b || !b->openOK())
            return;
        {
            // The inner block destroys the copy window before the tree is reloaded below.
            Form书库对拷 w(QApplication::activeWindow());
            w.setCtreebook(b);
            w.setSelectedID(p->selectedId());
            w.exec();
        }
        // Pane 1 may have changed the main window's library through its own connection.
        p->reloadChildNodes(1);
    });
    commands.provide(QStringLiteral("处理重复内容"), [p] {
        // This window is shown without blocking, so it comes from instance() and not from the
        // stack, where it would be destroyed as the lambda returns. Raising and activating it also
        // brings an already open one to the front.
        Form处理相同内容* w = Form处理相同内容::instance(true);
        w->setCbook(p->book());
        w->show();
        w->raise();
        w->activateWindow();
    });
}
}  // namespace

void install()
{
    // Once per process: a second call (tests install before each case) would register every window again.
    static bool installed = false;
    if (installed)
        return;
    // Set before the registrations, so a nested call would return at once too.
    installed = true;
    ShareDialogBackend::provideCustomWindow(passwordKind, showPasswordWindow);
    ShareDialogBackend::provideCustomWindow(passwordChangeKind, showPasswordChangeWindow);
    coffrel::provide<workspace::PasswordWindow>(std::make_unique<PasswordWindows>());
    coffrel::provide<QuickAddWindow>(std::make_unique<QuickRoad>());
    coffrel::provide<workspace::LibraryListWindow>(std::make_unique<LibraryList>());
    coffrel::provide<workspace::WorkspaceCommands>(std::make_unique<Commands>());
}

}  // namespace coffrel::librarytools
