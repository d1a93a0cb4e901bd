#include "drawing/PictureReader.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "common/FileOps.h"
#include "drawing/SurfaceLimit.h"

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

}  // namespace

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

void PictureReader::useBytes(QByteArray bytes, const QByteArray& format)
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
    m_device = std::move(buffer);
    m_reader.setDevice(m_device.get());
    if (!fmt.isEmpty())
        m_reader.setFormat(fmt);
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

void setPictureAllocationLimit()
{
    QImageReader::setAllocationLimit(int((kMaxSurfacePixels * 4) >> 20));
}

}  // namespace coffrel
