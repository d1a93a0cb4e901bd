/*
 * Renders the caption of one attached window into an image. Once GradientForm has attached the
 * messages, a changed title or style sends a paint message, which ends in paintCaption like the
 * activation messages do. paintCaption draws background, icon and title in that order, asking the
 * CaptionDraw handlers before each, and then replaces the stored image. A changed colour repaints
 * by the same message, but only while attached.
 */
#include "ui/widgets/cTitleBar.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "common/SystemImageList.h"
#include "ui/widgets/SkinPictureSource.h"

namespace {
// Red is the low byte: 0xC08040 gives red 0x40, green 0x80 and blue 0xC0.
QColor qc(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
}  // namespace

cTitleBar::cTitleBar(QObject* parent) : QObject(parent)
{
    m_colors[1] = 0;
    m_colors[2] = qint32(colorGradientActiveCaption);
    m_colors[3] = 0xFFFFFF;
    m_colors[4] = 0;
    m_colors[5] = qint32(colorGradientInactiveCaption);
    m_colors[6] = 0xC0C0C0;
}

cTitleBar::~cTitleBar()
{
    // Detaches the messages while the object still exists, so that none is delivered to it
    // afterwards.
    GradientReleaseForm();
}

qint32 cTitleBar::translateColor(qint32 c)
{
    return cVBALSysImageList::TranslateColor(c);
}

qint32 cTitleBar::color(int etype) const
{
    return etype >= 1 && etype <= 6 ? m_colors[etype] : 0;
}

void cTitleBar::setColor(int etype, qint32 oColor)
{
    if (etype < 1 || etype > 6)
        return;
    const bool changed = m_colors[etype] != oColor;
    m_colors[etype] = oColor;
    if (changed && m_attached)
        RefreshTitleBar();
}

void cTitleBar::RefreshTitleBar()
{
    if (m_attached && m_window)
        MSubclass::sendMessage(m_window, wm::NCPAINT, 0, 0);
}

void cTitleBar::GradientForm(QWidget* frm)
{
    // One window at a time: the former one is released first, so a null window simply releases.
    if (m_attached)
        GradientReleaseForm();
    if (!frm)
        return;
    m_window = frm;
    // A message that cannot be attached leaves the others in place.
    for (int m : kMessages)
        MSubclass::attachMessage(this, frm, m);
    m_attached = true;
    m_font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    // A title font that reports no size is not used; the title then takes the window's own font.
    m_haveFont = m_font.pointSizeF() > 0 || m_font.pixelSize() > 0;
}

void cTitleBar::GradientReleaseForm()
{
    if (!m_attached)
        return;
    // The pointer is null when the window was destroyed first; there is nothing to detach then,
    // but the state is still reset.
    if (m_window)
        for (int m : kMessages)
            MSubclass::detachMessage(this, m_window, m);
    m_window = nullptr;
    m_attached = false;
}

qint32 cTitleBar::MsgResponse()
{
    // The answer depends on the message being handled at this moment, not on a value set before.
    switch (MSubclass::currentMessage()) {
        case wm::NCPAINT:
            return 0;
        case wm::NCACTIVATE:
        case wm::MDIACTIVATE:
            return 2;
        default:
            return 1;
    }
}

qint64 cTitleBar::WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64 lParam)
{
    if (!hWnd || (hWnd->windowFlags() & Qt::FramelessWindowHint))
        return 0;  // a window without a border is left to the system
    switch (iMsg) {
        case wm::SETTEXT:
        case wm::STYLECHANGED:
            if (hWnd == m_window)
                MSubclass::sendMessage(hWnd, wm::NCPAINT, 0, 0);
            return 0;
        case wm::NCPAINT: {
            bool active = hWnd->isActiveWindow();
            paintCaption(active);
            // The message still goes on to the previous procedure, whose result is returned.
            return MSubclass::callOldWindowProc(hWnd, wm::NCPAINT, wParam, lParam);
        }
        case wm::NCACTIVATE:
        case wm::MDIACTIVATE: {
            // For a window without a parent wParam carries the new state; one with a parent is
            // asked directly.
            QWidget* parent = hWnd->parentWidget();
            bool active;
            if (!parent)
                active = wParam != 0;
            else
                active = hWnd->isActiveWindow();
            paintCaption(active);
            return 1;
        }
        default:
            return 0;
    }
}

void cTitleBar::paintCaption(bool active)
{
    QWidget* w = m_window;
    if (!w)
        return;
    const int frame = cxFrame;
    const int capH = (w->windowFlags() & Qt::Tool) == Qt::Tool ? cySmCaption : cyCaption;
    // At most 254 characters are used. A title with a null character ends there, any other is
    // trimmed.
    QString title = w->windowTitle().left(254);
    const int nul = title.indexOf(QChar(0));
    title = nul >= 0 ? title.left(nul) : title.trimmed();
    const Qt::WindowFlags fl = w->windowFlags();
    // Room kept for the buttons: 44 for minimize and maximize together, even if only one is
    // present, and 22 for close, so 66 in full.
    int buttons = 0;
    if (fl & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        buttons += 2 * cxSize;
    if (fl & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint))
        buttons += cxSize;
    const int winW = std::max(1, w->frameGeometry().width());
    // A 400 pixel wide window with all buttons gets 400 - 8 + 12 - 66 = 338 pixels, from x 4 to
    // 341.
    QRect cap(frame, frame, qint16(winW - 2 * frame + 12 - buttons), capH);

    QImage img(winW, bitmapHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    bool doDefault = true;
    // The width handed to the handlers, cap.right() + 1 - frame, is that of the caption: 341 + 1 -
    // 4 = 338.
    if (m_customDraw)
        emit CaptionDraw(0, doDefault, &p, frame, frame, cap.right() + 1 - frame, capH - 1, active);
    // The background is drawn whatever the handler answered.
    const QImage skin = m_skinId >= 0 ? coffrel::skinPicture(m_skinId) : QImage();
    if (!skin.isNull()) {
        p.fillRect(cap, QBrush(skin));
    } else {
        const qint32 c1 = translateColor(m_colors[active ? 1 : 4]), c2 = translateColor(m_colors[active ? 2 : 5]);
        QLinearGradient g(cap.topLeft(), cap.topRight());
        // An unknown colour is -1 and becomes 0, black.
        QColor a = qc(std::max(c1, 0)), b = qc(std::max(c2, 0));
        // With alpha 200 of 255 the gradient stays slightly see-through.
        a.setAlpha(200);
        b.setAlpha(200);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.fillRect(cap, g);
    }
    // Set again before each stage, so that a refusal at one does not carry over to the next.
    doDefault = true;
    if (m_customDraw)
        emit CaptionDraw(1, doDefault, &p, frame, frame, cap.right() + 1 - frame, capH - 1, active);
    int textLeft = frame;
    if (doDefault && !w->windowIcon().isNull()) {
        const int s = std::min(capH, 16);
        // The icon is centred in the caption: for height 22 and side 16 it starts at y = 4 + 3 =
        // 7.
        p.drawPixmap(frame, frame + (capH - s) / 2, w->windowIcon().pixmap(s, s));
        textLeft = frame + cxSize;
    }
    // The title starts at 4 + 22 + 8 = 34 after an icon, at 12 without one.
    textLeft += 8;
    doDefault = true;
    if (m_customDraw)
        emit CaptionDraw(2, doDefault, &p, frame, frame, cap.right() + 1 - frame - 10, capH - 1, active);
    // Stays empty when a handler suppresses the title.
    m_lastTitle.clear();
    if (doDefault) {
        p.setFont(m_haveFont ? m_font : w->font());
        const QRect tr(textLeft, cap.top(), cap.right() - 10 - textLeft, capH);
        // Without transparent text the start colour is laid under the title, also over a skin
        // picture.
        if (!m_transparent)
            p.fillRect(tr, qc(std::max(translateColor(m_colors[active ? 1 : 4]), 0)));
        p.setPen(qc(std::max(translateColor(m_colors[active ? 3 : 6]), 0)));
        // The stored title is the one drawn, shortened with an ellipsis where it is too long; the
        // room is 341 - 10 - 34 = 297 pixels in the example above.
        m_lastTitle = p.fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, tr.width()));
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_lastTitle);
    }
    // Ended before the assignment, since copying a QImage that is still being painted on makes a
    // deep copy.
    p.end();
    m_image = img;
    m_lastActive = active;
    m_lastCaptionHeight = capH;
    ++m_paints;
}
