#pragma once
// The rules of the folder and archive reading windows that need no window: what a rename or an extension
// change may turn a name into, the zoom step and its bounds, the history keys of the tree menu, and the
// status texts of a node. The windows (archives/widgets) call them; tests check them directly.
#include <QString>
#include <QStringList>
#include <optional>

namespace coffrel::archives {

// The path a node gets when the user answers `answer` to the rename prompt: the answer, trimmed, as a new
// name in the same folder. Refused (nullopt, with the reason in why) for what is no single new name
// (coffrel::fileops::newNameProblem: "/" or "\" would move it elsewhere; NUL and control characters, ".", "..",
// empty, over 255 bytes).
std::optional<QString> renameTarget(const QString& path, const QString& answer, QString* why = nullptr);

// The extension an answer to the extension prompt gives: everything up to and including its first "."
// removed; nullopt when nothing usable is left (empty, only dots, or no name part: coffrel::fileops::newNameProblem).
std::optional<QString> extensionOfAnswer(const QString& answer);

// The zoom ratio one step up (delta > 0, times 1.1) or down (delta <= 0, times 0.9) gives, kept within
// [minZoom, maxZoom], the range the composition engine draws a picture at (a quarter to four times its size);
// a ratio already outside moves into the range.
inline constexpr double minZoom = 0.25;
inline constexpr double maxZoom = 4.0;
double stepZoomRatio(double ratio, int delta);

// The position (1..count) a history key "hispath_NN" of the tree menu stands for; 0 for any other key.
int historyPosition(const QString& key, int count);

// Sizes as the windows write them: whole kilobytes, a started one counting, and "K" ("0K" for 0 bytes).
QString kiloText(double bytes);
// "path(3K,txt)": the file opened, its size and its kind.
QString openedFileText(const QString& path, double bytes, const QString& kind);
// "N个文件, M个子目录.": a folder's direct counts.
QString folderCountsText(int files, int folders);
// "N个文件, M个子目录，总共 xK": a folder's totals at any depth.
QString folderTotalsText(int files, int folders, double bytes);

// Adds `item` (trimmed) at the end of the history unless it is there already (letter case counts); the
// oldest entries go first when the list would hold more than `limit`.
void addToHistory(QStringList& history, const QString& item, int limit = 30);

}  // namespace coffrel::archives
