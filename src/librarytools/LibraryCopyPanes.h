#pragma once
// What the two-library window does, apart from its widgets: two panes, each a library object over a tree
// view, and the commands between them (opening a library in a pane behind its password, the first opening of
// a category behind its password, copy, move, delete, the merges, the drags between and within the panes and
// the drops from outside).
//
// Pane 1 starts on the caller's library object and never reopens it: a library opened in pane 1 (another one,
// or the caller's again) goes into the pane's own object, so the caller keeps the library it had. A node is
// copied, moved, deleted or dragged only once every locked category from the top down to it was opened with
// its password. Both panes may show one file: a copy into the copied node or below it, a move there and a
// merge of a library into itself are refused (they would copy their own copies without end). A move deletes
// its source only when the copy took every record of it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ctreebook;

namespace coffrel {
class ITreeView;
}

namespace coffrel::librarytools {

class LibraryCopyPanes : public QObject {
public:
    // Panes are numbered 1 and 2; the colours are the trees' back colours.
    LibraryCopyPanes(ITreeView& tree1, ITreeView& tree2, qint32 colour1, qint32 colour2);
    ~LibraryCopyPanes() override;

    // Pane 1 shows the caller's object (not owned; its owner handle comes back when this object goes).
    void setCallerBook(ctreebook* book);
    // Where the window's messages go: code 99 a message box, any other code the status panel (below 1: 1).
    std::function<void(const QString& text, int code)> showMsg;
    // The hourglass on and off.
    std::function<void(bool on)> busy;
    // A copy's or a merge's progress: records done of the total; answering false cancels it, which then takes
    // back everything it wrote (the target is written in one transaction).
    std::function<bool(qint32 done, qint32 total)> progress;
    // The handle the libraries' messages are addressed by.
    qint32 handle() const { return m_handle; }
    // True while a copy or a merge runs (its progress lets events run: commands and drops wait for its end).
    bool copying() const { return m_copyFrom != 0; }

    ctreebook* book(int pane) const;
    ITreeView& tree(int pane) const;
    qint32 colour(int pane) const;
    static int other(int pane) { return pane == 1 ? 2 : 1; }
    qint32 selectedId(int pane) const;
    // True when both panes show one library file.
    bool sameFile() const;

    // ---- Panes and opening
    // The library in the pane's own object, behind its password; the root's children shown.
    bool openLibraryInPane(const QString& file, int pane);
    // The pane's click on its selected node: a category's first opening behind its password, the status.
    bool tvwClick(int pane);
    // Opens the pane's tree down to id, each category on the way as a click would.
    // False when a category on the way was refused (its password not given).
    bool gotoId(int pane, qint32 id);
    // The node of id loses its children and gets them again from the library, expanded.
    void refreshTreeNode(int pane, qint32 id);
    // Every locked category from the top down to id asked for in turn; false at the first refusal.
    bool unlockNode(int pane, qint32 id);

    // ---- Commands (pane = the current pane, "own"; the other pane is "对方")
    void up(int pane);
    void down(int pane);
    bool createLibraryInPane(int pane, const QString& file);
    bool createCategory(int pane, const QString& title);
    bool renameNode(int pane, const QString& newTitle);
    // The records copied, or -1 when refused.
    qint32 copyFromOther(int pane);
    qint32 moveFromOther(int pane);
    bool deleteSelected(int pane);
    qint32 mergeIntoOther(int pane);
    qint32 mergeBothInto(const QString& file);

    // ---- Drag and drop
    // The text a drag from the pane carries (its selected node's key), after the password of what it drags;
    // empty: no drag.
    QString startDrag(int pane);
    void endDrag() { m_dragSource = 0; }
    int dragSource() const { return m_dragSource; }
    // A drop on the pane's node targetKey (empty: none highlighted). text: a node key from a pane, or a path;
    // files: a dropped file list. True when something was copied, moved or imported.
    bool drop(int pane, const QString& targetKey, const QString& text, const QStringList& files);
    bool importDroppedFolder(int pane, const QString& key, const QString& path);
    bool importDroppedFiles(int pane, const QString& key, const QStringList& paths);

private:
    struct Pane;
    Pane& pane(int p) const;
    void msg(const QString& text, int code);
    void setBusy(bool on);
    void watch(ctreebook* book, int pane);
    // The pane's selected node and, when it is an entry, the category it lies in (empty for a category). False
    // when nothing is selected or a selected entry lies in no category.
    bool selection(int pane, QString& key, QString& entryCategory) const;
    // The category a copy or a new node goes into: the node's own id for a category, its parent for an entry.
    qint32 categoryOf(int pane, qint32 id) const;
    // Copies source of pane `from` under target of pane `to`, with progress and cancel; the records copied,
    // 0 when cancelled or nothing was copied.
    qint32 copyBranch(int from, qint32 source, int to, qint32 target);
    // The records of source and everything below it (skipLocked: without the protected categories not opened,
    // which a merge leaves behind).
    static qint32 branchSize(ctreebook* book, qint32 source, bool skipLocked = false);
    // Runs work, which copies into dst, in one transaction of dst's with the progress and cancel of a copy:
    // dst gets everything work wrote or, cancelled, nothing. The records copied, 0 when cancelled.
    qint32 copyWhole(ctreebook* dst, qint32 total, const std::function<qint32()>& work);
    // Refused (with its message) when both panes show one file and target lies in or below source.
    bool refusedIntoItself(qint32 source, qint32 target, int panel);
    // Why a copy or a move from the other pane into pane p cannot begin ("" when it can): a pane without an
    // open library, nothing selected.
    QString copyRefusal(int p) const;

    std::unique_ptr<Pane> m_p1, m_p2;
    ctreebook* m_caller = nullptr;
    qint32 m_callerHandle = 0;
    qint32 m_handle;
    int m_dragSource = 0;
    // The copy under way: its source pane, records done and expected, cancelled.
    int m_copyFrom = 0;
    qint32 m_copyDone = 0, m_copyTotal = 0;
    bool m_cancelled = false;
};

}  // namespace coffrel::librarytools
