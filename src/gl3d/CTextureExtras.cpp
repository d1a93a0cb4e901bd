// The renderer's members the 3D window itself does not use: picture files loaded into a filtered texture set,
// the display mode, a picture drawn over a background texture, a surface turned and read back, and a frame read
// with its grey key colour made transparent.
#include <GL/gl.h>
#include <GL/glu.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "common/Dialogs.h"
#include "drawing/PictureSource.h"
#include "gl3d/CTexture.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif

namespace coffrel::gl3d {

namespace {

// OLE colour of RGB(r, g, b).
constexpr qint32 oleRGB(int r, int g, int b)
{
    return qint32(r | (g << 8) | (b << 16));
}

// The file opened for reading when it is a regular file within the bound; false otherwise.
bool openBounded(QFile& f, const QString& fileName)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile() || info.size() > CTexture::maxTextureFileBytes)
        return false;
    f.setFileName(fileName);
    return f.open(QIODevice::ReadOnly);
}

// Exactly n bytes from the file's current position, or nothing.
bool readExactly(QFile& f, qint64 n, QByteArray& out)
{
    if (n <= 0 || n > f.size() - f.pos())
        return false;
    out = f.read(n);
    return out.size() == n;
}

}  // namespace

bool CTexture::makeFileTextures(const uchar* pixels, int w, int h, int components, unsigned format, int alignment)
{
    if (!pixels || w <= 0 || h <= 0 || !makeCurrent())
        return false;
    unloadTexture();
    if (m_spareTex[0]) {
        GLuint n = m_spareTex[0];
        glDeleteTextures(1, &n);
        m_spareTex[0] = 0;
    }
    GLuint names[3] = {0, 0, 0};
    glGenTextures(3, names);
    GLuint spare = 0;
    glGenTextures(1, &spare);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const struct {
        GLint mag, min;
    } filters[3] = {{GL_NEAREST, GL_NEAREST}, {GL_LINEAR, GL_LINEAR}, {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST}};
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters[i].mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters[i].min);
        if (i < 2)
            glTexImage2D(GL_TEXTURE_2D, 0, components, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        else
            gluBuild2DMipmaps(GL_TEXTURE_2D, components, w, h, format, GL_UNSIGNED_BYTE, pixels);
    }
    glBindTexture(GL_TEXTURE_2D, spare);
    glTexImage2D(GL_TEXTURE_2D, 0, components, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 0; i < 3; ++i)
        m_fileTex[size_t(i)] = names[i];
    m_spareTex[0] = spare;
    m_loadedW = w;
    m_loadedH = h;
    return true;
}

bool CTexture::loadTexture(const QString& fileName, int fileType, int width, int height)
{
    QFile f;
    QByteArray pixels;
    int w = 0, h = 0, components = 0, alignment = 1;
    unsigned format = 0;
    const auto sideOk = [this](qint64 side) { return side > 0 && side <= qint64(std::max(m_maxTexture, 1)); };
    switch (fileType) {
        case 0: {  // BMP: file header, BITMAPINFOHEADER, palette below 24 bits, pixels
            if (!openBounded(f, fileName))
                return false;
            QByteArray head;
            if (!readExactly(f, 54, head) || head[0] != 'B' || head[1] != 'M')
                return false;
            const uchar* d = reinterpret_cast<const uchar*>(head.constData());
            const qint32 bw = qFromLittleEndian<qint32>(d + 18), bh = qFromLittleEndian<qint32>(d + 22);
            const quint16 bits = qFromLittleEndian<quint16>(d + 28);
            const quint32 used = qFromLittleEndian<quint32>(d + 46);
            if (bits < 24 && (qint64(used) * 4 > f.size() || !f.seek(f.pos() + qint64(used) * 4)))
                return false;
            // 24 bits a pixel is the depth handed over as BGR; rows are padded to 4 bytes as the file keeps them.
            if (bits != 24 || !sideOk(bw) || !sideOk(bh))
                return false;
            const qint64 row = (qint64(bw) * 3 + 3) / 4 * 4;
            if (!readExactly(f, row * bh, pixels))
                return false;
            w = bw;
            h = bh;
            components = 3;
            format = GL_BGR;
            alignment = 4;
            break;
        }
        case 1: {  // TGA: 12 header bytes, width, height, bits, descriptor, pixels
            if (!openBounded(f, fileName))
                return false;
            QByteArray head;
            if (!readExactly(f, 18, head))
                return false;
            const uchar* d = reinterpret_cast<const uchar*>(head.constData());
            if (d[2] != 2 && d[1] != 0) {
                coffrel::Dialogs::msgBox(QStringLiteral("Bad TGA Image Type"));
                return false;
            }
            const int tw = qFromLittleEndian<quint16>(d + 12), th = qFromLittleEndian<quint16>(d + 14);
            const int bits = d[16];
            if (bits != 24 && bits != 32) {
                coffrel::Dialogs::msgBox(QStringLiteral("Unsupported bitdepth"));
                return false;
            }
            if (!sideOk(tw) || !sideOk(th) || !readExactly(f, qint64(tw) * th * (bits / 8), pixels))
                return false;
            w = tw;
            h = th;
            components = bits / 8;
            format = bits == 32 ? GL_BGRA : GL_BGR;
            break;
        }
        case 2: {  // raw BGRA of the size given
            if (width <= 0 || height <= 0 || !sideOk(width) || !sideOk(height) || !openBounded(f, fileName))
                return false;
            if (!readExactly(f, qint64(width) * height * 4, pixels))
                return false;
            w = width;
            h = height;
            components = 4;
            format = GL_BGRA;
            break;
        }
        case 3: {  // any picture, painted onto 1024 x 1024
            if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() > maxTextureFileBytes)
                return false;
            const SurfacePtr picture = modCairo::loadPictureSurface(PictureSource(fileName));
            if (!picture)
                return false;
            const SurfacePtr square = modCairo::newSurfaceFrom(picture, 1024, 1024, 1, 0, oleRGB(0, 110, 200), 1);
            if (!square)
                return false;
            square->flush();
            w = square->width();
            h = square->height();
            pixels = QByteArray(qsizetype(w) * h * 4, Qt::Uninitialized);
            for (int y = 0; y < h; ++y)
                std::memcpy(pixels.data() + qsizetype(y) * w * 4, square->data() + qsizetype(y) * square->stride(),
                            size_t(w) * 4);
            components = 4;
            format = GL_BGRA;
            break;
        }
        default:
            return false;
    }
    if (!makeFileTextures(reinterpret_cast<const uchar*>(pixels.constData()), w, h, components, format, alignment))
        return false;
    setFilter(0);
    return true;
}

void CTexture::useTexture()
{
    if (!makeCurrent())
        return;
    const int i = std::clamp(int(m_filter), 0, 2);
    glBindTexture(GL_TEXTURE_2D, m_fileTex[size_t(i)]);
    glBindTexture(GL_TEXTURE_2D, m_spareTex[0]);
}

void CTexture::unloadTexture()
{
    if (!m_fileTex[0] && !m_fileTex[1] && !m_fileTex[2])
        return;
    if (makeCurrent()) {
        GLuint names[3] = {m_fileTex[0], m_fileTex[1], m_fileTex[2]};
        glDeleteTextures(3, names);
    }
    m_fileTex = {};
}

CTexture::DisplayMode CTexture::currentDisplayMode()
{
    DisplayMode m;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return m;
    const QSize px = screen->geometry().size() * screen->devicePixelRatio();
    m.width = qint16(px.width());
    m.height = qint16(px.height());
    m.bitsPerPixel = qint16(screen->depth());
    m.refreshRate = qint16(qRound(screen->refreshRate()));
    return m;
}

void CTexture::SaveDisplaySettings()
{
    m_savedMode = currentDisplayMode();
}

bool CTexture::SetFullscreenMode(int iWidth, int iHeight, int iNumBits)
{
    SaveDisplaySettings();
    return m_savedMode.width == iWidth && m_savedMode.height == iHeight && m_savedMode.bitsPerPixel == iNumBits;
}

void CTexture::RestoreDisplayMode()
{
    const DisplayMode now = currentDisplayMode();
    if (now.width != m_savedMode.width || now.height != m_savedMode.height ||
        now.bitsPerPixel != m_savedMode.bitsPerPixel)
        coffrel::Dialogs::msgBox(QStringLiteral("Display restore failed."));
}

bool CTexture::loadTextureA(const PictureSource& source, unsigned& id)
{
    const SurfacePtr s = modCairo::loadPictureSurface(source);
    return s && loadTextureSrf(s, id, true);
}

SurfacePtr CTexture::srfRotate(const SurfacePtr& tsrf, float rotatex, float rotatey)
{
    unsigned tmp = uploadTexture(tsrf, GL_NEAREST);
    if (!tmp)
        return nullptr;
    fSpinX = rotatex;
    fSpinY = rotatey;
    Render(tmp, true, false);
    SurfacePtr out = readPixels(m_viewW, m_viewH);
    deleteTexture(tmp);
    return out;
}

void CTexture::drawBackPix(unsigned tid, bool clearBuff)
{
    if (!tid || !makeCurrent())
        return;
    resizeViewport(0, 0);
    if (clearBuff) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, m_viewW, 0, m_viewH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tid);
    const float W = float(m_viewW), H = float(m_viewH);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(W, 0);
    glTexCoord2f(1, 0);
    glVertex2f(W, H);
    glTexCoord2f(0, 0);
    glVertex2f(0, H);
    glEnd();
    glDisable(GL_BLEND);
}

void CTexture::Render2(unsigned tid, bool doDepth)
{
    drawBackPix(tid, false);
    drawPicture(m_currTex, false, doDepth, 0, 0, -3);
}

void CTexture::Render3(unsigned stid, unsigned& ptid, double& pw, double& ph, bool doDepth)
{
    if (!stid)
        return;
    if (ptid == 0) {
        ptid = m_currTex;
        pw = m_picW;
        ph = m_picH;
    }
    drawBackPix(stid, false);
    drawTextureID(ptid, pw, ph, 0, 0, -3, doDepth);
}

qint32 CTexture::longRev(qint32 lColor)
{
    const quint32 c = quint32(lColor);
    return qint32((c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu));
}

SurfacePtr CTexture::readPixels(int ww, int hh)
{
    const int w = ww > 0 ? ww : m_viewW, h = hh > 0 ? hh : m_viewH;
    if (w <= 0 || h <= 0)
        return nullptr;
    SurfacePtr s = cCairoSurface::create(w, h);
    if (!s || !readPixelsToSrf(s))
        return nullptr;
    return modCairo::replaceSurfaceColor(s, oleRGB(51, 51, 51), 0, 0);
}

}  // namespace coffrel::gl3d
