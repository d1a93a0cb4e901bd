#pragma once
// What the download window works out without widgets: the file name a URL is saved under, the unique
// "b(0001).jpg" names beside existing files, its status and error texts, its number formats, and which
// destination folders it may empty.
#include <QString>

namespace coffrel::archives {

// The last segment of the URL's path, without query or fragment, percent-decoded: never empty, never "."
// or "..", never holding a "/" or "\" (a URL's separators, as browsers read them) or a control character (those
// become "_"), never starting with "." (leading dots are dropped, so the file is not hidden); a URL whose path
// ends in a separator gives "index.html".
QString fileNameFromUrl(const QString& url);

// The path itself when nothing of that name exists; else folder + title + "(0001)" + "." + lower-case
// extension with the first free counter, the title cut before its last "(" (no "." without an extension).
QString uniqueFileName(const QString& path);

// The status bar's text for a bind status code ("ID:" and the code for codes without one).
QString bindStatusText(qint32 code);
// The description of a URL Moniker result code; empty for codes without one.
QString errorDescription(qint32 code);
// "Download complete " + the code in hexadecimal + " : " + its description.
QString completeText(qint32 code);

// Speed as "#.00" (no leading zero below one: .50) and percentage as "#0".
QString speedText(double kbPerSecond);
QString percentText(double percent);

// Whether "清空目录" may empty the folder: false for an empty or relative path, the file-system root, a
// folder right under it, the home folder and the program folder and every folder holding one of them.
bool mayEmptyFolder(const QString& folder);
// Empties the folder (links inside are removed, never followed) or creates it when missing; true when it
// exists and is empty afterwards. Refuses what mayEmptyFolder refuses.
bool emptyFolder(const QString& folder);

}  // namespace coffrel::archives
