#pragma once
// The picture-canvas commands that the main window's picture pane and the folder and archive reading windows
// share: the sibling step a canvas key asks for, a new text box on the picture shown, and the canvas's layout
// file loaded or saved through the file dialog.
#include <QString>
#include <functional>

#include "app/SystemSettings.h"

class CMediaShow;
class cImageResizer;
class ucCanvasModel;

namespace coffrel::workspace {

// The step through the siblings of the node shown that a canvas key asks for: Page Down 1, Page Up -1, Home -2
// (the first), End 2 (the last); 0 for any other key.
int siblingStepOfKey(int keyCode);

// "添加文字": asks for the text (the current box's text proposed) and puts a new box holding it at (x, y) of the
// picture, redrawn. False when there is no picture, the question was cancelled, or the answer was empty while
// `takeEmpty` is off: no box is touched then.
bool addTextBoxAt(cImageResizer* picture, double x, double y, bool takeEmpty);

// "载入布局配置" and "保存布局配置" on the viewer host's canvas: the layout file chosen in the file dialog
// (`title`, `filter`, starting at `file`). Once it is read (written), `file` and the system setting of `kind`
// name it and the host writes back to it; a load also gives the canvas the file's background settings. A save
// runs `beforeWrite` once a file is chosen, before it is written. False when nothing was read (written).
bool loadCanvasLayout(CMediaShow* host, ucCanvasModel* canvas, LayoutFile kind, const QString& title,
                      const QString& filter, QString& file);
bool saveCanvasLayout(CMediaShow* host, ucCanvasModel* canvas, LayoutFile kind, const QString& title,
                      const QString& filter, QString& file, const std::function<void()>& beforeWrite = {});

}  // namespace coffrel::workspace
