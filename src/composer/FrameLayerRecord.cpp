// The frame layer's record in its file form: fields one after another, little-endian, no gaps.
//   style 2, width 4, height 4, color 4, Alpha 8, shade 8, ratio 8, angle 8, stretch 2, gredientDir 2,
//   gradientColor 3 x 4, reserved 4, bStartColor 4, bEndColor 4, picWid 4, picSrc (tagged value), PicFile (text),
//   splineStr (text), curveMode 2, borderMColor 4, borderWidth 4, isBorder 2, borderFillType 2, 11 reserved
//   texts, shadowColor 4, shadowIt 4, reserve 396.
// A text is a 16-bit byte count and its code-page-936 bytes. A tagged value is a 16-bit tag and the value: 0
// empty, 2 16-bit, 3 32-bit integer, 4 float, 5 double, 8 text, 0x2003 an array of 32-bit integers and 0x2011 an
// array of bytes (picture-file bytes), each array as a 16-bit dimension count (always 1 here), a 32-bit element
// count, a 32-bit lower bound and the elements.
#include <QBuffer>
#include <QImage>

#include "composer/CExtPicSrf.h"
#include "composer/RecordIO.h"

namespace {
constexpr qint16 kIntArray = 0x2003;
constexpr qint16 kByteArray = 0x2011;

void sourceField(coffrel::RecordWriter& w, const FrameSource& s)
{
    struct V {
        coffrel::RecordWriter& w;
        void operator()(std::monostate) { w.put<qint16>(0); }
        void operator()(const QString& t)
        {
            w.put<qint16>(8);
            w.putString(t);
        }
        void operator()(qint32 n)
        {
            w.put<qint16>(3);
            w.put<qint32>(n);
        }
        void operator()(double d)
        {
            w.put<qint16>(5);
            w.put<double>(d);
        }
        void operator()(const QVector<qint32>& a)
        {
            w.put<qint16>(kIntArray);
            w.put<qint16>(1);
            w.put<qint32>(qint32(a.size()));
            w.put<qint32>(0);
            for (qint32 v : a)
                w.put<qint32>(v);
        }
        void bytes(const QByteArray& b)
        {
            w.put<qint16>(kByteArray);
            w.put<qint16>(1);
            w.put<qint32>(qint32(b.size()));
            w.put<qint32>(0);
            w.putBytes(b);
        }
        void operator()(const QByteArray& b) { bytes(b); }
        // A picture object or a surface is kept as the bytes of a PNG file of it.
        void operator()(const QImage& img)
        {
            QByteArray b;
            QBuffer buf(&b);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            bytes(b);
        }
        void operator()(const SurfacePtr& s) { bytes(s ? s->contentBytes(QStringLiteral("png")) : QByteArray()); }
    };
    std::visit(V{w}, s.value);
}

// An array's header: one dimension, a count that the bytes left can hold.
bool arrayCount(coffrel::RecordReader& r, int elementSize, qint32& n)
{
    const qint16 dims = r.get<qint16>();
    n = r.get<qint32>();
    r.get<qint32>();  // lower bound
    if (r.failed() || dims != 1 || n < 0 || qint64(n) * elementSize > r.left()) {
        r.fail();
        return false;
    }
    return true;
}

FrameSource getSource(coffrel::RecordReader& r)
{
    const qint16 tag = r.get<qint16>();
    switch (tag) {
        case 0:
            return {};
        case 2:
            return FrameSource(qint32(r.get<qint16>()));
        case 3:
            return FrameSource(r.get<qint32>());
        case 4: {
            FrameSource s;
            s.value = double(r.get<float>());
            return s;
        }
        case 5: {
            FrameSource s;
            s.value = r.get<double>();
            return s;
        }
        case 8:
            return FrameSource(r.getString());
        case kIntArray: {
            qint32 n = 0;
            if (!arrayCount(r, 4, n))
                return {};
            QVector<qint32> a(n);
            for (qint32& v : a)
                v = r.get<qint32>();
            return FrameSource(a);
        }
        case kByteArray: {
            qint32 n = 0;
            if (!arrayCount(r, 1, n))
                return {};
            FrameSource s;
            s.value = r.getBytes(n);
            return s;
        }
        default:
            r.fail();
            return {};
    }
}

void sourceField(coffrel::RecordReader& r, FrameSource& s)
{
    s = getSource(r);
}

// The record's fields in their order, for writing and reading alike.
const auto frameLayerFields = [](auto& io, auto& p) {
    io(p.style, p.width, p.height, p.color, p.Alpha, p.shade, p.ratio, p.angle, p.stretch, p.gredientDir,
       p.gradientColor, p.reserved1, p.bStartColor, p.bEndColor, p.picWid);
    sourceField(io, p.picSrc);
    io(p.PicFile, p.splineStr, p.curveMode, p.borderMColor, p.borderWidth, p.isBorder, p.borderFillType,
       p.reservedTexts, p.shadowColor, p.shadowIt, coffrel::fixedBytes(p.reserve, 396));
};
}  // namespace

namespace coffrel {

QByteArray frameLayerParamsToBytes(const FrameLayerParams& p)
{
    return recordToBytes(p, frameLayerFields, frameLayerBaseSize + 128);
}

bool frameLayerParamsFromBytes(const QByteArray& data, qsizetype& pos, FrameLayerParams& out)
{
    return recordFromBytes(data, pos, out, frameLayerFields);
}

}  // namespace coffrel
