#pragma once
// The part every widget viewer shares: the widget, its name, placement and visibility.
#include <QPointer>
#include <QWidget>

#include "viewers/ViewerControls.h"

namespace coffrel {

// The members every widget viewer shares. The adapter owns its widget: the widget goes with it.
template <typename Base>
class WidgetViewer : public Base {
public:
    template <typename... Args>
    WidgetViewer(QWidget* w, const QString& name, Args&&... args)
        : Base(std::forward<Args>(args)...), m_w(w), m_name(name)
    {
        if (w)
            w->setObjectName(name);
    }
    ~WidgetViewer() override { delete m_w.data(); }
    QString name() const override { return m_name; }
    QObject* object() override { return m_w; }
    void setVisible(bool on) override
    {
        if (m_w)
            m_w->setVisible(on);
    }
    // The control's own Visible property, whatever its container shows.
    bool isVisible() const override { return m_w && !m_w->isHidden(); }
    void raise() override
    {
        if (m_w)
            m_w->raise();
    }
    void setGeometry(const QRect& r) override
    {
        if (m_w)
            m_w->setGeometry(r);
    }
    QRect geometry() const override { return m_w ? m_w->geometry() : QRect(); }

protected:
    QPointer<QWidget> m_w;
    QString m_name;
};

}  // namespace coffrel
