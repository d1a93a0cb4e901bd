#pragma once
// The main window's menus, toolbar and command dispatch. Every context menu of the window is a named set of
// its one popup-menu object (spopMenu); this class builds the sets when the window loads, shows a set or one
// submenu of a set at a pane position, hands a picked item to the dispatcher of its set, and runs the
// commands of the toolbar, of the "查找" and "工具" buttons of the top bar and of the title box's key.
//
// It holds no widgets: the window gives it pane positions and its status line through MainMenuHost and
// forwards clicks and keys to it (workspace/widgets/MainMenuBinding.h does that for the Qt window).
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "workspace/CommandTable.h"
#include "workspace/PictureMenus.h"

class cPopupMenu6;

namespace coffrel::workspace {

// The panes a menu is shown over.
enum class MenuPane {
    ViewerContainer,  // Picture3: the content viewers' container
    Canvas,           // Picture1: the picture canvas, inside the viewer container
    LibraryTree,      // tvw1
    FileArea,         // picPathArea: the folder tree and file list
    FileList,         // ListView1, inside the file area
};

// What the menus need of the main window.
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    // Top-left corner of the pane in pixels: the canvas within the viewer container, the file list within the
    // file area, every other pane within the window's client area.
    virtual QPoint paneOrigin(MenuPane pane) const = 0;
    // Twips per pixel across and down.
    virtual double twipsPerPixelX() const { return 15.0; }
    virtual double twipsPerPixelY() const { return 15.0; }
    // The window's Tag text ("menuing" while one of its menus is open).
    virtual void setTag(const QString& tag) = 0;
    virtual QString tag() const = 0;
    // The status line: panel 1 or 2; 99 is a message box.
    virtual void showMsg(const QString& text, int panel) = 0;
    // The popup-menu object of the window (drawn with QMenu for the real window).
    virtual std::unique_ptr<cPopupMenu6> createPopupMenu() = 0;
};

// The names of the window's menu sets.
namespace menuset {
inline const QString picture = QStringLiteral("main_picture1menu");
inline const QString text = QStringLiteral("rt1popmenu");
inline const QString bookmark = QStringLiteral("main_bookmarkmenu");
inline const QString tree = QStringLiteral("tvw1menu");
inline const QString folderTree = QStringLiteral("tvw2menu");
inline const QString fileList = QStringLiteral("filelistmenu");
inline const QString search = QStringLiteral("libSearchMenu");
inline const QString tools = QStringLiteral("othermenu");
}  // namespace menuset

// The commands the toolbar reaches, by name; the menus of the window that offer the same command use the
// same name, so a button, a menu item and a key all run one piece of code.
namespace command {
inline const QString openLibrary = QStringLiteral("chooseAndOpenLibrary");
inline const QString createLibrary = QStringLiteral("createLibrary");
inline const QString showFileSystemPane = QStringLiteral("showFileSystemPane");
inline const QString gotoUpperNode = QStringLiteral("gotoUpperNode");
inline const QString gotoNextNode = QStringLiteral("gotoNextNode");
inline const QString viewFullWindow = QStringLiteral("viewFullWindow");
inline const QString repeatSearch = QStringLiteral("repeatSearch");  // the search menu's last kind again
inline const QString showSettingsDialog = QStringLiteral("showSettingsDialog");
inline const QString showManual = QStringLiteral("showManual");
inline const QString showAbout = QStringLiteral("showAbout");
inline const QString requestClose = QStringLiteral("requestClose");
inline const QString keepMediaOutside = QStringLiteral("keepMediaOutside");
inline const QString restoreMediaCategory = QStringLiteral("restoreMediaCategory");
inline const QString showWebSite = QStringLiteral("showWebSite");
inline const QString showFolderWindow = QStringLiteral("showFolderWindow");
}  // namespace command

// One toolbar button: its key, its tip, whether it has a drop-down arrow.
struct ToolbarButton {
    QString key;
    QString tip;
    bool dropDown = false;
};

class MainWindowMenus : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<void(cPopupMenu6& menu)>;
    // Receives the set name, the picked item's key and its index in the set.
    using Dispatcher = std::function<void(const QString& setName, const QString& key, int index)>;

    explicit MainWindowMenus(MainMenuHost& host, QObject* parent = nullptr);
    ~MainWindowMenus() override;

    // The builder of a set (run by buildMenus in the window's order) and the dispatcher of its picks. The
    // picture and bookmark menus come with theirs; the other sets come with the panes that own them.
    void setBuilder(const QString& setName, Builder builder);
    void setDispatcher(const QString& setName, Dispatcher dispatcher);
    bool hasBuilder(const QString& setName) const { return bool(m_builders.value(setName)); }

    CommandTable& commands() { return m_commands; }
    PictureMenuDispatcher& pictureMenu() { return m_picture; }

    // Creates the popup-menu object, gives it the look and, when that worked, builds every set. Once, at
    // load; a builder that throws leaves its set unbuilt and the others are still built.
    void buildMenus();
    cPopupMenu6* spopMenu() const { return m_menu.get(); }
    // Releases the menu object (unload).
    void releaseMenus();

    // Shows the set at the pane-relative point and answers the picked key ("" when none). The pick itself
    // runs through the component's Click event.
    QString showMenuAt(const QString& setName, int x, int y);
    // Shows only the submenu of the set that holds the anchor item; x, y are window pixels.
    QString showSubMenuAt(const QString& setName, const QString& anchorKey, int x, int y);

    // The component's Click: runs the picked item of the set that was current when the menu opened.
    void spopMenu_Click(int ItemNumber);
    void runMenuItem(const QString& setName, int index);
    // Hands the key to the set's dispatcher. An index of 0 or less means the command comes by key (keyboard
    // shortcuts): the set is made current and the item looked up by its key.
    void dispatchMenuCommand(const QString& setName, const QString& key, int index);

    // Toolbar, top bar and title box. x, y are window pixels where a menu opens.
    static const QList<ToolbarButton>& toolbarButtons();
    void toolbarButtonClick(const QString& buttonKey, int x, int y);
    void toolbarButtonDropDown(const QString& buttonKey, int x, int y);
    void searchButtonClick(int x, int y);
    void toolsButtonClick(int x, int y);
    // The title box's key down (VB key code, shift state 1 Shift, 2 Ctrl, 4 Alt); true when it acted.
    bool titleKeyDown(int keyCode, int shift);
    bool authorMenuVisible() const { return m_authorMenuVisible; }

    // A click with another than the right button on the tree, file or picture panes.
    void clearMenuingTag();

    static QString menuingTag() { return QStringLiteral("menuing"); }

signals:
    // The hidden tools of the tree menu were shown or hidden (the tree menu's builder reads the state).
    void authorMenuVisibleChanged(bool visible);

private:
    bool useSet(const QString& setName);
    QString keyOf(int index) const;
    bool reportIfUnbuilt(const QString& setName, const QString& menuTitle = QString());

    MainMenuHost& m_host;
    std::unique_ptr<cPopupMenu6> m_menu;
    QHash<QString, Builder> m_builders;
    QHash<QString, Dispatcher> m_dispatchers;
    CommandTable m_commands;
    PictureMenuDispatcher m_picture{m_commands};
    BookmarkMenuDispatcher m_bookmark{m_commands};
    bool m_authorMenuVisible = false;
    int m_clickDepth = 0;
    QString m_lastPick;
};

}  // namespace coffrel::workspace
