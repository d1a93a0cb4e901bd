#pragma once
// The picture pane on the real main window: the window's canvas, frame timer, clipboard and panes answer the
// pane (PicturePaneHost), and the window's popup-text layer reports its moved boxes and messages to it.
#include <QPointer>
#include <memory>

#include "app/widgets/MainWindow.h"
#include "workspace/PicturePane.h"

class PhTimer;
class cPopupsrf;
class ucCanvas;

namespace coffrel::workspace {

// The main window's popup texts: the composition engine's popup layer on its picture canvas.
class PicturePopupLayer : public MainPopupLayer {
public:
    PicturePopupLayer();
    ~PicturePopupLayer() override;
    void init(QWidget* canvas) override;
    double currentBoxAge() const override;
    void removeAll() override;
    void refresh(bool withControlPoints) override;
    cPopupsrf& layer() { return *m_layer; }

private:
    std::unique_ptr<cPopupsrf> m_layer;
};

class PicturePaneBinding : public PicturePaneHost {
public:
    explicit PicturePaneBinding(FormTamsel私密保险库& window);
    ~PicturePaneBinding() override;

    // The pane this binding serves (its frame timer and popup events go there).
    void setPane(PicturePane* pane) { m_pane = pane; }
    // The viewer host's canvas, once the window made it.
    void attach();

    CMediaShow* media() const override;
    cImageResizer* engine() const override;
    cPopupsrf* popups() const override;
    bool canvasVisible() const override;
    void showPopupText(const QString& text, double x, double y) override;
    bool isFormActive() const override;
    bool startFrames() override;
    void stopFrames() override;
    void setBusy(bool busy) override;
    void setClipboardImage(const QImage& image) override;
    void closeWindow() override;
    int frontRecord() const override;
    void repaintRecord(int record) override;
    void rt1RedrawBack() override;

private:
    ucCanvas* canvasWidget() const;

    FormTamsel私密保险库& m_w;
    PicturePane* m_pane = nullptr;
    QPointer<PhTimer> m_timer;
    cPopupsrf* m_connectedPopups = nullptr;
    int m_busy = 0;
};

// The window's popup texts come from this layer (the program's start, before the window opens).
void installPicturePopups();

}  // namespace coffrel::workspace
