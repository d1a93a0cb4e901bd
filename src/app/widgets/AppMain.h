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
// Runs the program with its arguments (without the program name); the process's exit code. Meanwhile a thread of
// its own reads Qt's font database and the main window's fallback fonts, and another has Qt load what it loads
// once per process and the main window asks for first (its image-format plugins, which the toolbar's overflow icon
// would load, and the MIME database of the file list's type names).
int Main(QApplication& app, const QStringList& arguments, const RunOptions& options = {});
}  // namespace ModUI
