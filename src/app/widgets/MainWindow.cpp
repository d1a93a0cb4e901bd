// The main window's controls and its life: creation, loading, the first activation, the close and the unload.
#include "app/widgets/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "app/AppValues.h"
#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "app/SystemSettings.h"
#include "app/widgets/FileRegistration.h"
#include "app/widgets/programAbout.h"
#include "common/AppGlobals.h"
#include "common/LogFile.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "common/widgets/FormPositionQt.h"
#include "drawing/BackSetup.h"
#include "drawing/DrawTimers.h"
#include "drawing/cCairoControl.h"
#include "library/CompressTypes.h"
#include "library/TreeColors.h"
#include "library/ctreebook.h"
#include "ui/BackPicture.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/MsgBoxes.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/Cstatusbar.h"
#include "drawing/widgets/FormSplash.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/cVSplitter.h"

// Builds the main window and takes it through loading, first activation, closing and unloading.
// The constructor only creates controls and defaults; Form_Load then reads the settings, creates
// the viewers and splitters and opens a library, letting events run between its stages. State
// flags decide which stage may run, so a close during loading is put off and activation happens
// once. Form_Unload saves first and releases afterwards, because the saved values come from the
// objects it then destroys. The other methods keep the library path, splitter places and reading
// position in step with the settings.
FormTamsel私密保险库* mainWindow = nullptr;

namespace coffrel {
namespace {
// The factory lives in a function-local static, so it is constructed on first use and can be set
// from another file's static initialisation.
MainPopupLayerFactory& popupFactory()
{
    static MainPopupLayerFactory f;
    return f;
}
}  // namespace
// Must be called before Form_Load to have an effect, as the factory is asked only there. Without
// one the window runs with no popup layer.
void setMainPopupLayerFactory(MainPopupLayerFactory factory)
{
    popupFactory() = std::move(factory);
}
}  // namespace coffrel

namespace {
// The window's designed places are in twips; the window works in pixels.
int px(int twips)
{
    // One pixel is 15 twips, as at 96 dots per inch: 405 twips give 27 pixels and 8805 give 587.
    return int(std::nearbyint(twips / 15.0));
}
// Converts the position and the size each on their own: (780, 30, 9765, 615) becomes (52, 2, 651,
// 41).
QRect designRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// A plain box with a background colour (&H00BBGGRR) and no border.
QWidget* box(QWidget* parent, const char* name, qint32 colour)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    clearPictureBack(w, colour);
    return w;
}

// The object name doubles as the command name: buildControls passes it to runCommand on a click,
// so renaming a button changes what it starts. TabFocus lets the keyboard reach the button while a
// mouse click leaves the focus where it was.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& tip, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A tree widget used as a flat list, hence no root decoration. Uniform row heights spare Qt from
// measuring each row, which holds only while all rows really are equally high.
QTreeWidget* listView(QWidget* parent, const char* name)
{
    auto* v = new QTreeWidget(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setHeaderHidden(false);
    v->setColumnCount(1);
    return v;
}

// Both layout paths are relative to appFolder, which is put in front of them without a separator.
const QString kLayoutFolder = QStringLiteral("布局配置目录/");
const QString kDefaultLayout = QStringLiteral("布局配置目录/机密库主窗口配置1.cfg");

void step(const char* name)
{
    coffrel::announceStep(QString::fromUtf8(name));
}
}  // namespace

// Controls come first, then the defaults. No settings are read here, so the window is not usable
// until Form_Load has run.
FormTamsel私密保险库::FormTamsel私密保险库(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormTamsel私密保险库"));
    buildControls();
    Form_Initialize();
}

// Covers a window that was loaded but destroyed without a close, so its settings are still saved.
// A window whose loading never finished is not unloaded here.
FormTamsel私密保险库::~FormTamsel私密保险库()
{
    if (m_loaded && !m_unloadDone)
        Form_Unload();
    if (mainWindow == this)
        mainWindow = nullptr;
}

// Creates the controls at their designed places. The viewer pointers rt1, Picture1 and Picture3
// are not set here; they come from m_cmedia in Form_Load, so code that may run earlier has to test
// them.
void FormTamsel私密保险库::buildControls()
{
    setWindowTitle(appTitle);
    setGeometry(px(165), px(150), px(14745), px(8805));
    QFont f(uiFontName);
    f.setPointSizeF(10.5);
    setFont(f);
    client = box(this, "client", 0xE0E0E0);
    setCentralWidget(client);

    PicStatus = box(client, "PicStatus", 0xFFFFC0);
    PicStatus->setGeometry(0, 0, width(), px(405));

    Picmenu = box(client, "Picmenu", 0xFFC0C0);
    Picmenu->setGeometry(designRect(0, 210, 12915, 495));
    rtMessage = new QTextEdit(Picmenu);
    rtMessage->setObjectName(QStringLiteral("rtMessage"));
    rtMessage->setGeometry(designRect(780, 30, 9765, 615));
    rtMessage->setToolTip(QStringLiteral("信息栏，显示的信息放在安装目录下的vorn-info.txt文件中"));
    rtMessage->setFrameShape(QFrame::NoFrame);
    rtMessage->setReadOnly(true);
    rtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Any change to the document, by whatever route, marks the shown information text as no longer
    // current.
    QObject::connect(rtMessage->document(), &QTextDocument::contentsChange, this,
                     [this](int, int, int) { m_infoTextCurrent = false; });

    Toolbar1 = new QToolBar(client);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(toolbarIconSide, toolbarIconSide));
    Toolbar1->setGeometry(designRect(-30, 930, 14745, 330));
    // A toolbar action is carried out by its object name, the same way as the buttons below, so
    // both share runCommand.
    QObject::connect(Toolbar1, &QToolBar::actionTriggered, this,
                     [this](QAction* a) { runCommand(a->objectName()); });

    Picture2 = box(client, "Picture2", 0xFFC0FF);
    Picture2->setGeometry(designRect(30, 1440, 13785, 345));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(10.5);
    Picture2->setFont(tahoma);
    Combo1 = new QComboBox(Picture2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(designRect(-30, -30, 2175, 375));
    QFont small(uiFontName);
    small.setPointSizeF(9);
    Combo1->setFont(small);
    Command1 = button(Picture2, "Command1", QStringLiteral("机密库"), QStringLiteral("打开一个机密库"),
                      designRect(2100, 0, 735, 315));
    Command2 = button(Picture2, "Command2", QStringLiteral("文件框"), QStringLiteral("显示常规目录与文件浏览窗口"),
                      designRect(2850, 0, 765, 315));
    Check1 = new QCheckBox(QStringLiteral("压缩"), Picture2);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setToolTip(QStringLiteral("是否对无定义的其他文件类型进行压缩"));
    Check1->setGeometry(designRect(3630, 0, 795, 330));
    Command5 = button(Picture2, "Command5", QStringLiteral("滤色"), QStringLiteral("设置背景图块的过滤颜色（又叫暂变色）"),
                      designRect(4440, 0, 630, 330));
    Command8 = button(Picture2, "Command8", QStringLiteral("工具"), QStringLiteral("显示工具菜单"),
                      designRect(5070, 0, 645, 330));
    Text1 = new QLineEdit(QStringLiteral("标题"), Picture2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(designRect(5730, -30, 5955, 405));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setToolTip(QStringLiteral("显示标题，当需要查询时在此处输入关键字"));
    QFont bold(uiFontName);
    bold.setPointSizeF(10.5);
    bold.setBold(true);
    Text1->setFont(bold);
    QPalette red = Text1->palette();
    red.setColor(QPalette::Text, Qt::red);
    Text1->setPalette(red);
    ComSearch = button(Picture2, "ComSearch", QStringLiteral("查找"), QString(), designRect(11670, 0, 795, 315));
    ComSearch->setFont(bold);
    for (QPushButton* b : {Command1, Command2, Command5, Command8, ComSearch})
        QObject::connect(b, &QPushButton::clicked, this, [this, b] { runCommand(b->objectName()); });
    // toggled also fires when Form_Load sets the box from the stored value, so this handler can
    // run without a click.
    QObject::connect(Check1, &QCheckBox::toggled, this,
                     [](bool on) { setTypeCompress(QStringLiteral("其它"), on ? 1 : 0); });

    Pictvw1 = box(client, "Pictvw1", 0xFFC0FF);
    Pictvw1->setGeometry(designRect(0, 1950, 2685, 4815));
    tvw1 = new QTreeWidget(Pictvw1);
    tvw1->setObjectName(QStringLiteral("tvw1"));
    tvw1->setHeaderHidden(true);
    tvw1->setGeometry(designRect(90, 30, 2355, 4485));

    Frame2 = new QFrame(client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::NoFrame);
    clearPictureBack(Frame2, 0x00FF00);
    Frame2->setGeometry(designRect(2670, 2070, 165, 4065));

    picPathArea = box(client, "picPathArea", 0xFFC0FF);
    picPathArea->setGeometry(designRect(3900, 1920, 8775, 6015));
    Drive1 = new QComboBox(picPathArea);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(designRect(0, 0, 3615, 375));
    QPalette drive = Drive1->palette();
    drive.setColor(QPalette::Base, coffrel::colorFromOle(0xFFFFC0));
    drive.setColor(QPalette::Button, coffrel::colorFromOle(0xFFFFC0));
    Drive1->setPalette(drive);
    Label1 = new QLabel(QStringLiteral("文件操作区"), picPathArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(designRect(4080, 0, 2175, 375));
    QFont label(uiFontName);
    label.setPointSizeF(12);
    label.setBold(true);
    Label1->setFont(label);
    QPalette magenta = Label1->palette();
    magenta.setColor(QPalette::WindowText, coffrel::colorFromOle(0xFF00FF));
    Label1->setPalette(magenta);
    tvw2 = new QTreeWidget(picPathArea);
    tvw2->setObjectName(QStringLiteral("tvw2"));
    tvw2->setHeaderHidden(true);
    tvw2->setGeometry(designRect(0, 360, 3615, 4455));
    Frame1 = new QFrame(picPathArea);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    clearPictureBack(Frame1, 0xFF0000);
    Frame1->setGeometry(designRect(3720, 360, 195, 4065));
    ListView1 = listView(picPathArea, "ListView1");
    ListView1->setGeometry(designRect(4200, 360, 3375, 3735));
    ListView1->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                QStringLiteral("修改日期")});

    ListView2 = listView(client, "ListView2");
    ListView2->setGeometry(designRect(8040, 6450, 3015, 1575));
    // Both extra lists start hidden. They share the content area with picPathArea and rt1, and
    // Form_Load puts all four into m_panes.
    ListView2->hide();
    ListView3 = listView(client, "ListView3");
    ListView3->setGeometry(designRect(3960, 6360, 3255, 1935));
    ListView3->hide();
    Pictmp = new QLabel(client);
    Pictmp->setObjectName(QStringLiteral("Pictmp"));
    Pictmp->setGeometry(designRect(13020, 2400, 855, 465));
    Pictmp->hide();

    // Only prepared here, with a period of three seconds. Form_Load starts the timer as one of its
    // last steps and Form_Unload stops it first.
    Timer1.setInterval(3000);
    QObject::connect(&Timer1, &QTimer::timeout, this, &FormTamsel私密保险库::Timer1_Timer);
}

// Puts the window's values back to their defaults. The tree colours and the view flags lie outside
// the window, so a second window would reset them for the first one too.
void FormTamsel私密保险库::Form_Initialize()
{
    m_historyList.clear();
    coffrel::TreeColorSet& c = coffrel::treeColors();
    c = coffrel::TreeColorSet();
    c.selected = 0xFFC0FF;
    exportToFolderVisible = true;
    authorMenuVisible = false;
    reportViewChecked = true;
    ascendingSortChecked = true;
    treeTable = QStringLiteral("tree");
    contentTable = QStringLiteral("nr");
    m_settings = MainWindowSettings();
}

// Loads the window once; a call during or after loading returns at once. The order matters:
// settings before the controls that use them, viewers before the panes and message hooks, and
// splitters before the saved split positions.
void FormTamsel私密保险库::Form_Load()
{
    if (m_loading || m_loaded)
        return;
    m_loading = true;
    // processEvents can run any pending handler, including one that deletes this window. The
    // guarded pointer turns null then, and the function must return without touching a member.
    QPointer<FormTamsel私密保险库> self(this);
    SystemSettings& sys = systemSettings();
    clsFilePath* fp = coffrel::filePath();
    step("form_load");
    QDir().mkpath(appFolder + kLayoutFolder);
    // Turns the stored layout name into a path through the file helper, or takes it as stored when
    // there is no helper.
    auto resolveLayout = [&] {
        const QString stored = sys.layoutFile(LayoutFile::mainBookLib);
        return fp ? fp->justToAppPath(stored, kLayoutFolder) : stored;
    };
    m_layoutFile = resolveLayout();
    // The user's clipboard is left as it is.
    m_rememberedNode1.clear();
    m_rememberedNode2.clear();
    closeRequested = false;
    Pictvw1->hide();
    m_tvw1Back = std::make_unique<ClsTvwBack>();
    m_tvw2Back = std::make_unique<ClsTvwBack>();
    m_statusBar = std::make_unique<Cstatusbar>();
    m_statusBar->setWpid(viewSettings[15].wallpaperId);
    m_statusBar->setBcolor(statusBarBackColor);
    m_statusBar->init(this, PicStatus, 3);
    step("statusBar");
    // From here on other code can reach the window through the global pointer although loading is
    // still going on. Form_Unload and the destructor clear it only if it still points to this
    // window.
    mainWindow = this;
    m_workspace = coffrel::makeMainWorkspace(*this);
    initToolbarImages(Toolbar1, m_ilToolbar);
    setTransparentStyle(rtMessage, true);
    m_cc_rt1 = std::make_unique<cCairoControl>();
    modCairo::setupCairoControlBack(m_cc_rt1.get(), 1, 0.9);
    QObject::connect(m_cc_rt1.get(), &cCairoControl::refreshed, this, &FormTamsel私密保险库::paintTextBack);
    // Fills m_settings, from which later steps take the icon size, the library to open and the
    // split positions, so it has to come before them.
    loadMainSettings();
    step("loadMainSettings");
    loadStringList(QString::fromUtf8(libraryHistorySection), m_historyList, true);
    // Allows Form_Unload to save the list. Without this flag, an unload before this point could
    // write an empty history over the stored one.
    m_historyLoaded = true;
    Combo1->clear();
    // The box shows only the file name; the full path goes along as item data, which keeps equal
    // names from different folders apart.
    for (const QString& p : m_historyList)
        Combo1->addItem(QFileInfo(p).fileName(), p);
    step("historyList");
    Picmenu->show();
    // Puts each splitter bar at the right edge of the tree beside it. tvw1 starts at 6 and is 157
    // pixels wide by design, so Frame2 moves to 163.
    Frame2->move(tvw1->x() + tvw1->width(), Frame2->y());
    Frame1->move(tvw2->x() + tvw2->width(), Frame1->y());
    m_cbook = std::make_unique<ctreebook>();
    // Asking for winId creates the native window if there is none yet.
    m_cbook->setIhwnd(qint32(winId()));
    step("cbook");
    QCoreApplication::processEvents();
    if (!self)
        return;
    m_preStoreLib.reset();
    Toolbar1->setVisible(sys.toolbarShown);
    m_cVSplitter = new cVSplitter(this);
    m_cVSplitter2 = new cVSplitterPix(this);
    QObject::connect(m_cVSplitter, &cVSplitterCore::formResize, this, &FormTamsel私密保险库::m_cVSplitter_formResize);
    QObject::connect(m_cVSplitter2, &cVSplitterCore::formResize, this,
                     &FormTamsel私密保险库::m_cVSplitter2_formResize);
    step("splitters");
    QCoreApplication::processEvents();
    if (!self)
        return;
    if (fp)
        m_replaceText = fp->loadTxtFile(appFolder + QStringLiteral("txtrep.txt"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    picPathArea->show();
    Check1->setChecked(findTypeCompress(QStringLiteral("其它")) > 0);
    m_workspace->buildMenus();
    step("buildMenus");
    m_cmedia = coffrel::makeMainViewerHost();
    m_cmedia->showMsg = [this](QWidget* w, const QString& t, int code) { cmedia_showMsg(w, t, code); };
    m_cmedia->setDocEditable(true);
    // The path is worked out again just before use, so a layout name stored since the first time,
    // for example by an event handled in between, takes effect.
    m_layoutFile = resolveLayout();
    if (!m_cmedia->initCls(client, m_layoutFile)) {
        // The window stays open with what it has; the rest of the load does not run.
        FormLoad::release();
        QApplication::restoreOverrideCursor();
        showMsg(QStringLiteral("form_load: 内容查看器无法建立"), 1);
        m_loading = false;
        // The window counts as loaded even though the viewers failed: closeEvent then accepts a
        // close, and Form_Unload saves the settings and releases what was created.
        m_loaded = true;
        return;
    }
    step("cmedia");
    // The cast gives null if the layout has no such control or it is not a text edit, so every
    // later use of rt1 is guarded.
    rt1 = qobject_cast<QTextEdit*>(m_cmedia->getControl(QStringLiteral("rt1")));
    if (rt1) {
        const qint32 own = coffrel::oleFromColor(rt1->palette().color(QPalette::Text));
        // A text font without a colour takes over the viewer's own text colour, read before
        // anything changes it. The full-screen font gets the same one, so both records hold a real
        // colour from here on.
        if (textFont.colour == noFontColour)
            textFont.colour = own;
        setRichTextColor(rt1, textFont.colour);
        if (systemSettings().fullScreenTextFont.colour == noFontColour)
            systemSettings().fullScreenTextFont.colour = own;
        setTransparentStyle(rt1, true);
    }
    Picture1 = m_cmedia->getControl(QStringLiteral("picture1"));
    Picture3 = m_cmedia->getControl(QStringLiteral("Picture3"));
    m_panes = {picPathArea, ListView2, ListView3, rt1};
    // Told only now, when rt1, Picture1, Picture3 and m_panes are set, so the workspace can use
    // them.
    m_workspace->viewersReady();
    showPane(nullptr);
    m_cmedia->setCtlOff(nullptr);
    m_cmedia->setDocEditable(true);
    if (Picture3)
        Picture3->hide();
    m_workspace->loadIconLists(m_settings.currIconSize);
    if (coffrel::popupFactory())
        m_cpopsrf = coffrel::popupFactory()();
    if (m_cpopsrf && Picture1)
        m_cpopsrf->init(Picture1);
    QCoreApplication::processEvents();
    if (!self)
        return;
    tvw1->setIndentation(16);
    tvw2->setIndentation(16);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setCurrentLibraryPath(m_settings.currentLibrary);
    QCoreApplication::processEvents();
    if (!self)
        return;
    // The inner area takes its size in the window now, so that the splitters start from the real widths.
    if (QLayout* l = layout())
        l->activate();
    m_cVSplitter->SetControls(client, Pictvw1, picPathArea, Frame2);
    m_cVSplitter->setTrackSplit(false);
    m_cVSplitter->setHeightOffset(PicStatus->height());
    // The toolbar counts only when it is shown. This is a first value taken from the heights;
    // Form_Activate replaces it with the real lower edge of Picture2.
    m_cVSplitter->setTOp(Picture2->height() + Picmenu->height() + (sys.toolbarShown ? toolbarHeight() : 0));
    m_cVSplitter2->SetControls(picPathArea, tvw2, ListView1, Frame1);
    m_cVSplitter2->setTrackSplit(false);
    m_cVSplitter2->setHeightOffset(0);
    m_cVSplitter2->setTOp(Drive1->y() + Drive1->height());
    // The saved positions are applied after the splitters know their controls, and replace the
    // places those controls had by design.
    applySavedSplits();
    step("splitter layout");
    setAllFont();
    setAllBackColor();
    step("fonts and colours");
    fillDrives();
    // fillDrives has just selected the first entry, so the folder tree and the file list both
    // start in the user's home folder.
    const QString start = Drive1->currentData().toString();
    m_workspace->initFolderTree(tvw2, start);
    if (tvw2->topLevelItemCount() > 0) {
        tvw2->topLevelItem(0)->setExpanded(true);
        tvw2->setCurrentItem(tvw2->topLevelItem(0));
    }
    m_workspace->setlvw(ListView1, start);
    if (viewSettings[3].useWallpaper)
        setListviewWallPaper(ListView1, 3, viewSettings[3].wallpaperId, 3);
    QCoreApplication::processEvents();
    if (!self)
        return;
    m_workspace->setFileListView(3);
    m_workspace->sortFileListAscending();
    QApplication::restoreOverrideCursor();
    // A file named on the command line goes before the library of the last session. If neither
    // gives a path, openLibrary is not called at all.
    const QString toOpen = commandLine.itemCount != 0 ? commandLine.items.value(0) : m_settings.currentLibrary;
    const bool opened = !toOpen.isEmpty() && m_workspace->openLibrary(toOpen);
    // With no library to show, the folder area stands in the content area.
    if (!opened)
        showPane(picPathArea);
    step("openLibrary");
    FormLoad::release();
    QCoreApplication::processEvents();
    if (!self)
        return;
    m_phTimer = new PhTimer(this);
    Timer1.start();
    updateClock();
    // Comes after the viewers exist, because attachMessages skips rt1 and Picture1 while they are
    // null and would leave them without wheel handling.
    attachMessages(true);
    step("timers");
    m_loading = false;
    m_loaded = true;
    // Carries out a close that arrived during loading. It is posted instead of called, so
    // Form_Load has returned before the unload begins to release its objects.
    if (closeRequested || m_forcedClose)
        QTimer::singleShot(0, this, [this] { close(); });
}

// Lists the home folder, the root and then the mounted volumes. The visible text is the plain
// path, while the item data ends in a slash, so a file name can be appended directly.
void FormTamsel私密保险库::fillDrives()
{
    Drive1->clear();
    Drive1->addItem(QDir::homePath(), QDir::homePath() + QLatin1Char('/'));
    Drive1->addItem(QStringLiteral("/"), QStringLiteral("/"));
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString root = s.rootPath();
        // The root is skipped because it was added above. Volumes that are not ready and mounts
        // under system folders such as /proc and /sys are left out too.
        if (!s.isValid() || !s.isReady() || root == QLatin1String("/") || root.startsWith(QLatin1String("/proc")) ||
            root.startsWith(QLatin1String("/sys")) || root.startsWith(QLatin1String("/dev")) ||
            root.startsWith(QLatin1String("/run")) || root.startsWith(QLatin1String("/snap")))
            continue;
        // Adds the slash only where it is missing: /mnt/data becomes /mnt/data/.
        Drive1->addItem(root, root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    }
    Drive1->setCurrentIndex(0);
}

void FormTamsel私密保险库::applySavedSplits()
{
    // Zero or less counts as no saved position, and the splitter then stays where it is.
    if (m_settings.spliterLeft > 0)
        m_cVSplitter->setLeft(qint32(std::nearbyint(m_settings.spliterLeft)));
    if (m_settings.spliterLeft2 > 0)
        m_cVSplitter2->setLeft(qint32(std::nearbyint(m_settings.spliterLeft2)));
}

// Builds the same list for attaching and detaching, so both calls must see the same rt1 and
// Picture1. Form_Unload therefore detaches before it releases m_cmedia and clears these pointers.
void FormTamsel私密保险库::attachMessages(bool attach)
{
    QList<QPair<QWidget*, int>> targets;
    // Scrolling widgets receive wheel and paint events on their viewport, so the viewport is
    // hooked and not the widget itself.
    if (rt1)
        targets.append({rt1->viewport(), wm::MOUSEWHEEL});
    if (Picture1)
        targets.append({Picture1, wm::MOUSEWHEEL});
    targets.append({tvw1->viewport(), wm::PAINT});
    targets.append({tvw2->viewport(), wm::PAINT});
    for (const auto& t : targets) {
        if (attach)
            MSubclass::attachMessage(this, t.first, t.second);
        else
            MSubclass::detachMessage(this, t.first, t.second);
    }
    m_subclassed = attach;
}

// Does its work once, on the first activation after loading. It is reached from both changeEvent
// and showEvent; a call that comes too early returns without setting m_activated, so a later one
// can still do the work.
void FormTamsel私密保险库::Form_Activate()
{
    if (m_activated || !m_loaded || m_unloading || m_unloadDone)
        return;
    m_activated = true;
    step("form_activate");
    // By now the layout has settled, so the splitter's top can be taken from where Picture2 really
    // is.
    m_cVSplitter->setTOp(Picture2->y() + Picture2->height());
    refreshPanes();
    if (picPathArea->isVisible() && viewSettings[3].useWallpaper)
        setListviewWallPaper(ListView1, 3, viewSettings[3].wallpaperId, 3);
    // Form_Load hid this panel at its start, so the library tree appears only now.
    Pictvw1->show();
    Pictvw1->update();
    tvw1->viewport()->update();
    tvw2->viewport()->update();
    m_cmedia->visiable(true);
    scrolltext();
    if (rt1 && rt1->isVisible())
        rt1->setFocus();
    if (Picture1 && Picture1->isVisible()) {
        m_workspace->tvw1_Click(false);
        Picture1->setFocus();
    }
    m_cVSplitter_formResize(client);
    paintBackgrounds();
}

// Returns true to refuse the close. A running animation is stopped and the user is asked to close
// again; the second attempt then finds nothing running and goes through.
bool FormTamsel私密保险库::Form_QueryUnload()
{
    const bool running = (m_phTimer && m_phTimer->running()) || (m_workspace && m_workspace->animationsRunning());
    if (!running)
        return false;
    if (m_workspace)
        m_workspace->stopAnimations();
    if (m_phTimer)
        m_phTimer->stop();
    showMsgBox(this, QStringLiteral("动画正在运行（现已停止），请再点一次窗口关闭以便退出系统。"));
    return true;
}

// Asks for a close that skips the animation question. While the window is loading, only the flags
// are set and the end of Form_Load acts on them; otherwise the close is posted, so the caller can
// finish first.
void FormTamsel私密保险库::requestClose()
{
    closeRequested = true;
    m_forcedClose = true;
    if (m_loaded && !m_unloading)
        QTimer::singleShot(0, this, [this] { close(); });
}

void FormTamsel私密保险库::closeEvent(QCloseEvent* e)
{
    // A further close arriving in the middle of Form_Unload is turned away, since the objects are
    // only partly released at that point.
    if (m_unloading && !m_unloadDone) {
        e->ignore();
        return;
    }
    if (m_loading) {
        // A close while the window still loads waits for the end of the load.
        m_forcedClose = true;
        e->ignore();
        return;
    }
    // Once the unload is done, this block is skipped and a repeated close is simply accepted.
    if (!m_unloadDone) {
        if (!m_forcedClose && Form_QueryUnload()) {
            e->ignore();
            return;
        }
        Form_Unload();
    }
    e->accept();
    QMainWindow::closeEvent(e);
    if (m_afterUnload) {
        // The function is moved out and the member cleared before the call, so it runs once even
        // if it leads to another close.
        auto f = std::move(m_afterUnload);
        m_afterUnload = nullptr;
        f();
    }
}

// Saves, then releases, and runs at most once. Every release step allows for objects that were
// never created, so it also works after a load that stopped early.
void FormTamsel私密保险库::Form_Unload()
{
    if (m_unloading || m_unloadDone)
        return;
    m_unloading = true;
    step("form_unload");
    Timer1.stop();
    cInifile* ini = coffrel::settings();
    {
        // One write of the settings file for the whole save: a program stopped half way leaves the file as
        // it was.
        coffrel::IniBatch batch(ini);
        SystemSettings& sys = systemSettings();
        // A layout file that has disappeared is replaced by the default one. This comes before the
        // system settings are saved, so the new path is the one written.
        if (!QFileInfo(m_layoutFile).isFile()) {
            m_layoutFile = appFolder + kDefaultLayout;
            if (m_cmedia)
                m_cmedia->setConfigFile(m_layoutFile);
            sys.layoutFile(LayoutFile::mainBookLib) = m_layoutFile;
        }
        // The settings the start-up loaded, then the window's own: only what was loaded is written back.
        if (ini && coffrel::settingsLoaded()) {
            ModUI::finishFirstRunRegistration();
            Modtree3::saveSystemSettings(*ini);
            Modini::saveAllSettings(*ini);
            step("save settings");
        }
        kenBurnsRunning = false;
        // The animation timer is stopped before the viewers are released further down, so no step
        // of it can work on them afterwards.
        modCairo::stopTimerAndWait(m_phTimer);
        if (m_subclassed)
            attachMessages(false);
        if (Picture3)
            Picture3->hide();
        FormLoad* splash = FormLoad::defaultInstance();
        splash->setMessage(QStringLiteral("正在保存数据.....请稍候！"));
        if (isVisible())
            splash->Form_Load();
        // Has to run while the splitters and the library still exist, because saveMainSettings
        // reads the split positions and the library's name from them. A window whose settings were
        // never loaded writes nothing over the stored ones.
        if (m_mainSettingsLoaded) {
            saveMainSettings();
            step("saveMainSettings");
        }
        if (m_historyLoaded) {
            saveStringList(QString::fromUtf8(libraryHistorySection), m_historyList, true);
            step("save historyList");
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    scrolltextStop();
    if (m_about)
        m_about->close();
    // rt1, Picture1 and Picture3 were handed out by m_cmedia, so they are cleared together with it
    // and later code cannot follow them.
    m_cmedia.reset();
    rt1 = nullptr;
    Picture1 = Picture3 = nullptr;
    m_cc_rt1.reset();
    delete m_cVSplitter;
    m_cVSplitter = nullptr;
    delete m_cVSplitter2;
    m_cVSplitter2 = nullptr;
    step("release viewers and splitters");
    QApplication::restoreOverrideCursor();
    // The library is closed only after the viewers are gone, and closeDB is called explicitly
    // before the object is destroyed.
    if (m_cbook) {
        m_cbook->closeDB();
        m_cbook.reset();
    }
    if (m_preStoreLib) {
        m_preStoreLib->closeDB();
        m_preStoreLib.reset();
    }
    step("release libraries");
    m_ilToolbar.clear();
    m_tvw1Back.reset();
    m_tvw2Back.reset();
    if (m_workspace) {
        m_workspace->releaseMenus();
        m_workspace.reset();
    }
    m_statusBar.reset();
    m_cpopsrf.reset();
    delete m_phTimer;
    m_phTimer = nullptr;
    FormLoad::release();
    if (mainWindow == this)
        mainWindow = nullptr;
    // Set before m_unloading is cleared, so there is no moment at which both flags are false and
    // the unload could start again.
    m_unloadDone = true;
    m_unloading = false;
    step("unloaded");
}

// ActivationChange is also sent when the window loses activation, so isActiveWindow picks out the
// gain.
void FormTamsel私密保险库::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void FormTamsel私密保险库::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A window system that never activates the window (no window manager) still gets the first activation.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

// Takes over ownership. A library held before is destroyed by the assignment, without the closeDB
// call that Form_Unload makes.
void FormTamsel私密保险库::setPreStoreLib(std::unique_ptr<ctreebook> lib)
{
    m_preStoreLib = std::move(lib);
}

void FormTamsel私密保险库::setCurrentLibraryPath(const QString& path)
{
    m_settings.currentLibrary = path;
    setWindowTitle(appTitle + QStringLiteral(" -- ") + path);
}

// Without a settings file the window keeps its defaults and m_mainSettingsLoaded stays false,
// which later stops saveMainSettings from writing.
void FormTamsel私密保险库::loadMainSettings()
{
    cInifile* ini = coffrel::settings();
    if (!ini)
        return;
    coffrel::IniBatch batch(ini);
    coffrel::loadMainWindowKeys(*ini, m_settings);
    setCurrentIniSection(QString::fromUtf8(coffrel::systemSection));
    // saveMainSettings selects the same section before it saves the window position, so loading
    // and saving have to be changed together.
    ini->setSection(QString::fromUtf8(coffrel::systemSection));
    coffrel::loadFormPosition(*ini, this, 3000, 3000);
    m_mainSettingsLoaded = true;
}

// Takes the split positions into m_settings first and writes the keys after that. A missing
// splitter leaves the loaded position unchanged, and with no library open an empty name is passed
// on.
void FormTamsel私密保险库::saveMainSettings()
{
    cInifile* ini = coffrel::settings();
    if (!ini || !m_mainSettingsLoaded)
        return;
    coffrel::IniBatch batch(ini);
    if (m_cVSplitter)
        m_settings.spliterLeft = m_cVSplitter->Left();
    if (m_cVSplitter2)
        m_settings.spliterLeft2 = m_cVSplitter2->Left();
    coffrel::saveMainWindowKeys(*ini, m_settings, m_cbook ? m_cbook->myDBName() : QString());
    ini->setSection(QString::fromUtf8(coffrel::systemSection));
    coffrel::saveFormPosition(*ini, this);
    saveLibraryPosition();
}

// Stores the current tree node's key and the reading position under the library's name. With no
// current node, no settings or no named library open, it writes nothing.
void FormTamsel私密保险库::saveLibraryPosition()
{
    QTreeWidgetItem* node = tvw1->currentItem();
    cInifile* ini = coffrel::settings();
    if (!node || !ini || !m_cbook || m_cbook->myDBName().isEmpty())
        return;
    const QString key = node->data(0, coffrel::nodeKeyRole).toString();
    coffrel::writeLibraryPosition(*ini, m_cbook->myDBName(), key, getReadPosition());
}

// For rt1 the position is the character offset where the selection starts; for the document viewer
// it is that viewer's own measure. Anything else gives 0, so a value makes sense only for the kind
// of viewer it came from.
qint32 FormTamsel私密保险库::getReadPosition()
{
    if (!m_cmedia)
        return 0;
    QWidget* c = m_cmedia->currentControl();
    if (c && c == rt1)
        return qint32(rt1->textCursor().selectionStart());
    if (c && c == m_cmedia->getControl(QStringLiteral("doc")))
        return m_cmedia->documentPosition();
    return 0;
}

// The counterpart of getReadPosition. It returns false only when the document viewer refuses the
// position; with no viewer or another control there is nothing to do and the result is true.
bool FormTamsel私密保险库::setReadPosition(qint32 position)
{
    if (!m_cmedia)
        return true;
    QWidget* c = m_cmedia->currentControl();
    if (c && c == rt1) {
        QTextCursor cur = rt1->textCursor();
        // characterCount includes the closing paragraph mark, so a text of 10 characters counts 11
        // and end is 10. A saved position of 50 from a longer text is brought back to 10.
        const int end = int(rt1->document()->characterCount()) - 1;
        const int from = std::clamp(int(position), 0, std::max(0, end));
        cur.setPosition(from);
        // Marks up to four characters at the place: from 8 in a text of 10, it selects 8 to 10.
        // getReadPosition reads the start of the selection, so saving again straight away gives 8
        // and the position does not creep forward.
        cur.setPosition(std::min(from + 4, std::max(0, end)), QTextCursor::KeepAnchor);
        rt1->setTextCursor(cur);
        return true;
    }
    if (c && c == m_cmedia->getControl(QStringLiteral("doc")))
        return m_cmedia->setDocumentPosition(position);
    return true;
}
