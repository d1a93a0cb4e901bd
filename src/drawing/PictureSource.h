#pragma once
// Picture sources and their loading into drawing surfaces.
//
// A picture source names one picture: a picture file name, an entry id of the skin library (0 = a random entry,
// negative = nothing), the bytes of a picture file, or a picture object (a QImage). Loaders return a null surface
// on any failure and never throw. Surfaces are premultiplied ARGB32; every pixel written here is premultiplied.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <variant>

#include "drawing/cCairo.h"

struct PictureSource {
    std::variant<std::monostate, QString, qint32, QByteArray, QImage> value;

    PictureSource() = default;
    PictureSource(const QString& s) : value(s) {}
    PictureSource(const char* s) : value(QString::fromUtf8(s)) {}
    PictureSource(qint32 id) : value(id) {}
    PictureSource(const QByteArray& b) : value(b) {}
    PictureSource(const QImage& img) : value(img) {}

    bool isString() const { return std::holds_alternative<QString>(value); }
    bool isId() const { return std::holds_alternative<qint32>(value); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(value); }
    bool isImage() const { return std::holds_alternative<QImage>(value); }
};

namespace modCairo {

// Skin-library ids are read through coffrel::drawingHooks().readSkinRecord, by default from the open skin
// library (coffrel::skinLibrary).
// Entry `id` of the skin library, its bytes and stored format; the id read (a random one for 0) is written
// back. False when nothing was read (a negative id reads nothing).
bool readSkinRecord(qint32& id, QByteArray& bytes, QString& format);

// Kind of a source: 3 none, 5 skin-library id, 6 picture file, 7 bytes, 8 picture object.
enum PictureSourceKind { SourceNone = 3, SourceSkinId = 5, SourceFile = 6, SourceBytes = 7, SourceObject = 8 };
int pictureSourceKind(const PictureSource& src);
bool isStringSource(const PictureSource& src);
bool isObjectSource(const PictureSource& src);
bool isPictureSource(const PictureSource& src);
bool isPictureFileName(const PictureSource& src);
bool isNonEmptyArray(const PictureSource& src);
bool isLoadableSource(const PictureSource& src);
// A picture file name goes through the program-folder lookup with the sub-folder; other values are unchanged.
PictureSource resolvePictureSource(const PictureSource& src, const QString& subFolder);

// The main loader (width and height matter for skin-library ids only: the picture is tiled over w x h).
SurfacePtr loadPictureSurface(const PictureSource& src, double width = 0, double height = 0,
                              const QString& extension = QString());
SurfacePtr loadRecordSurface(qint32& id, double width = 0, double height = 0);
// Decodes the source; `extension` receives the file's lower-cased extension when the source is a file.
// Pictures below 48 pixels on a side are enlarged four times on grey (150, 150, 150).
SurfacePtr pictureToSurface(const PictureSource& src, QString& extension, bool premultiply = false);
// A decoded picture copied into a new surface (premultiplied, as every surface); pictures below 48 pixels on a
// side are first enlarged four times on grey (150, 150, 150). `premultiply` is kept for callers: the colour is
// premultiplied whatever it says.
SurfacePtr gdiImageToSurface(QImage image, bool premultiply = false);
inline SurfacePtr imageToSurface(QImage image, bool premultiply = false)
{
    return gdiImageToSurface(std::move(image), premultiply);
}

// The "jpng" key colour (red 17, green 32, blue 16) and its tolerance.
constexpr qint32 jpngKeyColor = 0x102011;
constexpr int jpngTolerance = 8;
SurfacePtr keyColorToTransparent(const SurfacePtr& s, qint32 keyColor, qint32 replaceColor, int replaceAlpha,
                                 int tolerance);
SurfacePtr premultiplySurface(const SurfacePtr& s);
SurfacePtr replaceSurfaceColor(const SurfacePtr& s, qint32 colorA, qint32 colorB, int alpha);
SurfacePtr loadPictureDarkTransparent(const PictureSource& src, qint32 colorA, qint32 colorB);

// ---- surface helpers ----
SurfacePtr newSurfaceFrom(const SurfacePtr& src, double width, double height, double alpha, qint16 flag,
                          qint32 fillColor, double fillAlpha);
// The picture (loaded at width x height) stretched over a new width x height surface, then the source painted
// over the whole surface at the alpha. Without a loadable picture only the source is painted.
SurfacePtr newSurfaceOnPicture(const SurfacePtr& src, double width, double height, const QString& picture, double alpha,
                               qint16 flag);
SurfacePtr scaleSurface(const SurfacePtr& s, double factor);
SurfacePtr fitSurface(const SurfacePtr& s, double W, double H, double alpha = 1.0);
void clearContext(const ContextPtr& cc);
SurfacePtr rotateSurface(const SurfacePtr& s, double angle);
SurfacePtr flipSurface(SurfacePtr& s, bool vertical);
SurfacePtr scaleSurfaceAbout(const SurfacePtr& s, double cx, double cy, double sx, double sy);
SurfacePtr cropSurface(const SurfacePtr& s, qint32 x, qint32 y, qint32& w, qint32& h);
SurfacePtr trimTransparentBorder(const SurfacePtr& s);
SurfacePtr newColorSurface(qint32 color, double alpha, qint32 width, qint32 height);
bool transformPoint(double& x, double& y, double tx, double ty, double angle, double sx, double sy);

}  // namespace modCairo
