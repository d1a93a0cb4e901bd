#pragma once
// What the drawing base needs of picture objects built further up (the composition engine's popup layer and
// frame layer, the 3D view's picture item). Those classes implement these interfaces; the drawing base calls
// them without knowing the classes. The process-wide hooks are in drawing/DrawingHooks.h, the frame-curve editor in
// drawing/DrawingWindows.h.
#include <QString>

#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

// The popup text layer of a picture window (short-lived text boxes over its canvas).
class PopupTextLayer {
public:
    virtual ~PopupTextLayer() = default;
    // Removes every popup box and its control point.
    virtual void removeAll() = 0;
    // Adds a popup box centred at (x, y) and makes it current; its key, or "" when no box could be made.
    virtual QString addtextsrf(const QString& text, double x, double y, qint32 fcolor, float fsize, bool fbold,
                               const QString& title) = 0;
    // Draws the popup boxes onto the canvas the layer was bound to.
    virtual void draw() = 0;
};

// The frame layer of a picture object: its frame curve, curve mode, frame style and frame picture.
class PictureFrameLayer {
public:
    virtual ~PictureFrameLayer() = default;
    // The frame curve as blank-separated "x y" numbers.
    virtual QString splineStr() const = 0;
    virtual void setSplineStr(const QString& s) = 0;
    // 2 selects the designed curve.
    virtual void setCurveMode(qint32 mode) = 0;
    // Frame style number: 5 picture frame, 11 designed curve.
    virtual void setStyle(qint32 style) = 0;
    virtual void setPicSrc(const PictureSource& src) = 0;
};

// A picture item that renders its picture with a frame into a surface of its own (the 3D view's items).
class FramedPictureItem {
public:
    virtual ~FramedPictureItem() = default;
    virtual PictureFrameLayer* border() = 0;
    virtual bool setPicSrc(const PictureSource& src, double width, double height, const QString& extension) = 0;
    virtual void refresh() = 0;
    // The finished surface (picture and frame).
    virtual SurfacePtr mainSrf() const = 0;
};
