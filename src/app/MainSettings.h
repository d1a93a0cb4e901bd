#pragma once
// The main window's own keys in section "系统设置" (node colours of the library tree, icon type and size,
// reading options, annotation mode, dictionary folder, last library, splitter places) and the per-library
// section that remembers the selected node and the reading position of each library.
//
// The window position is read and written beside these keys by the window itself.
#include <QString>

class cInifile;

struct MainWindowSettings {
    qint32 currIconType = 3;             // "currIconType": icon type of the library tree's image lists
    qint32 currIconSize = 16;            // "currIconSize": small icon size (the large list is 16 more)
    QString explainPath;                 // "explainPath": folder of the dictionary data
    qint32 textWinBackPicShowTime = 0;   // "TextWinBackPicSHowTime": seconds a text back picture stays
    QString currentLibrary;              // "currDB": the library opened last
    double spliterLeft = 0;              // "spliterLeft": width of the library tree pane, pixels (0: none kept)
    double spliterLeft2 = 0;             // "spliterLeft2": width of the folder tree in the folder area
};

namespace coffrel {

// Reads the keys (not the window position) into `s`, the process-wide reading values, the tree colours and
// view-settings record 1's background file.
void loadMainWindowKeys(cInifile& ini, MainWindowSettings& s);
// Writes them; `libraryFile` is the open library's file ("myDBName").
void saveMainWindowKeys(cInifile& ini, const MainWindowSettings& s, const QString& libraryFile);

// The section that keeps one library's position: its full path, so libraries of the same file name in
// different folders keep theirs apart.
QString librarySection(const QString& libraryFile);
// The section older settings files used: the file's title, the dots before the extension turned into "_".
QString legacyLibrarySection(const QString& libraryFile);

struct LibraryPosition {
    QString currBookID;  // key of the selected node ("12id"), empty when none is kept
    QString bookPos;     // reading position in the node's text, as stored
};
// The library's stored position; when its own section keeps none, the one in the older title section.
LibraryPosition readLibraryPosition(cInifile& ini, const QString& libraryFile);
// Writes "currBookID" and "bookPos" into the library's own section.
void writeLibraryPosition(cInifile& ini, const QString& libraryFile, const QString& nodeKey, qint32 readPosition);

}  // namespace coffrel
