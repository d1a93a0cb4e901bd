/*
 * An object pushes at most one cursor on Qt's override stack and pops only its own push, so nested
 * objects balance.
 */
#include "common/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace coffrel {

WaitCursor::WaitCursor(bool on) : m_on(on && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
{
    if (m_on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (m_on)
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace coffrel
