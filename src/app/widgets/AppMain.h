#pragma once
// The program's entry: the start-up, then one of its two roads (the quick add and export window for a
// command line with an option and items, else the splash and the main window), then the shut-down.
#include <QStringList>
#include <functional>

class QApplication;
class FormTamsel私密保险库;

namespace ModUI {
struct RunOptions {
    // Called once the main window is shown (a start-up measurement ends its clock here).
    std::function<void(FormTamsel私密保险库& window)> onShown;
    // Dialogs go to the backend already installed (tests) instead of the program's windows.
    bool keepDialogBackend = false;
};
// The quick add and export window, provided by the folder that has it: shown modally for a command line
// with an option and items (commandLine), its result the program's exit code. Unprovided, that road says the
// window is not there and ends with an error.
void setQuickRoadWindow(std::function<int()> window);
// Runs the program with its arguments (without the program name); the process's exit code.
int Main(QApplication& app, const QStringList& arguments, const RunOptions& options = {});
}  // namespace ModUI
