#pragma once
// Showing a window that is not modal itself. Opened while a modal window runs its exec(), a plain show would
// leave it without input until that window closes: it then goes on top of the modal one, modal itself, for
// as long as it is open. Opened with no modal window about, it is an ordinary window again.
class QWidget;

namespace coffrel {
void showAboveModal(QWidget* w);
}
