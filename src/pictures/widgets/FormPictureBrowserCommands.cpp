// The picture browser's commands: the menu and its own keys, the keyboard and the mouse on the canvas and around
// it, drops, the slide, folder and Ken Burns shows, and the commands on files, the background and the wallpaper.
#include "pictures/widgets/FormPictureBrowser.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>
#include <QWheelEvent>

#include "app/DesktopWallpaper.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/DrawTimers.h"
#include "drawing/LayoutFile.h"
#include "drawing/PictureReader.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/BrowserMenu.h"
#include "pictures/BrowserRules.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "pictures/widgets/FormPictureBrowserParts.h"
#include "ui/BackPicture.h"
#include "ui/ModPublic.h"
#include "ui/PictureFilter.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/ViewerWindows.h"

namespace coffrel::pictures {

using namespace browserwindow;

namespace {

// The virtual-key code of a key event: the keys the picture windows share, and the digits, comma, full stop
// and Enter the browsers add.
int keyCodeOf(const QKeyEvent* k)
{
    // The shared table is asked first and a nonzero answer wins, so the tests below only see keys
    // it leaves at 0.
    const int vk = MSubclass::windowKeyCode(k->key(), k->modifiers());
    if (vk)
        return vk;
    const int q = k->key();
    // Qt's values for the digit keys equal their virtual-key codes, so Key_5 goes back unchanged
    // as 53. Digits of the keypad give 0, which counts as no key here.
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

// ---- the menu ----------------------------------------------------------------------------------------------

bool PictureBrowserWindow::isMenuChecked(const QString& k)
{
    // The menu object holds one set at a time, and item indexes refer to the loaded set. The
    // browser's set therefore has to be in place before a key is looked up.
    const QString set = key(Modmenus::fullPictureMenuName);
    if (m_menu->menuSetName() != set)
        m_menu->restoreMenuSet(set);
    const int i = m_menu->indexOfKey(k);
    // Indexes of found items are above 0, so a key the set lacks reads as unchecked.
    return i > 0 && m_menu->itemChecked(i);
}

// Changes the mark in the loaded set and then stores the set under its name. A key without an item
// changes and stores nothing.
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

// Shows the menu at a point in canvas pixels and runs the pick. The point is kept because dispatch
// hands it to the decoration commands, which may run after the mouse has moved away.
void PictureBrowserWindow::openMenuAt(double x, double y)
{
    m_lastMouseX = x;
    m_lastMouseY = y;
    const QString set = key(Modmenus::fullPictureMenuName);
    if (m_menu->menuSetName() != set)
        m_menu->restoreMenuSet(set);
    setProperty("Tag", QString::fromLatin1(modCairo::menuingTag));
    const QPoint at = m_canvas->mapTo(this, QPoint(int(x), int(y)));
    // The menu takes window coordinates scaled by 15, so a window point of (200, 100) is passed as
    // 3000 and 1500. The product is computed in 64 bits.
    const int item = m_menu->showMenu(qint64(at.x()) * 15, qint64(at.y()) * 15);
    // Dismissed without a pick, the Tag stays: the scenes wait for a left press on the canvas.
    if (item <= 0)
        return;
    const QString k = m_menu->keyOfItem(item);
    // The folder browser clears the Tag before the command runs. The library browser keeps it
    // until dispatch has returned.
    if (!m_library)
        setProperty("Tag", QString());
    // A mode's mark is flipped before its command runs, so a command that asks isMenuChecked gets
    // the new state and not the old one.
    if (browserModeKeys().contains(k))
        toggleMenuCheck(k);
    dispatch(k);
    setProperty("Tag", QString());
}

// Runs a menu key as a pick in openMenuAt would, but shows no menu, leaves the Tag alone and keeps
// the last mouse position, which a decoration command then uses.
void PictureBrowserWindow::runMenuKey(const QString& k)
{
    if (browserModeKeys().contains(k))
        toggleMenuCheck(k);
    dispatch(k);
}

// Offers the key to one handler after another until one takes it: first the m_proc groups, then
// ownKey, then the scene and colour commands of modCairo. Moving a handler changes who wins a key
// that two of them know.
void PictureBrowserWindow::dispatch(const QString& k)
{
    if (k.isEmpty())
        return;
    // The engine gets the slider's current speed before any handler can start an animation.
    m_engine->setLoopSpeed(double(m_speed->value()));
    cImageResizer* e = m_engine.get();
    // Without m_proc only ownKey and the modCairo commands are tried. Each group that changes the
    // layers is followed by its own kind of refresh; the window background and picture groups
    // return without one.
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
    // Colour commands end in positionChanged, the same call that follows new values from the
    // filter dialog.
    if (modCairo::applyColorOpCommand(m_engine.get(), k))
        positionChanged();
}

// Answers true for every key it knows, even when the command did nothing, for example after a
// cancelled dialog. That answer keeps dispatch from offering the key to the modCairo handlers.
bool PictureBrowserWindow::ownKey(const QString& k)
{
    // The two lookups mark "not mine" differently: 0 for motion modes, a negative number for Ken
    // Burns modes. Mode 0 is thus a valid Ken Burns mode, and the tests must not be made alike.
    if (const int mode = motionModeOfMenuKey(k)) {
        startMotionMode(mode);
    } else if (const int kb = kenBurnsModeOfMenuKey(k); kb >= 0) {
        startKenBurnsShow(kb);
    } else if (isClassicalModeKey(k)) {
        const int i = m_menu->indexOfKey(k);
        // The background folder is named by the item's caption, not by its key. An item captioned
        // A gives appFolder followed by "usermodels/A"; no separator is added after appFolder, so
        // it has to end in one.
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
        // For keys among browserModeKeys the mark has already been flipped by openMenuAt or
        // runMenuKey, so the branch only applies the mode. Flipping it here as well would undo the
        // change.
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
        // The first three characters of these keys are the file extension: "png文件" gives "png".
        exportPicture(k.left(3));
    } else if (k == key("显示弹出信息")) {
        systemSettings().showPopupSrf = systemSettings().showPopupSrf == 0 ? 1 : 0;
    } else {
        return false;
    }
    return true;
}

// A cancelled dialog or a file that does not load leaves the remembered path and the stored
// setting as they were.
void PictureBrowserWindow::loadLayoutCommand()
{
    const QString path = Dialogs::openFileName(QStringLiteral("请选择全屏图片窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty() || !modCairo::loadLayoutFile(path, m_engine.get(), m_canvas->model()))
        return;
    m_layoutFile = path;
    // layoutFile gives a reference that is written through. The library and the folder browser
    // keep separate entries, so each remembers its own layout.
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
    // The path is remembered only once the file has been written, so a failed save does not
    // replace the last good layout path.
    if (ModPubDB::saveLayoutFile(path, m_engine.get(), m_canvas->model())) {
        m_layoutFile = path;
        systemSettings().layoutFile(m_library ? LayoutFile::mainBookLibFull : LayoutFile::treePathFull) = path;
    }
}

// Adds a new text box. The text of the selected box, if there is one, only fills the input field
// as a suggestion; that box itself is not changed.
void PictureBrowserWindow::addTextCommand()
{
    auto* cur = dynamic_cast<CImageTextBox*>(m_engine->currImageTextBox());
    const std::optional<QString> a = Dialogs::inputBox(QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"),
                                                       cur ? cur->text() : QString());
    // The library browser adds nothing for an empty answer; the folder browser adds an empty box.
    if (!a || (m_library && a->isEmpty()))
        return;
    // The engine makes the box and answers its id, through which the box is then fetched. Text and
    // position are set before reSetSrf rebuilds its surface.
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
    // The answer comes through a callback that may run after this window is gone. The new values
    // are stored in pictureFilter in either case; only the update of the window depends on the
    // guarded pointer.
    QPointer<PictureBrowserWindow> self(this);
    dlg->edit(0, QStringLiteral("设置图片过滤参数"), v, [self](const PictureFilterValues& nv) {
        setFilterValues(pictureFilter, nv);
        if (self)
            self->positionChanged();
    });
}

void PictureBrowserWindow::exportPicture(const QString& ext)
{
    // The extension serves for the title, the dialog's filter and the format: "jpg" gives the
    // filter "jpg (*.jpg)".
    const QString path = Dialogs::saveFileName(QStringLiteral("请选择一个") + ext + QStringLiteral("文件"), QString(),
                                               ext + QStringLiteral(" (*.") + ext + QLatin1Char(')'));
    if (path.isEmpty())
        return;
    // The canvas is drawn afresh without its control points before it is saved, as redraw(true) is
    // the form that shows them.
    m_canvas->model()->redraw(false);
    if (!m_canvas->model()->saveAs(ext, path))
        showPopupMessage(QStringLiteral("保存文件出错！"));
}

// ---- keys and the mouse ------------------------------------------------------------------------------------

void PictureBrowserWindow::canvasKeyDown(int keyCode, int shift)
{
    // While a Ken Burns show runs it takes every key, including those it has no use for, so no
    // browser command can move the picture underneath it.
    if (m_kenBurns && m_kenBurnsActive) {
        switch (kenBurnsKey(keyCode)) {
            case KenBurnsKey::Slower:
                m_kenBurns->manimSec_add();
                // The new duration goes into the settings too, and startKenBurnsShow reads it from
                // there, so the next show begins at the speed last chosen.
                systemSettings().filmShowSpeed = m_kenBurns->animSec();
                break;
            case KenBurnsKey::Faster:
                m_kenBurns->manimSec_dec();
                systemSettings().filmShowSpeed = m_kenBurns->animSec();
                break;
            case KenBurnsKey::NextMode: m_kenBurns->showModeLoop(); break;
            // Only the running show changes its order. The browser's m_randomOrder stays, and the
            // next show starts from that again.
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
    // A stop asked for earlier is withdrawn first, so that it cannot hold back a show this key
    // starts. The stop commands below ask for it anew.
    m_slides.clearStopRequest();
    const BrowserKeyCommand c = browserKeyCommand(keyCode, shift);
    // Every command except leaving and stopping starts from the slider's speed, as in dispatch.
    if (c.key != BrowserKey::ExitWindow && c.key != BrowserKey::StopShows)
        m_engine->setLoopSpeed(double(m_speed->value()));
    switch (c.key) {
        case BrowserKey::None: break;
        case BrowserKey::ExitWindow: exitWindow(); break;
        case BrowserKey::StopShows: stopShows(); break;
        case BrowserKey::StopAndLeave:
            stopShows();
            leaveFullModes();
            break;
        case BrowserKey::ZoomIn: zoomPicture(8); break;
        case BrowserKey::ZoomOut: zoomPicture(-8); break;
        case BrowserKey::ToggleRandom:
            // The flag reaches a running Ken Burns show and a folder show, which reads it at each
            // step. A slide show keeps the order it was started with, since its step function
            // holds a copy.
            m_randomOrder = !m_randomOrder;
            if (m_kenBurns)
                m_kenBurns->setRanit(m_randomOrder);
            break;
        case BrowserKey::SpeedUp:
            // One step at a time, and none beyond the end of the slider's range.
            if (m_speed->value() < m_speed->maximum())
                m_speed->setValue(m_speed->value() + 1);
            break;
        case BrowserKey::SpeedDown:
            if (m_speed->value() > m_speed->minimum())
                m_speed->setValue(m_speed->value() - 1);
            break;
        case BrowserKey::ToggleFullScreen: flipMode("全屏幕显示", &PictureBrowserWindow::applyFullScreen); break;
        case BrowserKey::SlideSequential: slideShowSequential(); break;
        case BrowserKey::SlideRandom: slideShowRandom(); break;
        // nextPictureIndex is asked with 2 for random order and 1 for the following picture; the
        // wheel also uses -1 for the one before.
        case BrowserKey::NextShown: goTo(nextPictureIndex(m_randomOrder ? 2 : 1)); break;
        case BrowserKey::First: goTo(m_position->minimum()); break;
        case BrowserKey::Last: goTo(m_position->maximum()); break;
        case BrowserKey::Step: goTo(m_position->value() + c.value); break;
        case BrowserKey::ToggleFit: flipMode("图片适合窗口", &PictureBrowserWindow::applyFitToWindow); break;
        case BrowserKey::ToggleTopMost: flipMode("本窗口总在最前面", &PictureBrowserWindow::applyTopMost); break;
        case BrowserKey::GrowWindow: zoomWindow(10); break;
        case BrowserKey::ShrinkWindow: zoomWindow(-10); break;
        case BrowserKey::ToggleFullWindow: flipMode("全窗口显示", &PictureBrowserWindow::applyFullWindow); break;
        case BrowserKey::ApplyShape: applyShape(); break;
        case BrowserKey::ApplyAutoSize: applyAutoSize(); break;
        case BrowserKey::ToggleThumbs: toggleThumbPane(); break;
        case BrowserKey::OpenFile: openPictureFile(); break;
        case BrowserKey::MotionMode: startMotionMode(c.value); break;
    }
}

void PictureBrowserWindow::keyPressEvent(QKeyEvent* e)
{
    // Esc stops the shows and leaves full screen, as on the canvas; it never closes the window by itself.
    if (e->key() == Qt::Key_Escape) {
        // 27 is the virtual-key code of Esc. Returning here keeps QDialog from seeing the key, as
        // it would reject the dialog. The call goes straight to the browser's keys and not through
        // canvasKeyDown's Ken Burns map.
        handleBrowserKey(27, 0);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Keeps the position for later commands whatever the button. A left press clears the Tag, which
// ends the wait that a dismissed menu leaves behind; any other button opens the menu.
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
    // The point is converted to canvas coordinates, which may lie outside the canvas: a press 10
    // pixels to the left of it gives x = -10.
    const QPointF at = m_canvas->mapFrom(on, e->position());
    canvasMouse(ucCanvas::buttonCode(e->button()), at.x(), at.y());
}

void PictureBrowserWindow::canvasDoubleClick()
{
    flipMode("全屏幕显示", &PictureBrowserWindow::applyFullScreen);
}

void PictureBrowserWindow::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    // On the window itself only the right button counts. Presses on m_area arrive through
    // eventFilter, which passes on every button.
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

// Makes the pressed point's object the current one in its layer. The tag names the layer; for text
// boxes its field holds the box id, while decorations and popups are found by the point's key.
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

// Deletes the object behind the point. A popup goes at once, while text boxes and decorations need
// a yes first; points of other layers are ignored before the question is asked.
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

void PictureBrowserWindow::pointHover(cControlPoint* cp)
{
    // The hint is offered only during the first 120 seconds that secondsSinceStart counts, and
    // only for points whose key belongs to a decoration.
    if (!cp || secondsSinceStart() > 120)
        return;
    auto* d = dynamic_cast<cDecoratorPic*>(m_engine->decoratePics());
    if (d && d->srfExist(cp->key()))
        m_canvas->setToolTip(QStringLiteral("双击装饰物控制点删除该装饰图片。"));
}

// Gathers the events of the child widgets. True means the event is used up and the widget never
// sees it, so the order of the tests and their return values decide what a widget still does
// itself.
bool PictureBrowserWindow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = keyCodeOf(k);
        const int shift = ucCanvas::shiftCode(k->modifiers());
        if (o == m_menuButton) {
            // Keys on the menu button skip the Ken Burns map and go to the browser's own. Every
            // key is swallowed, even one with code 0, so the keyboard cannot press the button.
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
        // Only the library browser's own canvas may be dragged about in the area. Other drags fall
        // through to the tests below and are not accepted here.
        if (d->source() == m_canvas) {
            d->acceptProposedAction();
            return true;
        }
    }
    if (o == m_area && e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        // The drop is used up in any case, but accepted only when canvasDropped really moved the
        // canvas.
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
        // False lets the area go on to handle the release itself.
        return false;
    }
    if (o == m_canvas && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        // Turning the wheel down goes forward and up goes back: a delta of -120 asks for 1, a
        // delta of 120 for -1. The random order plays no part here.
        goTo(nextPictureIndex(w->angleDelta().y() < 0 ? 1 : -1));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Shows what was dropped and answers how the drop was taken. Image data goes before file
// addresses, and of several files only the first is used. The picture list keeps its position.
int PictureBrowserWindow::dropData(const QMimeData* data)
{
    if (!data)
        return ucCanvasModel::DropRefused;
    if (data->hasImage()) {
        QString why;
        const QImage img = readMimePicture(data, &why);
        if (img.isNull()) {
            // The reader's own reason is shown if it gave one, else the general message.
            showPopupMessage(why.isEmpty() ? QStringLiteral("所拖放的不是图片文件。") : why);
            return ucCanvasModel::DropRefused;
        }
        m_canvas->model()->setCanvasPicture(img);
        relayout();
        return ucCanvasModel::DropCopy;
    }
    if (!data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return ucCanvasModel::DropRefused;
    const QString name = data->urls().first().toLocalFile();
    const QFileInfo fi(name);
    if (fi.isDir()) {
        // The drop counts as taken even if the folder holds no pictures, in which case
        // startFolderShow returns without starting anything.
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

// Moves the library browser's canvas so that its top left corner lies at the drop point. A drag
// from any other source is turned down.
bool PictureBrowserWindow::canvasDropped(QObject* source, QPoint at)
{
    if (!m_library || source != m_canvas)
        return false;
    m_canvas->move(at);
    return true;
}

// ---- shows -------------------------------------------------------------------------------------------------

void PictureBrowserWindow::slideShowSequential()
{
    toggleSlideShow(false);
}

void PictureBrowserWindow::slideShowRandom()
{
    toggleSlideShow(true);
}

// Starts a slide show, or stops the running one whichever order was asked for: asking for random
// during a sequential show ends it and does not switch it. The order flag is taken over in both
// cases.
void PictureBrowserWindow::toggleSlideShow(bool random)
{
    m_randomOrder = random;
    m_slides.clearStopRequest();
    if (m_slides.running()) {
        m_slides.stop();
        return;
    }
    // In sequence the step answers what goTo answers; in random order it also answers true when
    // goTo does not, as long as there are pictures. The pause is worked out from the slider at
    // each call, so a change of speed acts on a running show.
    m_slides.start(
        [this, random] { return goTo(nextPictureIndex(random ? 2 : 1)) || (random && pictureCount() > 0); },
        [this] { return slidePauseMs(m_speed->value()); });
}

void PictureBrowserWindow::startFolderShow(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QStringList files;
    // The library browser shows only files with the suffix jpg, in any letter case, so "a.JPG" is
    // kept and "a.jpeg" is not. The folder browser takes all that folderPictureFiles lists.
    if (m_library) {
        for (const QString& f : folderPictureFiles(folder))
            if (QFileInfo(f).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
                files << f;
    } else {
        files = folderPictureFiles(folder);
    }
    // This comes before the stop, so a folder without pictures leaves a running show alone.
    if (files.isEmpty())
        return;
    // The old show ends before the list is replaced, because the step function reads the list and
    // the position from the members.
    m_slides.stop();
    m_folderShowFiles = files;
    // Positions count from 1, and 0 stands before the first file. With three files, position 3
    // reads element 2, while a position of 0 or 4 makes the step answer false.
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
    // An empty answer is stored as well: startFolderShow ignores it, and the next call begins at
    // appFolder again.
    m_lastShowFolder = Dialogs::folder(QStringLiteral("请选择图片文件目录。"), m_lastShowFolder);
    startFolderShow(m_lastShowFolder);
}

// Ends all kinds of show. Since stopKenBurnsShow also stops the scene timer, a running motion mode
// halts too, even when no Ken Burns show is on.
void PictureBrowserWindow::stopShows()
{
    stopKenBurnsShow();
    m_slides.requestStop();
    m_slides.stop();
}

// Sets the mode and starts the scene timer, which may be standing still after stopKenBurnsShow.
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
    // The show is built in a local pointer and moved to m_kenBurns only after its surface is
    // ready. A failed start therefore leaves no half-made show for the keys or the slider to
    // reach.
    auto show = std::make_unique<cKenBurnsList>();
    show->setRanit(m_randomOrder);
    show->setShowMode(qint16(mode));
    show->setAnimSec(systemSettings().filmShowSpeed);
    show->setBStartColor(record().filterStartColor);
    show->setBEndColor(record().filterEndColor);
    // The threshold is scaled from 0 to 255 down to 0 to 1: 51 becomes 0.2. Dividing by 255.0
    // keeps the fraction.
    show->setBAlpha(record().filterThreshold / 255.0);
    // The casts are unchecked and rely on m_library matching the kind of source the window was
    // given.
    if (m_library) {
        auto& lib = static_cast<LibraryPictures&>(*m_source);
        show->setCbook(m_canvas->model(), lib.book(), lib.ids());
    } else {
        auto& dir = static_cast<FolderPictures&>(*m_source);
        // An empty entry comes first so that the files count from 1. Three files make a list of
        // four entries, yet the count passed is 3.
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
    // The engine's own scene is held back while the show draws; stopKenBurnsShow lets it go on
    // again.
    m_engine->setDoActiveScene(false);
    m_sceneTimer->start(0);
    m_kenBurnsActive = true;
}

// Can be called with no show running, as stopShows and startKenBurnsShow do. The timer stops
// before the show is destroyed, so no further tick is due for it.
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

// The slider serves two speeds. During a Ken Burns show its value is also turned into seconds per
// picture and saved in the settings; the engine's loop speed follows it in every case.
void PictureBrowserWindow::speedChanged()
{
    if (m_kenBurnsActive && m_kenBurns) {
        const double s = kenBurnsSecondsOfSlider(m_speed->value());
        m_kenBurns->setAnimSec(s);
        systemSettings().filmShowSpeed = s;
    }
    m_engine->setLoopSpeed(double(m_speed->value()));
}

// ---- files, background, wallpaper --------------------------------------------------------------------------

void PictureBrowserWindow::compressJpegFolder()
{
    PictureBatchConverter* converter = provided<PictureBatchConverter>();
    if (!converter) {
        showPopupMessage(QStringLiteral("图片批处理转换器不可用。"));
        return;
    }
    // The folder question starts at the folder of the picture shown, else at the browser's folder.
    QString start;
    // The cast fails for the library's source, and the start folder then stays empty. With
    // /a/b/c.jpg as the current file the question starts at /a/b.
    if (auto* folder = dynamic_cast<FolderPictures*>(m_source.get())) {
        start = folder->currentFile().isEmpty() ? folder->root() : QFileInfo(folder->currentFile()).absolutePath();
    }
    converter->run(start, 1, [this](const QString& text) { showPopupMessage(text); });
}

void PictureBrowserWindow::backgroundButton()
{
    const qint32 id = chooseControlWallPaper(this, m_area);
    // An id of 0 means nothing was chosen, and the record stays untouched.
    if (id == 0)
        return;
    record().wallpaperId = id;
    // The two browsers hand over the wallpaper differently: the library loads the picture's data
    // and uses mode 7, the folder browser passes the id as the source of fill kind 5.
    // applyBackSettings must follow the choice.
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
    // The dialog offers files of every kind, so the suffix is checked here in lower case:
    // "Photo.JPG" gives "jpg". Another kind is ignored without a message.
    if (!fileKinds().isJpgLiked(kind))
        return;
    showPictureFile(f, kind);
}

void PictureBrowserWindow::setDesktopWallpaperFromCurrent()
{
    // The list's current picture, not what a drop or a folder show put on the canvas.
    PictureRead read;
    const qint32 pos = m_source->positionOfCurrent();
    // Positions count from 1, so 0 or less means no current picture. The tests run in this order
    // because read.kind has a meaning only after readAt succeeded.
    if (pos <= 0 || !m_source->readAt(pos, read) || !fileKinds().isJpgLiked(read.kind)) {
        Dialogs::msgBox(QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"));
        return;
    }
    QImage img;
    QString why;
    if (m_library) {
        coffrel::PictureReader reader(read.bytes);
        // Must be set before the read, so that the orientation stored in the picture is applied to
        // the image.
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
    // With a null image the wallpaper call is skipped and why keeps the reason from decoding;
    // otherwise that call may fill it. Both failures share one message.
    if (img.isNull() || !setDesktopWallpaper(img, &why, m_wallSystem))
        Dialogs::msgBox(QStringLiteral("设为桌面墙纸出错: ") + why);
}

void PictureBrowserWindow::wallpaper(const QString& strfile)
{
    // No place for an error text is passed, so a failure is not reported to the user from here.
    applyDesktopWallpaper(strfile, nullptr, m_wallSystem);
}

}  // namespace coffrel::pictures
