/*
 * Edits a private copy of a picture's filter values and shows their effect as the dialog's
 * background. setParam fills the copy and the controls; after that each change by the user is
 * written to m_values and goes through report, which repaints and hands the whole set to the
 * opener. The m_filling flag separates the two, so that filling the controls does not count as a
 * change. The two colour conversions here also serve the other filter dialog.
 */
#include "composition/widgets/FormPicSelectAlpha.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QSlider>

namespace coffrel::composition {

// For 0x0080FF the low byte gives red 255, the next green 128 and the third blue 0. The top byte
// is ignored.
QColor colourOf(qint32 c, int alpha)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha);
}

// The reverse packing: red 255, green 128 and blue 0 give 0x0080FF again. The colour's alpha is
// dropped, since the filter keeps one alpha for both colours.
qint32 windowsColourOf(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

FormPicSelectAlpha::FormPicSelectAlpha(QWidget* parent) : QDialog(parent)
{
    const QFont f = setUpFilterDialog(this, QStringLiteral("FormPicSelectAlpha"));

    auto* grid = new QGridLayout(this);
    m_title = new QLabel(this);
    QFont tf = f;
    tf.setPointSize(12);
    tf.setBold(true);
    m_title->setFont(tf);
    grid->addWidget(m_title, 0, 0, 1, 3);

    m_colours = makeColourButtons(this);
    grid->addWidget(m_colours.startButton, 1, 0);
    grid->addWidget(m_colours.startSwatch, 1, 1);
    grid->addWidget(m_colours.endButton, 2, 0);
    grid->addWidget(m_colours.endSwatch, 2, 1);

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
    m_alpha = makeAlphaSlider(this);
    grid->addWidget(m_alpha, 4, 1, 1, 2);

    grid->addWidget(makeBackButton(this, f), 5, 2);
    m_status = makeStatusLine(this);
    grid->addWidget(m_status, 6, 0, 1, 3);

    connect(m_colours.startButton, &QPushButton::clicked, this, [this] { pickColour(true); });
    connect(m_colours.endButton, &QPushButton::clicked, this, [this] { pickColour(false); });
    connect(m_alpha, &QSlider::valueChanged, this, [this](int v) {
        if (m_filling)
            return;
        m_values.threshold = v;
        report();
    });
    // The name follows the slider even while setParam fills it; just the storing and reporting are
    // held back.
    connect(m_direction, &QSlider::valueChanged, this, [this](int v) {
        m_directionName->setText(filterDirectionName(v));
        if (m_filling)
            return;
        m_values.direction = v;
        report();
    });
    setMinimumSize(360, 260);
}

void FormPicSelectAlpha::setParam(const QString& title, const PictureFilterValues& values)
{
    m_values = values;
    if (m_values.direction < 0 || m_values.direction > 3)
        m_values.direction = 0;
    // Brings the stored value into the slider's range, so that both agree: 300 becomes 255.
    m_values.threshold = std::clamp(m_values.threshold, 0, 255);
    m_filling = true;
    showSwatches(m_colours, m_values.startColor, m_values.endColor);
    m_alpha->setValue(m_values.threshold);
    m_direction->setValue(m_values.direction);
    // Set by hand because a slider already at this value sends no signal, as with direction 0 on a
    // new dialog.
    m_directionName->setText(filterDirectionName(m_values.direction));
    m_filling = false;
    m_title->setText(title);
    update();
}

void FormPicSelectAlpha::pickColour(bool start)
{
    // Refers to the stored colour itself, which is written only after a colour was chosen; a
    // cancelled question changes and reports nothing.
    qint32& target = start ? m_values.startColor : m_values.endColor;
    const std::optional<qint32> picked = askFilterColour(start, target);
    if (!picked)
        return;
    target = *picked;
    showSwatches(m_colours, m_values.startColor, m_values.endColor);
    report();
}

void FormPicSelectAlpha::report()
{
    update();
    // The opener may leave `changed` unset; the preview is still repainted.
    if (changed)
        changed(m_values);
}

void FormPicSelectAlpha::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient is translucent, so it needs a plain ground beneath it. At threshold 0 this
    // ground is all that shows.
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xFF));
    // The radius comes from the longer side: 700 x 500 gives 500, while a corner lies about 430
    // from the centre, so the end colour is approached there but not fully reached.
    QRadialGradient g(rect().center(), std::max(width(), height()) / 1.4);
    g.setColorAt(0, colourOf(m_values.startColor, m_values.threshold));
    g.setColorAt(1, colourOf(m_values.endColor, m_values.threshold));
    p.fillRect(rect(), g);
}

}  // namespace coffrel::composition
