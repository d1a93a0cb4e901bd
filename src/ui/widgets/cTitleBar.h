#pragma once
// The caption bar of one window: a two-colour gradient (or a skin picture), the window's icon and its
// title in the caption font, in colours for the active and the inactive state. On Linux the window
// manager draws the real caption; the bar keeps its state, follows the window's title and activation
// through the subclassing module and renders the caption into captionImage(), which windows that draw
// their own caption (frameless windows) show.
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>

#include "ui/widgets/MSubclass.h"

class QPainter;

class cTitleBar : public QObject, public ISubclass {
    Q_OBJECT
public:
    // Classic metrics the caption is laid out by.
    static constexpr int cxFrame = 4, cyCaption = 22, cySmCaption = 17, cxSize = 22, bitmapHeight = 50;
    // A colour with the high bit set is a system colour code; these two start colours 2 and 5.
    static constexpr quint32 colorGradientActiveCaption = 0x8000001B, colorGradientInactiveCaption = 0x8000001C;

    explicit cTitleBar(QObject* parent = nullptr);
    ~cTitleBar() override;

    bool TextTransparent() const { return m_transparent; }
    void setTextTransparent(bool v) { m_transparent = v; }
    bool CustomDraw() const { return m_customDraw; }
    void setCustomDraw(bool v) { m_customDraw = v; }
    // Colours 1..6 (1-3 active gradient start, end, text; 4-6 inactive). Setting a new colour repaints.
    qint32 color(int etype) const;
    void setColor(int etype, qint32 oColor);
    void RefreshTitleBar();
    void GradientForm(QWidget* frm);
    void GradientReleaseForm();
    bool attached() const { return m_attached; }
    // Skin picture used instead of the gradient (-1: the gradient).
    void setSkinPictureId(int id) { m_skinId = id; }

    // The last caption painted: window width x 50 pixels, the caption at (frame, frame).
    QImage captionImage() const { return m_image; }
    bool lastPaintActive() const { return m_lastActive; }
    int paintCount() const { return m_paints; }
    QString lastTitleDrawn() const { return m_lastTitle; }
    int lastCaptionHeight() const { return m_lastCaptionHeight; }
    // A colour value turned into a plain 24-bit colour (system codes from the palette; -1 when unknown).
    static qint32 translateColor(qint32 c);

    qint32 MsgResponse() override;
    void setMsgResponse(qint32 v) override { m_response = v; }
    qint64 WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64 lParam) override;

signals:
    // Raised while CustomDraw is set at stage 0 (background), 1 (icon) and 2 (title); a handler that
    // clears bDoDefault at stage 1 or 2 suppresses the icon or the title.
    void CaptionDraw(int eDrawStage, bool& bDoDefault, QPainter* lHDC, int lLeft, int lTop, int lWidth, int lHeight,
                     bool bActive);

private:
    void paintCaption(bool active);
    static constexpr int kMessages[5] = {wm::NCPAINT, wm::NCACTIVATE, wm::MDIACTIVATE, wm::STYLECHANGED, wm::SETTEXT};
    QPointer<QWidget> m_window;
    bool m_attached = false;
    qint32 m_colors[7] = {};
    bool m_transparent = true, m_customDraw = true;
    QFont m_font;
    bool m_haveFont = false;
    qint32 m_response = 1;
    int m_skinId = -1;
    QImage m_image;
    bool m_lastActive = false;
    int m_paints = 0, m_lastCaptionHeight = 0;
    QString m_lastTitle;
};
