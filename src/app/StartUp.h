#pragma once
// The program's start-up and shut-down: the process-wide values and objects, created in a fixed order and
// released in the reverse order. startUp() runs the steps up to the parsed command line; the roads after it
// (the quick add and export window, or the splash and the main window) are the widget layer's. shutDown() is
// the one shut-down routine, run last on either road.
#include <QString>
#include <QStringList>
#include <functional>

namespace coffrel {
// Sets the title and the program folder, creates the global objects, loads the settings and parses the
// arguments (the program's arguments without its name) into commandLine. The hooks (installHooks) come first:
// the skin library "wallpaper.dat" opens through them. On a failure the log gets
// "main()错误：" and the reason, and the answer is false.
bool startUp(const QStringList& arguments = {});
// Releases what startUp created, last created first; safe after a start-up that stopped half way and when
// called twice. Writes no settings (the main window saves what it loaded when it closes).
void shutDown();
// The settings file's path: the program folder, the title and ".ini".
QString settingsFilePath();
// True while the start-up's settings loads have run and shutDown has not.
bool settingsLoaded();

// Each step of the start-up, the main window's life cycle and the shut-down is announced to this observer
// by its name (tests record the order); nullptr removes it.
void setStepObserver(std::function<void(const QString& step)> observer);
void announceStep(const QString& step);
}  // namespace coffrel

namespace ModUI {
// Nothing to register on this platform; true.
bool initCommonControls();
}  // namespace ModUI
