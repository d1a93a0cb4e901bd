#pragma once
// Window helpers for the program's own windows: a framed or frameless look for full-screen viewing (the
// caption text kept aside while it is hidden), staying on top, full screen, and finding the program's own
// top-level windows.
#include <QList>
#include <QString>

class QWidget;

namespace coffrel {

struct TopWindow {
    QWidget* window = nullptr;
    QString title;
};

// Sets or clears the caption and frame buttons of a window (title, system menu, minimise and maximise
// buttons together), keeping its place.
void showWindowCaption(QWidget* w, bool show);
// Hides a window's caption: its caption text goes into its "tag" property and the frame is removed. Shown
// again, the caption comes back from the tag; the menu and box buttons come back when the window had them.
void showFormCaption(QWidget* w, bool show);
// Keeps a window above the others, or not.
void setTopmost(QWidget* w, bool topmost);
// Shows a window full screen, or as it was before.
void setFullScreen(QWidget* w, bool full);

// The program's top-level windows, as the window system lists them.
QList<TopWindow> listTopWindows();
// The first visible parentless window of the process `pid` started from `programPath` (compared without
// regard to letter case); only the program's own windows can be found, so another process gives nullptr.
QWidget* findProcessWindow(qint64 pid, const QString& programPath);
// The program file that owns a window: the program's own path for its own windows.
QString getWindowProgramPath(QWidget* w);

}  // namespace coffrel
