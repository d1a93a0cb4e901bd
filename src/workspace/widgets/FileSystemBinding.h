#pragma once
// The file-system pane on the main window's Qt controls: the drive box, the folder tree (clicks, expanders,
// keys, right button, renaming in place, drags out and drops of library nodes) and the file list (clicks,
// double clicks, header clicks, keys, right button, renaming in place, drags of files out). The icon views
// of the list are a list view over the file list's own rows and selection, laid over it.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "library/widgets/QtTreeControls.h"
#include "workspace/FileSystemPane.h"

class QComboBox;
class QListView;
class QMimeData;
class QTreeWidget;

namespace coffrel::workspace {

class MainWindowMenus;

class QtFileSystemControls : public FileSystemControls {
public:
    struct Controls {
        QWidget* area = nullptr;  // picPathArea
        QComboBox* drive = nullptr;
        QTreeWidget* folderTree = nullptr;
        QTreeWidget* fileList = nullptr;
    };
    explicit QtFileSystemControls(const Controls& c);
    ~QtFileSystemControls() override;

    ITreeView& folderTree() override { return m_tree; }
    IListView& fileList() override { return m_list; }
    QtTreeView& treeView() { return m_tree; }
    QtReportView& listView() { return m_list; }
    const Controls& controls() const { return m_c; }
    QListView* iconView() const { return m_iconView; }

    bool fillFileList(const QList<FileRow>& rows) override;
    QStringList selectedRowKeys() const override;
    QString currentRowKey() const override;
    void selectAllRows() override;
    void setViewMode(int mode) override;
    int viewMode() const override { return m_mode; }
    void setAutoArrange(bool on) override;
    void sortRows(int column, SortOrder order) override;
    void editNodeName(const QString& key) override;
    void editRowName(const QString& key) override;
    QString driveRoot() const override;
    void renewListBackPicture() override;
    void showPane() override;
    // How the pane comes to the front (the window's pane switcher).
    void setShowPane(std::function<void()> show) { m_showPane = std::move(show); }
    // Keeps the icon view over the file list.
    void placeIconView();

private:
    Controls m_c;
    QtTreeView m_tree;
    QtReportView m_list;
    QListView* m_iconView = nullptr;
    int m_mode = 3;
    std::function<void()> m_showPane;
};

class FileSystemBinding : public QObject {
    Q_OBJECT
public:
    FileSystemBinding(FileSystemPane& pane, QtFileSystemControls& controls, MainWindowMenus& menus,
                      QObject* parent = nullptr);
    ~FileSystemBinding() override;

    // The data the drags carry: the folder's path as text; the files as a file list. nullptr for none.
    QMimeData* folderDragData();
    QMimeData* fileDragData();
    // What a drop of that data on the folder tree's point does.
    DropEffect dropOnFolderTree(const QPoint& viewportPos, const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool folderTreeEvent(QEvent* event);
    bool fileListEvent(QWidget* view, QEvent* event);
    void runDrag(QWidget* source, QMimeData* data);

    FileSystemPane& m_pane;
    QtFileSystemControls& m_controls;
    MainWindowMenus& m_menus;
    QPoint m_pressPos;
    QPointer<QWidget> m_pressedIn;
    bool m_keyMove = false;  // a key is down in the folder tree: a new current node is the user's move
};

}  // namespace coffrel::workspace
