#pragma once
// What the workspace's tree and list bindings share of drag and drop: when a press becomes a drag, running the
// drag, answering a drop.
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QPoint;
class QWidget;

namespace coffrel::workspace {

enum class DropEffect;

// A move with the left button held that has gone the desktop's drag distance from where it was pressed.
bool dragDistanceReached(const QMouseEvent* move, const QPoint& pressPos);
// Runs a drag of data from source, copy or move (copy when the target leaves it open); the drag owns the data.
// False, with nothing run, without data.
bool execDrag(QWidget* source, QMimeData* data);
// Answers a drop with the effect it had: taken as a copy, else refused.
void answerDrop(QDropEvent* drop, DropEffect effect);

}  // namespace coffrel::workspace
