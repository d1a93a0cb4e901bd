#pragma once
// cKenBurnsList: a slide show of pictures with pan-and-zoom motion (the Ken Burns effect), cross-fades or
// continuously scrolling strips, composed on a surface of its own that refresh() copies onto the host's canvas.
// The pictures come from the entries of an open library (setCbook, by entry id) or from picture files
// (setCFiles). A ring of three live pictures is kept: position 1 the previous picture, 2 the current one, 3 the
// next one, loaded ahead. Show modes 0-6 decide which positions are drawn, at which alpha and how they move.
//
// A Ken Burns mode's frame (modes 0-4) is painted in bands of 40 rows on the pool's threads, each from surfaces
// of its own over the pictures' pixels (drawing/BandPaint.h paintInFixedRowBands: the same pixels on any number
// of threads, within a level or two of one paint over the whole frame at a few per cent of them): two photos
// crossing at 1920 x 1080 take about 8 ms instead of 15 on this machine's shared cores (load 26), the frame as the
// pane shows it 10.5 ms instead of 20. The background, the caption box and the strip modes are drawn whole.
//
// A host sets showMode, animSec, the colours and bAlpha, then setCbook or setCFiles, then InitMainSurface, and
// drives the show from its frame timer: TimerTrigger(dt) true -> RenderCurrentState and refresh(true); false ->
// SwitchToNextImage. Everything runs on the UI thread; failures go out as showmsg with the operation's prefix.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <memory>

#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class ctreebook;
class ucCanvasModel;
class cKenBurnsImage;

class cKenBurnsList : public QObject {
    Q_OBJECT
public:
    explicit cKenBurnsList(QObject* parent = nullptr);
    ~cKenBurnsList() override;

    // Library mode: the entry ids of the pictures, in order.
    void setCbook(ucCanvasModel* target, ctreebook* cb, const QList<qint32>& ids);
    // File mode: files holds the picture files at 1 … n.
    void setCFiles(ucCanvasModel* target, const QStringList& files, qint32 n);
    // The main surface of width x height (toWindow is kept for callers: the frame always goes through the
    // canvas) and the background: a surface or a file name is stretched over the show, picture bytes are tiled;
    // a source that names no picture keeps the background there was.
    bool InitMainSurface(qint32 width, qint32 height, bool toWindow, const PictureSource& backFile);
    // The same with a surface as the background (stretched over the show).
    bool InitMainSurface(qint32 width, qint32 height, bool toWindow, const SurfacePtr& back);
    void setBackContent();
    void RenderCurrentState();
    // Copies the last frame onto the canvas (stretched to it) and shows it.
    void refresh(bool StretchToViewPort);

    cKenBurnsImage* AddImage(const PictureSource& Filename, const QString& KeyCaption, double AnimSeconds, double xPerc1,
                             double yPerc1, double ZoomPerc1, double xPerc2, double yPerc2, double ZoomPerc2);
    void removeAllImage();
    qint32 ImageCount() const { return m_imageCount; }
    qint32 setImage(qint32 idx, qint32 ki);

    qint16 showMode() const { return m_showMode; }
    void setShowMode(qint16 m) { m_showMode = m; }
    void showModeLoop() { m_showMode = m_showMode >= 6 ? 0 : qint16(m_showMode + 1); }
    double animSec() const { return m_animSec; }
    void setAnimSec(double s) { m_animSec = s; }
    void manimSec_add();
    void manimSec_dec();
    void setBAlpha(double r) { m_backAlpha = r; }
    void setBStartColor(qint32 c) { m_startColor = c; }
    void setBEndColor(qint32 c) { m_endColor = c; }
    bool ranit() const { return m_ranit; }
    void setRanit(bool r) { m_ranit = r; }

    // Ring position 1-3; fills the ring on first use; null (and "Item error: ") for a missing position.
    cKenBurnsImage* item(qint32 idx);
    qint32 CurrImageIndex() const { return 2; }
    qint32 NextImageIndex();
    qint32 PrevImageIndex() const { return m_imageCount > 0 ? 1 : 0; }
    void SwitchToNextImage();
    bool TimerTrigger(double Delta);

    // What the show holds (read by its hosts and tests).
    SurfacePtr mainSurface() const { return m_mainSrf; }
    double alpha(int position) const { return position >= 1 && position <= 3 ? m_alpha[size_t(position)] : 0.0; }
    qint32 currentIndex() const { return m_currImageIndex; }
    int ringSize() const { return int(m_col.size()); }
    ucCanvasModel* target() const;

signals:
    void showmsg(const QString& MSG);
    void currBid(qint32 id);
    void currFile(const QString& FName);

private:
    void newShow();
    void fillRing();
    void goNextItem();
    void layStrip(const QString& letter);
    void report(const QString& prefix, const QString& why) { emit showmsg(prefix + why); }

    SurfacePtr m_mainSrf, m_backSrf;
    bool m_backStretch = false;
    std::array<double, 7> m_alpha{0, 0.9, 0.9, 0.9, 0, 0, 0};
    std::deque<std::unique_ptr<cKenBurnsImage>> m_col;
    qint32 m_currImageIndex = 0;
    double m_animSec = 3.5;
    QList<qint32> m_ids;
    QStringList m_files;
    qint32 m_imageCount = 0;
    QPointer<ctreebook> m_book;
    bool m_ranit = false;
    qint16 m_showMode = 0;
    qint32 m_startColor = 0x00005A;  // RGB(90, 0, 0), red in the low byte
    qint32 m_endColor = 0xFF6400;    // RGB(0, 100, 255)
    double m_backAlpha = 0;
    QPointer<ucCanvasModel> m_target;
    bool m_fileMode = false;
    // The tick's per-position alpha change, kept for the list's life.
    double m_alphaStep = 0.015;
    std::array<double, 4> m_alphaDelta{0, 0, 0, 0};
    // The strip letter the ring was laid out for last ("x", "y"; empty before the first layout of a show).
    QString m_stripLaidFor;
    bool m_itemErrorShown = false;
};
