/*
 * Shares the steps from a press to a finished drag, and the answer to a drop, between the tree and
 * list event handlers.
 */
#include "workspace/widgets/DragHelpers.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "workspace/LibraryPane.h"

namespace coffrel::workspace {

bool dragDistanceReached(const QMouseEvent* move, const QPoint& pressPos)
{
    // The distance is |dx| + |dy|: 6 across and 4 down count as 10.
    return (move->buttons() & Qt::LeftButton) &&
           (move->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance();
}

bool execDrag(QWidget* source, QMimeData* data)
{
    if (!data)
        return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // Returns only when the drag has ended, so callers can clean up right after.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return true;
}

void answerDrop(QDropEvent* drop, DropEffect effect)
{
    drop->setDropAction(Qt::CopyAction);
    if (effect == DropEffect::Copy)
        drop->accept();
    else
        drop->ignore();
}

}  // namespace coffrel::workspace
