#pragma once
// What the start-up benchmark's programs share: the moment the main window is first painted. Installed on the
// application before anything is shown, the watch waits for the first paint of a widget inside a QMainWindow,
// lets that paint finish, then prints "shown <peak resident KB>" on stdout and calls `done`.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "PeakMemory.h"

namespace benchsupport {

class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> done) : m_done(std::move(done)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (qobject_cast<QMainWindow*>(w->window())) {
                m_seen = true;
                QTimer::singleShot(0, this, [this] {
                    sayShown();
                    if (m_done)
                        m_done();
                });
            }
        }
        return false;
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

}  // namespace benchsupport
