/*
 * Wraps cairo's matrices, patterns, paths and image surfaces in owning C++ objects, and moves
 * pictures between Qt images, files and cairo's premultiplied ARGB32 memory. Pictures come in
 * through PictureReader or a QImage and are either copied into a new surface or given to cairo in
 * place, while drawing goes through contexts and patterns made from the surface. Code that touches
 * pixels directly has to flush the surface before and mark it dirty afterwards. Marking dirty also
 * discards the cached half-size reductions, so the mark that declares them valid is set last.
 * Failures are mostly told by a null pointer, an empty result or 0, not by exceptions.
 */
#include "drawing/cCairo.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <new>

#include "common/Fail.h"
#include "common/FileOps.h"
#include "drawing/PictureReader.h"
#include "drawing/SurfaceLimit.h"
#include "drawing/cImageList.h"
#include "drawing/pixels/Premultiply.h"
#include "drawing/pixels/SurfaceBands.h"

// ---------------------------------------------------------------------------------------------------------------
// Matrix

cCairoMatrix& cCairoMatrix::translate(double tx, double ty)
{
    // cairo puts each new step in front of what the matrix already holds, so a point meets the
    // latest call first: scale(2, 2) followed by translate(10, 0) takes x = 1 to (1 + 10) * 2 =
    // 22.
    cairo_matrix_translate(&m_matrix, tx, ty);
    return *this;
}

cCairoMatrix& cCairoMatrix::scale(double sx, double sy)
{
    cairo_matrix_scale(&m_matrix, sx, sy);
    return *this;
}

cCairoMatrix& cCairoMatrix::rotate(double radians)
{
    cairo_matrix_rotate(&m_matrix, radians);
    return *this;
}

cCairoMatrix& cCairoMatrix::rotateDeg(double degrees)
{
    return rotate(degrees * M_PI / 180.0);
}

cCairoMatrix& cCairoMatrix::skewXDeg(double degrees)
{
    // The skew is the left factor of the product, so it too acts before the existing transform, as
    // in translate() and scale(). With y unchanged, x gains y * tan(angle): at 45 degrees (0, 10)
    // becomes (10, 10).
    cairo_matrix_t sk;
    cairo_matrix_init(&sk, 1, 0, std::tan(degrees * M_PI / 180.0), 1, 0, 0);
    cairo_matrix_multiply(&m_matrix, &sk, &m_matrix);
    return *this;
}

// Unlike the steps above, other is applied after the existing transform: a matrix that scales by
// 2, multiplied by a translation of 10, takes x = 1 to 12, not 22.
cCairoMatrix& cCairoMatrix::multiply(const cCairoMatrix& other)
{
    cairo_matrix_multiply(&m_matrix, &m_matrix, &other.m_matrix);
    return *this;
}

// Returns false for a singular matrix, such as one with a scale of 0; callers have to check this
// before they use the result as an inverse.
bool cCairoMatrix::invert()
{
    return cairo_matrix_invert(&m_matrix) == CAIRO_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------------------------------------------
// Pattern

cCairoPattern::cCairoPattern(cairo_pattern_t* adopt) : m_p(adopt) {}
// The wrapper owns the reference it adopted, so one cairo reference must not be given to two
// wrappers: it would be released twice.
cCairoPattern::~cCairoPattern()
{
    if (m_p)
        cairo_pattern_destroy(m_p);
}

// Takes the numbers of cairo_extend_t (0 none, 1 repeat, 2 reflect, 3 pad). Others are ignored and
// the former setting stays, since casting them would hand cairo a value outside its enumeration.
void cCairoPattern::setExtend(int extend)
{
    if (extend >= 0 && extend <= 3)
        cairo_pattern_set_extend(m_p, cairo_extend_t(extend));
}
int cCairoPattern::extend() const
{
    return int(cairo_pattern_get_extend(m_p));
}

void cCairoPattern::setFilter(int filter)
{
    if (filter >= 0 && filter <= 5)
        cairo_pattern_set_filter(m_p, cairo_filter_t(filter));
}
int cCairoPattern::filter() const
{
    return int(cairo_pattern_get_filter(m_p));
}

// The colour holds red in its lowest byte, then green, then blue, which is the reverse of a
// pixel's ARGB32 word. The factor brightens or darkens the channels but not alpha, and the result
// is held to 0..1: 200 with factor 1.5 gives 1.18, stored as 1.
void cCairoPattern::addColorStop(double offset, qint32 color, double alpha, double factor)
{
    auto ch = [factor](int v) { return std::clamp(v / 255.0 * factor, 0.0, 1.0); };
    cairo_pattern_add_color_stop_rgba(m_p, std::clamp(offset, 0.0, 1.0), ch(color & 255), ch((color >> 8) & 255),
                                      ch((color >> 16) & 255), std::clamp(alpha, 0.0, 1.0));
}

// Adds evenly spaced stops from the first colour at offset 0 to the second at offset 1, mixing
// each byte and alpha linearly. With 3 stops a channel going from 0 to 255 gets 0, 128 and 255.
void cCairoPattern::addColorRamp(qint32 c1, double a1, qint32 c2, double a2, int stops)
{
    // At least two stops, so that both ends are present and the division by stops - 1 below is not
    // by zero.
    stops = std::max(stops, 2);
    for (int i = 0; i < stops; ++i) {
        double t = double(i) / (stops - 1);
        auto mix = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
        qint32 c = (mix(c1 & 255, c2 & 255)) | (mix((c1 >> 8) & 255, (c2 >> 8) & 255) << 8) |
                   (mix((c1 >> 16) & 255, (c2 >> 16) & 255) << 16);
        addColorStop(t, c, a1 + (a2 - a1) * t);
    }
}

int cCairoPattern::colorStopCount() const
{
    int n = 0;
    // cairo reports an error for a pattern that is not a gradient; that counts as no stops.
    if (cairo_pattern_get_color_stop_count(m_p, &n) != CAIRO_STATUS_SUCCESS)
        return 0;
    return n;
}

void cCairoPattern::setMatrix(const cCairoMatrix& m)
{
    // The inversion is done on a throwaway copy, just to test that the matrix has an inverse; the
    // pattern gets the matrix as given. In cairo this matrix leads from user space to pattern
    // space, so a scale of 2 makes the pattern look half as big.
    cairo_matrix_t t = m.raw();
    if (cairo_matrix_invert(&t) != CAIRO_STATUS_SUCCESS)
        return;  // cairo would put the pattern in an error state
    cairo_pattern_set_matrix(m_p, &m.raw());
}

cCairoMatrix cCairoPattern::matrix() const
{
    cairo_matrix_t m;
    cairo_pattern_get_matrix(m_p, &m);
    return cCairoMatrix(m);
}

// ---------------------------------------------------------------------------------------------------------------
// Path

cCairoPath::cCairoPath(cairo_path_t* adopt) : m_p(adopt) {}
cCairoPath::~cCairoPath()
{
    if (m_p)
        cairo_path_destroy(m_p);
}

namespace {
// Walks a path's points, calling f(type, points, count) for every element.
template <class F>
void forEachElement(const cairo_path_t* p, F f)
{
    if (!p)
        return;
    // An element is one header followed by its points, and header.length counts the header too.
    // Hence the step by length, the points starting at d + 1 and the count of length - 1: a curve
    // has length 4 and three points.
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t* d = &p->data[i];
        f(d->header.type, d + 1, d->header.length - 1);
    }
}
}  // namespace

// Sums the elements' lengths in the path's own units. (cx, cy) is the current point and (sx, sy)
// the start of the subpath, which closing runs back to: a move to (0, 0), a line to (3, 4) and a
// close give 5 + 5 = 10. A move adds nothing, so gaps between subpaths are not counted.
double cCairoPath::length() const
{
    double len = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    forEachElement(m_p, [&](cairo_path_data_type_t t, const cairo_path_data_t* pt, int) {
        switch (t) {
            case CAIRO_PATH_MOVE_TO:
                cx = sx = pt[0].point.x;
                cy = sy = pt[0].point.y;
                break;
            case CAIRO_PATH_LINE_TO:
                len += std::hypot(pt[0].point.x - cx, pt[0].point.y - cy);
                cx = pt[0].point.x;
                cy = pt[0].point.y;
                break;
            case CAIRO_PATH_CURVE_TO:  // chord of the control polygon as an approximation
                len += std::hypot(pt[2].point.x - cx, pt[2].point.y - cy);
                cx = pt[2].point.x;
                cy = pt[2].point.y;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                len += std::hypot(sx - cx, sy - cy);
                cx = sx;
                cy = sy;
                break;
        }
    });
    return len;
}

// Bends this path along the guide, in place: a point's x, times hScale, becomes the distance
// travelled along the guide and its y the offset at right angles to it. Only the stored points are
// moved, so a long straight line stays straight between its mapped ends. Returns false, with the
// path untouched, if this path is null or the guide has no segment of any length.
bool cCairoPath::warpAlong(const cCairoPath& guide, double hScale)
{
    // Segments of the guide with their cumulative start distances.
    struct Seg {
        double x0, y0, x1, y1, start, len;
    };
    std::vector<Seg> segs;
    double cx = 0, cy = 0, sx = 0, sy = 0, total = 0;
    forEachElement(guide.m_p, [&](cairo_path_data_type_t t, const cairo_path_data_t* pt, int) {
        // Curves count as their chord and a close as the line back to the subpath's start, as in
        // length(). A move just sets the position, so the distance runs on across a gap between
        // subpaths.
        double nx = cx, ny = cy;
        if (t == CAIRO_PATH_MOVE_TO) {
            cx = sx = pt[0].point.x;
            cy = sy = pt[0].point.y;
            return;
        }
        if (t == CAIRO_PATH_LINE_TO) {
            nx = pt[0].point.x;
            ny = pt[0].point.y;
        } else if (t == CAIRO_PATH_CURVE_TO) {
            nx = pt[2].point.x;
            ny = pt[2].point.y;
        } else {
            nx = sx;
            ny = sy;
        }
        double l = std::hypot(nx - cx, ny - cy);
        // Segments of no length are left out because map divides by s.len.
        if (l > 0) {
            segs.push_back({cx, cy, nx, ny, total, l});
            total += l;
        }
        cx = nx;
        cy = ny;
    });
    if (segs.empty() || !m_p)
        return false;
    auto map = [&](double& x, double& y) {
        double d = x * hScale;
        size_t i = 0;
        // Stops at the last segment at the latest. A distance past the guide's end is therefore
        // carried on in the last segment's direction, and a negative one backwards from the first.
        while (i + 1 < segs.size() && d > segs[i].start + segs[i].len)
            ++i;
        const Seg& s = segs[i];
        // (ux, uy) is the segment's unit direction and (-uy, ux) its normal. On a guide from (0,
        // 0) to (0, 10) the direction is (0, 1), so the point (4, 2) with hScale 1 lands at (-2,
        // 4).
        double ux = (s.x1 - s.x0) / s.len, uy = (s.y1 - s.y0) / s.len;
        double along = d - s.start;
        double px = s.x0 + ux * along, py = s.y0 + uy * along;
        // Normal pointing to the guide's right-hand side, which is "down" for a left-to-right guide.
        x = px - uy * y;
        y = py + ux * y;
    };
    // Starts at k = 1 to skip each element's header, and maps a curve's control points along with
    // its end point, so curves stay curves. The element types and the path's layout do not change.
    for (int i = 0; i < m_p->num_data; i += m_p->data[i].header.length) {
        cairo_path_data_t* d = &m_p->data[i];
        for (int k = 1; k < d->header.length; ++k)
            map(d[k].point.x, d[k].point.y);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Pixel bytes

cPixelBytes::cPixelBytes(cCairoSurface* s) : m_s(s)
{
    if (!s || !s->surface() || cairo_surface_status(s->surface()) != CAIRO_STATUS_SUCCESS)
        return;
    // Flush first, so that drawing cairo still holds back is in the memory before its address is
    // used. The matching markDirty() comes in release(). Note that m_columns is the stride, a
    // row's length in bytes and not in pixels.
    s->flush();
    m_data = s->data();
    m_columns = s->stride();
    m_rows = s->height();
    if (!m_data)
        m_s = nullptr;
}

cPixelBytes::cPixelBytes(cPixelBytes&& o) noexcept
    : m_s(o.m_s), m_data(o.m_data), m_columns(o.m_columns), m_rows(o.m_rows)
{
    // The source is emptied so that it no longer marks the surface dirty: just one object owes
    // that call.
    o.m_s = nullptr;
    o.m_data = nullptr;
}

cPixelBytes& cPixelBytes::operator=(cPixelBytes&& o) noexcept
{
    if (this != &o) {
        // Ends the access this object already had, so the surface it is leaving is marked dirty
        // before the members are overwritten.
        release();
        m_s = o.m_s;
        m_data = o.m_data;
        m_columns = o.m_columns;
        m_rows = o.m_rows;
        o.m_s = nullptr;
        o.m_data = nullptr;
    }
    return *this;
}

// Tells cairo that the pixels may have changed, then lets go of them. The members are cleared, so
// a second call does nothing.
void cPixelBytes::release()
{
    if (m_s && m_data)
        m_s->markDirty();
    m_s = nullptr;
    m_data = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Surface

cCairoSurface::cCairoSurface(cairo_surface_t* adopt) : m_s(adopt)
{
    m_w = cairo_image_surface_get_width(m_s);
    m_h = cairo_image_surface_get_height(m_s);
    m_stride = cairo_image_surface_get_stride(m_s);
}

cCairoSurface::~cCairoSurface()
{
    cairo_surface_destroy(m_s);
}

// Returns an empty string if the size is allowed and otherwise the message to show. Zero passes
// here; create() turns it away itself. The sides are tested before the product, which by then is
// of two bounded 64-bit numbers.
QString coffrel::surfaceSizeRefusal(qint64 width, qint64 height)
{
    if (width < 0 || height < 0)
        return QStringLiteral("图面大小 %1 x %2 无效").arg(width).arg(height);
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide || width * height > kMaxSurfacePixels)
        return QStringLiteral("图面 %1 x %2 像素太大, 本程序一个图面最多 %3 像素 (每边最多 %4)")
            .arg(width)
            .arg(height)
            .arg(kMaxSurfacePixels)
            .arg(kMaxSurfaceSide);
    return {};
}

// Gives the caller a surface to own, or null after logging a refused size. cairo sets the pixels
// of a new image surface to 0, which is fully transparent.
cairo_surface_t* coffrel::allocateImageSurface(int width, int height)
{
    if (const QString why = surfaceSizeRefusal(width, height); !why.isEmpty()) {
        coffrel::logFailure(QStringLiteral("图面不能建立"), why);
        return nullptr;
    }
    // ARGB32 strides are always 4 x width, so rows can be handed on as they are.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo answers a failed creation with a surface in an error state and not with null, so the
    // status has to be asked.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

SurfacePtr cCairoSurface::create(int width, int height)
{
    // An empty size gives null without a log entry, unlike a size that is too big.
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* s = coffrel::allocateImageSurface(width, height);
    return s ? std::make_shared<cCairoSurface>(s) : nullptr;
}

namespace {
// Pictures wider or higher than these are reduced as they are copied in.
constexpr int kReduceOnCopyWidth = 3840, kReduceOnCopyHeight = 2160;

// One row of the half-size box reduction of a w-pixel-wide picture: each pixel the rounded mean of a 2 x 2 block
// of rows r0 and r1 (a one-pixel-wide picture repeats its pixel). Averaging premultiplied channels keeps the
// result premultiplied; each channel's sum of four fits its 16 bits.
void halveRow(const uint32_t* r0, const uint32_t* r1, int w, uint32_t* o)
{
    // Two channels are handled at once, each in a 16-bit lane: blue and red in lo, green and alpha
    // in hi. Adding 2 rounds the division by 4, so 10, 20, 30 and 41 sum to 101 and give 103 >> 2
    // = 25. The mask after the shift removes the bits that slid down from the upper lane.
    constexpr uint32_t m = 0x00ff00ffu, half = 0x00020002u;
    const auto mean = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const uint32_t lo = (a & m) + (b & m) + (c & m) + (d & m);
        const uint32_t hi = ((a >> 8) & m) + ((b >> 8) & m) + ((c >> 8) & m) + ((d >> 8) & m);
        return (((lo + half) >> 2) & m) | ((((hi + half) >> 2) & m) << 8);
    };
    if (w == 1) {
        o[0] = mean(r0[0], r0[0], r1[0], r1[0]);
        return;
    }
    // With an odd width the last column has no partner and is left out: 5 pixels give 2.
    const int ow = w / 2;
    for (int x = 0; x < ow; ++x)
        o[x] = mean(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
}

// The reduction's rows [y0, y1) from the rows of a w x h picture (rows(y) gives row y).
template <typename Rows>
void halveRows(const Rows& rows, int w, int h, const cCairoSurface& d, int y0, int y1)
{
    // The min matters only for a picture one row high, whose row is then averaged with itself. Of
    // a larger odd height the last row goes unused: 5 rows give 2, made from rows 0 to 3.
    for (int y = y0; y < y1; ++y)
        halveRow(rows(2 * y), rows(std::min(2 * y + 1, h - 1)), w, d.scanLine(y));
}
}  // namespace

// Copies the picture into a surface of its own, so the image may change or go afterwards. A null
// image, or a size that create() refuses, gives null.
SurfacePtr cCairoSurface::fromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                     ? image
                     : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    SurfacePtr s = create(w, h);
    if (!s)
        return nullptr;
    const size_t rowBytes = size_t(w) * 4;
    // constScanLine() does not detach the image, so the bands can read it side by side without
    // making a copy.
    const auto row = [&src](int y) { return reinterpret_cast<const uint32_t*>(src.constScanLine(y)); };
    SurfacePtr half = w > kReduceOnCopyWidth || h > kReduceOnCopyHeight ? create(std::max(1, w / 2), std::max(1, h / 2))
                                                                        : nullptr;
    // Also the way taken when the half-size surface could not be made: the picture is still copied
    // and just has no reduction ready.
    if (!half) {
        // A small picture (the built-in badges and icons) is copied on this thread: handing it to the pool's
        // threads costs more than the copy, and the first time starts them.
        constexpr size_t kBandBytes = 256 * 1024;
        // The last argument grows as rows get shorter but stays at 8 or more: a picture 1000
        // pixels wide has 4000 bytes a row, which gives 262144 / 4000 = 65.
        coffrel::spx::forBands(
            h,
            [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    std::memcpy(s->scanLine(y), row(y), rowBytes);
            },
            int(std::max<size_t>(8, kBandBytes / std::max<size_t>(1, rowBytes))));
        s->markDirty();
        return s;
    }
    // Band by band of the reduction: its source rows copied, then averaged while they are in the cache.
    const int hh = half->height();
    coffrel::spx::forBands(hh, [&](int y0, int y1) {
        // The last band copies up to h, because an odd last row belongs to no row of the
        // reduction: with h = 2161 and hh = 1080 row 2160 would otherwise stay blank.
        const int from = 2 * y0, to = y1 == hh ? h : 2 * y1;
        for (int y = from; y < to; ++y)
            std::memcpy(s->scanLine(y), row(y), rowBytes);
        halveRows(row, w, h, *half, y0, y1);
    });
    // keepReduction() has to come after markDirty(), which would wipe the mark it sets and have
    // the reduction made again.
    half->markDirty();
    s->markDirty();
    s->keepReduction(half);
    return s;
}

// Lets cairo use the image's own memory where the layout allows, which saves the copy. Pictures
// above the reduction size go through fromImage() so that their half-size version is made while
// copying; refused sizes go there too and end as null with the reason logged.
SurfacePtr cCairoSurface::adoptImage(QImage&& image)
{
    if (image.isNull())
        return nullptr;
    if (image.width() > kReduceOnCopyWidth || image.height() > kReduceOnCopyHeight ||
        !coffrel::surfaceSizeRefusal(image.width(), image.height()).isEmpty())
        return fromImage(image);
    // RGB32 pixels are 0xffRRGGBB: opaque premultiplied ARGB32 already, taken as they are.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The image moves to the heap because cairo will read its pixels for as long as the surface
    // lives. From here on every way out has to either hand it to the surface or delete it.
    auto* kept = new QImage(std::move(image));
    const int w = kept->width(), h = kept->height();
    // The stride stays 4 x width (ARGB32 rows are whole words), as for every surface of this program.
    const bool argb = kept->format() == QImage::Format_ARGB32_Premultiplied || kept->format() == QImage::Format_RGB32;
    // Also catches a conversion that failed and left a null image, for which fromImage() returns
    // null.
    if (!argb || kept->bytesPerLine() != qsizetype(w) * 4) {
        SurfacePtr s = fromImage(*kept);
        delete kept;
        return s;
    }
    // bits() detaches an image that still shares its pixels, as one passed on by viewImage() does,
    // so cairo does not write into another holder's picture.
    uchar* bits = kept->bits();  // the only reference: nothing is copied
    cairo_surface_t* s = cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_ARGB32, w, h, int(kept->bytesPerLine()));
    // cairo tells user data apart by the key's address, hence the static variable. The callback
    // deletes the image when the surface's last reference goes, which may be later than the
    // wrapper's end if a pattern still uses it.
    static cairo_user_data_key_t keptImage;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &keptImage, kept, [](void* p) { delete static_cast<QImage*>(p); }) !=
            CAIRO_STATUS_SUCCESS) {
        // With the user data not attached, the image still belongs to this function. The surface
        // goes first, since it points into the image's pixels, and the image only after the copy
        // is made.
        cairo_surface_destroy(s);
        SurfacePtr copy = fromImage(*kept);
        delete kept;
        return copy;
    }
    return std::make_shared<cCairoSurface>(s);
}

// Makes a surface over the caller's pixels without copying them. It is for reading only: drawing
// on it would write through to every QImage that shares those pixels. An image of another layout
// or above the size limits goes to adoptImage(), whose surface has its own pixels.
SurfacePtr cCairoSurface::viewImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const int w = image.width(), h = image.height();
    const bool cairos =
        (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32) &&
        image.bytesPerLine() == qsizetype(w) * 4;
    if (!cairos || w > kReduceOnCopyWidth || h > kReduceOnCopyHeight || !coffrel::surfaceSizeRefusal(w, h).isEmpty())
        return adoptImage(QImage(image));
    auto* kept = new QImage(image);  // shares the pixels: constBits() does not detach
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uchar*>(kept->constBits()), CAIRO_FORMAT_ARGB32,
                                                             w, h, int(kept->bytesPerLine()));
    static cairo_user_data_key_t keptView;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &keptView, kept, [](void* p) { delete static_cast<QImage*>(p); }) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        delete kept;
        return adoptImage(QImage(image));
    }
    return std::make_shared<cCairoSurface>(s);
}

SurfacePtr cCairoSurface::fromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    // Auto transform applies the orientation stored in the picture, such as that of a photo taken
    // sideways, so width and height may come out swapped.
    coffrel::PictureReader reader(bytes);
    reader->setAutoTransform(true);
    return fromImage(reader.read());
}

SurfacePtr cCairoSurface::fromFile(const QString& path)
{
    coffrel::PictureReader reader(path);
    reader->setAutoTransform(true);
    QImage img = reader.read();
    if (img.isNull()) {
        // Picture files whose extension lies about their format.
        QByteArray bytes;
        // The bytes alone carry no file name, so the format is judged by the content this time.
        if (!coffrel::fileops::readPictureFile(path, bytes))
            return nullptr;
        return fromBytes(bytes);
    }
    return fromImage(img);
}

ContextPtr cCairoSurface::createContext()
{
    cairo_t* cr = cairo_create(m_s);
    // As with surfaces, cairo_create() reports failure through the status of what it returns and
    // not by null.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    // shared_from_this() needs the surface to be held by a shared_ptr already; on one that is not,
    // it throws.
    return std::make_shared<cCairoContext>(cr, shared_from_this());
}

PatternPtr cCairoSurface::createPattern(int extend)
{
    // The pattern takes its own cairo reference on the surface, so it stays usable after this
    // wrapper is gone. It reads the live pixels and not a snapshot.
    auto p = std::make_shared<cCairoPattern>(cairo_pattern_create_for_surface(m_s));
    p->setExtend(extend);
    return p;
}

SurfacePtr cCairoSurface::copy() const
{
    SurfacePtr c = create(m_w, m_h);
    if (!c)
        return nullptr;
    // Flushed before the bytes are read. The single memcpy relies on both surfaces having the same
    // stride, which is 4 x width here.
    flush();
    std::memcpy(c->data(), data(), size_t(m_stride) * size_t(m_h));
    c->markDirty();
    return c;
}

// Sets every pixel to transparent black straight in memory. Returns false, with nothing changed,
// for anything but a healthy ARGB32 image surface, so that the caller can fall back on drawing.
bool cCairoSurface::zeroPixels(cairo_surface_t* s)
{
    if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    if (!data)
        return false;
    std::memset(data, 0, size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s)));
    cairo_surface_mark_dirty(s);
    return true;
}

void cCairoSurface::clear(qint32 color, double alpha)
{
    // At alpha 0 the colour makes no difference, since premultiplied pixels are then 0, and
    // filling the memory replaces a paint.
    if (alpha <= 0 && zeroPixels(m_s))
        return;
    cairo_t* cr = cairo_create(m_s);
    // SOURCE replaces the old pixels; cairo's default operator would blend a half-transparent
    // colour with what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, (color & 255) / 255.0, ((color >> 8) & 255) / 255.0, ((color >> 16) & 255) / 255.0,
                          alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
}

uint32_t cCairoSurface::pixelPremultiplied(int x, int y) const
{
    // A place outside the surface reads as 0, which cannot be told from a transparent pixel inside
    // it.
    if (x < 0 || y < 0 || x >= m_w || y >= m_h)
        return 0;
    flush();
    return scanLine(y)[x];
}

uint32_t cCairoSurface::pixel(int x, int y) const
{
    return coffrel::unpremultiply(pixelPremultiplied(x, y));
}

// Takes a straight ARGB colour and stores it premultiplied, the reverse of pixel(). Each call
// flushes and marks dirty, which also drops the reductions, so for many pixels cPixelBytes is the
// cheaper way.
bool cCairoSurface::setPixel(int x, int y, uint32_t argb)
{
    if (x < 0 || y < 0 || x >= m_w || y >= m_h)
        return false;
    flush();
    scanLine(y)[x] = coffrel::premultiply(argb);
    markDirty();
    return true;
}

// The QImage lies over this surface's memory and owns nothing: it must not outlive the surface,
// and whoever wants to keep the picture has to take a deep copy.
QImage cCairoSurface::image() const
{
    flush();
    return QImage(data(), m_w, m_h, m_stride, QImage::Format_ARGB32_Premultiplied);
}

// Encodes the picture in memory. Any format but jpg, jpeg and bmp becomes PNG, which keeps alpha
// and ignores quality. An empty array means that encoding failed.
QByteArray cCairoSurface::contentBytes(const QString& format, int quality) const
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QString f = format.toLower();
    if (f == QLatin1String("jpeg"))
        f = QStringLiteral("jpg");
    QImage img = image();
    // JPEG and BMP have no alpha: flatten onto white as viewers would.
    if (f == QLatin1String("jpg") || f == QLatin1String("bmp")) {
        QImage flat(m_w, m_h, QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < m_h; ++y) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            uint32_t* d = reinterpret_cast<uint32_t*>(flat.scanLine(y));
            for (int x = 0; x < m_w; ++x) {
                uint32_t p = s[x];
                // Over white a premultiplied channel just gains 255 - alpha. Full red at alpha 128
                // is stored as (128, 0, 0) and becomes (255, 127, 127). The caps hold back
                // channels that are larger than their alpha, which would spill into the next byte.
                unsigned ia = 255 - (p >> 24);
                unsigned r = ((p >> 16) & 255) + ia, g = ((p >> 8) & 255) + ia, b = (p & 255) + ia;
                d[x] = 0xff000000u | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
            }
        }
        if (!flat.save(&buf, f == QLatin1String("jpg") ? "JPG" : "BMP", std::clamp(quality, 1, 100)))
            return {};
        return out;
    }
    if (!img.save(&buf, "PNG"))
        return {};
    return out;
}

// The extension picks the format, and an unknown one gets PNG data under the name as given.
// Returns the number of bytes written, capped to fit an int, or 0 on failure.
int cCairoSurface::writeToFile(const QString& path, int quality) const
{
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg") && ext != QLatin1String("bmp"))
        ext = QStringLiteral("png");
    // Encoded before the file is opened, so a failed encoding does not truncate a file that is
    // already there.
    QByteArray bytes = contentBytes(ext, quality);
    if (bytes.isEmpty())
        return 0;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    if (f.write(bytes) != bytes.size())
        return 0;
    // QFile buffers what is written, so a full disk may show only at the flush.
    return f.flush() ? int(std::min<qint64>(bytes.size(), INT32_MAX)) : 0;
}

// Returns cairo's status, where 0 is success: the opposite of writeToFile() and writeToJPG(),
// where 0 is failure.
int cCairoSurface::writeToPNG(const QString& path) const
{
    QByteArray p = QFile::encodeName(path);
    return int(cairo_surface_write_to_png(m_s, p.constData()));
}

int cCairoSurface::writeToJPG(const QString& path, int quality) const
{
    QByteArray bytes = contentBytes(QStringLiteral("jpg"), quality);
    QFile f(path);
    // The order of the tests matters: with no bytes the file is not opened and so not truncated.
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return 0;
    return f.flush() ? 1 : 0;
}

namespace {
// Marker of a valid reduction cache: cairo drops mime data whenever the surface is drawn on or marked dirty.
const char* const kMipMark = "application/x-coffrel-reductions";
// Only the presence of the mime data counts and its content is not read. Being static, the byte
// needs no destroy callback.
unsigned char g_mipMarkByte = 1;

SurfacePtr halve(const cCairoSurface& src)
{
    SurfacePtr d = cCairoSurface::create(std::max(1, src.width() / 2), std::max(1, src.height() / 2));
    if (!d)
        return nullptr;
    const auto row = [&src](int y) { return static_cast<const uint32_t*>(src.scanLine(y)); };
    coffrel::spx::forBands(d->height(), [&](int y0, int y1) {
        halveRows(row, src.width(), src.height(), *d, y0, y1);
    });
    d->markDirty();
    return d;
}
}  // namespace

// Takes half as the first reduction and declares the cache valid. It must match the current
// pixels, and the surface must not be marked dirty in between.
void cCairoSurface::keepReduction(const SurfacePtr& half) const
{
    m_mips.assign(1, half);
    cairo_surface_set_mime_data(m_s, kMipMark, &g_mipMarkByte, 1, nullptr, nullptr);
}

// Level 1 is half the size, level 2 a quarter and so on, each made from the one before and kept.
// Past the smallest the last is returned: 8 x 4 has 4 x 2, 2 x 1 and 1 x 1, so level 5 gives the 1
// x 1. Null means there is no reduction and the surface itself is to be used. The result is the
// cached surface, so drawing on it would spoil later calls.
SurfacePtr cCairoSurface::reduced(int level) const
{
    if (level <= 0)
        return nullptr;
    const unsigned char* mark = nullptr;
    unsigned long len = 0;
    cairo_surface_get_mime_data(m_s, kMipMark, &mark, &len);
    // No mark means that the surface has changed since the reductions were made, or that there
    // were none yet.
    if (!mark) {
        // Flushing drops the mark too, so it is set only once the reductions are made.
        flush();
        m_mips.clear();
    }
    while (int(m_mips.size()) < level) {
        const cCairoSurface& from = m_mips.empty() ? *this : *m_mips.back();
        // Halving stops at one pixel, since a side of 1 stays 1 and the loop would otherwise go on
        // making equal surfaces.
        if (from.width() == 1 && from.height() == 1)
            break;
        SurfacePtr h = halve(from);
        if (!h)
            break;
        m_mips.push_back(h);
    }
    if (!mark)
        cairo_surface_set_mime_data(m_s, kMipMark, &g_mipMarkByte, 1, nullptr, nullptr);
    if (m_mips.empty())
        return nullptr;
    return m_mips[size_t(std::min<int>(level, int(m_mips.size())) - 1)];
}

// ---------------------------------------------------------------------------------------------------------------
// Scaling

SurfacePtr scaledSurface(const SurfacePtr& s, int w, int h, int filter, bool keepAspect)
{
    if (!s || w <= 0 || h <= 0)
        return nullptr;
    if (keepAspect) {
        // The smaller ratio makes the picture fit inside w x h: 400 x 200 into 100 x 100 gives k =
        // 0.25 and 100 x 50. A very thin picture keeps at least one pixel on its short side.
        double k = std::min(double(w) / s->width(), double(h) / s->height());
        w = std::max(1, int(std::lround(s->width() * k)));
        h = std::max(1, int(std::lround(s->height() * k)));
    }
    SurfacePtr d = cCairoSurface::create(w, h);
    if (!d)
        return nullptr;
    cairo_t* cr = cairo_create(d->surface());
    // The scale comes from the rounded size and not from k, so the source covers the target
    // exactly. It has to be set before the source, whose placement follows the transform in force
    // at that moment.
    cairo_scale(cr, double(w) / s->width(), double(h) / s->height());
    cairo_set_source_surface(cr, s->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), cairo_filter_t(std::clamp(filter, 0, 4)));
    // PAD repeats the border pixels, so that filtering at the edges does not mix in the
    // transparent surroundings and leave a faded rim.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return d;
}

// ---------------------------------------------------------------------------------------------------------------
// Factory

cCairo::cCairo()
{
    coffrel::loadFontAliases();
}

SurfacePtr cCairo::createSurfaceFromBytes(const QByteArray& bytes, int w, int h, bool keepAspect) const
{
    SurfacePtr s = cCairoSurface::fromBytes(bytes);
    if (!s || (w <= 0 && h <= 0))
        return s;
    // A side that is 0 or less takes the picture's own size. For 400 x 200 with w = 100 and h = 0
    // the result is 100 x 50 if the aspect is kept and 100 x 200 if not. Filter 2 is cairo's BEST.
    return scaledSurface(s, w > 0 ? w : s->width(), h > 0 ? h : s->height(), 2, keepAspect);
}

SurfacePtr cCairo::createSurfaceFromFile(const QString& path, int w, int h, bool keepAspect) const
{
    SurfacePtr s = cCairoSurface::fromFile(path);
    if (!s || (w <= 0 && h <= 0))
        return s;
    return scaledSurface(s, w > 0 ? w : s->width(), h > 0 ? h : s->height(), 2, keepAspect);
}

PatternPtr cCairo::createLinearPattern(double x0, double y0, double x1, double y1) const
{
    // The gradient starts without stops and paints nothing until addColorStop() or addColorRamp()
    // gives it colours.
    return std::make_shared<cCairoPattern>(cairo_pattern_create_linear(x0, y0, x1, y1));
}

PatternPtr cCairo::createRadialPattern(double cx0, double cy0, double r0, double cx1, double cy1, double r1) const
{
    return std::make_shared<cCairoPattern>(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1));
}

PatternPtr cCairo::createSolidPattern(qint32 color, double alpha) const
{
    return std::make_shared<cCairoPattern>(cairo_pattern_create_rgba(
        (color & 255) / 255.0, ((color >> 8) & 255) / 255.0, ((color >> 16) & 255) / 255.0, alpha));
}

double cCairo::calcArc(double dy, double dx) const
{
    // The angle is in radians from -pi to pi, with dy as the first argument. With y pointing down,
    // positive angles turn clockwise.
    return std::atan2(dy, dx);
}

cImageList& cCairo::imageList() const
{
    return cImageList::shared();
}

namespace coffrel {
namespace {
// A borrowed pointer, null until setCairoFactory() is called. Whoever sets it keeps ownership and
// has to reset it before the factory is destroyed.
cCairo* g_factory = nullptr;
}
cCairo* cairoFactory()
{
    return g_factory;
}
void setCairoFactory(cCairo* factory)
{
    g_factory = factory;
}
}  // namespace coffrel

namespace modFactoryCairo {
// Makes a new factory on each call and does not register it: cairoFactory() goes on returning what
// was set there. Running out of memory gives null; other exceptions pass through.
std::shared_ptr<cCairo> getCairoFactory()
{
    try {
        return std::make_shared<cCairo>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
bool isInIDE()
{
    return false;
}
}  // namespace modFactoryCairo
