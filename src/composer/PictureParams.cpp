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

// The record's fields in their order, for writing and reading alike.
const auto pictureParamsFields = [](auto& io, auto& p) {
    io(p.pullMode, p.stretch, p.picBorderHideOut, p.pictureAlpha, p.reserved1);
    for (auto& pt : p.points)
        io(pt.x, pt.y);
    io(p.zoomRatio, p.fixSize, p.bookmarkVisable, p.picVisible, p.maskPicOP, p.useMaskPicOP, p.combinedBackPic,
       p.combinedPicOP, p.doActiveScene, p.bookMarkActiveStyle, p.bookMarkPicActiveStyle, p.randomPicActive, p.colors,
       p.reserved2, p.srcFname);
    io(p.font.name, p.font.size, p.font.bold, p.font.italic, p.font.underline, p.font.strikethrough, p.font.colour);
    io(p.reservedTexts, p.CPRedius, p.CPColor, p.CPAlpha, p.bookMarkActiveInPic, fixedBytes(p.reserved3, 390));
};
}  // namespace

QByteArray pictureParamsToBytes(const PictureParams& p)
{
    return recordToBytes(p, pictureParamsFields, pictureParamsBaseSize + 64);
}

bool pictureParamsFromBytes(const QByteArray& data, qsizetype& pos, PictureParams& out)
{
    return recordFromBytes(data, pos, out, pictureParamsFields);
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
