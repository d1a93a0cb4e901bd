#pragma once
// The composition object's persisted parameter record and its on-disk form (560 bytes with its three texts
// empty). The framed picture object writes and reads the same record.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>

#include "ui/FontRecord.h"

struct PictureParams {
    struct Point {
        float x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };

    qint16 pullMode = 1;
    qint16 stretch = -1;
    float picBorderHideOut = 0;
    double pictureAlpha = 1;
    qint32 reserved1 = 0;
    std::array<Point, 5> points{};  // corners 0-3, then the centre
    double zoomRatio = 1;
    qint16 fixSize = 0;
    qint16 bookmarkVisable = 1;
    qint16 picVisible = -1;
    qint32 maskPicOP = -1;
    qint32 useMaskPicOP = 0;
    QVariant combinedBackPic = QString();
    qint16 combinedPicOP = -1;
    qint16 doActiveScene = 0;
    qint32 bookMarkActiveStyle = 0;
    qint16 bookMarkPicActiveStyle = 0;
    qint16 randomPicActive = 0;
    std::array<qint32, 3> colors{};  // kept for the owners; the composition object does not read them
    qint32 reserved2 = 0;
    QString srcFname;
    FontRecord font;
    std::array<QByteArray, 11> reservedTexts;  // never filled; carried as read
    float CPRedius = 10;
    qint32 CPColor = 0xFF00;
    float CPAlpha = 0.35f;
    qint16 bookMarkActiveInPic = 1;
    QByteArray reserved3 = QByteArray(390, '\0');

    bool operator==(const PictureParams&) const = default;
};

namespace coffrel {
inline constexpr quint32 pictureStateMagic = 0x33EEFED9;
// Bytes of the record when its three texts are empty.
inline constexpr int pictureParamsBaseSize = 560;

QByteArray pictureParamsToBytes(const PictureParams& p);
// Reads one record from `data` at `pos` (advanced past it). False, with `pos` and `out` untouched, when the
// data ends early, a count runs past the end or a variant tag is unknown.
bool pictureParamsFromBytes(const QByteArray& data, qsizetype& pos, PictureParams& out);

// The checks a loaded record goes through: every number that is not finite, or a point far outside any canvas,
// takes its default first; then CPAlpha outside 0.1-1 becomes 0.35, CPRedius outside 4-100 becomes 10,
// zoomRatio outside 0.1-8 becomes 1 and pictureAlpha below 0.1 becomes 1 (limits inclusive). `defaults` gives
// the point positions for points that fail.
void applyLoadChecks(PictureParams& p, const std::array<PictureParams::Point, 5>& defaults);
}  // namespace coffrel
