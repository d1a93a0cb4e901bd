/*
 * Changes the frame, stacking and screen state of the program's own windows, and looks those
 * windows up. Flag changes are worked out first and then go through applyFlags(), which brings
 * back place, state and visibility; full screen needs only the window state. The functions that
 * change a window ignore null and child widgets. showFormCaption() keeps what it must remember in
 * properties on the window itself, so hiding and showing again work as a pair.
 */
#include "common/widgets/WindowHelpers.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace coffrel {

namespace {

// The caption and its buttons; Qt gives a window a caption again while any of the button hints is set.
constexpr Qt::WindowFlags kFrameBits = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                       Qt::WindowFullscreenButtonHint | Qt::WindowContextHelpButtonHint;
const char* const kSavedFlags = "coffrelFrameFlags";

// Changing window flags hides a window: put it back where it was.
void applyFlags(QWidget* w, Qt::WindowFlags flags)
{
    const bool visible = w->isVisible();
    const QRect geo = w->geometry();
    const Qt::WindowStates state = w->windowState();
    w->setWindowFlags(flags);
    w->setWindowState(state);
    // The geometry read from a maximized or full-screen window is the size that state gave it, not
    // a place to set again.
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        w->setGeometry(geo);
    if (visible)
        w->show();
    w->update();
}

}  // namespace

void showWindowCaption(QWidget* w, bool show)
{
    if (!w || !w->isWindow())
        return;
    // CustomizeWindowHint turns off Qt's default title hints, so the bits set or cleared here
    // decide the frame. Showing sets all of kFrameBits, whatever the window had before.
    Qt::WindowFlags f = w->windowFlags() | Qt::CustomizeWindowHint;
    if (show)
        f = (f | kFrameBits) & ~Qt::FramelessWindowHint;
    else
        f = (f & ~kFrameBits) | Qt::FramelessWindowHint;
    applyFlags(w, f);
}

void showFormCaption(QWidget* w, bool show)
{
    if (!w || !w->isWindow())
        return;
    Qt::WindowFlags f = w->windowFlags();
    if (!show) {
        w->setProperty("tag", w->windowTitle());
        // Only the first hide stores the frame bits; on a second hide in a row they are already
        // cleared, and storing them would lose the real set.
        if (!w->property(kSavedFlags).isValid())
            w->setProperty(kSavedFlags, int(f & kFrameBits));
        w->setWindowTitle(QString());
        f = ((f & ~kFrameBits) | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    } else {
        w->setWindowTitle(w->property("tag").toString());
        const Qt::WindowFlags had =
            w->property(kSavedFlags).isValid() ? Qt::WindowFlags(w->property(kSavedFlags).toInt()) : (f & kFrameBits);
        // Cleared so that the next hide stores the bits afresh.
        w->setProperty(kSavedFlags, QVariant());
        f &= ~Qt::FramelessWindowHint;
        f |= Qt::CustomizeWindowHint;
        f |= had & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                    Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint);
        // The title hint follows the restored text, not the stored bits: an empty title leaves it
        // out.
        if (!w->windowTitle().isEmpty())
            f |= Qt::WindowTitleHint;
    }
    applyFlags(w, f);
}

void setTopmost(QWidget* w, bool topmost)
{
    if (!w || !w->isWindow())
        return;
    Qt::WindowFlags f = w->windowFlags();
    f.setFlag(Qt::WindowStaysOnTopHint, topmost);
    // An unchanged flag is skipped, since applyFlags() would hide and show the window for nothing.
    if (f != w->windowFlags())
        applyFlags(w, f);
}

void setFullScreen(QWidget* w, bool full)
{
    if (!w || !w->isWindow())
        return;
    // Only the full-screen bit changes, so a window that was maximized is still marked so when it
    // leaves full screen.
    if (full)
        w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    else
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
}

QList<TopWindow> listTopWindows()
{
    QList<TopWindow> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        out.append({w, w->windowTitle()});
    return out;
}

QWidget* findProcessWindow(qint64 pid, const QString& programPath)
{
    if (pid != QCoreApplication::applicationPid())
        return nullptr;
    for (const TopWindow& t : listTopWindows()) {
        QWidget* w = t.window;
        if (!w->isVisible() || w->parentWidget())
            continue;
        // The path is the same for each window here, so a different programPath finds none of
        // them.
        if (getWindowProgramPath(w).toLower() == programPath.toLower())
            return w;
    }
    return nullptr;
}

QString getWindowProgramPath(QWidget* w)
{
    return w ? QCoreApplication::applicationFilePath() : QString();
}

}  // namespace coffrel
