/*
 * Decides what Qt's widgets may make of foreign text. An event filter shows tooltips that look
 * like HTML through plainToolTip(), and a document subclass answers a text box's resource
 * requests, sending pictures through readPicture(). Calling either helper again for the same
 * widget adds no second filter or document.
 */
#include "common/widgets/PlainText.h"

#include <QAbstractItemView>
#include <QColor>
#include <QHelpEvent>
#include <QTextEdit>
#include <QToolTip>
#include <QUrl>

#include "common/PictureReader.h"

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
        // For a view the filter sits on the viewport, whose coordinates indexAt() expects. Over
        // empty space the index is invalid and the text empty, so the event is left to Qt.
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

QImage unshownPicture()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(0xd0, 0xd0, 0xd0));
    return img;
}

QByteArray dataUrlPayload(const QUrl& u)
{
    // For "data:image/png;base64,AAAA" this leaves "image/png;base64,AAAA", split at the first
    // comma. Percent-decoding comes before base64, because characters such as + and = may arrive
    // as %2B and %3D.
    const QByteArray all = u.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = all.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray data = QByteArray::fromPercentEncoding(all.mid(comma + 1));
    return all.left(comma).endsWith(";base64") ? QByteArray::fromBase64(data) : data;
}

namespace {
class GuardedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return QByteArray();
        QImage img;
        // A name without a scheme is read only when its path starts with a slash; a relative name
        // ends as the grey square.
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            img = readPicture(dataUrlPayload(name));
        else if (name.isLocalFile() || (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char('/'))))
            img = readPicture(name.isLocalFile() ? name.toLocalFile() : name.path());
        return img.isNull() ? unshownPicture() : img;
    }
};
}  // namespace

void guardRichText(QTextEdit* box)
{
    // The new document starts empty, so call this before text is put into the box; a box already
    // guarded keeps its document and text.
    if (!box || dynamic_cast<GuardedDocument*>(box->document()))
        return;
    box->setDocument(new GuardedDocument(box));
}

}  // namespace coffrel
