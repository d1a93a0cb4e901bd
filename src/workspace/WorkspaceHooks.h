#pragma once
// What the library workspace asks of later folders, one interface for each job, registered through
// common/Provided.h by the folder that brings it: the slide shows, the picture browser, the multi-picture and 3D
// windows and the commands of later windows. The thumbnail and wallpaper pickers, the filter-colour dialog and the
// picture menu-command processor are those the shared UI services and the viewers declare (ui/UiWindows.h,
// viewers/ViewerWindows.h). A window not provided makes its command say it is not there yet.
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "drawing/cCairo.h"
#include "workspace/PictureMenus.h"

class ctreebook;
class ucCanvasModel;

namespace coffrel::workspace {

class CommandTable;
class FileSystemPane;
class LibraryPane;
class LibraryWindow;
class PicturePane;

// A Ken Burns slide show over library pictures, composed on a surface of its own and copied onto a canvas.
class SlideShow {
public:
    virtual ~SlideShow() = default;
    virtual void setShowMode(int mode) = 0;
    virtual void showModeLoop() = 0;
    virtual double animSec() const = 0;
    virtual void setAnimSec(double seconds) = 0;
    // 0.4 s more (at most 10) / less (at least 0.1).
    virtual void manimSec_add() = 0;
    virtual void manimSec_dec() = 0;
    virtual void setBAlpha(double alpha) = 0;
    virtual void setBStartColor(qint32 colour) = 0;
    virtual void setBEndColor(qint32 colour) = 0;
    virtual bool ranit() const = 0;
    virtual void setRanit(bool random) = 0;
    // The entry ids of the pictures to show, in order.
    virtual void setCbook(ucCanvasModel* canvas, ctreebook* book, const QList<qint32>& ids) = 0;
    virtual bool InitMainSurface(int width, int height, bool toWindow, const SurfacePtr& back) = 0;
    // True while the current picture still moves.
    virtual bool TimerTrigger(double dt) = 0;
    virtual void RenderCurrentState() = 0;
    virtual void refresh(bool stretch) = 0;
    virtual void SwitchToNextImage() = 0;
    // The show's failure texts.
    std::function<void(const QString& text)> onShowMsg;
};

// The picture pane's slide shows.
class SlideShows {
public:
    virtual ~SlideShows() = default;
    virtual std::unique_ptr<SlideShow> make() = 0;
};

// The library picture browser, shown modally from an entry or a category (title and id to start from); it
// answers the entry it showed last (0 when none), which the main window then selects in its tree.
class PictureBrowser {
public:
    virtual ~PictureBrowser() = default;
    virtual qint32 browse(ctreebook* book, const QString& lxName, qint32 btId) = 0;
};

// A picture window in library mode: the category (as text) whose pictures it lists and the entry shown first
// (empty: none); it answers the entry to show afterwards ("" or a number as text). The multi-picture window
// and the 3D window are each one. Folder mode: no book, srcPicPath a folder and firstPicFile a file in it; the
// answer is the file to go to.
class LibraryPictureWindow {
public:
    virtual ~LibraryPictureWindow() = default;
    virtual QString open(ctreebook* book, const QString& srcPicPath, const QString& firstPicFile) = 0;
};
class MultiPictureWindow : public LibraryPictureWindow {};

// The background settings dialog of the main window's panes (the top bar's "滤色"), shown modally on
// view-settings record `record`; it edits the record (its list may move to another) in place and tells
// `changed` the record after each change. None provided: the filter-colour dialog edits the record's filter.
class BackgroundSettingsDialog {
public:
    virtual ~BackgroundSettingsDialog() = default;
    virtual void edit(qint32 record, const std::function<void(qint32 record)>& changed) = 0;
};

// The library list window, shown modally on a library with the entry `selectedId` selected (when above 0); it
// answers the id of the entry the user picked, 0 when none.
class LibraryListWindow {
public:
    virtual ~LibraryListWindow() = default;
    virtual qint32 pick(ctreebook* book, qint32 selectedId) = 0;
};
class CubeWindow : public LibraryPictureWindow {};

// The text-on-picture window, shown modally on a text opened at a text position; when it closes, `done` is told
// the position the reader reached (the text's own, which the caller keeps with the text).
class TextPictureWindow {
public:
    virtual ~TextPictureWindow() = default;
    virtual void open(const QString& text, const QString& title, qint32 position,
                      std::function<void(qint32 position)> done) = 0;
};

// The batch editor of library entries, shown modeless on `book` with `categoryId` as its category.
class LibraryBatchEditor {
public:
    virtual ~LibraryBatchEditor() = default;
    virtual void open(ctreebook* book, qint32 categoryId) = 0;
};

// The text file splitter, shown modeless on a file or a folder.
class TextSplitterWindow {
public:
    virtual ~TextSplitterWindow() = default;
    virtual void open(const QString& path) = 0;
};

// The panes of the main window's workspace, for the commands of later folders.
struct WorkspaceParts {
    LibraryWindow& window;
    LibraryPane& library;
    FileSystemPane& files;
    PicturePane& pictures;
};

// The commands a later folder brings to the main window: provide() is called once for each main window, after
// the workspace's own panes gave theirs, and gives them with commands.provide(name, action) (a command the
// window declared keeps its title). Every folder registers its own; all of them run, in their order.
class WorkspaceCommands {
public:
    virtual ~WorkspaceCommands() = default;
    virtual void provide(CommandTable& commands, const WorkspaceParts& parts) = 0;
};

}  // namespace coffrel::workspace
