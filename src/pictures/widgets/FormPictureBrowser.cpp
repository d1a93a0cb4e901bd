#include "pictures/widgets/FormPictureBrowser.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTime>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

#include "app/DesktopWallpaper.h"
#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/FileOps.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "composer/CImageTextBox.h"
#include "composer/PictureLayerSet.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/BackSetup.h"
#include "drawing/cCairo.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/DrawTimers.h"
#include "drawing/LayoutFile.h"
#include "drawing/PictureReader.h"
#include "drawing/cCairoControl.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "library/ctreebook.h"
#include "pictures/BrowserMenu.h"
#include "pictures/BrowserRules.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "ui/MenuLook.h"
#include "ui/BackPicture.h"
#include "ui/PictureFilter.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "ui/widgets/cVSplitter.h"
#include "viewers/ViewerWindows.h"
#include "workspace/LibraryPasswords.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::pictures {

namespace {

constexpr qint32 viewRecord = 17;  // "全屏幕图片窗口"
const char* const layoutFolder = "布局配置目录";

QString key(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString layoutDir()
{
    return appFolder + key(layoutFolder) + QLatin1Char('/');
}

ViewSettings& record()
{
    return viewSettings[viewRecord];
}

// The virtual-key code of a key event: the keys the picture windows share, and the digits, comma, full stop
// and Enter the browsers add.
int keyCodeOf(const QKeyEvent* k)
{
    const int vk = MSubclass::windowKeyCode(k->key(), k->modifiers());
    if (vk)
        return vk;
    const int q = k->key();
    if (q >= Qt::Key_0 && q <= Qt::Key_9)
        return k->modifiers().testFlag(Qt::KeypadModifier) ? 0 : q;
    if (q == Qt::Key_Comma)
        return 188;
    if (q == Qt::Key_Period)
        return 190;
    if (q == Qt::Key_Return || q == Qt::Key_Enter)
        return 13;
    return 0;
}

}  // namespace

// ---- the window --------------------------------------------------------------------------------------------

PictureBrowserWindow::PictureBrowserWindow(bool library, std::unique_ptr<BrowserSource> source, const QString& lxName,
                                           const QString& startItem, QWidget* parent)
    : QDialog(parent), m_library(library), m_source(std::move(source))
{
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

    m_engine = std::make_unique<cImageResizer>();
    // The engine's decoration layer and text boxes, as in every composing window: the menu's text and
    // decoration commands act on them.
    installPictureLayers(*m_engine);
    m_popups = std::make_unique<cPopupsrf>();
    m_sceneTimer = std::make_unique<PhTimer>();
    m_gif = std::make_unique<cGif>();
    m_gif->onShowMsg = [this](const QString& text) { showPopupMessage(text); };
    buildControls();

    if (!QDir().mkpath(layoutDir()))
        logFailure(QStringLiteral("--Form_Load: "), QStringLiteral("不能建立目录 ") + layoutDir());
    m_engine->setOwner(this);
    m_engine->setCanvas(m_canvas->model());
    loadLayout();
    if (!m_library)
        m_engine->setStretch(true);
    m_popups->init(m_canvas->model());
    m_tips = std::make_unique<Cscrollinfo>();
    m_tips->stopit();

    // The picture commands every picture window shares.
    if (auto* makers = provided<PictureMenuProcessors>()) {
        m_proc = makers->make();
        if (m_proc) {
            cImageResizer* e = m_engine.get();
            m_proc->init(m_canvas->model(), e);
            m_proc->showMsg = [this](const QString& m) { showPopupMessage(m); };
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
    buildMenu();
    if (m_library)
        formSettings(QStringLiteral("图片浏览窗口定位"), this, false);
    m_savedSize = size();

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
    connect(m_popups.get(), &cPopupsrf::positionChanged, this, [this](const QString&, double& x, double& y) {
        m_popupX = x;
        m_popupY = y;
    });
    m_slides.ended = [this] { showPictureAt(m_currIndex); };
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { clockTick(); });
    m_clock.start();
}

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

void PictureBrowserWindow::compressJpegFolder()
{
    PictureBatchConverter* converter = provided<PictureBatchConverter>();
    if (!converter) {
        showPopupMessage(QStringLiteral("图片批处理转换器不可用。"));
        return;
    }
    // The folder question starts at the folder of the picture shown, else at the browser's folder.
    QString start;
    if (auto* folder = dynamic_cast<FolderPictures*>(m_source.get())) {
        start = folder->currentFile().isEmpty() ? folder->root() : QFileInfo(folder->currentFile()).absolutePath();
    }
    converter->run(start, 1, [this](const QString& text) { showPopupMessage(text); });
}

void PictureBrowserWindow::buildControls()
{
    m_strip = new QWidget(this);
    m_strip->setAutoFillBackground(true);
    QPalette pal = m_strip->palette();
    pal.setColor(QPalette::Window, m_library ? QColor(0xC0, 0xFF, 0xFF) : QColor(0x80, 0xFF, 0xFF));
    m_strip->setPalette(pal);
    auto* row = new QHBoxLayout(m_strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    m_typeLabel = new QLabel(m_library ? QStringLiteral("类型") : QStringLiteral("目录"), m_strip);
    m_typeBox = new QComboBox(m_strip);
    m_typeBox->setMinimumWidth(180);
    m_typeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_position = new QScrollBar(Qt::Horizontal, m_strip);
    m_position->setRange(0, 0);
    m_position->setMinimumWidth(200);
    m_speed = new QSlider(Qt::Horizontal, m_strip);
    m_speed->setRange(0, 30);
    m_speed->setSingleStep(1);
    m_speed->setPageStep(3);
    m_speed->setValue(3);
    m_speed->setToolTip(QStringLiteral("循环播放速度"));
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
    m_thumbSize->setMaximumWidth(110);
    m_exitButton = new QPushButton(QStringLiteral("退出"), m_strip);
    // The window's fonts: 微软雅黑 10.5 for the window, 9 for the strip's buttons and label, 新宋体 9 for the list.
    applyFontRecord(this, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 10.5f});
    for (QWidget* w : std::initializer_list<QWidget*>{m_typeLabel, m_menuButton, m_thumbCheck, m_stopButton,
                                                      m_wallButton, m_exitButton})
        applyFontRecord(w, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 9});
    applyFontRecord(m_typeBox, FontRecord{.name = QStringLiteral("新宋体"), .size = 9});
    // Icons from the desktop's theme, as the main window's.
    m_menuButton->setIcon(QIcon::fromTheme(QStringLiteral("open-menu")));
    m_stopButton->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-stop")));
    m_wallButton->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")));
    m_exitButton->setIcon(QIcon::fromTheme(QStringLiteral("application-exit")));
    // Enter belongs to the browser's keys, not to a default button.
    for (QPushButton* b : {m_menuButton, m_stopButton, m_wallButton, m_exitButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    row->addWidget(m_typeLabel);
    row->addWidget(m_typeBox, 2);
    row->addWidget(m_position, 3);
    row->addWidget(m_speed, 1);
    row->addWidget(m_menuButton);
    row->addWidget(m_thumbCheck);
    row->addWidget(m_stopButton);
    row->addWidget(m_wallButton);
    row->addWidget(m_thumbSize, 1);
    if (!m_library) {
        // The folder browser re-compresses the jpg pictures of a folder the user picks.
        m_compressButton = new QPushButton(QStringLiteral("jpg压缩"), m_strip);
        m_compressButton->setAutoDefault(false);
        applyFontRecord(m_compressButton, FontRecord{.name = QStringLiteral("微软雅黑"), .size = 9});
        row->addWidget(m_compressButton);
    }
    row->addWidget(m_exitButton);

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
    m_splitBar->setGeometry(202, 32, 13, 257);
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
    connect(m_thumbs.get(), &CthumbCairo::showBookID, this, [this](qint32 id) {
        const qint32 p = m_library ? static_cast<LibraryPictures&>(*m_source).positionOfId(id) : 0;
        if (p > 0)
            goTo(p);
    });
    connect(m_thumbs.get(), &CthumbCairo::showFileID, this, [this](const QString& f) {
        const qint32 p = m_library ? 0 : static_cast<FolderPictures&>(*m_source).positionOfFile(f);
        if (p > 0)
            goTo(p);
    });
    connect(m_thumbs.get(), &CthumbCairo::toolTipChanged, this,
            [this](const QString& t) { m_thumbCanvas->setToolTip(t); });
    connect(m_thumbBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != m_thumbs->currentPage())
            m_thumbs->setPage(v);
    });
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

    connect(m_typeBox, &QComboBox::activated, this, [this](int i) { chooseType(i); });
    connect(m_position, &QScrollBar::valueChanged, this, [this] {
        if (!m_inPosition)
            positionChanged();
    });
    connect(m_speed, &QSlider::valueChanged, this, [this] { speedChanged(); });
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
    m_splitter->setEnable(false);
    m_splitter->setTOp(m_strip->sizeHint().height());
    connect(m_splitter.get(), &cVSplitterCore::formResize, this, [this](QWidget* w) {
        if (w == this)
            relayout();
    });

    // The picture area's background painter.
    m_back = std::make_unique<cCairoControl>();
    initBackground();
    connect(m_back.get(), &cCairoControl::RefreshContents, this, [this] { redrawBack(); });
    connect(m_back.get(), &cCairoControl::showMsg, this, [this](const QString& m) { showPopupMessage(m); });
    connect(m_back.get(), &cCairoControl::refreshed, this, [this] {
        const SurfacePtr s = m_back->backSrf();
        if (s && m_back->ready())
            setWidgetPicture(m_area, s->image().copy());
    });
}

void PictureBrowserWindow::initBackground()
{
    m_back->clearError();
    if (!modCairo::setupCairoControlBack(m_back.get(), viewRecord, 0.8) || !m_back->lastError().isEmpty())
        showPopupMessage(QStringLiteral("初始化背景错误：") + m_back->lastError());
}

void PictureBrowserWindow::logFailure(const QString& handler, const QString& why) const
{
    writeLog(windowTitle() + handler + why);
}

void PictureBrowserWindow::buildMenu()
{
    m_menu = newPopupMenu(this);
    Modmenus::setPopupMenuStyle(m_menu.get());
    Modmenus::buildFullPictureMenu(m_menu.get());
    setMenuCheck(key("图片适合窗口"), m_engine->stretch());
}

void PictureBrowserWindow::loadLayout()
{
    QString& setting = systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull);
    m_layoutFile = filePath()->justToAppPath(setting, key(layoutFolder) + QLatin1Char('\\'));
    if (m_layoutFile.isEmpty() || !modCairo::loadLayoutFile(m_layoutFile, m_engine.get(), m_canvas->model())) {
        m_canvas->model()->resetToDefault();
        m_engine->resetMPMToZero();
    }
}

QString PictureBrowserWindow::layoutKeyDefault() const
{
    return appFolder +
           (m_library ? QStringLiteral("布局配置目录/全屏模式配置11.cfg") : QStringLiteral("布局配置目录/全屏模式配置1.cfg"));
}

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

void PictureBrowserWindow::chooseType(int index)
{
    try {
        chooseTypeSteps(index);
    } catch (const std::exception& x) {
        m_inPosition = false;
        logFailure(QStringLiteral("--Combo1_Click: "), QString::fromUtf8(x.what()));
    }
}

void PictureBrowserWindow::chooseTypeSteps(int index)
{
    if (index < 0 || index >= m_types.size())
        return;
    if (!m_source->choose(m_types[index])) {
        Dialogs::msgBox(QStringLiteral("口令不正确或操作取消!"), vbCritical, QStringLiteral("提示"));
        return;
    }
    // A list that could not be read is empty; the log says why.
    if (!m_source->lastError().isEmpty())
        logFailure(QStringLiteral("--Combo1_Click: "), m_source->lastError());
    const qint32 n = m_source->count();
    m_inPosition = true;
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
    const qint32 pos = m_source->positionOfCurrent();
    m_position->setValue(pos > 0 ? pos : 1);
    m_inPosition = false;
    positionChanged();
    if (m_thumbReady)
        refreshThumbGrid();
}

bool PictureBrowserWindow::goTo(qint32 n)
{
    if (m_source->count() <= 0 || n < m_position->minimum() || n > m_position->maximum())
        return false;
    if (n == m_position->value())
        return true;
    m_position->setValue(n);
    return true;
}

qint32 PictureBrowserWindow::nextPictureIndex(int direction) const
{
    return pictures::nextPictureIndex(direction, m_position->value(), m_position->minimum(), m_position->maximum(),
                                      appRandom().next());
}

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

void PictureBrowserWindow::showPictureAt(qint32 n)
{
    PictureRead read;
    if (n < 1 || n > m_source->count())
        return;
    const bool got = m_source->readAt(n, read);
    m_shownTitle = read.title;
    m_canvas->setToolTip(read.title);
    if (!got)
        return;
    centreOnNewSize();
    playGif(read.bytes, read.kind);
    loadIntoEngine(read.bytes, read.kind);
    m_engine->refresh(m_library);
}

void PictureBrowserWindow::loadIntoEngine(const QByteArray& bytes, const QString& kind)
{
    // A fitted decode goes to the engine as it came from the reader, its pixels taken over, not copied; the
    // program's own "jpng" pictures take the engine's loading, which makes their key colour transparent.
    QImage fitted = kind == QLatin1String("jpng") ? QImage() : fittedPicture(bytes);
    if (fitted.isNull()) {
        m_fullSize = QSize();
        m_engine->init(m_canvas->model(), PictureSource(bytes), kind);
        return;
    }
    const bool alpha = fitted.hasAlphaChannel();
    m_engine->init2(cCairoSurface::adoptImage(std::move(fitted)), alpha || kind == QLatin1String("png"));
}

void PictureBrowserWindow::playGif(const QByteArray& bytes, const QString& kind)
{
    // Any other picture ends the animation of the one before; a GIF of two or more frames plays over the
    // engine's drawing of its first frame.
    if (kind != QLatin1String("gif")) {
        m_gif->stopShow();
        return;
    }
    // The frames go where the engine painted the first one, turned or pulled with it.
    cImageResizer* engine = m_engine.get();
    m_gif->init(m_canvas->model(), m_engine->stretch(), [engine] {
        const coffrel::Corners q = engine->paintedCorners();
        return QPolygonF{q[0], q[1], q[2], q[3]};
    });
    m_gif->LoadFromData(bytes);
}

QImage PictureBrowserWindow::fittedPicture(const QByteArray& bytes)
{
    // A picture fitted to the window is decoded at the size it is shown: a 12-megapixel photo on a 1920 x 1080
    // canvas is read at about a sixth of its pixels (the reader's scaled decode), and everything the engine does
    // to it afterwards works on that. The tool tip still tells the picture's own size.
    if (!m_engine->stretch())
        return {};
    coffrel::PictureReader picture(bytes);
    QImageReader& reader = picture.reader();
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const QSize area(m_canvas->model()->canvasWidth(), m_canvas->model()->canvasHeight());
    if (!full.isValid() || reader.supportsAnimation() || (full.width() <= area.width() && full.height() <= area.height()))
        return {};
    reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatio));
    QImage img = reader.read();
    if (!img.isNull())
        m_fullSize = full;
    return img;
}

void PictureBrowserWindow::centreOnNewSize()
{
    // The picture sits in the middle of the canvas; a new canvas size moves it to the new middle.
    ucCanvasModel* c = m_canvas->model();
    const QSize now(c->canvasWidth(), c->canvasHeight());
    if (now == m_placedSize)
        return;
    m_placedSize = now;
    m_engine->absPositionTo(4, now.width() / 2.0, now.height() / 2.0);
}

void PictureBrowserWindow::showPictureFile(const QString& path, const QString& kind)
{
    QByteArray bytes;
    if (!coffrel::fileops::readPictureFile(path, bytes) || bytes.isEmpty())
        return;
    m_shownTitle = QFileInfo(path).fileName();
    centreOnNewSize();
    const QString k = kind.isEmpty() ? QFileInfo(path).suffix().toLower() : kind;
    // The library browser shows an outside file still; the folder browser plays it as one of its own.
    playGif(bytes, m_library ? QString() : k);
    m_engine->init(m_canvas->model(), PictureSource(bytes), k);
    m_engine->refresh(false);
    setWindowTitle(QStringLiteral("图像文件：") + path);
    m_canvas->setToolTip(m_shownTitle);
}

// ---- the menu ----------------------------------------------------------------------------------------------

bool PictureBrowserWindow::isMenuChecked(const QString& k)
{
    const QString set = key(Modmenus::fullPictureMenuName);
    if (m_menu->menuSetName() != set)
        m_menu->restoreMenuSet(set);
    const int i = m_menu->indexOfKey(k);
    return i > 0 && m_menu->itemChecked(i);
}

void PictureBrowserWindow::setMenuCheck(const QString& k, bool value)
{
    const QString set = key(Modmenus::fullPictureMenuName);
    if (m_menu->menuSetName() != set)
        m_menu->restoreMenuSet(set);
    const int i = m_menu->indexOfKey(k);
    if (i <= 0)
        return;
    m_menu->setItemChecked(i, value);
    m_menu->storeMenuSet(set);
}

void PictureBrowserWindow::toggleMenuCheck(const QString& k)
{
    setMenuCheck(k, !isMenuChecked(k));
}

void PictureBrowserWindow::openMenuAt(double x, double y)
{
    m_lastMouseX = x;
    m_lastMouseY = y;
    const QString set = key(Modmenus::fullPictureMenuName);
    if (m_menu->menuSetName() != set)
        m_menu->restoreMenuSet(set);
    setProperty("Tag", QString::fromLatin1(modCairo::menuingTag));
    const QPoint at = m_canvas->mapTo(this, QPoint(int(x), int(y)));
    const int item = m_menu->showMenu(qint64(at.x()) * 15, qint64(at.y()) * 15);
    // Dismissed without a pick, the Tag stays: the scenes wait for a left press on the canvas.
    if (item <= 0)
        return;
    const QString k = m_menu->keyOfItem(item);
    if (!m_library)
        setProperty("Tag", QString());
    if (browserModeKeys().contains(k))
        toggleMenuCheck(k);
    dispatch(k);
    setProperty("Tag", QString());
}

void PictureBrowserWindow::runMenuKey(const QString& k)
{
    if (browserModeKeys().contains(k))
        toggleMenuCheck(k);
    dispatch(k);
}

void PictureBrowserWindow::dispatch(const QString& k)
{
    if (k.isEmpty())
        return;
    m_engine->setLoopSpeed(double(m_speed->value()));
    cImageResizer* e = m_engine.get();
    if (m_proc) {
        if (m_proc->windowBackground(m_pickMode, k, viewRecord))
            return;
        if (m_proc->textBox(e, k, viewRecord)) {
            m_engine->refresh(!m_library);
            return;
        }
        if (m_proc->frame(e, m_pickMode, k, viewRecord)) {
            m_engine->refresh(false);
            return;
        }
        if (m_proc->decoration(e, m_pickMode, k, viewRecord, m_lastMouseX, m_lastMouseY)) {
            m_engine->refresh(true);
            return;
        }
        if (m_proc->picture(e, m_pickMode, k))
            return;
    }
    if (ownKey(k))
        return;
    if (modCairo::applySceneCommand(m_engine.get(), k))
        return;
    if (modCairo::applyColorOpCommand(m_engine.get(), k))
        positionChanged();
}

bool PictureBrowserWindow::ownKey(const QString& k)
{
    if (const int mode = motionModeOfMenuKey(k)) {
        startMotionMode(mode);
    } else if (const int kb = kenBurnsModeOfMenuKey(k); kb >= 0) {
        startKenBurnsShow(kb);
    } else if (isClassicalModeKey(k)) {
        const int i = m_menu->indexOfKey(k);
        record().backMode = 1;
        record().userBackFolder = appFolder + QStringLiteral("usermodels/") + m_menu->itemCaption(i);
        redrawBack();
    } else if (k == key("载入布局配置")) {
        loadLayoutCommand();
    } else if (k == key("保存布局配置")) {
        saveLayoutCommand();
    } else if (k == key("添加文字")) {
        addTextCommand();
    } else if (k == key("所选文字盒至顶层")) {
        m_engine->cimageText_toTop(m_engine->currImageTextBoxID());
    } else if (k == key("所选文字盒至底层")) {
        m_engine->cimageText_toBottom(m_engine->currImageTextBoxID());
    } else if (k == key("设置图片过滤参数")) {
        filterDialog();
    } else if (k == key("本窗口总在最前面")) {
        applyTopMost();
    } else if (k == key("幻灯演示顺序")) {
        slideShowSequential();
    } else if (k == key("幻灯演示随机")) {
        slideShowRandom();
    } else if (k == key("幻灯演示目录")) {
        chooseFolderShow();
    } else if (k == key("停止幻灯演示")) {
        stopShows();
    } else if (k == key("图片适合窗口")) {
        applyFitToWindow();
    } else if (k == key("无拖动")) {
        m_engine->setPullMode(0);
    } else if (k == key("平行方式拖动")) {
        m_engine->setPullMode(1);
    } else if (k == key("透视方式拖动")) {
        m_engine->setPullMode(2);
    } else if (k == key("放大")) {
        zoomPicture(8);
    } else if (k == key("缩小")) {
        zoomPicture(-8);
    } else if (k == key("全屏幕显示")) {
        applyFullScreen();
    } else if (k == key("全窗口显示")) {
        applyFullWindow();
    } else if (k == key("窗口自动大小显示")) {
        applyAutoSize();
    } else if (k == key("改变窗口样式")) {
        applyShape();
    } else if (k == key("缩略图")) {
        toggleThumbPane();
    } else if (k == key("浏览图片文件")) {
        openPictureFile();
    } else if (k == key("设为桌面墙纸")) {
        setDesktopWallpaperFromCurrent();
    } else if (k == key("退出")) {
        exitWindow();
    } else if (k == key("textread普通模式")) {
        record().backMode = 0;
        redrawBack();
    } else if (k == key("jpg文件") || k == key("png文件") || k == key("svg文件")) {
        exportPicture(k.left(3));
    } else if (k == key("显示弹出信息")) {
        systemSettings().showPopupSrf = systemSettings().showPopupSrf == 0 ? 1 : 0;
    } else {
        return false;
    }
    return true;
}

void PictureBrowserWindow::loadLayoutCommand()
{
    const QString path = Dialogs::openFileName(QStringLiteral("请选择全屏图片窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty() || !modCairo::loadLayoutFile(path, m_engine.get(), m_canvas->model()))
        return;
    m_layoutFile = path;
    systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull) = path;
    m_canvas->model()->applyBackSettings(false);
    positionChanged();
}

void PictureBrowserWindow::saveLayoutCommand()
{
    const QString path = Dialogs::saveFileName(QStringLiteral("请选择全屏图片窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty())
        return;
    if (ModPubDB::saveLayoutFile(path, m_engine.get(), m_canvas->model())) {
        m_layoutFile = path;
        systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull) = path;
    }
}

void PictureBrowserWindow::addTextCommand()
{
    auto* cur = dynamic_cast<CImageTextBox*>(m_engine->currImageTextBox());
    const std::optional<QString> a = Dialogs::inputBox(QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"),
                                                       cur ? cur->text() : QString());
    // The library browser adds nothing for an empty answer; the folder browser adds an empty box.
    if (!a || (m_library && a->isEmpty()))
        return;
    const qint32 id = m_engine->newITBoxID();
    if (auto* box = dynamic_cast<CImageTextBox*>(m_engine->textBox(id))) {
        box->setText(*a);
        box->setCurrPosX(m_library ? 100 : 200);
        box->setCurrPosY(m_library ? 200 : 250);
        box->reSetSrf();
    }
    m_engine->refresh(true);
}

void PictureBrowserWindow::filterDialog()
{
    auto* dlg = provided<FilterColourDialog>();
    if (!dlg) {
        showPopupMessage(coffrel::logFailure(QStringLiteral("过滤参数窗口"), QStringLiteral("无法打开")));
        return;
    }
    PictureFilterValues v = filterValuesOf(pictureFilter);
    QPointer<PictureBrowserWindow> self(this);
    dlg->edit(0, QStringLiteral("设置图片过滤参数"), v, [self](const PictureFilterValues& nv) {
        setFilterValues(pictureFilter, nv);
        if (self)
            self->positionChanged();
    });
}

void PictureBrowserWindow::exportPicture(const QString& ext)
{
    const QString path = Dialogs::saveFileName(QStringLiteral("请选择一个") + ext + QStringLiteral("文件"), QString(),
                                               ext + QStringLiteral(" (*.") + ext + QLatin1Char(')'));
    if (path.isEmpty())
        return;
    m_canvas->model()->redraw(false);
    if (!m_canvas->model()->saveAs(ext, path))
        showPopupMessage(QStringLiteral("保存文件出错！"));
}

// ---- keys and the mouse ------------------------------------------------------------------------------------

void PictureBrowserWindow::canvasKeyDown(int keyCode, int shift)
{
    if (m_kenBurns && m_kenBurnsActive) {
        switch (kenBurnsKey(keyCode)) {
            case KenBurnsKey::Slower:
                m_kenBurns->manimSec_add();
                systemSettings().filmShowSpeed = m_kenBurns->animSec();
                break;
            case KenBurnsKey::Faster:
                m_kenBurns->manimSec_dec();
                systemSettings().filmShowSpeed = m_kenBurns->animSec();
                break;
            case KenBurnsKey::NextMode: m_kenBurns->showModeLoop(); break;
            case KenBurnsKey::ToggleRandom: m_kenBurns->setRanit(!m_kenBurns->ranit()); break;
            case KenBurnsKey::Stop: stopKenBurnsShow(); break;
            case KenBurnsKey::None: break;
        }
        return;
    }
    handleBrowserKey(keyCode, shift);
}

void PictureBrowserWindow::handleBrowserKey(int keyCode, int shift)
{
    m_slides.clearStopRequest();
    const BrowserKeyCommand c = browserKeyCommand(keyCode, shift);
    if (c.key != BrowserKey::ExitWindow && c.key != BrowserKey::StopShows)
        m_engine->setLoopSpeed(double(m_speed->value()));
    switch (c.key) {
        case BrowserKey::None: break;
        case BrowserKey::ExitWindow: exitWindow(); break;
        case BrowserKey::StopShows: stopShows(); break;
        case BrowserKey::StopAndLeave:
            stopShows();
            if (isMenuChecked(key("全屏幕显示"))) {
                toggleMenuCheck(key("全屏幕显示"));
                applyFullScreen();
            }
            if (isMenuChecked(key("全窗口显示"))) {
                toggleMenuCheck(key("全窗口显示"));
                applyFullWindow();
            }
            break;
        case BrowserKey::ZoomIn: zoomPicture(8); break;
        case BrowserKey::ZoomOut: zoomPicture(-8); break;
        case BrowserKey::ToggleRandom:
            m_randomOrder = !m_randomOrder;
            if (m_kenBurns)
                m_kenBurns->setRanit(m_randomOrder);
            break;
        case BrowserKey::SpeedUp:
            if (m_speed->value() < m_speed->maximum())
                m_speed->setValue(m_speed->value() + 1);
            break;
        case BrowserKey::SpeedDown:
            if (m_speed->value() > m_speed->minimum())
                m_speed->setValue(m_speed->value() - 1);
            break;
        case BrowserKey::ToggleFullScreen:
            toggleMenuCheck(key("全屏幕显示"));
            applyFullScreen();
            break;
        case BrowserKey::SlideSequential: slideShowSequential(); break;
        case BrowserKey::SlideRandom: slideShowRandom(); break;
        case BrowserKey::NextShown: goTo(nextPictureIndex(m_randomOrder ? 2 : 1)); break;
        case BrowserKey::First: goTo(m_position->minimum()); break;
        case BrowserKey::Last: goTo(m_position->maximum()); break;
        case BrowserKey::Step: goTo(m_position->value() + c.value); break;
        case BrowserKey::ToggleFit:
            toggleMenuCheck(key("图片适合窗口"));
            applyFitToWindow();
            break;
        case BrowserKey::ToggleTopMost:
            toggleMenuCheck(key("本窗口总在最前面"));
            applyTopMost();
            break;
        case BrowserKey::GrowWindow: zoomWindow(10); break;
        case BrowserKey::ShrinkWindow: zoomWindow(-10); break;
        case BrowserKey::ToggleFullWindow:
            toggleMenuCheck(key("全窗口显示"));
            applyFullWindow();
            break;
        case BrowserKey::ApplyShape: applyShape(); break;
        case BrowserKey::ApplyAutoSize: applyAutoSize(); break;
        case BrowserKey::ToggleThumbs: toggleThumbPane(); break;
        case BrowserKey::OpenFile: openPictureFile(); break;
        case BrowserKey::MotionMode: startMotionMode(c.value); break;
    }
}

void PictureBrowserWindow::canvasMouse(int button, double x, double y)
{
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (button == ucCanvasModel::LeftButton) {
        setProperty("Tag", QString());
        return;
    }
    openMenuAt(x, y);
}

void PictureBrowserWindow::pressBesideCanvas(QWidget* on, const QMouseEvent* e)
{
    const QPointF at = m_canvas->mapFrom(on, e->position());
    canvasMouse(ucCanvas::buttonCode(e->button()), at.x(), at.y());
}

void PictureBrowserWindow::canvasDoubleClick()
{
    toggleMenuCheck(key("全屏幕显示"));
    applyFullScreen();
}

void PictureBrowserWindow::pointDown(cControlPoint* cp)
{
    if (!cp)
        return;
    const PointLayer l = pointLayerOf(cp->tag());
    if (l.layer == QLatin1String("imagetext"))
        m_engine->setCurrImageTextBoxID(l.field.toInt());
    else if (l.layer == QLatin1String("decorator")) {
        if (auto* d = dynamic_cast<cDecoratorPic*>(m_engine->decoratePics()))
            d->setCurrSelectedKey(cp->key());
    } else if (l.layer == QLatin1String("popup"))
        m_popups->setCurrBoxKey(cp->key());
}

void PictureBrowserWindow::pointDoubleClick(cControlPoint* cp)
{
    if (!cp)
        return;
    const PointLayer l = pointLayerOf(cp->tag());
    if (l.layer == QLatin1String("popup")) {
        m_popups->remove(cp->key());
        m_popups->refresh(true);
        return;
    }
    if (l.layer != QLatin1String("imagetext") && l.layer != QLatin1String("decorator"))
        return;
    if (Dialogs::msgBox(QStringLiteral("确实要删除此部件吗？"), vbYesNo) != vbYes)
        return;
    if (l.layer == QLatin1String("imagetext"))
        m_engine->removeITBox(l.field.toInt());
    else
        m_engine->removeBM(cp->key());
}

bool PictureBrowserWindow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = keyCodeOf(k);
        const int shift = ucCanvas::shiftCode(k->modifiers());
        if (o == m_menuButton) {
            handleBrowserKey(code, shift);
            return true;
        }
        if (o == m_canvas || o == m_position || o == m_speed || o == m_area) {
            // The scroll bar and the slider keep their own arrows only through the browser's map.
            canvasKeyDown(code, shift);
            return true;
        }
    }
    if (o == m_thumbCanvas && e->type() == QEvent::Wheel) {
        m_thumbs->wheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        return true;
    }
    if (o == m_area && m_library && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDragMoveEvent*>(e);
        if (d->source() == m_canvas) {
            d->acceptProposedAction();
            return true;
        }
    }
    if (o == m_area && e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        if (canvasDropped(d->source(), d->position().toPoint()))
            d->acceptProposedAction();
        return true;
    }
    // The picture area around the canvas (in the reading mode, or where the library browser's canvas was moved)
    // takes presses of every button and double clicks as the canvas does.
    if (o == m_area && e->type() == QEvent::MouseButtonPress) {
        pressBesideCanvas(m_area, static_cast<QMouseEvent*>(e));
        return true;
    }
    if (o == m_area && e->type() == QEvent::MouseButtonDblClick) {
        canvasDoubleClick();
        return true;
    }
    // The folder browser shows the canvas's control points again after a click beside the canvas.
    if (o == m_area && !m_library && e->type() == QEvent::MouseButtonRelease) {
        m_canvas->model()->redraw(true);
        return false;
    }
    if (o == m_canvas && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        goTo(nextPictureIndex(w->angleDelta().y() < 0 ? 1 : -1));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

int PictureBrowserWindow::dropData(const QMimeData* data)
{
    if (!data)
        return ucCanvasModel::DropRefused;
    if (data->hasImage()) {
        m_canvas->model()->setCanvasPicture(qvariant_cast<QImage>(data->imageData()));
        relayout();
        return ucCanvasModel::DropCopy;
    }
    if (!data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return ucCanvasModel::DropRefused;
    const QString name = data->urls().first().toLocalFile();
    const QFileInfo fi(name);
    if (fi.isDir()) {
        startFolderShow(name);
        return ucCanvasModel::DropCopy;
    }
    // Only a picture is decoded: a dropped file of another kind is refused, not fed to the decoders.
    if (!fi.isFile() || !fileKinds().isJpgLiked(fi.suffix().toLower())) {
        showPopupMessage(QStringLiteral("所拖放的不是图片文件。"));
        return ucCanvasModel::DropRefused;
    }
    showPictureFile(name, fi.suffix().toLower());
    return ucCanvasModel::DropCopy;
}

// ---- shows -------------------------------------------------------------------------------------------------

void PictureBrowserWindow::slideShowSequential()
{
    m_randomOrder = false;
    m_slides.clearStopRequest();
    if (m_slides.running()) {
        m_slides.stop();
        return;
    }
    m_slides.start([this] { return goTo(nextPictureIndex(1)); }, [this] { return slidePauseMs(m_speed->value()); });
}

void PictureBrowserWindow::slideShowRandom()
{
    m_randomOrder = true;
    m_slides.clearStopRequest();
    if (m_slides.running()) {
        m_slides.stop();
        return;
    }
    m_slides.start([this] { return goTo(nextPictureIndex(2)) || pictureCount() > 0; },
                   [this] { return slidePauseMs(m_speed->value()); });
}

void PictureBrowserWindow::startFolderShow(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QStringList files;
    if (m_library) {
        for (const QString& f : folderPictureFiles(folder))
            if (QFileInfo(f).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
                files << f;
    } else {
        files = folderPictureFiles(folder);
    }
    if (files.isEmpty())
        return;
    m_slides.stop();
    m_folderShowFiles = files;
    m_folderShowPos = 0;
    m_slides.start(
        [this] {
            const qint32 n = qint32(m_folderShowFiles.size());
            m_folderShowPos = nextFolderShowPos(m_randomOrder ? 2 : 1, m_folderShowPos, n, appRandom().next());
            if (m_folderShowPos < 1 || m_folderShowPos > n)
                return false;
            const QString f = m_folderShowFiles[m_folderShowPos - 1];
            showPictureFile(f, QFileInfo(f).suffix().toLower());
            return true;
        },
        [this] { return slidePauseMs(m_speed->value()); });
}

void PictureBrowserWindow::chooseFolderShow()
{
    if (m_lastShowFolder.isEmpty())
        m_lastShowFolder = appFolder;
    m_lastShowFolder = Dialogs::folder(QStringLiteral("请选择图片文件目录。"), m_lastShowFolder);
    startFolderShow(m_lastShowFolder);
}

void PictureBrowserWindow::stopShows()
{
    stopKenBurnsShow();
    m_slides.requestStop();
    m_slides.stop();
}

void PictureBrowserWindow::startMotionMode(int mode)
{
    m_engine->setShowMode(qint16(mode));
    if (m_sceneTimer)
        m_sceneTimer->start(0);
}

void PictureBrowserWindow::startKenBurnsShow(int mode)
{
    // The show draws on the canvas's top layer, as the GIF player does.
    m_gif->stopShow();
    stopKenBurnsShow();
    if (m_source->count() <= 0) {
        showPopupMessage(QStringLiteral("没有数据或不能获取数据！"));
        return;
    }
    auto show = std::make_unique<cKenBurnsList>();
    show->setRanit(m_randomOrder);
    show->setShowMode(qint16(mode));
    show->setAnimSec(systemSettings().filmShowSpeed);
    show->setBStartColor(record().filterStartColor);
    show->setBEndColor(record().filterEndColor);
    show->setBAlpha(record().filterThreshold / 255.0);
    if (m_library) {
        auto& lib = static_cast<LibraryPictures&>(*m_source);
        show->setCbook(m_canvas->model(), lib.book(), lib.ids());
    } else {
        auto& dir = static_cast<FolderPictures&>(*m_source);
        QStringList files{QString()};
        files << dir.files();
        show->setCFiles(m_canvas->model(), files, qint32(dir.files().size()));
    }
    ucCanvasModel* c = m_canvas->model();
    if (!show->InitMainSurface(c->canvasWidth(), c->canvasHeight(), true, c->backSurface())) {
        // The scene timer stays: motion modes go on working after a show that could not start.
        showPopupMessage(QStringLiteral("初始化动画功能出错, 不能演示！"));
        m_engine->setDoActiveScene(true);
        m_kenBurnsActive = false;
        return;
    }
    m_kenBurns = std::move(show);
    m_engine->setDoActiveScene(false);
    m_sceneTimer->start(0);
    m_kenBurnsActive = true;
}

void PictureBrowserWindow::stopKenBurnsShow()
{
    if (!m_library)
        m_engine->setShowMode(999);
    if (m_sceneTimer)
        m_sceneTimer->stop();
    m_kenBurns.reset();
    m_engine->setDoActiveScene(true);
    m_kenBurnsActive = false;
}

void PictureBrowserWindow::sceneTick(double dt)
{
    if (!modCairo::isFormActive(this))
        return;
    if (m_kenBurnsActive && m_kenBurns) {
        if (m_kenBurns->TimerTrigger(dt)) {
            m_kenBurns->RenderCurrentState();
            m_kenBurns->refresh(true);
        } else {
            m_kenBurns->SwitchToNextImage();
        }
        return;
    }
    m_engine->RenderCurrentState();
}

void PictureBrowserWindow::speedChanged()
{
    if (m_kenBurnsActive && m_kenBurns) {
        const double s = kenBurnsSecondsOfSlider(m_speed->value());
        m_kenBurns->setAnimSec(s);
        systemSettings().filmShowSpeed = s;
    }
    m_engine->setLoopSpeed(double(m_speed->value()));
}

// ---- window modes ------------------------------------------------------------------------------------------

void PictureBrowserWindow::relayout()
{
    if (isMinimized())
        return;
    if (m_inLayout)
        return;
    m_inLayout = true;
    const bool bare = isMenuChecked(key("全屏幕显示")) || isMenuChecked(key("全窗口显示"));
    const int strip = m_strip->sizeHint().height();
    const int top = bare ? 0 : strip;
    m_strip->setGeometry(0, 0, width(), strip);
    // Beside the thumbnail pane the picture area starts right of the splitter bar.
    const int left = !bare && thumbPaneShown() ? m_splitBar->x() + m_splitBar->width() : 0;
    m_area->setGeometry(left, top, std::max(1, width() - left), std::max(1, height() - top));
    // The canvas fills the area; the background painter, bound to the area's size again, paints it and puts
    // the canvas inside the reading-mode margins when that mode is on.
    m_canvas->setGeometry(0, 0, m_area->width(), m_area->height());
    m_back->clearError();
    m_back->resize(m_area->width(), m_area->height());
    if (!m_back->lastError().isEmpty()) {
        // The painter could not be bound to the area: the layout ends here.
        m_inLayout = false;
        logFailure(QStringLiteral("--setPicSize: "), m_back->lastError());
        return;
    }
    ucCanvasModel* model = m_canvas->model();
    if (model->canvasWidth() != m_canvas->width() || model->canvasHeight() != m_canvas->height())
        model->resize(std::max(1, m_canvas->width()), std::max(1, m_canvas->height()));
    placeThumbPane();
    m_inLayout = false;
    if (auto* d = m_engine->decoratePics())
        d->init(model->controlPoints(), model->canvasWidth(), model->canvasHeight(), QString(), nullptr);
    m_popups->init(model);
    if (m_shapeApplied) {
        if (m_shapeRect)
            clearMask();
        else
            setMask(QRegion(ellipseShapeRect(size()), QRegion::Ellipse));
    }
    if (m_activated)
        showPictureAt(m_currIndex);
}

void PictureBrowserWindow::applyTopMost()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, isMenuChecked(key("本窗口总在最前面")));
    show();
    activateWindow();
    m_canvas->setFocus();
}

void PictureBrowserWindow::fitWindowToPicture()
{
    if (m_pictureSize.isEmpty())
        return;
    QSize s = m_pictureSize;
    QRect screenRect(0, 0, 1920, 1080);
    if (QScreen* sc = screen())
        screenRect = sc->availableGeometry();
    s = s.boundedTo(screenRect.size());
    resize(s.width(), s.height() + (isMenuChecked(key("全窗口显示")) ? 0 : m_strip->sizeHint().height()));
    move(screenRect.x() + (screenRect.width() - width()) / 2, screenRect.y() + (screenRect.height() - height()) / 2);
}

void PictureBrowserWindow::applyAutoSize()
{
    QRect screenRect(0, 0, 1920, 1080);
    if (QScreen* sc = screen())
        screenRect = sc->availableGeometry();
    if (isMenuChecked(key("窗口自动大小显示"))) {
        m_savedSize = size();
        setMenuCheck(key("图片适合窗口"), false);
        m_engine->setStretch(false);
        relayout();
        fitWindowToPicture();
    } else {
        setMenuCheck(key("图片适合窗口"), true);
        m_engine->setStretch(true);
        resize(m_savedSize);
        move(screenRect.x() + (screenRect.width() - width()) / 2,
             screenRect.y() + (screenRect.height() - height()) / 2);
        relayout();
    }
}

void PictureBrowserWindow::applyFitToWindow()
{
    m_engine->setStretch(isMenuChecked(key("图片适合窗口")));
    showPictureAt(m_currIndex);
}

void PictureBrowserWindow::zoomPicture(int step)
{
    m_engine->setZoomRatio(m_engine->zoomRatio() * (step > 0 ? 1.1 : 0.9));
    m_engine->refresh(false);
}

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

void PictureBrowserWindow::zoomWindow(double percent)
{
    m_savedSize = QSize(int(std::lround(m_savedSize.width() * (1 + percent / 100))),
                        int(std::lround(m_savedSize.height() * (1 + percent / 100))));
    resize(m_savedSize);
    if (m_shapeApplied)
        applyShape();
}

void PictureBrowserWindow::setControlsVisible(bool visible)
{
    m_strip->setVisible(visible);
    m_area->show();
    m_canvas->show();
}

void PictureBrowserWindow::applyFullWindow()
{
    const bool on = isMenuChecked(key("全窗口显示"));
    const QString title = windowTitle();
    setControlsVisible(!on && !isMenuChecked(key("全屏幕显示")));
    showThumbPaneAsChecked(!on && !isMenuChecked(key("全屏幕显示")));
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

void PictureBrowserWindow::showThumbPaneAsChecked(bool allowed)
{
    const bool show = allowed && m_thumbCheck->isChecked();
    m_splitter->setEnable(show);
    m_thumbPane->setVisible(show);
    m_splitBar->setVisible(show);
    if (show)
        m_splitter->setTOp(m_strip->sizeHint().height());
}

bool PictureBrowserWindow::thumbPaneShown() const
{
    return m_thumbCheck->isChecked() && m_thumbPane->isVisibleTo(this);
}

void PictureBrowserWindow::toggleThumbPane()
{
    m_thumbCheck->setChecked(!m_thumbCheck->isChecked());
    setThumbPaneVisible(m_thumbCheck->isChecked());
    m_canvas->setFocus();
}

void PictureBrowserWindow::setThumbPaneVisible(bool show)
{
    m_splitter->setEnable(show);
    m_thumbPane->setVisible(show);
    m_splitBar->setVisible(show);
    if (show)
        m_splitter->setTOp(m_strip->sizeHint().height());  // places the pane, the bar and the area
    relayout();
}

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

void PictureBrowserWindow::placeThumbPaneSteps()
{
    const int bw = m_thumbBar->sizeHint().width();
    const int pw = m_thumbPane->width(), ph = m_thumbPane->height();
    m_thumbBar->setGeometry(std::max(0, pw - bw), 0, bw, ph);
    m_thumbCanvas->setGeometry(0, 0, std::max(1, pw - bw), std::max(1, ph));
    ucCanvasModel* tm = m_thumbCanvas->model();
    if (tm->canvasWidth() != m_thumbCanvas->width() || tm->canvasHeight() != m_thumbCanvas->height())
        tm->resize(m_thumbCanvas->width(), m_thumbCanvas->height());
    if (m_thumbReady)
        refreshThumbGrid();
}

void PictureBrowserWindow::refreshThumbGrid()
{
    if (!m_thumbCheck->isChecked() || m_types.isEmpty())
        return;
    const int i = std::clamp(m_typeBox->currentIndex(), 0, int(m_types.size()) - 1);
    const int w = m_thumbSize->value();
    if (m_library) {
        auto& lib = static_cast<LibraryPictures&>(*m_source);
        if (m_types[i].id < 0)
            return;
        m_thumbs->setInitID(QVariant(m_types[i].id));
        m_thumbs->setPicLib(lib.book());
        m_thumbs->setNRID(lib.currentId());
    } else {
        auto& dir = static_cast<FolderPictures&>(*m_source);
        // The grid lists the folder named with its closing "/".
        QString folder = m_types[i].text;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        m_thumbs->setInitID(QVariant(folder));
        m_thumbs->setPicLib(nullptr);
        m_thumbs->setNRFname(dir.currentFile());
    }
    m_thumbs->setThumbWidth(w);
    m_thumbs->init(m_thumbCanvas->model());
    m_thumbs->setWallPaper(w, w + 2);
    m_thumbCanvas->model()->redraw(false);
}

void PictureBrowserWindow::markThumbnail()
{
    if (!m_thumbCheck->isChecked())
        return;
    if (m_library)
        m_thumbs->symbolGotoBID(static_cast<LibraryPictures&>(*m_source).currentId());
    else
        m_thumbs->symbolGotoFname(static_cast<FolderPictures&>(*m_source).currentFile());
}

bool PictureBrowserWindow::canvasDropped(QObject* source, QPoint at)
{
    if (!m_library || source != m_canvas)
        return false;
    m_canvas->move(at);
    return true;
}

void PictureBrowserWindow::pointHover(cControlPoint* cp)
{
    if (!cp || secondsSinceStart() > 120)
        return;
    auto* d = dynamic_cast<cDecoratorPic*>(m_engine->decoratePics());
    if (d && d->srfExist(cp->key()))
        m_canvas->setToolTip(QStringLiteral("双击装饰物控制点删除该装饰图片。"));
}

// ---- background, files, wallpaper -------------------------------------------------------------------------

void PictureBrowserWindow::redrawBack()
{
    // Run whenever the painter is bound to the area anew (every layout), and by the reading-mode commands.
    const int W = m_area->width(), H = m_area->height();
    QRect place;
    if (record().backMode == 1) {
        // The reading mode: the user's pictures "1.jpg" (top), "2.jpg" (repeated down), "3.jpg" (bottom) and
        // "4.jpg" of the chosen folder around the canvas, which sits inside margins of the area.
        const QString folder = record().userBackFolder;
        if (!QFileInfo::exists(folder + QStringLiteral("/1.jpg"))) {
            showPopupMessage(QStringLiteral("文本阅读用户模式文件不存在！"));
            return;
        }
        m_back->setBackShow(false);
        m_back->drawModelBack({folder + QStringLiteral("/1.jpg"), folder + QStringLiteral("/2.jpg"),
                               folder + QStringLiteral("/3.jpg"), folder + QStringLiteral("/4.jpg")},
                              1.0);
        place = QRect(int(0.075 * W), int(0.2 * H), int(W - 0.075 * W - 0.054 * W), int(H - 0.2 * H - 0.1 * H));
    } else if (record().backMode == 0) {
        m_back->setBackShow(record().useWallpaper != 0);
        m_back->showOnlyBackCC();
        place = QRect(0, 0, W, H);
    } else {
        return;
    }
    if (m_canvas->geometry() == place)
        return;
    m_canvas->setGeometry(place);
    if (m_inLayout)
        return;  // the layout resizes the canvas's picture and shows it again
    ucCanvasModel* model = m_canvas->model();
    model->resize(std::max(1, place.width()), std::max(1, place.height()));
    if (m_activated)
        showPictureAt(m_currIndex);
}

void PictureBrowserWindow::backgroundButton()
{
    const qint32 id = chooseControlWallPaper(this, m_area);
    if (id == 0)
        return;
    record().wallpaperId = id;
    if (m_library) {
        record().backMode = 7;
        m_canvas->model()->setBackPicData(getWallPaperData(id));
    } else {
        record().backMode = 5;
        m_canvas->model()->setBackFillKind(5);
        m_canvas->model()->setBackFillSource(id);
    }
    m_canvas->model()->applyBackSettings(true);
    m_engine->refresh(false);
}

void PictureBrowserWindow::openPictureFile()
{
    const QString f =
        Dialogs::openFileName(QStringLiteral("请选择一个图片文件"), systemSettings().currWorkPath, QStringLiteral("*.*"));
    if (f.isEmpty())
        return;
    const QString kind = QFileInfo(f).suffix().toLower();
    if (!fileKinds().isJpgLiked(kind))
        return;
    showPictureFile(f, kind);
}

void PictureBrowserWindow::setDesktopWallpaperFromCurrent()
{
    // The list's current picture, not what a drop or a folder show put on the canvas.
    PictureRead read;
    const qint32 pos = m_source->positionOfCurrent();
    if (pos <= 0 || !m_source->readAt(pos, read) || !fileKinds().isJpgLiked(read.kind)) {
        Dialogs::msgBox(QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"));
        return;
    }
    QImage img;
    QString why;
    if (m_library) {
        coffrel::PictureReader reader(read.bytes);
        reader->setAutoTransform(true);
        img = reader.read();
        if (img.isNull())
            why = reader.errorString();
    } else {
        // The file at its own size with the filter of the picture windows' settings (record 7).
        const ViewSettings& v = viewSettings[7];
        img = bytesToPictureGradient(read.bytes, -1, -1, v.backColor,
                                     {v.filterThreshold, v.filterStartColor, v.filterEndColor, v.filterDirection});
        if (img.isNull())
            why = QStringLiteral("不能读取图片 ") + read.title;
    }
    if (img.isNull() || !setDesktopWallpaper(img, &why, m_wallSystem))
        Dialogs::msgBox(QStringLiteral("设为桌面墙纸出错: ") + why);
}

void PictureBrowserWindow::wallpaper(const QString& strfile)
{
    applyDesktopWallpaper(strfile, nullptr, m_wallSystem);
}

SurfacePtr PictureBrowserWindow::myPictureSrf() const
{
    return m_canvas->model()->snapshot();
}

void PictureBrowserWindow::showPopupMessage(const QString& msg)
{
    // What the load had to say waits for the canvas to appear.
    if (!m_activated && !m_canvas->isVisible()) {
        m_heldMessage = msg;
        return;
    }
    modCairo::showPopupText(msg, m_canvas, m_popups.get(), m_popupX, m_popupY, QStringLiteral("提示信息"));
}

void PictureBrowserWindow::clockTick()
{
    if (!m_canvas->isVisible())
        return;
    const int sec = appClock().now().time().second();
    if (systemSettings().showPopupSrf != 0 && sec % 10 == 0 && m_tips) {
        showPopupMessage(m_tips->getRndText());
        return;
    }
    CImageTextBox* box = m_popups->currITBox();
    if (box && box->lastSecond() > 15) {
        m_popups->removeAll();
        m_popups->refresh(false);
    }
}

// ---- life cycle --------------------------------------------------------------------------------------------

void PictureBrowserWindow::exitWindow()
{
    if (isMenuChecked(key("全屏幕显示"))) {
        setMenuCheck(key("全屏幕显示"), false);
        applyFullScreen();
    }
    if (isMenuChecked(key("全窗口显示"))) {
        setMenuCheck(key("全窗口显示"), false);
        applyFullWindow();
    }
    if (m_slides.running()) {
        m_slides.requestStop();
        m_slides.stop();
        return;
    }
    close();
}

void PictureBrowserWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_activated)
        return;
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

void PictureBrowserWindow::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    if (e->button() == Qt::RightButton)
        pressBesideCanvas(this, e);
}

void PictureBrowserWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    QDialog::mouseDoubleClickEvent(e);
    canvasDoubleClick();
}

void PictureBrowserWindow::mouseReleaseEvent(QMouseEvent* e)
{
    QDialog::mouseReleaseEvent(e);
    if (!m_library)
        m_canvas->model()->redraw(true);
}

void PictureBrowserWindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized() && !m_library) {
        m_engine->stopMovies();
        if (m_sceneTimer)
            m_sceneTimer->stop();
    }
}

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
    QString& setting = systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull);
    if (!m_library)
        setting = m_layoutFile;
    if (!QFileInfo::exists(m_layoutFile)) {
        m_layoutFile = layoutKeyDefault();
        setting = m_layoutFile;
    }
    ModPubDB::saveLayoutFile(m_layoutFile, m_engine.get(), m_canvas->model());
    if (isFullScreen())
        showNormal();
    formSettings(m_library ? QStringLiteral("图片浏览窗口定位") : QStringLiteral("目录图片浏览窗口定位"), this, true);
    m_engine->setShowMode(999);
}

void PictureBrowserWindow::keyPressEvent(QKeyEvent* e)
{
    // Esc stops the shows and leaves full screen, as on the canvas; it never closes the window by itself.
    if (e->key() == Qt::Key_Escape) {
        handleBrowserKey(27, 0);
        return;
    }
    QDialog::keyPressEvent(e);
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

qint32 Formtree图像浏览::currBookID() const
{
    return static_cast<const LibraryPictures&>(const_cast<Formtree图像浏览*>(this)->source()).currentId();
}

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

QString Formtree图像浏览file::btId() const
{
    return static_cast<const FolderPictures&>(const_cast<Formtree图像浏览file*>(this)->source()).currentFile();
}

qint32 Formtree图像浏览file::positionOfStartItem(const QString& item) const
{
    return static_cast<const FolderPictures&>(const_cast<Formtree图像浏览file*>(this)->source()).positionOfFile(item);
}

// ---- behind the interfaces ---------------------------------------------------------------------------------

namespace {

class LibraryBrowserWindow : public workspace::PictureBrowser {
public:
    qint32 browse(ctreebook* book, const QString& lxName, qint32 btId) override
    {
        Formtree图像浏览 w(book, lxName, btId, QApplication::activeWindow());
        w.exec();
        return w.currBookID();
    }
};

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

void installPictureBrowsers()
{
    provide<workspace::PictureBrowser>(std::make_unique<LibraryBrowserWindow>());
    provide<FolderPictureBrowser>(std::make_unique<FolderBrowserWindow>());
}

}  // namespace coffrel::pictures
