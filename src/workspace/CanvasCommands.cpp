// The picture-canvas commands shared by the picture pane and the reading windows (workspace/CanvasCommands.h).
#include "workspace/CanvasCommands.h"

#include <QVariantMap>

#include "common/Dialogs.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "drawing/LayoutFile.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/CMediaShow.h"

namespace coffrel::workspace {

int siblingStepOfKey(int keyCode)
{
    switch (keyCode) {
        case Qt::Key_PageDown:
            return 1;
        case Qt::Key_PageUp:
            return -1;
        case Qt::Key_Home:
            return -2;
        case Qt::Key_End:
            return 2;
        default:
            return 0;
    }
}

bool addTextBoxAt(cImageResizer* picture, double x, double y, bool takeEmpty)
{
    // The checks run from cheapest to last: no picture means no question is asked, and nothing on
    // the picture changes until the answer has been accepted.
    if (!picture)
        return false;
    // The cast of a null or differently typed box gives null, so the question then starts with an
    // empty text instead of failing.
    auto* current = dynamic_cast<CImageTextBox*>(picture->currImageTextBox());
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.text = QStringLiteral("请输入要显示的文字");
    r.title = QStringLiteral("输入");
    r.defaultText = current ? current->text() : QString();
    r.initial = QVariantMap{{QStringLiteral("oneLine"), false}};
    const QVariant answer = Dialogs::request(r);
    if (!answer.isValid())
        return false;  // cancelled: no box is touched
    const QString text = answer.toString();
    // Tested before newITBoxID, so that an empty answer does not leave a blank new box behind;
    // with `takeEmpty` on it goes through like other text.
    if (text.isEmpty() && !takeEmpty)
        return false;
    // The current box is fetched again after this call: `current` was taken before it and would
    // still point at the earlier box, whose text must stay as it is.
    picture->newITBoxID();
    auto* box = dynamic_cast<CImageTextBox*>(picture->currImageTextBox());
    if (!box)
        return false;
    box->setText(text);
    box->setCurrPosX(x);
    box->setCurrPosY(y);
    // Text and position are set first, so that this call and the redraw after it work from the
    // final values.
    box->reSetSrf();
    picture->refresh(true);
    return true;
}

bool loadCanvasLayout(CMediaShow* host, ucCanvasModel* canvas, LayoutFile kind, const QString& title,
                      const QString& filter, QString& file)
{
    PictureStage* stage = host ? host->mimgSizer() : nullptr;
    if (!canvas || !stage)
        return false;
    const QString chosen = Dialogs::openFileName(title, file, filter);
    // The empty name is tested first, so a cancelled dialog never reaches the loader.
    if (chosen.isEmpty() || !modCairo::loadLayoutFile(chosen, stage->layoutBlock(), canvas))
        return false;
    // The caller's name, the system setting and the host change together and only after a
    // successful read; a failed load leaves all three on the previous file.
    file = chosen;
    systemSettings().layoutFile(kind) = chosen;
    host->setConfigFile(chosen);
    canvas->applyBackSettings(false);
    return true;
}

bool saveCanvasLayout(CMediaShow* host, ucCanvasModel* canvas, LayoutFile kind, const QString& title,
                      const QString& filter, QString& file, const std::function<void()>& beforeWrite)
{
    PictureStage* stage = host ? host->mimgSizer() : nullptr;
    if (!canvas || !stage)
        return false;
    const QString chosen = Dialogs::saveFileName(title, file, filter);
    if (chosen.isEmpty())
        return false;
    // Run after the choice, so a cancelled dialog has no side effect, and before the write, so
    // what it changes on the stage or canvas can still reach the file. Calling an empty
    // std::function would throw, hence the test.
    if (beforeWrite)
        beforeWrite();
    if (!ModPubDB::saveLayoutFile(chosen, stage->layoutBlock(), canvas))
        return false;
    file = chosen;
    systemSettings().layoutFile(kind) = chosen;
    host->setConfigFile(chosen);
    return true;
}

}  // namespace coffrel::workspace
