#pragma once
// Background painter of one window area: a plain colour or a tiled wallpaper, a two-colour gradient over either,
// pictures and text on top. It owns one surface; the owner shows `backSrf()` (for example by painting its image
// in paintEvent) when `refreshed` is raised.
#include <QObject>
#include <QString>
#include <algorithm>
#include <cmath>

#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class cCairoControl : public QObject {
    Q_OBJECT
public:
    explicit cCairoControl(QObject* parent = nullptr);

    // Makes the surface of w x h; false (not ready, no event) for a size of 0. Raises RefreshContents when ready.
    bool resize(int w, int h, int dwMode = 0);
    bool ready() const { return ready_; }
    SurfacePtr backSrf() const { return backSrf_; }
    ContextPtr backCC() const { return backCC_; }

    void clearCC(const ContextPtr& cc);
    // Colour or wallpaper, then the gradient, then refresh.
    void setupBackCC();
    void showOnlyBackCC()
    {
        if (ready_)
            setupBackCC();
    }
    // The picture painted from the origin, scaled uniformly to the width w and clipped to the rectangle.
    void drawPic(double x, double y, double w, double h, const PictureSource& data, double alpha);
    // The rectangle filled with the picture repeated as a pattern.
    void fillPic1(double x, double y, double w, double h, const PictureSource& data, double alpha = 1.0);
    bool drawText(const QString& txt, double x, double y, qint32 tcolor, double alpha, bool singleLine, int alignment);
    void refresh();

    // Writing a usable source replaces the wallpaper surface; reading gives the painted surface as PNG bytes.
    void setBackWallPaper(const PictureSource& bw);
    QByteArray backWallPaper() const;

    void setFontname(const QString& n) { fontName_ = n; }
    void setFontsize(double s) { fontSize_ = s; }
    void setBold(bool b) { bold_ = b; }
    void setItalic(bool b) { italic_ = b; }
    void setBackShow(bool b) { backShow_ = b; }
    void setBakGredientDir(qint32 d) { gradDir_ = d; }
    void setDrawMode(qint32 m) { drawMode_ = m; }
    qint32 drawMode() const { return drawMode_; }
    // Kept as a real number: an alpha of 0.5 paints at half strength (never rounded to 0 or 1).
    void setBakAlpha(double a) { bakAlpha_ = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 1.0; }
    double bakAlpha() const { return bakAlpha_; }
    void setBAlpha(double a) { bAlpha_ = a; }
    double bAlpha() const { return bAlpha_; }
    void setBStartColor(qint32 c) { bStart_ = c; }
    qint32 bStartColor() const { return bStart_; }
    void setBEndColor(qint32 c) { bEnd_ = c; }
    qint32 bEndColor() const { return bEnd_; }
    void setBackColor(qint32 c) { backColor_ = c; }
    qint32 backColor() const { return backColor_; }

signals:
    void RefreshContents();
    void showMsg(const QString& MSG);
    // The surface changed; the owner copies it onto its window.
    void refreshed();

private:
    SurfacePtr backSrf_, wallpaper_;
    ContextPtr backCC_;
    bool ready_ = false, backShow_ = false, bold_ = false, italic_ = false;
    double width_ = 0, height_ = 0, bakAlpha_ = 1.0, bAlpha_ = 0, fontSize_ = 12.5;
    qint32 drawMode_ = 0, gradDir_ = 0, bStart_ = 0, bEnd_ = 0, backColor_ = 0;
    QString fontName_ = QStringLiteral("微软雅黑");
};
