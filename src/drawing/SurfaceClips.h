#pragma once
// Cutting a surface into a grid of clips and putting them back: the state that the clip transitions of the pixel
// engine draw from. One instance per engine; the clip list is in row order (index = row * clipCols + column).
#include <QPoint>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "drawing/cCairo.h"

struct ClipInfo {
    SurfacePtr srf;
    qint32 x = 0, y = 0, w = 0, h = 0;
    bool showed = false;
};

class cSurfaceClips {
public:
    // Cuts the source into clips of nw x nh (the last column and row narrower); the number of clips, 0 on error.
    qint32 clipSrf(const SurfacePtr& src, qint32 nw, qint32 nh);
    // The order list 0 .. n-1, shuffled when asked (random source injectable: returns [0, 1)).
    void rndClipId(bool shuffle);
    void setRandom(std::function<double()> rnd) { rnd_ = std::move(rnd); }
    void setSHowedFlag(bool bf);

    qint32 clipSrfsCount() const { return qint32(clipList.size()); }
    std::vector<ClipInfo> clipList;
    std::vector<qint32> clipOrder;
    qint32 clipCols = 0, clipRows = 0, clipW = 0, clipH = 0, srcW = 0, srcH = 0;
    SurfacePtr srcSrf;

    // A new surface holding the rectangle; uw and uh clamped in place; null when empty or left of / above the
    // surface.
    static SurfacePtr rectSrf(const SurfacePtr& s, qint32 ux, qint32 uy, qint32& uw, qint32& uh);
    // A new surface holding the rectangle clamped to the surface (negative corners start at 0).
    static SurfacePtr clipSrfRect(const SurfacePtr& s, qint32 x0, qint32 y0, qint32 w0, qint32 h0);
    // Fills the rectangle's pixels with the colour at the alpha (premultiplied), or with 0 for alpha 0.
    static void clearRectSrf(const SurfacePtr& s, qint32 ux, qint32 uy, qint32 uw, qint32 uh, qint32 color,
                             quint8 alpha);
    // Writes clip `id` back into the surface at its place when it fits wholly.
    void rectSrfRev(const SurfacePtr& target, qint32 id) const;
    // A new surface of the source size with every clip at its own place.
    SurfacePtr assembleClips() const;

    // Offsets of one clip in the phase-driven displacement: variant 1 circles, 2 and 3 follow the square root of
    // twice the phase (taken of 0 where the phase has swung below 0, so no frame is ever NaN), other values none.
    static QPoint twistOffset(int variant, double phase);
    // Phase of each clip in turn: from t0 by the step, the step turning back when the phase leaves 0 .. bound.
    static std::vector<double> twistPhases(double t0, double step, double bound, int count);
    // Every clip drawn displaced by the offsets of its phase (rid 1, 2, 3; bound 636.282 for 1, else 6.282).
    void DrawAllClipsHVTwist(const ContextPtr& cc, double t0, int rid) const;

private:
    std::function<double()> rnd_;
};
