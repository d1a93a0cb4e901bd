#pragma once
// What the two filter colour and alpha dialogs share: their window, the start and end colour buttons with their
// swatches, the colour question, the names of the four gradient directions, the alpha slider, the return button
// and the status line.
#include <QFont>
#include <QString>
#include <optional>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace coffrel::composition {

// The name of gradient direction 0-3 (0 top to bottom, 1 left to right, 2 bottom to top, 3 right to left); a
// direction outside that range is named as the nearest.
QString filterDirectionName(int direction);

// The dialog's name, its title "过滤颜色与透明度", a fixed frame, the active window's icon and the dialog font
// (answered, for the dialog's own variants of it).
QFont setUpFilterDialog(QDialog* dialog, const QString& objectName);

// The start and end colour buttons, each with the swatch that shows its colour.
struct ColourButtons {
    QPushButton* startButton = nullptr;
    QFrame* startSwatch = nullptr;
    QPushButton* endButton = nullptr;
    QFrame* endSwatch = nullptr;
};
ColourButtons makeColourButtons(QWidget* parent);
// The swatches show the two colours (Windows colour values, red in the low byte).
void showSwatches(const ColourButtons& buttons, qint32 startColour, qint32 endColour);
// Asks for the start or the end colour, the current one shown first; nothing when the question is cancelled.
std::optional<qint32> askFilterColour(bool start, qint32 current);

// The alpha slider (0-255; 0 turns the filter off).
QSlider* makeAlphaSlider(QWidget* parent);

// The "返回" button, which accepts the dialog, and the status line below the settings.
QPushButton* makeBackButton(QDialog* dialog, const QFont& dialogFont);
QLabel* makeStatusLine(QWidget* parent);

}  // namespace coffrel::composition
