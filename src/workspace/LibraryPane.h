#pragma once
// The library tree pane of the main window and every library command started from it: opening a library
// (its password, the tree, the history, the place it was left at), filling categories behind their
// passwords, showing the selected entry, moving nodes and importing dropped or pasted files, editing
// categories and entries, their content, the library-level commands, export and import, bookmarks,
// annotations, rollback and read marks, selection marks and the library search, and the media files kept
// outside the library.
//
// The pane holds no widgets: it works on the window's library object through the tree and list interfaces
// the library fills (library/TreeControls.h) and asks the window for the rest (LibraryWindow). Its commands
// are named in the window's command table, so a menu item, a toolbar button and a key run the same code.
//
// A category whose password has not been typed since the library was opened is closed to every command:
// each command that reads or changes a node asks for the passwords of the locked categories above it
// first and stops when one is refused.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "workspace/LibraryWindow.h"
#include "workspace/RollbackRing.h"

class ctreebook;
class cPopupMenu6;

namespace coffrel {
class ITreeView;
class IListView;
}  // namespace coffrel

namespace coffrel::workspace {

class CommandTable;

// A list view whose rows the user selects (the bookmark and search lists).
class ListRows {
public:
    virtual ~ListRows() = default;
    virtual IListView* view() = 0;
    // Keys of the selected rows, top to bottom; the current row's key.
    virtual QStringList selectedKeys() const = 0;
    virtual QString currentKey() const = 0;
    virtual void selectAll() = 0;
    virtual void removeRow(const QString& key) = 0;
    virtual void setRowText(const QString& key, const QString& text) = 0;
};

// What a drop on the library tree carries.
struct TreeDrop {
    bool fromThisTree = false;  // the drag started in the library tree (its text is a node key)
    QString text;               // text data: a node key, or a path
    QStringList files;          // a file list of local paths, in drop order
};
enum class DropEffect { None = 0, Copy = 1 };

class LibraryPane : public QObject {
    Q_OBJECT
public:
    LibraryPane(LibraryWindow& window, ITreeView& tree, QObject* parent = nullptr);
    ~LibraryPane() override;

    // The lists the search results and the bookmarks fill (the window's ListView2 and ListView3).
    void setLists(ListRows* searchList, ListRows* bookmarkList);
    // Names every command of the pane in the table and provides it.
    void provideCommands(CommandTable& commands);
    // The window's popup-menu object (for the check marks and the history submenu of "tvw1menu").
    void setMenu(cPopupMenu6* menu) { m_menu = menu; }

    ctreebook* book() const { return m_window.book(); }
    ITreeView& tree() { return m_tree; }
    LibraryWindow& window() { return m_window; }

    // ---- Opening a library
    bool openLibrary(const QString& path);
    // "机密库", the toolbar's "open2" and the menu's "打开书库": the file dialog, then openLibrary.
    void openLibraryCommand();
    // The history item at a position from 1 (the combo box's lines, the history submenu).
    bool openHistoryItem(int position);
    // A history menu key ("hispath_01" …); false when the key is none of them.
    bool openHistoryKey(const QString& key);
    void restoreLibraryPlace();
    QString libraryPath() const;

    // ---- The tree
    void nodeClick(const QString& key);
    void click(bool record);
    bool gotoBookID(qint32 id, bool showit, bool undoit = true);
    void gotoUpperNode();
    void gotoNextNode();
    void collapsed(const QString& key);
    void expanded(const QString& key);
    // A node opened by its expander: filled behind its password (false when refused).
    bool fillCategory(const QString& key);
    // Renaming in place: the library renames; true when the node takes the new title.
    bool afterLabelEdit(const QString& newTitle);
    // A key released in the tree (VB key code; shift 1 Shift, 2 Ctrl, 4 Alt).
    void keyUp(int keyCode, int shift);
    // The search list's double click on the result with that key and text.
    void searchResultActivated(const QString& key, const QString& text);
    // Removes and refills a category node's children under the password rule.
    void reloadChildNodes(qint32 id);
    qint32 selectedId() const;
    QString selectedKey() const;
    qint32 lastShownId() const { return m_lastShownId; }

    // ---- Moving and importing
    // The text a drag from the tree carries (the selected node's key); empty when none is selected.
    QString startDrag();
    void endDrag() { m_dragging = false; }
    bool dragging() const { return m_dragging; }
    DropEffect drop(const QString& targetKey, const TreeDrop& data);
    void pasteClipboardFiles();
    qint32 importContent(const QString& path, bool intoRoot, bool asLinks = false);
    qint32 importFolderToNode(const QString& key, const QString& folder, bool intoRoot, bool asLinks);
    qint32 importFilesToNode(const QString& key, const QStringList& names, bool asLinks);

    // ---- Showing the selected entry
    void showSelectedEntry();
    // The entry whose own content the viewers show now; 0 when they show something else (an annotation, an
    // outline, nothing). A save from the text pane goes only to this entry.
    qint32 entryOnShow() const { return m_entryOnShow; }

    // ---- Category and entry editing
    void insertTopCategory();
    void insertSubCategory();
    void renameNode();
    void deleteSelectedNode();
    void moveNodeUpOneLevel();
    void refreshCategory();
    void recalcCategorySize();
    void showCategoryOutline();
    void newDocumentEntry(const QString& format);
    qint32 putBlankOfficeContent(qint32 id, qint32 pid, const QString& format);

    // ---- Entry content
    void replaceEntryContentFromFile();
    void replaceInCategory(bool withSubCategories);
    void convertEntryToAnsi(bool fromUtf8);
    void convertFileToAnsi(bool fromUtf8);

    // ---- Library-level commands
    QString createLibraryFile();
    void createPersonalLibrary();
    void copyCurrentLibrary();
    void changeLibraryPassword();
    void changeCategoryPassword();
    void clearSubCategoryPasswords();
    void compactCurrentLibrary();
    void setLibraryKind(qint32 kind);
    void setPreStoreLibrary();
    bool preStoreNode(qint32 id);
    QString preStorePath() const { return m_preStorePath; }

    // ---- Export and import
    void exportSelectedToFolder();
    void exportNodeToFolder(const QString& key, const QString& folder);
    void importFolderCommand(bool asLinks, bool intoRoot);
    void importFilesCommand(bool asLinks);

    // ---- Bookmarks
    void showBookmarkList();
    void addBookmarkHere();
    void gotoSelectedBookmark();
    void returnFromBookmark();
    void renameSelectedBookmark();
    void selectAllBookmarks();
    void deleteSelectedBookmarks();
    void deleteAllBookmarks();
    // Keys in the bookmark list (VB key code and shift); true when one ran a command.
    bool bookmarkKeyDown(int keyCode, int shift);

    // ---- Annotations, rollback, read marks
    void showTextAnnotation();
    void showFileAnnotation();
    void gotoAnnotationLink(int n);
    void rollBack() { historyBack(true); }
    void historyBack(bool showit);
    RollbackRing& ring() { return m_ring; }
    bool setReadMark(bool readed);
    // Turns a check item of the tree menu over and answers its new state (withoutMenu when there is none).
    bool flipTreeMenuCheck(const QString& key, bool withoutMenu);
    void colourSubtree(const QString& key, bool on, qint32 foreColour);

    // ---- Selection marks and search
    void markSelected(bool on);
    void viewSelectedList();
    void clearAllSelected();
    void deleteAllSelected();
    void exportAllSelected();
    void libSearch(const QString& kind);
    QString lastSearchKind() const { return m_lastSearchKind; }

    // ---- Media kept outside
    void encodeMediaFolder();
    void importSelectedFolderAsMedia();
    bool importMediaFolder(const QString& key, const QString& folder, bool toRoot);
    void restoreSelectedMedia();
    void restoreMediaEntries();
    void encodeAmedia(qint32 id);
    void reencodeLibrary();

    // ---- The tree menu "tvw1menu"
    void treeMenuCommand(const QString& key);
    // Before the tree menu shows (the tree's right button): "粘贴library" is enabled exactly when the
    // clipboard holds a file list.
    void prepareTreeMenu();

    // The window's find and replace definitions ("txtrep.txt").
    void setReplaceList(const QString& text) { m_replaceList = text; }
    QString replaceList() const { return m_replaceList; }

private:
    struct Busy;
    friend struct Busy;
    // The library object's events.
    void attachBook();
    void bookShowMsg(qint32 hWnd, QString& sMsg, bool& handled);
    void bookChangeSelectID(QObject* tvw, QString& key, bool& handled);
    void bookUpdateParent(qint32& pid);

    // Status panel 1 (codes 0 and 1) written or cleared by the pane: a category's summary still to come is
    // then out of date (see showNodeSummary).
    void msg(const QString& text, int code = 1)
    {
        if (code == 0 || code == 1)
            ++m_statusSerial;
        m_window.showMsg(text, code);
    }
    void clearStatus()
    {
        ++m_statusSerial;
        m_window.clearStatus();
    }
    // The status line of a category (or the root) a click showed: its path, the number of records below it
    // and their size. Counting and summing walk the records below, so the line comes on the next turn of the
    // event loop, once the tree has shown; it is dropped when the status line was written meanwhile (by the
    // pane: its serial moved on; by anyone: the window's count of writes did) or another node is selected.
    void showNodeSummary(quint64 serial, quint64 writes, const QString& key);
    void clearTree();
    bool isOpen() const;
    // Whether every folder from the top down to id is open (asks the passwords of the locked ones); the
    // refusal is reported.
    bool openFor(qint32 id);
    // The selected node's id, opened behind its passwords, after the status line is cleared; 0 when there is none
    // or it stays locked.
    qint32 openSelectedEntry();
    // The selected node's key when it is opened behind its passwords; empty otherwise.
    QString openSelectedKey();
    // The category of the selected node for a command on its chosen entries: reported when there is none, opened
    // behind its passwords and, with a question, confirmed by the user (askStart + its title + askEnd); 0 when
    // the command does not go on.
    qint32 chosenCategory(const QString& askStart = QString(), const QString& askEnd = QString());
    bool fillUnderPassword(const QString& key);
    QString nodeTag(const QString& key) const;
    bool isCategoryKey(const QString& key) const;
    // The category a command on the node works in: the node itself, or an entry's category.
    qint32 categoryOf(const QString& key) const;
    QString keyOfCategory(const QString& key) const;
    QStringList preorderKeys() const;
    // The first node of the tree (the root's); empty when the tree has none.
    QString firstNodeKey() const;
    qint32 back() const { return m_window.treeBackColour(); }
    QString statusLineOfEntry(qint32 id) const;
    QString exportFolder();
    void addToHistory(const QString& path);
    void fillSearchPane();

    LibraryWindow& m_window;
    ITreeView& m_tree;
    ListRows* m_searchList = nullptr;
    ListRows* m_bookmarkList = nullptr;
    cPopupMenu6* m_menu = nullptr;
    CommandTable* m_commands = nullptr;
    QPointer<ctreebook> m_attached;
    QString m_collapsedKey;
    qint32 m_lastShownId = 0;
    qint32 m_entryOnShow = 0;
    bool m_dragging = false;
    RollbackRing m_ring;
    QString m_lastTopCategoryTitle, m_lastSubCategoryTitle, m_lastDocumentTitle, m_lastBookmarkName;
    QString m_lastSearchKind;
    QString m_replaceList;
    // The pre-store library.
    QString m_preStorePath;
    qint32 m_preStoreTargetId = 0;
    std::unique_ptr<ctreebook> m_preStore;
    bool m_preStoreOpened = false;
    int m_busy = 0;
    quint64 m_statusSerial = 0;
};

}  // namespace coffrel::workspace
