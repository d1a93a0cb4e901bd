/*
 * Shows one file over the whole screen with a status strip along the bottom. The constructor
 * builds the strip, then a hidden CMediaShow, and hooks the keys and the text pane's wheel; the
 * file is opened later, by firstActivate(), which a zero timer runs after the first show event.
 * The viewer answers through signals tagged with this window's address. Closing and destruction
 * both go through unload(), which does its work once and removes the hooks before the viewer is
 * released.
 */
#include "viewers/widgets/FormMedia.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include "app/widgets/WindowLook.h"
#include "common/ShiftState.h"
#include "drawing/ucCanvasModel.h"
#include "ui/FontRecord.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/MsgBoxes.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/CMediaShow.h"
#include "viewers/widgets/QtViewers.h"

using namespace coffrel;

namespace {
// 405 twips at 1440 to the inch are 0.28125 inch, which is 27 pixels at 96 dpi.
constexpr int kStatusHeight = 27;  // 405 twips
// load(), unload() and WindowProc() must agree on this number, or the wheel hook is not recognised
// or not removed.
constexpr int kWheelMessage = 522;
constexpr int kStatusBarRecord = 15;  // "状态栏"
}  // namespace

FormMedia::FormMedia(QWidget* mainWindow, ViewerFactory* factory)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_mainWindow(mainWindow),
      m_factory(factory ? factory : qtViewerFactory())
{
    setObjectName(QStringLiteral("FormMedia"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("全窗口浏览"));
    setFont(newFont(QStringLiteral("微软雅黑"), 10.5, false, false));
    load();
}

FormMedia::~FormMedia()
{
    unload();
}

void FormMedia::load()
{
    if (m_mainWindow)
        setWindowIcon(m_mainWindow->windowIcon());
    // The status bar: one panel on a strip along the bottom edge.
    m_picStatus = Cstatusbar::newBox(this);
    m_picStatus->setGeometry(0, 0, std::max(width(), 1), kStatusHeight);
    m_status = std::make_unique<Cstatusbar>();
    m_status->setWpid(viewSettings[kStatusBarRecord].wallpaperId);
    m_status->init(this, m_picStatus, 1);
    coffrel::applyStatusBarFont(m_status.get());

    // The viewer, from defaults: no layout file is read or written.
    m_cmedia = std::make_unique<CMediaShow>(m_factory);
    // Connected before initCls(), so a message sent while it runs already has its handler; the
    // status bar that handler writes to exists by then.
    connect(m_cmedia.get(), &CMediaShow::showMsg, this, &FormMedia::cmedia_showMsg);
    connect(m_cmedia.get(), &CMediaShow::keyDown, this, &FormMedia::cmedia_keyDown);
    m_cmedia->menuShow(true);
    m_cmedia->initCls(this, QString());
    m_picture1 = m_cmedia->getControl(QStringLiteral("pic"));
    m_picture3 = m_cmedia->getControl(QStringLiteral("picture3"));
    if (ViewerControl* t = m_cmedia->getControl(QStringLiteral("txt")))
        m_rt1 = qobject_cast<QTextEdit*>(t->object());
    if (ucCanvasModel* cm = m_cmedia->canvasModel())
        connect(cm, &ucCanvasModel::drawRequest, this, &FormMedia::picture1_drawRequest);
    m_cmedia->setCtlOff(nullptr);
    m_cmedia->docEditable(false);
    m_cmedia->visiable(false);

    // The text pane: transparent over the viewer's background, in the text font and colour.
    if (m_rt1) {
        setTransparentStyle(m_rt1, true);
        QFont f = m_rt1->font();
        setObjFont(f, textFont);
        m_rt1->setFont(f);
        if (textFont.colour != noFontColour)
            setRichTextColor(m_rt1, textFont.colour);
        MSubclass::attachMessage(this, m_rt1->viewport(), kWheelMessage);
    }
    // Keys reach the window before its controls.
    qApp->installEventFilter(this);
}

void FormMedia::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    // From here on closing deletes the window, so it must have been created with new, and
    // shownOk() has to be read before it goes. The call does not wait for the closing:
    // showMaximized() returns at once.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The whole screen even where no window manager maximises windows.
    if (QScreen* sc = screen())
        setGeometry(sc->availableGeometry());
    showMaximized();
}

void FormMedia::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_activated)
        QTimer::singleShot(0, this, &FormMedia::firstActivate);
}

void FormMedia::firstActivate()
{
    // The window may have been closed before the timer fired, which leaves m_cmedia null, or shown
    // twice, which queues a second call; both end here.
    if (m_activated || m_unloaded)
        return;
    m_activated = true;
    layoutViewer();
    if (!m_showFileName.isEmpty())
        m_shownOk = m_cmedia->showfile(m_showFileName, m_showFileGS, QString());
    setFormPictureWallPaper(this, 0);
    m_cmedia->visiable(true);
}

void FormMedia::layoutViewer()
{
    const QRect inner = contentsRect();
    // With an inner area of 1920 by 1000 the strip starts at y 973 and the viewer gets 1920 by
    // 973, so the two do not overlap.
    m_picStatus->setGeometry(0, inner.height() - kStatusHeight, inner.width(), kStatusHeight);
    m_cmedia->SetRect(0, 0, inner.width(), inner.height() - kStatusHeight);
    m_status->pwidth(1, inner.width());
}

void FormMedia::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Null while load() is still building the window and again after unload(). m_status is created
    // before m_cmedia and released after it, so this one test covers both.
    if (!m_cmedia)
        return;
    layoutViewer();
    if (m_picture3)
        if (auto* w = qobject_cast<QWidget*>(m_picture3->object()))
            drawPartBack(w, 0);
    // The status strip keeps its own colour unless its view-settings record asks for the skin picture.
    if (viewSettings[kStatusBarRecord].useWallpaper != 0)
        m_status->drawback(viewSettings[kStatusBarRecord].wallpaperId, true);
}

bool FormMedia::isCloseKey(int virtualKey, int shift) const
{
    // Esc closes with or without modifiers. Q needs one of the three low bits: shift 2 gives 2 & 7
    // = 2 and closes, while shift 0 leaves a plain Q to the controls.
    return virtualKey == 27 || (virtualKey == 81 && (shift & 7) != 0);
}

bool FormMedia::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && !m_unloaded) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and sees the keys of other windows too, so the target
        // must be this window or a descendant.
        if (w && (w == this || isAncestorOf(w))) {
            auto* k = static_cast<QKeyEvent*>(e);
            const Qt::KeyboardModifiers m = k->modifiers();
            const int shift = coffrel::shiftState(m);
            if (isCloseKey(MSubclass::virtualKeyOf(k->key()), shift)) {
                close();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FormMedia::cmedia_keyDown(qintptr hWnd, qint32 KeyCode, qint32 Shift)
{
    if (hWnd != qintptr(this))
        return;
    if (isCloseKey(KeyCode, Shift))
        close();
}

void FormMedia::cmedia_showMsg(qintptr hWnd, const QString& sMsg, qint32 pid)
{
    if (hWnd != qintptr(this))
        return;
    if (pid == 99) {
        showMsgBox(this, sMsg, QStringLiteral("提示信息"));
        return;
    }
    // Panels count from 1: a pid of 0 or less lands on panel 1.
    m_status->showMsg(sMsg, std::max(pid, 1));
}

void FormMedia::picture1_drawRequest(cCairoContext* cc)
{
    if (m_picture1 && m_picture1->isVisible())
        m_cmedia->refrshPicture1(cc);
}

void FormMedia::mousewhellrt(int wz, int)
{
    // Only the sign of wz counts: -120 and -240 both scroll one line down, and 0 does nothing.
    if (!m_rt1)
        return;
    if (wz < 0)
        scrollLineDown(m_rt1);
    else if (wz > 0)
        scrollLineUp(m_rt1);
}

qint64 FormMedia::WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64)
{
    if (iMsg == kWheelMessage && m_rt1 && hWnd == m_rt1->viewport())
        mousewhellrt(hiWord(qint32(wParam)), loWord(qint32(wParam)));
    return 0;
}

void FormMedia::closeEvent(QCloseEvent* e)
{
    // Without WA_DeleteOnClose the object outlives its closing, so the viewer is released here;
    // the destructor's unload() then returns at once.
    unload();
    QWidget::closeEvent(e);
}

void FormMedia::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    qApp->removeEventFilter(this);
    // The pane comes from the viewer, so it is unhooked while m_cmedia still exists.
    if (m_rt1)
        MSubclass::detachMessage(this, m_rt1->viewport(), kWheelMessage);
    // These point at controls obtained from m_cmedia. Cleared first, they cannot be followed while
    // it is being destroyed: picture1_drawRequest() then does nothing.
    m_picture1 = m_picture3 = nullptr;
    m_rt1 = nullptr;
    m_cmedia.reset();
    m_status.reset();
}
