#pragma once
// cKenBurnsImage: one picture of a Ken Burns slide show: its surface, its caption and a small motion model.
//
// Ken Burns modes (0-4): the picture moves from a start centre and zoom to an end centre and zoom in AnimSeconds,
// then back to the neutral view (centred, zoom 1) in as long again; painted through a pattern whose matrix
// carries the pan and zoom. Strip modes (5, 6): the picture is one piece of a horizontal or vertical strip that
// scrolls a fixed step per tick.
//
// Centres are fractions of the picture's width and height; zoom 1 is the picture at its own size. Every member
// keeps its own errors: a picture whose source does not decode has no surface and paints nothing.
#include <QString>

#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class cKenBurnsImage {
public:
    QString Caption;
    double AnimSeconds = 0;
    double xPerc1 = 0, yPerc1 = 0, ZoomPerc1 = 0;
    double xPerc2 = 0, yPerc2 = 0, ZoomPerc2 = 0;

    // Caption and the six motion values of ci; AnimSeconds, the surface and the current state stay.
    void copyData(const cKenBurnsImage& ci);
    // Ken Burns set-up: decodes the source and puts the picture at its start. With fitW and fitH above 0 a
    // picture larger than that box is decoded reduced to fit it, so the neutral view shows the whole picture
    // however many pixels the file has.
    void init(const PictureSource& Filename, const QString& caption, double animSeconds, double x1, double y1,
              double z1, double x2, double y2, double z2, int fitW = 0, int fitH = 0);
    // Strip set-up on a desw x desh destination: the zoom fits the longer side of the picture to desw.
    void Init13(double desw, double desh, const PictureSource& Filename, const QString& caption, double animSeconds,
                double x1, double y1, double z1, double x2, double y2, double z2);

    SurfacePtr srface() const { return m_srf; }
    void setSrface(const SurfacePtr& s) { m_srf = s; }
    double centerx() const { return m_curX; }
    double centery() const { return m_curY; }
    double cenZoom() const { return m_curZoom; }
    void setCenZoom(double z) { m_curZoom = z; }
    double animTime() const { return m_animTime; }
    void setAnimation(double xc, double yc, double zm);
    void ResetAnimation2() { m_animTime = 0; }
    void ResetAnimation();
    double xCenter1() const { return m_curX; }
    void setXCenter1(double v) { m_curX = v; }
    double yCenter1() const { return m_curY; }
    void setYCenter1(double v) { m_curY = v; }
    double xCenter2() const { return m_curX + zmWidth(); }
    double yCenter2() const { return m_curY + zmHeight(); }
    double zmWidth() const;
    double zmHeight() const;

    // Strip modes: "x" horizontal, "y" vertical (compared exactly).
    void setAnimation13(const QString& mmode, double xc, double yc);
    void NextAnimationStep13(double Delta, const QString& s);
    // "x"/"y": the picture has left the far edge; "x1"/"y1": it has reached the near edge; other texts never.
    bool AnimationFinished13(const QString& s) const;

    // One step: the position for the time before the step, then the time moves on by Delta. A picture whose
    // AnimSeconds is 0 (or below) is at the neutral view after its first step, so its run still ends.
    void NextAnimationStep(double Delta);
    bool AnimationFinished() const { return m_animTime > 2 * AnimSeconds + 0.05; }
    void RenderMeTo(const ContextPtr& DstCC, qint32 dstWidth, qint32 dstHeight, double Alpha);
    // RenderMeTo's paint from `pixels`, the picture's own surface or a surface over its pixels of a band's own,
    // keeping nothing: what one band of a frame painted in bands on the pool's threads does.
    void paintTo(cCairoContext& cc, double dstWidth, double dstHeight, double alpha, const SurfacePtr& pixels) const;
    void setDestination(double dstWidth, double dstHeight)
    {
        m_destW = dstWidth;
        m_destH = dstHeight;
    }
    void RenderMeTo13(const QString& ms, const ContextPtr& DstCC, qint32 dstWidth, qint32 dstHeight, double Alpha);

    double destWidth() const { return m_destW; }
    double destHeight() const { return m_destH; }

private:
    bool load(const PictureSource& src, int fitW, int fitH);
    void store(const QString& caption, double animSeconds, double x1, double y1, double z1, double x2, double y2,
               double z2);

    SurfacePtr m_srf;
    double m_curX = 0, m_curY = 0, m_curZoom = 0;
    double m_animTime = 0;
    double m_destW = 0, m_destH = 0;
};
