#pragma once
// The viewer layer's hook point: how content leaves the program for the desktop and which office converter
// is used. Every member has a working default; tests put their own in place (and setViewerHooks({}) brings the
// defaults back).
#include <QString>
#include <functional>
#include <memory>

class cImageResizer;
class ucCanvasModel;

namespace coffrel {

// The picture commands every picture window shares (canvas background, text boxes, frame, decorations, the
// picture itself), run by the picture windows' layer. A window offers each menu key to the families in this
// order; each answers true when the key is one of its own and the command ran. The composition object and the
// selection mode may be replaced by the family.
class PictureMenuProcessor {
public:
    virtual ~PictureMenuProcessor() = default;
    // Binds the processor to the window's canvas and composition object (which it may replace).
    virtual void init(ucCanvasModel* canvas, cImageResizer*& picture) = 0;
    virtual bool windowBackground(qint32& selectMode, const QString& key, qint32 record) = 0;
    virtual bool textBox(cImageResizer* picture, const QString& key, qint32 record) = 0;
    virtual bool frame(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record) = 0;
    virtual bool decoration(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record,
                            double x, double y) = 0;
    virtual bool picture(cImageResizer*& picture, qint32& selectMode, const QString& key) = 0;

    // Its events, set by the window: a message, a redraw (1 the current page, 2 the composition, 3 the canvas)
    // and a picture picked in its thumbnail window that it did not use (true when the window took it).
    std::function<void(const QString& text)> showMsg;
    std::function<void(int what)> wandUpdate;
    std::function<bool(const QString& file)> showFileID;
};

// The colour filter the picture windows draw through (the "图片本身" settings record).
struct PictureFilterValues {
    qint32 threshold = 0;
    qint32 startColor = 0;
    qint32 endColor = 0;
    qint32 direction = 0;
};

struct ViewerHooks {
    // Opens a file or folder with the desktop's default program; true when the program started.
    std::function<bool(const QString& path)> openFile;
    // Opens a web or mail address in the desktop's program for it; true when it started.
    std::function<bool(const QString& address)> openAddress;
    // The office converter program (LibreOffice's soffice); empty when none is installed.
    std::function<QString()> officeProgram;
    // Longest time an office conversion may take, in milliseconds.
    int officeTimeLimitMs = 120000;

    // The picture windows' menu-command processor. Unset (or null): the windows have their own commands only.
    std::function<std::unique_ptr<PictureMenuProcessor>()> makePictureMenuProcessor;
    // The thumbnail window on a folder of model pictures (a file in it names its folder): the file chosen, ""
    // when cancelled. Unset: the file dialog on that folder.
    std::function<QString(const QString& title, const QString& folder)> pickModelPicture;
    // The filter dialog, preset with `values`; `changed` is told each setting as the user makes it. False when
    // cancelled. Unset: the threshold and the two colours are asked one after the other.
    std::function<bool(const QString& title, PictureFilterValues& values,
                       const std::function<void(const PictureFilterValues&)>& changed)>
        editPictureFilter;
};

// The hooks in force.
const ViewerHooks& viewerHooks();
// Replaces the hooks; members left empty take their defaults.
void setViewerHooks(ViewerHooks hooks);

}  // namespace coffrel
