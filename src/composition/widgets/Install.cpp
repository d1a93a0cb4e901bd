#include "composition/widgets/Install.h"

#include <QApplication>

#include "common/Provided.h"
#include "composition/CPicFileHangle.h"
#include "composition/widgets/FormSrfText.h"
#include "viewers/ViewerWindows.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::composition {

namespace {

// The text-on-picture window, modal over the active window; `done` gets the position reached when it closes.
class TextPictureWindows : public workspace::TextPictureWindow {
public:
    void open(const QString& text, const QString& title, qint32 position,
              std::function<void(qint32)> done) override
    {
        auto* w = new FormSrfText(QApplication::activeWindow());
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->setText(text);
        w->setBookTitle(title);
        w->setCurrTextPos(position);
        QObject::connect(w, &FormSrfText::closedAt, w, [done](qint32 reached) {
            if (done)
                done(reached);
        });
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
};

class BatchConverter : public PictureBatchConverter {
public:
    qint32 run(const QString& startFolder, qint32 code, const std::function<void(const QString&)>& showMsg) override
    {
        CPicFileHangle conv;
        conv.showMsg = showMsg;
        return conv.sub_图片批处理(startFolder, CPicFileHangle::folderTitle(code), code);
    }
};

}  // namespace

void install()
{
    provide<workspace::TextPictureWindow>(std::make_unique<TextPictureWindows>());
    provide<PictureBatchConverter>(std::make_unique<BatchConverter>());
}

}  // namespace coffrel::composition
