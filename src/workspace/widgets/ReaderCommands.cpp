#include "workspace/widgets/ReaderCommands.h"

#include <QTextCursor>
#include <QTextEdit>

#include "app/widgets/MainWindow.h"
#include "common/ClsGSType.h"
#include "library/ctreebook.h"
#include "viewers/widgets/FormBook.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"

namespace coffrel::workspace {

namespace {
bool isTextKind(const QString& gs)
{
    if (ClsGSType* t = coffrel::gsType())
        return t->isTxtLiked(gs);
    static ClsGSType fallback;
    return fallback.isTxtLiked(gs);
}

qint32 caretOf(QTextEdit* t)
{
    return t ? qint32(t->textCursor().position()) : 0;
}

void selectIn(QTextEdit* t, qint32 start, qint32 length)
{
    if (!t)
        return;
    QTextCursor c = t->textCursor();
    const int n = t->document()->characterCount() - 1;
    const int s = std::clamp(int(start), 0, std::max(n, 0));
    c.setPosition(s);
    c.setPosition(std::clamp(s + int(length), 0, std::max(n, 0)), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}
}  // namespace

void openClassicReader(FormTamsel私密保险库& w, LibraryPane& pane, qint32 id)
{
    if (id == 0 || !w.cbook())
        return;
    FormBook reader;
    reader.setCbooklib(w.cbook());
    reader.setCurrBookID(id);
    reader.setSelstart(caretOf(w.rt1));
    reader.goNextNR = [&w](int n) { return w.goNextNR(qint16(n)); };
    reader.setMainSelection = [&w](qint32 start, qint32 length) { selectIn(w.rt1, start, length); };
    reader.exec();
    if (const qint32 last = reader.currBookID()) {
        pane.gotoBookID(last, true, true);
        selectIn(w.rt1, reader.selstart(), 3);
    }
}

void showTextBookMode(FormTamsel私密保险库& w, LibraryPane& pane)
{
    if (!w.rt1 || !w.rt1->isVisible()) {
        w.showMsg(QStringLiteral("只有文本格式能够适用这种阅读模式！"), 1);
        return;
    }
    FormBookStyleText book;
    book.setBuffer(w.rt1->toPlainText());
    const qint32 id = pane.selectedId();
    book.setBookTitle(id && w.cbook() ? w.cbook()->BTByID(id) : QString());
    book.setPosition(caretOf(w.rt1));
    book.exec();
    selectIn(w.rt1, book.position(), 0);
}

void showPictureBookMode(FormTamsel私密保险库& w, LibraryPane& pane)
{
    ctreebook* cb = w.cbook();
    const qint32 id = pane.selectedId();
    if (!cb || id == 0 || !w.Picture1 || !w.Picture1->isVisible())
        return;
    // On a category the book opens at its start; on an entry, at that entry in its category.
    const bool category = cb->ispath(id);
    FormBookStylePicture book;
    book.setCbook(cb);
    book.setNrPid(category ? id : cb->pidByID(id));
    book.setNrPosition(category ? 0 : id);
    book.exec();
    pane.gotoBookID(book.nrPosition(), true, true);
}

void provideReaderCommands(CommandTable& commands, FormTamsel私密保险库& w, LibraryPane& pane)
{
    FormTamsel私密保险库* win = &w;
    LibraryPane* p = &pane;
    commands.provide(command::viewFullWindow, [win, p] {
        const qint32 id = p->selectedId();
        ctreebook* cb = win->cbook();
        if (!cb || id == 0)
            return;
        const QString gs = cb->gsByid(id).toLower();
        if (!cb->ispath(id) && isTextKind(gs)) {
            openClassicReader(*win, *p, id);
            return;
        }
        win->showMsg(QStringLiteral("本类型文档不能全屏浏览。"), 1);
    });
    commands.provide(QString::fromUtf8(command::showTextBookMode), [win, p] { showTextBookMode(*win, *p); });
    commands.provide(QString::fromUtf8(command::showPictureBookMode), [win, p] { showPictureBookMode(*win, *p); });
}

}  // namespace coffrel::workspace
