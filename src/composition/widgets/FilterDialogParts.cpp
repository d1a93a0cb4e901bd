// What the two filter colour and alpha dialogs share: their window, the colour buttons and swatches, the colour
// question, the direction names, the alpha slider, the return button and the status line.
#include "composition/widgets/FilterDialogParts.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "common/Dialogs.h"
#include "composition/widgets/FormPicSelectAlpha.h"

namespace coffrel::composition {

namespace {
// The position in the table is the stored direction value, so the order must not change.
const char* const directionNames[] = {"上至下", "左至右", "下至上", "右至左"};
}

QString filterDirectionName(int direction)
{
    // The clamp keeps the index inside the table: -1 reads entry 0 and 9 reads entry 3.
    return QString::fromUtf8(directionNames[std::clamp(direction, 0, 3)]);
}

QFont setUpFilterDialog(QDialog* dialog, const QString& objectName)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(QStringLiteral("过滤颜色与透明度"));
    // This call replaces the whole set of flags, so the title bar and the close button have to be
    // named along with the fixed size.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    // With no active window the dialog keeps its default icon.
    if (QWidget* main = QApplication::activeWindow())
        dialog->setWindowIcon(main->windowIcon());
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    dialog->setFont(f);
    return f;
}

ColourButtons makeColourButtons(QWidget* parent)
{
    // The values follow the order of the struct's members. The parent owns all four widgets; the
    // struct merely points at them.
    ColourButtons b{new QPushButton(QStringLiteral("起始颜色："), parent), new QFrame(parent),
                    new QPushButton(QStringLiteral("结束颜色："), parent), new QFrame(parent)};
    for (QFrame* s : {b.startSwatch, b.endSwatch}) {
        s->setFrameShape(QFrame::Box);
        s->setMinimumSize(60, 24);
        // Without this the frame would not paint its palette's Window colour, the one role
        // showSwatches changes.
        s->setAutoFillBackground(true);
    }
    return b;
}

void showSwatches(const ColourButtons& buttons, qint32 startColour, qint32 endColour)
{
    for (auto [frame, colour] :
         {std::pair{buttons.startSwatch, startColour}, std::pair{buttons.endSwatch, endColour}}) {
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, colourOf(colour));
        frame->setPalette(p);
    }
}

std::optional<qint32> askFilterColour(bool start, qint32 current)
{
    const QVariant got = Dialogs::colour(
        start ? QStringLiteral("请选择过滤起始颜色") : QStringLiteral("请选择过滤结束颜色"), colourOf(current));
    // A cancelled question and an answer that holds no valid colour both end as nullopt, so
    // callers have one case to test.
    if (!got.isValid())
        return std::nullopt;
    const QColor c = got.value<QColor>();
    if (!c.isValid())
        return std::nullopt;
    return windowsColourOf(c);
}

QSlider* makeAlphaSlider(QWidget* parent)
{
    auto* alpha = new QSlider(Qt::Horizontal, parent);
    // Matches the 0-255 range of a QColor alpha, so the slider value can be used as one directly.
    alpha->setRange(0, 255);
    alpha->setSingleStep(1);
    alpha->setPageStep(10);
    alpha->setToolTip(QStringLiteral("设为0表示不使用此功能"));
    return alpha;
}

QPushButton* makeBackButton(QDialog* dialog, const QFont& dialogFont)
{
    auto* back = new QPushButton(QStringLiteral("返回"), dialog);
    QFont bf = dialogFont;
    bf.setPointSize(12);
    back->setFont(bf);
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::accept);
    return back;
}

QLabel* makeStatusLine(QWidget* parent)
{
    auto* status = new QLabel(parent);
    // The transparent background lets what the dialog paints behind the label show through.
    status->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; background: transparent;"));
    return status;
}

}  // namespace coffrel::composition
