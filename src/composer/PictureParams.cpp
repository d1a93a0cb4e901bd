#include "composer/PictureParams.h"

#include <cmath>

#include "composer/RecordIO.h"

namespace coffrel {
namespace {
// A point farther out than this lies on no canvas (canvases are at most 16384 pixels a side).
constexpr float kPointLimit = 1.0e6f;

template <typename T>
void finiteOr(T& v, T fallback)
{
    if (!std::isfinite(v))
        v = fallback;
}
}  // namespace

QByteArray pictureParamsToBytes(const PictureParams& p)
{
    QByteArray out;
    out.reserve(pictureParamsBaseSize + 64);
    RecordWriter w(out);
    w.put<qint16>(p.pullMode);
    w.put<qint16>(p.stretch);
    w.put<float>(p.picBorderHideOut);
    w.put<double>(p.pictureAlpha);
    w.put<qint32>(p.reserved1);
    for (const PictureParams::Point& pt : p.points) {
        w.put<float>(pt.x);
        w.put<float>(pt.y);
    }
    w.put<double>(p.zoomRatio);
    w.put<qint16>(p.fixSize);
    w.put<qint16>(p.bookmarkVisable);
    w.put<qint16>(p.picVisible);
    w.put<qint32>(p.maskPicOP);
    w.put<qint32>(p.useMaskPicOP);
    w.putVariant(p.combinedBackPic);
    w.put<qint16>(p.combinedPicOP);
    w.put<qint16>(p.doActiveScene);
    w.put<qint32>(p.bookMarkActiveStyle);
    w.put<qint16>(p.bookMarkPicActiveStyle);
    w.put<qint16>(p.randomPicActive);
    for (qint32 c : p.colors)
        w.put<qint32>(c);
    w.put<qint32>(p.reserved2);
    w.putString(p.srcFname);
    w.putString(p.font.name);
    w.put<float>(p.font.size);
    w.put<qint16>(p.font.bold);
    w.put<qint16>(p.font.italic);
    w.put<qint16>(p.font.underline);
    w.put<qint16>(p.font.strikethrough);
    w.put<qint32>(p.font.colour);
    for (const QByteArray& t : p.reservedTexts)
        w.putRawString(t);
    w.put<float>(p.CPRedius);
    w.put<qint32>(p.CPColor);
    w.put<float>(p.CPAlpha);
    w.put<qint16>(p.bookMarkActiveInPic);
    QByteArray tail = p.reserved3.left(390);
    tail.append(QByteArray(390 - tail.size(), '\0'));
    w.putBytes(tail);
    return out;
}

bool pictureParamsFromBytes(const QByteArray& data, qsizetype& pos, PictureParams& out)
{
    RecordReader r(data, pos);
    PictureParams p;
    p.pullMode = r.get<qint16>();
    p.stretch = r.get<qint16>();
    p.picBorderHideOut = r.get<float>();
    p.pictureAlpha = r.get<double>();
    p.reserved1 = r.get<qint32>();
    for (PictureParams::Point& pt : p.points) {
        pt.x = r.get<float>();
        pt.y = r.get<float>();
    }
    p.zoomRatio = r.get<double>();
    p.fixSize = r.get<qint16>();
    p.bookmarkVisable = r.get<qint16>();
    p.picVisible = r.get<qint16>();
    p.maskPicOP = r.get<qint32>();
    p.useMaskPicOP = r.get<qint32>();
    p.combinedBackPic = r.getVariant();
    p.combinedPicOP = r.get<qint16>();
    p.doActiveScene = r.get<qint16>();
    p.bookMarkActiveStyle = r.get<qint32>();
    p.bookMarkPicActiveStyle = r.get<qint16>();
    p.randomPicActive = r.get<qint16>();
    for (qint32& c : p.colors)
        c = r.get<qint32>();
    p.reserved2 = r.get<qint32>();
    p.srcFname = r.getString();
    p.font.name = r.getString();
    p.font.size = r.get<float>();
    p.font.bold = r.get<qint16>();
    p.font.italic = r.get<qint16>();
    p.font.underline = r.get<qint16>();
    p.font.strikethrough = r.get<qint16>();
    p.font.colour = r.get<qint32>();
    for (QByteArray& t : p.reservedTexts)
        t = r.getRawString();
    p.CPRedius = r.get<float>();
    p.CPColor = r.get<qint32>();
    p.CPAlpha = r.get<float>();
    p.bookMarkActiveInPic = r.get<qint16>();
    p.reserved3 = r.getBytes(390);
    if (r.failed())
        return false;
    out = std::move(p);
    pos = r.pos();
    return true;
}

void applyLoadChecks(PictureParams& p, const std::array<PictureParams::Point, 5>& defaults)
{
    finiteOr(p.picBorderHideOut, 0.0f);
    finiteOr(p.pictureAlpha, 1.0);
    finiteOr(p.zoomRatio, 1.0);
    finiteOr(p.font.size, 12.5f);
    for (size_t i = 0; i < p.points.size(); ++i) {
        const PictureParams::Point& pt = p.points[i];
        if (!(std::abs(pt.x) <= kPointLimit && std::abs(pt.y) <= kPointLimit))
            p.points[i] = defaults[i];
    }
    // The checks are written so that a value that is no number fails them too.
    if (!(p.CPAlpha >= 0.1f && p.CPAlpha <= 1.0f))
        p.CPAlpha = 0.35f;
    if (!(p.CPRedius >= 4.0f && p.CPRedius <= 100.0f))
        p.CPRedius = 10.0f;
    if (!(p.zoomRatio >= 0.1 && p.zoomRatio <= 8.0))
        p.zoomRatio = 1.0;
    if (!(p.pictureAlpha >= 0.1))
        p.pictureAlpha = 1.0;
}

}  // namespace coffrel
