#pragma once
// The one way a picture from outside is handed to Qt's image readers, in every folder (a user's picture file, a
// library entry, a wallpaper library's picture). A file is read only when it is a regular file of at most
// fileops::kMaxPictureFileBytes (a FIFO, device or folder is never opened: a FIFO would hold the reader until a
// writer comes, /dev/zero never ends). An SVG picture (by its name or its first bytes, gzipped or not) is decoded
// without its references to other files: Qt's SVG renderer opens the file an <image> names (it would wait on a
// FIFO, read a device), so every reference other than one inside the picture ("#id") or an inline "data:" picture
// is taken out first; an inline SVG is cleaned the same way. A progressive JPEG of more than kMaxJpegScans scans is
// refused before decoding: its scans are counted from its markers (a walk over the file that costs some
// milliseconds a megabyte, read only for progressive files; a baseline one is read to its first scan header). A
// JPEG file is decoded from memory (read whole), which libjpeg decodes faster.
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <memory>

class QIODevice;
class QMimeData;

namespace coffrel {

// The most scans a progressive JPEG may have. Each scan is a pass over every coefficient of the whole picture,
// whatever size it is decoded at (a 16-megapixel picture takes 3 to 14 ms a scan here, by the load), so a file of
// a few thousand scans of a few bytes each would hold a reader for minutes. libjpeg's own progressive script has
// 10 scans for a colour picture and encoders that optimise their scans stay within a few dozen.
inline constexpr int kMaxJpegScans = 100;

// The size the JPEG reader decodes a picture of `full` pixels at when it is asked for `fit`: libjpeg's scaled
// decoding at n/8 of the full size, n the smallest eighth that still covers the size asked for. The reader then
// smooths that down to `fit` itself.
QSize jpegDecodeSize(QSize full, QSize fit);

class PictureReader {
public:
    // The picture file at path (its name's extension guides the format as with QImageReader(path)).
    explicit PictureReader(const QString& path);
    // The bytes of a picture file; format as with QImageReader::setFormat (empty: found from the bytes).
    explicit PictureReader(const QByteArray& bytes, const QByteArray& format = QByteArray());
    ~PictureReader();
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    QImageReader& reader() { return m_reader; }
    QImageReader* operator->() { return &m_reader; }
    // Why the picture was refused before decoding (not a regular file, too large, an SVG that is no XML);
    // the reader's own error otherwise.
    QString errorString() const;
    // Why the picture was refused before decoding; empty when it was handed to the reader.
    const QString& refusal() const { return m_refused; }
    // Decodes the picture (null on failure, the reason in errorString()).
    QImage read();

    // Whether the reader decodes the picture reduced itself when given a scaled size (a JPEG by libjpeg's scaled
    // decoding, an SVG drawn at that size); any other reader decodes the whole picture and reduces that.
    bool decodesReduced();
    // The most memory a decode with the scaled size `scaled` (none: the picture's own size) takes, from the
    // picture's header: the picture as the reader decodes it (in the format it reports); for a JPEG the file's
    // bytes read into memory and its coefficients where libjpeg keeps them whole (progressive and multi-scan
    // files: two bytes a coefficient, 64 a block); twice the picture for readers that may convert what they
    // decode. -1 when the header gives no size; 0 when refused.
    qint64 decodeBytes(QSize scaled = QSize());

private:
    struct JpegFacts {
        bool jpeg = false;
        bool progressive = false;
        bool multiScan = false;  // a sequential file whose first scan holds only some of its components
        int scans = 0;           // counted to the end for a progressive file (up to one past the bound)
        qint64 coefficientBytes = 0;
    };
    // A JPEG file up to this size is read whole and decoded from memory.
    static constexpr qint64 kJpegInMemoryBytes = qint64(64) << 20;
    // The device: a buffer over the bytes (an SVG cleaned first, a JPEG's scans counted; `name` names the file
    // in a refusal).
    void useBytes(QByteArray bytes, const QByteArray& format, const QString& name = QString());
    // The JPEG facts of the device's content (read from its start, then put back there); false with m_refused
    // set when it is a progressive JPEG of too many scans.
    bool checkJpeg(QIODevice& device, const QString& name);
    std::unique_ptr<QIODevice> m_device;
    QImageReader m_reader;
    QString m_refused;
    JpegFacts m_jpeg;
    qint64 m_heldBytes = 0;  // a file's bytes read into memory
};

// A picture decoded through the reader as QImage(path) and QImage::fromData decode one (the reader's own format,
// not turned by its EXIF tag); null when it cannot be read, and then why it was refused before decoding in
// *refused (empty when it only did not decode).
QImage readPicture(const QString& path, QString* refused = nullptr);
QImage readPicture(const QByteArray& bytes, QString* refused = nullptr);

// The picture that mime data carries (the clipboard's, a drop's), decoded through the reader from the bytes of
// its first picture format that Qt's readers take ("image/png" first, as Qt takes them), never through
// QMimeData::imageData(), which has Qt decode another program's picture itself without a bound. Data that holds
// only a picture this program decoded (put on the clipboard by one of its windows, so no "image/..." bytes) gives
// that picture. Null when the data carries no picture or it cannot be read: why in *why, empty when there was
// no picture at all.
QImage readMimePicture(const QMimeData* data, QString* why = nullptr);

// Whether bytes are (by their start) an SVG picture or a gzipped one.
bool looksLikeSvg(const QByteArray& head);
// The SVG document (plain or gzipped) written again without references to anything outside it: every
// "href" attribute whose value is not "#…" or an inline "data:" picture is left out, an inline SVG picture is
// cleaned the same way, the document type (with its entity declarations), comments and processing instructions
// go. Plain UTF-8 SVG out; empty when the bytes are no well-formed XML or inflate past the bound.
QByteArray svgWithoutReferences(const QByteArray& svg);

}  // namespace coffrel
