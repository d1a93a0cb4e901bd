#pragma once
// Whole-archive extraction (zip, rar and whatever else libarchive reads) into a folder of the program's own,
// and the clipboard's file lists.
#include <QString>
#include <QStringList>

class QMimeData;

namespace coffrel {
// The folder an archive titled `title` is extracted into: the program folder's "tmp/" followed by the
// title. Empty for a title that is empty or is not a plain folder name ("..", "/" inside).
QString archiveExtractFolder(const QString& title);
// Entries refused while extracting (names escaping the folder, absolute names, links, devices), for callers
// that want to tell the user.
struct ExtractResult {
    bool ok = false;
    int extracted = 0;
    QStringList refused;
    QString why;  // why the extraction stopped early (for the user), empty when it did not
};
// The most an extraction writes: the setting "系统设置" / "解压大小上限" in MB (default 2048). An archive that
// would unpack to more is stopped there and its folder emptied.
qint64 extractLimitBytes();

// What every extraction of the program holds to, so no entry lands outside its folder:
// An entry name that stays below the extraction folder ("\\" read as "/"): relative, no drive, no ".."
// part, not empty; `clean` gets it with "/" separators and no empty parts.
bool safeArchiveEntryName(const QString& raw, QString& clean);
// libarchive's own refusals of names with "..", absolute names and writes through links.
int secureExtractFlags();
// Makes the extraction folder the working folder while it lives, so libarchive's checks judge the entry names
// relative to it; the old working folder comes back at its end.
class ExtractWorkingFolder {
public:
    explicit ExtractWorkingFolder(const QString& dir);
    ~ExtractWorkingFolder();
    ExtractWorkingFolder(const ExtractWorkingFolder&) = delete;
    ExtractWorkingFolder& operator=(const ExtractWorkingFolder&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok = false;
};
// limitBytes 0: extractLimitBytes().
ExtractResult extractArchiveEx(const QString& archive, const QString& folder, const QString& password = QString(),
                               qint64 limitBytes = 0);
}  // namespace coffrel

// Extracts every entry of `archive` into `folder`, which must lie inside the program folder's "tmp/" (and
// not be that folder itself); the folder is emptied first. `kind` ("zip" or another) is informational:
// libarchive recognises the format itself. True when the archive was read to its end.
bool extractArchive(const QString& archive, const QString& folder, const QString& kind = QString());

// The clipboard's file list (text/uri-list of local files).
bool clipboardHasFiles();
int getClipboardFiles(QStringList& names);
namespace coffrel {
// The local file paths of a file list, in order.
QStringList filesOfMimeData(const QMimeData* data);
}  // namespace coffrel

namespace coffrel {
// The temporary file an archive held in memory is written to: the title (made a plain file name) and the
// type in the temporary folder's "tmpfile/".
QString archiveTempFile(const QString& title, const QString& fileType);
}  // namespace coffrel
// Opens the folder reading window on `path` as manager (modal, ReadingWindows in ui/UiWindows.h); returns when it
// closes.
void showFolderWindow(const QString& path, qint32 wallpaperId);
// Opens the archive reading window on the archive file (modal, ReadingWindows).
void showArchiveWindow(const QString& path, qint32 wallpaperId, bool isManager);
// Writes the archive bytes to a temporary file and opens it in the archive reading window; false when the
// file could not be written.
bool showArchiveData(const QByteArray& bytes, const QString& title, const QString& fileType, qint32 wallpaperId);
