/*
 * Turns canvas signals and picture-menu commands into calls on the library tree, the viewer host
 * and the composition engine. The engine and the viewer host are fetched from the window inside
 * the method or callback that needs them and may be null there, so they are tested before use.
 * Commands work once provideCommands has run, canvas events once attachCanvas has been given a
 * canvas. A slide show goes from startSlideShow through showKenBurnsFromID to the window's frame
 * timer, whose ticks arrive in frame until stopSlideShow. m_slideShowOn and m_quietUntil tie these
 * steps together: the first marks a running show, the second a pause after a stop during which
 * frames are ignored and a new start is put off.
 */
#include "workspace/PicturePane.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/PictureReader.h"
#include "drawing/ucCanvasModel.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/SkinLibrary.h"
#include "ui/PictureFilter.h"
#include "ui/ViewSettings.h"
#include "viewers/CMediaShow.h"
#include "ui/UiWindows.h"
#include "viewers/ViewerWindows.h"
#include "workspace/CanvasCommands.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/Prompts.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::workspace {

namespace {
// Length of the pause after a stop, used both for the deadline in m_quietUntil and for the timer
// that wakes resumeAfterStop.
constexpr qint64 kQuietMs = 1000;
constexpr int kPictureRecord = 7;  // the view-settings record "图片窗口"
const QString kLayoutTitle = QStringLiteral("请选择机密库主窗口窗面配置文件");
const QString kLayoutFilter = QStringLiteral("窗面配置文件 (*.cfg)");
// Where "添加文字" puts a new text box, in canvas pixels.
constexpr double kNewTextX = 100, kNewTextY = 200;

// Reads a decimal id. Text that is empty, not a number or too large for an int gives 0, which
// callers such as gotoEntryText treat as no entry: " 12 " gives 12, "12a" gives 0.
qint32 numberOf(const QString& text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

PicturePane::PicturePane(LibraryPane& library, MainWindowMenus& menus, PicturePaneHost& host, QObject* parent)
    : QObject(parent), m_library(library), m_menus(menus), m_host(host), m_quietTimer(new QTimer(this))
{
    // Single shot, because resumeAfterStop starts the timer again itself when the deadline has not
    // been reached.
    m_quietTimer->setSingleShot(true);
    connect(m_quietTimer, &QTimer::timeout, this, &PicturePane::resumeAfterStop);
}

PicturePane::~PicturePane()
{
    // A show that stopSlideShow has ended has already stopped its frames, so the timer is touched
    // here just for one still running. Without this the window could go on sending frames to a
    // destroyed pane.
    if (m_slideShowOn)
        m_host.stopFrames();
}

ucCanvasModel* PicturePane::canvas() const
{
    return m_canvas;
}

void PicturePane::msg(const QString& text, int code)
{
    m_library.window().showMsg(text, code);
}

void PicturePane::cannotOpen(const QString& title)
{
    msg(CommandTable::failCommand(title), 1);
}

void PicturePane::busyUntilShown(const QString& title)
{
    msg(QStringLiteral("正在打开") + title + QStringLiteral("……"), 1);
    m_host.setBusy(true);
    // Painted now: the opening holds the thread until the window shows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    // A zero timer fires when an event loop next runs, so it cannot go off while the opening still
    // holds the thread. With the pane as its context object, the callback is dropped if the pane
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_host.setBusy(false);
        msg(QString(), 1);
    });
}

qint32 PicturePane::selectedId() const
{
    return m_library.selectedId();
}

void PicturePane::showAgain()
{
    // Clicks the selected node again through the library pane, which is how this class gets the
    // current entry redrawn after a change.
    m_library.click(false);
}

// ---- commands ------------------------------------------------------------------------------------------------

void PicturePane::provideCommands(CommandTable& commands)
{
    commands.provide(QStringLiteral("全屏浏览"), [this] { openPictureBrowser(); });
    commands.provide(QStringLiteral("多图组合模式"), [this] { openMultiPictureWindow(); });
    commands.provide(QStringLiteral("立方体显示"), [this] { openCubeWindow(); });
    // Shared by the three drag commands below. The viewer host is looked up when the command runs,
    // not when it is provided, because it may not exist yet at this point.
    const auto pull = [this](qint32 m) {
        if (CMediaShow* s = m_host.media())
            s->setPullMode(m);
    };
    commands.provide(QStringLiteral("平行方式拖动"), [pull] { pull(1); });
    commands.provide(QStringLiteral("透视方式拖动"), [pull] { pull(2); });
    commands.provide(QStringLiteral("无拖动"), [pull] { pull(0); });
    // The command names count from 1 and the show modes from 0: "动画演示main3" starts mode 2. The
    // mode is captured by value, since i is gone by the time the command runs.
    for (int i = 1; i <= 7; ++i)
        commands.provide(QStringLiteral("动画演示main%1").arg(i), [this, i] { startSlideShow(true, i - 1); });
    commands.provide(QStringLiteral("停止播放main"), [this] { stopSlideShow(); });
    commands.provide(QStringLiteral("放大"), [this] { zoomPicture(8); });
    commands.provide(QStringLiteral("缩小"), [this] { zoomPicture(-8); });
    commands.provide(QStringLiteral("添加文字"), [this] { addTextBox(); });
    commands.provide(QStringLiteral("所选文字盒至顶层"), [this] {
        if (cImageResizer* e = m_host.engine())
            e->cimageText_toTop(e->currImageTextBoxID());
    });
    commands.provide(QStringLiteral("所选文字盒至底层"), [this] {
        if (cImageResizer* e = m_host.engine())
            e->cimageText_toBottom(e->currImageTextBoxID());
    });
    commands.provide(QStringLiteral("载入布局配置"), [this] { loadPaneLayout(); });
    commands.provide(QStringLiteral("保存布局配置"), [this] { savePaneLayout(); });
    commands.provide(QStringLiteral("显示弹出信息"), [this] { togglePopupTexts(); });
    commands.provide(QStringLiteral("复制"), [this] { copyPicture(); });
    commands.provide(QStringLiteral("picSaveas"), [this] { savePanePicture(); });
    commands.provide(QStringLiteral("退出pic"), [this] { m_host.closeWindow(); });
    // As the book windows do on the same keys: the canvas picture saved in that kind.
    for (const char* kind : {"jpg", "png", "svg"}) {
        // A copy of the kind for the command to own; it serves as the file filter and as the
        // format handed to saveAs.
        const QString k = QString::fromLatin1(kind);
        commands.provide(k + QStringLiteral("文件"), [this, k] {
            const QString name = Dialogs::saveFileName(QStringLiteral("请选择一个新图片文件(%1)").arg(k), QString(),
                                                       QStringLiteral("%1 (*.%1)").arg(k));
            // The canvas is tested after the dialog has closed: m_canvas is a QPointer and turns
            // null if the canvas was destroyed while the dialog was open.
            if (name.isEmpty() || !m_canvas)
                return;
            m_canvas->redraw(false);
            if (!m_canvas->saveAs(k, name))
                msg(QStringLiteral("保存文件出错！"), 1);
        });
    }
    commands.provide(QStringLiteral("chooseFilterColours"), [this] { chooseFilterColours(); });

    PictureMenuDispatcher::Targets& t = m_menus.pictureMenu().targets();
    // The processor route is set just when a provider of processors exists; runProcessor then
    // makes the processor itself on the first key.
    if (provided<PictureMenuProcessors>())
        t.processor = [this](PictureKeyRoute route, const QString& key) { return runProcessor(route, key); };
    t.engine = [this]() -> QObject* { return m_host.engine(); };
    // Runs after a key was taken and redraws as much as its route needs: text boxes and frames
    // refresh the engine with false, decorations with true, while picture, colour and window
    // changes show the whole entry again. Other routes redraw nothing.
    t.taken = [this](PictureKeyRoute route) {
        cImageResizer* e = m_host.engine();
        switch (route) {
            case PictureKeyRoute::TextBox:
            case PictureKeyRoute::Frame:
                if (e)
                    e->refresh(false);
                break;
            case PictureKeyRoute::Decoration:
                if (e)
                    e->refresh(true);
                break;
            case PictureKeyRoute::Picture:
            case PictureKeyRoute::ColourOp:
            case PictureKeyRoute::Window:  // the fit-to-window switch
                showAgain();
                break;
            default:
                break;
        }
    };
    t.stretch = [this] {
        cImageResizer* e = m_host.engine();
        // Without an engine the menu sees stretching as on.
        return e ? e->stretch() : true;
    };
    t.setStretch = [this](bool on) {
        if (cImageResizer* e = m_host.engine())
            e->setStretch(on);
    };
}

void PicturePane::attachCanvas(ucCanvasModel* canvas)
{
    // Attaching the same canvas twice must not connect its signals twice, or each click and key
    // would be handled two times.
    if (canvas == m_canvas)
        return;
    if (m_canvas)
        m_canvas->disconnect(this);
    m_canvas = canvas;
    if (!canvas)
        return;
    connect(canvas, &ucCanvasModel::cpSelected, this, &PicturePane::cpSelected);
    connect(canvas, &ucCanvasModel::cpDoubleClicked, this, &PicturePane::cpDeleteRequest);
    connect(canvas, &ucCanvasModel::drawRequest, this, &PicturePane::drawRequest);
    connect(canvas, &ucCanvasModel::statusMessage, this, &PicturePane::statusMessage);
    connect(canvas, &ucCanvasModel::mouseDownAt, this, &PicturePane::mouseDownAt);
    connect(canvas, &ucCanvasModel::keyPressed, this, &PicturePane::keyPressed);
    connect(canvas, &ucCanvasModel::doubleClicked, this, &PicturePane::doubleClicked);
    connect(canvas, &ucCanvasModel::dataDropped, this,
            [this](const QMimeData* data, int& effect, int, int, double, double) { dataDropped(data, effect); });
    // The provider has no way to pass the handled flag on, so the canvas sees an unhandled request
    // as an empty string.
    canvas->providers().pictureFile = [this](int id) {
        bool handled = false;
        return pictureFileRequest(id, handled);
    };
    // The id is this lambda's own copy, so the wallpaper id that pictureDataRequest writes back is
    // lost here; callers that need it must call the method directly.
    canvas->providers().pictureData = [this](int id) {
        bool handled = false;
        return pictureDataRequest(id, handled);
    };
}

// Makes the processor on the first key and keeps it for later ones. If none can be made, the key
// is reported as not taken and the next key tries again. The callbacks handed over fetch the
// engine and canvas when called, so they follow a remade canvas.
bool PicturePane::runProcessor(PictureKeyRoute route, const QString& key)
{
    cImageResizer* e = m_host.engine();
    if (!m_processor) {
        m_processor = makePictureProcessor([this](const QString& text) { msg(text, 1); }, [this] { showAgain(); },
                                           [this] { return m_host.engine(); }, [this] { return m_canvas.data(); });
        if (!m_processor)
            return false;
        m_processor->showFileID = [this](const QString& f) { return showFileID(f); };
        m_processor->IDseleced = [this](qint32 id) { wallpaperPicked(id); };
    }
    // The viewer host may have remade its canvas and the entry shown its composition since the last key.
    m_processor->init(m_canvas, e);
    // The family works on a 32-bit copy of the pick mode, which is written back whether or not the
    // key was taken. That mode later decides what showBookID and showFileID do with a pick.
    qint32 mode = m_selectMode;
    const bool taken = runPictureFamily(*m_processor, route, key, e, mode, kPictureRecord, m_lastClickX, m_lastClickY);
    m_selectMode = qint16(mode);
    return taken;
}

// ---- the canvas's events -----------------------------------------------------------------------------------

void PicturePane::cpSelected(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString kind = cp->kind().toLower();
    cImageResizer* e = m_host.engine();
    if (kind == QLatin1String("imagetext")) {
        if (e)
            e->setCurrImageTextBoxID(numberOf(cp->tagField(1)));
    } else if (kind == QLatin1String("decorator")) {
        // decoratePics may return null or another type; the cast then gives null and the selection
        // is skipped.
        if (auto* d = e ? dynamic_cast<cDecoratorPic*>(e->decoratePics()) : nullptr)
            d->setCurrSelectedKey(cp->key());
    } else if (kind == QLatin1String("popup")) {
        if (cPopupsrf* p = m_host.popups())
            p->setCurrBoxKey(cp->key());
    }
}

// Deletes the part behind a double-clicked control point. Text boxes and decorations are removed
// after the user confirms, a popup at once. Everything needed from cp is copied before the
// question is put, so the control point is not read again after the dialog.
void PicturePane::cpDeleteRequest(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString kind = cp->kind();
    const QString key = cp->key();
    const QString question = QStringLiteral("确实要删除此部件吗？");
    cImageResizer* e = m_host.engine();
    if (kind == QLatin1String("imageText")) {
        const qint32 n = numberOf(cp->tagField(1));
        if (e && confirm(question, QString()))
            e->removeITBox(n);
    } else if (kind == QLatin1String("decorator")) {
        if (e && confirm(question, QString()))
            e->removeBM(key);
    } else if (kind == QLatin1String("popup")) {
        if (cPopupsrf* p = m_host.popups()) {
            p->remove(key);
            p->refresh(true);
        }
    }
}

QString PicturePane::pictureFileRequest(int id, bool& handled)
{
    handled = false;
    if (id != -999)
        return {};
    QString folder = m_canvas ? QFileInfo(m_canvas->backPictureFile()).absolutePath() : QString();
    // Falls back to the stock folder when there is no canvas, no background file or its folder is
    // gone. The file name is tested for itself because the absolute path of an empty name is no
    // usable folder.
    if (folder.isEmpty() || !m_canvas || m_canvas->backPictureFile().isEmpty() || !QDir(folder).exists())
        folder = appFolder + QStringLiteral("背景图片");
    // The request counts as handled even if the fallback folder does not exist; the answer is then
    // an empty name.
    handled = true;
    return QDir(folder).exists() ? coffrel::filePath()->rndFileInPath(folder) : QString();
}

QByteArray PicturePane::pictureDataRequest(int& id, bool& handled)
{
    handled = false;
    // The loader is asked with 0 in place of -999, and the id it leaves in wp goes back to the
    // caller. Any other id is passed as it is and the caller's value stays unchanged. Handled
    // means that bytes came back.
    qint32 wp = id == -999 ? 0 : id;
    QByteArray bytes;
    ::loadWallPaperData(wp, bytes, false);
    if (id == -999)
        id = wp;
    handled = bytes.size() > 0;
    return bytes;
}

void PicturePane::drawRequest(cCairoContext* cc)
{
    if (!m_host.canvasVisible())
        return;
    if (CMediaShow* s = m_host.media())
        s->refrshPicture1(cc);
}

void PicturePane::statusMessage(const QString& text)
{
    msg(text, 0);
    // The popup goes to the place last given to popupPositionChanged; until then both coordinates
    // are 0, which the host takes as its default place.
    if (m_host.canvasVisible())
        m_host.showPopupText(text, m_popupX, m_popupY);
}

void PicturePane::mouseDownAt(int button, int, double x, double y)
{
    // Kept for every button and before the menu opens, because runProcessor hands this position to
    // the menu commands.
    m_lastClickX = x;
    m_lastClickY = y;
    if (button == ucCanvasModel::RightButton)
        m_menus.showMenuAt(menuset::picture, int(std::lround(x)), int(std::lround(y)));
    else
        m_menus.clearMenuingTag();
}

// Needs m_show to be set, which keyPressed tests before calling. A changed speed is read back from
// the show and stored in the settings, so that the next show starts with it. More seconds per
// picture means slower, hence right and plus slow the show down.
bool PicturePane::runSlideShowKey(int keyCode)
{
    SlideShow* s = m_show.get();
    switch (keyCode) {
        case Qt::Key_Right:
        case Qt::Key_Plus:
            s->manimSec_add();
            systemSettings().filmShowSpeed = s->animSec();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            s->manimSec_dec();
            systemSettings().filmShowSpeed = s->animSec();
            return true;
        case Qt::Key_M:
            s->showModeLoop();
            return true;
        case Qt::Key_R:
            s->setRanit(!s->ranit());
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            stopSlideShow();
            return true;
        default:
            return false;
    }
}

// Moves the selection among the nodes under the same parent: -1 and 1 are the neighbours, -2 and 2
// the first and last. There is no wrapping: with 5 siblings and the last selected, at is 4, step 1
// gives 5 and nothing happens. A node without a parent does not move.
void PicturePane::selectSibling(int which)
{
    ITreeView& tree = m_library.tree();
    const QString key = tree.selectedKey();
    const QString parent = tree.parentKey(key);
    if (key.isEmpty() || parent.isEmpty())
        return;
    QStringList siblings;
    for (QString k = tree.firstChild(parent); !k.isEmpty(); k = tree.nextSibling(k))
        siblings.append(k);
    const qsizetype at = siblings.indexOf(key);
    if (at < 0)
        return;
    qsizetype to = at;
    switch (which) {
        case -1:
            to = at - 1;
            break;
        case 1:
            to = at + 1;
            break;
        case -2:
            to = 0;
            break;
        case 2:
            to = siblings.size() - 1;
            break;
    }
    // Also stops a step that ends where it began, such as "first" on the first node, so the entry
    // is not loaded again for nothing.
    if (to < 0 || to >= siblings.size() || to == at)
        return;
    tree.setSelectedKey(siblings[to]);
    m_library.click(true);
}

void PicturePane::keyPressed(int keyCode, int shift)
{
    // A running show takes the whole keyboard. Keys it does not know are dropped too, so the
    // tree's selection cannot move underneath it.
    if (m_show && m_slideShowOn) {
        runSlideShowKey(keyCode);
        return;
    }
    const qint32 id = selectedId();
    if (id == 0)
        return;
    if (keyCode == Qt::Key_Z) {
        // Needs some modifier; a plain Z does nothing.
        if (shift != 0)
            m_library.preStoreNode(id);
    } else if (const int step = siblingStepOfKey(keyCode)) {
        selectSibling(step);
    }
    // The zoom keys are the viewer host's own canvas keys.
}

void PicturePane::doubleClicked()
{
    openPictureBrowser();
}

// Takes the first usable picture of a drop as the canvas picture. The effect is written just on
// refusal; an accepted drop leaves the value the caller passed in.
void PicturePane::dataDropped(const QMimeData* data, int& effect)
{
    if (!data || !m_canvas) {
        effect = ucCanvasModel::DropRefused;
        return;
    }
    if (data->hasImage()) {
        QString why;
        const QImage img = coffrel::readMimePicture(data, &why);
        if (!img.isNull()) {
            m_canvas->setCanvasPicture(img);
            return;
        }
        if (!why.isEmpty())
            msg(why, 1);
        // Image data that cannot be read ends the drop here; file links in the same data are not
        // tried.
        effect = ucCanvasModel::DropRefused;
        return;
    }
    if (data->hasUrls()) {
        for (const QUrl& u : data->urls()) {
            // Web links are passed over without using up the one try: for a web link, a.txt and
            // b.png, a.txt is read, fails, and the drop is refused without looking at b.png.
            if (!u.isLocalFile())
                continue;
            const QImage img = coffrel::PictureReader(u.toLocalFile()).read();
            if (!img.isNull()) {
                m_canvas->setCanvasPicture(img);
                return;
            }
            break;  // only the first file of the list
        }
    }
    effect = ucCanvasModel::DropRefused;
}

void PicturePane::painted()
{
    // The show's last frame lies on the canvas's top layer, so a repaint shows it without a copy.
}

// ---- commands of the pane ----------------------------------------------------------------------------------

void PicturePane::openPictureBrowser()
{
    PictureBrowser* browser = provided<PictureBrowser>();
    if (!browser) {
        cannotOpen(QStringLiteral("全屏浏览"));
        return;
    }
    busyUntilShown(QStringLiteral("图片浏览"));
    ITreeView& tree = m_library.tree();
    const QString key = tree.selectedKey();
    QString lxName;
    qint32 btId = 0;
    if (!key.isEmpty()) {
        btId = idFromKey(key);
        // The browser is given a category name: for a node tagged "nr" the text of its parent,
        // otherwise the node's own text. With nothing selected it gets an empty name and id 0.
        lxName = tree.nodeTag(key) == QLatin1String("nr") ? tree.nodeText(tree.parentKey(key)) : tree.nodeText(key);
    }
    // The tree follows to the entry the browser ended on; 0 or less leaves the selection where it
    // was.
    const qint32 last = browser->browse(m_library.book(), lxName, btId);
    if (last > 0)
        m_library.gotoBookID(last, true, true);
}

void PicturePane::savePanePicture()
{
    const QString name =
        Dialogs::saveFileName(QStringLiteral("请选择一个新图片文件(jpg,png)"), QString(), QStringLiteral("图片 (*.jpg *.png)"));
    if (name.isEmpty() || !m_canvas)
        return;
    // The format comes from the last three letters of the chosen name, so "A.PNG" is saved as png.
    const QString kind = name.right(3).toLower();
    m_canvas->redraw(false);
    if (!m_canvas->saveAs(kind, name))
        msg(QStringLiteral("保存文件出错！"), 1);
}

void PicturePane::gotoEntryText(const QString& idText)
{
    const qint32 id = numberOf(idText);
    if (id > 0)
        m_library.gotoBookID(id, true, true);
}

// Passes the window a category and, if an entry is selected, that entry. Category 10 gives "10"
// and an empty string; entry 25 inside category 10 gives "10" and "25". The id text the window
// returns is then shown in the library. The busy state starts after all the checks, so a refused
// call does not leave it on.
void PicturePane::openLibraryPictureWindow(LibraryPictureWindow* window, const QString& title)
{
    if (!window) {
        cannotOpen(title);
        return;
    }
    ctreebook* b = m_library.book();
    const qint32 id = selectedId();
    if (!b || id == 0)
        return;
    // On a category the window lists that category's pictures (its id, as on an entry's category).
    const bool category = b->ispath(id);
    const QString src = QString::number(category ? id : b->pidByID(id));
    busyUntilShown(title);
    gotoEntryText(window->open(b, src, category ? QString() : QString::number(id)));
}

void PicturePane::openMultiPictureWindow()
{
    openLibraryPictureWindow(provided<MultiPictureWindow>(), QStringLiteral("多图组合模式"));
}

void PicturePane::openCubeWindow()
{
    openLibraryPictureWindow(provided<CubeWindow>(), QStringLiteral("立体浏览模式"));
}

void PicturePane::addTextBox()
{
    addTextBoxAt(m_host.engine(), kNewTextX, kNewTextY, true);
}

void PicturePane::loadPaneLayout()
{
    if (loadCanvasLayout(m_host.media(), m_canvas, LayoutFile::mainBookLib, kLayoutTitle, kLayoutFilter,
                         m_paneLayoutFile))
        showAgain();
}

void PicturePane::savePaneLayout()
{
    // The control points go back in place before their positions are written.
    saveCanvasLayout(m_host.media(), m_canvas, LayoutFile::mainBookLib, kLayoutTitle, kLayoutFilter,
                     m_paneLayoutFile, [this] {
                         if (cImageResizer* e = m_host.engine())
                             e->resetControlPointsPos(true);
                     });
}

void PicturePane::togglePopupTexts()
{
    qint16& on = systemSettings().showPopupSrf;
    // Any value other than 0 counts as on and turns to 0. The reference writes straight into the
    // settings, and nothing already shown is changed here.
    on = on == 0 ? 1 : 0;
}

void PicturePane::copyPicture()
{
    if (!m_canvas)
        return;
    m_canvas->redraw(false);
    m_host.setClipboardImage(m_canvas->canvasPicture());
}

void PicturePane::zoomPicture(int step)
{
    if (CMediaShow* s = m_host.media())
        s->zoomPicture(step);
}

// ---- the slide show ----------------------------------------------------------------------------------------

void PicturePane::startSlideShow(bool toWindow, int mode)
{
    if (!provided<SlideShows>()) {
        msg(QStringLiteral("创建对象出错，不能开启此功能！"), 99);
        return;
    }
    stopSlideShow();
    if (m_quietUntil != 0) {
        // The show that just stopped has its quiet second first; the new one starts when it is over.
        m_startPending = true;
        m_pendingToWindow = toWindow;
        m_pendingMode = mode;
        return;
    }
    m_host.setBusy(true);
    ctreebook* b = m_library.book();
    qint32 id = selectedId();
    // An entry stands for its category, so the show covers the category's pictures and not just
    // the one selected. An id of 0 stays 0 and is turned down by showKenBurnsFromID.
    if (b && id != 0 && !b->ispath(id))
        id = b->pidByID(id);
    const QString r = b ? showKenBurnsFromID(id, toWindow, mode) : QStringLiteral("没有数据或不能获取数据！");
    CMediaShow* s = m_host.media();
    cImageResizer* e = m_host.engine();
    // Text means failure. The state is put back here for every kind of failure, including those
    // where showKenBurnsFromID returned before touching any of it.
    if (!r.isEmpty()) {
        m_slideShowOn = false;
        if (e)
            e->setDoActiveScene(true);
        if (s)
            s->picture1NoKeyProcess = false;
        m_host.setBusy(false);
        msg(r, 99);
        return;
    }
    m_slideShowOn = true;
    if (e)
        e->setDoActiveScene(false);
    if (s)
        s->picture1NoKeyProcess = true;
    msg(QStringLiteral("按键: Esc-退出, r-随机/顺序, m-方式, 左箭头-加快, 右箭头-减慢"), 1);
    m_host.setBusy(false);
}

// Sets up the show and starts its frames; returns an empty string on success and otherwise the
// message for the user. It does not stop a running show or honour the quiet pause, which is the
// work of startSlideShow. The picture list is read first, so an empty category fails before
// anything is created.
QString PicturePane::showKenBurnsFromID(qint32 id, bool toWindow, int mode)
{
    ctreebook* b = m_library.book();
    QList<qint32> ids;
    if (!b || id == 0 || b->getAllNRSubID2(id, ids, QStringLiteral("2")) <= 0)
        return QStringLiteral("没有数据或不能获取数据！");
    if (!m_canvas)
        return QStringLiteral("初始化动画功能出错, 不能演示！");
    // The show object is made once and used again by later shows, which is why every setting below
    // is applied anew each time.
    if (!m_show) {
        SlideShows* shows = provided<SlideShows>();
        m_show = shows ? shows->make() : nullptr;
        if (!m_show)
            return QStringLiteral("初始化动画功能出错, 不能演示！");
        m_show->onShowMsg = [this](const QString& text) { msg(text, 1); };
    }
    const ViewSettings& rec = viewSettings[kPictureRecord];
    m_show->setShowMode(mode);
    // A stored speed of 0 or less counts as not set and becomes 3.
    m_show->setAnimSec(systemSettings().filmShowSpeed > 0 ? systemSettings().filmShowSpeed : 3);
    m_show->setBStartColor(rec.filterStartColor);
    m_show->setBEndColor(rec.filterEndColor);
    m_show->setBAlpha(std::nearbyint(rec.filterThreshold / 255.0));
    m_show->setCbook(m_canvas, b, ids);
    m_canvas->setShowModeFlag(false);
    CMediaShow* s = m_host.media();
    cImageResizer* e = m_host.engine();
    const bool ok =
        m_show->InitMainSurface(m_canvas->canvasWidth(), m_canvas->canvasHeight(), toWindow, m_canvas->backSurface());
    if (!ok) {
        m_slideShowOn = false;
        if (e)
            e->setDoActiveScene(true);
        if (s)
            s->picture1NoKeyProcess = false;
        return QStringLiteral("初始化动画功能出错, 不能演示！");
    }
    // The flag is set before the frames start, because frame ignores ticks while it is false. The
    // engine's active scene is switched off before the entry is shown again below.
    m_slideShowOn = true;
    if (e)
        e->setDoActiveScene(false);
    // A GIF playing on the canvas would draw its frames over the show's: it stops while the show runs.
    if (s && s->gifPlayer())
        s->gifPlayer()->stopShow();
    showAgain();
    // Without frames the show would stand still, so the flag and the engine's scene are put back
    // and the start is reported as failed.
    if (!m_host.startFrames()) {
        m_slideShowOn = false;
        if (e)
            e->setDoActiveScene(true);
        return QStringLiteral("创建对象出错，不能开启此功能！");
    }
    return {};
}

// Does nothing when no show is on, so a second stop does not lengthen the pause. The show object
// itself is kept for the next start.
void PicturePane::stopSlideShow()
{
    if (!m_slideShowOn)
        return;
    m_slideShowOn = false;
    if (cImageResizer* e = m_host.engine())
        e->setDoActiveScene(true);
    if (CMediaShow* s = m_host.media())
        s->picture1NoKeyProcess = false;
    m_host.stopFrames();
    // The show's frame goes off the canvas; the entry shows again.
    if (m_canvas) {
        m_canvas->clearLayer(ucCanvasModel::SpareLayer);
        m_canvas->redraw(false);
    }
    // The deadline is what counts and the timer merely wakes the pane. A value other than 0 also
    // marks the pause for frame, startSlideShow and stopping().
    m_quietUntil = appClock().monotonicMs() + kQuietMs;
    m_quietTimer->start(int(kQuietMs));
}

void PicturePane::resumeAfterStop()
{
    if (m_quietUntil == 0)
        return;
    // Woken too early, it waits for the rest: with a deadline of 6000 and the clock at 5990, the
    // timer is set for another 10 ms.
    const qint64 left = m_quietUntil - appClock().monotonicMs();
    if (left > 0) {
        m_quietTimer->start(int(left));
        return;
    }
    // Cleared before the waiting start runs; otherwise startSlideShow would find the pause still
    // on and put the start off again.
    m_quietUntil = 0;
    m_quietTimer->stop();
    if (m_startPending) {
        m_startPending = false;
        startSlideShow(m_pendingToWindow, m_pendingMode);
    }
}

// Advances the show by dt. While TimerTrigger returns true the current state is drawn; when it
// returns false this tick moves on to the next image instead. Ticks that arrive while the window
// is not active are dropped with their dt, so the show pauses there and does not jump ahead
// afterwards.
void PicturePane::frame(double dt, double fps)
{
    if (m_quietUntil != 0 || !m_slideShowOn || !m_show || !m_host.isFormActive())
        return;
    if (m_show->TimerTrigger(dt)) {
        m_show->RenderCurrentState();
        m_show->refresh(true);
    } else {
        m_show->SwitchToNextImage();
    }
    msg(QStringLiteral("FPS: ") + QString::number(fps), 3);
}

// ---- picks and filter colours ------------------------------------------------------------------------------

bool PicturePane::showBookID(qint32 id)
{
    // In any other pick mode the tree stays put, and false tells the caller that the pick was not
    // used.
    if (m_selectMode != 1)
        return false;
    m_library.gotoBookID(id, true, true);
    return true;
}

bool PicturePane::showFileID(const QString& fileName)
{
    if (m_selectMode == 2) {
        // The settings record is written as well as the pane itself, and both before the repaint,
        // so that the new background is what gets drawn.
        viewSettings[1].backFile = fileName;
        viewSettings[1].backMode = 6;
        m_host.setTextPaneBackFile(fileName);
        m_host.rt1RedrawBack();
    }
    return true;
}

bool PicturePane::wallpaperPicked(qint32)
{
    // The wallpaper picker's ids number the skin library's pictures, not this library's entries: a pick there
    // never moves the library tree (the picker's caller takes the id it ends on).
    return false;
}

void PicturePane::chooseFilterColours()
{
    // The full background dialog is preferred when it is provided; the plain filter dialog is the
    // fallback. Both report changes through filterColoursChanged.
    if (BackgroundSettingsDialog* background = provided<BackgroundSettingsDialog>()) {
        background->edit(m_host.frontRecord(), [this](qint32 record) { filterColoursChanged(record); });
        return;
    }
    FilterColourDialog* dialog = provided<FilterColourDialog>();
    if (!dialog) {
        cannotOpen(QStringLiteral("滤色"));
        return;
    }
    // The record is fixed when the dialog opens and captured by value, so changes go to the pane
    // that was in front then, even if another comes forward meanwhile. New values are stored
    // before the repaint, which reads them.
    const int record = m_host.frontRecord();
    PictureFilterValues values = filterValuesOf(viewSettings[size_t(record)]);
    dialog->edit(record, QStringLiteral("滤色"), values, [this, record](const PictureFilterValues& v) {
        setFilterValues(viewSettings[size_t(record)], v);
        filterColoursChanged(record);
    });
}

// Repaints what the changed record draws, if it can be seen: the text pane (1) when in front, the
// canvas (7) by clicking the selected node again, the rest through the host. For the canvas and
// the listed records this happens just when they use a wallpaper. A record in none of these cases
// causes no repaint.
void PicturePane::filterColoursChanged(int pixid)
{
    if (pixid == 1 && m_host.frontRecord() == 1)
        m_host.rt1RedrawBack();
    if (pixid == kPictureRecord && m_host.canvasVisible() && viewSettings[kPictureRecord].useWallpaper) {
        const QString key = m_library.selectedKey();
        if (!key.isEmpty())
            m_library.nodeClick(key);
    }
    for (int r : {10, 14, 15, 9, 3, 5, 6})
        if (pixid == r && viewSettings[size_t(r)].useWallpaper)
            m_host.repaintRecord(r);
}

void PicturePane::popupPositionChanged(double x, double y)
{
    // Takes effect with the next status text; a popup already shown is not moved.
    m_popupX = x;
    m_popupY = y;
}

}  // namespace coffrel::workspace
