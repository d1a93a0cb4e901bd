#pragma once
// The library workspace's hook point: what its panes need of the picture windows and tools of later folders
// (the slide show, the picture browser, the thumbnail and wallpaper pickers, the multi-picture and 3D windows,
// the filter-colour dialog; the picture menu-command processor is the viewers' hook). The program installs them from
// main.cpp; an empty member means the window is not there yet and the command says so in the status line.
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "drawing/cCairo.h"
#include "workspace/PictureMenus.h"

class ctreebook;
class ucCanvasModel;

namespace coffrel::workspace {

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

struct WorkspaceHooks {
    std::function<std::unique_ptr<SlideShow>()> makeSlideShow;
    // The library picture browser, shown modally from an entry or a category (title and id to start from).
    std::function<void(ctreebook* book, const QString& lxName, qint32 btId)> pictureBrowser;
    // The multi-picture and 3D windows in library mode: the category (as text) whose pictures they list and
    // the entry shown first (empty: none); they answer the entry to show afterwards ("" or a number as text).
    using LibraryPictureWindow =
        std::function<QString(ctreebook* book, const QString& srcPicPath, const QString& firstPicFile)>;
    LibraryPictureWindow multiPictureWindow;
    LibraryPictureWindow cubeWindow;
    // The thumbnail picker over a folder's pictures: every click is offered to onPick (the file) first; the
    // file picked at the end, "" when none.
    std::function<QString(const QString& title, const QString& folder, std::function<bool(const QString&)> onPick)>
        thumbnailPicker;
    // The thumbnails of a library category: every click offers the entry id to onPick.
    std::function<void(ctreebook* book, qint32 categoryId, qint32 markedId, std::function<bool(qint32)> onPick)>
        libraryThumbnails;
    // The wallpaper picker from a wallpaper id: each pick offers the wallpaper id to onPick; the id picked at
    // the end, 0 on an error.
    std::function<qint32(qint32 wpid, std::function<void(qint32)> onPick)> wallpaperPicker;
    // The filter-colour dialog on view-settings record picid; onChange runs after each change it wrote.
    std::function<void(int picid, std::function<void(int picid)> onChange)> filterColourDialog;
};

WorkspaceHooks& workspaceHooks();

}  // namespace coffrel::workspace
