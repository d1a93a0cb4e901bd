/*
 * Builds the notice window and turns the two free functions into Dialogs requests. The first show
 * starts the clock timer, composes the background and puts the stored message into the label;
 * later shows skip all of this. Label changes are repainted at once, because a long job may not
 * return to the event loop soon. The clock moves only when timer events get to run.
 */
#include "ui/widgets/FormTimedMsg.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/ModPubShareQt.h"

FormShowMsg::FormShowMsg(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FormShowMsg"));
    resize(463, 275);
    setFont(QFont(QStringLiteral("微软雅黑"), 10));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    setAutoFillBackground(true);

    m_label1 = new QLabel(QStringLiteral("xx"), this);
    m_label1->setGeometry(12, 82, 435, 133);
    m_label1->setWordWrap(true);
    // Text that looks like markup is shown literally.
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setFrameShape(QFrame::Box);
    m_label1->setFont(QFont(QStringLiteral("微软雅黑"), 12));
    m_label1->setAutoFillBackground(true);
    QPalette lp = m_label1->palette();
    lp.setColor(QPalette::Window, Qt::white);
    lp.setColor(QPalette::WindowText, Qt::black);
    m_label1->setPalette(lp);

    m_label2 = new QLabel(this);
    m_label2->setGeometry(128, 230, 185, 27);
    m_label2->setAlignment(Qt::AlignCenter);
    QFont bold(QStringLiteral("微软雅黑"), 12);
    bold.setBold(true);
    m_label2->setFont(bold);
    QPalette cp = m_label2->palette();
    cp.setColor(QPalette::WindowText, Qt::red);
    m_label2->setPalette(cp);

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &FormShowMsg::tick);
}

void FormShowMsg::tick()
{
    m_label2->setText(coffrel::appClock().now().toString(QStringLiteral("HH:mm:ss")));
    // Lets waiting paints and timers run, while keyboard and mouse input stays queued until normal
    // event handling resumes.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FormShowMsg::dress()
{
    // The picture set here is read back on the next line; when there is none, a plain grey image
    // of the window's size takes its place.
    setFormPictureWallPaper(this, 0);
    QImage img = coffrel::widgetPicture(this);
    if (img.isNull()) {
        img = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(0xE0, 0xE0, 0xE0));
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    QImage a, b;
    a.loadFromData(coffrel::builtinPicture(220));
    b.loadFromData(coffrel::builtinPicture(221));
    if (!a.isNull())
        p.drawImage(QRect(16, 12, 80, 80), a);
    if (!b.isNull())
        p.drawImage(QRect(width() - 90, 20, 64, 64), b);
    QImage tex;
    tex.loadFromData(coffrel::builtinPicture(coffrel::randomResPictureId()));
    if (!tex.isNull()) {
        // The pen is centred on the window's edge, so 15 of its 30 pixels show inside.
        QPen pen(QBrush(tex), 30);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, 0, width(), height()));
    }
    // The painter must let go of the image before it is handed on.
    p.end();
    coffrel::setWidgetPicture(this, img);
}

void FormShowMsg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Loading happens once per object. A text given to setMessage after the first show is
    // therefore not displayed; showMsg is the way to change it then.
    if (m_loaded)
        return;
    m_loaded = true;
    m_timer->start();
    // Fills the clock now instead of 100 ms later.
    tick();
    dress();
    if (!m_message.isEmpty()) {
        m_label1->setText(m_message);
        m_label1->repaint();
        m_message.clear();
    }
}

void FormShowMsg::showMsg(const QString& text)
{
    m_label1->setText(text);
    // Paints immediately, without waiting for the event loop.
    m_label1->repaint();
}

bool showTimedMessage(const QString& text)
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Custom;
    r.customKind = QStringLiteral("timedMessage");
    r.text = text;
    // An answer that is empty or cannot be read as a bool counts as false.
    return coffrel::Dialogs::request(r).toBool();
}

void endTimedMessage()
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Custom;
    // The backend tells the two requests apart by this string, so both sides must use the same
    // spelling.
    r.customKind = QStringLiteral("timedMessageEnd");
    coffrel::Dialogs::request(r);
}
