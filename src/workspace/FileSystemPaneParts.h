#pragma once
// What the file-system pane's source files share (not for other code).
#include <QList>
#include <QString>

#include "workspace/FileSystemPane.h"
#include "workspace/LibraryWindow.h"

class clsFilePath;

namespace coffrel::workspace {

// One entry of a folder as the file system lists it.
struct DiskEntry {
    QString name;
    qint64 size = 0;
    qint64 mtime = 0;  // seconds since the epoch
};
// The sub-folders (folders) or the files (anything else) of a folder, in the order the file system lists
// them; hidden ones (names starting with ".") are left out, as a Linux file manager leaves them out, so the
// folder tree, the file list, their counts and the commands on a folder's files see the same entries. A link
// counts as what it points to. ok is false when the folder could not be read (a missing folder gives an
// empty list).
QList<DiskEntry> readFolder(const QString& path, bool folders, bool* ok = nullptr);
struct FolderCounts {
    int files = 0;
    int folders = 0;
};
FolderCounts countFolder(const QString& path);
// Puts the entries in the program's natural order of names (mPrettySort, names before extensions: "file9"
// before "file10"), the order the folder tree and the file list fill in.
void sortByName(QList<DiskEntry>& entries);
// The folder's path joined with a name ("/" stays single).
QString joinPath(const QString& folder, const QString& name);
// The process-wide file utility object, or a private one before start-up made it.
clsFilePath& fsfiles();

// The hourglass for the length of a command, restored on every way out.
struct FileSystemPane::Busy {
    explicit Busy(LibraryWindow& w) : window(w) { window.setBusy(true); }
    ~Busy() { window.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    LibraryWindow& window;
};

}  // namespace coffrel::workspace
