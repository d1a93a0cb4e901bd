/*
 * Draws pictures as textured quads with the fixed OpenGL pipeline into an offscreen frame buffer
 * and copies finished frames back into drawing surfaces. InitGL has to succeed first: without a
 * context makeCurrent fails and no picture frame begins. Surfaces become textures through
 * uploadTexture, which records each name in m_live, and deleteTexture checks that record before it
 * deletes. A picture frame runs from beginPictureFrame through transforms and quad to
 * leaveDepthMode, and its pixels stay in the frame buffer until present or another read fetches
 * them. ClsGLGate keeps one page texture with its quad and uploads and deletes through its owner.
 */
#include "gl3d/CTexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cstring>

#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/ClsGLGate.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace coffrel::gl3d {

namespace {
// The state every textured quad is drawn in: with depth, a depth test and no blending; without, blending by alpha
// with fully transparent texels dropped.
void applyDepthMode(bool doDepth)
{
    if (doDepth) {
        glClearDepth(1.0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        // The alpha test is not touched in this branch; it is off because leaveDepthMode switches
        // it off after each picture.
        glDisable(GL_BLEND);
    } else {
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glAlphaFunc(GL_GREATER, 0);
        glEnable(GL_ALPHA_TEST);
    }
    glEnable(GL_TEXTURE_2D);
}

// Blending, the alpha test and the depth test off again after a picture.
void leaveDepthMode()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

// One quad of interleaved texture and vertex coordinates, the client arrays switched off again after it.
void drawQuadArrays(const Quad& q)
{
    // The format is five floats a vertex, two texture coordinates and then three of position. The
    // call also disables the normal and colour arrays, so the quad takes the normal the caller set
    // with glNormal3f.
    glInterleavedArrays(GL_T2F_V3F, 0, q.data());
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The start of a frame that draws pictures: the context current, the viewport over the canvas, the model-view
// matrix reset, the buffers cleared when asked and the depth mode set; false without a context.
bool beginPictureFrame(CTexture& gl, bool clrBuff, bool doDepth)
{
    if (!gl.makeCurrent())
        return false;
    // Zeros take the canvas's present size, so a resized canvas gets a matching frame buffer at
    // its next frame. This also restores the perspective that drawPixels and drawSrf replace with
    // a flat projection, and leaves the projection matrix selected, hence the switch to model-view
    // next.
    gl.resizeViewport(0, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (clrBuff) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    applyDepthMode(doDepth);
    return true;
}
}  // namespace

CTexture::CTexture(QObject* parent) : QObject(parent)
{
    m_wave.n = 40;
    connect(&m_timer, &PhTimer::RenderUpdatedScene, this, [this](double, double) { frameTick(); });
}

CTexture::~CTexture()
{
    // Stopped first so that no tick draws with resources that are being released.
    m_timer.stop();
    if (m_context && makeCurrent()) {
        unloadTexture();
        if (m_spareTex[0]) {
            GLuint n = m_spareTex[0];
            glDeleteTextures(1, &n);
            m_spareTex[0] = 0;
        }
        releaseMovieResources();
        // The gate's destructor calls back into deleteTexture, so it goes while the context is
        // current and before the loop below empties m_live.
        m_pageGate.reset();
        for (unsigned id : m_live) {
            GLuint n = id;
            glDeleteTextures(1, &n);
        }
        m_live.clear();
        m_fbo.reset();
        m_context->doneCurrent();
    }
    // Matters only when the block above was skipped: centerTo makes a gate even without a context.
    m_pageGate.reset();
}

bool CTexture::InitGL(ucCanvasModel* canvas)
{
    const QString op = QStringLiteral("InitGL");
    m_ok = false;
    m_canvas = canvas;
    if (!canvas)
        return fail(op, QStringLiteral("没有画布"));
    m_viewW = canvas->canvasWidth();
    m_viewH = canvas->canvasHeight();

    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(16);
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_surface->isValid() || !m_context->create()) {
        m_context.reset();
        m_surface.reset();
        return fail(op, QStringLiteral("无法建立OpenGL环境（显示系统不提供OpenGL）"));
    }
    // The format asked for is only a request, so the context actually made is checked: a core
    // profile lacks the matrix stack and the quads used here.
    if (m_context->format().profile() == QSurfaceFormat::CoreProfile) {
        m_context.reset();
        return fail(op, QStringLiteral("OpenGL环境不支持固定管线（只有核心模式）"));
    }
    if (!m_context->makeCurrent(m_surface.get())) {
        m_context.reset();
        return fail(op, QStringLiteral("OpenGL环境无法启用"));
    }
    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    m_maxTexture = maxTex > 0 ? maxTex : 2048;
    // Called for its side effect too: it creates m_fbo, which is why the buffer is tested only
    // afterwards.
    resizeViewport(0, 0);
    if (!m_fbo || !m_fbo->isValid()) {
        m_fbo.reset();
        m_context.reset();
        return fail(op, QStringLiteral("无法建立帧缓冲区"));
    }
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    m_ok = true;
    return true;
}

bool CTexture::makeCurrent()
{
    if (!m_context || !m_surface)
        return false;
    if (QOpenGLContext::currentContext() != m_context.get() && !m_context->makeCurrent(m_surface.get()))
        return false;
    // Bound again even when the context was already current, since another frame buffer may have
    // been bound meanwhile. It is still null while InitGL makes its first call.
    if (m_fbo)
        m_fbo->bind();
    return true;
}

void CTexture::resizeViewport(int ww, int hh)
{
    // Both sides must be given to count: (800, 0) takes width and height alike from the canvas.
    if (ww != 0 && hh != 0) {
        m_viewW = ww;
        m_viewH = hh;
    } else if (m_canvas) {
        m_viewW = m_canvas->canvasWidth();
        m_viewH = m_canvas->canvasHeight();
    }
    if (!makeCurrent())
        return;
    // The frame buffer follows the view's size.
    const int fw = std::max(1, m_viewW), fh = std::max(1, m_viewH);
    // Rebuilt only when the size changes; the contents of a new buffer are undefined, so it is
    // cleared at once. A side of 0 becomes 1 because an empty buffer cannot be made.
    if (!m_fbo || m_fbo->width() != fw || m_fbo->height() != fh) {
        QOpenGLFramebufferObjectFormat f;
        f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        f.setInternalTextureFormat(GL_RGBA8);
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(fw, fh, f);
        if (!m_fbo->isValid())
            return;
        m_fbo->bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glViewport(0, 0, m_viewW, m_viewH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Without a positive aspect the projection stays the identity. With it, at the default posZ of
    // -3 the view reaches 3 * tan(17.5 degrees), about 0.95 units, above and below the centre.
    const double aspect = perspectiveAspect(m_viewW, m_viewH);
    if (aspect > 0)
        gluPerspective(35, aspect, 0.1, 100);
}

unsigned CTexture::uploadTexture(const SurfacePtr& s, int filter, int* w, int* h)
{
    if (!s || !makeCurrent())
        return 0;
    SurfacePtr src = s;
    // From here on src may be the reduced copy, and w and h report its size, not that of the
    // surface passed in.
    if (m_maxTexture > 0 && (src->width() > m_maxTexture || src->height() > m_maxTexture)) {
        src = modCairo::fitSurface(src, m_maxTexture, m_maxTexture);
        if (!src)
            return 0;
    }
    src->flush();
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, not bytes: a stride of 416 bytes is 104 pixels even if the picture
    // is only 101 wide. It goes back to 0 after the upload because drawPixels sends tightly packed
    // rows and does not set it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, src->stride() / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, src->width(), src->height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, src->data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    m_live.insert(id);
    if (w)
        *w = src->width();
    if (h)
        *h = src->height();
    return id;
}

bool CTexture::loadTextureSrf(const SurfacePtr& tsrf, unsigned& id, bool keepTID)
{
    if (!tsrf)
        return false;
    int w = 0, h = 0;
    // The new texture is made before the old one is deleted, so a failed upload leaves id and the
    // current picture as they were.
    const unsigned made = uploadTexture(tsrf, GL_NEAREST, &w, &h);
    if (!made)
        return false;
    id = made;
    if (keepTID) {
        // The names can be equal only when the caller passed m_currTex itself as id; the new
        // texture must not be deleted then.
        if (m_currTex && m_currTex != made)
            deleteTexture(m_currTex);
        m_currTex = made;
        m_currPicSrf = tsrf;
        m_picW = w;
        m_picH = h;
    }
    return true;
}

void CTexture::deleteTexture(unsigned& id)
{
    if (!id)
        return;
    // Only names this renderer holds: a stale copy of a name deleted before (and perhaps given out again since)
    // deletes nothing.
    if (m_live.count(id) && makeCurrent()) {
        GLuint n = id;
        glDeleteTextures(1, &n);
    }
    // The name is dropped from the record even if the context could not be made current.
    forget(id);
    if (id == m_currTex)
        m_currTex = 0;
    id = 0;
}

void CTexture::setDepthMode(bool doDepth)
{
    applyDepthMode(doDepth);
}

void CTexture::drawQuad(const Quad& q)
{
    drawQuadArrays(q);
}

void CTexture::Render(unsigned tid, bool clrBuff, bool doDepth)
{
    drawPicture(tid, clrBuff, doDepth, posX, posY, posZ);
}

void CTexture::drawPicture(unsigned tid, bool clrBuff, bool doDepth, float x, float y, float z)
{
    if (!tid || !beginPictureFrame(*this, clrBuff, doDepth))
        return;
    glPushMatrix();
    // OpenGL applies the last call to the vertices first: scale, then the turns about Z, Y and X,
    // then the move. The picture therefore turns about its own origin and not about the viewer.
    glTranslatef(x, y, z);
    if (fSpinX != 0)
        glRotatef(fSpinX, 1, 0, 0);
    if (fSpinY != 0)
        glRotatef(fSpinY, 0, 1, 0);
    if (fSpinZ != 0)
        glRotatef(fSpinZ, 0, 0, 1);
    glScalef(zoomRatio, zoomRatio, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tid);
    const bool hinged = m_moviesID == 9 || m_moviesID == 10;
    glNormal3f(0, 0, 1);
    drawQuad(pictureQuad(m_picW, m_picH, hinged));
    glPopMatrix();
    leaveDepthMode();
}

void CTexture::drawTextureID(unsigned tid, double w, double h, float x, float y, float z, bool doDepth)
{
    // Never clears, so it draws over what the frame already holds; a caller wanting an empty frame
    // clears it first.
    if (!tid || !beginPictureFrame(*this, false, doDepth))
        return;
    glPushMatrix();
    glTranslatef(x, y, z);
    // The half turn about X makes up for present() reversing the rows. It also flips the sense of
    // the spin: fSpinX 0 gives 180 and 30 gives 150.
    glRotatef(180 - fSpinX, 1, 0, 0);
    glRotatef(fSpinY, 0, 1, 0);
    glRotatef(fSpinZ, 0, 0, 1);
    glScalef(zoomRatio, zoomRatio, 1);
    const bool hinged = m_moviesID == 9 || m_moviesID == 10;
    glNormal3f(0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tid);
    drawQuad(pictureQuad(w > 0 ? w : m_picW, h > 0 ? h : m_picH, hinged));
    glPopMatrix();
    leaveDepthMode();
}

void CTexture::drawPicturesRow(const std::vector<RowPicture>& pics, const std::vector<std::array<float, 3>>& pos,
                               const std::vector<std::array<float, 3>>& rot, bool clrBuff, bool doDepth)
{
    if (!beginPictureFrame(*this, clrBuff, doDepth))
        return;
    glEnable(GL_TEXTURE_2D);
    // Set outside the per-picture matrices, so it scales the x and y positions as well as the
    // pictures: at zoom 0.9 a picture placed at x = 2 lands at 1.8. Depth is unchanged.
    glScalef(zoomRatio, zoomRatio, 1);
    // The shortest of the three lists sets the count, so surplus entries are ignored.
    const size_t n = std::min({pics.size(), pos.size(), rot.size()});
    for (size_t i = 0; i < n; ++i) {
        if (!pics[i].texture)
            continue;  // an entry whose picture never came
        glPushMatrix();
        glTranslatef(pos[i][0], pos[i][1], pos[i][2]);
        if (rot[i][0] != 0)
            glRotatef(rot[i][0], 1, 0, 0);
        if (rot[i][1] != 0)
            glRotatef(rot[i][1], 0, 1, 0);
        if (rot[i][2] != 0)
            glRotatef(rot[i][2], 0, 0, 1);
        glBindTexture(GL_TEXTURE_2D, pics[i].texture);
        glNormal3f(0, 0, -1);
        drawQuad(pictureQuad(pics[i].width, pics[i].height, false));
        glPopMatrix();
    }
    leaveDepthMode();
}

bool CTexture::readPixelsToSrf(const SurfacePtr& tsrf)
{
    if (!tsrf || !makeCurrent())
        return false;
    glFlush();
    // Cairo needs a flush before its pixels are touched directly and markDirty afterwards, or it
    // may go on working from stale contents.
    tsrf->flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, tsrf->stride() / 4);
    glReadPixels(0, 0, tsrf->width(), tsrf->height(), GL_BGRA, GL_UNSIGNED_BYTE, tsrf->data());
    // saveScreenPic relies on this being 0, as it reads tightly packed rows without setting it.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    tsrf->markDirty();
    return true;
}

namespace {
// Swaps rows in place from both ends; with 5 rows, 0 and 4 then 1 and 3 change places and row 2
// stays. The caller flushes the surface before and marks it dirty after.
void reverseRows(const SurfacePtr& s)
{
    const int h = s->height();
    const size_t stride = size_t(s->stride());
    std::vector<uint8_t> row(stride);
    uint8_t* d = s->data();
    for (int i = 0; i < h / 2; ++i) {
        uint8_t* a = d + size_t(i) * stride;
        uint8_t* b = d + size_t(h - 1 - i) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}
}  // namespace

bool CTexture::present()
{
    if (!m_canvas)
        return false;
    const SurfacePtr base = m_canvas->baseSurface();
    if (!base || !readPixelsToSrf(base))
        return false;
    base->flush();
    reverseRows(base);
    base->markDirty();
    m_canvas->redraw(false);
    return true;
}

SurfacePtr CTexture::readPixelsAll()
{
    SurfacePtr s = cCairoSurface::create(std::max(1, m_viewW), std::max(1, m_viewH));
    if (!s || !readPixelsToSrf(s))
        return nullptr;
    s->flush();
    reverseRows(s);
    s->markDirty();
    return s;
}

void CTexture::clearScreen()
{
    if (!makeCurrent())
        return;
    glClearColor(0, 0, 0, 0);
    // Only the frame buffer is cleared; the canvas keeps its picture until the next present().
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool CTexture::saveScreenPic(unsigned pixformat)
{
    if (!makeCurrent())
        return false;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0)
        return false;
    // Four bytes a pixel are assumed, so pixformat must have four components: 640 x 480 takes
    // 1,228,800 bytes. The rows are stored bottom first.
    m_backPixels = QByteArray(qsizetype(vp[2]) * vp[3] * 4, Qt::Uninitialized);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, vp[2], vp[3], pixformat, GL_UNSIGNED_BYTE, m_backPixels.data());
    m_backW = vp[2];
    m_backH = vp[3];
    return true;
}

void CTexture::drawPixels(int x, int y, int w, int h, const QByteArray& b, unsigned pixformat)
{
    // The context is not made current here, so the caller must have done that.
    if (b.size() < qsizetype(w) * h * 4 || w <= 0 || h <= 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with the origin at the lower left, so x and y count from there.
    gluOrtho2D(0, m_viewW, 0, m_viewH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // A raster position outside the view is invalid in OpenGL, and glDrawPixels then draws nothing
    // at all, not a clipped picture.
    glRasterPos2i(x, y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(w, h, pixformat, GL_UNSIGNED_BYTE, b.constData());
    glEnable(GL_TEXTURE_2D);
}

void CTexture::drawSrf(const SurfacePtr& tsrf, int x, int y, int w, int h, bool revY, unsigned pixformat)
{
    if (!tsrf || !makeCurrent())
        return;
    // The reversal works in place, so it is done on a copy to leave the caller's surface
    // unchanged.
    SurfacePtr s = revY ? tsrf->copy() : tsrf;
    if (!s)
        return;
    s->flush();
    if (revY)
        reverseRows(s);
    // Limited to the surface's own size so that glDrawPixels does not read past its pixels.
    w = std::min(w, s->width());
    h = std::min(h, s->height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, m_viewW, 0, m_viewH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glRasterPos2i(x, y);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s->stride() / 4);
    // Rows are laid upwards from y, so the surface's first row ends up lowest unless revY is set.
    glDrawPixels(w, h, pixformat, GL_UNSIGNED_BYTE, s->data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glEnable(GL_TEXTURE_2D);
}

bool CTexture::PositionTo(float x, float y, float z)
{
    if (m_viewW <= 0 || m_viewH <= 0)
        return false;
    // Maps pixels to -1..1 across the viewport: with a width of 800, x = 400 gives 0 and x = 600
    // gives 0.5.
    posX = 2 * x / m_viewW - 1;
    posY = 2 * y / m_viewH - 1;
    posZ = z;
    return true;
}

void CTexture::centerTo(float x, float y)
{
    m_centerX = x;
    m_centerY = y;
    if (!m_pageGate)
        m_pageGate = std::make_unique<ClsGLGate>(*this);
    m_pageGate->centerTo(x, y);
}

void CTexture::setMoviesPixCount(int n)
{
    // A count out of range is ignored, not clamped: the former value stays.
    if (n >= 1 && n <= 10)
        m_pixCount = n;
}

// ---- the page quad

ClsGLGate::ClsGLGate(CTexture& owner) : m_owner(owner) {}

ClsGLGate::~ClsGLGate()
{
    // The owner must still be alive here; a page without a texture holds 0, which deleteTexture
    // ignores.
    m_owner.deleteTexture(m_texture);
}

bool ClsGLGate::LoadGLTexture(const SurfacePtr& tsrf, unsigned& target, int filter)
{
    if (!tsrf)
        return false;
    const unsigned id = m_owner.uploadTexture(tsrf, filter);
    if (!id)
        return false;
    // Overwrites the name without deleting a texture it held, which is why Start deletes the old
    // one first.
    target = id;
    return true;
}

void ClsGLGate::Start(const SurfacePtr& tsrf, float ratio, float, float, float)
{
    // The texture held from before goes first: without a surface the page is left with none.
    m_owner.deleteTexture(m_texture);
    if (!tsrf)
        return;
    // The page keeps the surface's full size, even if the upload reduced the texture to fit.
    const int w = tsrf->width(), h = tsrf->height();
    LoadGLTexture(tsrf, m_texture, GL_NEAREST);
    m_scale = ratio;
    m_width = float(w);
    m_height = float(h);
    m_quad = pictureQuad(w, h, true);
    m_pos[0] = 0;
}

void ClsGLGate::display(bool doDepth)
{
    // Neither makes the context current nor sets viewport or projection, nor clears; all that must
    // be in place before the call.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyDepthMode(doDepth);
    glPushMatrix();
    glTranslatef(m_pos[0], m_pos[1], m_pos[2]);
    glScalef(m_scale, m_scale, 1);
    if (m_angle[0] != 0)
        glRotatef(m_angle[0], 1, 0, 0);
    if (m_angle[1] != 0)
        glRotatef(m_angle[1], 0, 1, 0);
    if (m_angle[2] != 0)
        glRotatef(m_angle[2], 0, 0, 1);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glNormal3f(0, 0, 1);
    drawQuadArrays(m_quad);
    glPopMatrix();
    leaveDepthMode();
}

}  // namespace coffrel::gl3d
