/*
 * Composes one list picture at a time, has the renderer draw it as a texture and reads the pixels
 * back into the canvas's base layer; the text boxes and decorations go onto layers of their own.
 * load comes first and feeds a page without drawing, activate then opens the way for
 * renderPicture, and unload releases the item and the renderer. m_picIndex counts from 1 and is
 * shared by the pages, the movies' next-picture requests and the ordered tiles, so one goes on
 * where another stopped. Menu keys, typed keys and the mouse change the renderer's spin, zoom or
 * movie, or the picture item.
 */
#include "gl3d/OpenGLWindow.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "common/Dialogs.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/SceneMath.h"
#include "library/ctreebook.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/PictureMenuTargets.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

using coffrel::pictures::MenuFrameLayer;

namespace coffrel::gl3d {

namespace {
// The window's view-settings record (its background and filter).
constexpr qint32 windowRecord = 23;
const coffrel::composition::CanvasWindow::Kind cubeKind{windowRecord, LayoutFile::openGL,
                                                        QStringLiteral("Vesk立体模式1.cfg"), true};
double rnd()
{
    return coffrel::appRandom().next();
}
// The random source handed to movieSubId, which takes its draws from the caller instead of
// reaching for the application's generator.
const Rnd appRnd = [] { return rnd(); };

// The window's picture item as the shared picture commands see it: its two frame layers, its alpha, fade,
// second picture, colour operation and centre point; decorations go to the window's own layer.
class PictureTarget : public coffrel::pictures::MenuPicture {
public:
    // Holds plain references to the window and its current picture item, so it must not be kept
    // past either: loadLayoutFile replaces the item, and unload drops it. menuPicture therefore
    // builds a new one on each request.
    PictureTarget(OpenGLWindow& w, CpicSrfOpengl& p)
        : m_w(w), m_p(p), m_border(coffrel::pictures::frameTarget(&p.frame())),
          m_back(coffrel::pictures::frameTarget(&p.frameBack()))
    {
    }
    MenuFrameLayer* border() override { return m_border.get(); }
    MenuFrameLayer* borderBack() override { return m_back.get(); }
    bool fixSize() const override { return m_p.fixSize(); }
    void setFixSize(bool v) override { m_p.setFixSize(v); }
    double pictureAlpha() const override { return m_p.pictureAlpha(); }
    void setPictureAlpha(double a) override { m_p.setPictureAlpha(a); }
    double borderBackAlpha() const override { return m_p.frameBack().Alpha(); }
    void setBorderBackAlpha(double a) override { m_p.frameBack().setAlpha(a); }
    double picBorderHideOut() const override { return m_p.picBorderHideOut(); }
    void setPicBorderHideOut(double v) override { m_p.setPicBorderHideOut(float(v)); }
    qint32 combinedPicOP() const override { return m_p.combinedPicOP(); }
    void setCombinedPicOP(qint32 op) override { m_p.setCombinedPicOP(op); }
    QVariant combinedBackPic() const override { return m_p.combinedBackPic(); }
    // The shared commands pass the second picture as a variant; the item takes it as text, so
    // whatever is handed in goes through toString.
    void setCombinedBackPic(const QVariant& v) override { m_p.setCombinedBackPic(v.toString()); }
    double cpRadius() const override { return m_p.cpRadius(); }
    void setCpRadius(double r) override { m_p.setCpRadius(r); }
    qint32 cpColor() const override { return m_p.cpColor(); }
    void setCpColor(qint32 c) override { m_p.setCpColor(c); }
    double cpAlpha() const override { return m_p.cpAlpha(); }
    void setCpAlpha(double a) override { m_p.setCpAlpha(a); }
    void resetCPparam() override { m_p.resetCPparam(); }
    // The flag for showing the centre point becomes renderPicture's full flag, which ends up in
    // the canvas's redraw.
    void refresh(bool showCP) override { m_w.renderPicture(showCP); }
    bool addDecoration(const QString& src, const QString& gs) override
    {
        m_w.decoratorPic(src, gs);
        return true;
    }
    // Two empty strings are the request to remove; a real source and format go through the same
    // decoratorPic call when adding.
    void removeDecorations() override { m_w.decoratorPic(QString(), QString()); }
    void drawDecorations() override { m_w.redrawDecorations(false); }

private:
    OpenGLWindow& m_w;
    CpicSrfOpengl& m_p;
    std::unique_ptr<MenuFrameLayer> m_border, m_back;
};
}  // namespace

OpenGLWindow::OpenGLWindow(ucCanvasModel& canvas, QObject* parent) : CanvasWindow(canvas, cubeKind, parent)
{
    // The renderer object exists from construction on, but it has no canvas until load calls
    // InitGL. The callback captures this window, which is sound because the window owns the
    // renderer.
    m_gl = std::make_unique<CTexture>();
    m_gl->getNextPicSrf = [this](int m, SurfacePtr& s) { return nextPictureForMovie(m, s); };
}

OpenGLWindow::~OpenGLWindow()
{
    unload();
}

bool OpenGLWindow::load()
{
    const QString op = QStringLiteral("立体图片方式窗口--Form_Load: ");
    m_canvas.prepare();
    // Nothing below may run without a working renderer, so a failure ends the load here, with
    // m_loaded still false; activate and resized then do nothing.
    if (!m_gl->InitGL(&m_canvas))
        return fail(op, m_gl->lastError());
    m_gl->fSpinX = 20;
    m_gl->fSpinY = 10;
    m_gl->resizeViewport(0, 0);
    loadFrame();
    m_decorations.resetMPMToZero();
    m_pic = std::make_unique<CpicSrfOpengl>();
    m_pic->setCanvas(&m_canvas);
    m_pic->resetMPMToZero();
    // A moved control point is stored in the record under its own number (0 to 4), and the
    // renderer is moved along with it. The callback belongs to the item, so an item that replaces
    // this one has to be given it too, as loadLayoutFile does.
    m_pic->positionJusted = [this](int pid, double x, double y) {
        if (pid >= 0 && pid <= 4) {
            m_record.pointX[size_t(pid)] = qint32(std::nearbyint(x));
            m_record.pointY[size_t(pid)] = qint32(std::nearbyint(y));
        }
        m_centerX = int(std::nearbyint(x));
        m_centerY = int(std::nearbyint(y));
        m_gl->PositionTo(float(m_centerX), float(m_centerY), -3.0f);
        m_gl->centerTo(float(m_centerX), float(m_centerY));
    };
    // The layout the window was closed with comes back, added to the default picture item; without one the
    // item is fed from the list. Either way the item is fed the page the first activation shows (the start
    // picture), which that activation then takes as it is: its picture is decoded once.
    m_picIndex = std::max(1, findInPicList(m_firstPicFile));
    // The default picture stands at the canvas's middle (its record's centre), its centre point with it; a
    // layout's picture item at its centre point, which reading put on this canvas (the middle, for a centre a
    // larger window kept).
    m_centerX = int(std::nearbyint(m_pic->ctlpointX(4)));
    m_centerY = int(std::nearbyint(m_pic->ctlpointY(4)));
    const bool fromLayout = !m_layoutFile.isEmpty() && QFileInfo::exists(m_layoutFile) && loadLayoutFile(m_layoutFile, false);
    if (fromLayout) {
        // Needed only after a layout: its centre was measured on the canvas it was written at,
        // while the default picture's centre is already this canvas's own.
        fitCentreToCanvas();
    } else {
        if (!m_list.isEmpty())
            feedPage(m_picIndex);
        m_pic->setCenter(m_centerX, m_centerY);
    }
    // Comes after the layout was read, because the layout may have brought another item with
    // another back frame.
    m_gl->setBakSrc(m_pic->frameBack().PicFile());
    m_loaded = true;
    return true;
}

void OpenGLWindow::fitCentreToCanvas()
{
    // Nothing to convert when no size was kept or when it equals this canvas's; the centre stays
    // as read.
    const int W = m_canvas.canvasWidth(), H = m_canvas.canvasHeight();
    if (!m_pic || m_keptCanvas.isEmpty() || m_keptCanvas == QSize(W, H))
        return;
    // The centre the layout kept, at the same place on this canvas as on the one it was kept on: a picture in
    // the middle of a larger window's canvas is in the middle of this one.
    double x = m_pic->ctlpointX(4) * W / m_keptCanvas.width();
    // Scales by the ratio of the canvases: a centre of (960, 540) kept on 1920 x 1080 becomes
    // (640, 360) on 1280 x 720.
    double y = m_pic->ctlpointY(4) * H / m_keptCanvas.height();
    // A place within 20 pixels of an edge goes to the middle, each axis on its own. A kept x of
    // 1900 on a width of 1920 scales to about 1267 on 1280, which is beyond 1260, so x becomes
    // 640.
    if (x < 20 || x > W - 20)
        x = W / 2.0;
    if (y < 20 || y > H - 20)
        y = H / 2.0;
    m_centerX = int(std::nearbyint(x));
    m_centerY = int(std::nearbyint(y));
    m_pic->setCenter(m_centerX, m_centerY);
}

// Index counts from 1. The format is the sign of success: it is emptied first and stays empty on
// each early return, and feedPage and nextPictureForMovie go by it rather than by the returned
// source.
PictureSource OpenGLWindow::sourceAt(int index, QString& format) const
{
    format.clear();
    if (index < 1 || index > m_list.size())
        return {};
    const QString& entry = m_list[index - 1];
    if (m_book) {
        // With a book open the list entries are record ids, and the picture comes as bytes out of
        // the library; otherwise they are file paths.
        const qint32 id = entry.toInt();
        QByteArray bytes;
        if (m_book->getNR(id, bytes) <= 0)
            return {};
        format = m_book->gsByid(id);
        return PictureSource(bytes);
    }
    if (entry.isEmpty())
        return {};
    // The text after the last dot, in lower case: "Rose.JPG" gives "jpg". An entry without a dot
    // gives the whole entry.
    format = entry.section(QLatin1Char('.'), -1).toLower();
    return PictureSource(entry);
}

void OpenGLWindow::backgroundChanged()
{
    // The background is applied before the render, so the redraw that ends renderPicture works
    // with the new one.
    applyBackground();
    renderPicture(true);
}

void OpenGLWindow::frameChanged()
{
    // The renderer keeps its own note of the back frame's picture file, so it has to be told again
    // after each frame change, before the picture is rendered.
    if (m_pic)
        m_gl->setBakSrc(m_pic->frameBack().PicFile());
    renderPicture(false);
}

void OpenGLWindow::activate()
{
    // Works once, and only after a successful load; later calls change nothing.
    if (m_activated || !m_loaded)
        return;
    // Set before showPage, since renderPicture draws nothing while this is false.
    m_activated = true;
    m_canvas.setVisible(true);
    // Looked up again because the start picture or the list may have been changed since load. If
    // the index comes out the same, fillPage uses the picture already fed.
    m_picIndex = std::max(1, findInPicList(m_firstPicFile));
    m_gl->resizeViewport(0, 0);
    applyBackground();
    showPage();
    // showPage returns at once on an empty list, so the background and layers are drawn from here.
    if (m_list.isEmpty())
        renderPicture(true);
}

void OpenGLWindow::resized()
{
    if (!m_loaded)
        return;
    // The canvas comes at its new size with fresh layers (the window's widget resized it so): made once more
    // they would be the same, at 15 to 30 ms a full-screen resize.
    m_tips.bind(&m_canvas);
    // The decorations are bound to the canvas's points, size and drawing context, and the last of
    // these was replaced together with the layers.
    m_decorations.init(m_canvas.controlPoints(), m_canvas.canvasWidth(), m_canvas.canvasHeight(), QString(),
                       m_canvas.decorationContext());
    applyBackground();
    m_gl->resizeViewport(0, 0);
    // The picture and its centre point stay where they stood. A centre the canvas no longer holds (within 20
    // pixels of an edge or beyond, as reading a layout judges it) comes to the middle, the point with it.
    const int W = m_canvas.canvasWidth(), H = m_canvas.canvasHeight();
    // Only the axis that fell outside is moved. On a canvas 1280 wide, x = 1270 is beyond 1260 and
    // becomes 640, while a y that still fits stays.
    const bool offX = m_centerX < 20 || m_centerX > W - 20, offY = m_centerY < 20 || m_centerY > H - 20;
    if (offX || offY) {
        if (offX)
            m_centerX = W / 2;
        if (offY)
            m_centerY = H / 2;
        // Point 4 is the centre; the record, the picture item and m_centerX and m_centerY must
        // agree, or a saved layout would bring back another place.
        m_record.pointX[4] = m_centerX;
        m_record.pointY[4] = m_centerY;
        if (m_pic)
            m_pic->setCenter(m_centerX, m_centerY);
    }
    renderPicture(false);
}

void OpenGLWindow::unload()
{
    // A null renderer means it was already unloaded, so the destructor may call this again after
    // an explicit unload.
    if (!m_gl)
        return;
    // A failed save is only reported; the release below goes on regardless.
    if (!unloadFrame())
        emit showMsg(QStringLiteral("保存文件出错！"));
    // The movies stop before their texture, the picture item they ask for and the renderer itself
    // go away.
    m_gl->stopMovies();
    // The window's picture is the renderer's current one (a travel may have replaced the name kept here).
    unsigned current = m_gl->currTextID();
    m_gl->deleteTexture(current);
    m_texId = 0;
    m_pic.reset();
    m_moreItems.clear();
    m_gl.reset();
}

void OpenGLWindow::showPage()
{
    if (m_list.isEmpty())
        return;
    // Brings the index into 1 to picCount(), as the list may have become shorter since it was set.
    if (m_picIndex < 1)
        m_picIndex = 1;
    if (m_picIndex > picCount())
        m_picIndex = picCount();
    m_shownPicFile = m_list[m_picIndex - 1];
    fillPage(m_picIndex);
}

void OpenGLWindow::feedPage(int index)
{
    // Cleared before any check, so that a page that can't be read is not taken for one already
    // fed.
    m_fedPage = 0;
    if (!m_pic || index < 1 || index > picCount())
        return;
    QString format;
    const PictureSource src = sourceAt(index, format);
    if (!format.isEmpty() && m_pic->init(&m_canvas, src, format)) {
        m_fedPage = index;
        // The item is noted with the page: after a layout has put another item in place, the same
        // page number no longer counts as fed.
        m_fedItem = m_pic.get();
    }
}

void OpenGLWindow::fillPage(int index)
{
    if (index < 1)
        index = 1;
    // The page fed before the first activation is shown as it was fed; from the first showing on, every page is
    // read anew.
    if (!(m_fedPage == index && m_fedItem == m_pic.get() && m_pic && m_pic->initOK()))
        feedPage(index);
    // Before activation the mark is kept, so that activate finds the page ready; afterwards it is
    // dropped and the next showing reads the picture again.
    if (m_activated)
        m_fedPage = 0;
    renderPicture(false);
}

void OpenGLWindow::placeRenderer()
{
    m_gl->PositionTo(float(m_centerX), float(m_centerY), -3.0f);
    m_gl->centerTo(float(m_centerX), float(m_centerY));
}

void OpenGLWindow::renderPicture(bool full)
{
    // Nothing is drawn before the window shows (the layout read at load, the resize of the show): its first
    // picture is drawn once, by activate. Drawing a full-screen picture costs about 0.3 s.
    if (!m_gl || !m_gl->OpenGLOK() || !m_activated)
        return;
    // Position and centre are set on each render, since they may have changed while nothing was
    // drawn.
    placeRenderer();
    modCairo::clearContext(m_canvas.baseContext());
    if (m_pic && m_pic->initOK()) {
        m_pic->refresh();
        const SurfacePtr s = m_pic->mainSrf();
        // m_texId is handed in again on each render, so the window goes on with one texture name.
        // If the upload fails, the base layer stays cleared and the other layers are still
        // redrawn.
        if (s && m_gl->loadTextureSrf(s, m_texId, true)) {
            m_gl->Render(m_texId, true, false);
            m_gl->readPixelsToSrf(m_canvas.baseSurface());
        }
    }
    if (ContextPtr cc = m_canvas.baseContext()) {
        cc->rectangle(0, 0, 4, 4);
        cc->setSourceColor(0, 0.05);
        cc->setLineWidth(0.1);
        cc->stroke();
    }
    redrawLayers(full);
}

// Clears and redraws what lies over the picture and leaves the base layer alone, so text boxes and
// decorations can change without another render of the picture.
void OpenGLWindow::redrawLayers(bool full)
{
    m_gl->clearScreen();
    for (ContextPtr cc : {m_canvas.sceneContext(), m_canvas.textContext(), m_canvas.spareContext(),
                          m_canvas.decorationContext(), m_canvas.popupContext()})
        modCairo::clearContext(cc);
    drawBoxesAndDecorations();
    m_canvas.redraw(full);
}

std::unique_ptr<coffrel::pictures::MenuPicture> OpenGLWindow::menuPicture()
{
    if (!m_pic)
        return nullptr;
    return std::make_unique<PictureTarget>(*this, *m_pic);
}

// Composes the requested picture in the window's own item, so the item holds the movie's latest
// picture afterwards. False means there is nothing to show, and tsrf is then unchanged.
bool OpenGLWindow::nextPictureForMovie(int m, SurfacePtr& tsrf)
{
    const int count = picCount();
    if (count == 0 || !m_pic)
        return false;
    int index;
    if (m == 2) {
        // Gives 1 to count: with 5 pictures a draw of 0.5 gives 3. Rounding leaves the first and
        // last picture half the chance of the others. m_picIndex does not move, so a random movie
        // keeps the page's place.
        index = int(roundEven(rnd() * (count - 1) + 1));
    } else {
        index = m_picIndex + 1;
        if (index < 1)
            index = count;
        if (index > count)
            index = 1;
        // Stored before the picture is read, so an unreadable one is passed over at the next
        // request instead of being asked for again.
        m_picIndex = index;
    }
    QString format;
    const PictureSource src = sourceAt(index, format);
    if (format.isEmpty())
        return false;
    if (!m_pic->init(&m_canvas, src, format))
        return false;
    m_pic->refresh();
    if (!m_pic->mainSrf())
        return false;
    tsrf = m_pic->mainSrf();
    // Changed only after the picture was composed, so the name follows what is really shown.
    m_shownPicFile = m_list[index - 1];
    return true;
}

void OpenGLWindow::startMovie(int code)
{
    m_gl->startMovies(code);
}

// Asks for the number of pictures, with the current one as the default. A cancelled or empty
// answer keeps that number and still starts the movie; text that is no number stops a start from
// the menu but not one from the key.
void OpenGLWindow::multiPictureRoll(bool fromMenu, int sub)
{
    const std::optional<QString> answer = Dialogs::inputBox(QStringLiteral("图片数："), QString(),
                                                            QString::number(m_gl->moviesPixCount()));
    if (answer && !answer->trimmed().isEmpty()) {
        bool ok = false;
        const int n = answer->trimmed().toInt(&ok);
        if (ok)
            m_gl->setMoviesPixCount(n);
        else if (fromMenu)
            return;
    }
    // The variant is set before the start, as for the other movies that have variants.
    m_gl->setMoviesSubID(sub);
    startMovie(18);
}

// Tries the handlers in turn and answers false when none knows the key. The order matters, since a
// key taken by an earlier handler does not reach the later ones.
bool OpenGLWindow::menuCommand(const QString& key)
{
    if (key.isEmpty() || !m_gl)
        return false;
    if (runPictureCommands(key))
        return true;
    // Only stops the movies; the key then goes on to frameCommand below.
    if (key == QStringLiteral("退出系统") || key == QStringLiteral("退出"))
        m_gl->stopMovies();
    if (frameCommand(key))
        return true;
    const int code = movieCodeOfKey(key);
    if (code == 5 || code == 18) {
        // Both groups have six variants: a key ending in 03 gives 2, and one ending in 00 gives a
        // random 0 to 5.
        const int sub = movieSubId(key, 6, 5, appRnd);
        if (code == 18) {
            multiPictureRoll(true, sub);
            return true;
        }
        m_gl->setMoviesSubID(sub);
        startMovie(5);
        return true;
    }
    if (code == 6) {
        // Sixteen waves: the ending 16 gives variant 15, and 00 a random one from 0 to 15.
        m_gl->setMoviesSubID(movieSubId(key, 16, 15, appRnd));
        startMovie(6);
        return true;
    }
    if (code > 0) {
        startMovie(code);
        return true;
    }
    if (key == QStringLiteral("停止XY轴滚动")) {
        m_gl->stopMovies();
        // The movie may have left another picture or pose in the base layer, so the current page
        // is read and rendered again.
        showPage();
        if (m_list.isEmpty())
            renderPicture(false);
    } else if (key == QStringLiteral("图片复位")) {
        // Resets the rotation only; zoom and centre stay. The result is a picture seen straight
        // on, not the tilt of 20 and 10 that load sets.
        m_gl->fSpinX = 0;
        m_gl->fSpinY = 0;
        renderPicture(false);
    } else if (key == QStringLiteral("顺序铺排")) {
        tilePictures(15, false);
    } else if (key == QStringLiteral("随机铺排")) {
        tilePictures(15, true);
    } else if (m_pic && (modCairo::applySceneCommand(m_pic.get(), key) ||
                         modCairo::applyColorOpCommand(m_pic.get(), key))) {
        renderPicture(false);
    } else {
        return false;
    }
    return true;
}

void OpenGLWindow::keyCommand(int keyCode, int shift)
{
    if (!m_gl)
        return;
    switch (keyCode) {
    case 81:  // Q
        // With one of these modifier bits Q closes even while a movie runs. Without them the first
        // Q ends a running movie, and Q closes the window only when none is running.
        if (shift & 7) {
            m_gl->stopMovies();
            showPage();
            if (closeWindow)
                closeWindow();
        } else if (m_gl->moviesIsRunning()) {
            m_gl->stopMovies();
            showPage();
            if (m_list.isEmpty())
                renderPicture(false);
        } else if (closeWindow) {
            closeWindow();
        }
        return;
    case 79:  // O
        tilePictures(15, false);
        return;
    case 90:  // Z
        // Variants 0 to 5 as from the menu's random entry, but a wrong number typed into the
        // question does not cancel the start.
        multiPictureRoll(false, int(roundEven(rnd() * 5)));
        return;
    case 27:  // Esc
        m_gl->stopMovies();
        showPage();
        if (m_list.isEmpty())
            renderPicture(false);
        return;
    case 107:
        zoomView(8);
        return;
    case 109:
        zoomView(-8);
        return;
    case 32:
        goBookPage(1, 0);
        return;
    case 67:  // C
        m_gl->fSpinX = 0;
        m_gl->fSpinY = 0;
        renderPicture(false);
        return;
    case 83:
        startMovie(1);
        return;
    case 68:
        startMovie(2);
        return;
    case 70:
        startMovie(3);
        return;
    case 82:
        // Draws 0 to 16, which includes wave 16; the menu's keys reach only 0 to 15.
        m_gl->setMoviesSubID(int(roundEven(rnd() * 16)));
        startMovie(6);
        return;
    case 72:
        startMovie(7);
        return;
    case 73:
        // movieCodeOfKey has no key for code 17.
        startMovie(17);
        return;
    case 74:
        startMovie(9);
        return;
    case 71:
        startMovie(8);
        return;
    case 76:
        startMovie(15);
        return;
    case 75:
        startMovie(16);
        return;
    default:
        frameKey(keyCode);
        return;
    }
}

void OpenGLWindow::mouseDown(int button, int shift, double x, double y)
{
    if (button == 1) {
        m_lastMouseX = x;
        m_lastMouseY = y;
        // A press that took hold of a control point belongs to that point, so the picture must not
        // turn along with it.
        if (m_canvas.isDraggingPoint())
            return;
        m_dragLastX = m_dragX = int(std::nearbyint(x));
        m_dragLastY = m_dragY = int(std::nearbyint(y));
        m_dragging = true;
        return;
    }
    CanvasWindow::mouseDown(button, shift, x, y);
}

void OpenGLWindow::mouseMove(int, int, double x, double y)
{
    m_dragX = int(std::nearbyint(x));
    m_dragY = int(std::nearbyint(y));
    if (m_dragging && m_gl) {
        // One pixel changes the spin by one: a drag 10 pixels to the right lowers fSpinX by 10.
        // Nothing is rendered here; mouseUp does that when no movie is running.
        m_gl->fSpinX -= float(m_dragX - m_dragLastX);
        m_gl->fSpinY -= float(m_dragY - m_dragLastY);
    }
    m_dragLastX = m_dragX;
    m_dragLastY = m_dragY;
}

void OpenGLWindow::mouseUp(int, int, double, double)
{
    // While a movie runs this render is left out, and only the drag ends.
    if (m_dragging && m_gl && !m_gl->moviesIsRunning()) {
        // The current picture texture (a travel may have replaced the window's own since).
        m_gl->Render(m_gl->currTextID(), true, false);
        m_gl->readPixelsToSrf(m_canvas.baseSurface());
        redrawLayers(true);
    }
    m_dragging = false;
}

void OpenGLWindow::zoomView(int step)
{
    // Only the sign of step counts, so 8 and 1 zoom alike. One step in and one out leave 0.99 of
    // the former ratio, and a step of 0 just renders again.
    if (step < 0)
        m_gl->zoomRatio = float(m_gl->zoomRatio * 0.9);
    else if (step > 0)
        m_gl->zoomRatio = float(m_gl->zoomRatio * 1.1);
    renderPicture(false);
}

bool OpenGLWindow::showListEntry(const QString& entry)
{
    // Checked first, so an entry that is not in the list leaves a running movie alone.
    if (findInPicList(entry) == 0)
        return false;
    m_gl->stopMovies();
    return CanvasWindow::showListEntry(entry);
}

// Gives the tile's picture without its format. An ordered run moves the window's page: 15 tiles
// from page 3 of 10 end on page 8.
PictureSource OpenGLWindow::nextPictureSource(bool random)
{
    const int count = picCount();
    if (count == 0)
        return {};
    int index;
    if (random) {
        index = int(roundEven(rnd() * (count - 1) + 1));
    } else {
        // The ordered tiles walk the window's own list index: the page goes on from the last tile.
        index = m_picIndex + 1;
        if (index > count)
            index = 1;
        m_picIndex = index;
    }
    QString format;
    return sourceAt(index, format);
}

void OpenGLWindow::tilePictures(int count, bool random)
{
    if (!m_pic)
        return;
    // The tiles are composed with a copy, so the window's own item keeps its picture and settings.
    std::unique_ptr<CpicSrfOpengl> copy = m_pic->clony();
    const double W = m_canvas.canvasWidth(), H = m_canvas.canvasHeight();
    ContextPtr cc = m_canvas.baseContext();
    if (!cc)
        return;
    // The tiles replace the rendered picture in the base layer and are not kept anywhere else; the
    // next renderPicture clears them.
    modCairo::clearContext(cc);
    for (int i = 1; i <= count; ++i) {
        const PictureSource source = nextPictureSource(random);
        const PictureSource frame{qint32(randomWallPaperId())};
        const SurfacePtr tile = modCairo::borderedPictureSurface(copy.get(), source, frame, 300, 300);
        // The tile's centre: on a canvas 1000 wide x runs from 100 to 902, so a tile may hang over
        // an edge. The angle below runs from 0 to about 90 degrees.
        const double x = (W - 0.66 * 300) * rnd() + 300 / 3.0;
        const double y = (H - 0.66 * 300) * rnd() + 300 / 3.0;
        const double angle = rnd() * 3.14 / 2;
        if (!tile)
            continue;
        cc->save();
        cc->translate(x, y);
        cc->rotate(angle);
        // Drawn half its size to the left and above the origin, so it turns about its own centre.
        cc->drawSurface(tile, -tile->width() / 2.0, -tile->height() / 2.0, 0, 0, 1, 1);
        cc->restore();
    }
    copy.reset();
    m_canvas.redraw(false);
}

bool OpenGLWindow::saveLayoutFile(const QString& path)
{
    using namespace coffrel::composition;
    CanvasLayoutSave parts;
    if (m_pic) {
        CpicSrfOpengl* p = m_pic.get();
        // The writer holds a bare pointer to the item. It is used while this call lasts, during
        // which m_pic is not replaced.
        parts.items.push_back([p](QIODevice& dev) { return p->SaveFile(dev); });
    }
    fillLayoutSave(parts);
    return saveCanvasLayout(path, parts);
}

bool OpenGLWindow::loadLayoutFile(const QString& path, bool clear)
{
    using namespace coffrel::composition;
    std::vector<std::unique_ptr<CpicSrfOpengl>> read;
    CanvasLayoutRead got;
    // Everything is read into local holders first; the window is changed only once the whole read
    // has succeeded.
    const bool ok = readLayoutItems(
        path,
        [this] {
            auto it = std::make_unique<CpicSrfOpengl>();
            it->setCanvas(&m_canvas);
            return it;
        },
        read, got);
    if (!ok)
        return false;
    if (clear)
        m_moreItems.clear();
    if (!read.empty()) {
        // The window shows one picture: the first item read, on the picture the window showed.
        std::unique_ptr<CpicSrfOpengl> first = std::move(read.front());
        // Taken over before the old item is destroyed by the assignment below. Without it a moved
        // centre point would no longer reach the record and the renderer.
        first->positionJusted = m_pic ? m_pic->positionJusted : nullptr;
        m_pic = std::move(first);
        for (size_t i = 1; i < read.size(); ++i)
            m_moreItems.push_back(std::move(read[i]));
        m_centerX = int(std::nearbyint(m_pic->centerPointX()));
        m_centerY = int(std::nearbyint(m_pic->centerPointY()));
        // The new item brings its settings, and the current page's picture is fed into it. The fed
        // mark names the old item or none, so the page is read afresh.
        fillPage(m_picIndex);
    }
    takeLayoutRead(got, clear);
    ViewSettings v = viewSettings[windowRecord];
    v.useWallpaper = 1;
    v.name = QStringLiteral("背景参数");
    // A zero in these fields is replaced by a usable default, so a stored backAlpha of 0 comes out
    // as 0.98 after a load.
    if (v.reserved2 == 0)
        v.reserved2 = 1;
    if (v.filterThreshold == 0)
        v.filterThreshold = 1;
    if (v.backAlpha == 0)
        v.backAlpha = 0.98;
    if (!v.backFile.isEmpty())
        v.backFile = coffrel::filePath()->justToAppPath(v.backFile, QStringLiteral("背景图片\\"));
    viewSettings[windowRecord] = v;
    return true;
}

void OpenGLWindow::layoutLoaded()
{
    // The layers are made anew before the background and the picture are drawn on them.
    m_canvas.resizeLayers(false);
    applyBackground();
    renderPicture(false);
}

}  // namespace coffrel::gl3d
