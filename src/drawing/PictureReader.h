#pragma once
// The one way a picture from outside is handed to Qt's image readers. A file is read only when it is a regular
// file of at most fileops::kMaxPictureFileBytes (a FIFO, device or folder is never opened: a FIFO would hold the
// reader until a writer comes, /dev/zero never ends). An SVG picture (by its name or its first bytes, gzipped or
// not) is decoded without its references to other files: Qt's SVG renderer opens the file an <image> names
// (it would wait on a FIFO, read a device), so every reference other than one inside the picture ("#id") or an
// inline "data:" picture is taken out first; an inline SVG is cleaned the same way.
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <memory>

class QIODevice;

namespace coffrel {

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
    // Decodes the picture (null on failure, the reason in errorString()).
    QImage read();

private:
    void useBytes(QByteArray bytes, const QByteArray& format);
    std::unique_ptr<QIODevice> m_device;
    QImageReader m_reader;
    QString m_refused;
};

// Whether bytes are (by their start) an SVG picture or a gzipped one.
bool looksLikeSvg(const QByteArray& head);
// The SVG document (plain or gzipped) written again without references to anything outside it: every
// "href" attribute whose value is not "#…" or an inline "data:" picture is left out, an inline SVG picture is
// cleaned the same way, the document type (with its entity declarations), comments and processing instructions
// go. Plain UTF-8 SVG out; empty when the bytes are no well-formed XML or inflate past the bound.
QByteArray svgWithoutReferences(const QByteArray& svg);

// The program's own limit on a decoded picture, given to Qt's image readers (whose own default, 128 MB, refuses
// a 49-megapixel scan that the program takes): kMaxSurfacePixels of four bytes. Called once at start-up.
void setPictureAllocationLimit();

}  // namespace coffrel
