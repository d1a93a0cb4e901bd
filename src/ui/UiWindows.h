#pragma once
// The windows of later folders the shared UI services open, one interface for each job (registered through
// common/Provided.h by the folder that brings the window).
#include <QString>
#include <functional>
#include <optional>

namespace coffrel {

// The folder and archive reading windows (modal).
class ReadingWindows {
public:
    virtual ~ReadingWindows() = default;
    // The folder reading window on a folder, as manager.
    virtual void showFolder(const QString& folder, qint32 wallpaperId) = 0;
    // The archive reading window on a zip or rar file.
    virtual void showArchive(const QString& archive, qint32 wallpaperId, bool isManager) = 0;
};

// The folder picture browser, shown modally over the pictures of `root` and its sub-folders, starting on the
// folder `folder` and the file `file` (empty: the folder's first picture); it answers the picture file shown
// last ("" when none was), for the opener to select.
class FolderPictureBrowser {
public:
    virtual ~FolderPictureBrowser() = default;
    virtual QString browse(const QString& root, const QString& folder, const QString& file) = 0;
};

// The wallpaper window on `startId`: each pick on the way is offered to onPick (when set); the id chosen at
// the end, nullopt when cancelled.
class WallpaperPicker {
public:
    virtual ~WallpaperPicker() = default;
    virtual std::optional<qint32> pick(qint32 startId, const std::function<void(qint32 id)>& onPick) = 0;
};

}  // namespace coffrel
