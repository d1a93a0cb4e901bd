// The pixel engine's drawing members: surface zoom, art text, overlay curves, palettes,
// the colour cube and the colour census.
#include <pango/pangocairo.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "common/Random.h"
#include "drawing/PictureReader.h"
#include "drawing/SurfaceLimit.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

using namespace coffrel::spx;

namespace {
constexpr double kTwoPi = 6.28318530717959;

// The colour is packed with red in the lowest byte, then green, then blue: 0x0000FF is pure red
// and 0xFF0000 pure blue. Pixel words in an ARGB32 surface run the other way, so the two forms
// can't be exchanged without swapping red and blue.
void setOle(cairo_t* cc, int32_t clr, double alpha)
{
    cairo_set_source_rgba(cc, (clr & 255) / 255.0, ((clr >> 8) & 255) / 255.0, ((clr >> 16) & 255) / 255.0, alpha);
}

// A ramp of n evenly spaced stops from colour 1 at alpha 1 to colour 2 at alpha 2 (colours as OLE values).
void addRamp(cairo_pattern_t* p, int32_t c1, int32_t c2, double a1, double a2, int n)
{
    // At least two stops, since the step below divides by n - 1.
    n = std::max(2, n);
    for (int i = 0; i < n; ++i) {
        // With n = 5 the stops sit at 0, 0.25, 0.5, 0.75 and 1; the first has exactly c1 and a1,
        // the last exactly c2 and a2. Colour and alpha are blended separately, because cairo takes
        // stop colours that are not premultiplied.
        const double t = double(i) / (n - 1);
        auto ch = [t](int32_t c1, int32_t c2, int sh) {
            return (((c1 >> sh) & 255) * (1 - t) + ((c2 >> sh) & 255) * t) / 255.0;
        };
        cairo_pattern_add_color_stop_rgba(p, t, ch(c1, c2, 0), ch(c1, c2, 8), ch(c1, c2, 16), a1 * (1 - t) + a2 * t);
    }
}

// Packs in the order setOle unpacks: rgb(2, 220, 66) is 2 + 56320 + 4325376 = 4381698. Each part
// has to lie in 0 to 255, or it carries into the next channel.
int32_t rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// W and H are written only on success, so a caller's starting values survive a surface that can't
// be bound.
bool surfaceSize(cairo_surface_t* s, int& W, int& H)
{
    Bound b(s, false);
    if (!b)
        return false;
    W = b.w(), H = b.h();
    return true;
}

// Copies a Qt image into a new cairo surface, or gives null for a null image or a failed
// allocation. The conversion comes first because cairo's ARGB32 holds premultiplied colour in
// native 32-bit words, the same layout as Format_ARGB32_Premultiplied, so whole rows can then be
// copied as bytes.
SurfacePtr imageToSurface(const QImage& src)
{
    if (src.isNull())
        return nullptr;
    const QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t* s = coffrel::allocateImageSurface(img.width(), img.height());
    if (!s)
        return nullptr;
    // Direct writes to the pixels must sit between a flush and a mark_dirty, so that cairo neither
    // writes late over them nor keeps using stale contents.
    cairo_surface_flush(s);
    uint8_t* d = cairo_image_surface_get_data(s);
    const int st = cairo_image_surface_get_stride(s);
    // Row by row, since the two images may pad their rows to different strides.
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(d + ptrdiff_t(y) * st, img.constScanLine(y), 4 * size_t(img.width()));
    cairo_surface_mark_dirty(s);
    return adoptSurface(s);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Surface zoom

SurfacePtr cSurfaceProcess::er_ZoomSrf(const SurfacePtr& tsrf, int32_t OutPutWidth, int32_t OutputHeight)
{
    // Scales in two passes: rows first, into a buffer as wide as the source and as high as the
    // output, then columns from that buffer into the result. A source that can't be bound, a
    // negative size or a failed allocation gives null.
    Bound src(tsrf, false);
    if (!src || OutPutWidth < 0 || OutputHeight < 0)
        return nullptr;
    const int W = src.w(), H = src.h(), OW = OutPutWidth, OH = OutputHeight;
    SurfacePtr result = adoptSurface(coffrel::allocateImageSurface(OW, OH));
    if (!result)
        return nullptr;
    cairo_surface_t* out = result->surface();
    // With nothing to read or nothing to fill, the surface goes back as it was allocated. This
    // also keeps H - 2 and the row reads below from running on an empty source.
    if (OW == 0 || OH == 0 || W == 0 || H == 0)
        return result;
    Bound dst(out, false);
    if (!dst)
        return result;
    // Premultiplied pixels interpolate correctly as they stand; all four bytes are carried.
    std::vector<uint8_t> buf(size_t(W) * OH * 4, 0);  // (row, column, channel)
    auto B = [&](int row, int col) { return &buf[(size_t(row) * W + col) * 4]; };

    // One pass of piecewise-linear interpolation: n samples spread over m places (0 and m - 1 included).
    auto pass = [](int n, int m, auto&& sample, auto&& put) {
        // One sample has no neighbour to blend with, and n - 1 would be a zero divisor below, so
        // it is repeated over all m places.
        if (n == 1) {
            uint8_t s[4];
            sample(0, s);
            for (int i = 0; i < m; ++i)
                put(i, s);
            return;
        }
        // sv is the distance in output places between neighbouring samples. For n = 2, m = 4 it is
        // 3 and iv is 1/4, so samples 0 and 100 give 0, 25, 50, 100: two ramp steps of 25, then
        // the last sample. The floor is at least 1, so iv never divides by zero, even for m = 1.
        const float sv = static_cast<float>(m - 1) / static_cast<float>(n - 1);
        const float iv = 1.0f / std::floor(sv + 1.0f);
        uint8_t cur[4], nxt[4];
        sample(0, cur);
        float pos = 0.0f;
        // When shrinking, several samples round to the same place and the later one overwrites the
        // earlier. With n = 7, m = 3, sv is 1/3 and the places end up holding samples 1, 4 and 6,
        // counted from 0.
        for (int j = 0; j <= n - 2; ++j) {
            const int k = static_cast<int>(nearest(pos));
            pos = pos + sv;
            const int end = static_cast<int>(nearest(pos));
            // The float position is summed step by step and may drift past the end, so the place
            // is held within m - 1.
            put(std::min(k, m - 1), cur);
            sample(j + 1, nxt);
            // Places are filled between k and end only when they lie more than one apart;
            // otherwise the next sample lands right beside this one or on top of it.
            if (end - k > 1) {
                float acc[4] = {0, 0, 0, 0};
                float d[4];
                for (int c = 0; c < 4; ++c)
                    d[c] = iv * float(int(nxt[c]) - int(cur[c]));
                for (int i = k + 1; i <= end - 1 && i < m; ++i) {
                    uint8_t v[4];
                    for (int c = 0; c < 4; ++c) {
                        // The running difference stays unrounded and is added to the untouched
                        // sample; only the stored byte is rounded and capped, so rounding errors
                        // don't pile up along the ramp.
                        acc[c] = acc[c] + d[c];
                        v[c] = static_cast<uint8_t>(cap255(nearest(double(cur[c]) + double(acc[c]))));
                    }
                    put(i, v);
                }
            }
            std::memcpy(cur, nxt, 4);
        }
        // After the loop cur holds the last sample. Writing it here puts it exactly on the last
        // place, whatever the rounding of pos did.
        put(m - 1, cur);
    };

    // Vertical pass, row by row: the segment rows depend only on the source row, so every column is
    // carried at once with its own ramp accumulators.
    {
        // A row is treated as rb separate bytes, so acc and d hold one ramp for each channel of
        // each column.
        const size_t rb = 4 * size_t(W);
        auto putRow = [&](int i, const uint8_t* v) { std::memcpy(B(i, 0), v, rb); };
        if (H == 1) {
            for (int i = 0; i < OH; ++i)
                putRow(i, src.row(0));
        } else {
            // The same spacing and ramp as in pass, with H source rows spread over OH output rows;
            // a change to the arithmetic in one place has to be made in the other, or the two
            // directions will scale differently.
            const float sv = static_cast<float>(OH - 1) / static_cast<float>(H - 1);
            const float iv = 1.0f / std::floor(sv + 1.0f);
            std::vector<float> acc(rb), d(rb);
            std::vector<uint8_t> v(rb);
            float pos = 0.0f;
            for (int j = 0; j <= H - 2; ++j) {
                const int k = static_cast<int>(nearest(pos));
                pos = pos + sv;
                const int end = static_cast<int>(nearest(pos));
                const uint8_t* cur = src.row(j);
                const uint8_t* nxt = src.row(j + 1);
                putRow(std::min(k, OH - 1), cur);
                if (end - k > 1) {
                    for (size_t c = 0; c < rb; ++c)
                        acc[c] = 0.0f, d[c] = iv * float(int(nxt[c]) - int(cur[c]));
                    for (int i = k + 1; i <= end - 1 && i < OH; ++i) {
                        for (size_t c = 0; c < rb; ++c) {
                            acc[c] = acc[c] + d[c];
                            v[c] = static_cast<uint8_t>(cap255(nearest(double(cur[c]) + double(acc[c]))));
                        }
                        putRow(i, v.data());
                    }
                }
            }
            // Pins the last source row to the last output row, as the final put does in the
            // horizontal pass.
            putRow(OH - 1, src.row(H - 1));
        }
    }
    for (int i = 0; i < OH; ++i) {
        uint8_t* row = dst.row(i);
        pass(
            W, OW, [&](int j, uint8_t* s) { std::memcpy(s, B(i, j), 4); },
            [&](int k, const uint8_t* v) {
                uint8_t* p = row + 4 * k;
                // Alpha is stored first and then caps the colours, since a premultiplied colour
                // may not exceed its alpha: a colour of 101 beside an alpha of 100 is stored as
                // 100. Index 3 is alpha because the ARGB32 word lies in memory as blue, green,
                // red, alpha on a little-endian machine.
                p[3] = v[3];
                for (int c = 0; c < 3; ++c)
                    p[c] = std::min(v[c], v[3]);
            });
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Art text

void cSurfaceProcess::setFillLoader(std::function<SurfacePtr(const QVariant&)> loader)
{
    // Once set, the loader replaces loadFill's own decoding completely; setting an empty function
    // brings that decoding back.
    m_fillLoader = std::move(loader);
}

// Turns a variant into a fill picture: an image is taken as it is, a byte array is decoded, and a
// string is read as the path of an existing file. Null means no fill, which fillArtPath paints as
// solid green.
SurfacePtr cSurfaceProcess::loadFill(const QVariant& src)
{
    // The loader's answer is final: a null from it is not followed by an attempt to decode here,
    // and the minimum size below isn't applied to its result.
    if (m_fillLoader)
        return m_fillLoader(src);
    if (!src.isValid() || src.isNull())
        return nullptr;
    QImage img;
    // The type test keeps this branch to variants that really hold a QImage, as canConvert alone
    // also accepts types that Qt can turn into one.
    if (src.canConvert<QImage>() && src.typeId() == QMetaType::QImage)
        img = src.value<QImage>();
    else if (src.typeId() == QMetaType::QByteArray)
        img = coffrel::PictureReader(src.toByteArray()).read();
    else if (src.typeId() == QMetaType::QString && QFile::exists(src.toString()))
        img = coffrel::PictureReader(src.toString()).read();
    // Also catches an unreadable or unsupported source, which leaves img null. Either side under 5
    // is enough to refuse it, so a 4 by 200 strip gives no fill.
    if (img.isNull() || img.width() < 5 || img.height() < 5)
        return nullptr;
    return imageToSurface(img);
}

namespace {
// A line that can be asked for the point at a given distance along it. The three vectors have
// equal length, and s starts at 0 and never falls, which the binary search in at() relies on;
// points should therefore come in through add().
struct Polyline {
    std::vector<double> x, y, s;  // points and running length
    double length() const { return s.empty() ? 0.0 : s.back(); }
    // The points (0, 0), (3, 4), (3, 10) give running lengths 0, 5, 11.
    void add(double px, double py)
    {
        if (!x.empty()) {
            const double d = std::hypot(px - x.back(), py - y.back());
            s.push_back(s.back() + d);
        } else {
            s.push_back(0.0);
        }
        x.push_back(px), y.push_back(py);
    }
    // Point at distance t along the line and the unit normal there.
    void at(double t, double& px, double& py, double& nx, double& ny) const
    {
        // Fewer than two points have no direction, so the normal falls back to (0, 1), as for a
        // level line running right.
        if (x.size() < 2) {
            px = x.empty() ? 0 : x[0], py = y.empty() ? 0 : y[0], nx = 0, ny = 1;
            return;
        }
        // Finds the segment holding t. With lengths 0, 5, 11 and t = 8 the search gives i = 2. The
        // clamp keeps i and i - 1 both valid; a t before the start or past the end is then
        // extended straight along the first or last segment.
        size_t i = std::upper_bound(s.begin(), s.end(), t) - s.begin();
        i = std::clamp<size_t>(i, 1, x.size() - 1);
        // A repeated point makes a segment with no length and no direction, so step on to one that
        // has them, stopping at the last.
        while (i < x.size() - 1 && s[i] == s[i - 1])
            ++i;
        const double seg = s[i] - s[i - 1];
        const double dx = x[i] - x[i - 1], dy = y[i] - y[i - 1];
        // Continuing with (0, 0), (3, 4), (3, 10) and t = 8: u = (8 - 5) / 6 = 0.5, so the point
        // is (3, 7). The direction there is (0, 1) and the normal (-1, 0).
        const double u = seg > 0 ? (t - s[i - 1]) / seg : 0.0;
        px = x[i - 1] + u * dx, py = y[i - 1] + u * dy;
        const double len = std::hypot(dx, dy);
        if (len > 0)
            nx = -dy / len, ny = dx / len;
        else
            nx = 0, ny = 1;
    }
};

// Collects the points of a flattened path; a curve element would be skipped, so the path must come
// from cairo_copy_path_flat. Separate subpaths are joined as if a line ran between them. The path
// still belongs to the caller, and a failed one gives an empty polyline of length 0.
Polyline polylineOf(cairo_path_t* path)
{
    Polyline pl;
    if (!path || path->status != CAIRO_STATUS_SUCCESS)
        return pl;
    // header.length counts the header and its points together, so adding it lands on the next
    // header.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
            pl.add(path->data[i + 1].point.x, path->data[i + 1].point.y);
    }
    return pl;
}

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* artLayout(cairo_t* cc, const QString& text, double size, bool bold)
{
    PangoLayout* layout = pango_cairo_create_layout(cc);
    PangoFontDescription* fd = pango_font_description_from_string("微软雅黑");
    // Absolute sizes are in Pango units, PANGO_SCALE (1024) to one unit: 18 becomes 18432. The
    // lower limit of 1 keeps a zero or negative size from reaching Pango.
    pango_font_description_set_absolute_size(fd, std::max(1.0, size) * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, fd);
    // The layout has taken its own copy of the description, so this one can be freed now.
    pango_font_description_free(fd);
    const QByteArray utf8 = text.toUtf8();
    // The length is in UTF-8 bytes, not characters, hence the size of the encoded array.
    pango_layout_set_text(layout, utf8.constData(), utf8.size());
    return layout;
}

// The logical width counts the advance of spaces at either end, which the ink width would leave
// out; artTextPath stretches this width over the guide.
double layoutWidth(PangoLayout* layout)
{
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    return double(logical.width) / PANGO_SCALE;
}
}  // namespace

// Bends the outline of a text along the curve that guide() adds to the context. The guide is
// flattened and measured, the text is laid out straight, then each of its points is moved: x
// becomes a distance along the guide, y an offset along the normal there. The result is a raw
// array of cairo_path_data_t in user coordinates, meant for fillArtPath; a bad context gives an
// empty array.
QByteArray cSurfaceProcess::artTextPath(cairo_t* tCC, const QString& artstr, double fsize, bool bold, double tolGuide,
                                        bool twice, const std::function<void()>& guide, bool guideAfterFont)
{
    if (!tCC || cairo_status(tCC) != CAIRO_STATUS_SUCCESS)
        return {};
    cairo_save(tCC);
    PangoLayout* layout = nullptr;
    if (guideAfterFont)
        layout = artLayout(tCC, artstr, fsize, bold);
    // The current path is not part of what cairo_save keeps, so a path the caller had begun is
    // lost here.
    cairo_new_path(tCC);
    guide();
    const double keepTol = cairo_get_tolerance(tCC);
    cairo_set_tolerance(tCC, tolGuide);
    // The guide has to be copied out before the path is cleared for the text. A smaller tolGuide
    // splits its curves into more and shorter lines, which makes both length and normals more
    // exact.
    cairo_path_t* gpath = cairo_copy_path_flat(tCC);
    cairo_set_tolerance(tCC, keepTol);
    cairo_new_path(tCC);
    if (!layout)
        layout = artLayout(tCC, artstr, fsize, bold);
    // Pango draws a layout down from its top left corner. Moving up by the baseline as well puts
    // the letters' baseline at y = -3, so the text keeps 3 units off the guide.
    const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(tCC, 0, -3 - baseline);
    pango_cairo_layout_path(tCC, layout);
    // The second copy lies 2 right of and 2 below the first. Both go into one path and are bent
    // and filled together, which makes the strokes look heavier.
    if (twice) {
        cairo_move_to(tCC, 2, -1 - baseline);
        pango_cairo_layout_path(tCC, layout);
    }
    cairo_set_tolerance(tCC, 0.1);
    // Flattening turns the letters' curves into short lines, so moving the points alone is enough
    // to bend the shapes.
    cairo_path_t* tpath = cairo_copy_path_flat(tCC);
    cairo_set_tolerance(tCC, keepTol);
    cairo_new_path(tCC);
    const Polyline pl = polylineOf(gpath);
    const double L = pl.length();
    const double w = layoutWidth(layout);
    QByteArray out;
    if (tpath && tpath->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < tpath->num_data; i += tpath->data[i].header.length) {
            cairo_path_data_t& d = tpath->data[i];
            // An empty text has no width to divide by and is left unbent. Close elements carry no
            // point, so there is nothing in them to move.
            if (w > 0 && (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)) {
                cairo_path_data_t& pt = tpath->data[i + 1];
                double px, py, nx, ny;
                // The text is stretched or squeezed to span the whole guide while its height stays
                // the same. With L = 200 and w = 100, a point at (50, -10) goes to distance 100;
                // on a level guide from (0, 0) to (200, 0) it lands at (100, -10).
                pl.at(pt.point.x * L / w, px, py, nx, ny);
                pt.point.x = px + pt.point.y * nx;
                pt.point.y = py + pt.point.y * ny;
            }
        }
        // Takes a deep copy, as tpath is destroyed just below.
        out = QByteArray(reinterpret_cast<const char*>(tpath->data), qsizetype(tpath->num_data) * qsizetype(sizeof(cairo_path_data_t)));
    }
    if (gpath)
        cairo_path_destroy(gpath);
    if (tpath)
        cairo_path_destroy(tpath);
    g_object_unref(layout);
    cairo_restore(tCC);
    return out;
}

// Fills an outline made by artTextPath. The points are user coordinates, so the context needs the
// same transformation as when they were made for the text to land in the same place.
void cSurfaceProcess::fillArtPath(cairo_t* tCC, const QByteArray& path, const SurfacePtr& fill)
{
    if (!tCC || cairo_status(tCC) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_save(tCC);
    cairo_new_path(tCC);
    if (!path.isEmpty()) {
        // A temporary path header over the array's own bytes, with no copy; cairo_append_path only
        // reads them, which is why the const can be cast away.
        cairo_path_t p{CAIRO_STATUS_SUCCESS,
                       reinterpret_cast<cairo_path_data_t*>(const_cast<char*>(path.constData())),
                       int(path.size() / qsizetype(sizeof(cairo_path_data_t)))};
        cairo_append_path(tCC, &p);
    }
    if (fill) {
        // The picture is tiled from the origin of user space, not from the text, so moving the
        // text shows another part of the tile.
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(fill->surface());
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
        cairo_set_source(tCC, pat);
        cairo_fill(tCC);
        // The context holds its own reference to the pattern, so this drops just the one made
        // here.
        cairo_pattern_destroy(pat);
    } else {
        cairo_set_source_rgba(tCC, 0, 1, 0, 1.0);
        cairo_fill(tCC);
    }
    cairo_restore(tCC);
}

void cSurfaceProcess::artText(cairo_t* tCC, const QString& artstr, double fsize, bool bold, double tolGuide, bool twice,
                              const SurfacePtr& fill, const std::function<void()>& guide, bool guideAfterFont)
{
    if (!tCC || cairo_status(tCC) != CAIRO_STATUS_SUCCESS)
        return;
    fillArtPath(tCC, artTextPath(tCC, artstr, fsize, bold, tolGuide, twice, guide, guideAfterFont), fill);
}

void cSurfaceProcess::drawArtString(const ContextPtr& context, const QString& artstr, int32_t n, double yy)
{
    // Draws the text along a wavy guide of n points, in bold at size 18; with no fill picture it
    // comes out green. The line cap and join are set outside any cairo_save, so they stay set on
    // the caller's context.
    cairo_t* tCC = context ? context->cr() : nullptr;
    if (!tCC)
        return;
    cairo_set_line_cap(tCC, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(tCC, CAIRO_LINE_JOIN_ROUND);
    // The curve is the same on every call; it comes from a generator of its own, seeded -9, so that the
    // program's random sequence is not disturbed.
    coffrel::Random curve(static_cast<quint32>(-9));
    std::vector<double> px, py;
    for (int i = 0; i < n; ++i) {
        // Points lie 70 apart from x = 50: 50, 120, 190 and so on. For n of 0 or less there are
        // none, and the guide adds nothing.
        px.push_back(70.0 * i + 50);
        py.push_back(yy + 150.0 * curve.nextFloat());
    }
    auto guide = [&] {
        if (px.empty())
            return;
        cairo_move_to(tCC, px[0], py[0]);
        // Catmull-Rom spline through the points, as cubic Bezier pieces.
        for (size_t i = 0; i + 1 < px.size(); ++i) {
            // The ends have no outer neighbour, so the end point stands in for it. For x = 50,
            // 120, 190 the first piece has its control points at 50 + 70 / 6 = 61.67 and 120 - 140
            // / 6 = 96.67.
            const size_t i0 = i == 0 ? 0 : i - 1, i3 = std::min(px.size() - 1, i + 2);
            const double c1x = px[i] + (px[i + 1] - px[i0]) / 6, c1y = py[i] + (py[i + 1] - py[i0]) / 6;
            const double c2x = px[i + 1] - (px[i3] - px[i]) / 6, c2y = py[i + 1] - (py[i3] - py[i]) / 6;
            cairo_curve_to(tCC, c1x, c1y, c2x, c2y, px[i + 1], py[i + 1]);
        }
    };
    artText(tCC, artstr, 18, true, 0.02, false, nullptr, guide, false);
}

void cSurfaceProcess::drawArtString2(const ContextPtr& context, const QString& artstr, double fsize, double x, double y,
                                     double r, const QVariant& fillSrcData)
{
    cairo_t* tCC = context ? context->cr() : nullptr;
    const SurfacePtr fill = loadFill(fillSrcData);
    // The guide starts at (x + r, y) and runs towards growing y, so its normal points at the
    // centre. Letters extend along the negative normal and so stand outside the circle, spread
    // over its whole circumference.
    artText(
        tCC, artstr, fsize, true, 0.02, true, fill, [&] { cairo_arc(tCC, x, y, r, 0, kTwoPi); }, false);
}

QByteArray cSurfaceProcess::artString3Path(const ContextPtr& context, const QString& artstr, double fsize, double x,
                                           double y, double x2, double y2)
{
    cairo_t* tCC = context ? context->cr() : nullptr;
    if (!tCC || cairo_status(tCC) != CAIRO_STATUS_SUCCESS)
        return {};
    PangoLayout* l = artLayout(tCC, artstr, fsize, false);
    const double w = layoutWidth(l);
    g_object_unref(l);
    // An end coordinate of 0 stands for "not given": x2 falls back to the text's own width and y2
    // to the starting height. With x = 40 and a width of 100 the line ends at 140, and on a level
    // line the text keeps its natural width.
    const double ex = x2 == 0 ? x + w : x2, ey = y2 == 0 ? y : y2;
    return artTextPath(
        tCC, artstr, fsize, false, 0.1, true,
        [&] {
            cairo_move_to(tCC, x, y);
            cairo_line_to(tCC, ex, ey);
        },
        true);
}

void cSurfaceProcess::drawArtString3(const ContextPtr& context, const QString& artstr, double fsize, double x, double y,
                                     double x2, double y2, const QVariant& fillSrcData)
{
    // A null context needs no check here: the path then comes back empty and fillArtPath returns
    // at once.
    cairo_t* tCC = context ? context->cr() : nullptr;
    const SurfacePtr fill = loadFill(fillSrcData);
    fillArtPath(tCC, artString3Path(context, artstr, fsize, x, y, x2, y2), fill);
}

// ---------------------------------------------------------------------------------------------------------
// Overlay curves

void cSurfaceProcess::genCircleGradients(const ContextPtr& context, double x, double y, double R)
{
    // Builds a glossy ball from three gradient discs laid one over another: a dark glow, the
    // coloured body and a highlight. The drawing order matters, because all three are partly
    // transparent.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    auto disc = [&](double x0, double y0, double r0, double x1, double y1, double r1, int32_t c1, int32_t c2, double a1,
                    double a2) {
        cairo_arc(cc, 0, 0, R, 0, kTwoPi);
        // The ramp starts on the first circle and ends on the second. Every call here gives the
        // second a radius of 0, so c1 and a1 belong to the outer edge and c2 and a2 to the bright
        // or dark point inside.
        cairo_pattern_t* g = cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1);
        addRamp(g, c1, c2, a1, a2, 15);
        cairo_set_source(cc, g);
        cairo_fill(cc);
        cairo_pattern_destroy(g);
    };
    cairo_save(cc);
    cairo_translate(cc, x, y);
    cairo_scale(cc, 1, 0.88);
    // The inner save and restore pairs keep one disc's shift and scale from reaching the next; the
    // 0.88 squash above applies to all three.
    cairo_save(cc);
    cairo_translate(cc, 0, 0.5 * R);
    cairo_scale(cc, 1.5, 1.3);
    // With both scales this ellipse is 1.5 R wide and 1.3 * 0.88 = 1.144 R high from its centre,
    // so it shows around the body as a glow that fades to nothing at its rim.
    disc(0, 0, R, 0, 0, 0, rgb(0, 55, 99), rgb(0, 55, 99), 0, 0.6);
    cairo_restore(cc);
    // The outer gradient circle contains the whole disc: the disc's farthest point is 1.16 R from
    // its centre, against a radius of 1.66 R. The rim is therefore still tinted rather than fading
    // out.
    disc(0, -0.16 * R, 1.66 * R, 0, 0.61 * R, 0, rgb(2, 220, 66), rgb(130, 90, 255), 0.32, 0.6);
    cairo_save(cc);
    cairo_translate(cc, 0, -0.5 * R);
    cairo_scale(cc, 0.8, 0.55);
    disc(0, 0, R, 0, -0.25 * R, 0, rgb(200, 255, 255), rgb(255, 255, 255), 0, 0.95);
    cairo_restore(cc);
    cairo_restore(cc);
}

namespace {
// What one halo takes from the generator, in the order it draws them.
struct Halo {
    double x, y, R, u1, u2, u3;
    int32_t colour;
};

// Takes no random numbers and leaves the halo unchanged, so drawInRowBands can repeat it for the
// same halo in several bands and threads.
void drawHalo(cairo_t* cc, const Halo& h)
{
    const double R = h.R;
    cairo_save(cc);
    cairo_translate(cc, h.x, h.y);
    // Without this, cairo_arc would draw a line to its start from a current point left on the
    // context.
    cairo_new_path(cc);
    cairo_arc(cc, 0, 0, 1.5 * R, 0, kTwoPi);
    // The ramp runs from alpha 0 at radius R to 0.6 at a small, off-centre inner circle. Cairo
    // extends a gradient with its end colours, so the ring between R and 1.5 R stays clear. For u
    // values in 0 to 1 the inner circle stays within the outer one.
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, R, 0.2 * R * h.u1, 0.2 * R * h.u2, 0.1 * R * h.u3);
    addRamp(g, h.colour, rgb(250, 250, 250), 0, 0.6, 5);
    cairo_set_source(cc, g);
    cairo_fill(cc);
    cairo_pattern_destroy(g);
    cairo_restore(cc);
}
}  // namespace

void cSurfaceProcess::gen光晕(const ContextPtr& context, double x, double y, double R)
{
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    Halo h{x, y, R, 0, 0, 0, 0};
    // The commas fix the order u1, u2, u3, and the colour comes after. Changing the order gives
    // another picture from the same generator state.
    h.u1 = rnd(), h.u2 = rnd(), h.u3 = rnd();
    h.colour = randomColor(255);
    drawHalo(cc, h);
}

namespace {
// Runs f on a context of the surface with its width and height.
template <class F>
void onSurface(const SurfacePtr& s, F&& f)
{
    // If the surface can't be bound or gives no usable context, f is simply not run; callers that
    // need to know set a flag inside f.
    int W = 0, H = 0;
    if (!surfaceSize(coffrel::spx::rawOf(s), W, H))
        return;
    ContextPtr cc = s->createContext();
    if (cc && cairo_status(cc->cr()) == CAIRO_STATUS_SUCCESS)
        f(cc, double(W), double(H));
}
}  // namespace

namespace {
// draw(cc, y0, y1) over the whole picture, in its coordinates, as one drawing over the whole surface gives it: in row
// bands of at least 64 rows, each band on a cairo surface of its own over the picture's memory (cairo objects are
// not shared between threads), clipped to rows [y0, y1); a picture too small for two bands is drawn in one.
template <class Draw>
void drawInRowBands(const SurfacePtr& tsrf, Draw&& draw)
{
    // tsrf must already be known to hold ARGB32 pixels, since it is used here without a check; the
    // callers make sure by going through onSurface first.
    const int W = tsrf->width(), H = tsrf->height();
    if (bandHeight(H, 64) >= H) {
        onSurface(tsrf, [&draw, H](const ContextPtr& cc, double, double) { draw(cc->cr(), 0, H); });
        return;
    }
    // The bands write to the memory directly, so drawing still pending on the picture's own
    // surface has to be finished first, and that surface told of the change afterwards.
    tsrf->flush();
    uint8_t* const data = tsrf->data();
    const int stride = tsrf->stride();
    forBands(
        H,
        [&](int y0, int y1) {
            // The surface covers the full picture, not just the band, so draw can use
            // whole-picture coordinates without a shift.
            cairo_surface_t* own = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, W, H, stride);
            cairo_t* cc = cairo_create(own);
            if (cairo_status(cc) == CAIRO_STATUS_SUCCESS) {
                // The clip is what keeps two threads from writing the same row. Shapes that cross
                // a band edge are drawn in both bands, each keeping its own rows.
                cairo_rectangle(cc, 0, y0, W, y1 - y0);
                cairo_clip(cc);
                draw(cc, y0, y1);
            }
            cairo_destroy(cc);
            // Finishing ends the surface's use of the shared pixels before the reference is
            // dropped.
            cairo_surface_finish(own);
            cairo_surface_destroy(own);
        },
        64);
    tsrf->markDirty();
}
}  // namespace

void cSurfaceProcess::sub_picColorOP_光晕(const SurfacePtr& tsrf)
{
    // The halos' numbers are drawn first, in the order drawing them one by one takes them; then the halos are drawn in
    // row bands, every band on a surface of its own over the picture's memory (cairo objects are not shared between
    // threads), clipped to its rows, with the coordinates of the whole picture: each pixel gets what the one drawing
    // over the whole surface gives it.
    Halo halos[15];
    bool drawn = false;
    // onSurface is used here for its check and the size; the context goes unused. If it doesn't
    // run, no random numbers are taken and nothing is drawn.
    onSurface(tsrf, [this, &halos, &drawn](const ContextPtr&, double W, double H) {
        for (Halo& h : halos) {
            // With rnd() at 0.5 and W = 500, R is 60 and x = 0.5 * 440 + 30 = 250. For rnd() in 0
            // to 1 and a picture larger than R, the centre stays at least R / 2 from the edges, so
            // halos may be cut off there.
            h.R = 20 + 80.0 * rnd();
            h.x = rnd() * (W - h.R) + h.R / 2;
            h.y = rnd() * (H - h.R) + h.R / 2;
            h.u1 = rnd(), h.u2 = rnd(), h.u3 = rnd();
            h.colour = randomColor(255);
        }
        drawn = true;
    });
    if (!drawn)
        return;
    drawInRowBands(tsrf, [&halos](cairo_t* cc, int, int) {
        for (const Halo& h : halos)
            drawHalo(cc, h);
    });
}

namespace {
// The outline of a rose, r = a sin(m t), or of a daisy, r = b + (a - b) sin(m t) with b moving on by 0.02 a step,
// as points about the centre.
template <class Point>
void roseOutline(double m, double a, Point&& point)
{
    // 6.283 is just short of a full turn; the steps end at t = 6.27 after 210 points.
    // sub_picColorOP_玫瑰线2 repeats this loop, so a change of step or limit belongs in both.
    for (double t = 0; t <= 6.283; t += 0.03) {
        const double r = a * std::sin(m * t);
        point(r * std::cos(t), r * std::sin(t));
    }
}
template <class Point>
void daisyOutline(double m, double a, double& b, Point&& point)
{
    // b is read and written back: 315 steps of 0.02 raise it by about 6.3, so a start of 10 ends
    // near 16.3. The order matters, as b grows before r is computed.
    for (double t = 0; t <= 6.283; t += 0.02) {
        b += 0.02;
        const double r = b + (a - b) * std::sin(m * t);
        point(r * std::cos(t), r * std::sin(t));
    }
}

// One filled curve of the rose and daisy operations with the numbers drawn for it (its opacity's number is the one
// beginCurve would draw), the rows it can reach and the daisy's b after its outline.
struct Curve {
    bool daisy;
    double cx, cy, m, a, b;
    int32_t clr;
    float opacity;
    double top, bottom, bAfter;
    static Curve made(bool daisy, double cx, double cy, double m, double a, double b, int32_t clr, float opacity)
    {
        Curve c{daisy, cx, cy, m, a, b, clr, opacity, 0, 0, b};
        // |r| is at most |a| for a rose; for a daisy at most the largest |b| plus the largest |a - b| along the
        // outline, b moving steadily from its start to its end (its steps taken as the outline takes them).
        double reach = std::abs(a);
        if (daisy) {
            // Adds step by step instead of adding 6.3 once, so that bAfter has exactly the value
            // daisyOutline leaves, rounding included.
            for (double t = 0; t <= 6.283; t += 0.02)
                c.bAfter += 0.02;
            // For a = 20 and b = 10, bAfter is about 16.3 and the reach 16.3 + 10 = 26.3. Too
            // small a reach would lose part of the curve in bands that drawCurves skips; too large
            // a one merely costs time.
            reach = std::max(std::abs(b), std::abs(c.bAfter)) + std::max(std::abs(a - b), std::abs(a - c.bAfter));
        }
        c.top = cy - reach, c.bottom = cy + reach;
        return c;
    }
    // The calls of the one-by-one drawing (beginCurve, the outline, the fill).
    void draw(cairo_t* cc) const
    {
        cairo_save(cc);
        cairo_translate(cc, cx, cy);
        cairo_move_to(cc, 0, 0);
        setOle(cc, clr, 0.1 + 0.8 * opacity);
        cairo_set_line_width(cc, 1);
        const auto to = [cc](double x, double y) { cairo_line_to(cc, x, y); };
        if (daisy) {
            // daisyOutline changes the value it is given, so it gets a copy. A curve is drawn once
            // for each band it reaches, and each time has to start from the same b.
            double from = b;
            daisyOutline(m, a, from, to);
        } else {
            roseOutline(m, a, to);
        }
        cairo_line_to(cc, 0, 0);
        cairo_fill(cc);
        cairo_restore(cc);
    }
};

// Calls made(W, H) when the surface can be drawn on (its numbers drawn there, in the one-by-one drawing's order).
template <class F>
bool drawnSurface(const SurfacePtr& s, F&& made)
{
    bool ok = false;
    onSurface(s, [&](const ContextPtr&, double W, double H) {
        made(W, H);
        ok = true;
    });
    return ok;
}

// The curves in order, as the one-by-one drawing over the whole picture gives them: in row bands, each band on a
// surface of its own over the picture's memory, clipped to its rows, drawing the curves that can reach them (a
// curve's pixels end within 2 pixels of the rows its radius reaches).
void drawCurves(const SurfacePtr& tsrf, const std::vector<Curve>& curves)
{
    drawInRowBands(tsrf, [&curves](cairo_t* cc, int y0, int y1) {
        // The curves keep their order within a band, because they are partly transparent and
        // overlap. One with top 60 and bottom 140 is drawn in the bands that touch rows 58 to 142.
        for (const Curve& c : curves)
            if (c.bottom + 2 >= y0 && c.top - 2 <= y1)
                c.draw(cc);
    });
}
}  // namespace

// Every curve starts at its centre with a random opacity of its colour and a hairline; the caller restores.
void cSurfaceProcess::beginCurve(cairo_t* cc, double cx, double cy, int32_t clr)
{
    // Leaves a cairo_save open, so each caller must end with cairo_restore. It takes one random
    // number, after the caller has already drawn the colour; Curve::made gets its opacity at the
    // same point of the sequence.
    cairo_save(cc);
    cairo_translate(cc, cx, cy);
    cairo_move_to(cc, 0, 0);
    setOle(cc, clr, 0.1 + 0.8 * rnd());
    cairo_set_line_width(cc, 1);
}

void cSurfaceProcess::sub_picColorOP_玫瑰线2(const ContextPtr& context, double cx, double cy, double m, double a,
                                             int32_t clr)
{
    // Draws one rose straight on the context, taking its opacity from the generator as it goes.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    beginCurve(cc, cx, cy, clr);
    for (double t = 0; t <= 6.283; t += 0.03) {
        const double r = a * std::sin(m * t);
        cairo_line_to(cc, r * std::cos(t), r * std::sin(t));
    }
    cairo_line_to(cc, 0, 0);
    cairo_fill(cc);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_玫瑰线(const SurfacePtr& tsrf)
{
    // All the numbers are drawn first, in one thread, and the curves painted afterwards, so the
    // result doesn't depend on how the rows are split into bands.
    std::vector<Curve> curves;
    const bool made = drawnSurface(tsrf, [this, &curves](double W, double H) {
        for (int i = 0; i < 30; ++i) {
            const double a = 10 + 30.0 * rnd();
            const double cx = a + (W - a) * rnd();
            const double cy = a + (H - a) * rnd();
            const double m = 2 + 10.0 * rnd();
            // The colour has a statement of its own because C++ leaves the order of evaluating a
            // call's arguments open; with randomColor and rnd in one call the two could swap.
            const int32_t clr = randomColor(255);
            curves.push_back(Curve::made(false, cx, cy, m, a, 0, clr, rnd()));
            // The inner rose shares the centre, has half the size and lies over the outer one. Its
            // numbers are taken only when it is drawn, so how far the generator advances depends
            // on this test.
            if (rnd() > 0.4f) {
                const double m2 = 3 + 7.0 * rnd();
                const int32_t clr2 = randomColor(255);
                curves.push_back(Curve::made(false, cx, cy, m2, a / 2, 0, clr2, rnd()));
            }
        }
    });
    if (made)
        drawCurves(tsrf, curves);
}

void cSurfaceProcess::sub_picColorOP_菊花线2(const ContextPtr& context, double cx, double cy, double m, double a,
                                             double& b, int32_t clr)
{
    // b is the caller's variable and comes back larger by about 6.3, so a second call with it
    // draws a different curve.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    beginCurve(cc, cx, cy, clr);
    for (double t = 0; t <= 6.283; t += 0.02) {
        b += 0.02;
        const double r = b + (a - b) * std::sin(m * t);
        cairo_line_to(cc, r * std::cos(t), r * std::sin(t));
    }
    cairo_line_to(cc, 0, 0);
    cairo_fill(cc);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_菊花线(const SurfacePtr& tsrf)
{
    std::vector<Curve> curves;
    const bool made = drawnSurface(tsrf, [this, &curves](double W, double H) {
        for (int i = 0; i < 30; ++i) {
            const double a = 10 + 20.0 * rnd();
            // Not const, since it is replaced below by the value the outer outline ends with: a
            // start of 10 gives the inner daisy (10 + 6.3) / 2, about 8.15.
            double b = 5 + 10.0 * rnd();
            const double cx = a + (W - a) * rnd();
            const double cy = a + (H - a) * rnd();
            const double m = 2 + 8.0 * rnd();
            const int32_t clr = randomColor(255);
            curves.push_back(Curve::made(true, cx, cy, m, a, b, clr, rnd()));
            b = curves.back().bAfter;  // the outline moves b on, and the inner curve starts from half of it
            if (rnd() > 0.4f) {
                const double m2 = 2 + 5.0 * rnd();
                const int32_t clr2 = randomColor(255);
                curves.push_back(Curve::made(true, cx, cy, m2, a / 2, b / 2, clr2, rnd()));
            }
        }
    });
    if (made)
        drawCurves(tsrf, curves);
}

void cSurfaceProcess::sub_picColorOP_菊花线3(const ContextPtr& context, double cx, double cy, double m, double a,
                                             double, int32_t clr)
{
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    beginCurve(cc, cx, cy, clr);
    // Rounds to a whole number from -2 to 2 for rnd() in 0 to 1, so t starts at a multiple of
    // about pi, where the sine is close to 0, and the curve begins near its centre.
    const double s = double(nearest(2.0 - 4.0 * rnd())) * 3.1416;
    double fx = 0, fy = 0;
    bool first = true;
    for (double t = s; t <= s + 3.1416; t += 0.01) {
        const double r = a * std::sin(t);
        const double px = r * std::cos(m * t), py = r * std::sin(m * t);
        if (first) {
            // Starts a new subpath at the first point, so the centre point set by beginCurve takes
            // no part in the outline.
            cairo_move_to(cc, px, py);
            fx = px, fy = py, first = false;
        } else {
            cairo_line_to(cc, px, py);
        }
    }
    cairo_line_to(cc, fx, fy);
    // The path is kept after the fill so that the stroke can draw its edge with the same colour
    // and opacity.
    cairo_fill_preserve(cc);
    cairo_stroke(cc);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_非对称菊花线(const SurfacePtr& tsrf)
{
    onSurface(tsrf, [this](const ContextPtr& cc, double W, double H) {
        // These curves are drawn one by one on a single context, since each takes its opacity and
        // start angle from the generator while it is being drawn.
        for (int i = 0; i < 24; ++i) {
            const double a = 20 + 50.0 * rnd();
            const double b = 5 + 10.0 * rnd();
            const double cx = a + (W - a) * rnd();
            const double cy = a + (H - a) * rnd();
            const int32_t clr = randomColor(255);
            sub_picColorOP_菊花线3(cc, cx, cy, 2, a, b, clr);
            // The value is dropped, but the call moves the generator on; without it every later
            // curve would get other numbers. The same goes for b above, which sub_picColorOP_菊花线3
            // ignores.
            rnd();
        }
    });
}

void cSurfaceProcess::sub_picColorOP_菊花线4(const ContextPtr& context, double cx, double cy, double, double a, double,
                                             int32_t clr)
{
    // Draws one closed curve, r = a sin(t / 2) over two turns, as two filled halves. clr colours
    // the first half; the second gets a random colour and opacity.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    beginCurve(cc, cx, cy, clr);
    // The fill clears the path, so the next half starts afresh: with no current point, its first
    // cairo_line_to acts as a move. Both halves start and end close to the centre, where the sine
    // is near 0.
    auto half = [&](double from, double to) {
        for (double t = from; t <= to; t += 0.01) {
            const double r = a * std::sin(t / 2);
            cairo_line_to(cc, r * std::cos(t), r * std::sin(t));
        }
        cairo_line_to(cc, 0, 0);
        cairo_fill(cc);
    };
    half(0, 6.282);
    const int32_t c2 = randomColor(255);
    setOle(cc, c2, 0.1 + 0.8 * rnd());
    half(6.282, 12.564);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_心形线2(const ContextPtr& context, double cx, double cy, double, double a, double,
                                             int32_t clr)
{
    // Draws r = a (1 + sin t), with its notch at (cx, cy) and its far side 2a away towards growing
    // y: for a = 40 that point lies 80 from the centre. The two unnamed parameters have no effect.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    beginCurve(cc, cx, cy, clr);
    bool first = true;
    for (double t = 0; t <= 6.282; t += 0.01) {
        const double r = a * (1 + std::sin(t));
        if (first)
            cairo_move_to(cc, r * std::cos(t), r * std::sin(t)), first = false;
        else
            cairo_line_to(cc, r * std::cos(t), r * std::sin(t));
    }
    cairo_fill(cc);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_心形线(const SurfacePtr& tsrf)
{
    onSurface(tsrf, [this](const ContextPtr& cc, double W, double H) {
        for (int i = 0; i < 24; ++i) {
            const double a = 10 + 30.0 * rnd();
            const double cx = a + (W - a) * rnd();
            const double cy = a + (H - a) * rnd();
            const int32_t clr = randomColor(255);
            sub_picColorOP_心形线2(cc, cx, cy, 0, a, 0, clr);
            // Dropped on purpose of the sequence only: the call advances the generator, and
            // removing it would change all the hearts after the first.
            rnd();
        }
    });
}

void cSurfaceProcess::sub_picColorOP_美图线2(const ContextPtr& context, double cx, double cy, double a, double m,
                                             double b)
{
    // Traces r = a sin(m t) up to angle b as a line that changes colour at the centre. It does its
    // own setup instead of using beginCurve, as its line is wider and its colour is picked here.
    cairo_t* cc = context ? context->cr() : nullptr;
    if (!cc)
        return;
    cairo_save(cc);
    cairo_translate(cc, cx, cy);
    cairo_move_to(cc, 0, 0);
    cairo_set_line_width(cc, 1.4);
    {
        const int32_t c = randomColor(255);
        setOle(cc, c, 0.1 + 0.8 * rnd());
    }
    for (double t = 0; t <= b; t += 0.02) {
        const double r = a * std::sin(m * t);
        const double px = r * std::cos(t), py = r * std::sin(t);
        cairo_line_to(cc, px, py);
        // Near the centre the piece traced so far is stroked and the path emptied. The new colour
        // is set before the stroke, so it applies to the piece just finished. The first point, at
        // r = 0, already triggers this, and how many random numbers a curve takes depends on how
        // often it passes the centre.
        if (std::abs(px) < 2 && std::abs(py) < 2) {
            const int32_t c = randomColor(255);
            setOle(cc, c, 0.1 + 0.8 * rnd());
            cairo_stroke(cc);
        }
    }
    // Whatever was traced since the last pass near the centre is drawn in the colour picked there.
    cairo_stroke(cc);
    cairo_restore(cc);
}

void cSurfaceProcess::sub_picColorOP_美图线(const SurfacePtr& tsrf)
{
    onSurface(tsrf, [this](const ContextPtr& cc, double W, double H) {
        for (int i = 0; i < 16; ++i) {
            const double a = 20 + 30.0 * rnd();
            const double cx = (W - a) * rnd() + a / 2;
            const double cy = (H - a) * rnd() + a / 2;
            // Two variables rather than two calls in the quotient below, whose operands could be
            // evaluated in either order.
            const double u1 = rnd(), u2 = rnd();
            // For u1 = 0.5 and u2 = 0.25 this is 7 / 4 = 1.75. With values in 0 to 1 the ratio
            // stays between 1/13 and 13.
            const double m = (12 * u1 + 1) / (12 * u2 + 1);
            // The end angle, from one turn to seven for rnd() in 0 to 1; a ratio m that isn't
            // whole needs several turns to show its pattern.
            const double b = (2 + 12.0 * rnd()) * 3.1416;
            sub_picColorOP_美图线2(cc, cx, cy, a, m, b);
            const double m2 = 3 + 5.0 * rnd();
            const int32_t clr = randomColor(255);
            sub_picColorOP_玫瑰线2(cc, cx, cy, m2, a / 2, clr);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// Palettes, colour cube and census

void cSurfaceProcess::fillPalettes()
{
    static const std::vector<std::vector<int>> lists = {
        {89, 69, 61, 13, 12, 12, 107, 90, 82, 166, 137, 124, 219, 207, 202},
        {237, 222, 139, 251, 178, 23, 96, 143, 159, 1, 77, 103},
        {219, 69, 32, 126, 33, 18, 196, 226, 216, 255, 255, 255, 0, 0, 0},
        {170, 138, 87, 255, 255, 255, 113, 175, 164},
        {232, 221, 203, 205, 179, 128, 3, 101, 100, 3, 54, 73, 3, 22, 52},
        {227, 160, 93, 178, 190, 126, 114, 111, 128, 56, 13, 49, 89, 61, 67},
        {25, 24, 22, 88, 94, 92, 206, 60, 79, 77, 69, 79, 186, 40, 53},
        {182, 194, 154, 138, 151, 123, 244, 208, 0, 29, 131, 8, 220, 87, 18},
        {255, 245, 247, 178, 200, 187, 69, 137, 148, 117, 121, 78, 114, 83, 52},
        {254, 67, 101, 252, 157, 154, 249, 205, 173, 200, 200, 169, 131, 175, 155},
        {87, 105, 60, 82, 75, 46, 171, 92, 37, 100, 107, 48},
        {255, 252, 153, 255, 232, 130, 85, 72, 64},
        {28, 188, 213, 214, 200, 75, 167, 220, 224, 255, 233, 220, 28, 120, 135},
        {78, 29, 76, 119, 52, 96, 227, 179, 37, 255, 255, 255, 10, 0, 18},
        {23, 50, 7, 153, 77, 82, 217, 116, 43, 230, 180, 80, 227, 230, 195},
        {229, 187, 129, 161, 23, 21, 34, 8, 7, 118, 77, 57},
        {85, 170, 173, 229, 190, 157, 148, 41, 35, 62, 188, 202},
        {151, 173, 172, 173, 137, 118, 255, 150, 128, 0, 34, 40, 255, 94, 72},
        {130, 57, 53, 137, 190, 178, 201, 186, 131, 222, 211, 140, 222, 156, 83},
        {255, 238, 210, 219, 208, 167, 230, 155, 3, 209, 73, 78, 18, 53, 85},
        {255, 255, 255, 160, 191, 124, 101, 147, 74, 64, 116, 52, 3, 35, 14},
    };
    // Clearing first lets the method be called again without doubling the palettes.
    m_palettes.clear();
    for (const auto& v : lists) {
        PaletteEntry e;
        // The lists are flat runs of red, green and blue, so their lengths should be multiples of
        // 3; a remainder would be dropped.
        e.count = static_cast<int32_t>(v.size() / 3);
        for (int i = 0; i < e.count; ++i)
            e.colors.push_back(rgb(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
        m_palettes.push_back(std::move(e));
    }
}

SurfacePtr cSurfaceProcess::colorBlockSrf(int32_t& clrID, double Alpha, int32_t w, int32_t h)
{
    // An index outside the palettes is replaced by a random one, and the choice goes back to the
    // caller through clrID. The factor 20 fits the 21 palettes of fillPalettes, indexes 0 to 20,
    // and has to change along with that list.
    if (clrID < 0 || clrID > static_cast<int32_t>(m_palettes.size()) - 1)
        clrID = static_cast<int32_t>(nearest(double(rnd()) * 20.0));
    if (w == 0)
        w = 1000;
    if (h == 0)
        h = 800;
    // Tests the index again because the random one is out of range too while the palettes haven't
    // been filled.
    if (w < 0 || h < 0 || clrID < 0 || clrID >= static_cast<int32_t>(m_palettes.size()))
        return nullptr;
    const PaletteEntry& p = m_palettes[clrID];
    cairo_surface_t* s = coffrel::allocateImageSurface(w, h);
    if (!s)
        return nullptr;
    // Vertical stripes of equal width over the full height: five colours in 1000 pixels get 200
    // each.
    const double sw = double(w) / p.count;
    cairo_t* cc = cairo_create(s);
    for (int i = 0; i < p.count; ++i) {
        setOle(cc, p.colors[i], Alpha);
        cairo_rectangle(cc, i * sw, 0, sw, h);
        cairo_fill(cc);
    }
    cairo_destroy(cc);
    return adoptSurface(s);
}

void cSurfaceProcess::buildColorCube(int16_t mode)
{
    // Fills the table that srfRGBJust looks colours up in, with one cell for each combination of
    // blue, green and red level. With a step of 8 there are 32 levels per channel.
    const int s = m_step;
    const int K = static_cast<int>(nearest(256.0 / s));
    const int L = K;
    // The loops below start at 1, so cells with a level of 0 in any channel stay 0. In srfRGBJust
    // a pixel with a channel under 8 therefore comes out black, with its alpha kept.
    m_cube.assign(size_t(L) * L * L, 0);
    auto cint = [](double v) { return static_cast<uint32_t>(cap255(nearest(v))); };
    for (int lb = 1; lb <= L - 1; ++lb)
        for (int lg = 1; lg <= L - 1; ++lg)
            for (int lr = 1; lr <= L - 1; ++lr) {
                uint32_t b = 0, g = 0, r = 0;
                switch (mode) {
                    case 0:
                        // Blue is reversed: with s = 8, level 1 gives 4 + 8 * 31 = 252 and level
                        // 31 gives 12. Green and red take the middle of their step.
                        b = cint(s / 2.0 + s * (K - lb)), g = cint(s / 2.0 + s * lg), r = cint(s / 2.0 + s * lr);
                        break;
                    case 1: {
                        // A wave of at most one step around the level's value: level 10 gives 80 +
                        // 8 cos(5) = 82.27, stored as 82.
                        auto f = [&](int l) { return cint(s * std::cos(l / 2.0) + l * s); };
                        b = f(lb), g = f(lg), r = f(lr);
                        break;
                    }
                    case 2: {
                        // Shifts each value by up to about 10 either way for rnd() in 0 to 1.
                        // Three numbers are drawn for each cell, so the table differs from one
                        // build to the next and the order b, g, r counts.
                        auto f = [&](int l) { return cint(std::abs(l * s + 10 - 20.0 * rnd() + std::cos(double(l)))); };
                        b = f(lb);
                        g = f(lg);
                        r = f(lr);
                        break;
                    }
                    case 3:
                        // Plain reduction to the middle of each step: bytes 80 to 87 are level 10
                        // and become 84.
                        b = cint(s / 2.0 + s * lb), g = cint(s / 2.0 + s * lg), r = cint(s / 2.0 + s * lr);
                        break;
                    case 4: {
                        // Level 4 gives 32 cos(1) = 17.29, stored as 17; the absolute value folds
                        // the negative half of the wave back up.
                        auto f = [&](int l) { return cint(std::abs(l * s * std::cos(l / 4.0))); };
                        b = f(lb), g = f(lg), r = f(lr);
                        break;
                    }
                    case 5: {
                        // Green and red are as in mode 3; blue is its rounded middle value scaled
                        // down by a random factor drawn for each cell.
                        const float b3 = static_cast<float>(nearest(s / 2.0 + s * lb));
                        b = cint(std::abs(double(b3) * rnd()));
                        g = cint(s / 2.0 + s * lg), r = cint(s / 2.0 + s * lr);
                        break;
                    }
                    default:
                        // An unknown mode leaves the whole table black.
                        break;
                }
                // Blue is the slowest index and red the fastest, and srfRGBJust must use the same
                // order. The value itself is laid out like a pixel word, with red in bits 16 to
                // 23.
                m_cube[(size_t(lb) * L + lg) * L + lr] = (r << 16) | (g << 8) | b;
            }
}

bool cSurfaceProcess::srfRGBJust(const SurfacePtr& srcsrf)
{
    // There is no table until buildColorCube has run.
    if (m_cube.empty())
        return false;
    // The step is 8 for the engine's whole life: 32 levels, a level is the byte's top five bits.
    const uint32_t* cube = m_cube.data();
    return mapPixels(srcsrf, false, [cube](uint32_t w, int, int) {
        // The pixel 0xFF50A0C8 has blue 200, green 160 and red 80, so levels 25, 20 and 10 and
        // index (25 * 32 + 20) * 32 + 10 = 26250. With a mode 3 table it becomes 0xFF54A4CC.
        const uint32_t lb = (w & 255) >> 3, lg = ((w >> 8) & 255) >> 3, lr = ((w >> 16) & 255) >> 3;
        return (cube[(lb * 32 + lg) * 32 + lr] & 0x00FFFFFFu) | (w & 0xFF000000u);
    });
}

bool cSurfaceProcess::srfRGBCount(const SurfacePtr& srcsrf)
{
    // Counts how many pixels fall on each combination of levels and lists the combinations found.
    // If the surface can't be bound, the census is already zeroed but m_colorList keeps its
    // earlier contents.
    const int L = static_cast<int>(nearest(256.0 / m_step));
    m_census.assign(size_t(L) * L * L, 0);
    Bound b(srcsrf);
    if (!b)
        return false;
    for (int y = 0; y < b.h(); ++y) {
        const uint8_t* p = b.row(y);
        // Red is the slowest index here, the reverse of the colour cube: red 80, green 160, blue
        // 200 count at (10 * 32 + 20) * 32 + 25 = 10905. Alpha is ignored, so clear pixels are
        // counted too.
        for (int x = 0; x < b.w(); ++x, p += 4)
            ++m_census[((p[2] >> 3) * 32 + (p[1] >> 3)) * 32 + (p[0] >> 3)];
    }
    b.release();
    std::vector<ColorListEntry> list;
    for (int r = 0; r < L; ++r)
        for (int g = 0; g < L; ++g)
            for (int bl = 0; bl < L; ++bl) {
                // Entries hold levels from 0 to 31, not byte values; a level times 8 is the lowest
                // byte it covers.
                const int32_t c = m_census[(size_t(r) * L + g) * L + bl];
                if (c >= 1)
                    list.push_back({c, uint8_t(r), uint8_t(g), uint8_t(bl)});
            }
    // Most frequent first; equal counts keep their census order.
    std::stable_sort(list.begin(), list.end(),
                     [](const ColorListEntry& a, const ColorListEntry& c) { return a.count > c.count; });
    m_colorList = std::move(list);
    return true;
}
