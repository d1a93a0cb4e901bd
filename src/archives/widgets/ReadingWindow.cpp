#include "archives/widgets/ReadingWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSaveFile>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "archives/ReadingRules.h"
#include "app/AppValues.h"
#include "app/DesktopWallpaper.h"
#include "app/SystemSettings.h"
#include "app/widgets/FormSettings.h"
#include "app/widgets/WindowLook.h"
#include "app/widgets/programAbout.h"
#include "archives/TreePathMenu.h"
#include "common/AppGlobals.h"
#include "common/FileOps.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/LogFile.h"
#include "common/PathBits.h"
#include "common/TextCodec.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "drawing/CodeTables.h"
#include "drawing/LayoutFile.h"
#include "drawing/PictureReader.h"
#include "drawing/ucCanvasModel.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/MenuLook.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/MsgBoxes.h"
#include "ui/ModPubShare2.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/SkinBrushes.h"
#include "viewers/CMediaShow.h"
#include "common/Provided.h"
#include "viewers/ClassicReader.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/ViewerWindows.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "viewers/widgets/FormMedia.h"
#include "viewers/widgets/QtViewers.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/PictureMenus.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::archives {

namespace {
constexpr int kStatusHeight = 27;
constexpr int kTextRecord = 1;  // "文本浏览窗口"
constexpr int kToolbarRecord = 10;  // "工具条"
constexpr int kTreePaneRecord = 12;  // "书库列表窗口"
constexpr int kPictureBookRecord = 20;  // "图片书型窗口"
constexpr qint32 kPictureRecord = 7;  // "图片窗口"
// Where "添加文字" puts a new text box, in canvas pixels.
constexpr double kNewTextX = 200, kNewTextY = 250;
const QString pictureSet = QString::fromUtf8(Modmenus::pictureMenuName);
const QString textSet = QStringLiteral("rt1popmenu");

struct ToolButton {
    const char* key;
    const char* tip;
};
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

cImageResizer* engineOf(CMediaShow* m)
{
    auto* stage = m ? dynamic_cast<workspace::ComposedPictureStage*>(m->mimgSizer()) : nullptr;
    return stage ? &stage->engine() : nullptr;
}
}  // namespace

QString ReadingWindow::treeMenuSet()
{
    return Modmenus::treePathMenuName;
}

ReadingWindow::ReadingWindow(QWidget* parent, ViewerFactory* factory)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      m_factory(factory ? factory : qtViewerFactory()), m_treeBackColor(libraryTreeBackColor)
{
    setSizeGripEnabled(false);
    resize(767, 491);  // 11505 x 7365 twips
}

ReadingWindow::~ReadingWindow() = default;

void ReadingWindow::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        buildFrame();
        formSettings(positionSection(), this, false);
        loadStringList(historySection(), m_history, false);
        readSettings();
        buildMenus();
        applyAppearance();
        const int split = getSplitLeft(windowNameOf(this));
        m_split->setSizes({split > 0 ? split : 200, std::max(200, width() - (split > 0 ? split : 200))});
        fillTree();
    } catch (const std::exception& e) {
        const QString text = objectName() + QStringLiteral("--Formload错误: ") + QString::fromUtf8(e.what());
        showStatus(text, 1);
        writeLog(text);
    }
}

int ReadingWindow::runModal()
{
    load();
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

// ---- the frame ------------------------------------------------------------------------------------------

void ReadingWindow::buildFrame()
{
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
    m_tvw->setImageList(m_treeImages.get());
    m_viewerBox = new QWidget(m_split);
    m_viewerBox->setObjectName(QStringLiteral("picture3Place"));
    m_split->addWidget(m_treePane);
    m_split->addWidget(m_viewerBox);
    m_split->setStretchFactor(1, 1);
    outer->addWidget(m_split, 1);
    connect(m_split, &QSplitter::splitterMoved, this, [this] { layoutPanes(); });

    m_picStatus = new QWidget(this);
    m_picStatus->setObjectName(QStringLiteral("PicStatus"));
    m_picStatus->setFixedHeight(kStatusHeight);
    m_picStatus->setAutoFillBackground(true);
    QPalette pal = m_picStatus->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));  // &H00FFFFC0&
    m_picStatus->setPalette(pal);
    outer->addWidget(m_picStatus);
    m_status = std::make_unique<Cstatusbar>();
    m_status->setWpid(viewSettings[15].wallpaperId);
    m_status->init(this, m_picStatus, 3);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { nodeClicked(it); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { nodeCollapsed(it); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        const QString key = QtTreeView::keyOf(it);
        if (it->childCount() == 0 && isFolderKey(key))
            expandNode(key);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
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
    quit->installEventFilter(this);
    frameLayout->addWidget(quit, 0, Qt::AlignRight);
    m_text2 = new QTextEdit(frame);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    frameLayout->addWidget(m_text2);
    frame->hide();
    m_frame1 = frame;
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
    m_cmedia = std::make_unique<CMediaShow>(m_factory, std::make_unique<workspace::ComposedPictureStage>());
    connect(m_cmedia.get(), &CMediaShow::showMsg, this, [this](qintptr hWnd, const QString& text, qint32 pid) {
        // What the host notes while it is being made (the viewers this system lacks) is no message of this
        // window's: its status line tells what the user did here.
        if (hWnd == qintptr(this) && !m_buildingViewer)
            showStatus(text, pid);
    });
    QString layout = systemSettings().layoutFile(layoutKind());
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
    if (m_unloaded) {
        m_cmedia.reset();
        return;
    }
    m_cmedia->setCtlOff(nullptr);
    m_cmedia->docEditable(false);
    if (ViewerControl* t = m_cmedia->getControl(QStringLiteral("txt")))
        m_rt1 = qobject_cast<QTextEdit*>(t->object());
    if (ViewerControl* c = m_cmedia->getControl(QStringLiteral("pic")))
        m_canvas = qobject_cast<QWidget*>(c->object());
    if (m_rt1) {
        setTransparentStyle(m_rt1, true);
        m_rt1->setReadOnly(!textEditable());
        m_rt1Watched = m_rt1.data();
        m_rt1ViewportWatched = m_rt1->viewport();
        m_rt1->installEventFilter(this);
        m_rt1->viewport()->installEventFilter(this);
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
            QPointer<ucCanvasModel> canvas(cm);
            connect(cm, &ucCanvasModel::refreshRequest, this, [canvas] {
                if (canvas)
                    canvas->redraw(true);
            });
        }
        // The canvas reports focus as "activated"; the hand-off waits for a double click, a user's own ask.
        connect(cm, &ucCanvasModel::doubleClicked, this, [this] {
            if (!browsePictureFolder())
                dispatchMenuCommand(pictureSet, QStringLiteral("全屏浏览"));
        });
    }
}

void ReadingWindow::buildMenus()
{
    m_menu = newPopupMenu(this);
    if (!Modmenus::setPopupMenuStyle(m_menu.get())) {
        // The menus work without the program's look.
    }
    Modmenus::buildTreePathMenu(m_menu.get(), m_history, m_isManager);
    Modmenus::buildPictureMenu(m_menu.get());
    reader::buildTextReaderMenu(m_menu.get(), textSet, viewSettings[kTextRecord].useWallpaper != 0, textEditable());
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
    if (m_cmedia || m_unloaded)
        return;
    buildViewer();
    if (!m_cmedia)
        return;
    if (cImageResizer* e = engineOf(m_cmedia.get()))
        Modmenus::setMenuItemChecked(m_menu.get(), pictureSet, QStringLiteral("图片适合窗口"), e->stretch());
    if (m_activated)
        m_cmedia->visiable(true);
    // The text pane and the viewer pane get the display settings now that they are there.
    applyAppearance();
    layoutPanes();
}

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
    if (!m_activated)
        QTimer::singleShot(0, this, &ReadingWindow::firstActivate);
}

void ReadingWindow::firstActivate()
{
    if (m_activated || m_unloaded || !m_loaded)
        return;
    m_activated = true;
    setFormPictureWallPaper(this, m_wallpaperResID);
    if (m_cmedia)
        m_cmedia->visiable(true);
    layoutPanes();
    m_clock.start();
    clockTick();
    // The viewer pane comes on the turn after the tree has shown, then the node remembered is opened.
    QTimer::singleShot(0, this, [this] {
        ensureViewer();
        if (m_openPending) {
            m_openPending = false;
            openRemembered();
        }
    });
}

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
    if (!m_cmedia || !m_viewerBox || isMinimized())
        return;
    const QRect r(m_viewerBox->mapTo(this, QPoint(0, 0)), m_viewerBox->size());
    m_cmedia->SetRect(r.x(), r.y(), r.width(), r.height());
    if (m_status) {
        const int w = width();
        m_status->pwidth(1, w * 3 / 5);
        m_status->pwidth(2, w / 5);
        m_status->pwidth(3, w / 5);
    }
}

void ReadingWindow::closeEvent(QCloseEvent* e)
{
    if (cImageResizer* en = engineOf(m_cmedia.get()))
        en->stopMovies();
    unload();
    QDialog::closeEvent(e);
}

void ReadingWindow::unload()
{
    if (m_unloaded || !m_loaded)
        return;
    m_unloaded = true;
    m_clock.stop();
    if (m_layoutFile.isEmpty() || !QFileInfo::exists(m_layoutFile)) {
        m_layoutFile = appFolder + QStringLiteral("布局配置目录/") + defaultLayoutName();
        if (m_cmedia)
            m_cmedia->setConfigFile(m_layoutFile);
        systemSettings().layoutFile(layoutKind()) = m_layoutFile;
    }
    if (m_split && !m_split->sizes().isEmpty())
        setSplitLeft(windowNameOf(this), m_split->sizes().first());
    saveStringList(historySection(), m_history, false);
    formSettings(positionSection(), this, true);
    writeSettings();
    if (m_cmedia)
        m_cmedia->stopVoice();
    m_processor.reset();
    m_tips.clear();
    m_tips.bind(nullptr);
    // A viewer still being made is released by buildViewer once that returns.
    if (!m_buildingViewer)
        m_cmedia.reset();
    if (m_menu)
        m_menu->clearMenu();
}

void ReadingWindow::clockTick()
{
    // The time of day in panel 3, as "HH:MM:SS".
    if (m_status)
        m_status->showMsg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), 3);
    // A random tip every ten seconds while the canvas shows and the tip switch is on; an old one taken away.
    m_tips.tick();
}

void ReadingWindow::applyAppearance()
{
    const SystemSettings& s = systemSettings();
    if (m_toolbar)
        m_toolbar->setVisible(s.toolbarShown);
    if (m_tree) {
        applyFontRecord(m_tree, s.folderTreeFont);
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
    setClassBack(m_toolbar, bar.useWallpaper ? bar.wallpaperId : toolbarBackColor, !bar.useWallpaper);
    if (m_rt1) {
        applyFontRecord(m_rt1, textFont);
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
    if (code == 99) {
        Dialogs::msgBox(text, vbOKOnly, QStringLiteral("提示信息"));
        return;
    }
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

void ReadingWindow::nodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = QtTreeView::keyOf(item);
    const bool isRoot = item->parent() == nullptr;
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
    if (item->parent())
        m_lastCollapsed = key;
}

bool ReadingWindow::showInPane(const QString& file, const QString& kind, const QString& shownName)
{
    ensureViewer();
    m_fileOnShow.clear();
    m_zoomRatio = 1.0;
    if (m_cmedia)
        m_cmedia->setShownName(shownName);
    const bool ok = m_cmedia && m_cmedia->showfile(file, kind, QString());
    if (m_cmedia)
        m_cmedia->setShownName(QString());
    ViewerControl* txt = m_cmedia ? m_cmedia->getControl(QStringLiteral("txt")) : nullptr;
    if (ok && txt && m_cmedia->currentControl() == txt)
        m_fileOnShow = file;
    return ok;
}

void ReadingWindow::showTextInPane(const QString& text)
{
    ensureViewer();
    m_fileOnShow.clear();
    if (m_cmedia)
        m_cmedia->showText(text);
}

void ReadingWindow::addHistory(const QString& item)
{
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
    if (m_menu->menuSetName() != setName)
        m_menu->restoreMenuSet(setName);
    m_menuing = true;
    setProperty("Tag", QStringLiteral("menuing"));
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
    if (itemNumber != 0 && m_menu)
        dispatchMenuCommand(m_menu->menuSetName(), m_menu->keyOfItem(itemNumber), itemNumber);
    setProperty("Tag", QString());
}

// ---- the dispatcher -------------------------------------------------------------------------------------

void ReadingWindow::dispatchMenuCommand(const QString& setName, const QString& key, int itemIndex)
{
    if (!m_menu || key.isEmpty())
        return;
    if (itemIndex == 0) {
        if (m_menu->menuSetName() != setName)
            m_menu->restoreMenuSet(setName);
        if (m_menu->indexOfKey(key) <= 0)
            return;
    }
    try {
        if (setName == pictureSet) {
            pictureMenuCommand(key);
        } else if (setName == treeMenuSet()) {
            if (const int n = historyPosition(key, int(m_history.size())); n > 0)
                openHistory(n);
            else if (key == QStringLiteral("退出treepath_tvwmenu"))
                close();
            else
                treeMenuCommand(key);
        } else if (setName == textSet) {
            textMenuCommand(key);
        }
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("menuCommand ") + key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void ReadingWindow::pictureMenuCommand(const QString& key)
{
    using workspace::PictureKeyRoute;
    const PictureKeyRoute route = workspace::pictureKeyRoute(key);
    cImageResizer* en = engineOf(m_cmedia.get());
    switch (route) {
        case PictureKeyRoute::Background:
            runProcessor(int(route), key);
            return;
        case PictureKeyRoute::TextBox:
        case PictureKeyRoute::Frame:
        case PictureKeyRoute::Decoration:
            if (runProcessor(int(route), key) && (en = engineOf(m_cmedia.get())))
                en->refresh(route == PictureKeyRoute::Decoration);
            return;
        case PictureKeyRoute::Picture:
            if (runProcessor(int(route), key))
                tvw2Click();
            return;
        case PictureKeyRoute::Scene:
        case PictureKeyRoute::ColourOp:
            sceneOrColourOp(key);
            return;
        case PictureKeyRoute::None:
        case PictureKeyRoute::Window:
            break;
    }
    const bool folder = isFolderWindow();
    if (key == QStringLiteral("放大")) {
        stepZoom(8);
    } else if (key == QStringLiteral("缩小")) {
        stepZoom(-8);
    } else if (key == QStringLiteral("图片适合窗口")) {
        const int i = m_menu->indexOfKey(key);
        const bool on = !m_menu->itemChecked(i);
        m_menu->setItemChecked(i, on);
        m_menu->storeMenuSet(pictureSet);
        if (m_cmedia && m_cmedia->mimgSizer())
            m_cmedia->mimgSizer()->setStretch(on);
        tvw2Click();
    } else if (key == QStringLiteral("无拖动") || key == QStringLiteral("平行方式拖动") ||
               key == QStringLiteral("透视方式拖动")) {
        if (m_cmedia)
            m_cmedia->setPullMode(key == QStringLiteral("无拖动") ? 0 : key == QStringLiteral("平行方式拖动") ? 1 : 2);
    } else if (key == QStringLiteral("添加文字")) {
        addTextBox();
    } else if (key == QStringLiteral("所选文字盒至顶层") || key == QStringLiteral("所选文字盒至底层")) {
        if (en) {
            if (key == QStringLiteral("所选文字盒至顶层"))
                en->cimageText_toTop(en->currImageTextBoxID());
            else
                en->cimageText_toBottom(en->currImageTextBoxID());
        }
    } else if (key == QStringLiteral("载入布局配置")) {
        loadLayout();
    } else if (key == QStringLiteral("保存布局配置")) {
        saveLayout();
    } else if (key == QStringLiteral("显示弹出信息")) {
        if (folder) {
            qint16& on = systemSettings().showPopupSrf;
            on = on == 0 ? 1 : 0;
        }
    } else if (key == QStringLiteral("复制")) {
        copyPicture();
    } else if (key == QLatin1String("picSaveas")) {
        savePictureAs();
    } else if (key == QStringLiteral("全屏浏览")) {
        fullView();
    } else if (key == QStringLiteral("浏览缩略图")) {
        browseThumbnails();
    } else if (key == QStringLiteral("设为桌面墙纸")) {
        if (folder)
            setDesktopWallpaperFromSelected();
    } else if (key == QStringLiteral("书本阅读模式")) {
        showPictureBook();
    } else if (key == QStringLiteral("多图组合模式")) {
        if (folder)
            showMultiPicture();
    } else if (key == QStringLiteral("立方体显示")) {
        if (folder)
            show3DPictures();
    } else if (key == QStringLiteral("退出pic")) {
        close();
    }
}

bool ReadingWindow::runProcessor(int r, const QString& key)
{
    using workspace::PictureKeyRoute;
    const auto route = PictureKeyRoute(r);
    if (!m_processor) {
        PictureMenuProcessors* makers = coffrel::provided<PictureMenuProcessors>();
        m_processor = makers ? makers->make() : nullptr;
        if (!m_processor) {
            showStatus(coffrel::logFailure(QStringLiteral("图片菜单命令"), QStringLiteral("无法执行")), 0);
            return false;
        }
        m_processor->showMsg = [this](const QString& t) { showStatus(t, 1); };
        m_processor->wandUpdate = [this](int what) {
            if (what == 1) {
                tvw2Click();
            } else if (cImageResizer* e = engineOf(m_cmedia.get()); e && what == 2) {
                e->refresh(false);
            } else if (ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr) {
                cm->redraw(false);
            }
        };
    }
    // The viewer host may have remade its canvas, and each picture shown brings its own composition.
    cImageResizer* e = engineOf(m_cmedia.get());
    m_processor->init(m_cmedia ? m_cmedia->canvasModel() : nullptr, e);
    qint32 mode = m_selectMode;
    const bool taken = workspace::runPictureFamily(*m_processor, route, key, e, mode, kPictureRecord, m_menuX, m_menuY);
    m_selectMode = mode;
    return taken;
}

void ReadingWindow::sceneOrColourOp(const QString& key)
{
    // The scene table first; a key it does not know may be a colour operation, shown by opening the node again.
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!en || modCairo::applySceneCommand(en, key))
        return;
    if (modCairo::applyColorOpCommand(en, key))
        tvw2Click();
}

void ReadingWindow::addTextBox()
{
    cImageResizer* e = engineOf(m_cmedia.get());
    if (!e)
        return;
    auto* current = dynamic_cast<CImageTextBox*>(e->currImageTextBox());
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.text = QStringLiteral("请输入要显示的文字");
    r.title = QStringLiteral("输入");
    r.defaultText = current ? current->text() : QString();
    r.initial = QVariantMap{{QStringLiteral("oneLine"), false}};
    const QVariant answer = Dialogs::request(r);
    if (!answer.isValid())
        return;  // cancelled: no box is touched
    const QString text = answer.toString();
    if (text.isEmpty() && isFolderWindow())
        return;
    e->newITBoxID();
    auto* box = dynamic_cast<CImageTextBox*>(e->currImageTextBox());
    if (!box)
        return;
    box->setText(text);
    box->setCurrPosX(kNewTextX);
    box->setCurrPosY(kNewTextY);
    box->reSetSrf();
    e->refresh(true);
}

void ReadingWindow::loadLayout()
{
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    PictureStage* st = m_cmedia ? m_cmedia->mimgSizer() : nullptr;
    if (!cm || !st)
        return;
    const QString file = Dialogs::openFileName(layoutLoadTitle(), m_layoutFile, QStringLiteral("配置文件 (*.cfg)"));
    if (file.isEmpty() || !modCairo::loadLayoutFile(file, st->layoutBlock(), cm))
        return;
    m_layoutFile = file;
    systemSettings().layoutFile(layoutKind()) = file;
    m_cmedia->setConfigFile(file);
    cm->applyBackSettings(false);
    tvw2Click();
}

void ReadingWindow::saveLayout()
{
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    PictureStage* st = m_cmedia ? m_cmedia->mimgSizer() : nullptr;
    if (!cm || !st)
        return;
    const QString file = Dialogs::saveFileName(layoutSaveTitle(), m_layoutFile, QStringLiteral("配置文件 (*.cfg)"));
    if (file.isEmpty() || !ModPubDB::saveLayoutFile(file, st->layoutBlock(), cm))
        return;
    m_layoutFile = file;
    systemSettings().layoutFile(layoutKind()) = file;
    m_cmedia->setConfigFile(file);
}

void ReadingWindow::textMenuCommand(const QString& key)
{
    if (!m_rt1)
        return;
    if (key == QStringLiteral("textread书本模式")) {
        showTextBook();
    } else if (key == QStringLiteral("textread图像模式")) {
        if (isFolderWindow())
            showTextOnPictures(m_rt1->toPlainText());
    } else if (key == QStringLiteral("字体")) {
        chooseTextFont(m_rt1);
    } else if (key == QStringLiteral("背景颜色")) {
        chooseBackColor(m_rt1);
    } else if (key == QStringLiteral("背景图块")) {
        if (ViewerControl* p3 = m_cmedia->getControl(QStringLiteral("picture3")))
            chooseTextWallPaper(m_rt1, qobject_cast<QWidget*>(p3->object()));
    } else if (key == QStringLiteral("使用背景图块")) {
        const int i = m_menu->indexOfKey(key);
        const bool on = !m_menu->itemChecked(i);
        m_menu->setItemChecked(i, on);
        viewSettings[kTextRecord].useWallpaper = on ? 1 : 0;
        if (ViewerControl* p3 = m_cmedia->getControl(QStringLiteral("picture3")))
            refreshTextBack(m_rt1, qobject_cast<QWidget*>(p3->object()));
        m_menu->storeMenuSet(textSet);
    } else if (key == QStringLiteral("注解方式")) {
        const int i = m_menu->indexOfKey(key);
        const int mode = reader::nextAnnotationMode(m_menu->itemData(i));
        // The mode is the program's: the next click in any text pane looks up by it.
        annotationMode = qint16(mode);
        m_menu->setItemCaption(i, reader::annotationCaption(mode));
        m_menu->setItemData(i, mode);
        m_menu->setItemChecked(i, mode != 0);
        m_menu->storeMenuSet(textSet);
    } else if (key == QStringLiteral("更改后保存")) {
        if (textEditable())
            saveTextOnShow();
    } else if (key == QStringLiteral("存到文件")) {
        saveTextAs();
    } else if (key == QStringLiteral("全选")) {
        m_rt1->selectAll();
    } else if (key == QStringLiteral("删除选定")) {
        m_rt1->textCursor().removeSelectedText();
    } else if (key == QStringLiteral("删除所有")) {
        if (textEditable())
            m_rt1->clear();
    } else if (key == QStringLiteral("复制")) {
        m_rt1->copy();
    } else if (key == QStringLiteral("粘贴")) {
        pasteSpecial(m_rt1);
    } else if (key == QStringLiteral("查找")) {
        findText(m_rt1);
    }
}

void ReadingWindow::toolbarCommand(const QString& key)
{
    const QString k = key.toLower();
    if (k == QLatin1String("open")) {
        chooseNew();
    } else if (k == QLatin1String("up")) {
        goUp();
    } else if (k == QLatin1String("down")) {
        goDown();
    } else if (k == QLatin1String("fview")) {
        fullView();
    } else if (k == QLatin1String("search")) {
        searchTree();
    } else if (k == QLatin1String("config")) {
        // (The tree marks no drop target here: there is no drop highlight to clear.)
        ModUI::showSettingsDialog(this);
        Modmenus::setPopupMenuStyle(m_menu.get());
        applyAppearance();
    } else if (k == QLatin1String("help")) {
        const QString manual = appFolder + QStringLiteral("Coffrel使用手册.doc");
        if (QFileInfo::exists(manual))
            showInPane(manual, QStringLiteral("doc"));
        else
            showStatus(QStringLiteral("手册没找到！"), 0);
    } else if (k == QLatin1String("about")) {
        programAbout about(this);
        about.exec();
    } else if (k == QLatin1String("quit")) {
        close();
    } else if (k == QLatin1String("star") || k == QLatin1String("dblist")) {
        QWidget* w = m_toolbar->widgetForAction(m_toolbar->findChild<QAction*>(QStringLiteral("star")));
        const QPoint at = w ? w->mapTo(this, QPoint(0, w->height())) : QPoint(0, m_toolbar->height());
        showSubMenuOfHistory(at);
    } else if (k == QLatin1String("home")) {
        if (productSiteUrl.isEmpty())
            return;
        if (isFolderWindow()) {
            // The folder window hands the site to the desktop's browser.
            if (clsFilePath* fp = filePath())
                fp->shellShowFile(productSiteUrl);
            return;
        }
        // The archive window shows it in the pane's web viewer (no scripts, no network beyond the page itself).
        m_fileOnShow.clear();
        if (m_cmedia)
            m_cmedia->showfile(productSiteUrl, QStringLiteral("htm"), QString());
    }
}

// ---- navigation -----------------------------------------------------------------------------------------

void ReadingWindow::searchTree()
{
    const std::optional<QString> a =
        Dialogs::inputBox(QStringLiteral("请输入查找文件名或目录名的关键字: "), QStringLiteral("输入"), m_lastSearch);
    if (!a || a->isEmpty())
        return;
    m_lastSearch = *a;
    QStringList keys;
    // In the tree's node order, letter case counting.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        if (it->text(0).contains(*a, Qt::CaseSensitive))
            keys.append(QtTreeView::keyOf(it));
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i));
    if (keys.isEmpty()) {
        showStatus(QStringLiteral("没找到。"), 0);
        return;
    }
    showStatus(QStringLiteral("共找到 ") + QString::number(keys.size()) + QStringLiteral(" 条记录。"), 0);
    selectNode(keys.first());
}

void ReadingWindow::goUp()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!isFolderKey(key)) {
        gotoParentNode(m_tree);
        return;
    }
    QTreeWidgetItem* it = m_tvw->item(key);
    QTreeWidgetItem* parent = it ? it->parent() : nullptr;
    const int row = parent ? parent->indexOfChild(it) : m_tree->indexOfTopLevelItem(it);
    if (row > 0)
        selectNode(QtTreeView::keyOf(parent ? parent->child(row - 1) : m_tree->topLevelItem(row - 1)));
}

void ReadingWindow::goDown()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!isFolderKey(key)) {
        if (gotoNextParentNode(m_tree))
            tvw2Click();
        return;
    }
    const QString next = m_tvw->nextSibling(key);
    if (!next.isEmpty())
        selectNode(next);
}

void ReadingWindow::stepSibling(int step)
{
    const QString key = selectedKey();
    QTreeWidgetItem* it = key.isEmpty() ? nullptr : m_tvw->item(key);
    if (!it)
        return;
    QTreeWidgetItem* parent = it->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    const int row = parent ? parent->indexOfChild(it) : m_tree->indexOfTopLevelItem(it);
    int target = row;
    if (step == -2)
        target = 0;
    else if (step == 2)
        target = count - 1;
    else
        target = row + step;
    if (target < 0 || target >= count || (target == row && std::abs(step) == 1))
        return;
    QTreeWidgetItem* t = parent ? parent->child(target) : m_tree->topLevelItem(target);
    m_tvw->setSelectedKey(QtTreeView::keyOf(t));
    tvw2Click();
}

void ReadingWindow::wheelStepTree(int delta)
{
    const QString key = selectedKey();
    QTreeWidgetItem* it = key.isEmpty() ? nullptr : m_tvw->item(key);
    if (!it || !it->parent())
        return;  // the root
    QString taken;
    if (delta < 0) {
        taken = m_tvw->nextSibling(key);
        if (taken.isEmpty()) {
            QTreeWidgetItem* parent = it->parent();
            QTreeWidgetItem* grand = parent->parent();
            const int row = grand ? grand->indexOfChild(parent) : 0;
            QTreeWidgetItem* next = grand && row + 1 < grand->childCount() ? grand->child(row + 1) : parent;
            parent->setExpanded(false);
            QString nk = QtTreeView::keyOf(next);
            if (!grand) {
                // The last node directly below the root: wrap to the root's first node.
                nk = QtTreeView::keyOf(parent);
            }
            if (isFolderKey(nk) && expandNode(nk) > 0) {
                m_tvw->setNodeExpanded(nk, true);
                taken = m_tvw->firstChild(nk);
            } else {
                taken = nk;
            }
        }
    } else {
        QTreeWidgetItem* parent = it->parent();
        const int row = parent->indexOfChild(it);
        if (row > 0) {
            taken = QtTreeView::keyOf(parent->child(row - 1));
        } else {
            QTreeWidgetItem* grand = parent->parent();
            const int prow = grand ? grand->indexOfChild(parent) : -1;
            if (prow <= 0)
                return;
            const QString prev = QtTreeView::keyOf(grand->child(prow - 1));
            if (isFolderKey(prev) && expandNode(prev) > 0) {
                m_tvw->setNodeExpanded(prev, true);
                QTreeWidgetItem* p = m_tvw->item(prev);
                taken = QtTreeView::keyOf(p->child(p->childCount() - 1));
            } else {
                taken = prev;
            }
        }
    }
    if (taken.isEmpty())
        return;
    selectNode(taken);
    const QString ext = QFileInfo(m_tvw->nodeText(taken)).suffix().toLower();
    if (!isFolderKey(taken) && fileKinds().isJpgLiked(ext)) {
        tvw2Click();
        if (m_canvas)
            m_canvas->setFocus();
    }
}

// ---- the pane's keys ------------------------------------------------------------------------------------

void ReadingWindow::canvasKey(int keyCode, int shift)
{
    Q_UNUSED(shift);
    PictureStage* st = m_cmedia ? m_cmedia->mimgSizer() : nullptr;
    switch (keyCode) {
        case Qt::Key_Plus:
            stepZoom(8);
            return;
        case Qt::Key_Minus:
            stepZoom(-8);
            return;
        case Qt::Key_PageDown:
            stepSibling(1);
            return;
        case Qt::Key_PageUp:
            stepSibling(-1);
            return;
        case Qt::Key_Home:
            stepSibling(-2);
            return;
        case Qt::Key_End:
            stepSibling(2);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (st) {
                st->setMcpPosY(0, st->mcpPosY(0) + (keyCode == Qt::Key_Up ? -6 : 6));
                m_cmedia->refrshPicture1();
            }
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (st) {
                st->setMcpPosX(0, st->mcpPosX(0) + (keyCode == Qt::Key_Left ? -6 : 6));
                m_cmedia->refrshPicture1();
            }
            return;
        default:
            return;
    }
}

void ReadingWindow::canvasMouseDown(int button, int, double x, double y)
{
    if (button != 2)
        return;
    m_menuX = x;
    m_menuY = y;
    QPoint at{int(x), int(y)};
    if (m_canvas)
        at = m_canvas->mapTo(this, at);
    popupMenuAt(pictureSet, at);
}

void ReadingWindow::controlPointSelected(cControlPoint* cp)
{
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!cp)
        return;
    const QString owner = cp->kind();
    if (owner == QLatin1String("imageText")) {
        if (en)
            en->setCurrImageTextBoxID(cp->tagField(1).trimmed().toInt());
    } else if (owner == QLatin1String("decorator")) {
        if (auto* d = en ? dynamic_cast<cDecoratorPic*>(en->decoratePics()) : nullptr)
            d->setCurrSelectedKey(cp->key());
    } else if (owner.startsWith(QLatin1String("popup"))) {
        m_tips.select(cp->key());
    }
}

void ReadingWindow::controlPointActivated(cControlPoint* cp)
{
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!cp)
        return;
    // The point goes with its owner: what it stands for is taken before the owner is asked about.
    const QString owner = cp->kind();
    const QString key = cp->key();
    const QString number = cp->tagField(1);
    const QString question = QStringLiteral("确实要删除此部件吗？");
    // The composition is taken again after the question: the pane may show another picture by then.
    if (owner == QLatin1String("imageText")) {
        if (en && askMsgBox(question, 4, QString(), -1, this) == 6 && (en = engineOf(m_cmedia.get())))
            en->removeITBox(number.trimmed().toInt());
    } else if (owner == QLatin1String("decorator")) {
        if (en && askMsgBox(question, 4, QString(), -1, this) == 6 && (en = engineOf(m_cmedia.get())))
            en->removeBM(key);
    } else if (owner.startsWith(QLatin1String("popup"))) {
        m_tips.remove(key);
    }
}

void ReadingWindow::canvasDrop(const QMimeData* data, int& effect)
{
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    if (!data || !cm) {
        effect = ucCanvasModel::DropRefused;
        return;
    }
    if (data->hasImage()) {
        const QImage img = qvariant_cast<QImage>(data->imageData());
        if (!img.isNull()) {
            cm->setCanvasPicture(img);
            return;
        }
    }
    if (data->hasUrls()) {
        // The first file of the list, read as a picture.
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            coffrel::PictureReader reader(urls.first().toLocalFile());
            const QImage img = reader.read();
            if (img.isNull()) {
                Dialogs::msgBox(reader.errorString(), vbOKOnly);
                return;
            }
            cm->setCanvasPicture(img);
            return;
        }
    }
    effect = ucCanvasModel::DropRefused;
}

void ReadingWindow::explainAtCursor(const QPoint& mouse)
{
    if (!m_rt1)
        return;
    Mod解释::openOnce();
    if (!Mod解释::isDictionaryOpen())
        return;
    QString word = m_rt1->textCursor().selectedText();
    if (word.isEmpty())
        word = Mod解释::wordAtCaret(m_rt1->toPlainText(), m_rt1->textCursor().position());
    const QString answer = Mod解释::explainPicked(word);
    if (annotationMode == 1) {
        m_rt1->setToolTip(answer);
        if (!answer.isEmpty())
            QToolTip::showText(m_rt1->viewport()->mapToGlobal(mouse), answer, m_rt1);
        return;
    }
    m_rt1->setToolTip(QString());
    if (!m_frame1 || !m_text2)
        return;
    if (answer.isEmpty()) {
        m_frame1->hide();
        return;
    }
    m_text2->setPlainText(answer);
    const QPoint container = m_rt1->viewport()->mapTo(this, QPoint(0, 0));
    m_frame1->move(Mod解释::framePosition(mouse, container, m_frame1->size(), width()));
    m_frame1->show();
    m_frame1->raise();
}

bool ReadingWindow::textKey(int key, Qt::KeyboardModifiers mods)
{
    if (mods & Qt::ControlModifier) {
        const char* menuKey = nullptr;
        switch (key) {
            case Qt::Key_A: menuKey = "全选"; break;
            case Qt::Key_B: menuKey = "背景图块"; break;
            case Qt::Key_C: menuKey = "复制"; break;
            case Qt::Key_D: menuKey = "删除选定"; break;
            case Qt::Key_S: menuKey = "存到文件"; break;
            case Qt::Key_V: menuKey = "粘贴"; break;
            case Qt::Key_F:
                findText(m_rt1);
                return true;
            default: break;
        }
        if (menuKey) {
            dispatchMenuCommand(textSet, QString::fromUtf8(menuKey), 0);
            return true;
        }
    }
    switch (key) {
        case Qt::Key_Up: scrollLineUp(m_rt1); return true;
        case Qt::Key_Down: scrollLineDown(m_rt1); return true;
        case Qt::Key_PageUp: scrollPageUp(m_rt1); return true;
        case Qt::Key_PageDown: scrollPageDown(m_rt1); return true;
        default: break;
    }
    // Editing keys reach an editable pane; nothing else acts on a key down.
    return !textEditable();
}

bool ReadingWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Only the events below are ours, and none of them comes while a watched widget is being destroyed:
    // before one of them, nothing but the identities is looked at.
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
        return QDialog::eventFilter(watched, e);
    if (type == QEvent::MouseButtonRelease && watched && watched->objectName() == QLatin1String("Label1") &&
        m_frame1 && watched->parent() == m_frame1) {
        m_frame1->hide();
        return true;
    }
    const bool onText = watched && watched == m_rt1Watched.data();
    const bool onTextViewport = watched && watched == m_rt1ViewportWatched.data();
    if ((onText || onTextViewport) && m_rt1) {
        if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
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
            const int d = static_cast<QWheelEvent*>(e)->angleDelta().y();
            if (d < 0)
                scrollLineDown(m_rt1);
            else if (d > 0)
                scrollLineUp(m_rt1);
            return true;
        }
    }
    if (watched && watched == m_canvasWatched.data() && type == QEvent::Wheel && m_canvas) {
        const int d = static_cast<QWheelEvent*>(e)->angleDelta().y();
        if (d != 0 && m_canvas->isVisible())
            wheelStepTree(d);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// ---- picture and text commands --------------------------------------------------------------------------

void ReadingWindow::stepZoom(int delta)
{
    const double next = stepZoomRatio(m_zoomRatio, delta);
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!en || !en->isLoaded()) {
        m_zoomRatio = next;
        return;
    }
    // The engine's reference diagonal shrinks as the picture grows: at ratio r it is (diagonal at 1) / r.
    const double atOne = en->picDiagonal() * m_zoomRatio;
    const double target = atOne / next;
    m_zoomRatio = next;
    m_cmedia->mimgSizer()->zoom(target - en->picDiagonal());
    m_cmedia->mimgSizer()->refresh(false);
}

void ReadingWindow::copyPicture()
{
    if (ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setImage(cm->canvasPicture());
    }
}

void ReadingWindow::savePictureAs()
{
    const QString f =
        Dialogs::saveFileName(QStringLiteral("请选择一个新图片文件(jpg,png)"), QString(), QStringLiteral("图片 (*.jpg *.png)"));
    if (f.isEmpty())
        return;
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    if (!cm || !cm->saveAs(f.right(3).toLower(), f))
        showStatus(QStringLiteral("保存文件出错！"), 0);
}

bool ReadingWindow::writeText(const QString& path, const QString& text)
{
    QByteArray old;
    if (const std::unique_ptr<QFile> f = coffrel::fileops::openRegularFile(path))
        old = f->read(1 << 20);
    clsFilePath* fp = filePath();
    const bool utf8 = old.isEmpty() ? true : (fp && fp->binIsUTF8(old));
    const bool bom = old.startsWith("\xEF\xBB\xBF");
    QByteArray bytes = utf8 ? text.toUtf8() : toGB(text);
    if (bom)
        bytes.prepend("\xEF\xBB\xBF");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

void ReadingWindow::saveTextOnShow()
{
    // Only the file whose text the pane shows: the selection may have moved on without opening a node.
    ViewerControl* txt = m_cmedia ? m_cmedia->getControl(QStringLiteral("txt")) : nullptr;
    if (m_fileOnShow.isEmpty() || !txt || m_cmedia->currentControl() != txt) {
        showStatus(QStringLiteral("文本框中没有可保存的文件。"), 0);
        return;
    }
    if (writeText(m_fileOnShow, m_rt1->toPlainText()))
        showStatus(m_fileOnShow + QStringLiteral(" 内容被保存。"), 0);
    else
        showStatus(m_fileOnShow + QStringLiteral(" 保存失败！"), 0);
}

void ReadingWindow::saveTextAs()
{
    const QString key = selectedKey();
    const QString title = key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).completeBaseName();
    const QString ext = key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).suffix();
    const QString filter = QStringLiteral("*.") + (ext.isEmpty() ? QStringLiteral("txt") : ext);
    QString folder = m_saveFolder;
    if (folder.isEmpty()) {
        const QFileInfo w(workPath());
        folder = w.isDir() ? w.absoluteFilePath() : w.absolutePath();
    }
    const QString proposed = folder + QLatin1Char('/') + title + QLatin1Char('.') + filter;
    const QString f = Dialogs::saveFileName(QStringLiteral("选取文件名"), proposed, filter);
    if (f.isEmpty())
        return;
    // The chosen folder is where the next dialog starts; the window's root or archive stays what it was.
    m_saveFolder = QFileInfo(f).absolutePath();
    if (writeText(f, m_rt1->toPlainText()))
        showStatus(QStringLiteral("现行内容已保存到文件 ") + f, 0);
    else
        showStatus(f + QStringLiteral(" 保存失败！"), 0);
}

// ---- hand-offs ------------------------------------------------------------------------------------------

void ReadingWindow::fullView()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    const QString kind = isFolderKey(key) ? QString() : QFileInfo(m_tvw->nodeText(key)).suffix().toLower();
    if (kind.isEmpty() || !m_cmedia || !m_cmedia->showOK(kind)) {
        showStatus(QStringLiteral("本类型文档不能全屏浏览。"), 0);
        return;
    }
    const QString shown = diskFileOf(key);
    if (!QFileInfo(shown).isFile()) {
        showStatus(QStringLiteral("本类型文档不能全屏浏览。"), 0);
        return;
    }
    m_cmedia->stopVoice();
    auto* fm = new FormMedia(this);
    fm->setShowFileName(shown);
    fm->setShowFileGS(kind);
    fm->showModal();
}

bool ReadingWindow::browsePictureFolder()
{
    FolderPictureBrowser* browser = coffrel::provided<FolderPictureBrowser>();
    const QString key = selectedKey();
    if (!browser || key.isEmpty())
        return false;
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return false;
    // The folder window offers its whole working folder; an archive's extracted folder is a root of its own.
    const QString work = QDir::fromNativeSeparators(workPath());
    const QString root = !work.isEmpty() && QDir::fromNativeSeparators(folder).startsWith(work, Qt::CaseInsensitive)
                             ? work
                             : folder;
    if (m_cmedia)
        m_cmedia->stopVoice();
    const QString back = browser->browse(root, folder, file);
    if (!back.isEmpty())
        gotoPath(back, true);
    return true;
}

void ReadingWindow::showTextBook()
{
    if (!m_rt1 || !m_rt1->isVisible()) {
        showStatus(QStringLiteral("只有文本格式能够适用这种阅读模式！"), 0);
        return;
    }
    FormBookStyleText book(this);
    book.setBuffer(m_rt1->toPlainText());
    const QString key = selectedKey();
    book.setBookTitle(key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).completeBaseName());
    book.setPosition(m_rt1->textCursor().selectionStart());
    book.exec();
    QTextCursor c = m_rt1->textCursor();
    c.setPosition(std::clamp(int(book.position()), 0, int(m_rt1->document()->characterCount() - 1)));
    m_rt1->setTextCursor(c);
}

void ReadingWindow::showPictureBook()
{
    if (!m_canvas || !m_canvas->isVisible()) {
        if (textEditable())
            showStatus(QStringLiteral("只有文本格式能够适用这种阅读模式！"), 0);
        return;
    }
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return;
    FormBookStylePicture book(this);
    if (isFolderWindow()) {
        book.setBookTitle(QFileInfo(folder).fileName());
    } else {
        // The archive's pages lie on the book model of the picture books ("图片书型窗口"); an extracted
        // folder has no title of its own.
        book.setBackModelFile(viewSettings[kPictureBookRecord].bookModelFile);
    }
    book.setNrPath(folder);
    if (!file.isEmpty())
        book.setNrPositionF(file);
    book.exec();
    const QString back = book.nrPositionF();
    if (!back.isEmpty())
        gotoPath(back, true);
}

void ReadingWindow::showTextOnPictures(const QString& paneText)
{
    workspace::TextPictureWindow* window = coffrel::provided<workspace::TextPictureWindow>();
    const QString key = selectedKey();
    QString text = paneText;
    qint32 position = 0;
    if (!text.isEmpty()) {
        position = m_rt1 ? m_rt1->textCursor().selectionStart() : 0;
    } else {
        const QString path = nodePath(key);
        if (key.isEmpty() || isFolderKey(key) || !fileKinds().isTxtLiked(QFileInfo(path).suffix().toLower())) {
            showStatus(QStringLiteral("本模式只能浏览文本格式内容。"), 1);
            return;
        }
        if (clsFilePath* fp = filePath())
            text = fp->loadTxtFile(path);
    }
    if (text.isEmpty())
        return;
    if (!window) {
        showStatus(coffrel::logFailure(QStringLiteral("图像模式窗口"), QStringLiteral("无法打开")), 1);
        return;
    }
    const QString title = key.isEmpty() ? QString() : QFileInfo(nodePath(key)).completeBaseName();
    QPointer<ReadingWindow> self(this);
    window->open(text, title, position, [self](qint32 reached) {
        QTextEdit* t = self ? self->m_rt1.data() : nullptr;
        if (!t)
            return;
        // Where the reader stopped, four characters selected.
        const int end = std::max(0, t->document()->characterCount() - 1);
        QTextCursor c = t->textCursor();
        c.setPosition(std::clamp(int(reached), 0, end));
        c.setPosition(std::clamp(int(reached) + 4, 0, end), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    });
}

void ReadingWindow::showMultiPicture()
{
    workspace::MultiPictureWindow* window = coffrel::provided<workspace::MultiPictureWindow>();
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!window) {
        showStatus(coffrel::logFailure(QStringLiteral("多图组合窗口"), QStringLiteral("无法打开")), 1);
        return;
    }
    // A path that is no folder (a file, or gone) is taken as a file: its folder is listed, it comes first.
    QString folder = pathbits::justPath(nodePath(key)), first;
    if (!QFileInfo(folder).isDir()) {
        first = folder;
        folder = pathbits::justPath(QFileInfo(first).path());
    }
    const QString back = window->open(nullptr, folder, first);
    if (!back.isEmpty())
        gotoPath(back, true);
}

void ReadingWindow::show3DPictures()
{
    workspace::CubeWindow* window = coffrel::provided<workspace::CubeWindow>();
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!window) {
        showStatus(coffrel::logFailure(QStringLiteral("立体浏览窗口"), QStringLiteral("无法打开")), 1);
        return;
    }
    // Only an existing file is taken as a file: anything else is listed as the folder.
    QString folder = pathbits::justPath(nodePath(key)), first;
    if (QFileInfo(folder).isFile()) {
        first = folder;
        folder = pathbits::justPath(nodePath(m_tvw->parentKey(key)));
    }
    const QString back = window->open(nullptr, folder, first);
    if (!back.isEmpty())
        gotoPath(back, true);
}

void ReadingWindow::setDesktopWallpaperFromSelected()
{
    QString file;
    const QString key = selectedKey();
    if (!key.isEmpty())
        pictureFolderOf(key, file);
    if (file.isEmpty() || !fileKinds().isJpgLiked(QFileInfo(file).suffix().toLower())) {
        showStatus(QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"), 0);
        return;
    }
    // The picture as the picture windows show it: through the filter of their view record.
    const QImage picture = loadPictureForPart(file, 7);
    QString why = QStringLiteral("图片不能读出");
    if (picture.isNull() || !coffrel::setDesktopWallpaper(picture, &why))
        showStatus(QStringLiteral("设为桌面墙纸出错: ") + why, 0);
}

void ReadingWindow::browseThumbnails()
{
    ThumbnailPicker* picker = coffrel::provided<ThumbnailPicker>();
    const QString key = selectedKey();
    if (!picker || key.isEmpty()) {
        if (!picker)
            showStatus(coffrel::logFailure(QStringLiteral("缩略图窗口"), QStringLiteral("无法打开")), 0);
        return;
    }
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return;
    m_selectMode = 1;
    const QString chosen = picker->pickFile(QStringLiteral("浏览缩略图"), file.isEmpty() ? folder : file,
                                            [this](const QString& f) {
                                                if (m_selectMode == 1)
                                                    showInPane(f, QFileInfo(f).suffix().toLower());
                                                return true;
                                            });
    if (!chosen.isEmpty() && gotoPath(chosen, true) && m_canvas)
        m_canvas->setFocus();
}

void ReadingWindow::openRemembered()
{
    tvw2Click();
    QTextEdit* t = rt1();
    if (t && t->isVisible() && m_docPos > 0) {
        QTextCursor c = t->textCursor();
        const int end = t->document()->characterCount() - 1;
        c.setPosition(std::min(m_docPos, end));
        c.setPosition(std::min(m_docPos + 4, end), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

}  // namespace coffrel::archives
