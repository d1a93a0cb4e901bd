#pragma once
// What the picture menu-command processor (pictures/CpubMenuProcess.h) changes, one small interface per
// thing: the window's canvas background, the picture object with its two frame layers, a text box and a
// decoration layer. The processor never names the classes behind them; the adapters at the end of this file put
// the real ones there (ucCanvasModel, cImageResizer or CpictureSrf, CExtPicSrf, CImageTextBox, cDecoratorPic),
// and a window with its own kind of picture (the multi-picture and 3D windows' frame pictures) implements what
// it has.
//
// Optional capabilities answer false or null by default: a picture without a decoration layer, a frame without
// a curve editor. Colours are 24-bit values with red in the low byte. A reported pick or a layer's parameter is
// a QVariant: a number (a colour or a wallpaper id), a text (a file name) or three colours (QVector<qint32>).
#include <QFont>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class CExtPicSrf;
class CImageTextBox;
class cDecoratorPic;
class ucCanvasModel;
namespace coffrel {
class PictureObject;
}

namespace coffrel::pictures {

// The window's canvas: its background, the border around it and the decoration layer's place.
class MenuCanvas {
public:
    virtual ~MenuCanvas() = default;
    // A fill written as the commands write it: the kind, then the source (an invalid source writes none).
    virtual void setBackFill(int kind, const QVariant& source) = 0;
    virtual void setBorderFill(int kind, const QVariant& source) = 0;
    virtual qint32 backFillColor() const = 0;
    virtual QVector<qint32> backGradient() const = 0;
    virtual int backTileId() const = 0;
    virtual QString backPicFile() const = 0;
    virtual double backAlpha() const = 0;
    virtual void setBackAlpha(double a) = 0;
    virtual bool backAutoFit() const = 0;
    virtual void setBackAutoFit(bool v) = 0;
    virtual double borderWidth() const = 0;
    virtual void setBorderWidth(double w) = 0;
    virtual qint32 borderColor() const = 0;
    virtual QVector<qint32> borderGradient() const = 0;
    virtual int borderTileId() const = 0;
    virtual QString borderPicFile() const = 0;
    virtual void rebuildBackFill() = 0;
    virtual void rebuildBorderFill() = 0;
    virtual void paintBack() = 0;
    virtual void applyBackSettings(bool redrawToo) = 0;
    virtual void redraw(bool showPoints) = 0;
    virtual bool decoratorLayerSwapped() const { return false; }
    virtual void setDecoratorLayerSwapped(bool) {}
};

// One frame layer of a picture: the frame (`border`) or the frame background (`borderBack`).
class MenuFrameLayer {
public:
    virtual ~MenuFrameLayer() = default;
    virtual qint32 style() const = 0;
    virtual void setStyle(qint32 s) = 0;
    virtual QVariant picSrc() const = 0;
    virtual void setPicSrc(const QVariant& v) = 0;
    virtual QString picFile() const = 0;
    virtual qint32 picWid() const = 0;
    virtual qint32 color() const = 0;
    virtual QVector<qint32> gradientColor() const = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double a) = 0;
    virtual qint32 borderWidth() const = 0;
    virtual void setBorderWidth(qint32 w) = 0;
    virtual bool shadowIt() const = 0;
    virtual void setShadowIt(bool on) = 0;
    virtual qint32 shadowColor() const = 0;
    virtual void setShadowColor(qint32 c) = 0;
    virtual qint32 borderFillType() const = 0;
    virtual void setBorderFillType(qint32 t) = 0;
    // The curve shape; the layer becomes a curve frame (style 11).
    virtual void setCurveMode(qint32 mode) = 0;
    // Opens the frame-curve editor on the layer: the curve's text, empty when closed without one (or when the
    // layer has no editor). A curve taken makes the layer a spline curve frame.
    virtual QString editSpline() { return {}; }
};

// The control points of a picture's corners or of a decoration layer's pictures: radius, colour and opacity.
class MenuControlPoints {
public:
    virtual ~MenuControlPoints() = default;
    virtual double cpRadius() const = 0;
    virtual void setCpRadius(double r) = 0;
    virtual qint32 cpColor() const = 0;
    virtual void setCpColor(qint32 c) = 0;
    virtual double cpAlpha() const = 0;
    virtual void setCpAlpha(double a) = 0;
    // The three settings given to every point (the picture's corners, each decoration's point).
    virtual void resetCPparam() = 0;
};

// A decoration layer: small pictures over the picture, one of them current.
class MenuDecorations : public MenuControlPoints {
public:
    virtual ~MenuDecorations() = default;
    virtual QString currPicFile() const = 0;
    virtual qint32 currPicWid() const = 0;
    virtual void toTop() = 0;
    virtual void toBottom() = 0;
    virtual void toFront() = 0;
    virtual void toBack() = 0;
    virtual void resetPosition() = 0;
    virtual void removeAt(double x, double y) = 0;
    virtual bool turnsWithPicture() const = 0;
    virtual void setTurnsWithPicture(bool v) = 0;
    // The current decoration's own angle, radians.
    virtual double currAngle() const = 0;
    virtual void setCurrAngle(double a) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double a) = 0;
    virtual float currRatio() const = 0;
    virtual void setCurrRatio(float r) = 0;
    // Every decoration's point and picture removed; the records stay.
    virtual void removeAll() = 0;
};

// The picture object: a composition object or a frame picture.
class MenuPicture : public MenuControlPoints {
public:
    virtual ~MenuPicture() = default;
    virtual MenuFrameLayer* border() = 0;
    virtual MenuFrameLayer* borderBack() = 0;
    virtual bool fixSize() const = 0;
    virtual void setFixSize(bool v) = 0;
    virtual double pictureAlpha() const = 0;
    virtual void setPictureAlpha(double a) = 0;
    virtual double borderBackAlpha() const = 0;
    virtual void setBorderBackAlpha(double a) = 0;
    virtual double picBorderHideOut() const = 0;
    virtual void setPicBorderHideOut(double v) = 0;
    virtual qint32 combinedPicOP() const = 0;
    virtual void setCombinedPicOP(qint32 op) = 0;
    virtual QVariant combinedBackPic() const = 0;
    virtual void setCombinedBackPic(const QVariant& v) = 0;
    // Draws the composition and shows it (with or without the control points).
    virtual void refresh(bool showCP) = 0;

    // ---- optional: decorations (a picture that has none answers false / null)
    // One more decoration from a picture file or a wallpaper id as text, of format gs; false when the picture
    // cannot carry decorations.
    virtual bool addDecoration(const QString& src, const QString& gs) { return false; }
    // Every decoration and its record removed, the layer redrawn.
    virtual void removeDecorations() {}
    virtual MenuDecorations* decorations() { return nullptr; }
    // Redraws the decoration layer.
    virtual void drawDecorations() {}
    virtual bool hasDecorationSwitch() const { return false; }
    virtual bool decorationsShown() const { return false; }
    virtual void setDecorationsShown(bool) {}
};

// One text box over the picture.
class MenuTextBox {
public:
    virtual ~MenuTextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& t) = 0;
    virtual QFont font() const = 0;
    // Name, size, bold, italic, underline and strike-out taken over.
    virtual void setFont(const QFont& f) = 0;
    virtual qint32 foreColor() const = 0;
    virtual void setForeColor(qint32 c) = 0;
    virtual qint32 backColor() const = 0;
    virtual void setBackColor(qint32 c) = 0;
    virtual qint32 borderColor() const = 0;
    virtual void setBorderColor(qint32 c) = 0;
    virtual qint32 borderWidth() const = 0;
    virtual void setBorderWidth(qint32 w) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double a) = 0;
    virtual bool vertical() const = 0;
    virtual void setVertical(bool v) = 0;
    virtual bool lefted() const = 0;
    virtual void setLefted(bool v) = 0;
    virtual bool rotated() const = 0;
    virtual void setRotated(bool v) = 0;
    // Tilt, radians.
    virtual double angleDraw() const = 0;
    virtual void setAngleDraw(double a) = 0;
    virtual double ratio() const = 0;
    virtual void setRatio(double r) = 0;
    virtual qint32 colSkip() const = 0;
    virtual void setColSkip(qint32 v) = 0;
    virtual qint32 rowSkip() const = 0;
    virtual void setRowSkip(qint32 v) = 0;
    virtual bool textShadow() const = 0;
    virtual void setTextShadow(bool v) = 0;
    virtual qint32 textShadowColor() const = 0;
    virtual void setTextShadowColor(qint32 c) = 0;
    // Renders the box again from its settings.
    virtual void reSetSrf() = 0;
    // Renders the text artistically, filled with wallpaper tile `id`.
    virtual void artDraw(qint32 id) = 0;
};

// ---- the real objects -----------------------------------------------------------------------------------
// Adapters over the program's own classes (not owning them). A picture adapter over a cImageResizer carries
// its decoration layer; over a CpictureSrf decorations go to the owner through its bookmarkPic.
std::unique_ptr<MenuCanvas> canvasTarget(ucCanvasModel* canvas);
std::unique_ptr<MenuPicture> pictureTarget(coffrel::PictureObject* picture);
std::unique_ptr<MenuFrameLayer> frameTarget(CExtPicSrf* layer);
std::unique_ptr<MenuDecorations> decorationsTarget(cDecoratorPic* layer);
std::unique_ptr<MenuTextBox> textBoxTarget(CImageTextBox* box);

}  // namespace coffrel::pictures
