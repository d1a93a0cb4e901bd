#include "common/widgets/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace coffrel {

namespace {
constexpr char kFilterName[] = "coffrelPlainToolTips";

// Catches the tooltip event before the widget (or the view's viewport) shows the text as Qt would. A text that
// would not be read as rich text is left to Qt, so it shows exactly as before.
class PlainToolTips : public QObject {
public:
    PlainToolTips(QWidget* owner, QAbstractItemView* view) : QObject(owner), m_view(view)
    {
        setObjectName(QLatin1String(kFilterName));
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip)
            return false;
        auto* he = static_cast<QHelpEvent*>(e);
        auto* w = static_cast<QWidget*>(o);
        QString text;
        QRect area;
        if (m_view) {
            const QModelIndex index = m_view->indexAt(he->pos());
            text = index.data(Qt::ToolTipRole).toString();
            area = m_view->visualRect(index);
        } else {
            text = w->toolTip();
        }
        if (!Qt::mightBeRichText(text))
            return false;
        QToolTip::showText(he->globalPos(), plainToolTip(text), w, area, m_view ? -1 : w->toolTipDuration());
        return true;
    }

private:
    QAbstractItemView* m_view;
};
}  // namespace

void keepToolTipsPlain(QWidget* w)
{
    if (!w || w->findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* view = qobject_cast<QAbstractItemView*>(w);
    auto* filter = new PlainToolTips(w, view);
    (view ? view->viewport() : w)->installEventFilter(filter);
}

}  // namespace coffrel
