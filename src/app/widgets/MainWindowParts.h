#pragma once
// The seams where later subsystems plug into the main window: the content viewer host that shows an entry in
// the text pane, the picture canvas or a hosted viewer, and the library workspace with its panes' contents,
// menus, toolbar buttons and commands. The window works with the plain stand-ins below until a subsystem
// installs its own through the factories.
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class FormTamsel私密保险库;

namespace coffrel {

// What the main window asks of its content viewer host.
class MainViewerHost {
public:
    virtual ~MainViewerHost() = default;
    // Office documents may be edited in the document viewer.
    virtual void setDocEditable(bool editable) = 0;
    // Creates the viewer controls on the host window; the layout file keeps the picture pane's look.
    virtual bool initCls(QWidget* host, const QString& layoutFile) = 0;
    virtual void setConfigFile(const QString& layoutFile) = 0;
    // The viewer control of that name: "rt1" the text pane, "picture1" the canvas, "Picture3" the text pane's
    // back-picture box, "doc" the Office document frame; nullptr when the host has none (the document frame
    // until an Office document is first shown).
    virtual QWidget* getControl(const QString& name) const = 0;
    // Makes that control current and switches the others off (all of them for nullptr).
    virtual void setCtlOff(QWidget* current) = 0;
    // The viewer shown at the moment (nullptr when none).
    virtual QWidget* currentControl() const = 0;
    // Shows or hides the current viewer.
    virtual void visiable(bool show) = 0;
    // Places the viewers on the host window.
    virtual void SetRect(int left, int top, int width, int height) = 0;
    // Shows a file or a web address in the viewer of that kind ("htm": the web viewer).
    virtual void showfile(const QString& pathOrAddress, const QString& kind, const QString& path) = 0;
    // The reading position in the Office document shown (the selection start); 0 without one.
    virtual qint32 documentPosition() const { return 0; }
    virtual bool setDocumentPosition(qint32) { return true; }
    // The host's messages: window, text, status panel code.
    std::function<void(QWidget* window, const QString& text, int code)> showMsg;
};

// The library workspace's side of the main window: the contents and commands of its panes. Every operation
// of the plain workspace does nothing, so the frame stands on its own.
class MainWorkspace {
public:
    virtual ~MainWorkspace() = default;
    // The popup menus, the window's menu bar and the toolbar's buttons; released when the window unloads.
    virtual void buildMenus() {}
    virtual void releaseMenus() {}
    virtual void loadIconLists(qint32 iconSize) {}
    virtual void initFolderTree(QTreeWidget* tree, const QString& folder) {}
    virtual void setlvw(QTreeWidget* list, const QString& folder) {}
    virtual void setFileListView(int view) {}
    virtual void sortFileListAscending() {}
    // Opens a library in the main window (kind check, password, tree, history, last place); false when no
    // library was opened.
    virtual bool openLibrary(const QString& path) { return false; }
    virtual void tvw1_Click(bool recordVisit) {}
    virtual void tvw1_NodeClick(QTreeWidgetItem* node) {}
    virtual void gotoAndShowBookID(qint32 id) {}
    // The viewer host's controls are there (rt1, Picture1, Picture3 and the text pane's painter).
    virtual void viewersReady() {}
    // The wheel over the picture canvas steps through the entries.
    virtual void mousewhell(qint16 delta, qint16 keys) {}
    virtual void showDocFile(const QString& path, bool editable) {}
    virtual void rt1RedrawBack() {}
    // The popup menus take the menu font, colours and skin.
    virtual bool setPopupMenuStyle() { return false; }
    // A slide show or scene runs (the window refuses a close once while it does).
    virtual bool animationsRunning() const { return false; }
    virtual void stopAnimations() {}
    // A command by its key (toolbar button, menu item, title-bar button); false when the key is not the
    // workspace's.
    virtual bool runCommand(const QString& key) { return false; }
};

using MainViewerHostFactory = std::function<std::unique_ptr<MainViewerHost>()>;
using MainWorkspaceFactory = std::function<std::unique_ptr<MainWorkspace>(FormTamsel私密保险库& window)>;
// Installed by the program before the main window opens; nullptr brings the plain stand-ins back.
void setMainViewerHostFactory(MainViewerHostFactory factory);
void setMainWorkspaceFactory(MainWorkspaceFactory factory);
std::unique_ptr<MainViewerHost> makeMainViewerHost();
std::unique_ptr<MainWorkspace> makeMainWorkspace(FormTamsel私密保险库& window);

}  // namespace coffrel
