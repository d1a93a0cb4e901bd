// The surface and body movies: the frame driver, the wave and Bezier surfaces, the quadric bodies, the cuboid,
// the pyramid and the NURBS surface, each carrying the current picture as its texture.
#include <GL/gl.h>
#include <GL/glu.h>

#include "common/Random.h"
#include "gl3d/CTexture.h"

namespace coffrel::gl3d {

namespace {
const Rnd appRnd = [] { return coffrel::appRandom().next(); };
}

void CTexture::drawGeometryFrame(float rx, float ry, float rz, int m)
{
    clearScreen();
    drawPixels(0, 0, m_backW, m_backH, m_backPixels, pixelsRGBA);
    resizeViewport(0, 0);
    switch (m_moviesID) {
    case 6:
        waveDisplay(rx, ry, rz, m, false);
        break;
    case 7:
        beziDisplay(rx, ry, rz, m, false);
        break;
    case 8:
    case 11:
        sphareDisplay(rx, ry, rz, 0.8, m, true);
        break;
    case 12:
        sphareDisplay(rx, ry, rz, 0.6, m, true);
        break;
    case 13:
    case 14:
        sphareDisplay(rx, ry, rz, 0.9, m, true);
        break;
    case 15:
        CubeDisplay(rx, ry, rz, true);
        break;
    case 16:
        triangleDisplay(rx, ry, rz, true);
        break;
    case 17:
        NURBS_Display(false);
        break;
    default:
        break;
    }
    swapFrame();
}

void CTexture::waveDisplay(float rx, float ry, float rz, int m, bool doDepth)
{
    resizeViewport(0, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setDepthMode(doDepth);
    buildWaveGrid(m_wave, m_picW, m_picH, m, m_movieTime, appRnd);
    if (m_wave.points.empty())
        return;
    glPushMatrix();
    glTranslatef(0, 0, -5);
    glRotatef(rx, 1, 0, 0);
    glRotatef(ry, 0, 1, 0);
    glRotatef(rz, 0, 0, 1);
    glScalef(0.11f, 0.11f, 0.11f);
    glRotatef(-200, 1, 0, 0);
    glBindTexture(GL_TEXTURE_2D, m_currTex);
    const int N = m_wave.n;
    const float step = 1.0f / float(N);
    std::array<float, 3> normal{0, 0, 1};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const auto& p00 = m_wave.at(i, j);
            const auto& p10 = m_wave.at(i + 1, j);
            const auto& p11 = m_wave.at(i + 1, j + 1);
            const auto& p01 = m_wave.at(i, j + 1);
            const std::array<float, 3> a{p11[0] - p00[0], p11[1] - p00[1], p11[2] - p00[2]};
            const std::array<float, 3> b{p01[0] - p10[0], p01[1] - p10[1], p01[2] - p10[2]};
            unitNormal(a, b, normal);
            glNormal3fv(normal.data());
            glBegin(GL_QUADS);
            glTexCoord2f(i * step, j * step);
            glVertex3fv(p00.data());
            glTexCoord2f((i + 1) * step, j * step);
            glVertex3fv(p10.data());
            glTexCoord2f((i + 1) * step, (j + 1) * step);
            glVertex3fv(p11.data());
            glTexCoord2f(i * step, (j + 1) * step);
            glVertex3fv(p01.data());
            glEnd();
        }
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void CTexture::beziInit(float, int m)
{
    const std::array<float, 48> net = bezierNet(m, m_movieTime, appRnd);
    static const float texNet[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4, net.data());
    glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, 2, 0, 1, 4, 2, texNet);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_MAP2_TEXTURE_COORD_2);
    glViewport(0, 0, m_viewW, m_viewH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const OrthoRange r = bezierRange(m_viewW, m_viewH);
    glOrtho(r.left, r.right, r.bottom, r.top, r.nearPlane, r.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CTexture::beziDisplay(float rx, float ry, float rz, int m, bool doDepth)
{
    beziInit(4.0f, m);
    setDepthMode(doDepth);
    glPushMatrix();
    glTranslatef(0, 0, -6);
    if (rx != 0)
        glRotatef(rx, 1, 0, 0);
    if (ry != 0)
        glRotatef(ry, 0, 1, 0);
    if (rz != 0)
        glRotatef(rz, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_currTex);
    glMapGrid2f(40, 0, 1, 40, 0, 1);
    glEvalMesh2(GL_FILL, 0, 40, 0, 40);
    glPopMatrix();
    for (GLenum cap : {GL_MAP2_VERTEX_3, GL_MAP2_TEXTURE_COORD_2, GL_AUTO_NORMAL, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0,
                       GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST})
        glDisable(cap);
    glFlush();
}

void CTexture::sphareInit()
{
    if (!m_quadA)
        m_quadA = gluNewQuadric();
    if (!m_quadB)
        m_quadB = gluNewQuadric();
    for (GLUquadric* q : {m_quadA, m_quadB})
        if (q)
            gluQuadricTexture(q, GL_TRUE);
    glShadeModel(GL_SMOOTH);
}

void CTexture::bodyFrameBegin(float rx, float ry, float rz, bool doDepth)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setDepthMode(doDepth);
    glPushMatrix();
    glTranslatef(posX, posY, posZ);
    glRotatef(rx, 1, 0, 0);
    glRotatef(ry, 0, 1, 0);
    glRotatef(rz, 0, 0, 1);
}

void CTexture::bodyFrameEnd()
{
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void CTexture::sphareDisplay(float rx, float ry, float rz, double radius, int m, bool doDepth)
{
    if (!m_quadA)
        return;
    bodyFrameBegin(rx, ry, rz, doDepth);
    if (zoomRatio != 1)
        glScalef(zoomRatio, zoomRatio, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_currTex);
    gluQuadricDrawStyle(m_quadA, GLU_FILL);
    gluQuadricTexture(m_quadA, GL_TRUE);
    switch (m) {
    case 0:
        gluSphere(m_quadA, radius, 40, 50);
        break;
    case 1:
        gluCylinder(m_quadA, radius, 0.1, 1.2, 64, 64);
        break;
    case 2:
        gluCylinder(m_quadA, radius, radius, 1.2, 64, 64);
        break;
    case 3:
        gluDisk(m_quadA, 0.02, radius, 64, 2);
        break;
    case 4:
        gluDisk(m_quadA, 0, radius, 64, 1);
        if (m_quadB) {
            gluQuadricTexture(m_quadB, GL_TRUE);
            gluCylinder(m_quadB, radius - 0.2, 0.03, 1.2, 64, 64);
        }
        break;
    default:
        break;
    }
    bodyFrameEnd();
}

namespace {
struct Corner {
    float s, t, x, y, z;
};
void face(const std::array<Corner, 4>& c, int count, GLenum mode)
{
    glBegin(mode);
    for (int k = 0; k < count; ++k) {
        glTexCoord2f(c[size_t(k)].s, c[size_t(k)].t);
        glVertex3f(c[size_t(k)].x, c[size_t(k)].y, c[size_t(k)].z);
    }
    glEnd();
}
}  // namespace

void CTexture::CubeDisplay(float rx, float ry, float rz, bool doDepth)
{
    bodyFrameBegin(rx, ry, rz, doDepth);
    if (zoomRatio != 1)
        glScalef(0.5f * zoomRatio, 0.5f * zoomRatio, 0.6f);
    glEnable(GL_TEXTURE_2D);
    static const std::array<std::array<Corner, 4>, 6> faces = {{
        {{{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
        {{{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
        {{{0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1}}},
        {{{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
        {{{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
        {{{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
    }};
    for (const auto& f : faces) {
        glBindTexture(GL_TEXTURE_2D, m_currTex);
        face(f, 4, GL_QUADS);
    }
    bodyFrameEnd();
}

void CTexture::triangleDisplay(float rx, float ry, float rz, bool doDepth)
{
    bodyFrameBegin(rx, ry, rz, doDepth);
    if (zoomRatio != 1)
        glScalef(0.7f * zoomRatio, 0.7f * zoomRatio, 0.7f);
    glEnable(GL_TEXTURE_2D);
    static const std::array<std::array<Corner, 4>, 5> faces = {{
        {{{0, 0, -1, -1, -1}, {1, 0, 1, -1, -1}, {1, 1, 0, 1, 0}, {}}},
        {{{0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}, {0, 1, 0, 1, 0}, {}}},
        {{{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
        {{{0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}, {1, 1, 0, 1, 0}, {}}},
        {{{0, 1, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, 0, 1, 0}, {}}},
    }};
    for (size_t k = 0; k < faces.size(); ++k) {
        glBindTexture(GL_TEXTURE_2D, m_currTex);
        if (k == 2)
            face(faces[k], 4, GL_QUADS);
        else
            face(faces[k], 3, GL_TRIANGLES);
    }
    bodyFrameEnd();
}

void CTexture::NURBS_Display(bool doDepth)
{
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (!nurbs)
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setDepthMode(doDepth);
    glPushMatrix();
    glTranslatef(posX, posY, posZ);
    glRotatef(fSpinX, 1, 0, 0);
    glRotatef(20 * m_movieTime + fSpinY, 0, 1, 0);
    glRotatef(fSpinZ, 0, 0, 1);
    gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 50);
    gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_FILL);
    glScalef(1.2f, 1.4f, 1.0f);
    gluBeginSurface(nurbs);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_currTex);
    // The texture follows the parameters bilinearly: a surface of order 2 over the four corner pairs.
    static float texKnots[4] = {0, 0, 1, 1};
    static float texPts[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    gluNurbsSurface(nurbs, 4, texKnots, 4, texKnots, 2, 4, texPts, 2, 2, GL_MAP2_TEXTURE_COORD_2);
    static float knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::array<float, 48> pts = nurbsControlPoints();
    gluNurbsSurface(nurbs, 8, knots, 8, knots, 3, 12, pts.data(), 4, 4, GL_MAP2_VERTEX_3);
    gluEndSurface(nurbs);
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    gluDeleteNurbsRenderer(nurbs);
    m_movieTime = float(double(m_movieTime) + 0.05);
}

}  // namespace coffrel::gl3d
