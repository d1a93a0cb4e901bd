#pragma once
// The 3D window's OpenGL renderer: the still view (a picture as one textured quad with the view's position, spins
// and zoom) and the movies (rolls, travels, surfaces, bodies, page turns, a multi-picture roll; movie codes 1-18).
//
// Context: a compatibility-profile QOpenGLContext of its own on an offscreen surface, drawing into a framebuffer
// object of the canvas's size (with alpha and depth). Every frame is read back into the canvas's base surface, so
// the same path runs on screen and headless (xvfb-run): the still view reads the frame bottom row first
// (readPixelsToSrf: a picture drawn with no turn about X stands upright), a movie frame is read the way a buffer
// swap would show it (present()). InitGL fails, with the reason, when no such context or buffer can be made.
//
// Pictures arrive as drawing surfaces (premultiplied BGRA, top row first) and are uploaded as they are, nearest
// filtered, without mipmaps; a surface larger than GL_MAX_TEXTURE_SIZE along a side is reduced to fit first.
//
// Movies run on the frame timer (PhTimer). A movie that needs a further picture asks getNextPicSrf once, inside
// the frame, and never lets events run: a picture that does not come is asked again on a later frame (the
// travels, for up to 2 s) or the movie goes on with what it has. Starting a movie while one plays releases the
// playing movie's textures, quadrics and grids first; the view saved for the stop is the one of that moment.
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "common/Fail.h"
#include "drawing/DrawTimers.h"
#include "drawing/cCairo.h"
#include "gl3d/SceneMath.h"

class ucCanvasModel;
struct PictureSource;
class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFramebufferObject;
struct GLUquadric;

namespace coffrel::gl3d {

class ClsGLGate;

// Format words of the pixel transfers (the GL enums, so that callers need no GL header).
constexpr unsigned pixelsBGRA = 0x80E1;
constexpr unsigned pixelsRGBA = 0x1908;

class CTexture : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit CTexture(QObject* parent = nullptr);
    ~CTexture() override;

    // ---- context, viewport, textures
    // Binds the canvas and makes the context and its frame buffer; false with the reason (lastError, showMsg)
    // when there is no canvas, no OpenGL context, no fixed-function pipeline or no frame buffer.
    bool InitGL(ucCanvasModel* canvas);
    bool OpenGLOK() const { return m_ok; }
    // Makes the context current (every public drawing member does it itself).
    bool makeCurrent();
    // Viewport and 35-degree perspective; 0 for either side takes the canvas's size.
    void resizeViewport(int ww, int hh);
    int viewW() const { return m_viewW; }
    int viewH() const { return m_viewH; }
    // A texture from the surface into id; with keepTID it becomes the current picture (the previous one is
    // deleted). False without a surface.
    bool loadTextureSrf(const SurfacePtr& tsrf, unsigned& id, bool keepTID);
    void deleteTexture(unsigned& id);
    unsigned currTextID() const { return m_currTex; }
    SurfacePtr currPicSrf() const { return m_currPicSrf; }
    int picWidth() const { return m_picW; }
    int picHeight() const { return m_picH; }
    // The largest texture side accepted (the context's GL_MAX_TEXTURE_SIZE; lowered by tests).
    int maxTextureSize() const { return m_maxTexture; }
    void setMaxTextureSize(int n) { m_maxTexture = n; }
    // The texture names this renderer holds now (pictures, pages, multi-picture roll, page quad).
    int liveTextures() const { return int(m_live.size()); }

    void Render(unsigned tid, bool clrBuff, bool doDepth);
    void drawTextureID(unsigned tid, double w, double h, float x, float y, float z, bool doDepth);
    struct RowPicture {
        int width = 0, height = 0;
        unsigned texture = 0;
    };
    void drawPicturesRow(const std::vector<RowPicture>& pics, const std::vector<std::array<float, 3>>& pos,
                         const std::vector<std::array<float, 3>>& rot, bool clrBuff, bool doDepth);
    // The frame buffer's lower-left part of the surface's size into the surface, bottom row first.
    bool readPixelsToSrf(const SurfacePtr& tsrf);
    // The frame into the canvas's base surface as a buffer swap shows it (top row first), and the canvas redrawn.
    bool present();
    // A new surface of ww x hh (0: the viewport's) from the frame, upright.
    SurfacePtr readPixelsAll();
    void clearScreen();
    bool saveScreenPic(unsigned pixformat);
    void drawPixels(int x, int y, int w, int h, const QByteArray& b, unsigned pixformat);
    // The surface's pixels into the frame at (x, y); revY reverses a copy's rows first.
    void drawSrf(const SurfacePtr& tsrf, int x, int y, int w, int h, bool revY, unsigned pixformat);

    // ---- members the 3D window does not use
    // A picture file into the file texture set (filtered nearest, linear, and linear with mipmaps) and the spare
    // set's first texture (nearest), then setFilter(0). fileType 0: BMP of 24 bits a pixel; 1: TGA of 24 or 32
    // bits ("Bad TGA Image Type", "Unsupported bitdepth" refuse others); 2: raw BGRA of width x height (nothing
    // without both); 3: any picture the drawing factory reads, painted onto 1024 x 1024 over RGB(0, 110, 200).
    // Only a regular file within the size bound is read, and only a picture its header says it holds whole;
    // false, with the texture sets as they were, when nothing is loaded.
    bool loadTexture(const QString& fileName, int fileType, int width = 0, int height = 0);
    // Binds the file texture of the current filter, then the spare texture, which stays bound.
    void useTexture();
    void setFilter(int f) { m_filter = qint16(f); }
    qint16 getFilter() const { return m_filter; }
    // Deletes the file texture set (the spare texture goes with the next load or the renderer).
    void unloadTexture();
    const std::array<unsigned, 3>& fileTextures() const { return m_fileTex; }
    unsigned spareTexture() const { return m_spareTex[0]; }
    int loadedWidth() const { return m_loadedW; }
    int loadedHeight() const { return m_loadedH; }
    // The largest file loadTexture reads.
    static constexpr qint64 maxTextureFileBytes = qint64(256) * 1024 * 1024;

    // The display mode: recorded from the primary screen; this platform switches no modes, so a full-screen
    // mode is granted only when it is the current one, and a restore fails ("Display restore failed.") when the
    // screen no longer shows the recorded mode.
    struct DisplayMode {
        qint16 width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
        bool operator==(const DisplayMode&) const = default;
    };
    void SaveDisplaySettings();
    bool SetFullscreenMode(int iWidth, int iHeight, int iNumBits);
    void RestoreDisplayMode();
    DisplayMode savedDisplayMode() const { return m_savedMode; }
    static DisplayMode currentDisplayMode();

    bool looping() const { return m_looping; }
    void setLooping(bool b) { m_looping = b; }
    // The picture source through the drawing factory as the current picture texture (loadTextureSrf, kept).
    bool loadTextureA(const PictureSource& source, unsigned& id);
    // tsrf drawn with the spins rotatex and rotatey (which stay set) by Render and read back (readPixels of the
    // viewport); null when no texture could be made.
    SurfacePtr srfRotate(const SurfacePtr& tsrf, float rotatex, float rotatey);
    // Texture tid over the whole viewport in 2D, blended, its first row at the top; nothing for 0.
    void drawBackPix(unsigned tid, bool clearBuff);
    // drawBackPix(tid), then the current picture as Render draws it, at (0, 0, -3) and without clearing.
    void Render2(unsigned tid, bool doDepth);
    // drawBackPix(stid), then ptid (0: the current picture, its size written to pw, ph) as drawTextureID draws
    // it at (0, 0, -3); nothing for stid 0.
    void Render3(unsigned stid, unsigned& ptid, double& pw, double& ph, bool doDepth);
    // Red and blue exchanged (the lowest and the third-lowest byte).
    static qint32 longRev(qint32 lColor);
    // A new ww x hh surface (0 or less: the viewport's side) from the frame, bottom row first, with every pixel
    // of RGB(51, 51, 51) made fully transparent; null on error.
    SurfacePtr readPixels(int ww, int hh);

    // ---- the view
    float fSpinX = 0, fSpinY = 0, fSpinZ = 0;
    float zoomRatio = 0.9f;
    float posX = 0, posY = 0, posZ = -3;
    // x and y in canvas pixels; false (nothing changed) with a viewport side of 0.
    bool PositionTo(float x, float y, float z);
    void centerTo(float x, float y);

    // ---- movies
    void startMovies(int mid);
    void stopMovies();
    bool moviesIsRunning() const { return m_timer.running(); }
    int moviesPixCount() const { return m_pixCount; }
    void setMoviesPixCount(int n);
    int moviesSubID() const { return m_subId; }
    void setMoviesSubID(int id) { m_subId = id; }
    void setBakSrc(const QString& s) { m_bakSrc = s; }
    // One frame tick (the frame timer's RenderUpdatedScene).
    void frameTick();
    PhTimer& frameTimer() { return m_timer; }

    // The window's answer to a movie's request for a further picture (m 1 the next, 2 a random one): true with
    // the composed picture in tsrf.
    std::function<bool(int m, SurfacePtr& tsrf)> getNextPicSrf;

    // ---- state the tests read
    int moviesID() const { return m_moviesID; }
    float movieTime() const { return m_movieTime; }
    float pageAngle() const { return m_pageAngle; }
    unsigned nextPageTex() const { return m_nextPageTex; }
    int multiCount() const { return int(m_multiPics.size()); }
    const std::vector<RowPicture>& multiPictures() const { return m_multiPics; }
    const std::vector<std::array<float, 3>>& multiRotations() const { return m_multiRot; }
    bool hasQuadrics() const { return m_quadA != nullptr; }
    bool hasWaveGrid() const { return !m_wave.points.empty(); }
    int travelDir() const { return m_travelDir; }
    void setTravelDir(int d) { m_travelDir = d; }
    // The travels' and the roll's speeds (0 z, 1 xy, 2 roll, 3 roll radius); they outlive the movies.
    std::array<float, 4> movieSpeeds{};
    int picturesAsked() const { return m_asked; }

    // Surfaces / geometry helpers shared with the page quad.
    unsigned uploadTexture(const SurfacePtr& s, int filter, int* w = nullptr, int* h = nullptr);

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    void setDepthMode(bool doDepth);
    void drawPicture(unsigned tid, bool clrBuff, bool doDepth, float x, float y, float z);
    bool makeFileTextures(const uchar* pixels, int w, int h, int components, unsigned format, int alignment);
    void drawQuad(const Quad& q);
    void setupMovie();
    void releaseMovieResources();
    void endMovie();
    bool fetchNextPicture(SurfacePtr& tsrf);
    void prologue();
    void swapFrame() { present(); }
    void pageTurnFrame();
    void spinRollFrame(float dx, float dy);
    void zTravelFrame();
    void xyTravelFrame(int sub);
    void multiRollFrame(int sub);
    void nextCurrentPicture();
    void drawGeometryFrame(float rx, float ry, float rz, int m);
    void waveDisplay(float rx, float ry, float rz, int m, bool doDepth);
    void beziInit(float uvn, int m);
    void beziDisplay(float rx, float ry, float rz, int m, bool doDepth);
    void sphareInit();
    void sphareDisplay(float rx, float ry, float rz, double radius, int m, bool doDepth);
    void CubeDisplay(float rx, float ry, float rz, bool doDepth);
    void triangleDisplay(float rx, float ry, float rz, bool doDepth);
    void NURBS_Display(bool doDepth);
    void bodyFrameBegin(float rx, float ry, float rz, bool doDepth);
    void bodyFrameEnd();
    SurfacePtr pageSurface(const SurfacePtr& picture, double w, double h, double fillAlpha) const;
    void forget(unsigned id) { m_live.erase(id); }

    ucCanvasModel* m_canvas = nullptr;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    bool m_ok = false;
    int m_viewW = 0, m_viewH = 0;
    int m_maxTexture = 0;
    std::set<unsigned> m_live;

    unsigned m_currTex = 0;
    SurfacePtr m_currPicSrf;
    int m_picW = 0, m_picH = 0;
    float m_centerX = 0, m_centerY = 0;

    PhTimer m_timer;
    int m_moviesID = 0;
    float m_movieTime = 0;
    bool m_saved = false;
    float m_savedSpin[3]{}, m_savedPos[3]{};
    float m_savedZoom = 0.9f;
    QByteArray m_backPixels;
    int m_backW = 0, m_backH = 0;
    int m_pixCount = 3;
    int m_subId = 0;
    QString m_bakSrc;
    std::unique_ptr<ClsGLGate> m_pageGate;
    float m_pageAngle = 180, m_pageStep = 1;
    unsigned m_nextPageTex = 0;
    SurfacePtr m_nextPageSrf;
    int m_travelDir = 0;
    WaveGrid m_wave;
    std::vector<RowPicture> m_multiPics;
    std::vector<std::array<float, 3>> m_multiPos, m_multiRot;
    GLUquadric* m_quadA = nullptr;
    GLUquadric* m_quadB = nullptr;
    // A travel's picture that did not come at its turn, asked again each frame until this monotonic time.
    qint64 m_pictureDueUntil = -1;
    int m_asked = 0;

    std::array<unsigned, 3> m_fileTex{};
    std::array<unsigned, 3> m_spareTex{};
    qint16 m_filter = 0;
    int m_loadedW = 0, m_loadedH = 0;
    DisplayMode m_savedMode;
    bool m_looping = false;
};

}  // namespace coffrel::gl3d
