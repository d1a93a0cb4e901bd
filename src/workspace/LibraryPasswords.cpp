/*
 * Asks the user for library and category passwords and leaves the judging to the ctreebook, which
 * holds the locks. A registered PasswordWindow is preferred; without one, plain input boxes ask
 * and their replies are trimmed. checkLIBpassword deals with one folder, unlockPath repeats it
 * from the outermost lock inward, and expandSelectedID calls it before filling a tree node.
 * changeLIBpassword collects old, new and repeated text, compares the last two and then lets the
 * book check the old one.
 */
#include "workspace/LibraryPasswords.h"

#include <QFileInfo>
#include <QVariantMap>

#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/clsFilePathText.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/Prompts.h"

namespace coffrel::workspace {

namespace {
// An empty reply gives nullopt. Blanks alone are trimmed to an empty but present string, which
// checkLIBpassword turns down too.
std::optional<QString> askWithInputBox(const QString& title)
{
    const QString typed = askText(title, QStringLiteral("口令"), QString(), true);
    if (typed.isEmpty())
        return std::nullopt;
    return typed.trimmed();
}

// Asks for the old password, the new one and its repeat, skipping the first when the folder has
// none. A cancel at any box drops the whole change, so the caller never gets a half-filled
// PasswordChange.
std::optional<PasswordChange> changeWithInputBoxes(const QString& title, bool hasOld)
{
    PasswordChange c;
    const auto ask = [&](const QString& what, QString& into) {
        DialogRequest r;
        r.kind = DialogKind::Input;
        r.text = what;
        r.title = title;
        QVariantMap m;
        m.insert(QStringLiteral("oneLine"), true);
        m.insert(QStringLiteral("secret"), true);
        r.initial = m;
        const QVariant a = Dialogs::request(r);
        // An invalid reply stops the change, while an empty text goes through, since an empty new
        // password means removal.
        if (!a.isValid())
            return false;
        into = a.toString().trimmed();
        return true;
    };
    if (hasOld && !ask(QStringLiteral("请输入原口令:"), c.oldPassword))
        return std::nullopt;
    if (!ask(QStringLiteral("请输入新口令(不输入则清除口令):"), c.newPassword))
        return std::nullopt;
    if (!ask(QStringLiteral("请再输入一次新口令:"), c.repeated))
        return std::nullopt;
    return c;
}
}  // namespace

QString categoryPrompt(const QString& title)
{
    return QStringLiteral("请输入类型<") + title + QStringLiteral(">口令: ");
}

}  // namespace coffrel::workspace

namespace Modmenus {

using namespace coffrel::workspace;

namespace {
QString libraryFileName(ctreebook* book)
{
    return QFileInfo(book->myDBName()).fileName();
}
}  // namespace

bool checkLIBpassword(ctreebook* book, qint32 id, const QString& prompt)
{
    if (!book || !book->openOK())
        return false;
    if (id == 0)
        id = 1;
    qint32 i = id;
    // Nothing is asked for a folder with no password of its own or one already unlocked; locks
    // further up are the business of unlockPath.
    if (!book->hasPasswd(i) || !book->isFolderLocked(i))
        return true;
    const QString title = prompt.isEmpty()
                              ? QStringLiteral("请输入书库 ") + libraryFileName(book) + QStringLiteral(" 口令")
                              : prompt;
    const std::optional<QString> typed = [&] {
        if (PasswordWindow* w = coffrel::provided<PasswordWindow>())
            return w->ask(title);
        return askWithInputBox(title);
    }();
    if (!typed || typed->isEmpty())
        return false;
    return book->checkPasswd(i, *typed);
}

bool changeLIBpassword(ctreebook* book, qint32 id, const QString& prompt)
{
    if (!book || !book->openOK())
        return false;
    if (id == 0)
        id = 1;
    if (!book->ispath(id))
        return false;
    qint32 i = id;
    const bool hasOld = book->hasPasswd(i);
    const QString title = prompt.isEmpty()
                              ? QStringLiteral("更改书库 ") + libraryFileName(book) + QStringLiteral(" 口令")
                              : prompt;
    const std::optional<PasswordChange> c = [&] {
        if (PasswordWindow* w = coffrel::provided<PasswordWindow>())
            return w->change(title, hasOld, [book, i, hasOld](const QString& typed) {
                qint32 f = i;
                // With no old password set, only an empty text counts as a match.
                return hasOld ? book->checkPasswd(f, typed) : typed.isEmpty();
            });
        return changeWithInputBoxes(title, hasOld);
    }();
    if (!c)
        return false;
    // Compared before the book is touched, so a typing slip leaves the stored password as it was.
    // Two empty texts are equal and go on to remove the password.
    if (c->newPassword != c->repeated) {
        coffrel::Dialogs::msgBox(QStringLiteral("新口令不正确！"), coffrel::vbOKOnly | coffrel::vbExclamation, title);
        return false;
    }
    // The library object checks the old password against its hash, every time.
    if (!book->changePasswd(i, c->oldPassword, c->newPassword)) {
        // A folder without an old password has nothing to blame here, so that failure returns
        // false with no message.
        if (hasOld)
            coffrel::Dialogs::msgBox(QStringLiteral("原口令不正确！"), coffrel::vbOKOnly | coffrel::vbExclamation, title);
        return false;
    }
    return true;
}

bool unlockPath(ctreebook* book, qint32 id)
{
    if (!book || !book->openOK())
        return false;
    // What lies inside a locked folder (the way down included) stays hidden until it is open: the way is found
    // one lock at a time from the outside, id's own password last.
    qint32 last = -1;
    // Each pass opens one lock and asks the book again. With folder 9 inside folder 5, both
    // locked, f is 5 first; once lockedFolderAbove gives 0, f falls back to 9 itself.
    while (book->isFolderLocked(id)) {
        qint32 f = book->lockedFolderAbove(id);
        if (f <= 0)
            f = id;
        if (f == last)
            return false;  // accepted, yet still locked: the chain above is broken
        last = f;
        // An empty prompt for folder 1 makes checkLIBpassword build its own from the library's
        // file name.
        const QString prompt = f == 1 ? QString() : categoryPrompt(book->BTByID(f));
        if (!checkLIBpassword(book, f, prompt))
            return false;
    }
    return true;
}

QString expandSelectedID(ctreebook* book, coffrel::ITreeView* tree, const QString& key, bool dofiles,
                         qint32 backColour)
{
    if (!book || !tree)
        return {};
    const qint32 id = coffrel::idFromKey(key);
    if (!tree->hasNode(key)) {
        writeLog(QStringLiteral("expandSelectedID: ") + key);
        return {};
    }
    if (!tree->firstChild(key).isEmpty() || id <= 0)
        return {};
    if (!checkLIBpassword(book, id, categoryPrompt(tree->nodeText(key))))
        return refusedPasswordText();
    tree->setEnabled(false);
    book->views().book2TVWsub(tree, key, dofiles, backColour);
    tree->setEnabled(true);
    if (tree->firstChild(key).isEmpty())
        return {};
    tree->setNodeExpanded(key, true);
    // A stored size of 0 is taken as not yet known: it is worked out and written back, so later
    // openings can read it.
    qint32 size = book->sizeByid(id);
    if (size == 0) {
        size = book->sizePid(id, true);
        book->changeSize(id, size);
    }
    qint32 kids = 0;
    for (QString k = tree->firstChild(key); !k.isEmpty(); k = tree->nextSibling(k))
        ++kids;
    const clsFilePathText fp;
    // Direct children alone are counted, so path A with three of them gives A/3个( followed by the
    // size.
    return book->getPPathName(id, true) + QStringLiteral("/") + QString::number(kids) + QStringLiteral("个(") +
           fp.lenKstr(size, false) + QStringLiteral(")");
}

}  // namespace Modmenus
