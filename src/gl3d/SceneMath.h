#pragma once
// The 3D views' geometry as plain numbers, without OpenGL: the picture quads, the projections, the wave grid and
// its height functions, the Bezier control nets, the travels' bounce and the movie sub-ids of the menu keys.
// The renderer (CTexture.h) hands these to OpenGL; the tests check them directly.
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace coffrel::gl3d {

// Uniform numbers in [0, 1); the renderer passes coffrel::appRandom().
using Rnd = std::function<double()>;

// Round to the nearest whole number, halves to the even neighbour.
double roundEven(double v);

// One vertex of an interleaved quad (GL_T2F_V3F).
struct QuadVertex {
    float s, t, x, y, z;
};
using Quad = std::array<QuadVertex, 4>;

// The unit square, s = (x + 1) / 2 and t = (y + 1) / 2.
Quad unitQuad();
// The quad of a pw x ph picture: the longer side spans 2 units; centred, or hinged on x = 0 (the page turn).
// A side of 0 leaves the unit square.
Quad pictureQuad(double pw, double ph, bool hinged);
struct QuadExtent {
    float left, right, bottom, top;
};
QuadExtent extentOf(const Quad& q);

// The perspective aspect of a w x h view: width over height, so that a tall view is not squashed; 0 when a side
// is 0 (the projection then stays the identity).
double perspectiveAspect(int w, int h);

// The orthographic range the Bezier surface is drawn in: 3 units each way along the shorter side, the longer
// side in proportion, so the surface keeps its shape in wide and tall views alike.
struct OrthoRange {
    double left, right, bottom, top, nearPlane, farPlane;
};
OrthoRange bezierRange(int w, int h);

// a x b / |a x b|; false (out unchanged) for parallel vectors.
bool unitNormal(const std::array<float, 3>& a, const std::array<float, 3>& b, std::array<float, 3>& out);

// The wave surface: (n + 1) x (n + 1) points of x, y, z.
struct WaveGrid {
    int n = 40;
    std::vector<std::array<float, 3>> points;  // index i * (n + 1) + j
    std::array<float, 3>& at(int i, int j) { return points[size_t(i) * size_t(n + 1) + size_t(j)]; }
    const std::array<float, 3>& at(int i, int j) const { return points[size_t(i) * size_t(n + 1) + size_t(j)]; }
    void reset(int cells);
};
// Height function m (0..16, others flat) at (x, y) and time t; functions 10 to 13 change x and y.
float waveHeight(float& x, float& y, int m, float t, const Rnd& rnd);
// Fills the grid for a pw x ph picture: a rectangle of the picture's proportions, 25.1327412 units along its
// longer side, centred on (sin t, cos t). False (grid unchanged) without a picture size.
bool buildWaveGrid(WaveGrid& grid, int pw, int ph, int m, float t, const Rnd& rnd);

// The 4 x 4 Bezier control net of set m (0..5) at time t, point (i, j) at 3 * (4i + j).
std::array<float, 48> bezierNet(int m, float t, const Rnd& rnd);
// The NURBS patch's 16 control points, row (t index) after row.
const std::array<float, 48>& nurbsControlPoints();

// A travel's bounce: the value moves by -speed each frame and turns back when it passes lo or hi (strictly) while
// still heading out. A value that starts outside the range therefore travels back in instead of turning every
// frame. True when the speed was reversed.
bool bounceOutward(float value, float& speed, float lo, float hi);

// The sub-id of a movie key's last two digits: "…01" to "…(max)" give n - 1; anything else a random
// roundEven(rnd * randomTop).
int movieSubId(const QString& key, int maxN, int randomTop, const Rnd& rnd);

// The movie code of a menu key of the 3D window, 0 when the key starts no movie.
int movieCodeOfKey(const QString& key);

}  // namespace coffrel::gl3d
