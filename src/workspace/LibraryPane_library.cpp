// The commands on whole libraries: new and personal libraries, copying the library, passwords, compaction,
// the library kind and the pre-store library.
#include <QFileInfo>

#include "common/Dialogs.h"
#include "library/TreeControls.h"
#include "library/clsDAODB.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/Prompts.h"

namespace coffrel::workspace {

namespace {
const QString libraryFilter = QStringLiteral("机密库文件(cfk)|*.cfk");

// Two spellings of one path must count as the same library, because the callers use this to keep
// the open library from being rebuilt or copied onto itself.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // The canonical path follows links and removes "..", but Qt returns an empty one for a file
    // that isn't there. Two missing files would then compare equal, so the absolute paths decide
    // unless both exist.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}
// A new library file's name without its extension titles the library's root: an empty or all-blank one
// (".cfk", "   .cfk") would make a hidden file whose root has no title. Refused with a box; true then.
bool refusedBlankName(const QString& path)
{
    QString title = QFileInfo(path).fileName();
    // Cutting at the last dot leaves "a.b" of "a.b.cfk" and nothing of ".cfk". A name without a
    // dot is kept whole.
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    if (!title.trimmed().isEmpty())
        return false;
    Dialogs::msgBox(QStringLiteral("保密库文件名不能为空，请输入文件名！"), vbOKOnly | vbExclamation,
                    QStringLiteral("提示"));
    return true;
}
}  // namespace

// Returns the path of the new library, or an empty string after a cancel, a refusal or a failed
// creation. The result of openLibrary isn't part of the answer: a path says that the file was
// created, not that it is now open.
QString LibraryPane::createLibraryFile()
{
    CommonDialog dlg;
    const QString name =
        files().getAfile(dlg, QStringLiteral("请输入保密库数据库文件名"), false, m_window.workPath(), libraryFilter);
    if (name.isEmpty() || !book() || refusedBlankName(name))
        return {};
    // This must come before createBookMDB, which may replace an existing file and would otherwise
    // do so to the library in use.
    if (isOpen() && sameFile(name, book()->myDBName())) {
        msg(QStringLiteral("保密库<") + name + QStringLiteral(">正在使用，不能重建!"));
        return {};
    }
    // The library object asks before it replaces a file that is there.
    if (!book()->createBookMDB(name, QStringLiteral("tree"), QStringLiteral("nr"))) {
        msg(QStringLiteral("保密库<") + name + QStringLiteral(">建立失败!"));
        return {};
    }
    // The work folder moves only after a success, so a failed attempt leaves the next file dialog
    // where it was.
    m_window.setWorkPath(QFileInfo(name).absolutePath());
    msg(QStringLiteral("保密库<") + name + QStringLiteral(">建立成功!"));
    openLibrary(name);
    return name;
}

void LibraryPane::createPersonalLibrary()
{
    // The work path can name a file as well as a folder; the proposal then goes beside that file.
    QString folder = m_window.workPath();
    if (QFileInfo(folder).isFile())
        folder = QFileInfo(folder).absolutePath();
    // The slash is added again with the name, so "D:/books/" proposes "D:/books/个人资料库.cfk" with
    // one slash. A bare "/" shrinks to nothing and still gives a path at the root.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString proposed = folder + QStringLiteral("/个人资料库.cfk");
    CommonDialog dlg;
    const QString name =
        files().getAfile(dlg, QStringLiteral("请输入个人资料库文件名"), false, proposed, libraryFilter);
    if (name.isEmpty() || !book() || refusedBlankName(name))
        return;
    // The order matters: when the name is the open library, the || stops before createBookMDB is
    // called. Both cases end in the same message.
    if ((isOpen() && sameFile(name, book()->myDBName())) ||
        !book()->createBookMDB(name, QStringLiteral("tree"), QStringLiteral("nr"))) {
        msg(QStringLiteral("个人资料库<") + name + QStringLiteral(">建立失败!"));
        return;
    }
    {
        // A separate library object fills the new file. The block closes and destroys it before
        // openLibrary opens the same file for the pane.
        ctreebook personal;
        if (personal.openDB(name, QStringLiteral("tree"), QStringLiteral("nr"))) {
            // The starter categories go directly under id 1, the id of the library's root.
            for (const char* t : {"我的文档", "我的照片", "我的音乐", "我的工作资料", "我的生活资料", "我的图书"})
                personal.insertPathBT(QString::fromUtf8(t), 1, 32);
        }
        personal.closeDB();
    }
    msg(QStringLiteral("个人资料库<") + name + QStringLiteral(">建立成功!"));
    openLibrary(name);
}

void LibraryPane::copyCurrentLibrary()
{
    // A copy holds everything, so the root itself has to be opened by openFor before a target is
    // even asked for.
    if (!isOpen() || !openFor(1))
        return;
    CommonDialog dlg;
    const QString name =
        files().getAfile(dlg, QStringLiteral("请选择保密库数据库文件名"), false, m_window.workPath(), libraryFilter);
    if (name.isEmpty() || refusedBlankName(name))
        return;
    // Tested before the question about replacing, since a yes there would let the copy overwrite
    // its own source.
    if (sameFile(name, book()->myDBName())) {
        msg(QStringLiteral("不能把保密库复制到它自己!"));
        return;
    }
    // A library that is there is replaced as a whole: only when the user says so.
    if (QFileInfo::exists(name) &&
        !askYes(QStringLiteral("保密库<") + name + QStringLiteral(">已经存在，复制将替换它的全部内容。要继续吗？"),
                QStringLiteral("警告！")))
        return;
    // Created after the dialogs, so it is held for the copy and its message and not while the user
    // is answering.
    Busy busy(*this);
    if (book()->dupicateDB(name, QString(), QString()))
        msg(QStringLiteral("新保密库<") + name + QStringLiteral(">复制成功!"));
    else
        msg(QStringLiteral("新保密库<") + name + QStringLiteral(">复制失败!"));
}

void LibraryPane::changeLibraryPassword()
{
    if (m_tree.nodeCount() == 0 || !isOpen()) {
        msg(QStringLiteral("保密库还没有装入!"));
        return;
    }
    if (Modmenus::changeLIBpassword(book(), 1, QString()))
        msg(QStringLiteral("口令更改成功!"));
    else
        msg(QStringLiteral("口令更改取消或被取消!"));
}

void LibraryPane::changeCategoryPassword()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen()) {
        msg(QStringLiteral("保密库还没有装入或没有选定资料类!"));
        return;
    }
    const qint32 id = idFromKey(key);
    // Only categories carry a password. An entry is turned away here, before the password dialog
    // opens.
    if (!book()->ispath(id)) {
        msg(QStringLiteral("非资料类无口令!"));
        return;
    }
    if (Modmenus::changeLIBpassword(book(), id, categoryPrompt(m_tree.nodeText(key))))
        msg(QStringLiteral("口令更改成功!"));
    else
        msg(QStringLiteral("口令更改取消或被取消!"));
}

// Two conditions guard this: the library must have a password of its own, and the user must enter
// it. Only then does one call clear the passwords of all the categories below.
void LibraryPane::clearSubCategoryPasswords()
{
    if (!isOpen())
        return;
    qint32 root = 1;
    if (!book()->hasPasswd(root)) {
        msg(QStringLiteral("本保密库无口令，请先设置保密库口令，无保密库口令不能更改子类口令！"));
        return;
    }
    if (!Modmenus::checkLIBpassword(book(), 1, QStringLiteral("请输入保密库口令"))) {
        msg(refusedPasswordText());
        return;
    }
    if (book()->unpasswordedAllPath())
        msg(QStringLiteral("子类口令已全部被清除。"));
    else
        msg(QStringLiteral("子类口令清除失败！"));
}

void LibraryPane::compactCurrentLibrary()
{
    if (!isOpen())
        return;
    Busy busy(*this);
    if (!confirm(QStringLiteral("较大的库整理需要较长时间，你确实需要整理此库吗？")))
        return;
    // The selection and the path are read first, because clearTree empties the tree and compaction
    // works on the open database.
    const qint32 id = selectedId();
    const QString path = book()->myDBName();
    clearTree();
    const QString result = compactOpenDB(book());
    msg(result);
    // The library is opened again whatever the compaction reported, as its result is only a text
    // to show. The old selection is looked up by id, since the tree has been built anew, and only
    // if there was one.
    if (openLibrary(path) && id > 0)
        gotoBookID(id, true, true);
}

void LibraryPane::setLibraryKind(qint32 kind)
{
    if (!isOpen())
        return;
    // 8192 picks the first wording and any other kind the second; the menu commands pass 8192 or
    // 16384.
    const QString head = kind == 8192 ? QStringLiteral("题库<") : QStringLiteral("词库<");
    const QString name = QFileInfo(book()->myDBName()).fileName();
    msg(head + name + (book()->setLibraryType(kind) ? QStringLiteral(">设置成功!") : QStringLiteral(">设置失败!")));
}

// Only the path and the target category are remembered here. The file is opened a second time by
// preStoreNode, when something is first copied into it.
void LibraryPane::setPreStoreLibrary()
{
    const QString key = m_tree.selectedKey();
    if (key.isEmpty() || !isOpen())
        return;
    m_preStorePath = book()->myDBName();
    // Copies land in a category: an entry's category takes them.
    m_preStoreTargetId = categoryOf(key);
    // A pre-store library still open from an earlier choice is closed, and the cleared flag makes
    // the next preStoreNode open the new path.
    if (m_preStoreOpened && m_preStore)
        m_preStore->closeDB();
    m_preStoreOpened = false;
    msg(QStringLiteral("当前保密库已被设为预存库。现可以转到其他库往预存库存于内容了。"));
}

// Copies the node with this id from the current library into the pre-store category. True means
// that at least one record was copied.
bool LibraryPane::preStoreNode(qint32 id)
{
    if (id <= 0 || !isOpen())
        return false;
    if (!m_preStoreOpened) {
        if (m_preStorePath.isEmpty() || !daoDB()->isVORNFile(m_preStorePath)) {
            msg(QStringLiteral("预存库还没设置好！请先设好预存库才能预存新内容。"), 99);
            return false;
        }
        // An object left from an earlier choice or a failed opening is closed before the new one
        // takes its place.
        if (m_preStore)
            m_preStore->closeDB();
        m_preStore = std::make_unique<ctreebook>();
        m_preStore->setIhwnd(book()->ihwnd());
        if (!m_preStore->openDB(m_preStorePath, QStringLiteral("tree"), QStringLiteral("nr")))
            return false;
        // Set only after openDB has succeeded, so a failed opening is tried again from a fresh
        // object at the next call.
        m_preStoreOpened = true;
    }
    if (!openFor(id))
        return false;
    // Never a copy of the library into itself: the same file opened twice.
    const qint32 count = sameFile(m_preStorePath, book()->myDBName()) && book()->isMyChild(id, m_preStoreTargetId)
                             ? 0
                             : book()->pasteLXTo(id, m_preStoreTargetId, m_preStore.get());
    msg(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录从 ") + book()->BTByID(id) +
        QStringLiteral(" 移动到 ") + m_preStore->BTByID(m_preStoreTargetId));
    return count > 0;
}

}  // namespace coffrel::workspace
