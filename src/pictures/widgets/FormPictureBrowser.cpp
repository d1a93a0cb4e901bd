// The picture browser's frame: its controls and their layout, the position in the list, the window modes, the
// thumbnail pane's place, the window's life cycle and the two browsers over their sources. The commands and keys
// are in FormPictureBrowserCommands.cpp, what is drawn on the canvas in FormPictureBrowserDrawing.cpp.
#include "pictures/widgets/FormPictureBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "composer/PictureLayerSet.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/DrawTimers.h"
#include "drawing/LayoutFile.h"
#include "drawing/cCairoControl.h"
#include "drawing/widgets/ucCanvas.h"
#include "library/ctreebook.h"
#include "pictures/BrowserMenu.h"
#include "pictures/BrowserRules.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "pictures/widgets/FormPictureBrowserParts.h"
#include "ui/FontRecord.h"
#include "ui/MenuLook.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/cVSplitter.h"
#include "viewers/ViewerWindows.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::pictures {

using namespace browserwindow;

namespace {

// The folder's name is used here through key() by layoutDir() and loadLayout(); layoutKeyDefault()
// spells the same name inside its two paths, so a rename has to change both places.
const char* const layoutFolder = "布局配置目录";

// The parts are joined without a separator after appFolder, so appFolder has to end in one itself.
// The result ends in a slash.
QString layoutDir()
{
    return appFolder + key(layoutFolder) + QLatin1Char('/');
}

// Sets the least width that stripWidth() later adds up: text, icon with a gap of 4, and 16 for the
// edges. A text 24 wide with a 16 wide icon gives 24 + 20 + 16 = 60. It measures with the button's
// present font and icon, so both must be set before the call.
void narrowButton(QPushButton* b)
{
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    b->setMinimumWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + icon + 16);
}

}  // namespace

// ---- the window --------------------------------------------------------------------------------------------

PictureBrowserWindow::PictureBrowserWindow(bool library, std::unique_ptr<BrowserSource> source, const QString& lxName,
                                           const QString& startItem, QWidget* parent)
    : QDialog(parent), m_library(library), m_source(std::move(source))
{
    // The start values are used by the derived constructors, which call startOn() once this one
    // has finished. startOn() needs positionOfStartItem() of the derived class, and a virtual call
    // from a base constructor would not reach it.
    Q_UNUSED(lxName);
    Q_UNUSED(startItem);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("图片浏览"));
    setObjectName(m_library ? QStringLiteral("Formtree图像浏览") : QStringLiteral("Formtree图像浏览file"));
    resize(900, 620);
    setProperty("Tag", QString());
    // The folder browser takes its remembered placement before anything else is made; the library browser
    // once its menus are built.
    if (!m_library)
        formSettings(QStringLiteral("目录图片浏览窗口定位"), this, false);

    // Made before buildControls(), because the canvas handlers connected there call the engine.
    m_engine = std::make_unique<cImageResizer>();
    // The engine's decoration layer and text boxes, as in every composing window: the menu's text and
    // decoration commands act on them.
    installPictureLayers(*m_engine);
    m_popups = std::make_unique<cPopupsrf>();
    m_sceneTimer = std::make_unique<PhTimer>();
    m_gif = std::make_unique<cGif>();
    m_gif->onShowMsg = [this](const QString& text) { showPopupMessage(text); };
    buildControls();

    // mkpath() also succeeds when the folder is already there. A failure is logged and the window
    // opens all the same.
    if (!QDir().mkpath(layoutDir()))
        logFailure(QStringLiteral("--Form_Load: "), QStringLiteral("不能建立目录 ") + layoutDir());
    // The engine can take its canvas only now that buildControls() has made it, and loadLayout()
    // then fills both engine and canvas model.
    m_engine->setOwner(this);
    m_engine->setCanvas(m_canvas->model());
    loadLayout();
    // Comes after loadLayout(), so the folder browser starts with stretching on whatever the
    // layout left in the engine, and before buildMenu(), which copies the engine's state into the
    // menu's check mark.
    if (!m_library)
        m_engine->setStretch(true);
    m_popups->init(m_canvas->model());
    m_tips = std::make_unique<Cscrollinfo>();
    m_tips->stopit();

    // The picture commands every picture window shares.
    if (auto* makers = provided<PictureMenuProcessors>()) {
        // Both the provider and what it makes may be null; m_proc then stays empty and the window
        // opens without these commands.
        m_proc = makers->make();
        if (m_proc) {
            cImageResizer* e = m_engine.get();
            m_proc->init(m_canvas->model(), e);
            m_proc->showMsg = [this](const QString& m) { showPopupMessage(m); };
            // Code 1 goes through positionChanged(), so title, picture and thumbnail mark are all
            // renewed; 2 has the engine refresh the picture it holds; 3 only redraws the canvas.
            // Other codes do nothing.
            m_proc->wandUpdate = [this](int what) {
                if (what == 1)
                    positionChanged();
                else if (what == 2)
                    m_engine->refresh(false);
                else if (what == 3)
                    m_canvas->model()->redraw(false);
            };
        }
    }
    // Needs the engine's final stretch setting, so it follows loadLayout() and the folder
    // browser's override.
    buildMenu();
    if (m_library)
        formSettings(QStringLiteral("图片浏览窗口定位"), this, false);
    // Taken after the remembered placement was applied. zoomWindow() scales from this size, and
    // applyAutoSize() returns to it when the automatic size is switched off.
    m_savedSize = size();

    // A valid m_fullSize replaces the size of one report and is then cleared. With m_fullSize at
    // 4000x3000, a report of 1000x750 is kept and shown as 4000x3000, and the next report counts
    // as it comes. fitWindowToPicture() works from the m_pictureSize stored here.
    connect(m_engine.get(), &cImageResizer::reportSize, this, [this](qint32 w, qint32 h) {
        if (m_fullSize.isValid()) {
            w = m_fullSize.width();
            h = m_fullSize.height();
            m_fullSize = QSize();
        }
        m_pictureSize = QSize(w, h);
        m_canvas->setToolTip(m_shownTitle + QStringLiteral("(%1x%2)").arg(w).arg(h));
    });
    connect(m_sceneTimer.get(), &PhTimer::RenderUpdatedScene, this, [this](double dt, double) { sceneTick(dt); });
    connect(m_popups.get(), &cPopupsrf::showMsg, this,
            [](const QString& m) { Dialogs::msgBox(m, vbOKOnly, QString()); });
    // The signal passes x and y by reference; this handler only reads them and keeps the last
    // popup position.
    connect(m_popups.get(), &cPopupsrf::positionChanged, this, [this](const QString&, double& x, double& y) {
        m_popupX = x;
        m_popupY = y;
    });
    // When a slide show ends, the picture at the browser's own position comes back on the canvas.
    // The destructor and saveOnClose() clear this callback before they stop the show, so that it
    // cannot draw into a closing window.
    m_slides.ended = [this] { showPictureAt(m_currIndex); };
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { clockTick(); });
    m_clock.start();
}

// Repeats part of saveOnClose(), since a window can be destroyed without having been closed. The
// callback goes first, then whatever ticks or plays is stopped while the canvas and the engine
// still exist; members would otherwise be destroyed in the reverse order of their declaration,
// with timers possibly still running.
PictureBrowserWindow::~PictureBrowserWindow()
{
    m_slides.ended = nullptr;
    m_slides.stop();
    m_clock.stop();
    if (m_gif)
        m_gif->stopShow();
    m_gif.reset();
    if (m_sceneTimer)
        m_sceneTimer->stop();
    m_kenBurns.reset();
    if (m_engine)
        m_engine->setShowMode(999);
}

// Runs once, from the constructor. The strip comes first, then the thumbnail pane with its bar,
// then the picture area, and last the splitter and the background painter, which are bound to the
// widgets made before them. resizeEvent() uses m_splitter and relayout() uses m_back without a
// null check, so neither may run before this has finished.
void PictureBrowserWindow::buildControls()
{
    m_strip = new QWidget(this);
    m_strip->setAutoFillBackground(true);
    QPalette pal = m_strip->palette();
    pal.setColor(QPalette::Window, m_library ? QColor(0xC0, 0xFF, 0xFF) : QColor(0x80, 0xFF, 0xFF));
    m_strip->setPalette(pal);
    auto* rows = new QVBoxLayout(m_strip);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    m_stripRows[0] = new QHBoxLayout;
    m_stripRows[1] = new QHBoxLayout;
    for (QHBoxLayout* r : m_stripRows) {
        r->setSpacing(4);
        rows->addLayout(r);
    }
    m_typeLabel = new QLabel(m_library ? QStringLiteral("类型") : QStringLiteral("目录"), m_strip);
    m_typeBox = new QComboBox(m_strip);
    m_typeBox->setMinimumWidth(150);
    m_typeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_position = new QScrollBar(Qt::Horizontal, m_strip);
    // The range 0 to 0 stands for an empty list; chooseTypeSteps() sets 1 to n for a filled one,
    // so positions count from 1.
    m_position->setRange(0, 0);
    m_position->setMinimumWidth(150);
    m_speed = new QSlider(Qt::Horizontal, m_strip);
    m_speed->setRange(0, 30);
    m_speed->setSingleStep(1);
    m_speed->setPageStep(3);
    m_speed->setValue(3);
    m_speed->setToolTip(QStringLiteral("循环播放速度"));
    m_speed->setMinimumWidth(kSliderWidth);
    m_speed->setMaximumWidth(110);
    m_menuButton = new QPushButton(QStringLiteral("菜单"), m_strip);
    m_thumbCheck = new QCheckBox(QStringLiteral("缩略图"), m_strip);
    m_stopButton = new QPushButton(QStringLiteral("停演"), m_strip);
    m_wallButton = new QPushButton(QStringLiteral("背景壁纸"), m_strip);
    m_thumbSize = new QSlider(Qt::Horizontal, m_strip);
    m_thumbSize->setRange(16, 200);
    m_thumbSize->setPageStep(5);
    m_thumbSize->setValue(70);
    m_thumbSize->setToolTip(QStringLiteral("缩略图尺寸"));
    m_thumbSize->setMinimumWidth(kSliderWidth);
    m_thumbSize->setMaximumWidth(110);
    m_exitButton = new QPushButton(QStringLiteral("退出"), m_strip);
    // The window's fonts: 微软雅黑 10.5 for the window, 9 for the strip's buttons and label, 新宋体 9 for the list.
    applyFontRecord(this, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 10.5f});
    // These follow the window's own font, which child widgets inherit, so that the smaller size
    // wins. They also have to come before narrowButton(), which measures the text in the font set
    // here.
    for (QWidget* w : std::initializer_list<QWidget*>{m_typeLabel, m_menuButton, m_thumbCheck, m_stopButton,
                                                      m_wallButton, m_exitButton})
        applyFontRecord(w, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 9});
    applyFontRecord(m_typeBox, FontRecord{.name = QStringLiteral("新宋体"), .size = 9});
    // Icons from the desktop's theme, as the main window's.
    m_menuButton->setIcon(QIcon::fromTheme(QStringLiteral("open-menu")));
    m_stopButton->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-stop")));
    m_wallButton->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")));
    m_exitButton->setIcon(QIcon::fromTheme(QStringLiteral("application-exit")));
    // Enter belongs to the browser's keys, not to a default button. The buttons are as narrow as their text
    // and icon allow (the style's wider least width is a dialog button's).
    for (QPushButton* b : {m_menuButton, m_stopButton, m_wallButton, m_exitButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        narrowButton(b);
    }
    // Each pair is a control and its stretch factor, in strip order. kSecondRowStart is an index
    // into this list, so inserting or removing an entry before that index changes where
    // arrangeStrip() breaks the strip into two rows.
    m_stripItems = {{m_typeLabel, 0}, {m_typeBox, 2}, {m_position, 3}, {m_speed, 1},
                    {m_menuButton, 0}, {m_thumbCheck, 0}, {m_stopButton, 0}, {m_wallButton, 0}, {m_thumbSize, 1}};
    // m_compressButton is made for the folder browser alone, so code that touches it has to test
    // it first, as the connection further down does.
    if (!m_library) {
        // The folder browser re-compresses the jpg pictures of a folder the user picks.
        m_compressButton = new QPushButton(QStringLiteral("jpg压缩"), m_strip);
        m_compressButton->setAutoDefault(false);
        applyFontRecord(m_compressButton, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 9});
        narrowButton(m_compressButton);
        m_stripItems.append({m_compressButton, 0});
    }
    m_stripItems.append({m_exitButton, 0});
    // Puts the controls into the rows for the first time; until then they belong to the strip but
    // to no layout. It needs the complete m_stripItems, the exit button included.
    arrangeStrip(width());

    // The thumbnail pane on the left, the splitter bar, and the picture area on the right.
    m_thumbPane = new QWidget(this);
    m_thumbPane->setObjectName(QStringLiteral("PicThumb"));
    m_thumbCanvas = new ucCanvas(m_thumbPane);
    m_thumbBar = new QScrollBar(Qt::Vertical, m_thumbPane);
    m_thumbBar->setRange(0, 0);
    m_splitBar = new QFrame(this);
    m_splitBar->setAutoFillBackground(true);
    QPalette bp = m_splitBar->palette();
    bp.setColor(QPalette::Window, m_library ? QColor(0x00, 0x00, 0xFF) : QColor(0xC0, 0xFF, 0xFF));
    m_splitBar->setPalette(bp);
    // Gives the pane's first width: as long as the bar has not been moved, relayout() starts the
    // picture area at 202 + 13 = 215.
    m_splitBar->setGeometry(202, 32, 13, 257);
    // Pane and bar stay hidden until the check box is set, matching the splitter, which is
    // disabled below.
    m_thumbPane->hide();
    m_splitBar->hide();
    m_thumbs = std::make_unique<CthumbCairo>();
    ucCanvasModel* tm = m_thumbCanvas->model();
    tm->setBackBorderWidth(0);
    tm->setBackFillKind(ucCanvasModel::FillLinearRandom);
    tm->applyBackSettings(false);
    m_thumbCanvas->installEventFilter(this);
    connect(m_thumbs.get(), &CthumbCairo::showMsg, this, [this](const QString& m) { showPopupMessage(m); });
    // The thumbnail canvas's messages appear on the picture canvas.
    connect(tm, &ucCanvasModel::statusMessage, this, [this](const QString& m) { showPopupMessage(m); });
    // The grid reports an entry id, while the browser moves by list position, so the id is looked
    // up first; an id that is not in the present list gives no positive position and is ignored.
    // The cast holds because m_library is true exactly when the derived constructor handed in a
    // LibraryPictures.
    connect(m_thumbs.get(), &CthumbCairo::showBookID, this, [this](qint32 id) {
        const qint32 p = m_library ? static_cast<LibraryPictures&>(*m_source).positionOfId(id) : 0;
        if (p > 0)
            goTo(p);
    });
    // The folder browser's counterpart: here the thumbnail is known by its file, and the source is
    // a FolderPictures.
    connect(m_thumbs.get(), &CthumbCairo::showFileID, this, [this](const QString& f) {
        const qint32 p = m_library ? 0 : static_cast<FolderPictures&>(*m_source).positionOfFile(f);
        if (p > 0)
            goTo(p);
    });
    connect(m_thumbs.get(), &CthumbCairo::toolTipChanged, this,
            [this](const QString& t) { m_thumbCanvas->setToolTip(t); });
    // Bar and grid drive each other. The comparison stops a page the grid already shows from being
    // set again, and the two handlers below block the bar's signals while they follow the grid.
    connect(m_thumbBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != m_thumbs->currentPage())
            m_thumbs->setPage(v);
    });
    // A smaller range can clamp the bar's value, which would emit valueChanged and turn the page
    // while the grid is still reporting its new range; the blocker prevents that.
    connect(m_thumbs.get(), &CthumbCairo::pageRangeChanged, this, [this](int max) {
        const QSignalBlocker b(m_thumbBar);
        m_thumbBar->setRange(0, max);
        m_thumbBar->setSingleStep(1);
        m_thumbBar->setPageStep(1);
    });
    connect(m_thumbs.get(), &CthumbCairo::pageChanged, this, [this](int p) {
        const QSignalBlocker b(m_thumbBar);
        m_thumbBar->setValue(p);
    });

    m_area = new QWidget(this);
    m_area->setAutoFillBackground(true);
    QPalette ap = m_area->palette();
    ap.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_area->setPalette(ap);
    m_area->setAcceptDrops(m_library);
    m_canvas = new ucCanvas(m_area);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->setAcceptDrops(true);
    m_canvas->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(m_position), static_cast<QWidget*>(m_speed),
                       static_cast<QWidget*>(m_menuButton), static_cast<QWidget*>(m_area)})
        w->installEventFilter(this);

    // activated comes from the user's choice, not from setCurrentIndex(), which is why startOn()
    // calls chooseType() itself.
    connect(m_typeBox, &QComboBox::activated, this, [this](int i) { chooseType(i); });
    // m_inPosition is set while chooseTypeSteps() changes range and value, so that half-set states
    // do not load a picture.
    connect(m_position, &QScrollBar::valueChanged, this, [this] {
        if (!m_inPosition)
            positionChanged();
    });
    connect(m_speed, &QSlider::valueChanged, this, [this] { speedChanged(); });
    // The strip lies at the window's origin, so the button's coordinates are window coordinates,
    // and subtracting the area's corner makes them relative to the area. A button at (300, 2), 24
    // high, with the area at (215, 30) opens the menu at (85, -4).
    connect(m_menuButton, &QPushButton::clicked, this, [this] {
        openMenuAt(m_menuButton->x() - m_area->x(), m_menuButton->y() + m_menuButton->height() - m_area->y());
    });
    connect(m_thumbCheck, &QCheckBox::clicked, this, [this](bool on) {
        setThumbPaneVisible(on);
        m_canvas->setFocus();
    });
    // A new thumbnail size builds the grid again once the slider is let go (or moved by a key or a click).
    connect(m_thumbSize, &QSlider::valueChanged, this, [this] {
        if (!m_thumbSize->isSliderDown())
            refreshThumbGrid();
    });
    connect(m_thumbSize, &QSlider::sliderReleased, this, [this] { refreshThumbGrid(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stopShows(); });
    connect(m_wallButton, &QPushButton::clicked, this, [this] { backgroundButton(); });
    connect(m_exitButton, &QPushButton::clicked, this, [this] { exitWindow(); });
    if (m_compressButton)
        connect(m_compressButton, &QPushButton::clicked, this, [this] { compressJpegFolder(); });

    ucCanvasModel* model = m_canvas->model();
    // The background asks for wallpaper pictures by id (-999: any of the skin library's).
    model->providers().pictureData = [](int id) {
        qint32 i = id == -999 ? randomWallPaperId() : id;
        QByteArray bytes;
        loadWallPaperData(i, bytes, false);
        return bytes;
    };
    connect(model, &ucCanvasModel::drawRequest, this, [this](cCairoContext*) {
        // The folder browser paints only while its canvas is visible.
        if (!m_library && !m_canvas->isVisible())
            return;
        if (m_engine->isLoaded())
            m_engine->draw(nullptr, true, true);
    });
    connect(model, &ucCanvasModel::refreshRequest, this, [this] { m_engine->refresh(false); });
    connect(model, &ucCanvasModel::mouseDownAt, this,
            [this](int button, int, double x, double y) { canvasMouse(button, x, y); });
    connect(model, &ucCanvasModel::doubleClicked, this, [this] { canvasDoubleClick(); });
    connect(model, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) { pointDown(cp); });
    connect(model, &ucCanvasModel::cpDoubleClicked, this, [this](cControlPoint* cp) { pointDoubleClick(cp); });
    connect(model, &ucCanvasModel::dataDropped, this,
            [this](const QMimeData* data, int& effect, int, int, double, double) { effect = dropData(data); });
    connect(model, &ucCanvasModel::statusMessage, this, [this](const QString& m) { showPopupMessage(m); });
    connect(model, &ucCanvasModel::cpMouseMove, this,
            [this](cControlPoint* cp, int, int, double, double) { pointHover(cp); });
    // The folder browser shows the control points again after a click on its canvas.
    if (!m_library)
        connect(model, &ucCanvasModel::mouseUpAt, this, [this](int button, int, double, double) {
            if (button == ucCanvasModel::LeftButton)
                m_canvas->model()->redraw(true);
        });
    m_area->installEventFilter(this);

    m_splitter = std::make_unique<cVSplitter>();
    m_splitter->SetControls(this, m_thumbPane, m_area, m_splitBar);
    m_splitter->setTrackSplit(false);
    // With the splitter off, resizeEvent() lays the window out; with it on, the splitter does so
    // through formResize. setThumbPaneVisible() and showThumbPaneAsChecked() switch between the
    // two.
    m_splitter->setEnable(false);
    m_splitter->setTOp(m_strip->sizeHint().height());
    // This is the layout's way in while the thumbnail pane is open. The splitter may also place
    // the panes during a relayout(), and the m_inLayout flag there ends such a nested call.
    connect(m_splitter.get(), &cVSplitterCore::formResize, this, [this](QWidget* w) {
        if (w == this)
            relayout();
    });

    // The picture area's background painter.
    m_back = std::make_unique<cCairoControl>();
    initBackground();
    // Connected after initBackground(), so signals sent during that setup do not reach these
    // handlers.
    connect(m_back.get(), &cCairoControl::RefreshContents, this, [this] { redrawBack(); });
    connect(m_back.get(), &cCairoControl::showMsg, this, [this](const QString& m) { showPopupMessage(m); });
    // copy() gives the area pixels of its own, independent of the painter's surface, which later
    // refreshes draw into again. A missing surface, or a painter that is not ready, leaves the
    // area's present picture.
    connect(m_back.get(), &cCairoControl::refreshed, this, [this] {
        const SurfacePtr s = m_back->backSrf();
        if (s && m_back->ready())
            setWidgetPicture(m_area, s->image().copy());
    });
}

// The line begins with the window title of that moment, which positionChanged() sets to the
// caption of the picture being browsed, so the log tells where the failure happened.
void PictureBrowserWindow::logFailure(const QString& handler, const QString& why) const
{
    writeLog(windowTitle() + handler + why);
}

// The menu's check marks are the window's record of its modes: full screen, full window, automatic
// size, shape and staying on top are read back with isMenuChecked(), with no separate flags. The
// stretch setting lives in the engine too, so its mark is set from there to start equal.
void PictureBrowserWindow::buildMenu()
{
    m_menu = newPopupMenu(this);
    Modmenus::setPopupMenuStyle(m_menu.get());
    Modmenus::buildFullPictureMenu(m_menu.get());
    setMenuCheck(key("图片适合窗口"), m_engine->stretch());
}

// Each browser has a settings entry of its own, and setting is a reference into the settings, not
// a copy. An empty path is never passed to the loader; an empty path or a failed load puts the
// canvas back to its defaults and resets the engine, so that a half-read layout does not remain.
void PictureBrowserWindow::loadLayout()
{
    QString& setting = systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull);
    m_layoutFile = filePath()->justToAppPath(setting, key(layoutFolder) + QLatin1Char('\\'));
    if (m_layoutFile.isEmpty() || !modCairo::loadLayoutFile(m_layoutFile, m_engine.get(), m_canvas->model())) {
        m_canvas->model()->resetToDefault();
        m_engine->resetMPMToZero();
    }
}

// Names the file saveOnClose() writes to when the layout file in use does not exist. The two
// browsers have different files, so neither overwrites the other's layout.
QString PictureBrowserWindow::layoutKeyDefault() const
{
    return appFolder +
           (m_library ? QStringLiteral("布局配置目录/全屏模式配置11.cfg") : QStringLiteral("布局配置目录/全屏模式配置1.cfg"));
}

// Has to run after the base constructor, from the derived one. chooseType() already shows the
// source's own current position; the start item then moves the list only if it is found, so an
// unknown item leaves that position standing.
void PictureBrowserWindow::startOn(const QString& lxName, const QString& startItem)
{
    m_types = m_source->types();
    m_typeBox->clear();
    for (const TypeItem& t : m_types)
        m_typeBox->addItem(t.text);
    if (m_types.isEmpty())
        return;
    // Without a name to start on, the first item; a name found nowhere leaves the list unchosen.
    const int i = lxName.isEmpty() ? 0 : m_source->typeIndexOf(m_types, lxName);
    if (i < 0) {
        // A combo box selects its first entry by itself when it is filled, so the unchosen state
        // has to be set explicitly.
        m_typeBox->setCurrentIndex(-1);
        return;
    }
    m_typeBox->setCurrentIndex(i);
    chooseType(i);
    const qint32 pos = positionOfStartItem(startItem);
    if (pos > 0)
        goTo(pos);
}

QStringList PictureBrowserWindow::typeTexts() const
{
    QStringList out;
    for (const TypeItem& t : m_types)
        out << t.text;
    return out;
}

// Called from a signal handler and from startOn(); it keeps exceptions out of Qt's event delivery
// and out of the constructor.
void PictureBrowserWindow::chooseType(int index)
{
    try {
        chooseTypeSteps(index);
    } catch (const std::exception& x) {
        // The steps may have thrown with the flag still set, and the position bar would then
        // ignore every later move.
        m_inPosition = false;
        logFailure(QStringLiteral("--Combo1_Click: "), QString::fromUtf8(x.what()));
    }
}

void PictureBrowserWindow::chooseTypeSteps(int index)
{
    if (index < 0 || index >= m_types.size())
        return;
    // A refused type ends here, before the position bar or m_currIndex is touched, so both keep
    // their former values.
    if (!m_source->choose(m_types[index])) {
        Dialogs::msgBox(QStringLiteral("口令不正确或操作取消!"), vbCritical, QStringLiteral("提示"));
        return;
    }
    // A list that could not be read is empty; the log says why.
    if (!m_source->lastError().isEmpty())
        logFailure(QStringLiteral("--Combo1_Click: "), m_source->lastError());
    const qint32 n = m_source->count();
    // Changing range and value would emit valueChanged, possibly twice and with the old value in
    // the new range. The handler is therefore held off, and positionChanged() is called once
    // below. That call is also needed when the value stays the same, for instance 1 in both lists,
    // because the bar then emits nothing.
    m_inPosition = true;
    // An empty list sets position 0 and returns without calling positionChanged(); only the
    // thumbnail grid is built again, once the window has been shown.
    if (n <= 0) {
        m_position->setRange(0, 0);
        m_currIndex = 0;
        m_inPosition = false;
        if (m_thumbReady)
            refreshThumbGrid();
        return;
    }
    m_position->setRange(1, n);
    m_position->setSingleStep(1);
    m_position->setPageStep(10);
    // The list opens at the source's current item: with 40 pictures and a current position of 12
    // the bar goes to 12, while a position of 0 or less becomes 1.
    const qint32 pos = m_source->positionOfCurrent();
    m_position->setValue(pos > 0 ? pos : 1);
    m_inPosition = false;
    positionChanged();
    if (m_thumbReady)
        refreshThumbGrid();
}

// Returns whether n is a position of the list, not whether the picture changed. In a list of 40,
// goTo(41) is false and goTo() to the present position is true without loading again. Otherwise
// setValue() emits valueChanged, which runs positionChanged(), so callers need not show the
// picture themselves.
bool PictureBrowserWindow::goTo(qint32 n)
{
    if (m_source->count() <= 0 || n < m_position->minimum() || n > m_position->maximum())
        return false;
    if (n == m_position->value())
        return true;
    m_position->setValue(n);
    return true;
}

// The qualifier pictures:: is needed, since the member hides the free function of the same name. A
// random number is drawn on each call, whatever the direction.
qint32 PictureBrowserWindow::nextPictureIndex(int direction) const
{
    return pictures::nextPictureIndex(direction, m_position->value(), m_position->minimum(), m_position->maximum(),
                                      appRandom().next());
}

// The one path that brings title, picture, window size and thumbnail mark in line with the bar.
// m_currIndex is set first, since later layouts show the picture from it, and the picture is shown
// before the window is fitted, because the fit uses the size the engine reported. In the full
// modes the title is left alone.
void PictureBrowserWindow::positionChanged()
{
    m_currIndex = m_position->value();
    if (!isMenuChecked(key("全屏幕显示")) && !isMenuChecked(key("全窗口显示")))
        setWindowTitle(browseCaption(m_currIndex, m_position->maximum()));
    showPictureAt(m_currIndex);
    if (isMenuChecked(key("窗口自动大小显示")))
        fitWindowToPicture();
    markThumbnail();
}

// ---- window modes ------------------------------------------------------------------------------------------

int PictureBrowserWindow::stripWidth(int from, int to) const
{
    // Adds the least widths of the controls from the first index up to, but not including, the
    // second, with spacing between them and the strip's margins. Three controls of 50, 150 and 150
    // give 350 + 2 x 4 + 4 + 4 = 366. The first row's spacing serves for both rows, as they are
    // set alike.
    int w = 0;
    for (int i = from; i < to; ++i) {
        // The least width a layout gives it: its own minimum when it has one, else the one it hints.
        const QWidget* c = m_stripItems[i].first;
        w += (c->minimumWidth() > 0 ? c->minimumWidth() : c->minimumSizeHint().width()) +
             (i > from ? m_stripRows[0]->spacing() : 0);
    }
    const QMargins m = m_strip->layout()->contentsMargins();
    return w + m.left() + m.right();
}

// Returns true only when the number of rows changed, which tells relayout() that the strip's
// height may have changed too.
bool PictureBrowserWindow::arrangeStrip(int width)
{
    // One row where the controls fit at their least; else the list, its position and the show speed above,
    // the buttons and the thumbnail size below.
    const int n = int(m_stripItems.size());
    const int rows = width >= stripWidth(0, n) ? 1 : 2;
    // Resizing comes through here again and again; as long as the number of rows holds, the
    // layouts are left untouched.
    if (rows == m_stripRowCount)
        return false;
    m_stripRowCount = rows;
    // takeAt() hands the layout item to the caller, so it has to be deleted here. That frees the
    // item or the stretch, not the control, which still belongs to the strip and is added again
    // below.
    for (QHBoxLayout* r : m_stripRows)
        while (QLayoutItem* it = r->takeAt(0))
            delete it;
    for (int i = 0; i < n; ++i)
        m_stripRows[rows == 2 && i >= kSecondRowStart ? 1 : 0]->addWidget(m_stripItems[i].first,
                                                                          m_stripItems[i].second);
    if (rows == 2)
        m_stripRows[1]->addStretch(1);
    // Narrower than two rows take, the window cannot become: nothing in the strip ever lies over another.
    setMinimumWidth(std::max(stripWidth(0, kSecondRowStart), stripWidth(kSecondRowStart, n)));
    // relayout() asks for the strip's size hint right after this; without the invalidation it
    // could get the height of the old arrangement.
    m_strip->layout()->invalidate();
    return true;
}

// Places everything in the window and then shows the picture again for the new size. It may be
// called at any time after construction: a minimised window is skipped, and calls made while the
// panes are being placed return at once.
void PictureBrowserWindow::relayout()
{
    if (isMinimized())
        return;
    if (m_inLayout)
        return;
    m_inLayout = true;
    // In either full mode the strip and the thumbnail pane take no room, and the picture area
    // covers the whole window.
    const bool bare = isMenuChecked(key("全屏幕显示")) || isMenuChecked(key("全窗口显示"));
    // The strip in one row or two, as the width allows; beside the thumbnail pane the splitter starts below it.
    if (arrangeStrip(width()) && m_splitter && m_splitter->enable())
        m_splitter->setTOp(m_strip->sizeHint().height());
    const int strip = m_strip->sizeHint().height();
    const int top = bare ? 0 : strip;
    m_strip->setGeometry(0, 0, width(), strip);
    // Beside the thumbnail pane the picture area starts right of the splitter bar.
    const int left = !bare && thumbPaneShown() ? m_splitBar->x() + m_splitBar->width() : 0;
    // At least 1 x 1, since the pane and bar may be wider than the window, or the strip higher
    // than it.
    m_area->setGeometry(left, top, std::max(1, width() - left), std::max(1, height() - top));
    // The canvas fills the area; the background painter, bound to the area's size again, paints it and puts
    // the canvas inside the reading-mode margins when that mode is on.
    m_canvas->setGeometry(0, 0, m_area->width(), m_area->height());
    // An old error has to be cleared first, because lastError() is read right after resize() to
    // learn whether that very call failed.
    m_back->clearError();
    m_back->resize(m_area->width(), m_area->height());
    if (!m_back->lastError().isEmpty()) {
        // The painter could not be bound to the area: the layout ends here.
        m_inLayout = false;
        logFailure(QStringLiteral("--setPicSize: "), m_back->lastError());
        return;
    }
    // Compared after the background painter has run, as it may have moved the canvas inside its
    // margins; the model is resized only if its size does not already match.
    ucCanvasModel* model = m_canvas->model();
    if (model->canvasWidth() != m_canvas->width() || model->canvasHeight() != m_canvas->height())
        model->resize(std::max(1, m_canvas->width()), std::max(1, m_canvas->height()));
    placeThumbPane();
    // Ends the guarded part: the steps below no longer place the panes. The early return above has
    // to clear the flag as well, or no later layout would run.
    m_inLayout = false;
    // The decoration layer is bound to the canvas's control points and size, so it is set up again
    // whenever the size may have changed; the popups follow for the same reason.
    if (auto* d = m_engine->decoratePics())
        d->init(model->controlPoints(), model->canvasWidth(), model->canvasHeight(), QString(), nullptr);
    m_popups->init(model);
    // A mask has a fixed size. The rectangle set by applyShape() would cut off a window that has
    // grown, so it is removed here, and the ellipse is computed again for the present size.
    if (m_shapeApplied) {
        if (m_shapeRect)
            clearMask();
        else
            setMask(QRegion(ellipseShapeRect(size()), QRegion::Ellipse));
    }
    // Layouts before the first show only place the widgets; showEvent() sets the flag and brings
    // up the first picture.
    if (m_activated)
        showPictureAt(m_currIndex);
}

void PictureBrowserWindow::applyTopMost()
{
    // Changing a window flag hides a visible window, so it has to be shown, activated and given
    // its keyboard focus again.
    setWindowFlag(Qt::WindowStaysOnTopHint, isMenuChecked(key("本窗口总在最前面")));
    show();
    activateWindow();
    m_canvas->setFocus();
}

// Does nothing until a picture size has been reported. The resize runs relayout(), which shows the
// picture again but does not call this method, so fitting cannot go round in a circle.
void PictureBrowserWindow::fitWindowToPicture()
{
    if (m_pictureSize.isEmpty())
        return;
    // The picture's size, with the strip above it, as far as the screen takes it (frame included).
    resizeWithinScreen(this, QSize(m_pictureSize.width(), m_pictureSize.height() +
                                                              (isMenuChecked(key("全窗口显示")) ? 0 : m_strip->sizeHint().height())));
    centreOnScreen(this);
}

// Automatic size and stretching exclude each other: the window follows the picture, or the picture
// follows the window. Each branch therefore sets both the menu mark and the engine's stretch.
void PictureBrowserWindow::applyAutoSize()
{
    if (isMenuChecked(key("窗口自动大小显示"))) {
        // Remembered before the window is fitted, so that the other branch can give this size
        // back.
        m_savedSize = size();
        setMenuCheck(key("图片适合窗口"), false);
        m_engine->setStretch(false);
        // With stretching off, this shows the picture again first, and the window is then fitted
        // to the size reported for it.
        relayout();
        fitWindowToPicture();
    } else {
        setMenuCheck(key("图片适合窗口"), true);
        m_engine->setStretch(true);
        resizeWithinScreen(this, m_savedSize);
        centreOnScreen(this);
        relayout();
    }
}

void PictureBrowserWindow::applyFitToWindow()
{
    m_engine->setStretch(isMenuChecked(key("图片适合窗口")));
    showPictureAt(m_currIndex);
}

// Steps multiply, so one up and one down do not cancel: 1.0 becomes 1.1 and then 0.99. A step of 0
// counts as down.
void PictureBrowserWindow::zoomPicture(int step)
{
    m_engine->setZoomRatio(m_engine->zoomRatio() * (step > 0 ? 1.1 : 0.9));
    m_engine->refresh(false);
}

// The checked menu entry means the ellipse, the unchecked one the rectangle. m_shapeApplied stays
// set from the first call on and tells relayout() and zoomWindow() that there is a mask to keep
// up.
void PictureBrowserWindow::applyShape()
{
    m_shapeApplied = true;
    m_shapeRect = !isMenuChecked(key("改变窗口样式"));
    // The mask counts from the client origin: the shape lies on the client area under any frame.
    if (m_shapeRect)
        setMask(QRegion(rect()));
    else
        setMask(QRegion(ellipseShapeRect(size()), QRegion::Ellipse));
}

// The percentage applies to m_savedSize, which moves along with each call. From 900 x 620, +10
// gives 990 x 682 and a second +10 gives 1089 x 750, if the screen is large enough.
void PictureBrowserWindow::zoomWindow(double percent)
{
    const QSize wanted(int(std::lround(m_savedSize.width() * (1 + percent / 100))),
                       int(std::lround(m_savedSize.height() * (1 + percent / 100))));
    // No larger than the screen; the size kept stops there too, so that E shrinks the window at once.
    m_savedSize = wanted.boundedTo(largestClientSize(this));
    // A false answer means the window could not take the wanted size, and the user is told so on
    // the canvas.
    if (!resizeWithinScreen(this, wanted))
        showPopupMessage(windowAtScreenSizeText());
    if (m_shapeApplied)
        applyShape();
}

// Only the strip is hidden or shown; the picture area and its canvas stay visible in every mode.
void PictureBrowserWindow::setControlsVisible(bool visible)
{
    m_strip->setVisible(visible);
    m_area->show();
    m_canvas->show();
}

// Acts on the menu mark, which has to be set before the call. Strip, pane and frame also depend on
// the full-screen mark, so switching one full mode off while the other is on does not bring them
// back.
void PictureBrowserWindow::applyFullWindow()
{
    const bool on = isMenuChecked(key("全窗口显示"));
    const QString title = windowTitle();
    setControlsVisible(!on && !isMenuChecked(key("全屏幕显示")));
    showThumbPaneAsChecked(!on && !isMenuChecked(key("全屏幕显示")));
    // Changing the frame flag hides the window, so the former visibility is kept to decide whether
    // to show it again. A window not yet shown stays hidden, and the title is set anew after the
    // change.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, on || isMenuChecked(key("全屏幕显示")));
    setWindowTitle(title);
    if (wasVisible)
        show();
    relayout();
    m_canvas->setFocus();
}

void PictureBrowserWindow::applyFullScreen()
{
    const bool on = isMenuChecked(key("全屏幕显示"));
    setControlsVisible(!on && !isMenuChecked(key("全窗口显示")));
    showThumbPaneAsChecked(!on && !isMenuChecked(key("全窗口显示")));
    if (on)
        showFullScreen();
    else if (isVisible())
        showNormal();
    relayout();
    m_canvas->setFocus();
}

// The mark is toggled first, since the apply method takes the new state from the menu and not from
// an argument.
void PictureBrowserWindow::flipMode(const char* mark, void (PictureBrowserWindow::*apply)())
{
    toggleMenuCheck(key(mark));
    (this->*apply)();
}

// With both modes on, clearing full screen first still leaves strip and pane hidden, because the
// full-window mark is set; the second step then brings them back. Each mark is cleared before its
// apply method reads it.
void PictureBrowserWindow::leaveFullModes()
{
    if (isMenuChecked(key("全屏幕显示"))) {
        setMenuCheck(key("全屏幕显示"), false);
        applyFullScreen();
    }
    if (isMenuChecked(key("全窗口显示"))) {
        setMenuCheck(key("全窗口显示"), false);
        applyFullWindow();
    }
}

// ---- the thumbnail pane ------------------------------------------------------------------------------------

void PictureBrowserWindow::showThumbPaneAsChecked(bool allowed)
{
    // The check box keeps the user's choice through the full modes: the pane is hidden while they
    // last and returns afterwards. No layout is made here; applyFullWindow() and applyFullScreen()
    // call relayout() themselves.
    const bool show = allowed && m_thumbCheck->isChecked();
    m_splitter->setEnable(show);
    m_thumbPane->setVisible(show);
    m_splitBar->setVisible(show);
    if (show)
        m_splitter->setTOp(m_strip->sizeHint().height());
}

// isVisibleTo() asks whether the pane would be visible if the window were, so the answer is also
// right for a layout made before the window is shown.
bool PictureBrowserWindow::thumbPaneShown() const
{
    return m_thumbCheck->isChecked() && m_thumbPane->isVisibleTo(this);
}

void PictureBrowserWindow::toggleThumbPane()
{
    m_thumbCheck->setChecked(!m_thumbCheck->isChecked());
    // setChecked() does not emit clicked, so the check box's handler does not run and the pane has
    // to be switched here.
    setThumbPaneVisible(m_thumbCheck->isChecked());
    m_canvas->setFocus();
}

// Expects the check box to have the same state already, since relayout() leaves room for the pane
// only when thumbPaneShown() finds both the box checked and the pane visible.
void PictureBrowserWindow::setThumbPaneVisible(bool show)
{
    m_splitter->setEnable(show);
    m_thumbPane->setVisible(show);
    m_splitBar->setVisible(show);
    if (show)
        m_splitter->setTOp(m_strip->sizeHint().height());  // places the pane, the bar and the area
    relayout();
}

// relayout() calls this with m_inLayout set. An exception passing through would leave that flag
// set and block all later layouts, so it is caught and logged here.
void PictureBrowserWindow::placeThumbPane()
{
    if (!m_thumbCheck->isChecked())
        return;
    try {
        placeThumbPaneSteps();
    } catch (const std::exception& x) {
        logFailure(QStringLiteral("--PicThumb_Resize: "), QString::fromUtf8(x.what()));
    }
}

// The bar takes its hinted width at the right edge and the canvas the rest: in a pane 200 wide
// with a bar of 14, the bar starts at 186 and the canvas is 186 wide. The model is resized before
// the grid is built, as the grid is drawn on it.
void PictureBrowserWindow::placeThumbPaneSteps()
{
    const int bw = m_thumbBar->sizeHint().width();
    const int pw = m_thumbPane->width(), ph = m_thumbPane->height();
    m_thumbBar->setGeometry(std::max(0, pw - bw), 0, bw, ph);
    m_thumbCanvas->setGeometry(0, 0, std::max(1, pw - bw), std::max(1, ph));
    ucCanvasModel* tm = m_thumbCanvas->model();
    if (tm->canvasWidth() != m_thumbCanvas->width() || tm->canvasHeight() != m_thumbCanvas->height())
        tm->resize(m_thumbCanvas->width(), m_thumbCanvas->height());
    // Until the first show there is no grid to build again; showEvent() sets this flag.
    if (m_thumbReady)
        refreshThumbGrid();
}

// ---- life cycle --------------------------------------------------------------------------------------------

void PictureBrowserWindow::exitWindow()
{
    // Leaves the full modes in any case. While a slide show runs, exit ends just the show and
    // keeps the window open; the next exit closes it.
    leaveFullModes();
    if (m_slides.running()) {
        m_slides.requestStop();
        m_slides.stop();
        return;
    }
    close();
}

// The first show completes what the constructor could not do without a visible window. Later
// shows, such as those after a flag change, return early.
void PictureBrowserWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_activated)
        return;
    // Both flags are set before relayout(), so that this layout already builds the thumbnail grid
    // and shows the picture.
    m_activated = true;
    try {
        m_thumbReady = true;
        relayout();
        refreshThumbGrid();
        showPictureAt(m_currIndex);
        m_canvas->model()->redraw(false);
        m_canvas->setFocus();
        markThumbnail();
    } catch (const std::exception& x) {
        logFailure(QStringLiteral("--Form_Activate: "), QString::fromUtf8(x.what()));
    }
    // exchange() empties the stored message before it is shown, so it appears once.
    if (!m_heldMessage.isEmpty())
        showPopupMessage(std::exchange(m_heldMessage, QString()));
}

void PictureBrowserWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Beside the thumbnail pane the splitter places the panes and asks for the layout itself.
    if (!m_splitter->enable())
        relayout();
}

void PictureBrowserWindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // The event type is tested first, so other changes, such as the fonts set during construction,
    // do not reach the engine.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && !m_library) {
        m_engine->stopMovies();
        if (m_sceneTimer)
            m_sceneTimer->stop();
    }
}

// Closing gets here twice: closeEvent() calls it, and QDialog::closeEvent() then goes through
// reject() to done(), which calls it again. m_closed lets the first call do the work. done() has
// to call it as well, because a dialog can end without a close event.
void PictureBrowserWindow::saveOnClose()
{
    if (m_closed)
        return;
    m_closed = true;
    // A show waiting for its next picture ends with the window.
    m_slides.ended = nullptr;
    m_slides.stop();
    m_clock.stop();
    m_engine->stopMovies();
    stopKenBurnsShow();
    // A reference into the settings, so the assignments below change the stored setting itself.
    // The folder browser records the file it used each time, the library browser only when it
    // falls back to the default.
    QString& setting = systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull);
    if (!m_library)
        setting = m_layoutFile;
    // Also true for an empty path, so a window that found no layout at the start writes its
    // present one to the default file, which is loaded next time.
    if (!QFileInfo::exists(m_layoutFile)) {
        m_layoutFile = layoutKeyDefault();
        setting = m_layoutFile;
    }
    ModPubDB::saveLayoutFile(m_layoutFile, m_engine.get(), m_canvas->model());
    // Leaves full screen before the placement is saved, so that the window's normal position and
    // size are stored.
    if (isFullScreen())
        showNormal();
    formSettings(m_library ? QStringLiteral("图片浏览窗口定位") : QStringLiteral("目录图片浏览窗口定位"), this, true);
    m_engine->setShowMode(999);
}

void PictureBrowserWindow::done(int r)
{
    saveOnClose();
    QDialog::done(r);
}

void PictureBrowserWindow::closeEvent(QCloseEvent* e)
{
    saveOnClose();
    QDialog::closeEvent(e);
}

// ---- the twins ---------------------------------------------------------------------------------------------

Formtree图像浏览::Formtree图像浏览(ctreebook* book, const QString& lxName, qint32 btId, QWidget* parent)
    : PictureBrowserWindow(true,
                           std::make_unique<LibraryPictures>(book,
                                                             [](ctreebook* b, qint32 id, const QString& prompt) {
                                                                 return Modmenus::checkLIBpassword(b, id, prompt);
                                                             }),
                           lxName, QString::number(btId), parent)
{
    startOn(lxName, QString::number(btId));
}

// source() is not const, hence the const_cast; the object is only read. The cast to
// LibraryPictures holds because the constructor above makes that type.
qint32 Formtree图像浏览::currBookID() const
{
    return static_cast<const LibraryPictures&>(const_cast<Formtree图像浏览*>(this)->source()).currentId();
}

// The base class passes the start item as text for both browsers, so the id is turned back into a
// number here. Text that is no number becomes 0.
qint32 Formtree图像浏览::positionOfStartItem(const QString& item) const
{
    return static_cast<const LibraryPictures&>(const_cast<Formtree图像浏览*>(this)->source()).positionOfId(item.toInt());
}

Formtree图像浏览file::Formtree图像浏览file(const QString& picsPath, const QString& lxName, const QString& btId,
                                       QWidget* parent)
    : PictureBrowserWindow(false, std::make_unique<FolderPictures>(picsPath), lxName, btId, parent)
{
    startOn(lxName, btId);
}

// The file counterpart of currBookID(): the caller reads it after the dialog has ended to learn
// which picture was shown last.
QString Formtree图像浏览file::btId() const
{
    return static_cast<const FolderPictures&>(const_cast<Formtree图像浏览file*>(this)->source()).currentFile();
}

// In this browser the start item is a file, so it is looked up as it stands.
qint32 Formtree图像浏览file::positionOfStartItem(const QString& item) const
{
    return static_cast<const FolderPictures&>(const_cast<Formtree图像浏览file*>(this)->source()).positionOfFile(item);
}

// ---- behind the interfaces ---------------------------------------------------------------------------------

namespace {

// Runs the browser as a modal dialog and returns the entry it ended on, however it was closed. The
// window lives on the stack and keeps its source until the id has been read.
class LibraryBrowserWindow : public workspace::PictureBrowser {
public:
    qint32 browse(ctreebook* book, const QString& lxName, qint32 btId) override
    {
        Formtree图像浏览 w(book, lxName, btId, QApplication::activeWindow());
        w.exec();
        return w.currBookID();
    }
};

// root is the pictures folder the source is built on, folder takes the place of the type name to
// start on, and file that of the start item; an empty folder starts on the first one in the list.
class FolderBrowserWindow : public FolderPictureBrowser {
public:
    QString browse(const QString& root, const QString& folder, const QString& file) override
    {
        Formtree图像浏览file w(root, folder, file, QApplication::activeWindow());
        w.exec();
        return w.btId();
    }
};

}  // namespace

// Has to run before other code asks for either interface through provided(). The unique pointers
// hand the two objects over to the registry; a window is made anew for each browse() call.
void installPictureBrowsers()
{
    provide<workspace::PictureBrowser>(std::make_unique<LibraryBrowserWindow>());
    provide<FolderPictureBrowser>(std::make_unique<FolderBrowserWindow>());
}

}  // namespace coffrel::pictures
