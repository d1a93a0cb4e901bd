#pragma once
// The drawing layer: thin RAII classes over cairo and pangocairo.
//
//   cCairo         the factory: surfaces, patterns, matrices, the shared image store
//   cCairoSurface  a cairo ARGB32 image surface, stride 4 x width, premultiplied alpha
//   cCairoContext  a drawing context (cairo_t) on a surface, with pango text
//   cCairoPattern  gradients and surface patterns
//   cCairoMatrix   an affine matrix (value type)
//   cCairoPath     a copied path: length, bending along a guide path
//
// Colours are 24-bit values with red in the low byte (red + 256 * green + 65536 * blue) and a separate alpha
// 0..1; operator, filter and extend numbers are cairo's. Coordinates are doubles in pixels.
// Public operations never throw: failures give false, 0, an empty value or a null pointer.
#include <cairo.h>
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class cCairoSurface;
class cCairoContext;
class cCairoPattern;
class cCairoPath;
class cImageList;
namespace coffrel {
class TurnedPaintJob;
}

using SurfacePtr = std::shared_ptr<cCairoSurface>;
using ContextPtr = std::shared_ptr<cCairoContext>;
using PatternPtr = std::shared_ptr<cCairoPattern>;
using PathPtr = std::shared_ptr<cCairoPath>;

// ---------------------------------------------------------------------------------------------------------------
class cCairoMatrix {
public:
    cCairoMatrix() { cairo_matrix_init_identity(&m_matrix); }
    cCairoMatrix(double xx, double yx, double xy, double yy, double x0, double y0)
    {
        cairo_matrix_init(&m_matrix, xx, yx, xy, yy, x0, y0);
    }
    explicit cCairoMatrix(const cairo_matrix_t& m) : m_matrix(m) {}

    // Each operation is applied before the existing transformation, as in cairo.
    cCairoMatrix& translate(double tx, double ty);
    cCairoMatrix& scale(double sx, double sy);
    cCairoMatrix& rotate(double radians);
    cCairoMatrix& rotateDeg(double degrees);
    cCairoMatrix& skewXDeg(double degrees);
    cCairoMatrix& multiply(const cCairoMatrix& other);  // this = this * other (this first, then other)
    bool invert();
    void resetToIdentity() { cairo_matrix_init_identity(&m_matrix); }
    void transformPoint(double& x, double& y) const { cairo_matrix_transform_point(&m_matrix, &x, &y); }
    void transformDistance(double& dx, double& dy) const { cairo_matrix_transform_distance(&m_matrix, &dx, &dy); }

    double xx() const { return m_matrix.xx; }
    double yx() const { return m_matrix.yx; }
    double xy() const { return m_matrix.xy; }
    double yy() const { return m_matrix.yy; }
    double x0() const { return m_matrix.x0; }
    double y0() const { return m_matrix.y0; }
    const cairo_matrix_t& raw() const { return m_matrix; }

private:
    cairo_matrix_t m_matrix;
};

// ---------------------------------------------------------------------------------------------------------------
class cCairoPattern {
public:
    explicit cCairoPattern(cairo_pattern_t* adopt);  // takes over one reference
    ~cCairoPattern();
    cCairoPattern(const cCairoPattern&) = delete;
    cCairoPattern& operator=(const cCairoPattern&) = delete;

    cairo_pattern_t* pattern() const { return m_p; }
    // 0 none, 1 repeat, 2 reflect, 3 pad.
    void setExtend(int extend);
    int extend() const;
    // 0 fast, 1 good, 2 best, 3 nearest, 4 bilinear.
    void setFilter(int filter);
    int filter() const;
    // Gradients only: a stop at offset 0..1 in colour, alpha 0..1, factor scaling the colour (1 = as is).
    void addColorStop(double offset, qint32 color, double alpha = 1.0, double factor = 1.0);
    // A ramp of `stops` evenly spaced stops from one colour to another (at least two stops).
    void addColorRamp(qint32 color1, double alpha1, qint32 color2, double alpha2, int stops);
    int colorStopCount() const;
    void setMatrix(const cCairoMatrix& m);
    cCairoMatrix matrix() const;

private:
    cairo_pattern_t* m_p;
};

// ---------------------------------------------------------------------------------------------------------------
class cCairoPath {
public:
    explicit cCairoPath(cairo_path_t* adopt);
    ~cCairoPath();
    cCairoPath(const cCairoPath&) = delete;
    cCairoPath& operator=(const cCairoPath&) = delete;

    const cairo_path_t* path() const { return m_p; }
    bool isEmpty() const { return !m_p || m_p->num_data == 0; }
    // Length of the path's straight segments (curves count by their flattened form when copied flattened).
    double length() const;
    // Bends this path along `guide` (a flattened path): each point's x, times hScale, becomes the distance
    // along the guide, its y the distance from the guide along its normal. Curves are bent through their
    // control points. False when the guide is empty.
    bool warpAlong(const cCairoPath& guide, double hScale = 1.0);

private:
    cairo_path_t* m_p;
};

// ---------------------------------------------------------------------------------------------------------------
// A byte view over a surface's pixels: (column, row) addresses one byte, four bytes a pixel (blue, green, red,
// alpha, premultiplied). Writes go straight into the surface; the surface is marked dirty when the view goes.
class cPixelBytes {
public:
    cPixelBytes() = default;
    explicit cPixelBytes(cCairoSurface* s);
    ~cPixelBytes() { release(); }
    cPixelBytes(cPixelBytes&& o) noexcept;
    cPixelBytes& operator=(cPixelBytes&& o) noexcept;
    cPixelBytes(const cPixelBytes&) = delete;
    cPixelBytes& operator=(const cPixelBytes&) = delete;

    bool isBound() const { return m_data != nullptr; }
    int columns() const { return m_columns; }  // bytes a row: 4 x width
    int rows() const { return m_rows; }
    uint8_t& operator()(int column, int row) { return m_data[size_t(row) * size_t(m_columns) + size_t(column)]; }
    uint8_t* data() { return m_data; }
    void release();

private:
    cCairoSurface* m_s = nullptr;
    uint8_t* m_data = nullptr;
    int m_columns = 0;
    int m_rows = 0;
};

// ---------------------------------------------------------------------------------------------------------------
class cCairoSurface : public std::enable_shared_from_this<cCairoSurface> {
public:
    explicit cCairoSurface(cairo_surface_t* adopt);  // takes over one reference of an ARGB32 image surface
    ~cCairoSurface();
    cCairoSurface(const cCairoSurface&) = delete;
    cCairoSurface& operator=(const cCairoSurface&) = delete;

    // A transparent surface; null when the size is not positive or memory runs out.
    static SurfacePtr create(int width, int height);
    // Copies any QImage in (converted to premultiplied ARGB32); null for a null image. A picture more than
    // twice a full-HD screen along a side (wider than 3840 or higher than 2160: shown whole, it is painted from
    // its reduction) gets its half-size reduction, reduced(1), made in the same pass, from the rows just copied.
    static SurfacePtr fromImage(const QImage& image);
    // Takes the image's own pixels over without copying them (converted in place to premultiplied ARGB32 when
    // need be; a shared image is copied once). For a picture decoded only to be shown, this saves the copy of
    // fromImage: about 3 ms for a 1400 x 1050 photo. Pictures that fromImage would reduce go through it.
    static SurfacePtr adoptImage(QImage&& image);
    // A surface over an image's pixels as they stand, to draw from only (nothing may draw on it): the image is
    // kept, shared, for the surface's life, and nothing is copied when its pixels are cairo's already (RGB32 or
    // premultiplied ARGB32, rows of 4 x width bytes, no larger than adoptImage takes); any other image goes
    // through adoptImage of a copy. A GIF's 800 x 600 frame is drawn without its 1.9 MB copy (0.15 ms a frame).
    static SurfacePtr viewImage(const QImage& image);
    // Decodes picture-file bytes (JPEG, PNG, BMP, GIF, ...) at the picture's size; null when undecodable.
    static SurfacePtr fromBytes(const QByteArray& bytes);
    static SurfacePtr fromFile(const QString& path);

    cairo_surface_t* surface() const { return m_s; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    int stride() const { return m_stride; }
    // Pixel memory, top row first, premultiplied; call flush() before reading what cairo drew and
    // markDirty() after writing (cPixelBytes and the pixel accessors do both).
    uint8_t* data() const { return cairo_image_surface_get_data(m_s); }
    uint32_t* scanLine(int y) const { return reinterpret_cast<uint32_t*>(data() + size_t(y) * size_t(m_stride)); }
    void flush() const { cairo_surface_flush(m_s); }
    void markDirty() const { cairo_surface_mark_dirty(m_s); }

    ContextPtr createContext();
    // A pattern painting this surface; extend 0 none, 1 repeat, 2 reflect, 3 pad.
    PatternPtr createPattern(int extend = 0);
    SurfacePtr copy() const;
    // A surface of the same size, empty or with a copy of the pixels.
    SurfacePtr createSimilar(bool copyPixels = false) const { return copyPixels ? copy() : create(m_w, m_h); }
    void clear(qint32 color = 0, double alpha = 0.0);
    // Every pixel of an ARGB32 image surface made transparent in one pass over its memory, faster than cairo's
    // clearing paint; false, with nothing done, for other surfaces.
    static bool zeroPixels(cairo_surface_t* s);

    // Locks the pixels as bytes; the view is released before the surface is used by cairo again.
    cPixelBytes bindBytes() { return cPixelBytes(this); }

    // Straight (not premultiplied) ARGB word at (x, y); 0 outside.
    uint32_t pixel(int x, int y) const;
    // Writes a straight ARGB word, multiplying the colour by its alpha; false outside.
    bool setPixel(int x, int y, uint32_t argb);
    uint32_t pixelPremultiplied(int x, int y) const;

    // The pixels as a QImage over the same memory (no copy), valid while this surface lives.
    QImage image() const;
    // Picture-file bytes: "png", "jpg"/"jpeg" (quality 1-100), "bmp"; empty on failure.
    QByteArray contentBytes(const QString& format = QStringLiteral("png"), int quality = 90) const;
    // Writes a picture file, its format from the extension (png, jpg, jpeg, bmp; others as png); above 0 on success.
    int writeToFile(const QString& path, int quality = 90) const;
    // cairo's own PNG writer: 0 on success, a cairo status otherwise.
    int writeToPNG(const QString& path) const;
    // JPEG at quality 1-100: above 0 on success.
    int writeToJPG(const QString& path, int quality = 90) const;

    // This surface reduced 2^level times by box filtering (level 0: itself), kept until the surface changes.
    // Painting a picture much smaller than it is samples a reduction instead, which is faster and does not alias.
    SurfacePtr reduced(int level) const;

private:
    // Takes half as the first reduction of the pixels as they are now (it must be what reduced(1) makes).
    void keepReduction(const SurfacePtr& half) const;

    cairo_surface_t* m_s;
    int m_w, m_h, m_stride;
    mutable std::vector<SurfacePtr> m_mips;
};

// ---------------------------------------------------------------------------------------------------------------
struct cFontSpec {
    QString name = QStringLiteral("微软雅黑");
    double size = 12.0;  // points at 96 dots an inch
    qint32 color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
};

class cCairoContext {
public:
    cCairoContext(cairo_t* adopt, SurfacePtr target);
    ~cCairoContext();
    cCairoContext(const cCairoContext&) = delete;
    cCairoContext& operator=(const cCairoContext&) = delete;

    cairo_t* cr() const { return m_cr; }
    SurfacePtr surface() const { return m_target; }

    void save();
    void restore();
    void translate(double dx, double dy) { cairo_translate(m_cr, dx, dy); }
    void scale(double sx, double sy) { cairo_scale(m_cr, sx, sy); }
    void rotate(double radians) { cairo_rotate(m_cr, radians); }
    void rotateDeg(double degrees);
    void setMatrix(const cCairoMatrix& m) { cairo_set_matrix(m_cr, &m.raw()); }
    cCairoMatrix matrix() const;
    void resetMatrix() { cairo_identity_matrix(m_cr); }
    void deviceToUser(double& x, double& y) const { cairo_device_to_user(m_cr, &x, &y); }
    void userToDevice(double& x, double& y) const { cairo_user_to_device(m_cr, &x, &y); }

    // cairo operator numbers: 0 clear, 1 source, 2 over, 12 add, ...
    void setOperator(int op) { cairo_set_operator(m_cr, cairo_operator_t(op)); }
    int getOperator() const { return int(cairo_get_operator(m_cr)); }
    // Colour (red in the low byte), alpha 0..1 and a shade factor multiplying the colour (1 = as is).
    void setSourceColor(qint32 color, double alpha = 1.0, double shade = 1.0);
    void setSourcePattern(const PatternPtr& p);
    void setSourceSurface(const SurfacePtr& s, double x = 0, double y = 0);

    void paint(double alpha = 1.0, const PatternPtr& p = nullptr);
    void fill(bool keepPath = false, const PatternPtr& p = nullptr);
    void stroke(bool keepPath = false, const PatternPtr& p = nullptr);
    void clip(bool keepPath = false);
    void resetClip() { cairo_reset_clip(m_cr); }
    // Paints everything transparent (whatever the clip and operator), keeping the path and transformation.
    void clear();

    void clearPath() { cairo_new_path(m_cr); }
    void newSubPath() { cairo_new_sub_path(m_cr); }
    void moveTo(double x, double y) { cairo_move_to(m_cr, x, y); }
    void lineTo(double x, double y) { cairo_line_to(m_cr, x, y); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
    }
    void segment(double x1, double y1, double x2, double y2);
    void closePath() { cairo_close_path(m_cr); }
    void rectangle(double x, double y, double w, double h) { cairo_rectangle(m_cr, x, y, w, h); }
    // Corner mask bits: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left (15 all).
    void roundedRect(double x, double y, double w, double h, double radius, int cornerMask = 15);
    void arc(double xc, double yc, double r, double a1, double a2) { cairo_arc(m_cr, xc, yc, r, a1, a2); }
    void arcNegative(double xc, double yc, double r, double a1, double a2)
    {
        cairo_arc_negative(m_cr, xc, yc, r, a1, a2);
    }
    void ellipse(double cx, double cy, double rx, double ry);
    // A star of `points` tips: outer radius, inner radius as a fraction of it, twist in radians.
    void star(double cx, double cy, double radius, int points, double twist = 0.0, double inner = 0.5);
    // A smooth curve (Catmull-Rom, as cubic Beziers) through the points; closed joins the last to the first.
    void curveThrough(const std::vector<QPointF>& pts, bool closed = false, double tension = 0.5);
    bool hasCurrentPoint() const { return cairo_has_current_point(m_cr); }

    void setLineWidth(double w) { cairo_set_line_width(m_cr, w); }
    double lineWidth() const { return cairo_get_line_width(m_cr); }
    void setLineCap(int cap) { cairo_set_line_cap(m_cr, cairo_line_cap_t(cap)); }       // 0 butt, 1 round, 2 square
    void setLineJoin(int join) { cairo_set_line_join(m_cr, cairo_line_join_t(join)); }  // 0 miter, 1 round, 2 bevel
    void setAntialias(int aa) { cairo_set_antialias(m_cr, cairo_antialias_t(aa)); }
    // Antialias, cap and join in one call ("0, 1, 1" = default antialias, round cap, round join).
    void setStrokeSettings(int antialias, int cap, int join);
    void setDash(const std::vector<double>& dashes, double offset = 0.0);

    PathPtr copyPath(bool flatten = false, double tolerance = 0.1);
    void appendPath(const cCairoPath& path);

    // Text, through pango. The font is kept by the context; sizes are points at 96 dots an inch.
    void selectFont(const QString& name, double size, qint32 color = 0, bool bold = false, bool italic = false,
                    bool underline = false, bool strikethrough = false);
    const cFontSpec& font() const { return m_font; }
    // Height of one line of the current font.
    double fontHeight();
    // Logical width and height of one line; the result is the distance from the top to the baseline.
    double textExtents(const QString& text, double& width, double& height);
    // The text with its top-left at (x, y) in the font colour.
    void showText(double x, double y, const QString& text, double alpha = 1.0);
    // The PangoLayout the text calls above lay this text out with in the current font (for a caller that reads its
    // lines and glyphs), valid until the next text call on this context.
    void* textLayout(const QString& text) { return layoutFor(text); }
    // The text's outlines added to the path instead of painted.
    void textPath(double x, double y, const QString& text);
    // The text wrapped into the box (or one line, cut with an ellipsis); alignment 0 left, 1 right, 2 centre.
    // Returns the height used.
    double drawText(double x, double y, double w, double h, const QString& text, bool singleLine = false,
                    int alignment = 0, double alpha = 1.0);

    // Paints a surface with its top-left at (x, y), scaled to w x h (both 0: its own size); filter 0 fast,
    // 1 good, 2 best, 3 nearest, 4 bilinear; keepAspect fits it into the rectangle, centred. Ends the current
    // path. A picture painted at less than half its size samples a box-filtered reduction of it.
    void drawSurface(const SurfacePtr& s, double x, double y, double w = 0, double h = 0, int filter = 1,
                     double alpha = 1.0, bool keepAspect = false);
    // The same, except that a turned paint the direct painter takes is left running on the pool's threads in
    // `later` (drawing/pixels/AffinePaint.h: TurnedPaintJob), which the caller finishes before anything else
    // reads or draws on this context's surface. A job already in `later` is finished first.
    void drawSurfaceLeftRunning(const SurfacePtr& s, double x, double y, double w, double h, int filter, double alpha,
                                std::unique_ptr<coffrel::TurnedPaintJob>& later);
    // Paints a surface into any quadrilateral (corners top-left, top-right, bottom-right, bottom-left, in user
    // space) with a perspective mapping. quality below 1 samples nearest, otherwise bilinear; `reserved` is kept
    // for callers that pass it. False when the corners are degenerate.
    bool drawSurfaceQuad(const SurfacePtr& s, QPointF tl, QPointF tr, QPointF br, QPointF bl, double alpha = 1.0,
                         double quality = 4.0, double reserved = 4.5);

private:
    void* layoutFor(const QString& text);  // PangoLayout*
    // drawSurface's paint of a turned picture straight into an image target; false when cairo must paint it.
    bool paintTurnedDirectly(const SurfacePtr& src, int filter, double alpha,
                             std::unique_ptr<coffrel::TurnedPaintJob>* later = nullptr);
    void drawSurfaceImpl(const SurfacePtr& s, double x, double y, double w, double h, int filter, double alpha,
                         bool keepAspect, std::unique_ptr<coffrel::TurnedPaintJob>* later);

    cairo_t* m_cr;
    SurfacePtr m_target;
    cFontSpec m_font;
    void* m_layout = nullptr;  // PangoLayout*, made on first use
    bool m_fontDirty = true;
};

// ---------------------------------------------------------------------------------------------------------------
// The factory. One process-wide instance is made at start-up (coffrel::cairoFactory()); hosts may keep their own,
// which share the image store.
class cCairo {
public:
    cCairo();

    SurfacePtr createSurface(int width, int height) const { return cCairoSurface::create(width, height); }
    // Picture-file bytes scaled to w x h (0, 0: own size; keepAspect fits inside w x h).
    SurfacePtr createSurfaceFromBytes(const QByteArray& bytes, int w = 0, int h = 0, bool keepAspect = false) const;
    SurfacePtr createSurfaceFromFile(const QString& path, int w = 0, int h = 0, bool keepAspect = false) const;
    PatternPtr createLinearPattern(double x0, double y0, double x1, double y1) const;
    PatternPtr createRadialPattern(double cx0, double cy0, double r0, double cx1, double cy1, double r1) const;
    PatternPtr createSolidPattern(qint32 color, double alpha = 1.0) const;
    cCairoMatrix createIdentityMatrix() const { return cCairoMatrix(); }
    cCairoMatrix createMatrix(double xx, double yx, double xy, double yy, double x0, double y0) const
    {
        return cCairoMatrix(xx, yx, xy, yy, x0, y0);
    }
    // Angle of the vector (dx, dy) on canvas axes (y down): atan2(dy, dx).
    double calcArc(double dy, double dx) const;
    // The process-wide picture store.
    cImageList& imageList() const;
};

// Scales a surface to w x h with the given filter (see drawSurface); null for a bad size.
SurfacePtr scaledSurface(const SurfacePtr& s, int w, int h, int filter = 2, bool keepAspect = false);

namespace coffrel {
// The process-wide factory, null before setCairoFactory (start-up) or after shut-down.
cCairo* cairoFactory();
void setCairoFactory(cCairo* factory);
// Loads the font aliases that map the system's Chinese family names ("微软雅黑", "宋体", ...) to installed CJK
// fonts. Runs once; the factory calls it, start-up may call it earlier. False when fontconfig refused.
bool loadFontAliases();
// Starts loadFontAliases on a thread of its own (fontconfig reads its configuration then, the longest single
// step of the start-up), so that the program's first steps run meanwhile; the first loadFontAliases call of
// another thread waits for it. Called first thing by the program's main().
void preloadFontAliases();
}  // namespace coffrel

namespace modFactoryCairo {
// A factory of its own for the caller; the drawing library is part of the program, so this never fails short of
// running out of memory (then null).
std::shared_ptr<cCairo> getCairoFactory();
// Whether the program runs inside its development environment: always false here.
bool isInIDE();
}  // namespace modFactoryCairo
