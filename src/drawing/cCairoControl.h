#pragma once
// Background painter of one window area: a plain colour or a tiled wallpaper, a two-colour gradient over either,
// pictures and text on top. It owns one surface; the owner shows `backSrf()` (for example by painting its image
// in paintEvent) when `refreshed` is raised.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "common/Fail.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

// Failures go through fail(op, why): the text is kept as lastError(), logged and raised as showMsg.
class cCairoControl : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit cCairoControl(QObject* parent = nullptr);

    // Makes the surface of w x h; false (not ready, no event) for a size of 0. Raises RefreshContents when ready.
    bool resize(int w, int h, int dwMode = 0);
    // resize, remembering the window the painter serves (targetWindow()).
    bool resize2(int w, int h, int dwMode, QObject* window);
    QObject* targetWindow() const { return m_window; }
    bool ready() const { return m_ready; }
    SurfacePtr backSrf() const { return m_backSrf; }
    ContextPtr backCC() const { return m_backCC; }
    // Puts another surface in place (with a new context on it); the painter is ready while it has one.
    void setBackSrf(const SurfacePtr& s);
    // Puts another context in place for the painting operations.
    void setBackCC(const ContextPtr& cc)
    {
        m_backCC = cc;
        m_ready = m_backSrf && m_backCC;
    }

    void clearCC(const ContextPtr& cc);
    // Colour or wallpaper, then the gradient, then refresh.
    void setupBackCC();
    void showOnlyBackCC()
    {
        if (m_ready)
            setupBackCC();
    }
    // A model background of three picture files: data[0] the top piece (full width, half its proportional
    // height), data[1] the middle piece repeated downwards, data[2] the bottom piece filling the rest. A missing
    // file is looked for with the extensions jpg, png, bmp and gif; without a middle piece only the top piece is
    // painted, over what the surface holds. Failures raise showMsg("drawModelBack error: ...").
    void drawModelBack(const QStringList& data, double alpha);
    // The picture painted from the context's origin, scaled uniformly to the width w; x, y and h neither move
    // nor crop it.
    void drawPic(double x, double y, double w, double h, const PictureSource& data, double alpha);
    // The rectangle filled with the picture repeated as a pattern.
    void fillPic1(double x, double y, double w, double h, const PictureSource& data, double alpha = 1.0);
    bool drawText(const QString& txt, double x, double y, qint32 tcolor, double alpha, bool singleLine, int alignment);
    void refresh();

    // Writing a usable source replaces the wallpaper surface (a file or bytes that are no picture fail and keep
    // the one before; empty bytes change nothing); reading gives the painted surface as PNG bytes.
    void setBackWallPaper(const PictureSource& bw);
    QByteArray backWallPaper() const;

    // Kept for callers that pass a page through it; it has no effect.
    void parseFile(const QString& FName);

    // The text font of drawText ("微软雅黑", 12.5 at creation); writing replaces it whole.
    const cFontSpec& font() const { return m_font; }
    void setFont(const cFontSpec& f) { m_font = f; }
    void setFontname(const QString& n) { m_font.name = n; }
    void setFontsize(double s) { m_font.size = s; }
    void setBold(bool b) { m_font.bold = b; }
    void setItalic(bool b) { m_font.italic = b; }
    void setBackShow(bool b) { m_backShow = b; }
    void setBakGredientDir(qint32 d) { m_gradDir = d; }
    void setDrawMode(qint32 m) { m_drawMode = m; }
    qint32 drawMode() const { return m_drawMode; }
    // Kept as a real number: an alpha of 0.5 paints at half strength (never rounded to 0 or 1).
    void setBakAlpha(double a) { m_bakAlpha = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 1.0; }
    double bakAlpha() const { return m_bakAlpha; }
    void setBAlpha(double a) { m_bAlpha = a; }
    double bAlpha() const { return m_bAlpha; }
    void setBStartColor(qint32 c) { m_bStart = c; }
    qint32 bStartColor() const { return m_bStart; }
    void setBEndColor(qint32 c) { m_bEnd = c; }
    qint32 bEndColor() const { return m_bEnd; }
    void setBackColor(qint32 c) { m_backColor = c; }
    qint32 backColor() const { return m_backColor; }

signals:
    void RefreshContents();
    void showMsg(const QString& MSG);
    // The surface changed; the owner copies it onto its window.
    void refreshed();

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    // The three pieces of drawModelBack; the reason it stopped, or "".
    QString paintModelBack(const QStringList& data, double alpha);

    SurfacePtr m_backSrf, m_wallpaper;
    ContextPtr m_backCC;
    bool m_ready = false, m_backShow = false;
    double m_width = 0, m_height = 0, m_bakAlpha = 1.0, m_bAlpha = 0;
    qint32 m_drawMode = 0, m_gradDir = 0, m_bStart = 0, m_bEnd = 0, m_backColor = 0;
    cFontSpec m_font = defaultFont();
    QPointer<QObject> m_window;

    static cFontSpec defaultFont()
    {
        cFontSpec f;
        f.size = 12.5;
        return f;
    }
};
