#pragma once
// The 3D picture window without its widget: the pictures of one library category (or one disk folder), one a
// page, each composed by the picture item, rendered by the OpenGL renderer and read back into the canvas's base
// layer; the movies that animate it and ask for further pictures; the window's menu keys, keys and mouse drag.
// FormOpenGL (gl3d/widgets) hosts it on a ucCanvas; the tests drive it on a canvas model directly.
//
// The window opens on the layout it was last closed with ("openGLConfigFile", else one default picture item) and
// writes it back when it closes; the menu's "载入布局配置" and "保存布局配置" read and write the layout files it
// shares with the multi-picture window (composition/CanvasLayout.h): a damaged file changes nothing, a failed
// write (the canvas block included) answers false and leaves the old file.
// Its menu keys go first to the shared picture commands (pictures/CpubMenuProcess.h: window background, frame,
// text box, the window's own decoration layer, picture), then to its own, then to the colour operations; its
// messages pop up as tips on the canvas (viewers/CanvasTips.h).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/Fail.h"
#include "composition/CanvasLayout.h"
#include "drawing/PictureSource.h"
#include "gl3d/CTexture.h"
#include "gl3d/CpicSrfOpengl.h"
#include "viewers/CanvasTips.h"

class ctreebook;
class ucCanvasModel;
class CImageTextBox;
class cControlPoint;
class cDecoratorPic;

namespace coffrel::pictures {
class CpubMenuProcess;
}

namespace coffrel::gl3d {

class OpenGLWindow : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit OpenGLWindow(ucCanvasModel& canvas, QObject* parent = nullptr);
    ~OpenGLWindow() override;

    // The opener's values: a library and the category (its id as text) to list, or no library and a folder.
    void setBook(ctreebook* book) { m_book = book; }
    void setSrcPicPath(const QString& p) { m_srcPicPath = p; }
    void setFirstPicFile(const QString& f) { m_firstPicFile = f; }
    // The picture shown last (an entry id as text or a file), empty before a page was shown.
    QString firstPicFile() const { return m_shownPicFile; }

    // Loading: the renderer on the canvas (false, with the reason as lastError, when OpenGL is not there), the
    // default picture item, the picture list. First activation: the start picture shown. Unloading: the
    // window's texture and the renderer released.
    bool load();
    void activate();
    void resized();
    void unload();
    bool loaded() const { return m_loaded; }

    // The page walk: 0 first, 999 last, 1 next, -1 previous, 2 by n pictures.
    void goBookPage(int mode, int n);
    void showPage();
    void renderPicture(bool full);
    void redrawLayers(bool full);

    // A menu key; false when the window has no command for it.
    bool menuCommand(const QString& key);
    // A key (its Windows key code) with the shift bits (1 shift, 2 control, 4 alt).
    void keyCommand(int keyCode, int shift);
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void zoomView(int step);
    void tilePictures(int count, bool random);

    // The renderer's request for a further picture (1 the next, 2 a random one).
    bool nextPictureForMovie(int m, SurfacePtr& tsrf);

    CTexture& renderer() { return *m_gl; }
    CpicSrfOpengl* picture() const { return m_pic.get(); }
    ucCanvasModel& canvas() { return m_canvas; }
    int picIndex() const { return m_picIndex; }
    int picCount() const { return int(m_list.size()); }
    void setPictureList(const QStringList& list) { m_list = list; }
    const QStringList& pictureList() const { return m_list; }
    bool showDecorations() const { return m_showDecorations; }
    // The window's decoration layer over the picture, drawn while showDecorations.
    cDecoratorPic& decorations() { return *m_decorations; }
    // A decoration picture (a file, or a skin-library id as text, of format gs) added at the right edge, at a
    // random height; an empty name removes every decoration.
    void decoratorPic(const QString& file, const QString& gs);
    void redrawDecorations(bool full);
    // A control point picked (the text box, decoration or popup it belongs to becomes current) or asked to go
    // (a text box or decoration after asking, a popup at once; the picture's own point never).
    void pointSelected(cControlPoint* cp);
    void pointDeleteRequested(cControlPoint* cp);
    // The popup tips on the canvas and their clock; showTip is where the window's messages go.
    coffrel::CanvasTips& tips() { return m_tips; }
    void showTip(const QString& text) { m_tips.show(text); }
    // The right-click point the decoration commands work at.
    double lastMouseX() const { return m_lastMouseX; }
    double lastMouseY() const { return m_lastMouseY; }
    // The text boxes over the picture, in drawing order; the current one last added or moved.
    int textBoxCount() const { return int(m_textBoxes.size()); }
    CImageTextBox* currentTextBox() const;
    void addTextBox(const QString& text);

    // The layout file: the first picture item, the text boxes, the window record and view-settings record 23,
    // the canvas block. Loading takes the file's first item as the window's picture (with clear the text boxes
    // read replace the window's, else they are added).
    bool saveLayoutFile(const QString& path);
    bool loadLayoutFile(const QString& path, bool clear);
    QString layoutFile() const { return m_layoutFile; }
    coffrel::composition::CanvasWindowRecord& record() { return m_record; }

    // What the widget does for the window.
    std::function<void()> closeWindow;
    std::function<void(double x, double y)> showMenuAt;
    // Scales the window by percent of its size (W and E).
    std::function<void(int percent)> scaleWindow;

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override
    {
        m_tips.show(text);
        emit showMsg(text);
    }

private:
    void listPictures();
    // The canvas's background from the window's view-settings record.
    void applyBackground();
    PictureSource sourceAt(int index, QString& format) const;
    void placeRenderer();
    void fillPage(int index);
    void startMovie(int code);
    void multiPictureRoll(bool fromMenu, int sub);
    PictureSource nextPictureSource(bool random);
    // The thumbnail window over the list; a pick shows that picture.
    void browseThumbnails();
    bool showListEntry(const QString& entry);
    // The shared picture commands; true when one of them took the key.
    bool runPictureCommands(const QString& key);
    void redrawTextBoxes();

    void chooseLayout(bool save);

    ucCanvasModel& m_canvas;
    coffrel::composition::CanvasWindowRecord m_record;
    QString m_layoutFile;
    std::unique_ptr<CTexture> m_gl;
    std::unique_ptr<CpicSrfOpengl> m_pic;
    std::unique_ptr<coffrel::pictures::CpubMenuProcess> m_processor;
    std::unique_ptr<cDecoratorPic> m_decorations;
    coffrel::CanvasTips m_tips;
    std::vector<std::unique_ptr<CImageTextBox>> m_textBoxes;
    int m_currentTextBox = -1;
    ctreebook* m_book = nullptr;
    QString m_srcPicPath;
    QString m_firstPicFile;
    QString m_shownPicFile;
    QStringList m_list;
    int m_picIndex = 1;
    int m_tileIndex = 0;
    bool m_loaded = false;
    bool m_activated = false;
    bool m_showDecorations = true;
    qint32 m_selectMode = 0;
    unsigned m_texId = 0;
    bool m_dragging = false;
    int m_dragLastX = 0, m_dragLastY = 0, m_dragX = 0, m_dragY = 0;
    double m_lastMouseX = 0, m_lastMouseY = 0;
    int m_centerX = 0, m_centerY = 0;
};

}  // namespace coffrel::gl3d
