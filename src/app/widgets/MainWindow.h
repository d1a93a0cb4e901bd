#pragma once
// The main window FormTamsel私密保险库: the library tree on the left, the folder area and the content viewers on
// the right, the info bar, toolbar and title bar on top, the status bar with its clock at the bottom. This
// class is its frame and life cycle: what the window creates when it loads and in which order, how it lays
// out its panes, its clock, its status messages, its settings and what it saves and releases when it closes.
// The panes' contents and commands belong to the library workspace, which plugs in through MainWorkspace;
// the viewers through MainViewerHost (MainWindowParts.h).
//
// The window has no Q_OBJECT (moc cannot take its name); it receives signals by member-function pointers.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QImage>
#include <functional>
#include <future>
#include <memory>

#include "app/MainSettings.h"
#include "app/widgets/MainWindowParts.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/SkinBrushes.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class Cscrollinfo;
class Cstatusbar;
class PhTimer;
class cCairoControl;
class cVSplitter;
class cVSplitterPix;
class ctreebook;
class programAbout;

namespace coffrel {
// The popup text layer over the picture canvas, as the main window's clock ages its texts out.
class MainPopupLayer {
public:
    virtual ~MainPopupLayer() = default;
    virtual void init(QWidget* canvas) = 0;
    // Seconds the current text box has been shown; negative when there is no current box.
    virtual double currentBoxAge() const = 0;
    virtual void removeAll() = 0;
    virtual void refresh(bool withControlPoints) = 0;
};
using MainPopupLayerFactory = std::function<std::unique_ptr<MainPopupLayer>()>;
void setMainPopupLayerFactory(MainPopupLayerFactory factory);
}  // namespace coffrel

class FormTamsel私密保险库 : public QMainWindow, public ISubclass {
public:
    // The window object with its controls at their designed places; Form_Initialize runs here.
    explicit FormTamsel私密保险库(QWidget* parent = nullptr);
    ~FormTamsel私密保险库() override;

    // ---- Life cycle ------------------------------------------------------------------------------------
    void Form_Initialize();
    // Creates and opens everything, in the order the program relies on; the window is then shown by its
    // caller. An error leaves the window open with what was made, the text in status panel 1.
    void Form_Load();
    // Acts on the first activation only.
    void Form_Activate();
    // True to refuse the close (a slide show or scene is running: it is stopped and the user told).
    bool Form_QueryUnload();
    // Saves what was loaded and releases everything; runs once.
    void Form_Unload();
    bool loaded() const { return m_loaded; }
    bool unloaded() const { return m_unloadDone; }
    bool firstActivationDone() const { return m_activated; }
    // Closes the window through the normal unload, now or (while it loads) right after loading; no refusal.
    // A quit command, the end of the session and termination signals come here.
    void requestClose();
    // Called once the unload has run (the program ends its event loop there).
    void setAfterUnload(std::function<void()> f) { m_afterUnload = std::move(f); }

    // ---- Layout and panes ------------------------------------------------------------------------------
    void innerResize();
    void m_cVSplitter_formResize(QWidget* hWnd);
    void m_cVSplitter2_formResize(QWidget* hWnd);
    void refreshPanes();
    void applyToolbarSetting();
    // Shows one registered pane of the content area and hides the others; nullptr hides them all.
    void showPane(QWidget* pane);
    // Has the window's own picture for the client's present size stretched on a thread of its own, to be taken
    // at the first paint of the backgrounds (some 2 ms of reading and stretching less before the window first
    // shows; a picture made for another size is made again). The start-up calls it right before showing the
    // loaded window, once the load's passing memory has gone back: the picture does not add to the memory the
    // splash held.
    void prepareWindowBack();
    void drawInfoBar();
    void setInfoText(const QString& text);
    void scrolltext();
    void scrolltextStop();
    Cscrollinfo* scrollInfo() const { return m_scrollInfo.get(); }
    QList<QWidget*> panes() const;

    // ---- Messages, timers and shell commands -----------------------------------------------------------
    qint32 MsgResponse() override { return 1; }
    void setMsgResponse(qint32) override {}
    qint64 WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64 lParam) override;
    void mousewhellrt(qint16 delta, qint16 keys);
    void Timer1_Timer();
    // Code 99: a message box; otherwise the status panel of that number (1 and less: panel 1).
    void showMsg(const QString& text, int code);
    void clearStatusMsg();
    void cmedia_showMsg(QWidget* hWnd, const QString& text, int code);
    qint32 goNextNR(qint16 direction);
    void showManual();
    void showAbout();
    void showSettingsDialog();
    void showWebSite();
    // The menu commands "建立程序关联" and "清除程序关联": register or clear the library file types with the
    // desktop and say how it went in a message box; "regShellEx" follows.
    void registerFileAssociation();
    void clearFileAssociation();
    // A command by its key: the workspace's first, then the shell's own ("help", "about", "config", "home"
    // and the tools-menu texts); true when someone ran it.
    bool runCommand(const QString& key);

    // ---- Settings and reading position -----------------------------------------------------------------
    void loadMainSettings();
    void saveMainSettings();
    void saveLibraryPosition();
    qint32 getReadPosition();
    bool setReadPosition(qint32 position);
    MainWindowSettings& mainSettings() { return m_settings; }
    QString currentLibraryPath() const { return m_settings.currentLibrary; }
    void setCurrentLibraryPath(const QString& path);

    // ---- Fonts and colours -----------------------------------------------------------------------------
    void setAllFont();
    void setAllBackColor();
    // The text pane's back-picture box loses its picture.
    void clearBackPic();
    // The library tree's icon lists again at the icon type and size of the settings.
    void applyIconSettings();

    // ---- Parts -----------------------------------------------------------------------------------------
    coffrel::MainWorkspace* workspace() const { return m_workspace.get(); }
    coffrel::MainViewerHost* cmedia() const { return m_cmedia.get(); }
    ctreebook* cbook() const { return m_cbook.get(); }
    ctreebook* preStoreLib() const { return m_preStoreLib.get(); }
    void setPreStoreLib(std::unique_ptr<ctreebook> lib);
    PhTimer* phTimer() const { return m_phTimer; }
    // The text pane's background painter (cc_rt1).
    cCairoControl* cc_rt1() const { return m_cc_rt1.get(); }
    coffrel::MainPopupLayer* cpopsrf() const { return m_cpopsrf.get(); }
    Cstatusbar* statusBar() const { return m_statusBar.get(); }
    cVSplitter* mainSplitter() const { return m_cVSplitter; }
    cVSplitterPix* folderSplitter() const { return m_cVSplitter2; }
    QString layoutFile() const { return m_layoutFile; }
    QString replaceText() const { return m_replaceText; }
    QStringList& historyList() { return m_historyList; }
    ToolbarImageList& ilToolbar() { return m_ilToolbar; }
    bool closeRequested = false;
    bool kenBurnsRunning = false;
    // The table names the window opens in a library.
    QString treeTable = QStringLiteral("tree"), contentTable = QStringLiteral("nr");
    // Menu states the menu builders read.
    bool exportToFolderVisible = true, authorMenuVisible = false, reportViewChecked = true,
         ascendingSortChecked = true;

    // ---- Controls (other windows reach them by these names) --------------------------------------------
    QWidget* client = nullptr;  // the window's inner area, where every control below sits
    QWidget* PicStatus = nullptr;
    QWidget* Picmenu = nullptr;
    QTextEdit* rtMessage = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QWidget* Picture2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command8 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* ComSearch = nullptr;
    QWidget* Pictvw1 = nullptr;
    QTreeWidget* tvw1 = nullptr;
    QFrame* Frame2 = nullptr;
    QWidget* picPathArea = nullptr;
    QComboBox* Drive1 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* tvw2 = nullptr;
    QFrame* Frame1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QTreeWidget* ListView3 = nullptr;
    QLabel* Pictmp = nullptr;
    QTimer Timer1;
    // The viewer host's controls.
    QTextEdit* rt1 = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Picture3 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void fillDrives();
    void attachMessages(bool attach);
    void applySavedSplits();
    void updateClock();
    void paintTextBack();
    int toolbarHeight() const;
    // The backgrounds of the window's parts after a resize, painted once per pass of the event loop however
    // many resizes came in it.
    void scheduleBackgrounds();
    void paintBackgrounds();
    QImage takeWindowBack(const QSize& size);
    // The text pane's back picture at the pane's size; while the pane is hidden (the window opens on the folder
    // area when no library is open) it waits until the pane shows.
    void sizeTextBack();

    MainWindowSettings m_settings;
    std::unique_ptr<coffrel::MainWorkspace> m_workspace;
    std::unique_ptr<coffrel::MainViewerHost> m_cmedia;
    std::unique_ptr<ClsTvwBack> m_tvw1Back, m_tvw2Back;
    std::unique_ptr<Cstatusbar> m_statusBar;
    std::unique_ptr<cCairoControl> m_cc_rt1;
    std::unique_ptr<ctreebook> m_cbook, m_preStoreLib;
    std::unique_ptr<coffrel::MainPopupLayer> m_cpopsrf;
    std::unique_ptr<Cscrollinfo> m_scrollInfo;
    QPointer<programAbout> m_about;
    cVSplitter* m_cVSplitter = nullptr;
    cVSplitterPix* m_cVSplitter2 = nullptr;
    PhTimer* m_phTimer = nullptr;
    QList<QPointer<QWidget>> m_panes;
    QStringList m_historyList;
    ToolbarImageList m_ilToolbar;
    QString m_layoutFile, m_replaceText;
    QString m_rememberedNode1, m_rememberedNode2;
    std::function<void()> m_afterUnload;
    // What the load got to, so that the unload saves only what was loaded.
    bool m_mainSettingsLoaded = false, m_historyLoaded = false;
    bool m_loading = false, m_loaded = false, m_activated = false, m_unloading = false, m_unloadDone = false;
    bool m_forcedClose = false, m_subclassed = false, m_backgroundsPending = false;
    bool m_textBackWaiting = false;
    QSize m_windowBackSize;
    QString m_infoBarLook;
    std::future<QImage> m_windowBackJob;
    QSize m_windowBackJobSize;
    // The info bar's text as setInfoText() last set it, while nothing else has changed the box since.
    QString m_infoText;
    bool m_infoTextCurrent = false;
};

// The process-wide main window (nullptr before it loads and after it unloads).
extern FormTamsel私密保险库* mainWindow;
