// The reading window's frame: the toolbar, the tree, the viewer pane made on the turn after the window shows,
// the status bar and clock, the menus and their popups, the events the window watches, load and unload.
#include "archives/widgets/ReadingWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "archives/ReadingRules.h"
#include "archives/TreePathMenu.h"
#include "archives/widgets/ReadingWindowParts.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/SkinBrushes.h"
#include "viewers/CMediaShow.h"
#include "viewers/ClassicReader.h"
#include "viewers/ViewerWindows.h"
#include "viewers/widgets/QtViewers.h"
#include "workspace/ComposedPictureStage.h"

namespace coffrel::archives {

namespace {
constexpr int kStatusHeight = 27;
constexpr int kToolbarRecord = 10;  // "工具条"
constexpr int kTreePaneRecord = 12;  // "书库列表窗口"

struct ToolButton {
    const char* key;
    const char* tip;
};
// The order here is the order on the toolbar, and a null key makes a separator. A key also names
// the button's icon and its action, and is what toolbarCommand() receives. The two empty tips are
// filled in by buildToolbar().
constexpr ToolButton toolButtons[] = {
    {"open", ""},  // the tip is the window's own
    {"up", "去上一级目录"},
    {"down", "去下一级目录"},
    {"fview", "全屏幕/全窗口浏览"},
    {"search", "查找文件或目录"},
    {"config", "系统参数设置"},
    {nullptr, nullptr},
    {"help", "使用手册"},
    {"about", "关于本程序......"},
    {"quit", "退出"},
    {"star", ""},
    {"home", "去本软件网站看看"},
};
}  // namespace

// Null when there is no viewer or when its picture stage is of another kind, so each caller tests
// the result.
cImageResizer* engineOf(CMediaShow* m)
{
    auto* stage = m ? dynamic_cast<workspace::ComposedPictureStage*>(m->mimgSizer()) : nullptr;
    return stage ? &stage->engine() : nullptr;
}

QString ReadingWindow::treeMenuSet()
{
    return Modmenus::treePathMenuName;
}

ReadingWindow::ReadingWindow(Kind kind, QWidget* parent, ViewerFactory* factory)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      m_kind(std::move(kind)), m_factory(factory ? factory : qtViewerFactory()), m_treeBackColor(libraryTreeBackColor)
{
    setSizeGripEnabled(false);
    resize(767, 491);  // 11505 x 7365 twips
}

ReadingWindow::~ReadingWindow() = default;

void ReadingWindow::load()
{
    if (m_loaded)
        return;
    // Set before the work starts, so a load that fails halfway is not repeated and unload() still
    // runs for it.
    m_loaded = true;
    try {
        // The order matters: the frame gives the tree and status line that later steps write to,
        // the history must be read before the menus list it, and the settings name what fillTree()
        // shows.
        buildFrame();
        formSettings(positionSection(), this, false);
        loadStringList(historySection(), m_history, false);
        readSettings();
        buildMenus();
        applyAppearance();
        const int split = getSplitLeft(windowNameOf(this));
        // Without a stored width the tree gets 200. At a window width of 767 that leaves 567 for
        // the viewer; a stored 600 would leave 167, which is raised to 200.
        m_split->setSizes({split > 0 ? split : 200, std::max(200, width() - (split > 0 ? split : 200))});
        fillTree();
    } catch (const std::exception& e) {
        // A failure is shown and logged but not passed on, so the window still opens with what was
        // built so far.
        const QString text = objectName() + QStringLiteral("--Formload错误: ") + QString::fromUtf8(e.what());
        showStatus(text, 1);
        writeLog(text);
    }
}

int ReadingWindow::runModal()
{
    // Loading comes before the window is shown, because firstActivate() does nothing for a window
    // that is not loaded.
    load();
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

// ---- the frame ------------------------------------------------------------------------------------------

void ReadingWindow::buildFrame()
{
    // Builds everything but the viewer pane, which ensureViewer() adds later. It needs the object
    // name and window kind, so it runs from load() and not from the base constructor.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildToolbar();
    outer->addWidget(m_toolbar);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("Frame2"));
    m_treePane = new QWidget(m_split);
    m_treePane->setObjectName(QStringLiteral("Pictvw2"));
    auto* paneLayout = new QVBoxLayout(m_treePane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_treePane);
    paneLayout->addWidget(m_tree);
    m_tree->setObjectName(QStringLiteral("tvw2"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvw = std::make_unique<QtTreeView>(m_tree);
    m_treeImages = std::make_unique<ImageList>(16, 16);
    m_treeImages->add(QStringLiteral("path"), commandIcon(QStringLiteral("path")));
    // The tree view gets a bare pointer; the window keeps the image list itself.
    m_tvw->setImageList(m_treeImages.get());
    // Only a placeholder: layoutPanes() reads its rectangle and passes it to the viewer, which is
    // made with the window itself as its host.
    m_viewerBox = new QWidget(m_split);
    m_viewerBox->setObjectName(QStringLiteral("picture3Place"));
    m_split->addWidget(m_treePane);
    m_split->addWidget(m_viewerBox);
    m_split->setStretchFactor(1, 1);
    outer->addWidget(m_split, 1);
    // Moving the splitter does not resize the window, so resizeEvent() would not bring the viewer
    // along.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { layoutPanes(); });

    m_picStatus = Cstatusbar::newBox(this);
    m_picStatus->setFixedHeight(kStatusHeight);
    outer->addWidget(m_picStatus);
    m_status = std::make_unique<Cstatusbar>();
    m_status->setWpid(viewSettings[15].wallpaperId);
    m_status->init(this, m_picStatus, 3);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { nodeClicked(it); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { nodeCollapsed(it); });
    // Fills a folder that is opened without children yet. The count keeps a filled one from being
    // listed again each time it is expanded.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        const QString key = QtTreeView::keyOf(it);
        if (it->childCount() == 0 && isFolderKey(key))
            expandNode(key);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The node under the pointer is selected first because the menu's commands work on the
        // selection. A click on empty space keeps the current selection.
        if (QTreeWidgetItem* it = m_tree->itemAt(p))
            m_tree->setCurrentItem(it);
        showTreeMenu(m_tree->viewport()->mapTo(this, p));
    });
    // The annotation frame: hidden until a look-up in the text pane has an answer; "退出" hides it again.
    auto* frame = new QGroupBox(QStringLiteral("解释"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->resize(260, 150);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* quit = new QLabel(QStringLiteral("退出"), frame);
    quit->setObjectName(QStringLiteral("Label1"));
    quit->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so eventFilter() recognises it by its name and parent and hides
    // the frame.
    quit->installEventFilter(this);
    frameLayout->addWidget(quit, 0, Qt::AlignRight);
    m_text2 = new QTextEdit(frame);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    frameLayout->addWidget(m_text2);
    frame->hide();
    m_frame1 = frame;
    // Only set up here; firstActivate() starts it and unload() stops it.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { clockTick(); });
    m_tipSource = std::make_unique<Cscrollinfo>();
    m_tipSource->stopit();
    m_tips.tipText = [this] { return m_tipSource ? m_tipSource->getRndText() : QString(); };
}

void ReadingWindow::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setIconSize(QSize(24, 24));
    // The object name tells the two windows apart. FormTreeZip sets its own in its constructor,
    // which has finished by the time load() gets here.
    const bool folder = objectName() == QLatin1String("FormTreePath");
    for (const ToolButton& b : toolButtons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QString tip = QString::fromUtf8(b.tip);
        if (key == QLatin1String("open"))
            tip = folder ? QStringLiteral("打开一个目录") : QStringLiteral("打开一个zip 或 rar 文件");
        else if (key == QLatin1String("star"))
            tip = folder ? QStringLiteral("从历史记录中打开目录") : QStringLiteral("从历史记录中打开压缩文件");
        else if (key == QLatin1String("search") && folder)
            tip = QStringLiteral("查找");
        QAction* a = m_toolbar->addAction(commandIcon(key), tip);
        a->setObjectName(key);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, key] { toolbarCommand(key); });
        if (key == QLatin1String("quit")) {
            auto* gap = new QWidget(m_toolbar);
            gap->setFixedWidth(30);
            m_toolbar->addWidget(gap);
        }
    }
}

void ReadingWindow::buildViewer()
{
    // Assigned before initCls() runs events, so a nested ensureViewer() finds the viewer present
    // and does not make a second one.
    m_cmedia = std::make_unique<CMediaShow>(m_factory, std::make_unique<workspace::ComposedPictureStage>());
    connect(m_cmedia.get(), &CMediaShow::showMsg, this, [this](qintptr hWnd, const QString& text, qint32 pid) {
        // What the host notes while it is being made (the viewers this system lacks) is no message of this
        // window's: its status line tells what the user did here.
        if (hWnd == qintptr(this) && !m_buildingViewer)
            showStatus(text, pid);
    });
    QString layout = systemSettings().layoutFile(layoutKind());
    // A relative layout name is taken from the layout folder under the program's folder. If the
    // file does not exist the name is dropped, and unload() puts the default one in its place.
    if (!layout.isEmpty() && QFileInfo(layout).isRelative())
        layout = appFolder + QStringLiteral("布局配置目录/") + layout;
    m_layoutFile = QFileInfo::exists(layout) ? layout : QString();
    QDir().mkpath(appFolder + QStringLiteral("布局配置目录"));
    // The window handles the canvas keys itself (the zoom is bounded here).
    m_cmedia->picture1NoKeyProcess = true;
    // Its status messages let events run: a close meanwhile leaves the viewer to be released here.
    m_buildingViewer = true;
    m_cmedia->initCls(this, m_layoutFile);
    m_buildingViewer = false;
    // The window was closed while initCls() ran. unload() left the viewer alone because it was
    // still in use, so it is released here, and ensureViewer() then finds none.
    if (m_unloaded) {
        m_cmedia.reset();
        return;
    }
    m_cmedia->setCtlOff(nullptr);
    m_cmedia->docEditable(false);
    // Both controls are looked up by name and cast, so a missing one or one of another type leaves
    // a null pointer, and the wiring for it below is skipped.
    if (ViewerControl* t = m_cmedia->getControl(QStringLiteral("txt")))
        m_rt1 = qobject_cast<QTextEdit*>(t->object());
    if (ViewerControl* c = m_cmedia->getControl(QStringLiteral("pic")))
        m_canvas = qobject_cast<QWidget*>(c->object());
    if (m_rt1) {
        setTransparentStyle(m_rt1, true);
        m_rt1->setReadOnly(!textEditable());
        // Identities for eventFilter() to compare with. Keys arrive at the text edit itself, while
        // mouse and wheel events arrive at its viewport, so both are watched.
        m_rt1Watched = m_rt1.data();
        m_rt1ViewportWatched = m_rt1->viewport();
        m_rt1->installEventFilter(this);
        m_rt1->viewport()->installEventFilter(this);
        // The edit's own context menu is turned off; eventFilter() opens the program's text menu
        // when the right button is released.
        m_rt1->setContextMenuPolicy(Qt::NoContextMenu);
    }
    if (m_canvas) {
        m_canvasWatched = m_canvas.data();
        m_canvas->installEventFilter(this);
    }
    if (ucCanvasModel* cm = m_cmedia->canvasModel()) {
        m_tips.bind(cm);
        connect(cm, &ucCanvasModel::keyPressed, this, [this](int k, int s) { canvasKey(k, s); });
        connect(cm, &ucCanvasModel::mouseDownAt, this,
                [this](int b, int s, double x, double y) { canvasMouseDown(b, s, x, y); });
        // The canvas's message: in the status line, then as a tip on the picture.
        connect(cm, &ucCanvasModel::statusMessage, this, [this](const QString& t) {
            showStatus(t, 0);
            // A failure while the tip is drawn comes back as a message: that one stays in the status line.
            if (m_showingCanvasMessage)
                return;
            m_showingCanvasMessage = true;
            m_tips.show(t);
            m_showingCanvasMessage = false;
        });
        // Tiles of the skin library for the canvas's background (-999: any picture of it).
        cm->providers().pictureData = [](int id) {
            qint32 wp = id == -999 ? 0 : id;
            QByteArray bytes;
            ::loadWallPaperData(wp, bytes, false);
            return bytes;
        };
        connect(cm, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) { controlPointSelected(cp); });
        connect(cm, &ucCanvasModel::cpDoubleClicked, this, [this](cControlPoint* cp) { controlPointActivated(cp); });
        connect(cm, &ucCanvasModel::dataDropped, this,
                [this](const QMimeData* data, int& effect, int, int, double, double) { canvasDrop(data, effect); });
        // The archive window redraws the canvas with its points when the canvas asks (after a point was
        // dragged); the folder window leaves the canvas's own redraw.
        if (!isFolderWindow()) {
            // The pointer turns null if the canvas model is destroyed, and the redraw is then
            // skipped.
            QPointer<ucCanvasModel> canvas(cm);
            connect(cm, &ucCanvasModel::refreshRequest, this, [canvas] {
                if (canvas)
                    canvas->redraw(true);
            });
        }
        // The canvas reports focus as "activated"; the hand-off waits for a double click, a user's own ask.
        connect(cm, &ucCanvasModel::doubleClicked, this, [this] {
            // Full-screen viewing is the fallback for when browsePictureFolder() returns false.
            if (!browsePictureFolder())
                dispatchMenuCommand(pictureSet, QStringLiteral("全屏浏览"));
        });
    }
}

void ReadingWindow::buildMenus()
{
    // One menu object holds the tree, picture and text sets. Whoever shows it switches to the
    // wanted set first, and menuClicked() reads the current set's name to know which command was
    // meant.
    m_menu = newPopupMenu(this);
    if (!Modmenus::setPopupMenuStyle(m_menu.get())) {
        // The menus work without the program's look.
    }
    Modmenus::buildTreePathMenu(m_menu.get(), m_history, m_isManager);
    Modmenus::buildPictureMenu(m_menu.get());
    reader::buildTextReaderMenu(m_menu.get(), textSet, viewSettings[kTextRecord].useWallpaper != 0, textEditable());
    // Off in both windows, unlike the tree commands below, which are off for an archive only.
    Modmenus::setMenuItemEnabled(m_menu.get(), pictureSet, QStringLiteral("下载图片"), false);
    if (!isFolderWindow()) {
        // The archive's entries are read only: the tree menu's commands that change or import files are off.
        for (const char* key : {"delete", "rename", "changegs", "divfile", "图片批量处理工具", "剪除图片下端水印条",
                                "剪除图片上端水印条", "import1", "importzlx"})
            Modmenus::setMenuItemEnabled(m_menu.get(), treeMenuSet(), QString::fromUtf8(key), false);
    }
    connect(m_menu.get(), &cPopupMenu6::Click, this, [this](int n) { menuClicked(n); });
}

void ReadingWindow::ensureViewer()
{
    // The viewer is made once, on first need. After unload() none is made any more, so a late call
    // cannot bring one back.
    if (m_cmedia || m_unloaded)
        return;
    buildViewer();
    // Still null when the window was closed while the viewer was being built.
    if (!m_cmedia)
        return;
    // The menu was built before the viewer existed, so its check mark takes the engine's actual
    // state now.
    if (cImageResizer* e = engineOf(m_cmedia.get()))
        Modmenus::setMenuItemChecked(m_menu.get(), pictureSet, QStringLiteral("图片适合窗口"), e->stretch());
    // A viewer asked for before the window's first activation stays as it is until firstActivate()
    // makes it visible.
    if (m_activated)
        m_cmedia->visiable(true);
    // The text pane and the viewer pane get the display settings now that they are there.
    applyAppearance();
    layoutPanes();
}

// Makes the viewer if needed. The result is null once the window has been unloaded, so callers
// must test it.
CMediaShow* ReadingWindow::cmedia()
{
    ensureViewer();
    return m_cmedia.get();
}

QTextEdit* ReadingWindow::rt1()
{
    ensureViewer();
    return m_rt1;
}

void ReadingWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Put off to the next turn of the event loop, so the show is finished first. Showing the
    // window again after its activation does not repeat this.
    if (!m_activated)
        QTimer::singleShot(0, this, &ReadingWindow::firstActivate);
}

void ReadingWindow::firstActivate()
{
    // Two shows in a row can queue this twice, and a close can come before it runs; the flags let
    // only the first call on a loaded, open window through.
    if (m_activated || m_unloaded || !m_loaded)
        return;
    m_activated = true;
    setFormPictureWallPaper(this, m_wallpaperResID);
    // True when something asked for the viewer before this turn came.
    if (m_cmedia)
        m_cmedia->visiable(true);
    layoutPanes();
    m_clock.start();
    clockTick();
    // The viewer pane comes on the turn after the tree has shown, then the node remembered is opened.
    QTimer::singleShot(0, this, [this] {
        ensureViewer();
        // Cleared before opening, so the remembered node is opened once only. A window whose
        // fillTree() found nothing to restore skips this.
        if (m_openPending) {
            m_openPending = false;
            openRemembered();
        }
    });
}

// The activation event comes both on gaining and on losing focus, so the window's present state
// decides whether the sound stops.
void ReadingWindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // A window left (deactivated) falls silent.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && m_cmedia)
        m_cmedia->stopVoice();
}

void ReadingWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutPanes();
}

void ReadingWindow::layoutPanes()
{
    // Called on resizing, on splitter moves and when the viewer appears. Before the viewer exists,
    // or while the window is minimised, there is nothing to place.
    if (!m_cmedia || !m_viewerBox || isMinimized())
        return;
    // The placeholder's position is relative to the splitter, while the viewer is placed in window
    // coordinates, hence the mapping.
    const QRect r(m_viewerBox->mapTo(this, QPoint(0, 0)), m_viewerBox->size());
    m_cmedia->SetRect(r.x(), r.y(), r.width(), r.height());
    if (m_status) {
        const int w = width();
        // Integer shares of the width: 767 gives 460, 153 and 153, and the rounding leaves one
        // pixel over.
        m_status->pwidth(1, w * 3 / 5);
        m_status->pwidth(2, w / 5);
        m_status->pwidth(3, w / 5);
    }
}

void ReadingWindow::closeEvent(QCloseEvent* e)
{
    // Animations are stopped ahead of unload(), which does not release a viewer that is still
    // being built.
    if (cImageResizer* en = engineOf(m_cmedia.get()))
        en->stopMovies();
    unload();
    QDialog::closeEvent(e);
}

void ReadingWindow::unload()
{
    // Runs once, and only for a loaded window; both closing and FormTreeZip's destructor call it.
    if (m_unloaded || !m_loaded)
        return;
    // Set first, so the rt1() call made while the place is saved cannot create a viewer in a
    // window that is going away.
    m_unloaded = true;
    m_clock.stop();
    // Without a usable layout file the default name is given to the viewer and to the system
    // settings, so the next window starts from it.
    if (m_layoutFile.isEmpty() || !QFileInfo::exists(m_layoutFile)) {
        m_layoutFile = appFolder + QStringLiteral("布局配置目录/") + defaultLayoutName();
        if (m_cmedia)
            m_cmedia->setConfigFile(m_layoutFile);
        systemSettings().layoutFile(layoutKind()) = m_layoutFile;
    }
    // The first size is the tree pane's width, which load() reads back as the split.
    if (m_split && !m_split->sizes().isEmpty())
        setSplitLeft(windowNameOf(this), m_split->sizes().first());
    saveStringList(historySection(), m_history, false);
    formSettings(positionSection(), this, true);
    // Must come before the viewer is released, because writePlace() reads the text cursor from it.
    writeSettings();
    if (m_cmedia)
        m_cmedia->stopVoice();
    m_processor.reset();
    // The tips are detached from the canvas before the viewer that holds it goes.
    m_tips.clear();
    m_tips.bind(nullptr);
    // A viewer still being made is released by buildViewer once that returns.
    if (!m_buildingViewer)
        m_cmedia.reset();
    if (m_menu)
        m_menu->clearMenu();
}

void ReadingWindow::writePlace(const QString& rootName, const QString& root, const QString& docName,
                               const QString& doc, const QString& posName)
{
    const QString& section = positionSection();
    putIniSectionValue(section, rootName, root);
    putIniSectionValue(section, docName, doc);
    // Stays 0 when no text is on show, and openRemembered() takes 0 as no position to return to.
    qint32 pos = 0;
    if (rt1() && rt1()->isVisible())
        pos = rt1()->textCursor().selectionStart();
    putIniSectionValue(section, posName, QString::number(pos));
}

void ReadingWindow::clockTick()
{
    // The time of day in panel 3, as "HH:MM:SS".
    if (m_status)
        m_status->showMsg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), 3);
    // A random tip every ten seconds while the canvas shows and the tip switch is on; an old one taken away.
    m_tips.tick();
}

// Runs once from load(), before the viewer exists, and again from ensureViewer(), so the viewer's
// parts are each tested before they are styled.
void ReadingWindow::applyAppearance()
{
    const SystemSettings& s = systemSettings();
    if (m_toolbar)
        m_toolbar->setVisible(s.toolbarShown);
    if (m_tree) {
        applyFontRecord(m_tree, s.folderTreeFont);
        // The viewport covers the tree's inner area, so it gets the colour as well as the tree
        // itself.
        setCtlBackColor(m_tree, m_treeBackColor);
        setCtlBackColor(m_tree->viewport(), m_treeBackColor);
    }
    if (m_treePane) {
        setCtlBackColor(m_treePane, m_treeBackColor);
        setControlWallPaper(m_treePane, viewSettings[kTreePaneRecord].wallpaperId, 0, 0);
    }
    applyStatusBarFont(m_status.get());
    paintStatusBarBack(m_status.get());
    const ViewSettings& bar = viewSettings[kToolbarRecord];
    // The last argument tells how the number is meant: false with a wallpaper id, true with a
    // plain colour.
    setClassBack(m_toolbar, bar.useWallpaper ? bar.wallpaperId : toolbarBackColor, !bar.useWallpaper);
    if (m_rt1) {
        applyFontRecord(m_rt1, textFont);
        // The value noFontColour means that no colour was chosen, and the text then keeps its own.
        if (textFont.colour != noFontColour)
            setRichTextColor(m_rt1, textFont.colour);
    }
    if (m_cmedia) {
        if (ViewerControl* p3 = m_cmedia->getControl(QStringLiteral("picture3")))
            drawPartBack(qobject_cast<QWidget*>(p3->object()), kTextRecord);
    }
    if (m_rt1 && m_rt1->isVisible())
        m_rt1->viewport()->update();
}

QString ReadingWindow::explanationText() const
{
    return m_text2 ? m_text2->toPlainText() : QString();
}

void ReadingWindow::showStatus(const QString& text, int code)
{
    // Code 99 opens a message box and leaves the status bar alone. Other codes are panel numbers.
    if (code == 99) {
        Dialogs::msgBox(text, vbOKOnly, QStringLiteral("提示信息"));
        return;
    }
    // Codes below 1 go to panel 1, so the many calls with 0 write there; panel 3 holds the clock.
    if (m_status)
        m_status->showMsg(text, std::max(code, 1));
}

QString ReadingWindow::statusText(int panel) const
{
    QLabel* l = m_status ? m_status->panel(panel) : nullptr;
    return l ? l->text() : QString();
}

// ---- the tree -------------------------------------------------------------------------------------------

bool ReadingWindow::isFolderKey(const QString& key) const
{
    // Folder nodes carry the tag "path". The tree view is not tested for null here, so this may be
    // called only after buildFrame().
    return !key.isEmpty() && m_tvw->nodeTag(key) == QLatin1String("path");
}

QString ReadingWindow::selectedKey() const
{
    return m_tvw ? m_tvw->selectedKey() : QString();
}

void ReadingWindow::selectNode(const QString& key)
{
    if (key.isEmpty())
        return;
    m_tvw->setSelectedKey(key);
    m_tvw->ensureNodeVisible(key);
}

void ReadingWindow::tvw2Click()
{
    // An exception from opening a node ends here as a status message with the window's own prefix,
    // so it does not reach Qt's event handling.
    try {
        openSelected();
    } catch (const std::exception& e) {
        showStatus(m_kind.openFailure + QString::fromUtf8(e.what()), 0);
    }
}

bool ReadingWindow::walkDown(qint32 parts, const std::function<std::optional<QString>(qint32 part)>& nodeOfPart,
                             bool show)
{
    // Holds the deepest node found so far; it alone is selected at the end.
    QString last;
    for (qint32 i = 1; i <= parts; ++i) {
        const std::optional<QString> key = nodeOfPart(i);
        // A part without a node ends the walk before anything is selected here, though the folders
        // above it stay expanded. An empty key is different: that part is skipped and the walk
        // goes on.
        if (!key)
            return false;
        if (key->isEmpty())
            continue;
        // Expanding fills the folder, so the next part's node exists when it is looked up.
        expandNode(*key);
        last = *key;
    }
    // Reached with nothing when there were no parts or all of them were skipped.
    if (last.isEmpty())
        return false;
    selectNode(last);
    if (show)
        tvw2Click();
    return true;
}

void ReadingWindow::nodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = QtTreeView::keyOf(item);
    const bool isRoot = item->parent() == nullptr;
    // Taken and cleared at once, so a collapse affects only the next click. If that click lands on
    // the root, the selection goes back to the collapsed folder and nothing is opened; a click on
    // another node opens it as usual.
    const QString collapsed = m_lastCollapsed;
    m_lastCollapsed.clear();
    if (isRoot && !collapsed.isEmpty() && m_tvw->hasNode(collapsed)) {
        selectNode(collapsed);
        return;
    }
    m_tvw->setSelectedKey(key);
    tvw2Click();
}

void ReadingWindow::nodeCollapsed(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = QtTreeView::keyOf(item);
    m_tvw->setSelectedKey(key);
    // The root itself is not noted, so clicking it after collapsing it opens it normally.
    if (item->parent())
        m_lastCollapsed = key;
}

bool ReadingWindow::showInPane(const QString& file, const QString& kind, const QString& shownName)
{
    ensureViewer();
    // Forgotten before the new file is tried, so a failed opening does not leave the former file's
    // name behind.
    m_fileOnShow.clear();
    m_zoomRatio = 1.0;
    if (m_cmedia)
        m_cmedia->setShownName(shownName);
    const bool ok = m_cmedia && m_cmedia->showfile(file, kind, QString());
    // The shown name holds for this one file only and is taken back even when showing failed.
    if (m_cmedia)
        m_cmedia->setShownName(QString());
    ViewerControl* txt = m_cmedia ? m_cmedia->getControl(QStringLiteral("txt")) : nullptr;
    // Noted only if the text control is the one now in use; a picture or other kind leaves it
    // empty.
    if (ok && txt && m_cmedia->currentControl() == txt)
        m_fileOnShow = file;
    return ok;
}

void ReadingWindow::showTextInPane(const QString& text)
{
    ensureViewer();
    // This text comes from no file, so none is noted as being on show.
    m_fileOnShow.clear();
    if (m_cmedia)
        m_cmedia->showText(text);
}

void ReadingWindow::addHistory(const QString& item)
{
    // The list is kept within folderHistoryMax, and the menu is refilled right away so that its
    // positions match the list.
    addToHistory(m_history, item, folderHistoryMax);
    refillHistoryMenu();
}

void ReadingWindow::refillHistoryMenu()
{
    Modmenus::fillHistoryMenu(m_menu.get(), treeMenuSet(), QStringLiteral("history"), m_history, true, false);
}

void ReadingWindow::showTreeMenu(const QPoint& pos)
{
    popupMenuAt(treeMenuSet(), pos);
}

void ReadingWindow::popupMenuAt(const QString& setName, const QPoint& at)
{
    if (!m_menu)
        return;
    // The menu object is shared, so another set may be loaded from the last use.
    if (m_menu->menuSetName() != setName)
        m_menu->restoreMenuSet(setName);
    m_menuing = true;
    setProperty("Tag", QStringLiteral("menuing"));
    // The menu takes twips, 15 to a pixel: the point (100, 40) is passed as (1500, 600).
    const double tppx = 15;
    m_menu->showMenu(qint64(at.x() * tppx), qint64(at.y() * tppx));
    m_menuing = false;
    setProperty("Tag", QString());
}

void ReadingWindow::showMenuAt(const QString& setName, const QString& anchorKey, const QPoint& at)
{
    if (!m_menu)
        return;
    if (m_menu->menuSetName() != setName)
        m_menu->restoreMenuSet(setName);
    const int index = m_menu->indexOfKey(anchorKey);
    // An index of 0 or less means that the set has no item with this key; the status line says so
    // and no menu opens.
    if (index <= 0) {
        showStatus(QStringLiteral("子菜单没找到！index=") + QString::number(index), 0);
        return;
    }
    setProperty("Tag", QStringLiteral("menuing"));
    m_menu->showSubMenu(qint64(at.x()) * 15, qint64(at.y()) * 15, index);
    setProperty("Tag", QString());
}

void ReadingWindow::menuClicked(int itemNumber)
{
    // Item 0 means that nothing was chosen. The tag is cleared either way, so the window does not
    // stay marked as showing a menu.
    if (itemNumber != 0 && m_menu)
        dispatchMenuCommand(m_menu->menuSetName(), m_menu->keyOfItem(itemNumber), itemNumber);
    setProperty("Tag", QString());
}

// ---- the events watched ---------------------------------------------------------------------------------

bool ReadingWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Only the events below are ours, and none of them comes while a watched widget is being destroyed:
    // before one of them, nothing but the identities is looked at.
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
        return QDialog::eventFilter(watched, e);
    if (type == QEvent::MouseButtonRelease && watched && watched->objectName() == QLatin1String("Label1") &&
        m_frame1 && watched->parent() == m_frame1) {
        // The release is consumed, as the label has no further use for it.
        m_frame1->hide();
        return true;
    }
    const bool onText = watched && watched == m_rt1Watched.data();
    const bool onTextViewport = watched && watched == m_rt1ViewportWatched.data();
    if ((onText || onTextViewport) && m_rt1) {
        if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The result of textKey() decides whether the key ends here or also reaches the text
            // pane.
            return textKey(k->key(), k->modifiers());
        }
        if (type == QEvent::MouseButtonRelease && onTextViewport) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton) {
                popupMenuAt(textSet, m_rt1->viewport()->mapTo(this, m->position().toPoint()));
                return true;
            }
            // The release goes on to the text pane (its selection ends there) after the look-up.
            if (m->button() == Qt::LeftButton && annotationMode != 0)
                explainAtCursor(m->position().toPoint());
        }
        if (type == QEvent::Wheel && onTextViewport) {
            // One line per wheel event, whatever the size of the turn. The event is consumed even
            // at 0, so the text pane does not scroll a second time by itself.
            const int d = static_cast<QWheelEvent*>(e)->angleDelta().y();
            if (d < 0)
                scrollLineDown(m_rt1);
            else if (d > 0)
                scrollLineUp(m_rt1);
            return true;
        }
    }
    if (watched && watched == m_canvasWatched.data() && type == QEvent::Wheel && m_canvas) {
        // Over a picture the wheel steps through the tree instead of scrolling, and the event goes
        // no further.
        const int d = static_cast<QWheelEvent*>(e)->angleDelta().y();
        if (d != 0 && m_canvas->isVisible())
            wheelStepTree(d);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// ---- the node remembered --------------------------------------------------------------------------------

void ReadingWindow::openRemembered()
{
    // The node selected by fillTree() is opened first, because the position below refers to the
    // text that this loads.
    tvw2Click();
    QTextEdit* t = rt1();
    if (t && t->isVisible() && m_docPos > 0) {
        QTextCursor c = t->textCursor();
        // The count includes the closing paragraph mark, so the last valid position is one less.
        const int end = t->document()->characterCount() - 1;
        // Four characters are selected to mark the place, cut off at the end. In a text of 10
        // characters the position 8 selects 8 to 10, and a stored 50 only puts the cursor at 10.
        c.setPosition(std::min(m_docPos, end));
        c.setPosition(std::min(m_docPos + 4, end), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

}  // namespace coffrel::archives
