#pragma once
// The windows and tools of later folders the viewers use, one interface for each job (registered through
// common/Provided.h by the folder that brings them; the workspace asks for the same ones).
#include <QString>
#include <functional>
#include <memory>

#include "ui/PictureFilter.h"

class cImageResizer;
class ctreebook;
class ucCanvasModel;

namespace coffrel {

// The picture commands every picture window shares (canvas background and border, text boxes, frame and frame
// background, decorations, the picture itself), brought by the pictures folder (pictures/CpubMenuProcess.h
// tells each family). A window offers each menu key to the families in this order and stops at the first that
// answers true: windowBackground, textBox (the composition's current text box), frame, decoration, picture. A
// family answers true for every key of its own, also when the user cancelled its dialog, and false for any other
// key; then the window runs its own command. A family that opens a picker writes its pick mode into selectMode.
class PictureMenuProcessor {
public:
    virtual ~PictureMenuProcessor() = default;
    // Binds the processor to the window's canvas and composition object (neither owned). The families take the
    // composition of each call; a window whose canvas is remade calls init again.
    virtual void init(ucCanvasModel* canvas, cImageResizer*& picture) = 0;
    virtual bool windowBackground(qint32& selectMode, const QString& key, qint32 record) = 0;
    virtual bool textBox(cImageResizer* picture, const QString& key, qint32 record) = 0;
    virtual bool frame(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record) = 0;
    // (x, y): the canvas point where the menu opened ("删除所选装饰").
    virtual bool decoration(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record,
                            double x, double y) = 0;
    virtual bool picture(cImageResizer*& picture, qint32& selectMode, const QString& key) = 0;

    // Its events, set by the window (an unset one is not raised): a message; a redraw (1 the current page or
    // item again, 2 the composition); a picture file the thumbnail window reported that no pick mode applied
    // (true when the window took it); a wallpaper id the wallpaper picker reported that no pick mode applied.
    std::function<void(const QString& text)> showMsg;
    std::function<void(int what)> wandUpdate;
    std::function<bool(const QString& file)> showFileID;
    std::function<void(qint32 id)> IDseleced;
};

// The picture windows' menu-command processor. None provided: the windows have their own commands only.
class PictureMenuProcessors {
public:
    virtual ~PictureMenuProcessors() = default;
    virtual std::unique_ptr<PictureMenuProcessor> make() = 0;
};

// The batch picture converter the picture commands run: command `code` (0 re-save png, 1 re-save jpg, 2 jps to
// png, 3 png to jps, 4 jpg to png, 5 png to jpng, 6 jpg to jpng, 7 and 8 cut a strip off the bottom or the top of
// jpg pictures) over a folder the user picks, starting at `startFolder`; progress and the result go to showMsg.
// The number of files written, -1 when no folder was picked. None provided: the commands are not there.
class PictureBatchConverter {
public:
    virtual ~PictureBatchConverter() = default;
    virtual qint32 run(const QString& startFolder, qint32 code, const std::function<void(const QString&)>& showMsg) = 0;
};

// The thumbnail window.
class ThumbnailPicker {
public:
    virtual ~ThumbnailPicker() = default;
    // Over the pictures of `folder` (a file in it names its folder): every click is offered to onPick (when
    // set) first; the file picked at the end, "" when none.
    virtual QString pickFile(const QString& title, const QString& folder,
                             const std::function<bool(const QString& file)>& onPick) = 0;
    // Over the pictures of a library category (and its sub-categories), the page of `markedId` shown first:
    // every double click offers the entry id to onPick; the entry picked at the end, 0 when none.
    virtual qint32 pickEntry(ctreebook* book, qint32 categoryId, qint32 markedId,
                           const std::function<bool(qint32 id)>& onPick) = 0;
};

// The filter-colour dialog on the filter of view-settings record `record` (0: the picture windows' own,
// pictureFilter), preset with `values`; `changed` is told each setting as the user makes it. False when
// cancelled.
class FilterColourDialog {
public:
    virtual ~FilterColourDialog() = default;
    virtual bool edit(qint32 record, const QString& title, PictureFilterValues& values,
                      const std::function<void(const PictureFilterValues& values)>& changed) = 0;
};

}  // namespace coffrel
