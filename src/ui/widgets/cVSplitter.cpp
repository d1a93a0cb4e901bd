/*
 * Divides a container into two panes with a draggable bar, working through event filters on the
 * container and the bar. Layout has two stages: resizePanes turns m_ratio and the container's size
 * into m_left, m_clientWidth and m_bottom, and placePanes applies these to the widgets. A drag
 * skips the first stage and sets m_left itself. An m_ratio of 0 means that the next resizePanes
 * derives it from m_left / m_refWidth, which is how setLeft and a drag hand over a new split.
 * SetControls has to succeed before panes can be placed.
 */
#include "ui/widgets/cVSplitter.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <cmath>

#include "common/Dialogs.h"
#include "common/cInifile.h"

namespace {
int roundEven(double v)
{
    return int(std::nearbyint(v));
}
}  // namespace

cVSplitterCore::cVSplitterCore(QObject* parent, bool hasEnable) : QObject(parent), m_hasEnable(hasEnable) {}

cVSplitterCore::~cVSplitterCore()
{
    if (m_dragging)
        CancelSplit();
    if (m_container)
        m_container->removeEventFilter(this);
    if (m_bar)
        m_bar->removeEventFilter(this);
    // The rubber band is the container's child, so a container that is already gone has deleted
    // it; m_track is a plain pointer and cannot tell.
    if (m_track && m_container)
        delete m_track;
}

bool cVSplitterCore::SetControls(QWidget* frm, QWidget* C1, QWidget* C2, QWidget* fra)
{
    const QString tail = QStringLiteral(" must be a window (have a window handle).");
    if (!C1 || !C2) {
        // A pane that is no window names itself by its text, when it has one.
        coffrel::Dialogs::msgBox(tail, coffrel::vbOKOnly);
        return false;
    }
    if (!frm || !fra)
        return false;
    if (m_container)
        m_container->removeEventFilter(this);
    if (m_bar)
        m_bar->removeEventFilter(this);
    m_container = frm;
    m_c1 = C1;
    m_c2 = C2;
    m_bar = fra;
    if (auto* f = qobject_cast<QFrame*>(fra); f && m_hasEnable)
        f->setFrameShape(QFrame::NoFrame);
    fra->setCursor(Qt::SplitHCursor);
    fra->raise();
    // Gives 4 - 1 + 1 = 4 pixels, unless setWidth chose a width before binding.
    if (m_barWidth == 0)
        m_barWidth = cxFrame - cxBorder + 1;
    m_overlap = 0;
    if (auto* f = qobject_cast<QFrame*>(C1);
        f && f->frameShape() != QFrame::NoFrame && f->frameShadow() == QFrame::Sunken)
        m_overlap = cxBorder;
    // With the default bar this is (112 - 2 * 5 - 4) / 2 = 49 pixels.
    m_minPane = (cxMinTrack - 2 * (cxFrame + 1) - m_barWidth) / 2;
    frm->installEventFilter(this);
    fra->installEventFilter(this);
    delete m_track;
    m_track = new QRubberBand(QRubberBand::Line, frm);
    m_track->hide();
    // The stored ratio is read again at binding. Nothing is laid out here; that waits for the next
    // resize or setter.
    if (!m_section.isEmpty())
        setSettingsSection(m_section);
    return true;
}

void cVSplitterCore::setSettingsSection(const QString& section)
{
    m_section = section;
    cInifile* ini = coffrel::settings();
    if (section.isEmpty() || !ini)
        return;
    bool ok = false;
    const double r = ini->read(section, QStringLiteral("splitRatio")).toDouble(&ok);
    // A value that does not convert, or lies outside the open range 0 to 1, leaves m_ratio as it
    // was.
    if (ok && r > 0 && r < 1)
        m_ratio = float(r);
}

void cVSplitterCore::saveRatio(double r)
{
    cInifile* ini = coffrel::settings();
    if (m_section.isEmpty() || !ini || !(r > 0) || !(r < 1))
        return;
    ini->write(m_section, QStringLiteral("splitRatio"), QString::number(r, 'g', 7));
}

void cVSplitterCore::setLeft(qint32 x)
{
    if (x < 0 || !m_container)
        return;
    // The bar moves first because resizePanes takes an m_left of 0 as unset and reads the bar's x
    // instead; for x = 0 the two then agree.
    if (m_bar)
        m_bar->move(x, m_bar->y());
    m_left = x;
    m_refWidth = m_container->width();
    m_ratio = 0;
    resizePanes();
    if (m_refWidth > 0)
        saveRatio(double(x) / m_refWidth);
}

void cVSplitterCore::setWidth(quint8 cx)
{
    if (cx == 0)
        return;
    m_barWidth = cx;
    resizePanes();
}

void cVSplitterCore::setTOp(qint32 y)
{
    if (y < 0)
        return;
    m_top = y;
    resizePanes();
}

void cVSplitterCore::setHeightOffset(qint32 cy)
{
    if (cy < 0)
        return;
    m_heightOffset = cy;
    resizePanes();
}

int cVSplitterCore::clamp(int p) const
{
    // At 800 wide, with a bar of 4 and a minimum of 49, the range is 49 to 747. Below 102 the
    // limits cross and the upper one wins: 100 wide gives 47.
    return std::min(std::max(p, m_minPane), m_clientWidth - m_barWidth - m_minPane);
}

int cVSplitterCore::pointerPos(int xInBar) const
{
    // Mouse positions are relative to the bar, which itself moves during live tracking, so its
    // current x is added back.
    return (m_bar ? m_bar->x() : 0) + xInBar;
}

void cVSplitterCore::resizePanes()
{
    if (!m_container || !m_bar)
        return;
    const QRect rc = m_container->rect();
    if (!(m_ratio > 0)) {
        if (m_left == 0)
            m_left = m_bar->x();
        if (m_refWidth == 0)
            m_refWidth = rc.width();
        if (m_refWidth <= 0)
            return;  // a container without width gives no layout
        m_ratio = float(double(m_left) / m_refWidth);
    }
    m_clientWidth = rc.width();
    // Height 600 with an offset of 20 puts the bottom at 580; a top of 30 then leaves panes 550
    // high.
    m_bottom = rc.height() - m_heightOffset;
    if (m_bottom < m_top)
        return;
    // Clamping changes m_left but not m_ratio, so a split squeezed by a narrow container regains
    // its proportion when it widens. 200 of 800 is 0.25 and lands at 250 in a width of 1000.
    m_left = clamp(roundEven(double(m_ratio) * m_clientWidth));
    placePanes();
}

void cVSplitterCore::placePanes()
{
    if (!m_enabled || !m_container || !m_c1 || !m_c2 || !m_bar)
        return;
    const int h = m_bottom - m_top;
    auto moveLeft = [&] { m_c1->setGeometry(0, m_top, m_left + m_overlap, h); };
    // With client width 800, split 200, bar 4 and overlap 1, the left pane is 201 wide; the right
    // one starts at 203 and is 597 wide, still ending at 800.
    auto moveRight = [&] {
        m_c2->setGeometry(m_left + m_barWidth - m_overlap, m_top, m_clientWidth - m_left - m_barWidth + m_overlap, h);
    };
    // The shrinking pane moves before the bar, the growing one after it.
    const bool leftShrinks = m_left < m_lastPlaced;
    if (leftShrinks)
        moveLeft();
    else
        moveRight();
    m_bar->hide();
    m_bar->setGeometry(m_left, m_top, m_barWidth, h);
    m_bar->show();
    m_bar->raise();
    if (leftShrinks)
        moveRight();
    else
        moveLeft();
    m_lastPlaced = m_left;
    emit formResize(m_container);
}

void cVSplitterCore::drawTrackBar(bool show)
{
    if (!m_track)
        return;
    if (!show) {
        m_track->hide();
        return;
    }
    // A press on the bar sets m_bottom without comparing it to m_top as resizePanes does, so the
    // height is held at 0 or more.
    m_track->setGeometry(m_left, m_top, m_barWidth, std::max(0, m_bottom - m_top));
    m_track->show();
    m_track->raise();
}

bool cVSplitterCore::trackBarVisible() const
{
    return m_track && m_track->isVisible();
}
int cVSplitterCore::trackBarLeft() const
{
    return m_track ? m_track->x() : 0;
}

void cVSplitterCore::CancelSplit()
{
    if (!m_dragging)
        return;
    if (m_bar)
        m_bar->releaseMouse();
    if (!m_tracking)
        drawTrackBar(false);
    // Back to the position the press gave. Live tracking has already moved the panes, so they are
    // placed again; otherwise they never left.
    m_left = m_dragStart;
    if (m_tracking)
        placePanes();
    m_dragging = false;
}

bool cVSplitterCore::eventFilter(QObject* obj, QEvent* e)
{
    if (obj == m_container) {
        if (e->type() == QEvent::Resize) {
            QWidget* win = m_container->window();
            if (!win || !win->isMinimized())
                resizePanes();
        } else if (e->type() == QEvent::KeyPress && m_dragging && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            CancelSplit();
            return true;
        }
        return false;
    }
    if (obj != m_bar)
        return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton || !m_container)
                return false;
            // From here the split is measured against the width at the press, also when it is
            // saved on release.
            m_refWidth = roundEven(m_container->width());
            m_ratio = 0;
            m_clientWidth = m_container->width();
            m_bottom = m_container->height() - m_heightOffset;
            // The press itself puts the bar's left edge under the pointer: a bar at 200 pressed at
            // its x = 3 gives 203.
            m_left = clamp(pointerPos(roundEven(m->position().x())));
            m_dragStart = m_left;
            m_dragging = true;
            if (!m_tracking)
                drawTrackBar(true);
            return true;
        }
        case QEvent::MouseMove: {
            if (!m_dragging)
                return false;
            auto* m = static_cast<QMouseEvent*>(e);
            m_left = clamp(pointerPos(roundEven(m->position().x())));
            if (m_tracking)
                placePanes();
            else
                drawTrackBar(true);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton || !m_dragging)
                return false;
            if (!m_tracking)
                drawTrackBar(false);
            // Cleared before placePanes, so slots run by formResize already see Splitting() as
            // false.
            m_dragging = false;
            m_left = clamp(pointerPos(roundEven(m->position().x())));
            placePanes();
            if (m_refWidth > 0)
                saveRatio(double(m_left) / m_refWidth);
            return true;
        }
        case QEvent::KeyPress:
            if (m_dragging && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                CancelSplit();
                return true;
            }
            return false;
        default:
            return false;
    }
}
