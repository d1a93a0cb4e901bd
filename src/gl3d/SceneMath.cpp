/*
 * Works out the numbers behind the 3D scenes: picture rectangles, view ranges, normals, wave
 * surfaces and curve nets, and the movie code and variant that belong to a menu key. The functions
 * keep no state between calls; time, sizes and the random source come from the caller, so the same
 * input gives the same shape unless a random mode is chosen. A wave needs WaveGrid::reset first,
 * then buildWaveGrid for each moment t, which takes its heights from waveHeight.
 */
#include "gl3d/SceneMath.h"

#include <QHash>
#include <cmath>

namespace coffrel::gl3d {

// Halves go to the even neighbour under the default rounding mode: 0.5 gives 0, 2.5 gives 2 and
// 3.5 gives 4.
double roundEven(double v)
{
    return std::nearbyint(v);
}

Quad unitQuad()
{
    // Corner order is bottom right, top right, top left, bottom left. pictureQuad sets the corners
    // by these positions, so the order must not change.
    return {{{1, 0, 1, -1, 0}, {1, 1, 1, 1, 0}, {0, 1, -1, 1, 0}, {0, 0, -1, -1, 0}}};
}

// Fits the picture's proportions into the unit square, the longer side keeping its full length:
// 400 x 200 gives X = 1 and Y = 0.5. A size of zero or less gives the plain unit square, even when
// hinged is set.
Quad pictureQuad(double pw, double ph, bool hinged)
{
    Quad q = unitQuad();
    if (pw <= 0 || ph <= 0)
        return q;
    const float a = float(pw / ph);
    const float b = float(ph / pw);
    float X = 1, Y = 1;
    if (a > 1)
        Y = b;
    else
        X = a;
    if (hinged) {
        // Hinged puts the left edge on x = 0 with the width unchanged, so a rotation about the y
        // axis turns the picture like a page.
        q[0].x = q[1].x = 2 * X;
        q[2].x = q[3].x = 0;
    } else {
        q[0].x = q[1].x = X;
        q[2].x = q[3].x = -X;
    }
    q[0].y = q[3].y = -Y;
    q[1].y = q[2].y = Y;
    return q;
}

QuadExtent extentOf(const Quad& q)
{
    // Starts from a real corner rather than from zero, so a quad lying wholly on one side of the
    // origin is measured correctly.
    QuadExtent e{q[0].x, q[0].x, q[0].y, q[0].y};
    for (const QuadVertex& v : q) {
        e.left = std::min(e.left, v.x);
        e.right = std::max(e.right, v.x);
        e.bottom = std::min(e.bottom, v.y);
        e.top = std::max(e.top, v.y);
    }
    return e;
}

double perspectiveAspect(int w, int h)
{
    // Zero stands for an area without size, which also avoids the division; a caller must not use
    // it as an aspect.
    if (w <= 0 || h <= 0)
        return 0;
    return double(w) / double(h);
}

OrthoRange bezierRange(int w, int h)
{
    // The shorter side keeps -3 to 3 and the longer one is widened, so shapes are not stretched:
    // 1600 x 800 gives -6 to 6 across. Depth is the same for all sizes.
    OrthoRange r{-3, 3, -3, 3, -8, 30};
    if (w <= 0 || h <= 0)
        return r;
    if (w > h) {
        r.left = -3.0 * w / h;
        r.right = 3.0 * w / h;
    } else {
        r.bottom = -3.0 * h / w;
        r.top = 3.0 * h / w;
    }
    return r;
}

bool unitNormal(const std::array<float, 3>& a, const std::array<float, 3>& b, std::array<float, 3>& out)
{
    const float cx = a[1] * b[2] - a[2] * b[1];
    const float cy = a[2] * b[0] - a[0] * b[2];
    const float cz = a[0] * b[1] - a[1] * b[0];
    const float len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // Written as a negation so that a NaN length fails as well as zero. Parallel or zero vectors
    // have no normal, and out then keeps its old value.
    if (!(len > 0))
        return false;
    out = {cx / len, cy / len, cz / len};
    return true;
}

void WaveGrid::reset(int cells)
{
    n = cells;
    // A side of n cells has n + 1 points, so 40 cells need 41 x 41 = 1681.
    points.assign(size_t(n + 1) * size_t(n + 1), {0, 0, 0});
}

// Returns the height for mode m at time t. x and y are references because modes 10 to 13 also move
// the point sideways; an unknown mode gives a flat surface.
float waveHeight(float& x, float& y, int m, float t, const Rnd& rnd)
{
    const double r = std::sqrt(double(x) * x + double(y) * y);
    switch (m) {
    case 0:
        return float(std::cos(r + t));
    case 1:
        return float(std::cos(double(x) + y + t));
    case 2:
        return float((std::cos(double(x) + t) + std::cos(double(y) + t)) / 2);
    case 3:
        return float((std::cos(x / 2.0 + t) + std::cos(y / 2.0 + t)) / 2);
    case 4:
        return float(std::cos(double(x) + t));
    case 5:
        return float(std::cos(std::fabs(double(y)) + t));
    case 6:
        return float((double(x) + y) * std::cos(r + t) / 6.2831853);
    case 7:
        return float(std::cos(r + t) * r / 6.2831853);
    case 8:
        return float(1 - 2 * std::cos(r + t));
    case 9:
        // Between -1 and 1 and independent of t, so the surface jumps at each call.
        return float(1 - 2 * rnd());
    case 10: {
        const float z = float(std::cos(r + t));
        x = float(x * std::cos(t / 3.0));
        return z;
    }
    case 11: {
        const float z = float(std::cos(r + t));
        y = float(y * std::cos(t / 3.0));
        return z;
    }
    case 12: {
        const float z = float(std::cos(r + t));
        x = float(x * std::sin(t / 3.0));
        y = float(y * std::cos(t / 3.0));
        return z;
    }
    case 13: {
        const float z = float(std::cos(r + t));
        // The old x is kept because x is overwritten before y is worked out from it.
        const float oldX = x;
        x = float(y * std::cos(t / 3.0));
        y = float(oldX * std::sin(t / 3.0));
        return z;
    }
    case 14:
        // The root is about 12.566, so this is a ring wave of r / 2 that repeats whenever t grows
        // by 1; mode 15 has the same rings but takes t directly as the angle.
        return float(std::cos(2 * (r / std::sqrt(157.9136700565444) + t) * 3.14159265));
    case 15:
        return float(std::cos(r / std::sqrt(39.4784175141361) * 3.14159265 + t));
    case 16:
        return float(std::cos((double(x) + y) / 3 + t));
    default:
        return 0;
    }
}

bool buildWaveGrid(WaveGrid& grid, int pw, int ph, int m, float t, const Rnd& rnd)
{
    if (pw <= 0 || ph <= 0 || grid.points.empty())
        return false;
    constexpr double S = 25.1327412;
    const int N = grid.n;
    const float a = float(double(pw) / ph);
    const float b = float(double(ph) / pw);
    float stepX, stepY;
    double halfX, halfY;
    // The longer side spans S and the other is shortened in proportion: for 400 x 200 the grid is
    // about 25.13 wide and 12.57 high.
    if (a > 1) {
        stepX = float(S / N);
        halfX = S / 2;
        stepY = float(b * S / N);
        halfY = b * S / 2;
    } else {
        stepX = float(a * S / N);
        halfX = a * S / 2;
        stepY = float(S / N);
        halfY = S / 2;
    }
    const double st = std::sin(double(t));
    const double ct = std::cos(double(t));
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            auto& p = grid.at(i, j);
            // Half the span is taken off to centre the grid, and the sine and cosine carry that
            // centre round a circle of radius 1. Both must be set before waveHeight reads them and
            // possibly changes them.
            p[0] = float(i * stepX - halfX + st);
            p[1] = float(j * stepY - halfY + ct);
            p[2] = waveHeight(p[0], p[1], m, t, rnd);
        }
    return true;
}

namespace {
// The fixed net of set 4.
constexpr std::array<float, 48> fixedNet = {
    -1.5f, -1.5f, 1.5f, -0.5f, -1.5f, 1.5f, 0.5f, -1.5f, 1.0f, 1.5f, -1.5f, 2.0f,   //
    -1.5f, -0.5f, 1.0f, -0.5f, 1.5f,  2.0f, 0.5f, 0.5f,  1.0f, 1.5f, -0.5f, -1.0f,  //
    -1.5f, 0.5f,  2.0f, -0.5f, 0.5f,  1.0f, 0.5f, 0.5f,  2.0f, 1.5f, -1.5f, 1.5f,   //
    -1.5f, 1.5f,  2.0f, -0.5f, 1.5f,  2.0f, 0.5f, 0.5f,  1.0f, 1.5f, 1.5f,  0.0f};
}  // namespace

// Sixteen points of three floats, point (i, j) starting at 3 * (4 * i + j): (2, 1) starts at 27.
// An unknown mode leaves them all at zero.
std::array<float, 48> bezierNet(int m, float t, const Rnd& rnd)
{
    std::array<float, 48> net{};
    if (m == 4)
        net = fixedNet;
    const double td = t;
    const float sq18 = std::sqrt(18.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float* p = &net[size_t(3 * (4 * i + j))];
            switch (m) {
            case 0:
                p[0] = float(2 * std::cos(i / 4.0 + td));
                p[1] = float(2 * std::cos(j / 4.0 + td));
                p[2] = float(3 * std::cos(double(i + j) + td));
                break;
            case 1:
                // The root divided by sq18 is simply i / 3, so the row runs evenly from 0 to 1
                // before the shift and scaling.
                p[0] = float((std::sqrt(double(i * i + i * i)) / sq18 + std::cos(td)) * 1.5);
                p[1] = float((std::sqrt(double(j * j + j * j)) / sq18 + std::cos(td)) * 1.5);
                p[2] = float(2.8 * std::cos((i + j) / 2.0 + td));
                break;
            case 2:
                p[0] = float(1.5 * std::sin(3.14 * i + td) - 0.5);
                p[1] = float(1.5 * std::cos(3.14 * i + td) - 0.5);
                p[2] = float(2 * std::cos(double(i + j) + td));
                break;
            case 3:
                p[0] = float(1.5 - (i / 2.0) * std::cos(td));
                p[1] = float(1.5 - (j / 2.0) * std::cos(td));
                p[2] = float(2 * std::cos(double(i + j) + td));
                break;
            case 4:
                // Shifts the fixed net copied in at the start of this call, so the shifts don't
                // add up from frame to frame.
                p[0] = float(p[0] + std::cos(td));
                p[1] = float(p[1] + std::cos(2 * td));
                p[2] = float(p[2] + std::cos(3 * td));
                break;
            case 5: {
                // Drawn in separate statements to fix the order of the three draws; inside one
                // expression it could vary.
                const double r1 = rnd(), r2 = rnd(), r3 = rnd();
                p[0] = float(1.5 - 3 * r1 + std::cos(td));
                p[1] = float(1.5 - 3 * r2 + std::cos(td));
                p[2] = float(2 - 4 * r3 + std::cos(td));
                break;
            }
            default:
                break;
            }
        }
    return net;
}

const std::array<float, 48>& nurbsControlPoints()
{
    static const std::array<float, 48> pts = {
        -0.8f, -0.6f, 0.8f, -0.2f, -0.6f, 1.6f, 0.2f,  -0.6f, -0.4f, 0.6f, -0.6f, 0.8f,   //
        -0.6f, -0.2f, 0.8f, -0.2f, -0.2f, 1.6f, 0.2f,  -0.2f, -0.4f, 0.6f, -0.2f, 0.8f,   //
        -0.6f, 0.2f,  0.8f, -0.2f, 0.2f,  0.4f, 0.2f,  0.2f,  0.0f,  0.3f, 0.2f,  -0.4f,  //
        -0.6f, 0.6f,  0.8f, -0.2f, 0.6f,  0.4f, -0.8f, 0.6f,  0.0f,  0.8f, 0.6f,  -0.4f};
    return pts;
}

// Turns the speed round only while the value is still heading away from the range. With lo = -10,
// a value of -10.5 and speed 0.5 it becomes -0.5; the next call, though perhaps still outside,
// leaves it alone.
bool bounceOutward(float value, float& speed, float lo, float hi)
{
    // The value changes by -speed a frame: a positive speed heads down, a negative one up.
    if ((value < lo && speed > 0) || (value > hi && speed < 0)) {
        speed = -speed;
        return true;
    }
    return false;
}

// The last two characters give a number from 1 to maxN, returned counting from 0: "图片波动16" with 16
// gives 15. The ending 00, a number above maxN or no number gives a random 0 to randomTop.
int movieSubId(const QString& key, int maxN, int randomTop, const Rnd& rnd)
{
    bool ok = false;
    const int n = key.right(2).toInt(&ok);
    if (ok && n >= 1 && n <= maxN)
        return n - 1;
    return int(roundEven(rnd() * randomTop));
}

int movieCodeOfKey(const QString& key)
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("沿XY轴滚动"), 1},       {QStringLiteral("沿X轴滚动"), 2},
        {QStringLiteral("沿Y轴滚动"), 3},        {QStringLiteral("沿z轴移动"), 4},
        {QStringLiteral("图片贝齐曲面波动"), 7}, {QStringLiteral("图片球体滚动"), 8},
        {QStringLiteral("图片翻页s"), 9},        {QStringLiteral("图片翻页r"), 10},
        {QStringLiteral("图片圆锥体滚动"), 11},  {QStringLiteral("图片圆柱体滚动"), 12},
        {QStringLiteral("图片圆盘体滚动"), 13},  {QStringLiteral("圆锥圆盘合体滚动"), 14},
        {QStringLiteral("长方体滚动"), 15},      {QStringLiteral("三角体滚动"), 16},
    };
    const auto it = codes.constFind(key);
    if (it != codes.constEnd())
        return it.value();
    // The length check lets through just a two-character ending, here 6 + 2 characters. The
    // comparison heeds case, which keeps these lower-case xy keys apart from the XY entry in the
    // table.
    if (key.startsWith(QStringLiteral("沿xy轴移动")) && key.size() == 8)
        return 5;
    if (key.startsWith(QStringLiteral("图片波动")) && key.size() == 6)
        return 6;
    if (key.startsWith(QStringLiteral("多图连滚")) && key.size() == 6)
        return 18;
    // Zero means the key starts no movie, and menuCommand goes on to its other commands.
    return 0;
}

}  // namespace coffrel::gl3d
