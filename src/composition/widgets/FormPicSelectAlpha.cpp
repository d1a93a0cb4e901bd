#include "composition/widgets/FormPicSelectAlpha.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QSlider>

#include "common/Dialogs.h"

namespace coffrel::composition {

namespace {
const char* const directionNames[] = {"上至下", "左至右", "下至上", "右至左"};
}

QColor colourOf(qint32 c, int alpha)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha);
}

qint32 windowsColourOf(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

FormPicSelectAlpha::FormPicSelectAlpha(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPicSelectAlpha"));
    setWindowTitle(QStringLiteral("过滤颜色与透明度"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);

    auto* grid = new QGridLayout(this);
    m_title = new QLabel(this);
    QFont tf = f;
    tf.setPointSize(12);
    tf.setBold(true);
    m_title->setFont(tf);
    grid->addWidget(m_title, 0, 0, 1, 3);

    m_startButton = new QPushButton(QStringLiteral("起始颜色："), this);
    m_startSwatch = new QFrame(this);
    m_endButton = new QPushButton(QStringLiteral("结束颜色："), this);
    m_endSwatch = new QFrame(this);
    for (QFrame* s : {m_startSwatch, m_endSwatch}) {
        s->setFrameShape(QFrame::Box);
        s->setMinimumSize(60, 24);
        s->setAutoFillBackground(true);
    }
    grid->addWidget(m_startButton, 1, 0);
    grid->addWidget(m_startSwatch, 1, 1);
    grid->addWidget(m_endButton, 2, 0);
    grid->addWidget(m_endSwatch, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("方向："), this), 3, 0);
    m_direction = new QSlider(Qt::Horizontal, this);
    m_direction->setRange(0, 3);
    m_direction->setSingleStep(1);
    m_direction->setPageStep(1);
    m_direction->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(m_direction, 3, 1);
    m_directionName = new QLabel(this);
    grid->addWidget(m_directionName, 3, 2);

    grid->addWidget(new QLabel(QStringLiteral("透明度："), this), 4, 0);
    m_alpha = new QSlider(Qt::Horizontal, this);
    m_alpha->setRange(0, 255);
    m_alpha->setSingleStep(1);
    m_alpha->setPageStep(10);
    m_alpha->setToolTip(QStringLiteral("设为0表示不使用此功能"));
    grid->addWidget(m_alpha, 4, 1, 1, 2);

    auto* back = new QPushButton(QStringLiteral("返回"), this);
    QFont bf = f;
    bf.setPointSize(12);
    back->setFont(bf);
    grid->addWidget(back, 5, 2);
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; background: transparent;"));
    grid->addWidget(m_status, 6, 0, 1, 3);

    connect(m_startButton, &QPushButton::clicked, this, [this] { pickColour(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { pickColour(false); });
    connect(m_alpha, &QSlider::valueChanged, this, [this](int v) {
        if (m_filling)
            return;
        m_values.threshold = v;
        report();
    });
    connect(m_direction, &QSlider::valueChanged, this, [this](int v) {
        m_directionName->setText(QString::fromUtf8(directionNames[std::clamp(v, 0, 3)]));
        if (m_filling)
            return;
        m_values.direction = v;
        report();
    });
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumSize(360, 260);
}

void FormPicSelectAlpha::setParam(const QString& title, const PictureFilterValues& values)
{
    m_values = values;
    if (m_values.direction < 0 || m_values.direction > 3)
        m_values.direction = 0;
    m_values.threshold = std::clamp(m_values.threshold, 0, 255);
    m_filling = true;
    showSwatches();
    m_alpha->setValue(m_values.threshold);
    m_direction->setValue(m_values.direction);
    m_directionName->setText(QString::fromUtf8(directionNames[m_values.direction]));
    m_filling = false;
    m_title->setText(title);
    update();
}

void FormPicSelectAlpha::showSwatches()
{
    for (auto [frame, colour] : {std::pair{m_startSwatch, m_values.startColor}, std::pair{m_endSwatch, m_values.endColor}}) {
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, colourOf(colour));
        frame->setPalette(p);
    }
}

void FormPicSelectAlpha::pickColour(bool start)
{
    qint32& target = start ? m_values.startColor : m_values.endColor;
    const QVariant got = Dialogs::colour(start ? QStringLiteral("请选择过滤起始颜色") : QStringLiteral("请选择过滤结束颜色"),
                                         colourOf(target));
    if (!got.isValid())
        return;
    const QColor c = got.value<QColor>();
    if (!c.isValid())
        return;
    target = windowsColourOf(c);
    showSwatches();
    report();
}

void FormPicSelectAlpha::report()
{
    update();
    if (changed)
        changed(m_values);
}

void FormPicSelectAlpha::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xFF));
    QRadialGradient g(rect().center(), std::max(width(), height()) / 1.4);
    g.setColorAt(0, colourOf(m_values.startColor, m_values.threshold));
    g.setColorAt(1, colourOf(m_values.endColor, m_values.threshold));
    p.fillRect(rect(), g);
}

}  // namespace coffrel::composition
