#pragma once
// The filter colour and alpha dialog "过滤颜色与透明度": an alpha (0-255, 0 turns the filter off), a start and an
// end colour and a direction (0 top to bottom, 1 left to right, 2 bottom to top, 3 right to left: the values
// the view-settings records hold). Every change is reported at once through `changed`, so the opener redraws
// while the user is still choosing; there is no cancel. The preview is the dialog's own background.
#include <QDialog>
#include <functional>

#include "composition/widgets/FilterDialogParts.h"
#include "viewers/ViewerWindows.h"

class QLabel;
class QPushButton;
class QSlider;

namespace coffrel::composition {

class FormPicSelectAlpha : public QDialog {
    Q_OBJECT
public:
    explicit FormPicSelectAlpha(QWidget* parent = nullptr);

    // Stores the values and shows them; a direction outside 0-3 is taken as 0. Raises nothing.
    void setParam(const QString& title, const PictureFilterValues& values);
    const PictureFilterValues& values() const { return m_values; }
    std::function<void(const PictureFilterValues&)> changed;

    QSlider* alphaSlider() const { return m_alpha; }
    QSlider* directionSlider() const { return m_direction; }
    QPushButton* startButton() const { return m_colours.startButton; }
    QPushButton* endButton() const { return m_colours.endButton; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void pickColour(bool start);
    void report();

    PictureFilterValues m_values;
    bool m_filling = false;
    QLabel* m_title;
    ColourButtons m_colours;
    QSlider* m_direction;
    QLabel* m_directionName;
    QSlider* m_alpha;
    QLabel* m_status;
};

// Windows colour value (red in the low byte) and back.
QColor colourOf(qint32 windowsColour, int alpha = 255);
qint32 windowsColourOf(const QColor& c);

}  // namespace coffrel::composition
