#pragma once
// The library a folder reading window opened as manager imports into: the main window's library pane, given
// by the archives' workspace commands when the main window is made.
#include <QString>

namespace coffrel::workspace {
class LibraryPane;
}

namespace coffrel::archives {

void setManagerLibrary(workspace::LibraryPane* pane);
// Imports the file or folder into the library's selected category (its top category with intoRoot); the
// number of files imported, 0 without a library.
qint32 importIntoLibrary(const QString& path, bool intoRoot);

}  // namespace coffrel::archives
