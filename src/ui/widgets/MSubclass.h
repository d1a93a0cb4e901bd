#pragma once
// Window subclassing over Qt event filters. A client implements ISubclass and attaches itself to one
// window message of one window; the Qt events the window receives are handed to the clients under the
// classic message numbers, and the client's MsgResponse decides whether the window's own handling runs.
#include <QString>
#include <QtGlobal>
#include <QtCore/qnamespace.h>

class QWidget;
class QEvent;

// The classic message numbers callers attach to, and the Qt events they stand for.
namespace wm {
inline constexpr int DESTROY = 2;         // the window object is being destroyed
inline constexpr int MOVE = 3;            // QEvent::Move, lParam = y << 16 | x
inline constexpr int SIZE = 5;            // QEvent::Resize, lParam = height << 16 | width
inline constexpr int ACTIVATE = 6;        // WindowActivate (wParam 1) / WindowDeactivate (wParam 0)
inline constexpr int SETFOCUS = 7;        // FocusIn
inline constexpr int KILLFOCUS = 8;       // FocusOut
inline constexpr int SETTEXT = 12;        // WindowTitleChange (sent after Qt changed the title)
inline constexpr int PAINT = 15;          // QEvent::Paint
inline constexpr int CLOSE = 16;          // QEvent::Close
inline constexpr int SHOWWINDOW = 24;     // Show (wParam 1) / Hide (wParam 0)
inline constexpr int STYLECHANGED = 125;  // only sent by callers through MSubclass::sendMessage
inline constexpr int NCPAINT = 133;       // only sent by callers through MSubclass::sendMessage
inline constexpr int NCACTIVATE = 134;    // ActivationChange, wParam = the window is active
inline constexpr int KEYDOWN = 256;       // KeyPress, wParam = virtual key code
inline constexpr int KEYUP = 257;         // KeyRelease, wParam = virtual key code
inline constexpr int CHAR = 258;          // KeyPress with text, wParam = the first character
inline constexpr int MOUSEMOVE = 512;     // MouseMove, wParam = buttons, lParam = y << 16 | x
inline constexpr int LBUTTONDOWN = 513;
inline constexpr int LBUTTONUP = 514;
inline constexpr int LBUTTONDBLCLK = 515;
inline constexpr int RBUTTONDOWN = 516;
inline constexpr int RBUTTONUP = 517;
inline constexpr int RBUTTONDBLCLK = 518;
inline constexpr int MBUTTONDOWN = 519;
inline constexpr int MBUTTONUP = 520;
inline constexpr int MBUTTONDBLCLK = 521;
inline constexpr int MOUSEWHEEL = 522;   // Wheel, wParam = delta << 16 | buttons, lParam = global y << 16 | x
inline constexpr int MDIACTIVATE = 546;  // only sent by callers through MSubclass::sendMessage
}  // namespace wm

// Client interface: what a window-message client offers the dispatcher.
class ISubclass {
public:
    virtual ~ISubclass() = default;
    // When the window's own handling runs for the message being dispatched (MSubclass::currentMessage()):
    // 0 never (the client's result stands, the Qt event is consumed), 1 after all clients, 2 just before
    // the first-attached client. Only the first-attached client's answer is read.
    virtual qint32 MsgResponse() = 0;
    virtual void setMsgResponse(qint32 v) = 0;
    virtual qint64 WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64 lParam) = 0;
};

namespace MSubclass {
// Refusals of attachMessage (the window is left exactly as it was).
inline constexpr int errCannotSubclass = 13081;   // "不能 subclass 窗口"
inline constexpr int errAlreadyAttached = 13082;  // "信息已被其他类处理"
inline constexpr int errInvalidWindow = 13083;    // "窗口不合法"
inline constexpr int errForeignWindow = 13084;    // "不能修改外部窗口"

// Attaches `client` to message `msg` of `hWnd`. False on a refusal, whose number and text are kept in
// lastError()/lastErrorText() and written to the log.
bool attachMessage(ISubclass* client, QWidget* hWnd, int msg);
// Detaches it; does nothing when it is not attached.
void detachMessage(ISubclass* client, QWidget* hWnd, int msg);
// Number of the refusal of the last attachMessage call, 0 when it succeeded.
int lastError();
QString lastErrorText();

// The message being handed to clients; 0 before the first dispatch.
int currentMessage();
// The Qt event behind the message being dispatched (nullptr for messages sent with sendMessage).
QEvent* currentEvent();
// Runs the window's own handling of the event being dispatched (once per dispatch); returns 1 when the
// window accepted it, 0 when it has no saved handling or nothing is being dispatched for it.
qint64 callOldWindowProc(QWidget* hWnd, int msg, qint64 wParam, qint64 lParam);
// Hands a message without a Qt event (caption paint, style change, ...) to the window's clients and
// returns the result they reach (0 without clients).
qint64 sendMessage(QWidget* hWnd, int msg, qint64 wParam = 0, qint64 lParam = 0);

// Number of attachments (message and client pairs) on the window; 0 when it is not subclassed.
int attachmentCount(QWidget* hWnd);
// Number of clients attached to one message of the window.
int clientCount(QWidget* hWnd, int msg);
// The Windows virtual key code for a Qt key (0 when there is none).
int virtualKeyOf(int qtKey);
// The keys the book and picture windows act on, as their key handlers know them: Esc, Space, paging, arrows,
// letters, and + and - (107 and 109 from the keypad, 187 and 189 from the main keys); 0 for any other key.
int windowKeyCode(int qtKey, Qt::KeyboardModifiers mods);
}  // namespace MSubclass
