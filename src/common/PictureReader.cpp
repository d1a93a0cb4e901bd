#include "common/PictureReader.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

#include "common/FileOps.h"

namespace coffrel {

namespace {

// The most an SVG document may take as text once inflated (a gzipped one of a few KB can unpack to GBs).
constexpr qsizetype kMaxSvgTextBytes = qsizetype(64) << 20;
// Inline SVG pictures inside inline SVG pictures are cleaned this deep; deeper ones are left out.
constexpr int kMaxSvgNesting = 4;

bool isGzip(const QByteArray& b)
{
    return b.size() >= 2 && uchar(b[0]) == 0x1f && uchar(b[1]) == 0x8b;
}

// The gzip stream inflated, or empty when it is damaged or passes the bound.
QByteArray gunzip(const QByteArray& in)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    char chunk[64 * 1024];
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            out.clear();
            break;
        }
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        if (out.size() > kMaxSvgTextBytes || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            out.clear();  // too large, or cut short
            break;
        }
    }
    inflateEnd(&z);
    return out;
}

QByteArray cleanSvg(const QByteArray& svg, int depth);

QString localName(const QString& qualified)
{
    return qualified.mid(qualified.lastIndexOf(QLatin1Char(':')) + 1);
}

// An href value that stays: a reference inside the document, or an inline picture (an SVG one cleaned);
// empty when the attribute goes.
QString keptReference(const QString& value, int depth)
{
    if (value.startsWith(QLatin1Char('#')))
        return value;
    if (!value.startsWith(QLatin1String("data:")))
        return {};
    const qsizetype at = value.lastIndexOf(QLatin1String("base64,"));
    if (at < 0)
        return value;  // not decoded by the renderer
    const QByteArray inner = QByteArray::fromBase64(value.mid(at + 7).toLatin1());
    if (!looksLikeSvg(inner))
        return value;
    if (depth >= kMaxSvgNesting)
        return {};
    const QByteArray cleaned = cleanSvg(inner, depth + 1);
    if (cleaned.isEmpty())
        return {};
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(cleaned.toBase64());
}

QByteArray cleanSvg(const QByteArray& input, int depth)
{
    const QByteArray svg = isGzip(input) ? gunzip(input) : input;
    if (svg.isEmpty() || svg.size() > kMaxSvgTextBytes)
        return {};
    // As Qt's SVG reader does: prefixes are names as they stand, so an undeclared "xlink:" is no error.
    QXmlStreamReader r(svg);
    r.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter w(&out);
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::StartDocument:
                w.writeStartDocument();
                break;
            case QXmlStreamReader::StartElement: {
                const QString element = localName(r.qualifiedName().toString());
                QXmlStreamAttributes kept;
                bool dropped = false;
                for (const QXmlStreamAttribute& a : r.attributes()) {
                    QString value = a.value().toString();
                    if (localName(a.qualifiedName().toString()).compare(QLatin1String("href"), Qt::CaseInsensitive) ==
                        0) {
                        value = keptReference(value, depth);
                        if (value.isEmpty()) {
                            dropped = true;
                            continue;
                        }
                    }
                    kept.append(a.qualifiedName().toString(), value);
                }
                // An image without its picture draws nothing: it goes whole.
                if (dropped && element == QLatin1String("image")) {
                    r.skipCurrentElement();
                    break;
                }
                w.writeStartElement(r.qualifiedName().toString());
                for (const QXmlStreamAttribute& a : kept)
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                break;
            }
            case QXmlStreamReader::EndElement:
                w.writeEndElement();
                break;
            case QXmlStreamReader::Characters:
                if (r.isCDATA())
                    w.writeCDATA(r.text().toString());
                else
                    w.writeCharacters(r.text().toString());
                break;
            case QXmlStreamReader::EntityReference:
                w.writeCharacters(r.text().toString());
                break;
            default:  // the document type, comments, processing instructions
                break;
        }
        if (out.size() > kMaxSvgTextBytes)
            return {};
    }
    if (r.hasError())
        return {};
    w.writeEndDocument();
    return out;
}

bool isSvgFormat(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    return f == "svg" || f == "svgz";
}

// Bytes of a device one at a time through a buffer of its own; a skip past the buffer seeks.
class ByteCursor {
public:
    explicit ByteCursor(QIODevice& d) : m_d(d) {}
    int get()
    {
        if (m_at == m_have) {
            m_at = 0;
            m_have = std::max<qint64>(0, m_d.read(m_buf, sizeof m_buf));
            if (m_have == 0)
                return -1;
        }
        return uchar(m_buf[m_at++]);
    }
    bool skip(qint64 n)
    {
        if (n <= m_have - m_at) {
            m_at += n;
            return true;
        }
        n -= m_have - m_at;
        m_at = m_have = 0;
        return m_d.seek(m_d.pos() + n);
    }
    bool read(uchar* to, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int c = get();
            if (c < 0)
                return false;
            to[i] = uchar(c);
        }
        return true;
    }

private:
    QIODevice& m_d;
    char m_buf[64 * 1024];
    qint64 m_have = 0, m_at = 0;
};

// A frame header's marker (SOF0 to SOF15 but DHT, JPG and DAC, which share the range).
bool isFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool isProgressiveFrame(int m)
{
    return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
}

}  // namespace

QSize jpegDecodeSize(QSize full, QSize fit)
{
    const double f = std::min(double(full.width()) / fit.width(), double(full.height()) / fit.height());
    const int n = std::clamp(int(std::ceil(8 / f)), 1, 8);
    return {(full.width() * n + 7) / 8, (full.height() * n + 7) / 8};
}

bool looksLikeSvg(const QByteArray& head)
{
    if (isGzip(head))
        return true;
    // Qt's SVG reader takes anything with "<?xml", "<svg" or "<!--" near its start: so anything that starts
    // with markup, past a byte order mark and white space.
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && i < 256 && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < head.size() && head[i] == '<';
}

QByteArray svgWithoutReferences(const QByteArray& svg)
{
    return cleanSvg(svg, 0);
}

PictureReader::PictureReader(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    std::unique_ptr<QFile> f = fileops::openRegularFile(path, fileops::kMaxPictureFileBytes, &m_refused);
    if (!f) {
        if (m_refused.isEmpty())
            m_refused = path + QStringLiteral(" 不能打开");
        useBytes({}, {});
        return;
    }
    if (isSvgFormat(suffix) || looksLikeSvg(f->peek(256))) {
        useBytes(f->readAll(), "svg");  // a regular file of bounded size
        return;
    }
    // A JPEG is decoded from memory: libjpeg decodes its data faster from a buffer that holds all of it than from
    // the reader's pieces of 4 KB (its fast path wants 3 KB of data ahead), 7 to 9 % of a photo's decode.
    if (f->peek(2) == QByteArrayLiteral("\xFF\xD8") && f->size() <= kJpegInMemoryBytes) {
        const qint64 size = f->size();
        QByteArray bytes = f->readAll();
        if (bytes.size() == size) {
            m_heldBytes = size;
            useBytes(std::move(bytes), "jpeg", path);
            return;
        }
        f->seek(0);
    }
    if (!checkJpeg(*f, path)) {
        useBytes({}, {});
        return;
    }
    // The device is the file opened here, which the reader knows by no name: a format its content does not tell
    // (one without a signature) is taken from the name's extension, as the reader would from a file name.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (formats.contains(suffix) && QImageReader::imageFormat(f.get()).isEmpty())
        m_reader.setFormat(suffix);
    m_device = std::move(f);
    m_reader.setDevice(m_device.get());
}

PictureReader::PictureReader(const QByteArray& bytes, const QByteArray& format)
{
    useBytes(bytes, format);
}

PictureReader::~PictureReader()
{
    m_reader.setDevice(nullptr);
}

void PictureReader::useBytes(QByteArray bytes, const QByteArray& format, const QString& name)
{
    QByteArray fmt = format;
    if (!bytes.isEmpty() && (isSvgFormat(format) || looksLikeSvg(bytes.left(256)))) {
        bytes = svgWithoutReferences(bytes);
        if (bytes.isEmpty() && m_refused.isEmpty())
            m_refused = QStringLiteral("SVG 图片不能读取 (不是完整的 XML 或太大)");
        fmt = "svg";
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    if (fmt != "svg") {
        if (!checkJpeg(*buffer, name)) {
            buffer->close();
            buffer->setData(QByteArray());
            buffer->open(QIODevice::ReadOnly);
        } else if (m_jpeg.jpeg && fmt.isEmpty()) {
            fmt = "jpeg";  // known from the bytes: no reader need be asked
        }
    }
    m_device = std::move(buffer);
    m_reader.setDevice(m_device.get());
    if (!fmt.isEmpty())
        m_reader.setFormat(fmt);
}

bool PictureReader::checkJpeg(QIODevice& device, const QString& name)
{
    m_jpeg = {};
    ByteCursor in(device);
    if (in.get() != 0xFF || in.get() != 0xD8) {
        device.seek(0);
        return true;
    }
    m_jpeg.jpeg = true;
    int components = 0;
    int pending = -1;  // a marker found at the end of a scan's data
    for (;;) {
        int m = pending;
        pending = -1;
        if (m < 0) {
            int c = in.get();
            while (c >= 0 && c != 0xFF)  // bytes between segments, which libjpeg passes over too
                c = in.get();
            do
                m = in.get();
            while (m == 0xFF);
        }
        if (m < 0 || m == 0xD9)
            break;
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        const int hi = in.get(), lo = in.get();
        if (lo < 0 || ((hi << 8) | lo) < 2)
            break;
        const int length = ((hi << 8) | lo) - 2;
        if (isFrameMarker(m)) {
            uchar f[6 + 3 * 255];
            const int n = std::min(length, int(sizeof f));
            if (n < 6 || !in.read(f, n) || !in.skip(length - n))
                break;
            m_jpeg.progressive = isProgressiveFrame(m);
            const qint64 height = (f[1] << 8) | f[2], width = (f[3] << 8) | f[4];
            components = std::min<int>(f[5], (n - 6) / 3);
            int hMax = 1, vMax = 1;
            for (int i = 0; i < components; ++i) {
                hMax = std::max(hMax, f[6 + 3 * i + 1] >> 4);
                vMax = std::max(vMax, f[6 + 3 * i + 1] & 15);
            }
            // As libjpeg keeps them: each component's blocks, rounded up to whole MCUs, 64 coefficients of two bytes.
            m_jpeg.coefficientBytes = 0;
            for (int i = 0; i < components; ++i) {
                const int h = std::max(1, f[6 + 3 * i + 1] >> 4), v = std::max(1, f[6 + 3 * i + 1] & 15);
                const qint64 across = (width * h + 8 * hMax - 1) / (8 * hMax);
                const qint64 down = (height * v + 8 * vMax - 1) / (8 * vMax);
                m_jpeg.coefficientBytes += (across + h - 1) / h * h * ((down + v - 1) / v * v) * 128;
            }
            continue;
        }
        if (m != 0xDA) {
            if (!in.skip(length))
                break;
            continue;
        }
        ++m_jpeg.scans;
        const int inScan = in.get();
        if (inScan < 0 || !in.skip(length - 1))
            break;
        if (!m_jpeg.progressive) {
            // A sequential file: the first scan tells whether libjpeg keeps the whole picture's coefficients.
            m_jpeg.multiScan = inScan < components;
            break;
        }
        if (m_jpeg.scans > kMaxJpegScans)
            break;
        // The scan's data, to the first marker that is neither a stuffed 0 nor a restart.
        for (int c = in.get(); c >= 0; c = in.get()) {
            if (c != 0xFF)
                continue;
            int next = in.get();
            while (next == 0xFF)
                next = in.get();
            if (next < 0 || next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                continue;
            pending = next;
            break;
        }
        if (pending < 0)
            break;
    }
    device.seek(0);
    if (m_jpeg.progressive && m_jpeg.scans > kMaxJpegScans) {
        m_refused = (name.isEmpty() ? QString() : name + QLatin1Char(' ')) +
                    QStringLiteral("是扫描多于 %1 次的渐进式 JPEG 图片，不予解码").arg(kMaxJpegScans);
        return false;
    }
    return true;
}

bool PictureReader::decodesReduced()
{
    if (!m_refused.isEmpty())
        return false;
    const QByteArray format = m_reader.format();
    return format == "jpeg" || isSvgFormat(format);
}

qint64 PictureReader::decodeBytes(QSize scaled)
{
    if (!m_refused.isEmpty())
        return 0;
    const QSize own = m_reader.size();
    if (!own.isValid() || own.isEmpty())
        return -1;
    const auto argb = [](QSize s) { return qint64(s.width()) * qint64(s.height()) * 4; };
    const QByteArray format = m_reader.format();
    const bool reduced = scaled.isValid() && !scaled.isEmpty() && scaled != own;
    if (format == "jpeg") {
        const QSize decoded = reduced && scaled.width() <= own.width() && scaled.height() <= own.height()
                                  ? jpegDecodeSize(own, scaled)
                                  : own;
        qint64 bytes = m_heldBytes + argb(decoded) + (reduced ? argb(scaled) : 0);
        if (m_jpeg.progressive || m_jpeg.multiScan)
            bytes += m_jpeg.coefficientBytes;
        return bytes;
    }
    if (isSvgFormat(format))
        return 2 * argb(reduced ? scaled : own);
    const QImage::Format f = m_reader.imageFormat();
    const qint64 bits = f == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(f).bitsPerPixel();
    const qint64 bytes = (qint64(own.width()) * bits + 31) / 32 * 4 * qint64(own.height());
    return format == "png" || format == "bmp" ? bytes : 2 * bytes;
}

QString PictureReader::errorString() const
{
    return m_refused.isEmpty() ? m_reader.errorString() : m_refused;
}

QImage PictureReader::read()
{
    if (!m_refused.isEmpty())
        return {};
    return m_reader.read();
}

namespace {
QImage readWith(PictureReader& reader, QString* refused)
{
    QImage img = reader.read();
    if (refused)
        *refused = reader.refusal();
    return img;
}
}  // namespace

QImage readPicture(const QString& path, QString* refused)
{
    PictureReader reader(path);
    return readWith(reader, refused);
}

QImage readPicture(const QByteArray& bytes, QString* refused)
{
    if (bytes.isEmpty()) {
        if (refused)
            refused->clear();
        return {};
    }
    PictureReader reader(bytes);
    return readWith(reader, refused);
}

QImage readMimePicture(const QMimeData* data, QString* why)
{
    if (why)
        why->clear();
    if (!data)
        return {};
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    QStringList formats = data->formats();
    std::stable_partition(formats.begin(), formats.end(),
                          [](const QString& f) { return f == QLatin1String("image/png"); });
    for (const QString& f : formats) {
        const QByteArray type = f.toLatin1();
        if (!type.startsWith("image/") || !readable.contains(type))
            continue;
        const QByteArray bytes = data->data(f);
        if (bytes.isEmpty())
            continue;
        if (bytes.size() > fileops::kMaxPictureFileBytes) {
            if (why)
                *why = QStringLiteral("图片太大 (%1 MB, 最多 %2 MB)")
                           .arg(bytes.size() >> 20)
                           .arg(fileops::kMaxPictureFileBytes >> 20);
            return {};
        }
        PictureReader reader(bytes, QImageReader::imageFormatsForMimeType(type).value(0));
        const QImage img = reader.read();
        if (img.isNull() && why)
            *why = !reader.refusal().isEmpty() ? reader.refusal()
                                               : QStringLiteral("图片不能读取 (%1)").arg(reader.errorString());
        return img;
    }
    // No picture bytes: a picture is then one this program put there itself, held decoded (another program's
    // picture always comes with its "image/..." format beside Qt's own).
    if (data->formats().contains(QLatin1String("application/x-qt-image")))
        return qvariant_cast<QImage>(data->imageData());
    return {};
}

}  // namespace coffrel
