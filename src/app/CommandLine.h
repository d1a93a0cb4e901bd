#pragma once
// The command line: an optional "-" and one option letter ("a" add to a library, "n" add to a new library,
// "x" export a library), then items separated by "&&". Blanks inside an item belong to it and quotes stay.
// The program is handed its arguments one by one: each argument is an item of its own and is still split at
// "&&", so a desktop entry's file list and the classic one-string form both work.
#include <QString>
#include <QStringList>

struct CommandLine {
    QString option;  // the lower-cased letter after a leading "-", or empty
    qint32 itemCount = 0;
    QStringList items;  // in command-line order (items[0] is item 1)

    bool operator==(const CommandLine&) const = default;
};

// The process-wide parsed command line, read by the main window and the quick add and export window.
extern CommandLine commandLine;

namespace ModUI {
// Parses one command-line text into `cl`; returns the item count.
qint32 parseCommandLine(CommandLine& cl, const QString& line);
// Parses the program's arguments (without the program name): the first non-blank argument may carry the
// option, every argument is split at "&&". Returns the item count.
qint32 parseCommandLine(CommandLine& cl, const QStringList& arguments);
// True when the quick add and export road runs: an option letter and at least one item.
bool isQuickRoad(const CommandLine& cl);
}  // namespace ModUI
