// Every frame style drawn around a 1920 x 1080 picture by the frame layer (getBorderSrf), beside a bare cairo
// program making the same paints: the same surfaces, band path, sources, strips, inner line and picture paint
// at the same filter. Before timing, each style's result is checked against the bare one (the whole frame for
// the styles without random colours, the picture inside the frame for all).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "drawing/pixels/SurfaceBands.h"
#include "support/Compare.h"
#include "support/Surfaces.h"

#include "composer/CExtPicSrf.h"
#include "drawing/DrawingHooks.h"

namespace {
// Draws one framed picture twice, with the layer under test and with plain cairo calls, compares
// the pixels, then times the two in turn. The shared inputs are built once, on first use, and feed
// both sides, so the colours, tile and frame file match wherever the style takes them from its
// source. The layer is set up once per benchmark and reused for its turns, while the bare side
// builds its surface afresh on every call and hands it to the caller to destroy. The check has to
// run first: it also fills the caches that the timed calls then find ready.
constexpr int PW = 1920, PH = 1080, BW = 25;
// The band's 25 pixels and 2 for the inner line are added on both sides: W = 1920 + 54 = 1974 and
// H = 1080 + 54 = 1134. The picture then fits inside the usual frame without scaling.
constexpr int W = PW + 2 * (BW + 2), H = PH + 2 * (BW + 2);
const int kStyles[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

QByteArray png(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The record hook keeps this object's address, so it must stay where it was built and live as long
// as frames are drawn; the static in inputs() gives it both.
struct Inputs {
    QTemporaryDir dir;
    SurfacePtr picture, pattern;
    QByteArray tile;
    QString frameFile;
    Inputs()
    {
        QImage p(PW, PH, QImage::Format_RGB32);
        for (int y = 0; y < PH; ++y)
            for (int x = 0; x < PW; ++x)
                p.setPixel(x, y, qRgb(x * 255 / PW, y * 255 / PH, ((x / 32 + y / 32) & 1) * 180));
        picture = cCairoSurface::fromImage(p);
        QImage t(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                t.setPixel(x, y, qRgb(200, (x * 4) & 255, (y * 4) & 255));
        tile = png(t);
        pattern = cCairoSurface::fromBytes(tile);
        // A brown frame around a white opening at columns 120 to 679 and rows 90 to 509. The
        // fractions of 800 and 600 in bareFrame for styles 6 and 21 depend on these bounds, so
        // change them together.
        QImage f(800, 600, QImage::Format_RGB32);
        f.fill(QColor(70, 40, 20));
        for (int y = 90; y < 510; ++y)
            for (int x = 120; x < 680; ++x)
                f.setPixel(x, y, qRgb(255, 255, 255));
        frameFile = dir.path() + QStringLiteral("/frame.bmp");
        f.save(frameFile, "BMP");
        // Whatever id is asked for, the record holds the same tile, so the bare side can paint
        // that tile without knowing which record the layer chose.
        coffrel::drawingHooks().readSkinRecord = [this](qint32 id) -> std::optional<coffrel::SkinRecord> {
            return coffrel::SkinRecord{id == 0 ? 1 : id, tile, QStringLiteral("png")};
        };
    }
};

Inputs& inputs()
{
    static Inputs in;
    return in;
}

// Calls inputs() first, so the record hook is in place before the layer exists. Styles with no
// branch here, such as 3, 16 to 20, 22 and 23, get no source of their own.
std::unique_ptr<CExtPicSrf> layerFor(int style)
{
    Inputs& in = inputs();
    auto l = std::make_unique<CExtPicSrf>();
    l->setIsBorder(true);
    l->setBorderWidth(BW);
    l->setWidth(W);
    l->setHeight(H);
    // Colours hold red in the low byte, as rgb() unpacks them: 0x0000FF is red, 0x00FFFF yellow
    // and 0xFF0000 blue. The bare strips use the same three as their main stops.
    l->setGradientColor({0x0000FF, 0x00FFFF, 0xFF0000});
    if (style == 4 || style == 9 || style == 10)
        l->setPicSrc(FrameSource(qint32(0x2080E0)));
    else if (style >= 12 && style <= 15)
        l->setPicSrc(FrameSource(QVector<qint32>{0x0000FF, 0x00FFFF, 0xFF0000}));
    else if (style == 5)
        l->setPicSrc(FrameSource(qint32(4)));
    else if (style == 6 || style == 21)
        l->setPicSrc(FrameSource(in.frameFile));
    else if (style == 7 || style == 8)
        l->setPicSrc(FrameSource(in.pattern));
    else if (style == 11) {
        l->setCurveMode(0);
        l->setBorderFillType(1);
        l->setColor(0x2080E0);
    }
    l->setStyle(style);
    // The size is set again after the style, so the layer ends at W x H even if choosing a style
    // changes it.
    l->setWidth(W);
    l->setHeight(H);
    return l;
}

// ---- the bare cairo program ----------------------------------------------------------------------------------
void rgb(cairo_t* c, qint32 colour, double a)
{
    cairo_set_source_rgba(c, (colour & 255) / 255.0, ((colour >> 8) & 255) / 255.0, ((colour >> 16) & 255) / 255.0, a);
}

void stop(cairo_pattern_t* p, double at, qint32 colour, double a)
{
    cairo_pattern_add_color_stop_rgba(p, at, (colour & 255) / 255.0, ((colour >> 8) & 255) / 255.0,
                                      ((colour >> 16) & 255) / 255.0, a);
}

// Scales the surface so that its sw x sh rectangle covers w x h; style 3, for example, stretches
// the picture by 1974 / 1920 = 1.028 across and 1134 / 1080 = 1.05 down. The caller's current path
// is lost, since cairo_save does not keep it.
void paintInto(cairo_t* c, cairo_surface_t* s, double x, double y, double w, double h)
{
    const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    cairo_save(c);
    cairo_translate(c, x, y);
    cairo_scale(c, w / sw, h / sh);
    cairo_set_source_surface(c, s, 0, 0);
    // Filter and extend belong to the source pattern, so they must follow
    // cairo_set_source_surface, which makes a new one. PAD keeps the edge pixels from blending
    // with transparency outside the surface.
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_new_path(c);
    cairo_rectangle(c, 0, 0, sw, sh);
    cairo_fill(c);
    cairo_restore(c);
}

// Lays the path along the middle of the band, 12.5 pixels in, so that a stroke 25 wide covers
// exactly 0 to 25 from the edge. Path and line width stay set on the context; the caller only
// chooses a source and strokes.
void bandPath(cairo_t* c)
{
    const double x = BW / 2.0, y = BW / 2.0, w = W - BW, h = H - BW, r = BW / 4.0;
    cairo_new_sub_path(c);
    cairo_move_to(c, x + r, y);
    cairo_line_to(c, x + w - r, y);
    cairo_arc(c, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_line_to(c, x + w, y + h - r);
    cairo_arc(c, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_line_to(c, x + r, y + h);
    cairo_arc(c, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_line_to(c, x, y + r);
    cairo_arc(c, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(c);
    cairo_set_line_width(c, BW);
}

// The line runs at 26 and is 2 wide, covering 25 to 27, just between the band and the picture,
// which starts at 27 and measures 1920 x 1080. The path must be empty on entry, or the stroke
// would draw what is left in it too.
void innerAndPicture(cairo_t* c, cairo_surface_t* pic, double alpha)
{
    cairo_rectangle(c, BW + 1, BW + 1, W - 2.0 * BW - 2, H - 2.0 * BW - 2);
    cairo_set_source_rgba(c, 0, 0, 0, alpha);
    cairo_set_line_width(c, 2);
    cairo_stroke(c);
    paintInto(c, pic, BW + 2, BW + 2, W - 2 * (BW + 2), H - 2 * (BW + 2));
}

// The gradient's axis leans by 2 pixels, which matters on long thin strips. With across on 25 x
// 1134 the position is (25x + 2y) / 629, so it reaches 3.6 at the bottom left: with repeat the
// colours run through about 3.6 times as slanted bands, without it the last colour would fill the
// rest. The caller owns the surface.
cairo_surface_t* linearStrip(int w, int h, bool five, bool across, bool repeat)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    cairo_pattern_t* p = across ? cairo_pattern_create_linear(0, 0, w, 2) : cairo_pattern_create_linear(0, 0, 2, h);
    stop(p, 0, 0x0000FF, 1);
    if (five)
        stop(p, 0.25, 0x808080, 0.95);
    stop(p, 0.5, 0x00FFFF, 0.98);
    if (five)
        stop(p, 0.75, 0x404040, 0.95);
    stop(p, 1, 0xFF0000, 1);
    if (repeat)
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BEST);
    cairo_rectangle(c, 0, 0, w, h);
    cairo_set_source(c, p);
    cairo_fill(c);
    cairo_pattern_destroy(p);
    cairo_destroy(c);
    return s;
}

cairo_surface_t* radialStrip(int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    // The radius of 0.7 times the longer side exceeds half the strip's diagonal (794 against 567
    // for 25 x 1134), so the circle covers the whole strip. The stops run from this outer circle
    // inwards to a small one set off towards the lower right.
    const double cx = w / 2.0, cy = h / 2.0, r = 0.7 * std::max(w, h);
    cairo_new_sub_path(c);
    cairo_arc(c, cx, cy, r, 0, 2 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r, cx + 0.35 * r, cy + 0.35 * r, 0.15 * r);
    stop(p, 0, 0x0000FF, 1);
    stop(p, 0.25, 0x808080, 0.95);
    stop(p, 0.5, 0x00FFFF, 0.9);
    stop(p, 0.75, 0x404040, 0.95);
    stop(p, 1, 0xFF0000, 1);
    cairo_set_source(c, p);
    cairo_fill(c);
    cairo_pattern_destroy(p);
    cairo_destroy(c);
    return s;
}

void paintAt(cairo_t* c, cairo_surface_t* s, double x, double y)
{
    paintInto(c, s, x, y, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
}

// Moves the origin to the wanted centre, rotates, then paints the strip centred on it. A 25 x 1974
// strip turned by 90 degrees about (987, 12.5) thus fills the top 25 rows exactly.
void turned(cairo_t* c, cairo_surface_t* s, double x, double y, double deg)
{
    cairo_save(c);
    cairo_translate(c, x, y);
    cairo_rotate(c, deg * M_PI / 180);
    paintAt(c, s, -cairo_image_surface_get_width(s) / 2.0, -cairo_image_surface_get_height(s) / 2.0);
    cairo_restore(c);
}

// Returns a new surface that the caller must destroy. It is W x H, except for style 11, whose
// round frame needs a W x W square.
cairo_surface_t* bareFrame(int style, cairo_surface_t* pic)
{
    Inputs& in = inputs();
    const bool square = style == 11;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, square ? W : W, square ? W : H);
    cairo_t* c = cairo_create(out);
    switch (style) {
        case 3:
            paintInto(c, pic, 0, 0, W, H);
            break;
        case 4:
        case 22:
            bandPath(c);
            rgb(c, 0x2080E0, 1);
            cairo_stroke(c);
            innerAndPicture(c, pic, 0.95);
            break;
        case 5:
        case 7:
        case 8:
        case 18: {
            // The reference keeps the cairo surface alive after the temporary from fromBytes is
            // gone, and lets one destroy below serve both cases. Style 18 decodes the tile on
            // every call, so that decoding counts in its time.
            cairo_surface_t* t = style == 18 ? cairo_surface_reference(cCairoSurface::fromBytes(in.tile)->surface())
                                             : cairo_surface_reference(in.pattern->surface());
            bandPath(c);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(t);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_set_source(c, p);
            cairo_stroke(c);
            cairo_pattern_destroy(p);
            cairo_surface_destroy(t);
            innerAndPicture(c, pic, style == 8 ? 0.88 : 0.9);
            break;
        }
        case 6:
        case 21: {
            // Loaded on the first call and kept. The check before timing makes that call, so the
            // file's reading stays out of the measured turns.
            static SurfacePtr framePic = modCairo::loadPictureSurface(PictureSource(in.frameFile));
            cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cairo_t* m = cairo_create(mask);
            paintInto(m, framePic->surface(), 0, 0, W, H);
            cairo_destroy(m);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(mask);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
            cairo_rectangle(c, 0, 0, W, H);
            cairo_set_source(c, p);
            cairo_fill(c);
            cairo_pattern_destroy(p);
            cairo_surface_destroy(mask);
            // The opening's edges scaled from 800 x 600 to W x H: left 293.6, top 168.2, right
            // 1677.9, bottom 963.9. The 2-pixel line covers the first 2 pixels inside them and the
            // picture begins right after, at 295.6, 170.2, with 1381.3 x 792.7.
            const double l = 119.0 / 800 * W, t = 89.0 / 600 * H, r = 680.0 / 800 * W, b = 510.0 / 600 * H;
            const double ww = r - l + 1 - 4, hh = b - t + 1 - 4;
            cairo_rectangle(c, l + 1, t + 1, ww + 2, hh + 2);
            cairo_set_line_width(c, 2);
            rgb(c, 0x787878, 0.7);
            cairo_stroke(c);
            paintInto(c, pic, l + 2, t + 2, ww, hh);
            break;
        }
        case 9:
        case 10: {
            bandPath(c);
            cairo_save(c);
            double px = 0, py = -0.99 * BW;
            const double R = 0.99 * BW;
            // Six strokes of the same path, the gradient's direction turned by 60 degrees each
            // time: (0, -24.75), then (21.4, -12.4) and so on. The first stop's alpha of 0.9 lets
            // earlier strokes show through, and REFLECT carries the short gradient over the whole
            // band.
            for (int i = 0; i < 6; ++i) {
                cairo_pattern_t* p = style == 10 ? cairo_pattern_create_radial(0, 0, R / 4, px, py, R)
                                                 : cairo_pattern_create_linear(0, 0, px, py);
                stop(p, 0, 0x2080E0, 0.9);
                stop(p, 1, 0x10A0F0 * (i + 1), 1);
                cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
                cairo_set_source(c, p);
                cairo_stroke_preserve(c);
                cairo_pattern_destroy(p);
                // Both new coordinates need the old px, so it is replaced only after py has been
                // computed.
                const double a = 2 * M_PI / 6, nx = px * std::cos(a) - py * std::sin(a);
                py = px * std::sin(a) + py * std::cos(a);
                px = nx;
            }
            cairo_restore(c);
            // The strokes above preserved the band path and cairo_restore does not drop it;
            // without this the inner line's stroke would run along the band again.
            cairo_new_path(c);
            innerAndPicture(c, pic, 0.96);
            break;
        }
        case 11: {
            cairo_surface_t* fill = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, BW, BW);
            cairo_t* f = cairo_create(fill);
            rgb(f, 0x2080E0, 1);
            cairo_paint(f);
            cairo_destroy(f);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(fill);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            // The ring's middle lies at 987 - 25 = 962, so its band spans 949.5 to 974.5, and the
            // dark line follows its inner edge at 949.5.
            const double r1 = W / 2.0 - BW;
            cairo_translate(c, W / 2.0, W / 2.0);
            cairo_new_sub_path(c);
            cairo_arc(c, 0, 0, r1, 0, 2 * M_PI);
            cairo_set_line_width(c, BW);
            cairo_set_source(c, p);
            cairo_stroke(c);
            cairo_new_sub_path(c);
            cairo_arc(c, 0, 0, r1 - BW / 2.0, 0, 2 * M_PI);
            cairo_set_line_width(c, 2);
            rgb(c, 0x0A0A0A, 0.95);
            cairo_stroke_preserve(c);
            // The circle's path is already fixed in place, so this moves only the source set next
            // and centres the picture in the ring. The picture is 1080 high and the circle about
            // 1899 across, so REPEAT fills the space above and below.
            cairo_translate(c, -PW / 2.0, -PH / 2.0);
            cairo_pattern_t* pp = cairo_pattern_create_for_surface(pic);
            cairo_pattern_set_extend(pp, CAIRO_EXTEND_REPEAT);
            cairo_set_source(c, pp);
            cairo_fill(c);
            cairo_pattern_destroy(pp);
            cairo_pattern_destroy(p);
            cairo_surface_destroy(fill);
            break;
        }
        case 12:
        case 13:
        case 14:
        case 17:
        case 19:
        case 20: {
            const bool italic = style == 14 || style == 20, arc = style == 13 || style == 19;
            // Slanted strips (14, 20) repeat their colours, radial ones (13, 19) have their own
            // gradient, and the others (12, 17) run once along the strip's length.
            cairo_surface_t* V = arc ? radialStrip(BW, H) : linearStrip(BW, H, true, italic && H > 2 * BW, italic);
            cairo_surface_t* Hs = arc ? radialStrip(BW, W)
                                      : italic ? linearStrip(W, BW, true, false, true) : linearStrip(BW, W, true, false, false);
            if (italic) {
                paintAt(c, V, W - BW, 0);
                paintAt(c, V, 0, 0);
                paintAt(c, Hs, 0, 0);
                paintAt(c, Hs, 0, H - BW);
            } else {
                // For the linear strips, these turns make neighbours meet in the same colour: the
                // first stop falls at the top right and bottom left corners, the last at the other
                // two. The horizontal strips come later and cover the corner squares.
                paintAt(c, V, W - BW, 0);
                turned(c, V, BW / 2.0, H / 2.0, 180);
                turned(c, Hs, W / 2.0, BW / 2.0, 90);
                turned(c, Hs, W / 2.0, H - BW / 2.0, 270);
            }
            cairo_surface_destroy(V);
            cairo_surface_destroy(Hs);
            innerAndPicture(c, pic, 0.96);
            break;
        }
        case 15:
        case 16: {
            // The strip is 1972 x 12 and its gradient repeats every 74 pixels across, leaning with
            // y. Tiled over the curtain it starts again every 12 rows, and the band's stroke then
            // shows only the curtain's edge.
            cairo_surface_t* strip = linearStrip(W - 2, BW / 2, false, false, true);
            cairo_surface_t* curtain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cairo_t* cc = cairo_create(curtain);
            cairo_pattern_t* sp = cairo_pattern_create_for_surface(strip);
            cairo_pattern_set_extend(sp, CAIRO_EXTEND_REPEAT);
            cairo_rectangle(cc, 0, 0, W, H);
            cairo_set_source(cc, sp);
            cairo_fill(cc);
            cairo_destroy(cc);
            cairo_pattern_destroy(sp);
            bandPath(c);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(curtain);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_set_source(c, p);
            cairo_stroke(c);
            cairo_pattern_destroy(p);
            cairo_surface_destroy(curtain);
            cairo_surface_destroy(strip);
            innerAndPicture(c, pic, 0.96);
            break;
        }
        // Only style 23 comes here: its surface stays transparent, and the whole-frame check holds
        // the layer to that.
        default:
            break;
    }
    cairo_destroy(c);
    cairo_surface_flush(out);
    return out;
}

// True for 3 to 8, 11, 15, 21 and 23. A style left out has only its inside compared, so a
// difference in its band goes unnoticed.
bool deterministic(int style)
{
    return style != 12 && style != 13 && style != 14 && (style < 16 || style > 20) && style != 22 && style != 9 &&
           style != 10;
}

void BM_FrameStyle(benchmark::State& state)
{
    const int style = int(state.range(0));
    auto layer = layerFor(style);
    const SurfacePtr& pic = inputs().picture;
    // The check: the same picture inside the frame for every style, the whole frame where no colour is random.
    {
        SurfacePtr mine = layer->getBorderSrf(pic, W, H, 0, false);
        cairo_surface_t* bare = bareFrame(style, pic->surface());
        using benchsupport::meanDifference;
        // Styles 6, 11, 21 and 23 do not place the picture at the usual spot, so they are left to
        // the whole-frame check, which covers all four. For the rest the area starts at 29, 2
        // pixels within the picture, keeping its edge out of the mean.
        const double inside = style == 23 || style == 6 || style == 21 || style == 11
                                  ? 0
                                  : meanDifference(mine->surface(), bare, BW + 4, BW + 4, W - BW - 4, H - BW - 4);
        // For style 11 this covers the upper H rows of the square only.
        const double whole = deterministic(style) ? meanDifference(mine->surface(), bare, 0, 0, W, H) : 0;
        cairo_surface_destroy(bare);
        state.counters["diff_inside"] = inside;
        state.counters["diff_whole"] = whole;
        if (inside > 0.5 || whole > 2.0) {
            state.SkipWithError("the framed picture differs from the bare paints");
            return;
        }
    }
    // The bare paints and the frame layer, turn about.
    benchpair::turnAbout(
        state, QStringLiteral("frame%1").arg(style),
        [&](benchpair::Lap& lap) {
            lap.start();
            cairo_surface_t* s = bareFrame(style, pic->surface());
            lap.stop();
            benchmark::DoNotOptimize(s);
            // Freed after the lap has stopped, so the bare side's time leaves out releasing the
            // result; the layer's surface likewise goes at the end of its own turn.
            cairo_surface_destroy(s);
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            SurfacePtr s = layer->getBorderSrf(pic, W, H, 0, false);
            lap.stop();
            benchmark::DoNotOptimize(s);
        });
    benchpair::gainIsParallelism(state, coffrel::spx::bandThreads());
}

// Gives each style its own benchmark row; the number comes back as state.range(0).
void styles(benchmark::internal::Benchmark* b)
{
    for (int s : kStyles)
        b->Arg(s);
}
BENCHMARK(BM_FrameStyle)->Apply(styles)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
}  // namespace
