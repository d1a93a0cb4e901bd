#pragma once
// The library workspace in the main window: what the window asks of its workspace (MainWorkspace). Its menus,
// toolbar and command dispatch, and the library pane with the library tree, the search and bookmark lists;
// the text pane with its reading modes and the viewer switching; the file-system pane and the picture pane
// join it as they come.
#include <QPointer>
#include <memory>

#include "app/widgets/MainWindowParts.h"
#include "common/ImageListControl.h"
#include "workspace/widgets/MainMenuBinding.h"

class FormTamsel私密保险库;
class QShortcut;

namespace coffrel::workspace {

class FileSystemBinding;
class FileSystemPane;
class LibraryPane;
class QtFileSystemControls;
class LibraryTreeBinding;
class PicturePane;
class PicturePaneBinding;
class LibraryTreeView;
class MainLibraryWindow;
class QtListRows;
class TextPaneBinding;
class ViewerDeskBinding;

class LibraryWorkspace : public MainWorkspace {
public:
    // Adds the toolbar's buttons to the window (before the window gives them their pictures).
    explicit LibraryWorkspace(FormTamsel私密保险库& window);
    ~LibraryWorkspace() override;

    void buildMenus() override;
    void releaseMenus() override;
    bool setPopupMenuStyle() override;
    bool runCommand(const QString& key) override;
    void loadIconLists(qint32 iconSize) override;
    void initFolderTree(QTreeWidget* tree, const QString& folder) override;
    void setlvw(QTreeWidget* list, const QString& folder) override;
    void setFileListView(int view) override;
    void sortFileListAscending() override;
    bool openLibrary(const QString& path) override;
    void tvw1_Click(bool recordVisit) override;
    void tvw1_NodeClick(QTreeWidgetItem* node) override;
    void gotoAndShowBookID(qint32 id) override;
    bool animationsRunning() const override;
    void stopAnimations() override;
    void viewersReady() override;
    void rt1RedrawBack() override;
    void mousewhell(qint16 delta, qint16 keys) override;

    MainWindowMenus& menus() { return m_binding->menus(); }
    LibraryPane& pane() { return *m_pane; }
    LibraryTreeBinding& treeBinding() { return *m_treeBinding; }
    PicturePane& picturePane() { return *m_picture; }
    FileSystemPane& fileSystem() { return *m_fsPane; }
    FileSystemBinding& fileSystemBinding() { return *m_fsBinding; }
    TextPaneBinding& textPane() { return *m_text; }
    ViewerDeskBinding& viewerDesk() { return *m_viewers; }
    // The titles from the root down to the library tree's selected node, the node included ("" with none).
    QString getCurrFullBT() const;

private:
    FormTamsel私密保险库& m_window;
    QPointer<QShortcut> m_quitKey;  // the window's Ctrl+Q, gone with the workspace
    std::unique_ptr<MainMenuBinding> m_binding;
    std::unique_ptr<MainLibraryWindow> m_libWindow;
    std::unique_ptr<LibraryTreeView> m_tree;
    std::unique_ptr<QtListRows> m_searchRows, m_bookmarkRows;
    std::unique_ptr<LibraryPane> m_pane;
    std::unique_ptr<LibraryTreeBinding> m_treeBinding;
    std::unique_ptr<PicturePaneBinding> m_pictureBinding;
    std::unique_ptr<PicturePane> m_picture;
    std::unique_ptr<QtFileSystemControls> m_fsControls;
    std::unique_ptr<FileSystemPane> m_fsPane;
    std::unique_ptr<FileSystemBinding> m_fsBinding;
    std::unique_ptr<TextPaneBinding> m_text;
    std::unique_ptr<ViewerDeskBinding> m_viewers;
    ImageList m_icons16{18, 18}, m_icons32{32, 32};
};

// Makes the main window open with this workspace (the program's start, before the window is created).
void installLibraryWorkspace();

}  // namespace coffrel::workspace
