#pragma once
// What the folder reading window (FormTreePath) and the archive reading window (FormTreeZip) share: the frame
// (toolbar, tree on the left, viewer pane on the right, three-panel status bar, clock), the viewer pane over a
// viewer host (CMediaShow with the composition engine), its keys, its wheel and its popup menus ("treepath_tvwmenu",
// "main_picture1menu", "rt1popmenu") with their dispatcher, and the hand-offs to the full-window viewer, the
// page-turning books and (folder window) the multi-picture, 3D and text-on-picture windows. Each window adds its
// tree, its settings and the commands on its nodes.
//
// The picture menu offers a key to the picture menu-command processor's families first (PictureMenuProcessors,
// bound afresh to the pane's canvas and composition for every key), then to the window's own commands, then to
// the scene and colour-operation tables of the composition.
//
// The pane knows which disk file it shows (fileOnShow): "更改后保存" writes only there, never to a node the
// selection moved to since (toolbar, wheel, search move the selection without opening the node).
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/SystemSettings.h"
#include "common/ImageListControl.h"
#include "viewers/CanvasTips.h"

class CMediaShow;
class Cscrollinfo;
class Cstatusbar;
class QMimeData;
class QSplitter;
class cControlPoint;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class cPopupMenu6;

namespace coffrel {
class PictureMenuProcessor;
class QtTreeView;
class ViewerFactory;
}  // namespace coffrel
namespace coffrel::workspace {
class LibraryPictureWindow;
}

namespace coffrel::archives {

class ReadingWindow : public QDialog {
    Q_OBJECT
public:
    // What sets one window apart from the other beyond its tree: names, titles and switches.
    struct Kind {
        // The settings sections of the window's place and of its history.
        QString positionSection;
        QString historySection;
        // The window's layout file in the system settings (written back with them when the main window
        // closes) and the default layout file's name.
        LayoutFile layout;
        QString defaultLayoutName;
        // The titles of the layout file dialogs ("载入布局配置", "保存布局配置").
        QString layoutLoadTitle;
        QString layoutSaveTitle;
        bool textEditable;
        // The folder window: the multi-picture, 3D and text-on-picture hand-offs and the tip switch are its
        // own; it adds a text box only for an answer that is not empty.
        bool folderWindow;
        // What the status line puts before the failure of a node's opening.
        QString openFailure;
    };

    // The one-second clock: the time in the status bar, the canvas tips.
    void clockTick();
    coffrel::CanvasTips& tips() { return m_tips; }
    // The folder picture browser on the selected node's folder, as a double click on the picture does (false
    // when none is provided or nothing fits); the file it showed last is selected afterwards.
    bool browsePictureFolder();
    // Without a factory the real viewers are made.
    ReadingWindow(Kind kind, QWidget* parent, ViewerFactory* factory);
    ~ReadingWindow() override;

    void setWallpaperResID(qint32 id) { m_wallpaperResID = id; }
    qint32 wallpaperResID() const { return m_wallpaperResID; }
    void setManager(bool on) { m_isManager = on; }
    bool isManager() const { return m_isManager; }

    // Builds the window and fills its tree from the properties set before (the classic Load). Once.
    void load();
    // Shows the window modally and returns when it closes (load() first when not done).
    int runModal();

    // The status routine: code 99 a message box titled "提示信息", any other code status panel max(code, 1).
    void showStatus(const QString& text, int code = 0);
    // The display settings onto the frame (at load and after the settings dialog): the tree's font
    // ("目录框字体") and back colour, the tree pane's picture (record "书库列表窗口"), the status bar's font,
    // colour and background, the toolbar's picture (record "工具条") or colour ("工具条背景颜色") and whether
    // it shows ("工具条显示"), the text pane's font and colour, the viewer pane's background.
    void applyAppearance();
    QString statusText(int panel) const;

    // Opens the selected node (the classic tvw2Click); what the opening throws goes to the status line.
    void tvw2Click();
    // Selects the node of the path (expanding on the way) and opens it with `show`; false when a part of the
    // path has no node (what was expanded stays expanded).
    virtual bool gotoPath(const QString& path, bool show) = 0;

    // The menu and key commands: a key of one of the three menu sets; item 0 means the keyboard sent it.
    void dispatchMenuCommand(const QString& setName, const QString& key, int itemIndex = 0);
    // A toolbar button by its key.
    void toolbarCommand(const QString& key);
    // The picture zoom one step up (delta > 0) or down, bounded (archives/ReadingRules.h).
    void stepZoom(int delta);
    double zoomRatio() const { return m_zoomRatio; }
    // The wheel over the canvas: the next (delta < 0) or previous node, opened when it is a picture.
    void wheelStepTree(int delta);

    // The parts, for the windows and tests.
    QTreeWidget* tree() const { return m_tree; }
    QtTreeView& treeView() const { return *m_tvw; }
    // The viewer pane is made on the turn after the window first shows (its tree paints first); these make it
    // now when it is not there yet.
    CMediaShow* cmedia();
    QTextEdit* rt1();
    cPopupMenu6* popupMenu() const { return m_menu.get(); }
    QToolBar* toolbar() const { return m_toolbar; }
    QWidget* treePane() const { return m_treePane; }
    // The annotation frame "解释" a left click in the text pane fills while the annotation mode is on.
    QWidget* explanationFrame() const { return m_frame1; }
    QString explanationText() const;
    QStringList history() const { return m_history; }
    // The disk file the pane shows (empty when it shows none); the archive window's is the extracted copy.
    QString fileOnShow() const { return m_fileOnShow; }
    QString lastSearchText() const { return m_lastSearch; }
    QString saveFolder() const { return m_saveFolder; }
    QString layoutFile() const { return m_layoutFile; }
    // The picture pick mode the processor's pickers left (1 while the thumbnail window runs from this window).
    qint32 selectMode() const { return m_selectMode; }

protected:
    // ---- the window's kind
    const QString& positionSection() const { return m_kind.positionSection; }
    const QString& historySection() const { return m_kind.historySection; }
    LayoutFile layoutKind() const { return m_kind.layout; }
    const QString& defaultLayoutName() const { return m_kind.defaultLayoutName; }
    const QString& layoutLoadTitle() const { return m_kind.layoutLoadTitle; }
    const QString& layoutSaveTitle() const { return m_kind.layoutSaveTitle; }
    bool textEditable() const { return m_kind.textEditable; }
    bool isFolderWindow() const { return m_kind.folderWindow; }

    // ---- what each window brings
    // The node opening itself (tvw2Click reports what it throws).
    virtual void openSelected() = 0;
    // The load's own steps: the settings read, the tree filled (and the last node gone to).
    virtual void readSettings() = 0;
    virtual void fillTree() = 0;
    virtual void writeSettings() = 0;
    // The toolbar's "open" and a history entry chosen from the tree menu or the "star" button.
    virtual void chooseNew() = 0;
    virtual void openHistory(int position) = 0;
    // Keys of the tree menu other than history and quit (the folder window's file commands).
    virtual void treeMenuCommand(const QString& key) { Q_UNUSED(key); }
    // The right click on the tree: the whole tree menu, or (archive window) its history submenu.
    virtual void showTreeMenu(const QPoint& pos);
    // The working path: the root folder or the archive file; "存到文件" proposes its folder.
    virtual QString workPath() const = 0;
    // The disk path of a node ("" when none): the folder window's node path; the archive window's entry path.
    virtual QString nodePath(const QString& key) const = 0;
    // The disk file of a file node for the full-window viewer (the archive window extracts the entry).
    virtual QString diskFileOf(const QString& key) { return nodePath(key); }
    // The folder a picture-book or full-view hand-off works on (the archive window extracts it).
    virtual QString pictureFolderOf(const QString& key, QString& file) { Q_UNUSED(key); Q_UNUSED(file); return {}; }
    // Lists a folder node that has no children yet; its child count.
    virtual int expandNode(const QString& key) = 0;

    // The node remembered from the last time, opened once the viewer pane is there (the windows select it at
    // load and set m_openPending), its text selected at the remembered position m_docPos.
    void openRemembered();
    bool m_openPending = false;
    qint32 m_docPos = 0;

    // ---- shared pieces the windows use
    // The window's place written to its position section: the root (folder or archive) under `rootName`, the
    // node open under `docName`, the start of the text pane's selection (0 when the pane is hidden) under
    // `posName`.
    void writePlace(const QString& rootName, const QString& root, const QString& docName, const QString& doc,
                    const QString& posName);
    // Goes down the tree along a path of `parts` parts: nodeOfPart(i) (from 1) gives the node of the path up
    // to part i, looked for once the nodes above it are listed; nullopt ends the walk with false, an empty key
    // passes the part over. The last node reached is selected (and opened with `show`); false when none was.
    bool walkDown(qint32 parts, const std::function<std::optional<QString>(qint32 part)>& nodeOfPart, bool show);
    bool isFolderKey(const QString& key) const;
    QString selectedKey() const;
    void selectNode(const QString& key);
    // Shows a disk file in the pane by its kind; `source` is what fileOnShow reports for text.
    // `shownName` is the name the pane's questions give the file (the entry's, for an extracted copy).
    bool showInPane(const QString& file, const QString& kind, const QString& shownName = QString());
    // Shows a text of the window's own (no file behind it: "更改后保存" then saves nothing).
    void showTextInPane(const QString& text);
    void addHistory(const QString& item);
    void refillHistoryMenu();
    // Opens the submenu holding the anchor key at a point of the window ("子菜单没找到！index=" when missing).
    void showMenuAt(const QString& setName, const QString& anchorKey, const QPoint& at);
    void showSubMenuOfHistory(const QPoint& at) { showMenuAt(treeMenuSet(), QStringLiteral("hispath_01"), at); }
    static QString treeMenuSet();
    void forgetCollapsed() { m_lastCollapsed.clear(); }
    Cstatusbar* statusBar() const { return m_status.get(); }

    // The unload (settings, history, layout file written; the viewer released). Once; the windows call it from
    // their destructors, while their own parts still stand.
    void unload();
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildFrame();
    void buildToolbar();
    void buildViewer();
    void buildMenus();
    void ensureViewer();
    void firstActivate();
    void layoutPanes();
    void nodeClicked(QTreeWidgetItem* item);
    void nodeCollapsed(QTreeWidgetItem* item);
    void canvasKey(int keyCode, int shift);
    void canvasMouseDown(int button, int shift, double x, double y);
    // A control point picked makes its owner current; one activated asks to delete its owner.
    void controlPointSelected(cControlPoint* cp);
    void controlPointActivated(cControlPoint* cp);
    void canvasDrop(const QMimeData* data, int& effect);
    // The word under the caret looked up: a tip in the simple mode, the frame "解释" in the detailed one.
    void explainAtCursor(const QPoint& mouse);
    bool textKey(int key, Qt::KeyboardModifiers mods);
    void menuClicked(int itemNumber);
    void popupMenuAt(const QString& setName, const QPoint& at);
    void pictureMenuCommand(const QString& key);
    void textMenuCommand(const QString& key);
    void stepSibling(int step);  // Page Up/Down, Home/End on the canvas
    void searchTree();
    void goUp();
    void goDown();
    void fullView();
    void showTextBook();
    void showPictureBook();
    void showTextOnPictures(const QString& paneText);
    void showMultiPicture();
    void show3DPictures();
    // The multi-picture or 3D window (`name` in the failure when there is none) on the folder and first file
    // `where` gives for the selected node; the node of the picture it stopped on is gone to and opened.
    void openPictureWindow(workspace::LibraryPictureWindow* window, const QString& name,
                           const std::function<void(const QString& key, QString& folder, QString& first)>& where);
    // The processor family of the route; true when it took the key.
    bool runProcessor(int route, const QString& key);
    void sceneOrColourOp(const QString& key);
    void addTextBox();
    void loadLayout();
    void saveLayout();
    void browseThumbnails();
    void saveTextOnShow();
    void saveTextAs();
    void savePictureAs();
    // "设为桌面墙纸": the selected picture file becomes the desktop wallpaper.
    void setDesktopWallpaperFromSelected();
    void copyPicture();
    // Writes the text in the encoding the file was in (UTF-8 when its bytes were, else code page 936).
    bool writeText(const QString& path, const QString& text);

    const Kind m_kind;
    ViewerFactory* m_factory;
    qint32 m_wallpaperResID = 201;
    bool m_isManager = false;
    bool m_loaded = false, m_activated = false, m_unloaded = false;
    bool m_buildingViewer = false;  // inside buildViewer's initCls

    QToolBar* m_toolbar = nullptr;
    QSplitter* m_split = nullptr;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_treePane = nullptr;
    QWidget* m_frame1 = nullptr;
    QTextEdit* m_text2 = nullptr;
    QWidget* m_viewerBox = nullptr;
    QWidget* m_picStatus = nullptr;
    std::unique_ptr<QtTreeView> m_tvw;
    std::unique_ptr<ImageList> m_treeImages;
    std::unique_ptr<Cstatusbar> m_status;
    std::unique_ptr<CMediaShow> m_cmedia;
    QPointer<QTextEdit> m_rt1;
    QPointer<QWidget> m_canvas;
    // What the event filter watches, by identity alone: it is called while those widgets are destroyed too,
    // when they are no longer a QTextEdit (or a widget) and m_rt1 must not be cast to one.
    QPointer<QObject> m_rt1Watched, m_rt1ViewportWatched, m_canvasWatched;
    std::unique_ptr<cPopupMenu6> m_menu;
    QTimer m_clock;

    // The tree back colour ("私密库框背景颜色") as it was when the window was made.
    qint32 m_treeBackColor = 0;
    QString m_layoutFile;
    QString m_fileOnShow;
    QString m_saveFolder;
    QString m_lastSearch;
    QString m_lastCollapsed;
    double m_zoomRatio = 1.0;
    // 1 while the thumbnail window runs: its picks are shown in the pane; else the processor's pick mode.
    qint32 m_selectMode = 0;
    std::unique_ptr<PictureMenuProcessor> m_processor;
    // The tips popped on the canvas by the clock while the tip switch is on.
    coffrel::CanvasTips m_tips;
    std::unique_ptr<Cscrollinfo> m_tipSource;
    // The canvas point the picture menu opened at ("删除所选装饰").
    double m_menuX = 0, m_menuY = 0;
    bool m_menuing = false;
    bool m_showingCanvasMessage = false;

protected:
    QStringList m_history;
};

}  // namespace coffrel::archives
