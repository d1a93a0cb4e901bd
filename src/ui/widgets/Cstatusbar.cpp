#include "ui/widgets/Cstatusbar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinPictureSource.h"

namespace {
QColor colorOf(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
}  // namespace

Cstatusbar::~Cstatusbar()
{
    removeLabels();
}

void Cstatusbar::removeLabels()
{
    for (const QPointer<QLabel>& l : m_labels)
        delete l.data();
    m_labels.clear();
}

QWidget* Cstatusbar::newBox(QWidget* window)
{
    auto* box = new QWidget(window);
    box->setObjectName(QStringLiteral("PicStatus"));
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));  // &H00FFFFC0&
    box->setPalette(pal);
    return box;
}

void Cstatusbar::init(QWidget* fm, QWidget* bar, qint16 panels)
{
    if (!bar || panels < 0)
        return;
    removeLabels();
    m_parent = fm;
    m_bar = bar;
    const int w = bar->contentsRect().width() / std::max<int>(1, panels);
    const int h = bar->contentsRect().height();
    const QPoint o = bar->contentsRect().topLeft();
    for (int i = 1; i <= panels; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("panel") + QString::number(i));
        // Panels show names of files, entries and titles: as written, never read as HTML.
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setAutoFillBackground(false);
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setLineWidth(1);
        l->setGeometry(o.x() + (i - 1) * w, o.y(), w, h);
        l->show();
        l->raise();
        m_labels.append(l);
    }
    drawback(m_wpid, true);
}

void Cstatusbar::setfont(int index, const QFont& f, qint32 fclr)
{
    for (int i = 1; i <= m_labels.size(); ++i) {
        if (index != 0 && i != index)
            continue;
        QLabel* l = m_labels.at(i - 1);
        if (!l)
            continue;
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colorOf(fclr));
        l->setPalette(p);
    }
}

void Cstatusbar::drawback(qint32 wid, bool usewp)
{
    QWidget* b = m_bar;
    if (!b)
        return;
    if (usewp) {
        QImage img = coffrel::skinPicture(wid);
        if (img.isNull())
            return;  // no skin library: the box keeps its colour
        const QSize sz = b->contentsRect().size().expandedTo(QSize(1, 1));
        coffrel::setWidgetPicture(b, img.scaled(sz, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        coffrel::setWidgetPicture(b, QImage());
        QPalette p = b->palette();
        p.setBrush(QPalette::Window, QBrush(colorOf(wid)));
        b->setPalette(p);
        b->setAutoFillBackground(true);
    }
    b->update();
}

qint32 Cstatusbar::scaleHeight() const
{
    return m_bar ? m_bar->contentsRect().height() : 0;
}
qint32 Cstatusbar::scaleWidth() const
{
    return m_bar ? m_bar->contentsRect().width() : 0;
}
qint32 Cstatusbar::height() const
{
    return m_bar ? m_bar->height() : 0;
}
qint32 Cstatusbar::TOp() const
{
    return m_bar ? m_bar->y() : 0;
}
qint32 Cstatusbar::width() const
{
    return m_bar ? m_bar->width() : 0;
}

QLabel* Cstatusbar::panel(int index) const
{
    return index >= 1 && index <= m_labels.size() ? m_labels.at(index - 1).data() : nullptr;
}

void Cstatusbar::pwidth(int index, int w)
{
    QLabel* l = panel(index);
    if (!l || w < 0)
        return;
    l->resize(w, l->height());
    for (int i = index + 1; i <= m_labels.size(); ++i) {
        QLabel* prev = panel(i - 1);
        QLabel* cur = panel(i);
        if (prev && cur)
            cur->move(prev->x() + prev->width(), cur->y());
    }
}

void Cstatusbar::showMsg(const QString& MSG, int pid)
{
    QLabel* l = panel(pid);
    if (!l)
        return;
    l->setText(MSG);
    ++m_writes[pid];
    // Let the text show during long loops, at most once a screen refresh: a loop writing a text per step (an
    // import's file names) paints the panel 60 times a second, not once a step; the last text written is
    // painted on the next turn of events. A message raised while events run is shown, not re-entered.
    if (m_inShowMsg || (m_turned.isValid() && m_turned.elapsed() < kTurnMs))
        return;
    m_inShowMsg = true;
    QCoreApplication::processEvents();
    m_turned.start();
    m_inShowMsg = false;
}
