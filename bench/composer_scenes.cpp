// Frames a second of every scene and picture activity of a composed picture on a 1920 x 1080 canvas, one core,
// beside a bare cairo loop doing the same strokes and paints in the same run:
//   - particle scenes: the same particles (copied from the engine after its set-up), the same strokes, fills and
//     leaf paints, moved by the same rules from the same random sequence;
//   - picture activities: the backdrop copied back into the picture layer, the animated picture painted at the
//     same corner and turn (tile activities: every tile painted onto the work surface at its place, the work
//     surface painted into the picture area; whole-picture activities: their one or two scaled paints);
//   - then the same five canvas layers composed for display.
// Every frame of both sides ends in the composed canvas. The result is checked: the scenes' first compared frame
// must match the bare frame (mean difference below 1 of 255), an activity's within 24 (its tiles move a few
// pixels where the bare loop paints them in place). Each code must reach 30 frames a second and stay within
// 1.5 times the bare loop's time.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QLinearGradient>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/Clock.h"
#include "common/ClsGSType.h"
#include "common/Random.h"
#include "composer/cImageResizer.h"
#include "drawing/DrawTimers.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "support/Surfaces.h"

namespace {
// Each benchmark runs two iterations of Frames, so its rates come from 80 timed frames on either
// side.
constexpr int W = 1920, H = 1080, PW = 1280, PH = 720, Frames = 40;

QGuiApplication* app()
{
    return benchsupport::offscreenApp();
}

QImage picture()
{
    // A new QImage holds uninitialised memory; the gradient covers the whole rectangle with opaque
    // colour, so no clearing is needed first.
    QImage img(PW, PH, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, PW, PH);
    g.setColorAt(0, QColor(230, 80, 30));
    g.setColorAt(1, QColor(30, 100, 230));
    p.fillRect(img.rect(), g);
    return img;
}

// Three leaf pictures of 120 x 120.
QString leafFolder()
{
    // Static, so the folder and its pictures last until the process ends and later calls return
    // the same path. The lambda below runs once, on the first call.
    static QTemporaryDir dir;
    static ClsGSType kinds;  // picture files are known by their kind
    coffrel::setGsType(&kinds);
    static const bool made = [] {
        for (int i = 0; i < 3; ++i) {
            QImage leaf(120, 120, QImage::Format_ARGB32);
            // The image has to be cleared before drawing, as the ellipse leaves its surroundings
            // untouched and they must stay transparent.
            leaf.fill(Qt::transparent);
            QPainter p(&leaf);
            // The three leaves differ in colour only: (200, 60, 20), (160, 110, 20) and (120, 160,
            // 20).
            p.setBrush(QColor(200 - 40 * i, 60 + 50 * i, 20));
            p.drawEllipse(10, 20, 100, 80);
            leaf.save(dir.path() + QStringLiteral("/leaf%1.png").arg(i));
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

// Frame times for the engine: 16 ms a frame; a rest of a fade or a fill is skipped over, not waited for.
struct BenchClock : coffrel::Clock {
    qint64 ms = 100000;
    // Time stands still between calls of Rig::frame(), the one place that moves ms, so the
    // engine's timing does not depend on how fast the machine is.
    qint64 monotonicMs() const override { return ms; }
};

// One engine on its own canvas, set up for a single scene or activity. The engine is given
// pointers to owner and canvas, so it is declared after them: members are destroyed in reverse
// order, the engine first.
struct Rig {
    BenchClock clock;
    QObject owner;
    ucCanvasModel canvas;
    cImageResizer engine;
    // Scene and activity are chosen last, once the canvas is sized and the picture loaded. Zero
    // stands for none: run() passes zero for one of the two.
    Rig(qint32 scene, qint32 activity)
    {
        // Installed before any engine call, so that the set-up already runs on the bench clock.
        coffrel::setAppClock(&clock);
        canvas.resize(W, H);
        canvas.setBackFillKind(ucCanvasModel::FillColor);
        canvas.setBackFillSource(0x302010);
        canvas.applyBackSettings(false);
        engine.setOwner(&owner);
        engine.setCanvas(&canvas);
        engine.resetMPMToZero();
        engine.setBorderWidth(20);
        engine.init(&canvas, PictureSource(picture()), QStringLiteral("jpg"));
        engine.refresh(false);
        engine.setDoActiveScene(true);
        engine.setBookMarkActiveInPic(0);
        if (scene == 11)
            engine.setBookMarkActiveMultiPicsPath(leafFolder());
        engine.setBookMarkActiveStyle(scene);
        engine.setBookMarkPicActiveStyle(activity);
    }
    // The clock is a member of this object, so the global pointer to it is withdrawn before the
    // members go.
    ~Rig() { coffrel::setAppClock(nullptr); }
    // Makes one engine frame by ticking the render timer by hand; no event loop has to run. A
    // paused scene gets a jump of 2000 ms instead of 16.
    void frame()
    {
        clock.ms += engine.scenePaused() ? 2000 : 16;
        engine.renderTimer()->tick();
    }
};

// Takes the eight bits at shift and scales them to 0..1, then darkens by shade. For example c =
// 0x808080 with shade 0.8 gives 128 / 255 * 0.8, about 0.40.
double ch(qint32 c, int shift, double shade)
{
    return ((c >> shift) & 255) / 255.0 * shade;
}
// Red sits in the lowest byte, the order in which rgb() packs it. Shade darkens the colour only;
// the opacity is a alone.
void source(cairo_t* cr, qint32 c, double a, double shade)
{
    cairo_set_source_rgba(cr, ch(c, 0, shade), ch(c, 8, shade), ch(c, 16, shade), a);
}
// Save and restore bring the former operator back; if CLEAR stayed set, later strokes would erase
// instead of draw.
void clear(cairo_t* c)
{
    cairo_save(c);
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    cairo_paint(c);
    cairo_restore(c);
}
// Stretches the whole surface s over the w x h rectangle at x, y of the current user space, so a
// turn or shift set by the caller still applies. A 1280 x 720 source drawn at 640 x 360 gets a
// scale of 0.5 both ways.
void paintScaled(cairo_t* c, cairo_surface_t* s, double x, double y, double w, double h, cairo_filter_t f, double a)
{
    const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    cairo_save(c);
    cairo_translate(c, x, y);
    cairo_scale(c, w / sw, h / sh);
    cairo_set_source_surface(c, s, 0, 0);
    // Filter and extend belong to the source pattern, so they are set after the source. PAD
    // repeats the edge pixels, which keeps the filter from mixing transparency into the border;
    // the clip then stops the padding from spreading past the rectangle.
    cairo_pattern_set_filter(cairo_get_source(c), f);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_rectangle(c, 0, 0, sw, sh);
    cairo_clip(c);
    cairo_paint_with_alpha(c, a);
    cairo_restore(c);
}
qint32 nearest(double v)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 becomes 2 and
    // 3.5 becomes 4.
    return qint32(std::nearbyint(v));
}
// Parts must lie in 0..255, since nothing is masked and a larger value would spill into the next
// colour. rgb(200, 100, 50) gives 0x3264C8.
qint32 rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// The bare program: five layers (back, base, scene, text, decoration) and the composed output.
struct Bare {
    cairo_surface_t* layer[5];
    cairo_t* cr[5];
    cairo_surface_t* out;
    cairo_surface_t* backdrop = nullptr;
    cairo_surface_t* work = nullptr;
    coffrel::Random rnd;
    // The particle scenes use entries 1 to n and leave entry 0 alone. The ribbon uses entries from
    // 0 and leaves the last one spare.
    std::vector<SceneParticle> parts;
    std::vector<cairo_surface_t*> leaves;

    // Takes over the engine's state at this moment. Layers and particles are copied, so each side
    // then changes its own; the backdrop and the leaves are shared by reference.
    Bare(Rig& r, quint32 seed) : rnd(seed)
    {
        const SurfacePtr src[5] = {r.canvas.layerSurface(ucCanvasModel::BackLayer),
                                   r.canvas.layerSurface(ucCanvasModel::BaseLayer),
                                   r.canvas.layerSurface(ucCanvasModel::SceneLayer),
                                   r.canvas.layerSurface(ucCanvasModel::TextLayer),
                                   r.canvas.layerSurface(ucCanvasModel::DecorationLayer)};
        for (int i = 0; i < 5; ++i) {
            layer[i] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cr[i] = cairo_create(layer[i]);
            src[i]->flush();
            cairo_set_source_surface(cr[i], src[i]->surface(), 0, 0);
            // SOURCE copies the pixels with their alpha as they are. OVER is set again afterwards
            // because strokes and fills must blend with what is there.
            cairo_set_operator(cr[i], CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr[i]);
            cairo_set_operator(cr[i], CAIRO_OPERATOR_OVER);
        }
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        const SceneState& s = r.engine.sceneState();
        // The added reference keeps the surface alive even if the engine lets go of it; the
        // destructor drops it again.
        if (s.backdropSurface)
            backdrop = cairo_surface_reference(s.backdropSurface->surface());
        work = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PW, PH);
        parts = s.particles;
        for (const SurfacePtr& l : s.leafPictures)
            leaves.push_back(cairo_surface_reference(l->surface()));
    }
    ~Bare()
    {
        for (int i = 0; i < 5; ++i) {
            cairo_destroy(cr[i]);
            cairo_surface_destroy(layer[i]);
        }
        cairo_surface_destroy(out);
        if (backdrop)
            cairo_surface_destroy(backdrop);
        cairo_surface_destroy(work);
        for (auto* l : leaves)
            cairo_surface_destroy(l);
    }
    // Takes the next number of the sequence. The order and count of these calls are part of the
    // comparison: one call more or fewer gives every later particle another value than the
    // engine's.
    double r() { return double(rnd.nextFloat()); }
    void compose()
    {
        benchsupport::composeLayers(out, layer, 5);
    }

    // ---- scenes, on the scene layer over the whole canvas
    void scene(qint32 code, int sw, int sh)
    {
        cairo_t* c = cr[2];
        clear(c);
        // Some scenes move the origin to the middle of the canvas; the restore at the end undoes
        // this before the next frame.
        cairo_save(c);
        // With an empty list n is -1 and the particle loops do not run.
        const int n = int(parts.size()) - 1;
        if (code == 2 || code == 3 || code == 6 || code == 7) {
            // Codes 6 and 7 slant the strokes and drift them sideways, 2 and 3 fall straight down.
            // The odd codes use the particle's own colour.
            const bool wind = code >= 6, coloured = code & 1;
            cairo_set_line_width(c, 2.0);
            for (int i = 1; i <= n; ++i) {
                const SceneParticle& p = parts[size_t(i)];
                cairo_set_line_width(c, wind ? 2.0 : p.sizeA);
                // A coloured stroke takes no random number, a plain one takes one for its green
                // part: 0.5 gives 215, or 210 with wind.
                if (coloured)
                    source(c, p.color, 0.9, 0.8);
                else
                    source(c, rgb(210, nearest(r() * (wind ? 20 : 30) + 200), 210), 1, 1);
                cairo_move_to(c, p.x, p.y);
                cairo_line_to(c, p.x + (wind ? 5 : 0), p.y + p.sizeB);
                cairo_stroke(c);
            }
            // Moving waits until all strokes are drawn, because the colours of all particles come
            // before the first move in the random sequence.
            for (int i = 1; i <= n; ++i) {
                SceneParticle& p = parts[size_t(i)];
                // A particle at y = 100 with a random 0.5 goes to 112. One past the bottom takes a
                // second random number for its new place near the top.
                double y = p.y + 2 + r() * 20;
                if (y > sh)
                    y = r() * (wind ? 50 : 20);
                p.y = y;
                if (wind) {
                    double x = p.x + 2 + r() * 12;
                    if (x > sw)
                        x = r() * 50;
                    p.x = x;
                } else if (p.x > sw) {
                    p.x = r() * sw + 1;
                }
            }
        } else if (code == 4 || code == 5 || code == 10) {
            const bool stars = code == 10;
            // Stars fly out from the centre, and raysMove() keeps positions relative to it, so the
            // origin moves there for drawing.
            if (stars)
                cairo_translate(c, sw / 2.0, sh / 2.0);
            cairo_set_line_width(c, stars ? 1.0 : 2.0);
            for (int i = 1; i <= n; ++i) {
                const SceneParticle& p = parts[size_t(i)];
                if (code != 4)
                    source(c, p.color, 0.9, 0.8);
                else
                    source(c, rgb(240, nearest(r() * 30 + 220), 240), 1, 1);
                // For stars p.radius is the distance from the centre, which raysMove() changes, so
                // their size comes from sizeB instead.
                const double rad = stars ? p.sizeB / 2 : p.radius;
                // Ratio of the inner to the outer corners, kept within 0.2 to 0.9. Inner 4 with
                // radius 10 gives 0.4; inner 0 counts as 1, and the resulting 0.1 is raised to
                // 0.2.
                const double k = std::clamp(double(std::max(1, int(p.inner))) / rad, 0.2, 0.9);
                const int pts = std::max(3, int(p.points));
                cairo_new_sub_path(c);
                for (int j = 0; j < pts * 2; ++j) {
                    // Even corners lie on the outer radius, odd ones on the inner, starting
                    // straight up and turned by twist * 0.2 radians. Five points make ten corners,
                    // 36 degrees apart.
                    const double rr = j % 2 == 0 ? rad : rad * k, a = -M_PI / 2 + p.twist * 0.2 + j * M_PI / pts;
                    const double x = p.x + rr * std::cos(a), y = p.y + rr * std::sin(a);
                    j == 0 ? cairo_move_to(c, x, y) : cairo_line_to(c, x, y);
                }
                cairo_close_path(c);
                cairo_fill(c);
            }
            if (stars) {
                raysMove(sw, sh);
            } else {
                for (int i = 1; i <= n; ++i) {
                    SceneParticle& p = parts[size_t(i)];
                    double y = p.y + 2 + r() * 20;
                    if (y > sh)
                        y = r() * 50;
                    p.y = y;
                    // The first random number picks the side, the second the distance: 0.7 then
                    // 0.5 moves 12 to the right, 0.3 then 0.5 moves 18 to the left.
                    double x = r() > 0.5 ? p.x + 2 + r() * 20 : p.x - 3 - r() * 30;
                    if (x < 0)
                        x = r() * sw + 10;
                    p.x = x;
                }
            }
        } else if (code == 9) {
            cairo_translate(c, sw / 2.0, sh / 2.0);
            cairo_set_line_width(c, 1.0);
            for (int i = 1; i <= n; ++i) {
                const SceneParticle& p = parts[size_t(i)];
                // The initialisers run from left to right, so the three random numbers go to red,
                // green and blue in this order.
                const int cr_ = nearest(r() * 255), cg = nearest(r() * 255), cb = nearest(r() * 255);
                source(c, rgb(cr_, cg, cb), 0.8, 1);
                cairo_move_to(c, p.x, p.y);
                cairo_line_to(c, p.x2, p.y2);
                cairo_stroke(c);
            }
            raysMove(sw, sh);
        } else if (code == 11) {
            // Without leaf pictures nothing is drawn, yet the movement below still runs. picIndex
            // must be a valid index into leaves.
            for (int i = 1; i <= n && !leaves.empty(); ++i) {
                SceneParticle& p = parts[size_t(i)];
                cairo_surface_t* leaf = leaves[size_t(p.picIndex)];
                const int lw = cairo_image_surface_get_width(leaf), lh = cairo_image_surface_get_height(leaf);
                const int side = std::max(lw, lh);
                // Each leaf is first turned about the centre of a square of its longer side, then
                // that square is scaled to sizeA x sizeB. Corners that turn out of the square are
                // cut off: a 120 pixel square at 45 degrees would need about 170.
                cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
                cairo_t* tc = cairo_create(t);
                cairo_translate(tc, side / 2.0, side / 2.0);
                cairo_rotate(tc, p.angle);
                paintScaled(tc, leaf, -side / 2.0, -side / 2.0, side, side, CAIRO_FILTER_BILINEAR, 1.0);
                cairo_destroy(tc);
                paintScaled(c, t, p.x, p.y, p.sizeA, p.sizeB, CAIRO_FILTER_BILINEAR, 0.9);
                cairo_surface_destroy(t);
            }
            for (int i = 1; i <= n; ++i) {
                SceneParticle& p = parts[size_t(i)];
                double y = p.y + 6 + r() * 10;
                if (y > sh - p.sizeB / 2)
                    y = r() * 10;
                p.y = y;
                // A leaf starting at 0 passes 6.28312 on its 63rd step, at about 6.3, and begins
                // again at 0.
                p.angle += 0.1;
                if (p.angle > 6.28312)
                    p.angle = 0;
            }
        } else if (code == 15) {
            // The ribbon: a closed smooth curve through its points, filled; then a new ribbon.
            const int m = int(parts.size()) - 1;
            // Wraps the index at both ends, so the curve closes on itself: at(-1) is the last
            // point and at(m) the first. The remainder needs m to be at least 1.
            auto at = [&](int i) { return parts[size_t(((i % m) + m) % m)]; };
            cairo_move_to(c, at(0).x, at(0).y);
            for (int i = 0; i < m; ++i) {
                // A Catmull-Rom curve written as Bezier pieces: each control point lies a sixth of
                // the way along the line between the neighbours' positions, so the curve passes
                // through every point smoothly. With x of 0, 15 and 30 for p0, p1 and p2 the first
                // control x is 15 + 30 / 6 = 20.
                const SceneParticle p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
                cairo_curve_to(c, p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6, p2.x - (p3.x - p1.x) / 6,
                               p2.y - (p3.y - p1.y) / 6, p2.x, p2.y);
            }
            cairo_close_path(c);
            source(c, rgb(nearest(r() * 255), nearest(r() * 255), nearest(r() * 255)), 0.7, 1);
            cairo_fill(c);
            // Half the number of points. A random 0.5 gives 30, so k is 15, and the list gets 31
            // entries, of which the curve uses 30.
            const int k = nearest(r() * 20 + 20) / 2;
            parts.assign(size_t(2 * k) + 1, SceneParticle());
            for (int i = 0; i < k; ++i) {
                parts[size_t(i)].x = r() * 50 + 15.0 * i;
                parts[size_t(i)].y = r() * 40;
            }
            // The way back, from right to left, stored at k to 2k - 1 so that the outline runs on
            // without crossing over. With k = 15, i = 29 fills entry 15 at x from 210 and i = 15
            // fills entry 29 at x from 0.
            for (int i = 2 * k - 1; i >= k; --i) {
                parts[size_t(3 * k - 1 - i)].x = r() * 80 + 15.0 * (i - k);
                parts[size_t(3 * k - 1 - i)].y = r() * 50 + 20;
            }
            // Ends the outline on its first point. The loop above has already filled this entry;
            // its random numbers still count in the sequence.
            parts[size_t(2 * k - 1)] = parts[0];
        }
        cairo_restore(c);
        compose();
    }
    // Moves every particle outwards along its fixed angle, for the rays of scene 9 and the stars
    // of scene 10. Coordinates are relative to the canvas centre, so the caller must have moved
    // the origin there when drawing.
    void raysMove(int sw, int sh)
    {
        const double hw = sw / 2.0, hh = sh / 2.0;
        for (size_t i = 1; i < parts.size(); ++i) {
            SceneParticle& p = parts[i];
            // Sets the inner end at the radius and the outer end sizeB further, and leaves the
            // radius at the outer end. With radius 10, sizeB 20 and a random 0.5 the ray spans
            // 13.5 to 33.5, and the next frame starts from 33.5.
            auto place = [&] {
                p.x = std::cos(p.angle) * p.radius;
                p.y = std::sin(p.angle) * p.radius;
                p.radius += p.sizeB;
                p.x2 = std::cos(p.angle) * p.radius;
                p.y2 = std::sin(p.angle) * p.radius;
            };
            p.radius += 2 + r() * 3;
            place();
            // Once the outer end leaves the canvas the particle starts again near the centre, at
            // the same angle.
            if (!(p.y2 >= -hh && p.y2 <= hh && p.x2 >= -hw && p.x2 <= hw)) {
                p.radius = r() * 6 + 2;
                place();
            }
        }
    }

    // ---- activities, on the picture layer from the backdrop
    void activity(Rig& rig, qint32 code)
    {
        cairo_t* c = cr[1];
        // Replaces the whole layer, so the picture of the frame before is gone; otherwise turned
        // or smaller pictures would pile up on each other.
        if (backdrop) {
            cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(c, backdrop, 0, 0);
            cairo_paint(c);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        }
        // A second context on the same layer takes the shift, turn and clip and is destroyed with
        // them, so cr[1] can copy the next backdrop unturned.
        cairo_t* cc = cairo_create(layer[1]);
        const cImageResizer& e = rig.engine;
        const double bw = e.border()->borderWidth();
        // The picture area is what remains inside the border and one more pixel on each side: with
        // a border of 20 it is 42 smaller than the whole and starts at 21.
        const double Wi = e.currW0() - 2 * bw - 2, Hi = e.currH0() - 2 * bw - 2;
        cairo_surface_t* pic = e.picSurface()->surface();
        // Activities 1 and 2 draw around the origin and so use point 4; the others draw from a
        // corner, point 0, and add the border themselves.
        const int point = code <= 2 ? 4 : 0;
        // The shift comes before the rotation, so the picture turns about the chosen point and not
        // about the canvas corner.
        cairo_translate(cc, e.mcpPosX(point), e.mcpPosY(point));
        cairo_rotate(cc, e.currAngle());
        if (code == 1) {
            // A window of the picture at its own size (a cut copy of it), centred.
            const int pw = cairo_image_surface_get_width(pic), ph = cairo_image_surface_get_height(pic);
            cairo_surface_t* cut = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
            cairo_t* k = cairo_create(cut);
            cairo_set_source_surface(k, pic, 0, 0);
            cairo_paint(k);
            cairo_destroy(k);
            paintScaled(cc, cut, -pw / 2.0, -ph / 2.0, pw, ph, CAIRO_FILTER_BILINEAR, 1);
            cairo_surface_destroy(cut);
        } else if (code == 28 || code == 29) {
            // The whole picture (28) or every tile (29) turned about the top edge, on the work surface.
            cairo_t* wc = cairo_create(work);
            clear(wc);
            const double phase = e.sceneState().activityPhase;
            const auto& clips = e.cSrfOp()->clipList;
            const int pw = cairo_image_surface_get_width(pic), ph = cairo_image_surface_get_height(pic);
            // Turns t by a about the point (cx, 0), with x and y measured from there. A tile at x
            // = 160, 160 wide, turns about 240 on the top edge, so a tile lower down swings
            // further.
            auto turned = [&](cairo_surface_t* t, double x, double y, double w, double h, double cx, double a) {
                cairo_save(wc);
                cairo_translate(wc, cx, 0);
                cairo_rotate(wc, a);
                paintScaled(wc, t, x, y, w, h, CAIRO_FILTER_GOOD, 1);
                cairo_restore(wc);
            };
            if (code == 28) {
                turned(pic, -pw / 2.0, 0, pw, ph, pw / 2.0, phase);
            } else {
                double a = phase;
                for (const ClipInfo& t : clips) {
                    turned(t.srf->surface(), -t.w / 2.0, t.y, t.w, t.h, t.x + t.w / 2.0, a);
                    // Each tile is turned a little more than the one before; the 100th is 0.198
                    // radians ahead of the first.
                    a += 0.002;
                }
            }
            cairo_destroy(wc);
            paintScaled(cc, work, bw + 1, bw + 1, Wi, Hi, CAIRO_FILTER_BILINEAR, 1);
        } else if (code == 2) {
            // Full height but four fifths of the width, centred: from -0.4 Wi to 0.4 Wi.
            paintScaled(cc, pic, -Wi / 2 * 0.8, -Hi / 2, Wi * 0.8, Hi, CAIRO_FILTER_BILINEAR, 1);
        } else if (code == 3 || code == 12 || code == 40 || code == 41) {
            if (code == 12 || code == 40) {
                cairo_rectangle(cc, bw + 1, bw + 1, Wi, Hi);
                source(cc, 0x808080, 0.3, 1);
                cairo_fill(cc);
            }
            paintScaled(cc, pic, bw + 1, bw + 1, Wi, Hi, CAIRO_FILTER_BILINEAR, 1);
            // Dots over the picture. The arc stops at 3.15, just past half a turn, and the fill
            // closes it with a straight line, so each is the lower half of a disc.
            for (int i = 0; code == 3 && i < 175; ++i) {
                source(cc, rgb(200, 100, 50), 0.3, 1);
                cairo_arc(cc, r() * Wi, r() * Hi, 4.5, 0, 3.15);
                cairo_fill(cc);
            }
        } else if (code == 4 || code == 5 || code == 36 || code == 37) {
            // A scaled copy of the picture made every frame, then painted into the picture area.
            const double k = code == 37 ? 1.2 : 1.0;
            const int sw = nearest(Wi * k), sh = nearest(Hi * k);
            // For code 37 this is only a 1 x 1 placeholder; its own step below destroys it and
            // makes a surface of the area's size.
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, code == 37 ? 1 : sw, code == 37 ? 1 : sh);
            if (code != 37) {
                cairo_t* sc = cairo_create(s);
                paintScaled(sc, pic, 0, 0, sw, sh, CAIRO_FILTER_BILINEAR, 1);
                cairo_destroy(sc);
            }
            if (code == 37) {
                // The turned square cut to the area, painted in one go.
                const int side = std::max(sw, sh);
                cairo_surface_destroy(s);
                s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nearest(Wi), nearest(Hi));
                cairo_t* tc = cairo_create(s);
                // Both terms come down to half the area's width and height, so the square is
                // centred. An area of 1000 x 600 gets a square of 1200 about (500, 300), large
                // enough to leave no empty corners after the small turn.
                cairo_translate(tc, side / 2.0 - (side - Wi) / 2, side / 2.0 - (side - Hi) / 2);
                cairo_rotate(tc, 0.03);
                paintScaled(tc, pic, -side / 2.0, -side / 2.0, side, side, CAIRO_FILTER_BILINEAR, 1);
                cairo_destroy(tc);
            }
            if (code == 5) {
                // The arc covers 5 of about 6.28 radians and is closed by a chord, so the clip is
                // a disc with one segment missing. It lasts until cc is destroyed.
                cairo_arc(cc, Wi / 2 + bw, Hi / 2 + bw, Hi / 2, 0, 5);
                cairo_close_path(cc);
                cairo_clip(cc);
            }
            paintScaled(cc, s, bw + 1, bw + 1, Wi, Hi, CAIRO_FILTER_BILINEAR, 1);
            cairo_surface_destroy(s);
        } else {
            // Tiles: every tile of the cut painted at its place on the work surface, the work surface into the
            // picture area.
            cairo_t* wc = cairo_create(work);
            clear(wc);
            const auto& clips = e.cSrfOp()->clipList;
            // Without tiles the whole picture goes onto the work surface, so the final scaled
            // paint still has something to show.
            if (clips.empty()) {
                cairo_set_source_surface(wc, pic, 0, 0);
                cairo_paint(wc);
            }
            // Tile positions are in pixels of the work surface, PW x PH; the scaling to the
            // picture area happens once, in the paint after the loop.
            for (const ClipInfo& t : clips) {
                cairo_set_source_surface(wc, t.srf->surface(), t.x, t.y);
                cairo_pattern_set_filter(cairo_get_source(wc), CAIRO_FILTER_GOOD);
                cairo_paint(wc);
            }
            cairo_destroy(wc);
            paintScaled(cc, work, bw + 1, bw + 1, Wi, Hi, CAIRO_FILTER_BILINEAR, 1);
        }
        cairo_destroy(cc);
        compose();
    }
};

// Counts the benchmarks that broke a limit; main() turns it into the exit status.
int missed = 0;

// Runs one scene or activity: compares a single frame, times both sides, then judges. Exactly one
// of scene and activity is expected to be non-zero, and scene decides which side of each choice is
// taken.
void run(benchmark::State& state, qint32 scene, qint32 activity)
{
    app();
    Rig rig(scene, activity);
    // The compared frame: both sides start from the same particles with the same random sequence.
    const quint32 seed = 77;
    // Fills and the unscrambling show the whole picture once every tile is placed.
    if (activity >= 6 && activity <= 11 && activity != 9 && activity != 10)
        for (int i = 1; i < rig.engine.cSrfOp()->clipSrfsCount(); ++i)
            rig.frame();
    // Made after the warm-up frames and before the compared one, so it copies the layers and
    // particles from which the engine's next frame starts.
    Bare bare(rig, seed);
    coffrel::Random seeded(seed);
    coffrel::setAppRandom(&seeded);
    // Only this engine frame uses the seeded sequence. It runs before the bare one because
    // activity() reads the engine's position, angle, phase and tiles, which must be those of the
    // compared frame.
    rig.frame();
    coffrel::setAppRandom(nullptr);
    const SceneState& s = rig.engine.sceneState();
    if (scene)
        bare.scene(scene, s.sceneWidth, s.sceneHeight);
    else
        bare.activity(rig, activity);
    // Measured before the timed loop, where the two sides no longer share a random sequence and
    // their pictures drift apart.
    const double diff =
        benchsupport::meanDifference(bare.out, rig.canvas.composedSurface()->surface(), 0, 0, W, H);
    const double allowed = scene ? 1.0 : 24.0;

    // The bare frame and the engine's, turn about, frame by frame.
    double engineMs = 0, bareMs = 0;
    // Alternating single frames lets a slow spell of the machine fall on both sides alike. The
    // library's own time covers the two together, so the separate sums feed the counters.
    for (auto _ : state) {
        QElapsedTimer t;
        for (int i = 0; i < Frames; ++i) {
            t.start();
            scene ? bare.scene(scene, s.sceneWidth, s.sceneHeight) : bare.activity(rig, activity);
            bareMs += t.nsecsElapsed() / 1e6;
            t.start();
            rig.frame();
            engineMs += t.nsecsElapsed() / 1e6;
        }
    }
    const double frames = double(state.iterations()) * Frames;
    // 80 frames in 1600 ms of engine time give 50 frames a second.
    const double fps = frames * 1000 / engineMs, bareFps = frames * 1000 / bareMs;
    state.counters["fps"] = fps;
    state.counters["bare_fps"] = bareFps;
    state.counters["ratio"] = engineMs / bareMs;
    state.SetLabel(
        QStringLiteral("engine: row bands on up to %1 threads; bare cairo: one thread; a gain is parallelism")
            .arg(coffrel::spx::bandThreads())
            .toStdString());
    std::printf("%s %d: %.1f fps, bare cairo %.1f fps, ratio %.2f, difference %.2f\n", scene ? "scene" : "activity",
                scene ? scene : activity, fps, bareFps, engineMs / bareMs, diff);
    // The first limit that is broken names the reason, the picture difference before the speed; a
    // null pointer means all three were kept.
    const char* why = diff > allowed              ? "the frame differs from the bare cairo frame"
                      : fps < 30                    ? "under 30 frames a second"
                      : engineMs > 1.5 * bareMs     ? "more than 1.5 times the bare cairo loop"
                                                    : nullptr;
    if (why) {
        // SkipWithError marks the result as failed but does not leave the function or stop the
        // remaining benchmarks.
        ++missed;
        state.SkipWithError(why);
    }
    std::fflush(stdout);
}

// Runs during static initialisation, so all benchmarks are known before main() starts them. The
// lambdas hold the loop variable by value because they are called long after the loop has ended.
const int registered = [] {
    for (qint32 scene : {2, 3, 4, 5, 6, 7, 9, 10, 11, 15})
        benchmark::RegisterBenchmark(("BM_Scene/" + std::to_string(scene)).c_str(),
                                     [scene](benchmark::State& st) { run(st, scene, 0); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    for (qint32 a = 1; a <= 41; ++a)
        if (a != 39 && a != 40)
        benchmark::RegisterBenchmark(("BM_Activity/" + std::to_string(a)).c_str(),
                                     [a](benchmark::State& st) { run(st, 0, a); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    return 0;
}();
}  // namespace

int main(int argc, char** argv)
{
    // The application object is created before any benchmark makes an image or an engine.
    app();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (missed)
        std::printf("%d scenes or activities missed their goal\n", missed);
    // A non-zero status lets a calling script see that a limit was missed.
    return missed ? 1 : 0;
}
