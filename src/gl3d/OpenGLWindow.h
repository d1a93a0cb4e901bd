#pragma once
// The 3D picture window without its widget, a canvas window (composition/CanvasWindow.h): the pictures of one
// library category (or one disk folder), one a page, each composed by the picture item, rendered by the OpenGL
// renderer and read back into the canvas's base layer; the movies that animate it and ask for further pictures; the window's menu keys, keys and mouse drag.
// FormOpenGL (gl3d/widgets) hosts it on a ucCanvas; the tests drive it on a canvas model directly.
//
// The window opens on the layout it was last closed with ("openGLConfigFile", else one default picture item) and
// writes it back when it closes; the menu's "载入布局配置" and "保存布局配置" read and write the layout files it
// shares with the multi-picture window (composition/CanvasLayout.h): a damaged file changes nothing, a failed
// write (the canvas block included) answers false and leaves the old file.
// Its menu keys go first to the shared picture commands, then to the frame's, then to its own (movies, tiles),
// then to the colour operations.
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "composition/CanvasWindow.h"
#include "drawing/PictureSource.h"
#include "gl3d/CTexture.h"
#include "gl3d/CpicSrfOpengl.h"

namespace coffrel::gl3d {

class OpenGLWindow : public coffrel::composition::CanvasWindow {
    Q_OBJECT
public:
    explicit OpenGLWindow(ucCanvasModel& canvas, QObject* parent = nullptr);
    ~OpenGLWindow() override;

    // Loading: the renderer on the canvas (false, with the reason as lastError, when OpenGL is not there), the
    // default picture item, the picture list. First activation: the start picture shown. Unloading: the
    // window's texture and the renderer released.
    bool load();
    // The size of the canvas the remembered layout was written at (its picture's centre is placed alike on
    // this canvas); empty when not known.
    void setKeptCanvasSize(const QSize& s) { m_keptCanvas = s; }
    void activate() override;
    // After the canvas took its new size with fresh layers (ucCanvasModel::resize without its content).
    void resized() override;
    void unload() override;

    // One picture a page, fed into the first picture item; further items a layout brought make the page size.
    void showPage() override;
    int pageSize() const override { return 1 + int(m_moreItems.size()); }
    void renderPicture(bool full);
    void redrawLayers(bool full);
    void redrawAll(bool flag) override { redrawLayers(flag); }

    bool menuCommand(const QString& key) override;
    void keyCommand(int keyCode, int shift) override;
    void mouseDown(int button, int shift, double x, double y) override;
    void mouseMove(int button, int shift, double x, double y) override;
    void mouseUp(int button, int shift, double x, double y) override;
    // A point let go (the picture's centre, a text box): the picture is rendered at its new place.
    void refreshRequested() override { renderPicture(true); }
    void zoomView(int step);
    void tilePictures(int count, bool random);

    // The renderer's request for a further picture (1 the next, 2 a random one).
    bool nextPictureForMovie(int m, SurfacePtr& tsrf);

    CTexture& renderer() { return *m_gl; }
    CpicSrfOpengl* picture() const { return m_pic.get(); }

    // The layout file: the first picture item, the text boxes, the decorations, the window record and
    // view-settings record 23, the canvas block. Loading takes the file's first item as the window's picture
    // and keeps the others for the page size (with clear the text boxes read replace the window's, else they
    // are added).
    bool saveLayoutFile(const QString& path) override;
    bool loadLayoutFile(const QString& path, bool clear) override;

protected:
    void redrawItems(bool) override { renderPicture(false); }
    void backgroundChanged() override;
    void windowBackgroundChanged() override { backgroundChanged(); }
    void frameChanged() override;
    void layoutLoaded() override;
    void zoom(int step) override { zoomView(step); }
    std::unique_ptr<coffrel::pictures::MenuPicture> menuPicture() override;
    bool redrawFlag() const override { return false; }
    bool showListEntry(const QString& entry) override;

private:
    PictureSource sourceAt(int index, QString& format) const;
    void placeRenderer();
    void fitCentreToCanvas();
    // The page's picture into the first picture item (nothing when the page is not in the list).
    void feedPage(int index);
    void fillPage(int index);
    void startMovie(int code);
    void multiPictureRoll(bool fromMenu, int sub);
    PictureSource nextPictureSource(bool random);

    std::unique_ptr<CTexture> m_gl;
    std::unique_ptr<CpicSrfOpengl> m_pic;
    // Picture items after the first that a layout brought: kept, neither fed nor drawn nor written back.
    std::vector<std::unique_ptr<CpicSrfOpengl>> m_moreItems;
    unsigned m_texId = 0;
    // The page the first picture item was last fed before the first activation (0: none), and that item.
    int m_fedPage = 0;
    const CpicSrfOpengl* m_fedItem = nullptr;
    bool m_dragging = false;
    int m_dragLastX = 0, m_dragLastY = 0, m_dragX = 0, m_dragY = 0;
    int m_centerX = 0, m_centerY = 0;
    QSize m_keptCanvas;
};

}  // namespace coffrel::gl3d
