// The movie engine of the renderer: start, set-up, frame tick, tear-down, the page turn and the picture motions.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "common/Clock.h"
#include "common/Random.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/CTexture.h"
#include "gl3d/ClsGLGate.h"

namespace coffrel::gl3d {

namespace {
double rnd()
{
    return coffrel::appRandom().next();
}
// How long a travel keeps asking for a picture that did not come at its turn.
constexpr qint64 pictureWaitMs = 2000;
}  // namespace

void CTexture::startMovies(int mid)
{
    m_movieTime = 0;
    // A movie set up over a playing one releases what the playing one holds first.
    releaseMovieResources();
    m_moviesID = mid;
    setupMovie();
    m_timer.start(0);
}

void CTexture::stopMovies()
{
    m_timer.stop();
    endMovie();
}

void CTexture::releaseMovieResources()
{
    if (!m_context)
        return;
    makeCurrent();
    m_backPixels.clear();
    deleteTexture(m_nextPageTex);
    m_wave.points.clear();
    if (m_quadA)
        gluDeleteQuadric(m_quadA);
    if (m_quadB)
        gluDeleteQuadric(m_quadB);
    m_quadA = m_quadB = nullptr;
    for (RowPicture& p : m_multiPics)
        deleteTexture(p.texture);
    m_multiPics.clear();
    m_multiPos.clear();
    m_multiRot.clear();
    m_pictureDueUntil = -1;
}

void CTexture::setupMovie()
{
    m_savedSpin[0] = fSpinX;
    m_savedSpin[1] = fSpinY;
    m_savedSpin[2] = fSpinZ;
    m_savedPos[0] = posX;
    m_savedPos[1] = posY;
    m_savedPos[2] = posZ;
    m_savedZoom = zoomRatio;
    m_saved = true;
    m_nextPageTex = 0;
    if (!makeCurrent())
        return;
    resizeViewport(0, 0);
    // The background snapshot: the canvas's background, upright in the lower-left corner, read whole.
    clearScreen();
    if (m_canvas) {
        const SurfacePtr back = m_canvas->backSurface();
        if (back)
            drawSrf(back, 0, 0, back->width(), back->height(), true, pixelsBGRA);
    }
    saveScreenPic(pixelsRGBA);

    switch (m_moviesID) {
    case 1:
    case 2:
    case 3:
        fSpinX = 180;
        break;
    case 4:
    case 5:
        m_travelDir = rnd() <= 0.5 ? 1 : 0;
        fSpinX = 180;
        break;
    case 6:
        if (m_subId > 16)
            m_subId = 0;
        m_wave.reset(m_wave.n);
        break;
    case 7:
        m_subId = int(roundEven(float(5 * rnd())));
        beziInit(4.0f, m_subId);
        break;
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
        sphareInit();
        break;
    case 9:
    case 10: {
        m_pageAngle = 180;
        fSpinX = fSpinY = fSpinZ = 0;
        m_pageStep = 1;
        const double w = 0.43 * (m_canvas ? m_canvas->canvasWidth() : m_viewW);
        const double h = 0.85 * (m_canvas ? m_canvas->canvasHeight() : m_viewH);
        const SurfacePtr first = pageSurface(m_currPicSrf, w, h, 0.8);
        if (!m_pageGate)
            m_pageGate = std::make_unique<ClsGLGate>(*this);
        if (first)
            m_pageGate->Start(first, zoomRatio, 0, 0, 0);
        break;
    }
    case 18: {
        m_movieTime = 0.01f;
        const int n = m_pixCount;
        m_multiPics.assign(size_t(n), {});
        m_multiPos.assign(size_t(n), {0, 0, 0});
        m_multiRot.assign(size_t(n), {0, 0, 0});
        SurfacePtr s;
        for (int i = 0; i < n; ++i) {
            fetchNextPicture(s);
            unsigned id = 0;
            if (s && loadTextureSrf(s, id, false))
                m_multiPics[size_t(i)] = {s->width(), s->height(), id};
        }
        break;
    }
    default:
        break;
    }
}

void CTexture::endMovie()
{
    m_movieTime = 0;
    if (m_saved) {
        zoomRatio = m_savedZoom;
        fSpinX = m_savedSpin[0];
        fSpinY = m_savedSpin[1];
        fSpinZ = m_savedSpin[2];
        posX = m_savedPos[0];
        posY = m_savedPos[1];
        posZ = m_savedPos[2];
    }
    releaseMovieResources();
    m_moviesID = 0;
}

bool CTexture::fetchNextPicture(SurfacePtr& tsrf)
{
    // Asked once, inside the frame; the answer comes synchronously or not at all (no events run here).
    ++m_asked;
    if (!getNextPicSrf)
        return false;
    SurfacePtr answer = tsrf;
    if (!getNextPicSrf(1, answer) || !answer)
        return false;
    tsrf = answer;
    return true;
}

SurfacePtr CTexture::pageSurface(const SurfacePtr& picture, double w, double h, double fillAlpha) const
{
    if (!picture)
        return nullptr;
    if (m_bakSrc.isEmpty())
        return modCairo::newSurfaceFrom(picture, w, h, 1, 0, modGDIPlus::randomColor(255), fillAlpha);
    return modCairo::newSurfaceOnPicture(picture, w, h, m_bakSrc, 1, 0);
}

void CTexture::frameTick()
{
    if (m_movieTime > 9999)
        m_movieTime = 0;
    m_movieTime = float(double(m_movieTime) + 0.05);
    if (!makeCurrent())
        return;
    const float t = m_movieTime, sx = fSpinX, sy = fSpinY, sz = fSpinZ;
    switch (m_moviesID) {
    case 1:
        spinRollFrame(1, 1);
        break;
    case 2:
        spinRollFrame(1, 0);
        break;
    case 3:
        spinRollFrame(0, 1);
        break;
    case 4:
        zTravelFrame();
        break;
    case 5:
        xyTravelFrame(m_subId);
        break;
    case 6:
        drawGeometryFrame(sx, sy, sz, m_subId);
        break;
    case 7:
        drawGeometryFrame(10 * t + sx, 15 * t + sy, 20 * t + sz, m_subId);
        break;
    case 8:
        drawGeometryFrame(10 * t + sx, 15 * t, 20 * t, 0);
        break;
    case 9:
    case 10:
        pageTurnFrame();
        break;
    case 11:
        drawGeometryFrame(10 * t + sx, 20 * t + sy, 15 * t + sz, 1);
        break;
    case 12:
        drawGeometryFrame(20 * t + sx, 20 * t + sy, sz, 2);
        break;
    case 13:
        drawGeometryFrame(10 * t + sx, 20 * t + sy, sz, 3);
        break;
    case 14:
        drawGeometryFrame(10 * t + sx, 20 * t + sy, 15 * t + sz, 4);
        break;
    case 15:
    case 16:
        drawGeometryFrame(10 * t + sx, 15 * t + sy, 20 * t + sz, 0);
        break;
    case 17:
        drawGeometryFrame(30, 30, 0, 0);
        break;
    case 18:
        multiRollFrame(m_subId);
        break;
    default:
        break;
    }
}

void CTexture::prologue()
{
    clearScreen();
    drawPixels(0, 0, m_backW, m_backH, m_backPixels, pixelsRGBA);
    resizeViewport(0, 0);
}

void CTexture::pageTurnFrame()
{
    clearScreen();
    const double w = 0.4 * (m_canvas ? m_canvas->canvasWidth() : m_viewW);
    const double h = 0.8 * (m_canvas ? m_canvas->canvasHeight() : m_viewH);
    if (m_nextPageTex == 0) {
        fetchNextPicture(m_nextPageSrf);
        const SurfacePtr page = pageSurface(m_nextPageSrf ? m_nextPageSrf : m_currPicSrf, w, h, 0.7);
        if (page) {
            m_nextPageSrf = page;
            loadTextureSrf(m_nextPageSrf, m_nextPageTex, false);
        }
    }
    drawPixels(0, 0, m_backW, m_backH, m_backPixels, pixelsRGBA);
    drawTextureID(m_nextPageTex, w, h, 0, 0, -3, false);
    m_pageAngle -= m_pageStep;
    if (!m_pageGate)
        m_pageGate = std::make_unique<ClsGLGate>(*this);
    resizeViewport(0, 0);
    m_pageGate->RotateABSTo(-180, 180 - m_pageAngle, 0);
    m_pageGate->display(false);
    swapFrame();
    if (m_pageAngle < 1) {
        m_pageAngle = 180;
        m_pageStep = 1;
        if (m_nextPageSrf)
            m_pageGate->Start(m_nextPageSrf, zoomRatio, 0, 0, 0);
        saveScreenPic(pixelsRGBA);
        deleteTexture(m_nextPageTex);
    }
}

void CTexture::spinRollFrame(float dx, float dy)
{
    prologue();
    fSpinX += dx;
    fSpinY += dy;
    fSpinZ = 0;
    Render(m_currTex, false, false);
    swapFrame();
}

void CTexture::nextCurrentPicture()
{
    SurfacePtr s;
    if (fetchNextPicture(s) && s) {
        unsigned id = 0;
        if (loadTextureSrf(s, id, true)) {
            m_pictureDueUntil = -1;
            return;
        }
    }
    // Asked again on the next frames, for a while, instead of waiting here.
    if (m_pictureDueUntil < 0)
        m_pictureDueUntil = coffrel::appClock().monotonicMs() + pictureWaitMs;
    else if (coffrel::appClock().monotonicMs() > m_pictureDueUntil)
        m_pictureDueUntil = -1;
}

void CTexture::zTravelFrame()
{
    float& speed = movieSpeeds[0];
    if (speed == 0)
        speed = 0.1f;
    prologue();
    fSpinZ += 20 * speed;
    fSpinX = 180;
    posZ -= speed;
    if (bounceOutward(posZ, speed, -25, -2))
        nextCurrentPicture();
    else if (m_pictureDueUntil >= 0)
        nextCurrentPicture();
    Render(m_currTex, false, false);
    swapFrame();
}

void CTexture::xyTravelFrame(int sub)
{
    float& speed = movieSpeeds[1];
    if (speed == 0)
        speed = 0.01f;
    prologue();
    switch (sub) {
    case 0:
        fSpinX += 1;
        break;
    case 1:
        fSpinY += 1;
        break;
    case 2:
        fSpinZ += 1;
        break;
    case 3:
        fSpinX += 1;
        fSpinY += 1;
        break;
    case 4:
        fSpinX += 1;
        fSpinZ += 1;
        break;
    case 5:
        fSpinY += 1;
        fSpinZ += 1;
        break;
    default:
        break;
    }
    float& p = m_travelDir == 1 ? posY : posX;
    p -= speed;
    if (bounceOutward(p, speed, -0.5f, 0.5f))
        nextCurrentPicture();
    else if (m_pictureDueUntil >= 0)
        nextCurrentPicture();
    Render(m_currTex, false, false);
    swapFrame();
}

void CTexture::multiRollFrame(int sub)
{
    float& speed = movieSpeeds[2];
    float& A = movieSpeeds[3];
    if (speed == 0)
        speed = 0.01f;
    prologue();
    const int n = int(m_multiPics.size());
    const double t = m_movieTime;
    for (int i = 0; i < n; ++i) {
        const float b = float((i + 1) * 180.0 / n);
        auto& pos = m_multiPos[size_t(i)];
        auto& rot = m_multiRot[size_t(i)];
        const bool startX = sub == 1 || sub == 3 || sub == 4 || sub == 5;
        const bool startY = sub == 0 || sub == 2 || sub == 3 || sub == 4 || sub == 5;
        if (startX && rot[0] == 0)
            rot[0] = b;
        if (startY && rot[1] == 0)
            rot[1] = b;
        double r1 = 0, r2 = 0, r3 = 0;
        if (sub == 4) {
            r1 = rnd();
            r2 = rnd();
            r3 = rnd();
        }
        switch (sub) {
        case 0:
            pos = {float(A * std::cos(t)), float(A * std::sin(t)), -3};
            rot[0] = fSpinX + 180;
            rot[1] += 1;
            break;
        case 1:
            pos = {float(A * std::cos(t)), float(A * std::sin(t)), -3};
            rot[0] += 1;
            rot[1] = fSpinY;
            break;
        case 2:
            pos = {float(A * std::cos(i + t)), float(A * std::sin(i + t)), -3};
            rot[0] = fSpinX + 180;
            rot[1] += 1;
            break;
        case 3:
            pos = {float(A * std::cos(i + t)), float(A * std::sin(i + t)), -3};
            rot[0] += 1;
            rot[1] += 1;
            break;
        case 4:
            pos = {float(A + 0.01 - 0.02 * r1), float(A + 0.01 - 0.02 * r2), -3};
            rot[0] = float(rot[0] + 1 - 2 * r3);
            rot[1] += 1;
            break;
        case 5:
            pos = {float(A * std::cos(i + t)), float(A * std::sin(i + t)), float(std::cos(i + t) - 3)};
            rot[0] += 1;
            rot[1] += 1;
            break;
        default:
            break;
        }
    }
    // The radius grows by the speed (A += speed): the bounce rule, written for a value that falls by its speed,
    // gets the speed negated.
    float fall = -speed;
    if (n > 0 && bounceOutward(A, fall, -0.6f, 0.6f)) {
        speed = -fall;
        SurfacePtr s;
        unsigned id = 0;
        if (fetchNextPicture(s) && s && loadTextureSrf(s, id, false)) {
            deleteTexture(m_multiPics[size_t(n - 1)].texture);
            const auto keptPos = m_multiPos[size_t(n - 1)];
            const auto keptRot = m_multiRot[size_t(n - 1)];
            for (int k = n - 2; k >= 0; --k) {
                m_multiPics[size_t(k + 1)] = m_multiPics[size_t(k)];
                m_multiPos[size_t(k + 1)] = m_multiPos[size_t(k)];
                m_multiRot[size_t(k + 1)] = m_multiRot[size_t(k)];
            }
            m_multiPos[0] = keptPos;
            m_multiRot[0] = keptRot;
            m_multiPics[0] = {s->width(), s->height(), id};
        }
    }
    drawPicturesRow(m_multiPics, m_multiPos, m_multiRot, false, true);
    swapFrame();
    A += speed;
}

}  // namespace coffrel::gl3d
