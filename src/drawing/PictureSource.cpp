/*
 * Turns picture sources into drawing surfaces. pictureSourceKind and the small predicates classify
 * a value; loadPictureSurface then sends files and byte arrays to pictureToSurface, and ids or
 * numeric text to loadRecordSurface, which reads through readSkinRecord. The recolouring functions
 * work on a surface in place, so every holder of that surface sees the change. They flush before
 * reading the rows and mark the surface dirty after writing, as cairo requires for direct pixel
 * access.
 */
#include "drawing/PictureSource.h"

#include <QFileInfo>
#include <cmath>

#include "common/ClsGSType.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawingHooks.h"
#include "drawing/PictureLoading.h"
#include "drawing/pixels/Premultiply.h"
#include "ui/SkinLibrary.h"

namespace modCairo {
// Entry `id` of the skin library through the installed reader, else from the open skin library; the id read
// (a random one for 0) is written back. False when nothing was read.
bool readSkinRecord(qint32& id, QByteArray& bytes, QString& format)
{
    if (id < 0)
        return false;
    // An installed reader has the last word: when it finds nothing the function fails without
    // trying the open skin library, and id, bytes and format keep what the caller passed.
    if (const auto& read = coffrel::drawingHooks().readSkinRecord) {
        std::optional<coffrel::SkinRecord> r = read(id);
        if (!r || r->bytes.isEmpty())
            return false;
        id = r->id;
        bytes = std::move(r->bytes);
        format = std::move(r->format);
        return true;
    }
    if (loadWallPaperData(id, bytes, false) <= 0 || bytes.isEmpty())
        return false;
    // Without an open library the format stays as the caller passed it, though the bytes count as
    // read.
    if (SkinPictureStore* store = coffrel::skinLibrary())
        format = store->pictureFormat(id);
    return true;
}

namespace {
bool isPictureFilePath(const QString& s)
{
    if (s.isEmpty())
        return false;
    return coffrel::fileKinds().isPictureFile(s);
}

// Surrounding blanks are ignored, so " 12.5 " gives 12.5. Qt also parses "inf" and "nan", and the
// finite test keeps those from becoming ids.
bool readsAsNumber(const QString& s, double& v)
{
    bool ok = false;
    v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

qint32 toId(double v)
{
    double r = std::nearbyint(v);
    if (r > 2147483647.0 || r < -2147483648.0)
        return -1;
    return qint32(r);
}

// Copy of a colour word with straight colour into its premultiplied form.
inline uint32_t packedPremultiplied(int alpha, qint32 color)
{
    return coffrel::premultiply(modGDIPlus::argbFromOleColor(uint8_t(alpha & 255), color));
}

SurfacePtr tileOver(const SurfacePtr& pic, double width, double height)
{
    int w = int(std::nearbyint(width)), h = int(std::nearbyint(height));
    SurfacePtr out = cCairoSurface::create(w, h);
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_set_source_surface(cr, pic->surface(), 0, 0);
    // Repeating the source is what tiles it; with cairo's default extend mode the area beyond the
    // first copy would stay transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->surface());
    return out;
}
}  // namespace

int pictureSourceKind(const PictureSource& src)
{
    if (src.isBytes())
        return SourceBytes;
    if (src.isImage())
        return SourceObject;
    if (src.isString()) {
        const QString& s = std::get<QString>(src.value);
        if (s.isEmpty())
            return SourceNone;
        // The file test comes before the number test, so a name accepted as a picture file is
        // never taken for an id.
        if (isPictureFilePath(s))
            return SourceFile;
        double v;
        return readsAsNumber(s, v) ? SourceSkinId : SourceNone;
    }
    if (src.isId())
        return SourceSkinId;
    return SourceNone;
}

bool isStringSource(const PictureSource& src)
{
    return src.isString();
}
bool isObjectSource(const PictureSource& src)
{
    return src.isImage();
}
bool isPictureSource(const PictureSource& src)
{
    return pictureSourceKind(src) != SourceNone;
}
bool isPictureFileName(const PictureSource& src)
{
    return src.isString() && isPictureFilePath(std::get<QString>(src.value));
}
bool isNonEmptyArray(const PictureSource& src)
{
    // An array whose upper bound is above 0: at least two bytes.
    return src.isBytes() && std::get<QByteArray>(src.value).size() > 1;
}

// Only text and byte arrays can answer true here; an integer id or a QImage gives false.
bool isLoadableSource(const PictureSource& src)
{
    if (src.isString()) {
        double v;
        return isPictureFileName(src) || readsAsNumber(std::get<QString>(src.value), v);
    }
    return isNonEmptyArray(src);
}

PictureSource resolvePictureSource(const PictureSource& src, const QString& subFolder)
{
    // Only names of existing files are picture-file sources, and an existing file keeps its path.
    Q_UNUSED(subFolder);
    return src;
}

SurfacePtr gdiImageToSurface(QImage image, bool /*premultiply*/)
{
    if (image.isNull())
        return nullptr;
    int w = image.width(), h = image.height();
    // One short side is enough: 40 x 100 becomes 160 x 400. The factor applies to both sides, so
    // the aspect is kept.
    if (w < 48 || h < 48)
        image = modGDIPlusResize::resizeImage(image, 4 * w, 4 * h, coffrel::rgbColor(150, 150, 150));
    // Surfaces always hold premultiplied colour; the reader's conversion does it for every pixel.
    return cCairoSurface::fromImage(image);
}

// Each branch only fills img, and one conversion at the end serves them all. For a file, extension
// is overwritten with the file's own; for other sources the value passed in stays and decides
// whether the key colour is removed.
SurfacePtr pictureToSurface(const PictureSource& src, QString& extension, bool premultiply)
{
    QImage img;
    if (isPictureFileName(src)) {
        const QString& f = std::get<QString>(src.value);
        extension = QFileInfo(f).suffix().toLower();
        img = modGDIPlusResize::loadImageFromFile(f);
    } else if (src.isString() || src.isId()) {
        double v = 0;
        if (src.isString() && !readsAsNumber(std::get<QString>(src.value), v))
            return nullptr;
        qint32 id = src.isId() ? std::get<qint32>(src.value) : toId(v);
        QByteArray bytes;
        QString fmt;
        if (!readSkinRecord(id, bytes, fmt))
            return nullptr;
        img = modGDIPlusResize::loadImageFromBytes(bytes);
    } else if (isNonEmptyArray(src)) {
        img = modGDIPlusResize::loadImageFromBytes(std::get<QByteArray>(src.value));
    } else if (src.isImage()) {
        img = std::get<QImage>(src.value);
    }
    // A failed decode or an empty source arrives here as a null image and comes out as a null
    // surface, so the keying below is skipped.
    SurfacePtr s = imageToSurface(img, premultiply);
    if (s && extension == QLatin1String("jpng"))
        keyColorToTransparent(s, jpngKeyColor, 0, 0, jpngTolerance);
    return s;
}

// The id is passed by reference so that a caller asking for 0 learns which entry was drawn at
// random.
SurfacePtr loadRecordSurface(qint32& id, double width, double height)
{
    QByteArray bytes;
    QString fmt;
    if (!readSkinRecord(id, bytes, fmt))
        return nullptr;
    SurfacePtr s = cCairoSurface::fromBytes(bytes);
    if (!s)
        return nullptr;
    // Keying before tiling means each pixel of the picture is tested once, and the tiles repeat
    // the cleared result.
    if (fmt == QLatin1String("jpng"))
        keyColorToTransparent(s, jpngKeyColor, 0, 0, jpngTolerance);
    // Either size being 0 means no tiling: the picture is returned at its own size.
    if (width == 0 || height == 0)
        return s;
    return tileOver(s, width, height);
}

SurfacePtr loadPictureSurface(const PictureSource& src, double width, double height, const QString& extension)
{
    if (src.isString()) {
        const QString& s = std::get<QString>(src.value);
        if (isPictureFilePath(s)) {
            QString ext = extension.isEmpty() ? QFileInfo(s).suffix().toLower() : extension;
            SurfacePtr r = pictureToSurface(src, ext, false);
            // The size test sees the picture after the fourfold enlargement: a 1 x 1 file arrives
            // as 4 x 4 and is refused, while 2 x 2 arrives as 8 x 8 and passes.
            return (r && r->width() >= 5 && r->height() >= 5) ? r : nullptr;
        }
        double v;
        if (readsAsNumber(s, v)) {
            // The id is a local copy, so the entry picked for 0 is not reported back from here.
            qint32 id = toId(v);
            return loadRecordSurface(id, width, height);
        }
        return nullptr;
    }
    if (src.isId()) {
        qint32 id = std::get<qint32>(src.value);
        return loadRecordSurface(id, width, height);
    }
    if (isNonEmptyArray(src)) {
        QString ext = extension;
        SurfacePtr r = pictureToSurface(src, ext, false);
        // Bytes need 10 pixels a side, again after enlargement: 2 x 2 becomes 8 x 8 and is
        // refused, 3 x 3 becomes 12 x 12 and passes.
        return (r && r->width() >= 10 && r->height() >= 10) ? r : nullptr;
    }
    // Picture objects, empty sources and arrays of fewer than two bytes end here.
    return nullptr;
}

SurfacePtr keyColorToTransparent(const SurfacePtr& s, qint32 keyColor, qint32 replaceColor, int replaceAlpha,
                                 int tolerance)
{
    if (!s || !s->data())
        return nullptr;
    s->flush();
    const int kr = coffrel::colorRed(keyColor), kg = coffrel::colorGreen(keyColor), kb = coffrel::colorBlue(keyColor);
    const uint32_t repl = packedPremultiplied(replaceAlpha, replaceColor);
    for (int y = 0; y < s->height(); ++y) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < s->width(); ++x) {
            // The key is a straight colour, so the stored premultiplied pixel has to be converted
            // back before the channels are compared.
            uint32_t p = coffrel::unpremultiply(row[x]);
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // The comparison is strict and all three channels must pass: with tolerance 8 a key
            // red of 17 matches 10 to 24. Alpha plays no part.
            if (std::abs(kr - r) < tolerance && std::abs(kg - g) < tolerance && std::abs(kb - b) < tolerance)
                row[x] = repl;
        }
    }
    s->markDirty();
    return s;
}

// Expects straight colour in the surface; run on pixels already premultiplied, it darkens the
// translucent ones a second time. Alpha below 5 is cleared outright and alpha 255 needs no change.
// For example, alpha 128 with red 200 stores 200 * 128 / 255, rounded to 100.
SurfacePtr premultiplySurface(const SurfacePtr& s)
{
    if (!s || !s->data())
        return nullptr;
    s->flush();
    for (int y = 0; y < s->height(); ++y) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < s->width(); ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24;
            if (a < 5) {
                row[x] = 0;
            } else if (a != 255) {
                float f = float(a) / 255.0f;
                auto ch = [&](int sh) { return uint32_t(std::nearbyint(float((p >> sh) & 255) * f)) << sh; };
                row[x] = (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
            }
        }
    }
    s->markDirty();
    return s;
}

SurfacePtr replaceSurfaceColor(const SurfacePtr& s, qint32 colorA, qint32 colorB, int alpha)
{
    if (!s || !s->data())
        return nullptr;
    s->flush();
    const uint32_t want = modGDIPlus::argbFromOleColor(0, colorA) & 0xFFFFFFu;
    // A colorB below 10, negative values included, means clear the pixel, whatever alpha says.
    const uint32_t repl = colorB < 10 ? 0u : packedPremultiplied(alpha, colorB);
    for (int y = 0; y < s->height(); ++y) {
        uint32_t* row = s->scanLine(y);
        // The match is exact, with no tolerance. Alpha must be non-zero as well, or empty pixels
        // could match when the wanted colour is black and be filled in.
        for (int x = 0; x < s->width(); ++x)
            if ((coffrel::unpremultiply(row[x]) & 0xFFFFFFu) == want && (row[x] >> 24) != 0)
                row[x] = repl;
    }
    s->markDirty();
    return s;
}

SurfacePtr loadPictureDarkTransparent(const PictureSource& src, qint32 colorA, qint32 colorB)
{
    // The size only matters for library entries, which are tiled over 1024 x 768; files and byte
    // arrays keep their own size.
    SurfacePtr s = loadPictureSurface(src, 1024, 768);
    if (!s)
        return nullptr;
    s->flush();
    const uint32_t want = modGDIPlus::argbFromOleColor(0, colorA) & 0xFFFFFFu;
    // Opaque, so its straight and premultiplied forms are the same and it can be stored as it is.
    const uint32_t repl = modGDIPlus::argbFromOleColor(255, colorB);
    for (int y = 0; y < s->height(); ++y) {
        uint32_t* row = s->scanLine(y);
        for (int x = 0; x < s->width(); ++x) {
            uint32_t p = coffrel::unpremultiply(row[x]);
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // The dark test runs first, so a colorA whose channels are all 9 or less is cleared
            // and never replaced by colorB.
            if ((p & 0xFFFFFFu) == 0 || (r <= 9 && g <= 9 && b <= 9))
                row[x] = 0;
            else if ((p & 0xFFFFFFu) == want)
                row[x] = repl;
        }
    }
    s->markDirty();
    return s;
}

}  // namespace modCairo
