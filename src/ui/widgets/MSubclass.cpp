/*
 * Delivers a widget's Qt events to ISubclass clients as numbered messages with wParam and lParam.
 * attachMessage keeps one Holder per window and installs it as event filter; the filter translates
 * an event, pushes a Frame and lets dispatch call the clients, newest first. callOldWindowProc
 * looks up that Frame to run the widget's own handling, at most once per Frame. Detaching the last
 * client removes the Holder. The registry, the frame stack, the current message and the last error
 * are shared by all windows and have no lock.
 */
#include "ui/widgets/MSubclass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "common/Fail.h"

namespace {

// The subclassing state of one window: its clients per message and its attachment count. The filter
// object is the "saved window procedure": while it is installed, the window's events pass through it.
class Holder : public QObject {
public:
    QWidget* window = nullptr;
    // Clients per message number, in the order they attached. A client may stand under several
    // messages, but only once under each.
    QMap<int, QList<ISubclass*>> clients;
    // Counts the attachments over all messages; the Holder goes when the last one is detached.
    int attachments = 0;
    bool installed = false;
    // Kept so that the handler can be disconnected when the Holder is removed before its window.
    QMetaObject::Connection destroyedConn;

    bool eventFilter(QObject* obj, QEvent* e) override;
};

QHash<QWidget*, Holder*>& registry()
{
    static QHash<QWidget*, Holder*> r;
    return r;
}

// One message being delivered. It lives on the stack of eventFilter or sendMessage, so its pointer
// is valid only between the push and the pop.
struct Frame {
    QWidget* window;
    // Null when the message comes from sendMessage; then there is no event for the window's own
    // handling.
    QEvent* event;
    int msg;
    bool oldRan;
    bool accepted;
};
// The innermost delivery is last. A client that triggers another message puts a second frame on
// top of its own.
std::vector<Frame*>& frames()
{
    static std::vector<Frame*> f;
    return f;
}

// Not reset after a delivery, so currentMessage goes on answering the last message handed out.
int g_current = 0;
int g_lastError = 0;
QString g_lastErrorText;

Holder* holderOf(QWidget* w)
{
    return registry().value(w, nullptr);
}

void removeHolder(Holder* h)
{
    if (!h)
        return;
    // Taken out of the registry first, so an attach that follows at once creates a new Holder.
    registry().remove(h->window);
    if (h->installed && h->window)
        h->window->removeEventFilter(h);
    QObject::disconnect(h->destroyedConn);
    h->installed = false;
    // Deletion is deferred because a client may detach from inside this Holder's own eventFilter.
    h->deleteLater();
}

qint64 packXY(int x, int y)
{
    // x fills the low 16 bits and y the next 16: x = 3, y = 2 gives 131075. A coordinate of -1 is
    // stored as 65535, so a reader must take each half as a signed 16-bit number.
    return (qint64(quint16(y)) << 16) | quint16(x);
}

qint64 mouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    // The bits add up: the left button held with Control gives 9.
    qint64 k = 0;
    if (b & Qt::LeftButton)
        k |= 1;
    if (b & Qt::RightButton)
        k |= 2;
    if (m & Qt::ShiftModifier)
        k |= 4;
    if (m & Qt::ControlModifier)
        k |= 8;
    if (b & Qt::MiddleButton)
        k |= 16;
    return k;
}

struct Msg {
    int msg;
    qint64 wParam, lParam;
};

// The messages one Qt event stands for (usually one, none for events nobody maps).
QList<Msg> translate(QEvent* e, QWidget* w)
{
    QList<Msg> out;
    switch (e->type()) {
        case QEvent::Paint:
            out.append({wm::PAINT, 0, 0});
            break;
        case QEvent::Resize: {
            auto* r = static_cast<QResizeEvent*>(e);
            out.append({wm::SIZE, w->isMinimized() ? 1 : (w->isMaximized() ? 2 : 0),
                        packXY(r->size().width(), r->size().height())});
            break;
        }
        case QEvent::Move: {
            auto* m = static_cast<QMoveEvent*>(e);
            out.append({wm::MOVE, 0, packXY(m->pos().x(), m->pos().y())});
            break;
        }
        case QEvent::WindowActivate:
            out.append({wm::ACTIVATE, 1, 0});
            break;
        case QEvent::WindowDeactivate:
            out.append({wm::ACTIVATE, 0, 0});
            break;
        case QEvent::ActivationChange:
            out.append({wm::NCACTIVATE, w->isActiveWindow() ? 1 : 0, 0});
            break;
        case QEvent::FocusIn:
            out.append({wm::SETFOCUS, 0, 0});
            break;
        case QEvent::FocusOut:
            out.append({wm::KILLFOCUS, 0, 0});
            break;
        case QEvent::WindowTitleChange:
            out.append({wm::SETTEXT, 0, 0});
            break;
        case QEvent::Close:
            out.append({wm::CLOSE, 0, 0});
            break;
        case QEvent::Show:
            out.append({wm::SHOWWINDOW, 1, 0});
            break;
        case QEvent::Hide:
            out.append({wm::SHOWWINDOW, 0, 0});
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            // lParam carries only the auto-repeat flag, and wParam is 0 for a key that
            // virtualKeyOf does not map.
            out.append({wm::KEYDOWN, MSubclass::virtualKeyOf(k->key()), k->isAutoRepeat() ? 1 : 0});
            // Only the first UTF-16 unit of the text is passed on. CHAR comes after KEYDOWN, so a
            // client can suppress it by consuming KEYDOWN.
            if (!k->text().isEmpty())
                out.append({wm::CHAR, k->text().at(0).unicode(), 0});
            break;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            out.append({wm::KEYUP, MSubclass::virtualKeyOf(k->key()), 0});
            break;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            int msg = wm::MOUSEMOVE;
            if (e->type() != QEvent::MouseMove) {
                int base = m->button() == Qt::RightButton    ? wm::RBUTTONDOWN
                           : m->button() == Qt::MiddleButton ? wm::MBUTTONDOWN
                                                             : wm::LBUTTONDOWN;
                // Relies on the down, up and double-click numbers of a button following one
                // another.
                msg = base + (e->type() == QEvent::MouseButtonPress     ? 0
                              : e->type() == QEvent::MouseButtonRelease ? 1
                                                                        : 2);
            }
            out.append({msg, mouseKeys(m->buttons(), m->modifiers()), packXY(p.x(), p.y())});
            break;
        }
        case QEvent::Wheel: {
            auto* wh = static_cast<QWheelEvent*>(e);
            int delta = wh->angleDelta().y();
            if (delta == 0)
                delta = wh->angleDelta().x();
            // The wheel reports screen coordinates, unlike the other mouse messages, which use
            // positions inside the window.
            const QPoint g = wh->globalPosition().toPoint();
            // The turn sits above the 16 key bits and keeps its sign: 120 with Control gives 120 *
            // 65536 + 8 = 7864328.
            out.append({wm::MOUSEWHEEL, (qint64(qint16(delta)) << 16) | mouseKeys(wh->buttons(), wh->modifiers()),
                        packXY(g.x(), g.y())});
            break;
        }
        default:
            break;
    }
    return out;
}

// Runs the window's own handling for the frame's event, once.
qint64 runOld(Frame& f)
{
    // The handling has already run for this frame, or there is no event to hand over.
    if (f.oldRan || !f.event || !f.window)
        return 0;
    // Set before the call, so a request made while the window handles the event cannot deliver it
    // twice.
    f.oldRan = true;
    // QObject::event is public; the call reaches the window's own override.
    const bool r = static_cast<QObject*>(f.window)->event(f.event);
    f.accepted = r;
    return r ? 1 : 0;
}

// Hands one message to the window's clients: the client attached last runs first.
qint64 dispatch(Holder* h, Frame& f, qint64 wParam, qint64 lParam, bool& consume)
{
    qint64 result = 0;
    consume = false;
    // A client may cause the Holder to be deleted while it is being called.
    QPointer<Holder> guard(h);
    const QList<ISubclass*> list = h->clients.value(f.msg);  // a copy: clients may detach while called
    if (list.isEmpty())
        return 0;
    for (int pos = list.size(); pos >= 1; --pos) {
        ISubclass* c = list.at(pos - 1);
        // Skips a client that was detached by one called before it.
        if (!guard || !guard->clients.value(f.msg).contains(c))
            continue;
        g_current = f.msg;
        // Position 1 is the client attached first, which is called last. With A attached before B,
        // B runs, then the window's own handling if A responds 2, then A.
        if (pos == 1 && c->MsgResponse() == 2)
            runOld(f);
        // The window's handling can deliver other messages that overwrite g_current, so it is set
        // again.
        g_current = f.msg;
        // Each call replaces the result, so the caller gets the value of the last client called.
        result = c->WindowProc(f.window, f.msg, wParam, lParam);
    }
    if (guard && !guard->clients.value(f.msg).isEmpty()) {
        g_current = f.msg;
        const qint32 resp = list.first()->MsgResponse();
        // The response is read after the calls, so a client can choose it while handling the
        // message.
        consume = resp == 0;
        // Response 1: the window's own handling runs after the filter returns.
    }
    return result;
}

bool Holder::eventFilter(QObject* obj, QEvent* e)
{
    if (obj != window)
        return false;
    const QList<Msg> msgs = translate(e, window);
    bool eat = false;
    for (const Msg& m : msgs) {
        // Messages without clients cost nothing more and leave the event to the window.
        if (clients.value(m.msg).isEmpty())
            continue;
        Frame f{window, e, m.msg, false, false};
        frames().push_back(&f);
        bool consume = false;
        QPointer<Holder> self(this);
        dispatch(this, f, m.wParam, m.lParam, consume);
        frames().pop_back();
        // When the window's handling has already run inside dispatch, the event must not reach the
        // window a second time.
        if (consume || f.oldRan)
            eat = true;
        // The Holder is gone, so no member may be touched any more.
        if (!self)
            return true;
        // Ends the remaining messages of the same event, such as CHAR after a consumed KEYDOWN.
        if (eat)
            break;
    }
    return eat;
}

// Returns false in each case, so that attachMessage can record, log and leave in one statement.
bool refuse(int number, const QString& text)
{
    g_lastError = number;
    g_lastErrorText = text;
    coffrel::logFailure(QStringLiteral("attachMessage"), text);
    return false;
}

}  // namespace

namespace MSubclass {

bool attachMessage(ISubclass* client, QWidget* hWnd, int msg)
{
    // Cleared first, so lastError answers 0 after a successful attach.
    g_lastError = 0;
    g_lastErrorText.clear();
    if (!hWnd)
        return refuse(errInvalidWindow, QStringLiteral("窗口不合法"));
    // Qt requires an event filter to live in the thread of the object it watches.
    if (hWnd->thread() != QThread::currentThread())
        return refuse(errForeignWindow, QStringLiteral("不能修改外部窗口"));
    if (!client)
        return refuse(5, QStringLiteral("无效的过程调用或参数"));
    Holder* h = holderOf(hWnd);
    // Only the same client on the same message is refused; other clients may share the message.
    if (h && h->clients.value(msg).contains(client))
        return refuse(errAlreadyAttached, QStringLiteral("信息已被其他类处理"));
    if (!QCoreApplication::instance())
        return refuse(errCannotSubclass, QStringLiteral("不能 subclass 窗口"));
    if (!h) {
        h = new Holder;
        h->window = hWnd;
        registry().insert(hWnd, h);
        // The destroy message: clients on it hear of it, then the window's subclassing goes.
        h->destroyedConn = QObject::connect(hWnd, &QObject::destroyed, [hWnd]() {
            Holder* hh = holderOf(hWnd);
            if (!hh)
                return;
            if (!hh->clients.value(wm::DESTROY).isEmpty())
                sendMessage(hWnd, wm::DESTROY);
            // Looked up again because a client may have detached during the destroy message, which
            // can remove the Holder.
            hh = holderOf(hWnd);
            if (hh) {
                hh->installed = false;  // the window is going; its filter list goes with it
                hh->window = nullptr;
                registry().remove(hWnd);
                QObject::disconnect(hh->destroyedConn);
                hh->deleteLater();
            }
        });
    }
    // Added at the end, where dispatch starts, so the newest client is called first.
    h->clients[msg].append(client);
    // One filter serves all clients and messages of the window; a second one would deliver each
    // event twice.
    if (h->attachments == 0 && !h->installed) {
        hWnd->installEventFilter(h);
        h->installed = true;
    }
    ++h->attachments;
    return true;
}

// Does nothing for a pair that is not attached, so a repeated detach leaves the count correct.
void detachMessage(ISubclass* client, QWidget* hWnd, int msg)
{
    if (!hWnd || !client || hWnd->thread() != QThread::currentThread())
        return;
    Holder* h = holderOf(hWnd);
    if (!h)
        return;
    auto it = h->clients.find(msg);
    if (it == h->clients.end() || !it->contains(client))
        return;
    it->removeOne(client);
    if (it->isEmpty())
        h->clients.erase(it);
    // This was the last attachment, so the filter and the registry entry go as well.
    if (h->attachments <= 1) {
        removeHolder(h);
        return;
    }
    --h->attachments;
}

int lastError()
{
    return g_lastError;
}
QString lastErrorText()
{
    return g_lastErrorText;
}
int currentMessage()
{
    return g_current;
}

QEvent* currentEvent()
{
    // Null outside a delivery, and also inside one started by sendMessage.
    return frames().empty() ? nullptr : frames().back()->event;
}

// The two values are ignored, because the window gets the original event unchanged. Answers 1 when
// the window recognised the event, and 0 when it did not, when no matching delivery is running or
// when the handling has already run.
qint64 callOldWindowProc(QWidget* hWnd, int msg, qint64, qint64)
{
    if (!hWnd || !holderOf(hWnd))
        return 0;
    // The innermost dispatch of this window and message.
    for (auto it = frames().rbegin(); it != frames().rend(); ++it) {
        Frame* f = *it;
        if (f->window == hWnd && f->msg == msg)
            return runOld(*f);
    }
    return 0;
}

// Calls the clients directly and returns when they are done. Without a client for the message the
// answer is 0, and the consume flag has no effect because no event is waiting.
qint64 sendMessage(QWidget* hWnd, int msg, qint64 wParam, qint64 lParam)
{
    Holder* h = holderOf(hWnd);
    if (!h || h->clients.value(msg).isEmpty())
        return 0;
    Frame f{hWnd, nullptr, msg, false, false};
    frames().push_back(&f);
    bool consume = false;
    const qint64 r = dispatch(h, f, wParam, lParam, consume);
    frames().pop_back();
    return r;
}

int attachmentCount(QWidget* hWnd)
{
    Holder* h = holderOf(hWnd);
    return h ? h->attachments : 0;
}

int clientCount(QWidget* hWnd, int msg)
{
    Holder* h = holderOf(hWnd);
    return h ? int(h->clients.value(msg).size()) : 0;
}

int virtualKeyOf(int k)
{
    // Qt's codes for letters and digits equal the Windows virtual-key codes.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    // F1 is 0x70 and the others follow in order, so F5 gives 0x74.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 0x70 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

int windowKeyCode(int qtKey, Qt::KeyboardModifiers mods)
{
    // Windows has separate codes for plus and minus on the keypad, while Qt marks the difference
    // only in the modifiers.
    const bool keypad = mods & Qt::KeypadModifier;
    switch (qtKey) {
        case Qt::Key_Plus:
            return keypad ? 107 : 187;
        case Qt::Key_Minus:
            return keypad ? 109 : 189;
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            return virtualKeyOf(qtKey);
        default:
            // Narrower than virtualKeyOf: digits, function keys and keys such as Tab or Return
            // give 0 here.
            return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ? qtKey : 0;
    }
}

}  // namespace MSubclass
