#pragma once
// The file-system pane of the main window: a small disk browser beside the library tree. A folder tree over
// one mount point (read lazily: a folder gets its sub-folders when it is first opened), the file list of the
// selected folder, the commands that change or report on disk folders and files, the pane's two menus
// ("tvw2menu", "filelistmenu") and the drags between the pane and the library tree.
//
// Safety rules of the disk commands: a rename never replaces anything (the name must be free, checked and
// taken in one step); files and folders are deleted into the desktop's trash, never for good; the folder
// delete refuses "/", the home folder and every mount point.
//
// The pane holds no widgets: it fills the folder tree and the file list through the library's view
// interfaces and asks its controls (FileSystemControls) and the main window (LibraryWindow) for the rest.
// The library commands (imports, export, opening a library file) go to the library pane.
//
// The file list follows the disk: a change in the folder it shows (a batch rename, another program) lists the
// folder again a moment later (listRenewMs, so that a burst of changes lists it once).
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "workspace/ListCompare.h"

class cPopupMenu6;

namespace coffrel {
class ITreeView;
class IListView;
}  // namespace coffrel

namespace coffrel::workspace {

// How long after a change on disk the file list shows its folder again.
inline constexpr int listRenewMs = 300;

class CommandTable;
class LibraryPane;
class LibraryWindow;
enum class DropEffect;

// One row of the file list: key, name, full path, the cells "大小(K)", "类型", "日期" and the icon keys.
struct FileRow {
    QString key, text, tag;
    QString cells[3];
    QString smallIcon, largeIcon;
};

// What the pane needs of its controls beyond filling them.
class FileSystemControls {
public:
    virtual ~FileSystemControls() = default;
    virtual ITreeView& folderTree() = 0;
    virtual IListView& fileList() = 0;
    // Keys of the file list's selected rows, in display order; the current row's key ("" when none).
    virtual QStringList selectedRowKeys() const = 0;
    virtual QString currentRowKey() const = 0;
    virtual void selectAllRows() = 0;
    // Empties the file list and fills it with the rows in order; false when a row could not be added (the
    // rows before it stay). This one goes through the list interface row by row.
    virtual bool fillFileList(const QList<FileRow>& rows);
    // View mode 0 large icons, 1 small icons, 2 list, 3 report; the icons arranged once, or kept arranged.
    virtual void setViewMode(int mode) = 0;
    virtual int viewMode() const = 0;
    virtual void setAutoArrange(bool on) {}
    // Orders the rows by a column (0-based) as its header tag says (text, number, date).
    virtual void sortRows(int column, SortOrder order) = 0;
    // Starts editing a node's or a row's name in place.
    virtual void editNodeName(const QString& key) {}
    virtual void editRowName(const QString& key) {}
    // The mount point the drive box shows now ("" when none).
    virtual QString driveRoot() const = 0;
    // The folder tree's back colour for new nodes (the setting "目录框背景颜色"); -1 keeps the tree's own.
    virtual qint32 folderBackColour() const { return -1; }
    // The file list's back picture from view-settings record 3, when that record uses one.
    virtual void renewListBackPicture() {}
    // Shows the pane in the content area and repaints its tree.
    virtual void showPane() {}
    // Opens a file or folder with the desktop's program for it; a text in the desktop's text viewer.
    virtual bool openWithShell(const QString& path);
    virtual bool showTextFile(const QString& text);
};

// The row of the file list for a file: its cells as the list shows them.
struct FileRowCells {
    QString sizeK;  // "大小(K)": kilobytes, a fraction counted as a whole one
    QString date;   // "日期": YYYY/M/D H:M
};
FileRowCells fileRowCells(qint64 size, qint64 mtimeSecs);

// Where a new name in the same folder would lead; "" when the name is no single new name
// (coffrel::fileops::newNameProblem).
QString siblingPath(const QString& path, const QString& name);
// A folder the delete command refuses: "/", the home folder or a folder holding it, a mount point.
bool isProtectedFolder(const QString& path);

class FileSystemPane : public QObject {
    Q_OBJECT
public:
    FileSystemPane(LibraryWindow& window, FileSystemControls& controls, LibraryPane* library = nullptr,
                   QObject* parent = nullptr);
    ~FileSystemPane() override;

    // Names the pane's commands in the table (its menus' items and "文件框") and provides them.
    void provideCommands(CommandTable& commands);
    void setMenu(cPopupMenu6* menu) { m_menu = menu; }

    ITreeView& tree();
    IListView& list();

    // ---- Filling
    void initFolderTree(const QString& rootPath);
    void settvwsub(const QString& path, const QString& key);
    QString addFolderNode(const QString& path, const QString& key);
    void setlvw(const QString& path);
    void refreshFileList();
    void refreshFolderNode(const QString& key);
    void showSelectedFolder();
    qint32 nodeCounter() const { return m_nodeCounter; }

    // ---- Navigation and view
    void showPane();  // "文件框"
    void driveChanged();
    void nodeClick(const QString& key);
    void collapsed(const QString& key);
    void expanded(const QString& key);
    void gotoPreviousFolder();
    void gotoNextFolder();
    void setFileListView(int mode);
    void toggleAutoArrange();
    bool autoArrange() const { return m_autoArrange; }
    void sortFileListAscending();
    void sortFileListDescending();
    void columnClick(int header);  // the header's position from 1
    int sortColumn() const { return m_sortColumn; }
    SortOrder sortOrder() const { return m_sortOrder; }
    void selectAllFiles();
    void listClick();
    void listDoubleClick();
    // VB key codes and shift state (1 Shift, 2 Ctrl, 4 Alt); true when the key did something.
    bool listKeyDown(int keyCode, int shift);
    bool treeKeyDown(int keyCode, int shift);
    // Before the file list's menu shows: the archive import is offered for one selected zip or rar only.
    void prepareFileListMenu();

    // ---- Folder commands
    bool insertLocalFolder(const QString& key);
    void insertLocalFolderCommand();
    void renameLocalFolder();
    // The folder tree's in-place rename ended; true when the node takes the name.
    bool folderLabelEdited(const QString& newName);
    void changeAllSuffixes();
    void deleteSelectedFolder();
    void showFolderTotals();
    void listSubFolders();
    // "阅读选定目录下文件": the folder reading window on the selected folder.
    void readFolderFiles();

    // ---- File commands
    void createEmptyFile();
    void renameSelectedFile();
    bool fileLabelEdited(const QString& newName);
    void deleteSelectedFiles();
    void listFiles();
    void showFileProperties();
    void openSelectedFile();
    void importArchiveToCategory();

    // ---- Menus
    void folderTreeMenuCommand(const QString& key);
    void fileListMenuCommand(const QString& key);

    // ---- Drag and drop ("tvw1", "tvw2", "listview1" or "")
    QString dragSource() const;
    // A drag from the folder tree: the selected folder ("" carries nothing).
    QString startFolderDrag();
    // A drag from the file list: the selected rows' files, in display order.
    QStringList startFileDrag();
    void endDrag();
    // A drag over the folder tree: node under the pointer ("" none), pointer leaving the tree, data has text.
    DropEffect folderDragOver(const QString& key, bool leaving, bool hasText);
    DropEffect folderDrop(const QString& text, bool hasText);
    QString dropHighlight() const { return m_dropHighlight; }
    void clearDropHighlight() { m_dropHighlight.clear(); }

    // The rows' and nodes' paths.
    QString selectedFolder() const;
    QString rowPath(const QString& key) const;
    // The path of the file list's current row (the batch tools' splitter opens on it).
    QString selectedFilePath() const { return currentRowPath(); }

private:
    void msg(const QString& text, int code = 1);
    void clearStatus();
    QString nextNodeKey();
    QString currentRowPath() const;
    QStringList selectedRowTexts() const;
    bool renameOnDisk(const QString& from, const QString& to);
    bool runCommand(const QString& name);
    struct Busy;

    LibraryWindow& m_window;
    FileSystemControls& m_controls;
    LibraryPane* m_library;
    cPopupMenu6* m_menu = nullptr;
    CommandTable* m_commands = nullptr;
    qint32 m_nodeCounter = 0;
    QString m_collapsedKey;
    bool m_autoArrange = false;
    int m_sortColumn = 0;
    SortOrder m_sortOrder = SortOrder::Ascending;
    QString m_dragSource;
    QString m_dropHighlight;
    // Per extension: the type name shown in "类型".
    QHash<QString, QString> m_typeNames;
    // The folder the file list shows, watched on disk; a change lists it again when the timer runs out.
    QString m_listed;
    QFileSystemWatcher m_watch;
    QTimer m_renewList;
};

}  // namespace coffrel::workspace
