/*
 * Decodes pictures from files or bytes through Qt's image reader, returns them as QImages or cairo
 * surfaces, and paints pictures, gradients, shapes and text on a caller's cairo context. Loading
 * to a surface first tries a JPEG route that decodes at a reduced size; a picture that route
 * declines goes through a general read that turns it upright and limits its size. One routine does
 * the fitting arithmetic for the drawing code and remembers its last rectangle in a file-wide
 * variable. Colours passed as qint32 carry red in the low byte, while pixels in memory are
 * premultiplied ARGB, so each crossing between the two reorders the channels.
 */
#include "drawing/PictureLoading.h"

#include <pango/pangocairo.h>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/Random.h"
#include "drawing/ColorPack.h"
#include "drawing/PictureMemory.h"
#include "drawing/PictureReader.h"
#include "ui/SkinLibrary.h"

namespace modGDIPlusResize {
using coffrel::jpegDecodeSize;
namespace {
// The result of the latest fittedRect call, whichever routine made it; a call with an invalid size
// resets it to an empty rectangle.
QRect g_lastDrawn;

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4,
// unlike std::round.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// Only ever reduces: a picture already inside the box, or a box with a side below 1, is decoded at
// full size. The box is compared with the stored size before any turn, so a picture turned by a
// quarter comes back with its fitted sides swapped.
QImage readScaled(QImageReader& reader, int maxW, int maxH)
{
    reader.setAutoTransform(true);
    if (maxW > 0 && maxH > 0) {
        QSize sz = reader.size();
        if (sz.isValid() && (sz.width() > maxW || sz.height() > maxH)) {
            // Decode at the fitted size, a little larger so the final best-filter pass still has detail.
            QSize t = sz.scaled(maxW, maxH, Qt::KeepAspectRatio);
            // A very thin picture can lose a side in the integer fit: 10000 x 1 into 100 x 100
            // gives 100 x 0. Such a picture is decoded at full size instead.
            if (t.width() >= 1 && t.height() >= 1)
                reader.setScaledSize(t);
        }
    }
    QImage img = reader.read();
    if (img.isNull())
        return {};
    // Premultiplied ARGB has the same pixel layout as cairo's ARGB32, which lets borrowedSurface
    // and adoptedSurface use the memory without converting it again.
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img.convertTo(QImage::Format_ARGB32_Premultiplied);
    return img;
}

void setColor(cairo_t* cr, qint32 c, double a)
{
    // The low byte is red, the next green, the third blue; the top byte is ignored. 0x00FF8000
    // therefore means red 0, green 128, blue 255.
    cairo_set_source_rgba(cr, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0, a);
}
}  // namespace

// An exception while opening or decoding becomes a null image, so callers need to test only
// isNull.
QImage loadImageFromFile(const QString& path, int maxW, int maxH)
{
    try {
        coffrel::PictureReader reader(path);
        return readScaled(reader.reader(), maxW, maxH);
    } catch (...) {
        return {};
    }
}

QImage loadImageFromBytes(const QByteArray& bytes, int maxW, int maxH)
{
    if (bytes.isEmpty())
        return {};
    try {
        coffrel::PictureReader reader(bytes);
        return readScaled(reader.reader(), maxW, maxH);
    } catch (...) {
        return {};
    }
}

// Stretches to exactly w x h without keeping the proportions. The back colour is painted opaque
// first and shows through transparent pixels. With a null image, a side below 1 or a failed
// surface, the input comes back unchanged, so the result may not have the size asked for.
QImage resizeImage(const QImage& image, int w, int h, qint32 backColor)
{
    if (image.isNull() || w < 1 || h < 1)
        return image;
    SurfacePtr src = cCairoSurface::fromImage(image);
    SurfacePtr dst = cCairoSurface::create(w, h);
    if (!src || !dst)
        return image;
    cairo_t* cr = cairo_create(dst->surface());
    setColor(cr, backColor, 1.0);
    cairo_paint(cr);
    // The scale must be set before the source, because cairo fixes the pattern's placement by the
    // matrix in force when the source is set. A 200 pixel wide picture going to 50 gets a factor
    // of 0.25.
    cairo_scale(cr, double(w) / src->width(), double(h) / src->height());
    cairo_set_source_surface(cr, src->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    // Without padding the filter would mix the outermost pixels with the transparency beyond the
    // picture, leaving a faint border in the back colour.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    QImage out = dst->image().copy();  // the view shares the surface memory, which goes with dst
    return out.isNull() ? image : out;
}

// Gives the picture's place inside w x h, centred when the proportions are kept and the whole area
// otherwise. For 400 x 200 in 100 x 100 the ratio 2 exceeds 1, so the width becomes 100, the
// height 50 and y 25. An extremely thin picture can round to a side of 0, so callers have to check
// for an empty rectangle.
QRect fittedRect(int iw, int ih, int w, int h, bool keepAspect)
{
    QRect r;
    if (iw < 1 || ih < 1 || w < 1 || h < 1) {
        g_lastDrawn = QRect();
        return {};
    }
    if (keepAspect) {
        double ratio = double(iw) / double(ih);
        int dw, dh;
        if (ratio > double(w) / double(h)) {
            dw = w;
            dh = roundEven(w / ratio);
        } else {
            dw = roundEven(h * ratio);
            dh = h;
        }
        // An odd remainder cannot be split evenly and follows the rounding to even: 5 spare pixels
        // put the picture at 2, 7 put it at 4.
        int x = roundEven((w - dw) / 2.0);
        int y = roundEven((h - dh) / 2.0);
        r = QRect(x, y, dw, dh);
    } else {
        r = QRect(0, 0, w, h);
    }
    g_lastDrawn = r;
    return r;
}

QRect lastDrawnRect()
{
    return g_lastDrawn;
}

TilePlan tilePlan(int iw, int ih, int w, int h)
{
    TilePlan p;
    if (iw < 1 || ih < 1 || w < 1 || h < 1)
        return p;
    int nx = roundEven(double(w) / iw + 0.9);
    int ny = roundEven(double(h) / ih + 0.9);
    p.bitmapW = nx * iw + 1;
    p.bitmapH = ny * ih + 1;
    // Origins run only while they lie inside w x h, so the bitmap can have room that no tile
    // fills: a width of 200 with tiles of 100 gives origins 0 and 100 but a bitmap 301 wide.
    for (int y = 0; y < h; y += ih)
        for (int x = 0; x < w; x += iw)
            p.tiles.emplace_back(x, y);
    return p;
}

// Draws relative to the context's current origin and leaves its transformation, clip and source as
// they were. Calling it also changes what lastDrawnRect reports.
void drawSurfaceFitted(const ContextPtr& cc, const SurfacePtr& s, int w, int h, bool keepAspect)
{
    if (!cc || !s || s->width() < 1 || s->height() < 1)
        return;
    QRect r = fittedRect(s->width(), s->height(), w, h, keepAspect);
    if (r.isEmpty())
        return;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    // The clip is set in the target's own coordinates, before the scaling. It is what bounds the
    // picture: with padded edges the paint below would otherwise spread the border pixels over the
    // whole context.
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr);
    // Moving comes before scaling so that the offset counts target pixels; the other way round it
    // would be scaled along with the picture.
    cairo_translate(cr, r.x(), r.y());
    cairo_scale(cr, double(r.width()) / s->width(), double(r.height()) / s->height());
    cairo_set_source_surface(cr, s->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

namespace {
// The picture's own pixels as a surface to paint from, without a copy; img must outlive it and stay unchanged.
SurfacePtr borrowedSurface(const QImage& img)
{
    // Other formats do not match cairo's pixel layout, so they get a converted surface of their
    // own instead of a borrowed one.
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        return cCairoSurface::fromImage(img);
    // cairo wants a writable pointer, but the surface serves only as a source here. Using
    // constBits avoids the deep copy that bits would make of a shared image.
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uchar*>(img.constBits()), CAIRO_FORMAT_ARGB32,
                                                             img.width(), img.height(), int(img.bytesPerLine()));
    // cairo reports failure through an error surface rather than null, and that surface still has
    // to be released before falling back to a copy.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return cCairoSurface::fromImage(img);
    }
    return std::make_shared<cCairoSurface>(s);
}

// Two sizes are at work: the picture is fitted into w x h, while the surface is sw x sh. The
// background routines pass w + 1 and h + 1, which leaves the last row and column in the back
// colour.
SurfacePtr fittedOn(const QImage& img, int w, int h, int sw, int sh, qint32 backColor, bool keepAspect)
{
    SurfacePtr pic = borrowedSurface(img);
    SurfacePtr out = cCairoSurface::create(sw, sh);
    if (!pic || !out)
        return nullptr;
    ContextPtr cc = out->createContext();
    if (!cc)
        return nullptr;
    setColor(cc->cr(), backColor, 1.0);
    cairo_paint(cc->cr());
    drawSurfaceFitted(cc, pic, w, h, keepAspect);
    // Pending drawing has to reach the pixels before a caller reads the surface's memory directly.
    cairo_surface_flush(out->surface());
    return out;
}

// The area w x h only determines the tile plan; the surface returned has the plan's bitmap size,
// which is larger than the area in both directions.
SurfacePtr tiledOn(const QImage& img, int w, int h, qint32 backColor)
{
    TilePlan p = tilePlan(img.width(), img.height(), w, h);
    SurfacePtr pic = borrowedSurface(img);
    SurfacePtr out = p.bitmapW > 0 ? cCairoSurface::create(p.bitmapW, p.bitmapH) : nullptr;
    if (!pic || !out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    setColor(cr, backColor, 1.0);
    cairo_paint(cr);
    for (const QPoint& t : p.tiles) {
        // The source is placed anew for each tile, so its top left corner falls on the tile's
        // origin; a fixed source would show only the first tile, as nothing repeats it here.
        cairo_set_source_surface(cr, pic->surface(), t.x(), t.y());
        cairo_rectangle(cr, t.x(), t.y(), pic->width(), pic->height());
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return out;
}
}  // namespace

namespace {
// A surface whose memory comes from the heap uncleared: for pictures that write every pixel themselves.
SurfacePtr uninitialisedSurface(int w, int h)
{
    // cairo recognises attached data by the address of its key, so the key must be static and not
    // a local on the stack.
    static cairo_user_data_key_t memoryKey;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    // cairo answers -1 as the stride for a width it cannot represent; checking it here keeps a
    // negative number out of the size calculation.
    if (w < 1 || h < 1 || stride <= 0)
        return nullptr;
    // Multiplying as size_t matters for large pictures: a stride of 120000 over 30000 rows is 3.6
    // billion bytes, more than an int holds.
    auto* mem = static_cast<unsigned char*>(std::malloc(size_t(stride) * size_t(h)));
    if (!mem)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(mem, CAIRO_FORMAT_ARGB32, w, h, stride);
    // Attaching the block to the surface makes cairo free it with the last reference. If either
    // step fails the hook is not in place, so destroying the surface leaves the block alone and it
    // is freed here exactly once.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &memoryKey, mem, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(mem);
        return nullptr;
    }
    return std::make_shared<cCairoSurface>(s);
}

// The buffer each thread decodes JPEG photos into before the reader's smoothing; photos of one camera share
// their size, so the next photo reuses its memory.
QImage& decodeBuffer()
{
    // Keeps its memory until the thread ends, but its contents only until that thread's next
    // decode, so a caller must finish with the pixels before decoding again.
    thread_local QImage buffer;
    return buffer;
}

// A surface over the pixels of an image no one else holds, kept alive by the surface: a picture just decoded
// becomes a surface without a copy. A null image gives null.
SurfacePtr adoptedSurface(QImage img)
{
    if (img.isNull())
        return nullptr;
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    // The conversion can fail and leave a null image, and a row length different from cairo's own
    // cannot be adopted; both cases fall back to fromImage.
    if (img.isNull() || img.bytesPerLine() != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w))
        return cCairoSurface::fromImage(img);
    static cairo_user_data_key_t imageKey;
    // The image moves to the heap because its pixels must outlive this call; the surface's user
    // data deletes it when the last reference goes.
    auto* kept = new QImage(std::move(img));
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(kept->bits(), CAIRO_FORMAT_ARGB32, w, h, int(kept->bytesPerLine()));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &imageKey, kept, [](void* p) { delete static_cast<QImage*>(p); }) !=
            CAIRO_STATUS_SUCCESS) {
        // The order matters: the surface points into the image's pixels and goes first, the copy
        // is made while the image still exists, and the image is deleted last.
        cairo_surface_destroy(s);
        SurfacePtr copy = cCairoSurface::fromImage(*kept);
        delete kept;
        return copy;
    }
    return std::make_shared<cCairoSurface>(s);
}

// Copies a decoded picture into w x h pixels of a surface's memory (rows `stride` bytes apart).
void copyPicture(const QImage& decoded, uchar* to, qsizetype stride)
{
    // RGB32 keeps 0xff in its unused byte, so its pixels already read as opaque premultiplied ARGB
    // and can be copied as they are; other formats are converted first.
    const QImage img =
        decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32_Premultiplied
            ? decoded
            : decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only the picture's own width is copied, not a full stride, because the target may be a part
    // of a wider surface whose neighbouring pixels must stay untouched.
    const size_t rowBytes = size_t(img.width()) * 4;
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(to + y * stride, img.constScanLine(y), rowBytes);
}

// Decodes a JPEG reduced to `fit` straight into the memory at `to`, exactly as the reader decodes it when asked
// for that size. When libjpeg's own reduction is the size asked for, the reader writes into the surface itself;
// otherwise it decodes into a buffer each thread keeps for the next photo (photos of one camera share their size)
// and the reader's smoothing goes from there into the surface. False when the picture cannot be read.
bool decodeJpegInto(QImageReader& reader, QSize full, QSize fit, uchar* to, qsizetype stride)
{
    const QSize decoded = jpegDecodeSize(full, fit);
    if (decoded == fit) {
        // This image is only a view and does not own the memory. The reader writes into it when
        // size and format suit, and otherwise replaces it with an image of its own, which is why
        // the pointer is compared afterwards.
        QImage view(to, fit.width(), fit.height(), stride, QImage::Format_RGB32);
        reader.setScaledSize(fit);
        if (!reader.read(&view) || view.size() != fit)
            return false;
        if (view.constBits() != to || view.format() != QImage::Format_RGB32)
            copyPicture(view, to, stride);  // the reader made an image of its own (grey pictures)
        return true;
    }
    QImage& buffer = decodeBuffer();
    // Asking for the size libjpeg itself produces keeps the reader from smoothing into a temporary
    // image; the smoothing is done separately from the buffer.
    reader.setScaledSize(decoded);
    if (!reader.read(&buffer) || buffer.size() != decoded)
        return false;
    // The proportions were settled when `fit` was computed, so they are ignored here: keeping them
    // could round a side differently and miss the exact size needed.
    const QImage smoothed = buffer.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (smoothed.size() != fit)
        return false;
    copyPicture(smoothed, to, stride);
    return true;
}

// A JPEG larger than maxW x maxH, shown upright, decoded at the size that fits the box into a surface of that
// size. Null with `handled` false when the picture goes the general way (not a JPEG, turned, small enough);
// null with `handled` true when it cannot be read.
SurfacePtr fittedJpegSurface(QImageReader& reader, int maxW, int maxH, bool& handled)
{
    handled = false;
    reader.setAutoTransform(true);
    if (maxW < 1 || maxH < 1)
        return nullptr;
    const QSize full = reader.size();
    // The stored size is compared with the box, which is right only for a picture that needs no
    // turning; a turned one is left to the general read.
    if (!full.isValid() || (full.width() <= maxW && full.height() <= maxH) || reader.format() != "jpeg" ||
        reader.transformation() != QImageIOHandler::TransformationNone)
        return nullptr;
    const QSize fit = full.scaled(maxW, maxH, Qt::KeepAspectRatio);
    if (fit.width() < 1 || fit.height() < 1)
        return nullptr;
    // From here on the reader is used up by decoding, so a failure must be final: `handled` stops
    // the caller from reading the same picture again.
    handled = true;
    if (jpegDecodeSize(full, fit) != fit) {
        // The reader's smoothing makes the picture's own image: the surface takes it over.
        QImage& buffer = decodeBuffer();
        reader.setScaledSize(jpegDecodeSize(full, fit));
        if (!reader.read(&buffer) || buffer.size() != jpegDecodeSize(full, fit))
            return nullptr;
        QImage smoothed = buffer.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The smoothed image has no other holder once moved, which is what adoptedSurface
        // requires. The thread's buffer is not handed over, since the next photo reuses it.
        return smoothed.size() == fit ? adoptedSurface(std::move(smoothed)) : nullptr;
    }
    // Uncleared memory is enough because a successful decode writes every pixel of this surface,
    // and after a failed one the surface is dropped.
    SurfacePtr out = uninitialisedSurface(fit.width(), fit.height());
    if (!out || !decodeJpegInto(reader, full, fit, out->data(), out->stride()))
        return nullptr;
    // The pixels were written behind cairo's back, so it has to be told before it draws from the
    // surface.
    out->markDirty();
    return out;
}

// The back colour over the parts of a w x h surface outside r.
void fillAround(const SurfacePtr& out, const QRect& r, qint32 backColor)
{
    // Turns the red-low colour into an opaque ARGB pixel: 0x00FF8040 has red 0x40, green 0x80 and
    // blue 0xFF and becomes 0xFF4080FF.
    const uint32_t px = 0xff000000u | uint32_t(backColor & 255) << 16 | uint32_t((backColor >> 8) & 255) << 8 |
                        uint32_t((backColor >> 16) & 255);
    const int w = out->width(), h = out->height();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = out->scanLine(y);
        // QRect's bottom is the last row inside the rectangle, not the one after it, hence the
        // strict comparison.
        if (y < r.top() || y > r.bottom()) {
            std::fill(row, row + w, px);
            continue;
        }
        // The rectangle must lie within the surface, as nothing is clamped. With a width of 100, a
        // left of 25 and a rectangle 50 wide, columns 0 to 24 and 75 to 99 are filled.
        std::fill(row, row + r.left(), px);
        std::fill(row + r.left() + r.width(), row + w, px);
    }
}
}  // namespace

// A JPEG whose reduction is the fit straight from the reader, any other picture read reduced and adopted.
static SurfacePtr readerToPictureSurface(QImageReader& reader, int maxW, int maxH)
{
    bool handled = false;
    SurfacePtr s = fittedJpegSurface(reader, maxW, maxH, handled);
    // A null surface is passed on too: once handled, it means the JPEG could not be read.
    if (handled)
        return s;
    return adoptedSurface(readScaled(reader, maxW, maxH));
}

// A limit below 1 on either side switches the reduction off altogether, so the picture is decoded
// at full size. Empty bytes and exceptions give null.
SurfacePtr bytesToPictureSurface(const QByteArray& bytes, int maxW, int maxH)
{
    if (bytes.isEmpty())
        return nullptr;
    coffrel::keepPictureMemory();
    try {
        coffrel::PictureReader reader(bytes);
        return readerToPictureSurface(reader.reader(), maxW, maxH);
    } catch (...) {
        return nullptr;
    }
}

SurfacePtr fileToPictureSurface(const QString& path, int maxW, int maxH)
{
    coffrel::keepPictureMemory();
    try {
        coffrel::PictureReader reader(path);
        return readerToPictureSurface(reader.reader(), maxW, maxH);
    } catch (...) {
        return nullptr;
    }
}

// Gives a surface of exactly w x h with the picture fitted on the back colour. The direct JPEG
// route and the general one differ in how they decode, but both place the picture by fittedRect
// and so both update lastDrawnRect.
SurfacePtr fileToFittedSurface(const QString& path, int w, int h, qint32 backColor, bool keepAspect)
{
    if (w < 1 || h < 1)
        return nullptr;
    coffrel::keepPictureMemory();
    try {
        // A JPEG larger than the target, shown upright and landing on whole pixels at its decoded size, is decoded
        // straight into the surface; everything else goes the general way.
        coffrel::PictureReader file(path);
        QImageReader& reader = file.reader();
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid() && (full.width() > w || full.height() > h) && reader.format() == "jpeg" &&
            reader.transformation() == QImageIOHandler::TransformationNone) {
            const QSize fit = full.scaled(w, h, Qt::KeepAspectRatio);
            // The direct route needs the drawn rectangle to have exactly the decoded size. A 4000
            // x 3000 photo in 800 x 800 fits as 800 x 600 and lands at (0, 100) unscaled. When
            // stretching is asked for, this holds only if the fitted size already fills the area.
            const QRect r = fittedRect(fit.width(), fit.height(), w, h, keepAspect);
            if (fit.width() >= 1 && fit.height() >= 1 && r.size() == fit) {
                SurfacePtr out = uninitialisedSurface(w, h);
                if (!out)
                    return nullptr;
                // The address of the rectangle's first pixel: with a stride of 3200 and a
                // rectangle at (0, 100) it lies 320000 bytes into the surface.
                uchar* at = out->data() + size_t(r.y()) * out->stride() + size_t(r.x()) * 4;
                if (!decodeJpegInto(reader, full, fit, at, out->stride()))
                    return nullptr;
                // The memory was not cleared, so the parts the picture does not cover hold
                // arbitrary data until this fill.
                fillAround(out, r, backColor);
                out->markDirty();
                return out;
            }
        }
    } catch (...) {
        return nullptr;
    }
    // The general read opens the file again with a new reader and decodes it within the target
    // size.
    QImage img = loadImageFromFile(path, w, h);
    if (img.isNull())
        return nullptr;
    return fittedOn(img, w, h, w, h, backColor, keepAspect);
}

SurfacePtr fileToBackSurface(const QString& path, int w, int h, bool keepAspect, qint32 backColor)
{
    if (w < 1 || h < 1)
        return nullptr;
    // Asks for the size before any decoding, because the answer decides how to decode: tiles need
    // the picture at full size, a fitted picture only at the target size.
    QSize sz = coffrel::PictureReader(path)->size();
    if (sz.isValid() && fileBackTiles(sz.width(), sz.height(), w, h)) {
        QImage img = loadImageFromFile(path);
        return img.isNull() ? nullptr : tiledOn(img, w, h, backColor);
    }
    QImage img = loadImageFromFile(path, w, h);
    if (img.isNull())
        return nullptr;
    // Tested again with the decoded size, since the reader may not have known the size beforehand
    // and a turn can swap the sides.
    if (fileBackTiles(img.width(), img.height(), w, h))
        return tiledOn(img, w, h, backColor);
    return fittedOn(img, w, h, w + 1, h + 1, backColor, keepAspect);
}

// Decodes at full size, then tiles or fits, and may lay a gradient over the result. A gradAlpha of
// 0 means no gradient, and gradientFillRect draws nothing for values outside 0 to 255.
SurfacePtr bytesToBackSurface(const QByteArray& bytes, int w, int h, bool keepAspect, qint32 backColor, int gradAlpha,
                              qint32 color1, qint32 color2, int direction)
{
    if (w < 1 || h < 1)
        return nullptr;
    QImage img = loadImageFromBytes(bytes);
    if (img.isNull())
        return nullptr;
    bool tile = bytesBackTiles(img.width(), img.height(), w, h);
    SurfacePtr out = tile ? tiledOn(img, w, h, backColor) : fittedOn(img, w, h, w + 1, h + 1, backColor, keepAspect);
    if (out && gradAlpha != 0) {
        ContextPtr cc = out->createContext();
        // Over tiles the gradient spans the whole bitmap, while over a fitted picture it spans
        // only w x h and leaves the extra row and column in the plain back colour.
        int gw = tile ? out->width() : w, gh = tile ? out->height() : h;
        gradientFillRect(cc, 0, 0, gw, gh, color1, color2, gradAlpha, direction);
    }
    return out;
}

namespace {
// Fills the rectangle with the pattern (the context's state kept) and releases the pattern.
void fillRectWith(const ContextPtr& cc, cairo_pattern_t* p, double left, double top, double right, double bottom)
{
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_restore(cr);
    // The context takes its own reference to a source, and restoring has dropped it by now, so
    // this releases the one the caller created.
    cairo_pattern_destroy(p);
}
}  // namespace

// Directions 1 and 3 run from left to right, the others from top to bottom; 2 and 3 swap the
// colours. With direction 3, color2 is therefore at the left and color1 at the right.
void gradientFillRect(const ContextPtr& cc, double left, double top, double right, double bottom, qint32 color1,
                      qint32 color2, int alpha, int direction)
{
    if (!cc || alpha < 0 || alpha > 255)
        return;
    double a = alpha / 255.0;
    bool horizontal = direction == 1 || direction == 3;
    bool swapped = direction == 2 || direction == 3;
    cairo_pattern_t* p = horizontal ? cairo_pattern_create_linear(left, top, right, top)
                                    : cairo_pattern_create_linear(left, top, left, bottom);
    qint32 c0 = swapped ? color2 : color1, c1 = swapped ? color1 : color2;
    cairo_pattern_add_color_stop_rgba(p, 0, (c0 & 255) / 255.0, ((c0 >> 8) & 255) / 255.0, ((c0 >> 16) & 255) / 255.0,
                                      a);
    cairo_pattern_add_color_stop_rgba(p, 1, (c1 & 255) / 255.0, ((c1 >> 8) & 255) / 255.0, ((c1 >> 16) & 255) / 255.0,
                                      a);
    fillRectWith(cc, p, left, top, right, bottom);
}

namespace {
// A gradient over a rectangle in the manner of a path gradient: the centre colour at the centre, the surround
// colour all along the edge, blended straight between them (four triangles meeting at the centre).
cairo_pattern_t* rectPathGradient(double left, double top, double right, double bottom, qint32 centre, qint32 surround,
                                  double alpha)
{
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The first corner is repeated at the end so that corner i + 1 exists for the last triangle
    // and the ring closes.
    const double xs[5] = {left, right, right, left, left}, ys[5] = {top, top, bottom, bottom, top};
    auto corner = [&](cairo_pattern_t* p, unsigned n, qint32 c) {
        cairo_mesh_pattern_set_corner_color_rgba(p, n, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                                                 ((c >> 16) & 255) / 255.0, alpha);
    };
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    // Each patch gives only two lines from the centre; ending it closes the shape back to the
    // centre. Corners 0 and 3 therefore coincide there and must share the centre colour. For i = 0
    // the triangle is the one along the top edge.
    for (int i = 0; i < 4; ++i) {
        cairo_mesh_pattern_begin_patch(p);
        cairo_mesh_pattern_move_to(p, cx, cy);
        cairo_mesh_pattern_line_to(p, xs[i], ys[i]);
        cairo_mesh_pattern_line_to(p, xs[i + 1], ys[i + 1]);
        corner(p, 0, centre);
        corner(p, 1, surround);
        corner(p, 2, surround);
        corner(p, 3, centre);
        cairo_mesh_pattern_end_patch(p);
    }
    return p;
}
}  // namespace

void pathGradientFillRect(const ContextPtr& cc, double left, double top, double right, double bottom,
                          qint32 centreColor, qint32 surroundColor, int alpha)
{
    if (!cc || alpha < 0 || alpha > 255)
        return;
    cairo_pattern_t* p = rectPathGradient(left, top, right, bottom, centreColor, surroundColor, alpha / 255.0);
    fillRectWith(cc, p, left, top, right, bottom);
}

namespace {
void setColorA(cairo_t* cr, qint32 c, double a)
{
    setColor(cr, c, a);
}

// A texture: a built-in picture number, or the name of an existing picture file.
SurfacePtr textureSurface(const QString& texture)
{
    if (texture.isEmpty())
        return nullptr;
    bool isNumber = false;
    // A text that parses as a number is never tried as a file name. Numbers below 1500 end up as a
    // random built-in picture, because loadResPicture replaces them.
    const qint32 id = texture.trimmed().toInt(&isNumber);
    QImage img = isNumber ? ModPubShare::loadResPicture(id)
                          : (QFileInfo(texture).isFile() ? loadImageFromFile(texture) : QImage());
    return img.isNull() ? nullptr : cCairoSurface::fromImage(img);
}

// Without a texture the context's source stays as it was, and false tells the caller to skip the
// fill or stroke that would otherwise use an old colour.
bool setTextureSource(cairo_t* cr, const SurfacePtr& tex)
{
    if (!tex)
        return false;
    // The texture starts at the context's origin, not at the shape, so neighbouring shapes show
    // one continuous pattern.
    cairo_set_source_surface(cr, tex->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    return true;
}
}  // namespace

// Sets the picture allocation limit; the result is always 1, and stopGdiPlus ignores the value it
// is given.
qint32 startGdiPlus()
{
    coffrel::setPictureAllocationLimit();
    return 1;
}

void stopGdiPlus(qint32) {}

// Paints in a fixed order: fill, outline, then highlight on top. Fill kind 0 is plain fill1, 2 a
// texture, 3 fill1 at the centre to fill2 at the edge, 4 fill1 at the top to fill2 at the bottom;
// another value leaves the inside empty. Pen kind 0 is a plain colour and 2 a texture.
void drawShape(const ContextPtr& cc, double left, double top, double right, double bottom, double radius, int fillKind,
               double penWidth, int penKind, qint32 penColor, qint32 highlightColor, qint32 fill1, qint32 fill2,
               const QString& fillTexture, const QString& penTexture, double alpha)
{
    if (!cc)
        return;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    auto outline = [&] {
        cairo_new_path(cr);
        double r = radius;
        if (r <= 0) {
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            return;
        }
        // Angles grow clockwise on screen because y points down. The arcs go round from the top
        // right corner, and cairo joins the end of each to the start of the next with a straight
        // line, which makes the sides.
        cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
        cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
        cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    };
    outline();
    if (fillKind == 0) {
        setColorA(cr, fill1, alpha);
        // The path is kept after filling because the pen strokes the same outline.
        cairo_fill_preserve(cr);
    } else if (fillKind == 2) {
        if (setTextureSource(cr, textureSurface(fillTexture)))
            cairo_fill_preserve(cr);
    } else if (fillKind == 3 || fillKind == 4) {
        cairo_pattern_t* p;
        if (fillKind == 3) {
            p = rectPathGradient(left, top, right, bottom, fill1, fill2, alpha);
        } else {
            p = cairo_pattern_create_linear(left, top, left, bottom);
            cairo_pattern_add_color_stop_rgba(p, 0, (fill1 & 255) / 255.0, ((fill1 >> 8) & 255) / 255.0,
                                              ((fill1 >> 16) & 255) / 255.0, alpha);
            cairo_pattern_add_color_stop_rgba(p, 1, (fill2 & 255) / 255.0, ((fill2 >> 8) & 255) / 255.0,
                                              ((fill2 >> 16) & 255) / 255.0, alpha);
        }
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    cairo_set_line_width(cr, penWidth);
    if (penWidth > 0) {
        if (penKind == 0) {
            setColorA(cr, penColor, alpha);
            cairo_stroke_preserve(cr);
        } else if (penKind == 2 && setTextureSource(cr, textureSurface(penTexture))) {
            cairo_stroke_preserve(cr);
        }
    }
    // Drops the outline, which the preserving calls left in place; otherwise the highlight stroke
    // would run along all four sides.
    cairo_new_path(cr);
    // A highlight of 0 means none, so pure black cannot be used as a highlight colour.
    if (highlightColor != 0 && penWidth > 0) {
        setColorA(cr, highlightColor, alpha);
        double r = radius;
        if (r > 0) {
            // The highlight follows only the right and bottom sides, from the middle of the top
            // right corner at -45 degrees to the middle of the bottom left corner at 135 degrees.
            cairo_arc(cr, right - r, top + r, r, -M_PI / 4, 0);
            cairo_line_to(cr, right, bottom - r + 1);
            cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
            cairo_line_to(cr, left + r - 1, bottom);
            cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, 3 * M_PI / 4);
        } else {
            // Shifts the line ends by half the pen so that both meet in a full corner: a pen of 5
            // gives 2, and the right line ends at bottom + 2 while the bottom one starts at right
            // + 2.
            double e = std::floor(penWidth / 2);
            cairo_move_to(cr, right, top + e);
            cairo_line_to(cr, right, bottom + e);
            cairo_move_to(cr, right + e, bottom);
            cairo_line_to(cr, left + e, bottom);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Green is drawn from 120 to 255 and red and blue from 0 to 255, which keeps green from being
// dark. A draw of 0.5 gives 128 for red and 188 for green.
uint32_t randomFrameColor(int alpha)
{
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and the same random sequence could give other colours.
    const int r = int(std::nearbyint(coffrel::appRandom().nextFloat() * 255.0));
    const int g = int(std::nearbyint(coffrel::appRandom().nextFloat() * 135.0 + 120.0));
    const int b = int(std::nearbyint(coffrel::appRandom().nextFloat() * 255.0));
    return modGDIPlus::argbFromLongs(std::clamp(alpha, 0, 255), r, g, b);
}

qint32 drawRandomFrame(const ContextPtr& cc, double left, double top, double right, double bottom, double radius,
                       double penWidth, int alpha)
{
    if (!cc || alpha < 0 || alpha > 255)
        return 0;
    // Moves the frame inwards by a third of the pen, so a pen of 10 insets each side by 3.
    const double i = std::nearbyint(penWidth / 3);
    const uint32_t pen = randomFrameColor(alpha);
    const uint32_t highlight = randomFrameColor(alpha);
    // The frame is drawn with fill kind 1, which fills nothing, so these two colours are not seen;
    // drawing them still advances the shared random sequence.
    const uint32_t f1 = randomFrameColor(alpha);
    const uint32_t f2 = randomFrameColor(alpha);
    // Takes the ARGB value apart for drawShape, which expects plain colours; the alpha is left out
    // here and passed on separately as a fraction.
    auto ole = [](uint32_t w) { return coffrel::rgbColor(int(w >> 16) & 255, int(w >> 8) & 255, int(w) & 255); };
    drawShape(cc, left + i, top + i, right - i, bottom - i, radius, 1, penWidth, 0, ole(pen), ole(highlight), ole(f1),
              ole(f2), QString(), QString(), alpha / 255.0);
    return 1;
}

// The stroke is centred on the rectangle's edge, so half the pen falls outside it. Returns 0
// without drawing when the pen is not positive or the picture does not load.
qint32 drawTextureFrame(const ContextPtr& cc, double left, double top, double right, double bottom, double penWidth,
                        qint32 resId)
{
    if (!cc || penWidth <= 0)
        return 0;
    const QImage img = ModPubShare::loadResPicture(resId);
    SurfacePtr tex = img.isNull() ? nullptr : cCairoSurface::fromImage(img);
    if (!tex)
        return 0;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    setTextureSource(cr, tex);
    cairo_set_line_width(cr, penWidth);
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_stroke(cr);
    cairo_restore(cr);
    return 1;
}

void drawTextGdip(const ContextPtr& cc, double x, double y, double w, double h, const QString& text, int alignment,
                  uint32_t argb, const QString& family, double sizePx)
{
    if (!cc || text.isEmpty() || w <= 0 || h <= 0 || sizePx <= 0)
        return;
    coffrel::loadFontAliases();
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, family.toUtf8().constData());
    pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
    // An absolute size is in device units, so sizePx is not scaled by a font resolution as a size
    // in points would be.
    pango_font_description_set_absolute_size(fd, sizePx * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    // The width does two jobs: lines wrap at it, and centred or right alignment is measured
    // against it.
    pango_layout_set_width(layout, int(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const PangoAlignment pa =
        alignment == 1 ? PANGO_ALIGN_CENTER : (alignment == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    pango_layout_set_alignment(layout, pa);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(layout, &lw, &lh);
    // The alignment acts on both axes: 1 centres, 2 goes to the right and bottom, others to the
    // left and top. Centred text of height 60 in a box of 40 gets an offset of -10, so the clip
    // cuts 10 pixels off both top and bottom.
    const double dy = alignment == 1 ? (h - lh) / 2 : (alignment == 2 ? h - lh : 0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Here the colour is ARGB with red in the third byte, unlike the red-low colours of setColor.
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_move_to(cr, x, y + dy);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

qint32 drawImageIntoGraphics(const ContextPtr& cc, const QByteArray& picture, double x, double y, double& w, double& h,
                             bool fromFile)
{
    if (!cc)
        return 0;
    QImage img;
    // With fromFile set, the bytes are not a picture but a file name in UTF-16. Half the byte
    // count is the number of units, and the name ends at the first null character if there is one.
    if (fromFile) {
        QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(picture.constData()), picture.size() / 2);
        const qsizetype nul = name.indexOf(QChar(0));
        if (nul >= 0)
            name.truncate(nul);
        img = loadImageFromFile(name);
    } else {
        img = loadImageFromBytes(picture);
    }
    SurfacePtr s = img.isNull() ? nullptr : cCairoSurface::fromImage(img);
    if (!s)
        return 0;
    // A size of -1 is replaced by the picture's own and written back to the caller through the
    // reference.
    if (w == -1)
        w = s->width();
    if (h == -1)
        h = s->height();
    if (w <= 0 || h <= 0)
        return 0;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / s->width(), h / s->height());
    cairo_set_source_surface(cr, s->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    // Completes the drawing in the target's memory for code that reads its pixels without going
    // through cairo.
    cairo_surface_flush(cairo_get_target(cr));
    return 1;
}

namespace {
// The decoded picture over (0, 0, w, h) of the context on the back colour; -1 sizes are taken from the picture.
bool drawDecodedIntoDC(const ContextPtr& cc, const SurfacePtr& s, int& w, int& h, qint32 backColor, bool keepAspect)
{
    if (!cc || !s)
        return false;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    // The whole area gets the back colour first, as the fitted picture may leave bars at the sides
    // and may have transparent pixels.
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, backColor, 1.0);
    cairo_fill(cr);
    cairo_restore(cr);
    drawSurfaceFitted(cc, s, w, h, keepAspect);
    return true;
}

// Replaces sizes of -1 by the picture's own before checking the range; any other size below 1
// gives null. The references can already have changed when null is returned.
SurfacePtr decodeForDC(const QByteArray& bytes, int& w, int& h)
{
    QImage img = loadImageFromBytes(bytes);
    SurfacePtr s = img.isNull() ? nullptr : cCairoSurface::fromImage(img);
    if (!s)
        return nullptr;
    if (w == -1)
        w = s->width();
    if (h == -1)
        h = s->height();
    return w < 1 || h < 1 ? nullptr : s;
}
}  // namespace

bool drawBytesIntoDC(const ContextPtr& cc, const QByteArray& bytes, int& w, int& h, qint32 backColor, bool keepAspect)
{
    if (!cc)
        return false;
    SurfacePtr s = decodeForDC(bytes, w, h);
    return s && drawDecodedIntoDC(cc, s, w, h, backColor, keepAspect);
}

QImage bytesToDrawnImage(const QByteArray& bytes, int& w, int& h, qint32 backColor, bool keepAspect)
{
    // Works on copies, so the caller's w and h receive the final sizes only when an image is
    // actually returned.
    int tw = w, th = h;
    SurfacePtr s = decodeForDC(bytes, tw, th);
    SurfacePtr dst = s ? cCairoSurface::create(tw, th) : nullptr;
    if (!dst)
        return {};
    {
        ContextPtr cc = dst->createContext();
        if (!drawDecodedIntoDC(cc, s, tw, th, backColor, keepAspect))
            return {};
    }
    // The block above has ended the drawing context, and the flush brings the pixels up to date
    // before they are copied out of the surface, which goes with this call.
    dst->flush();
    QImage out = dst->image().copy();
    if (!out.isNull()) {
        w = tw;
        h = th;
    }
    return out;
}

// The last argument has no effect: the brush is painted with the context's current operator
// whatever is passed. Only a missing context or brush gives 0.
qint32 patBltBrush(const ContextPtr& cc, const PatternPtr& brush, double x, double y, double w, double h, qint32)
{
    if (!cc || !brush)
        return 0;
    cairo_t* cr = cc->cr();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, brush->pattern());
    cairo_fill(cr);
    cairo_restore(cr);
    return 1;
}

qint32 fillRectWithPicture(const ContextPtr& cc, qint32 id, double x, double y, double w, double h, qint32 rop)
{
    if (!cc)
        return 0;
    // An id of 0 or below asks for a random wallpaper, so repeated calls can paint different
    // pictures.
    if (id <= 0)
        id = randomWallPaperId();
    SurfacePtr pic = cCairoSurface::fromBytes(getWallPaperData(id));
    if (!pic)
        return 0;
    return patBltBrush(cc, pic->createPattern(1), x, y, w, h, rop);
}

}  // namespace modGDIPlusResize

namespace ModPubShare {
// Numbers from 1500 up are looked up as given; a lower one is replaced by a random picture's
// number, which also applies to textures and frames that pass their number here.
QImage loadResPicture(qint32 number)
{
    const qint32 n = number >= 1500 ? number : coffrel::randomResPictureId();
    return modGDIPlusResize::loadImageFromBytes(coffrel::builtinPicture(n));
}
}  // namespace ModPubShare
