#pragma once
// Cutting a surface into a grid of clips and putting them back, and the clip transitions drawn from them. One
// instance per engine; the clip list is in row order (index = row * clipCols + column).
//
// Every transition draws exactly one frame per call and keeps no timer: the composition engine calls it from its
// scene timer and keeps the counters and phases it passes in. Members that take a place `rid` draw clip
// clipOrder[rid]; a place outside the order list, or an order entry outside the clip list, draws nothing. With no
// clips nothing is drawn. Clip surfaces are made once by clipSrf and reused for every frame.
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
    virtual ~cSurfaceClips() = default;

    // Cuts the source into clips of nw x nh (the last column and row narrower); the number of clips, 0 on error.
    qint32 clipSrf(const SurfacePtr& src, qint32 nw, qint32 nh);
    // The order list 0 .. n-1; shuffled when asked: each place j in turn swaps with place R(r * (n - 1)).
    void rndClipId(bool shuffle);
    void setSHowedFlag(bool bf);

    qint32 clipSrfsCount() const { return qint32(clipList.size()); }
    std::vector<ClipInfo> clipList;
    std::vector<qint32> clipOrder;
    qint32 clipCols = 0, clipRows = 0, clipW = 0, clipH = 0, srcW = 0, srcH = 0;
    SurfacePtr srcSrf;

    // State the squeezes and twists carry from frame to frame (and from one activity to the next).
    qint32 shinkAmount = 0;
    qint32 shinkStep = 0;  // 0: not started yet
    double hTwistPhase = 0;
    double vTwistPhase = 0;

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
    // Copies the top-left part of the clip's surface into dessrf at (desX, desY) (negative values become 0 in
    // place); a width or height of 0 or less takes the clip's own; clamped to the room in dessrf and to the clip.
    static void rectSrfFill(const SurfacePtr& dessrf, const ClipInfo& fillSrf, qint32& desX, qint32& desY, qint32 desw,
                            qint32 desh);
    // clearRectSrf over the rectangle of the clip at place rid.
    void clearRectSrfByID(const SurfacePtr& tsrf, qint32 rid, qint32 bcolor, quint8 Alpha) const;
    // Fills the rectangle of the clip at place rid on the context with the colour at opacity Alpha.
    void clearRectSrfByID2(const ContextPtr& tCC, qint32 rid, qint32 bcolor, double Alpha) const;
    // A new surface of the source size with every clip at its own place.
    SurfacePtr assembleClips() const;

    // Offsets of one clip in the phase-driven displacement: variant 1 circles, 2 and 3 follow the square root of
    // twice the phase (taken of 0 where the phase has swung below 0, so no frame is ever NaN), other values none.
    static QPoint twistOffset(int variant, double phase);
    // Phase of each clip in turn: from t0 by the step, the step turning back when the phase leaves 0 .. bound.
    static std::vector<double> twistPhases(double t0, double step, double bound, int count);

    // ---- transitions drawn on a context ----
    // Clip i at the place of clip (i + rid) mod n when down, else of clip (i + n - 1 - rid) mod n.
    void DrawAllClipsHV(const ContextPtr& tCC, qint32 rid, bool down) const;
    // Rows wave vertically by 8 pixels (rid unused).
    void DrawAllClipsHV3(const ContextPtr& tCC, qint32 rid = 0) const;
    // Clips wobble: 1 circle of 10, 2 random x and sine y, 3 sine x and random y, 4 two sines; others in place.
    void DrawAllClipsHV34d(const ContextPtr& tCC, qint32 opid) const;
    // Columns wave horizontally by 8 pixels (rid unused).
    void DrawAllClipsHV33(const ContextPtr& tCC, qint32 rid = 0) const;
    // The whole source turned by t0 radians about the middle of its top edge.
    void DrawAllClipsVTwist2(const ContextPtr& tCC, double t0, qint32 rid = 0) const;
    // Every clip turned about the point of the top edge above its centre, the angle from t0 by 0.002 a clip,
    // turning back at -0.8 and 0.8.
    void DrawAllClipsVTwist3(const ContextPtr& tCC, double t0, qint32 rid = 0) const;
    // Clips squeezed along a half sine wave in width (1) or height (2); the amount swings by 6 a frame between
    // about minus and plus a sixth of the picture (shinkAmount, shinkStep).
    void DrawAllClipsShink(const ContextPtr& tCC, qint32 rid);
    // Horizontal strips swayed (1) or squeezed (2, 4) by a cosine of hTwistPhase.
    void DrawAllClipsHTwist(const ContextPtr& tCC, qint32 rid);
    // Vertical strips swayed (1) or squeezed (2) by a sine of vTwistPhase.
    void DrawAllClipsVTwist(const ContextPtr& tCC, qint32 rid);
    // The surface painted skewed by (d - 10) degrees and scaled by (sx, sy) about its centre.
    void DrawSkewXDeg(const ContextPtr& tCC, const SurfacePtr& srf, double d, double sx, double sy) const;
    // Clip (g + n0) mod n drawn at place g along a 70-pixel sine: 1 shifts y, 2 shifts x, 3 squeezes the height,
    // 4 the width.
    void DrawAllClipsHVCircle(const ContextPtr& tCC, qint32 n0, qint32 rid) const;
    // Every clip drawn displaced by the offsets of its phase (rid 1, 2, 3; bound 636.282 for 1, else 6.282).
    void DrawAllClipsHVTwist(const ContextPtr& cc, double t0, int rid) const;
    // Clips shaken diagonally by a cosine of the phase, the signs drawn once per frame (rid unused).
    void DrawAllClipsShinkHV(const ContextPtr& tCC, double t0, qint32 rid = 0) const;
    // As DrawAllClipsHVTwist in grid order at the nominal clip size (rid 1, 2).
    void DrawAllClipsHVPart(const ContextPtr& tCC, double t0, qint32 rid) const;
    // About 0.7 random picks a clip among the inner clips, each jittered by a few pixels (rid 1, 2, 3).
    void DrawAllClipsHVWater(const ContextPtr& tCC, qint32 rid) const;
    // Every clip at a random offset of up to half a clip (rid unused).
    void DrawAllClipsHV4(const ContextPtr& tCC, qint32 rid = 0) const;
    // Clip clipOrder[i] at the place of clip i: the scrambled picture.
    void DrawAllClipsRnd(const ContextPtr& tCC) const;
    // The clip at place rid at its own place.
    void DrawClipsMove(const ContextPtr& tCC, qint32 rid) const;
    void DrawOneClip(const ContextPtr& tCC, qint32 rid) const;

    // ---- transitions written into a surface ----
    // Clip (b + n0) mod n copied to place b sheared by up to 70 pixels: 1 down along x, 2 right along y.
    void DrawAllClipsHVRect(const SurfacePtr& tsrf, qint32 n0, qint32 rid) const;
    // DrawAllClipsHVTwist by pixel copies into a surface.
    void DrawAllClipsHVTwistSrf(const SurfacePtr& tsrf, double t0, qint32 rid) const;
    // The clip at place rid written back at its place.
    void DrawClipsMove2(const SurfacePtr& tsrf, qint32 rid) const;
    // The clip at place rid and its two list neighbours written back, each only the first time (shown flags).
    void DrawClipsMoveRound(const SurfacePtr& tsrf, qint32 rid);

    // The surface cut into bw x bh clips and put together again; the very surface when it gives no clips.
    SurfacePtr TestClipSrf(const SurfacePtr& tsrf, qint32 bw, qint32 bh);

protected:
    // Paints a surface into the rectangle (a width or height of 0 keeps the surface's own), filter good, opaque.
    // Every transition on a context paints through here.
    virtual void paintSurface(const ContextPtr& cc, const SurfacePtr& s, double x, double y, double w, double h) const;
    // A fresh value of the program's random source in [0, 1).
    static double clipRnd();
    // The clip at place rid, or -1.
    qint32 clipAtPlace(qint32 rid) const;

private:
    void drawTwistStrips(const ContextPtr& tCC, qint32 rid, double& phase, bool horizontal);
    // A new w x h surface with every clip drawn at its own place, in list order.
    SurfacePtr assembleClips(qint32 width, qint32 height) const;
};
