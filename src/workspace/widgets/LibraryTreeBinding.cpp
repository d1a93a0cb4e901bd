/*
 * Translates what the user does on the library tree, the search list and the bookmark list into
 * calls on LibraryPane, which decides what happens. Clicks, expansions and double clicks come in
 * as Qt signals; keys, right clicks and drags come through one event filter, installed on the
 * widgets for keys and on their viewports for the mouse. A drag runs from a press to a move that
 * goes far enough, then through dragData() and dropAt(), where the pane's own drag state tells a
 * node of this tree from foreign data. Widgets are held as plain pointers, so they have to outlive
 * the binding.
 */
#include "workspace/widgets/LibraryTreeBinding.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "common/ShiftState.h"
#include "common/widgets/FormPositionQt.h"
#include "ui/ArchiveExtract.h"
#include "ui/widgets/MSubclass.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/DragHelpers.h"

namespace coffrel::workspace {

namespace {
// Renaming in place: the library renames the record; the node takes the title only when it did.
class RenameDelegate : public QStyledItemDelegate {
public:
    RenameDelegate(LibraryPane& pane, QObject* parent) : QStyledItemDelegate(parent), m_pane(pane) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // An editor that is not a line edit changes nothing, neither in the library nor in the
        // node.
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        const QString title = line->text();
        if (m_pane.afterLabelEdit(title))
            model->setData(index, title, Qt::DisplayRole);
    }

private:
    LibraryPane& m_pane;
};

// A title being edited in place takes the keys.
bool editing(QTreeWidget* tree)
{
    // The ancestor test keeps a line edit elsewhere in the window from counting as a title being
    // edited here.
    QWidget* f = QApplication::focusWidget();
    return f && f != tree && qobject_cast<QLineEdit*>(f) && tree->isAncestorOf(f);
}

int twips(QWidget* w, int pixels, bool across)
{
    // The product is cut to a whole number: at 15 twips to the pixel, 40 pixels give 600.
    const ScreenTwips t = coffrel::screenTwipsFor(w);
    return int(pixels * (across ? t.twipsPerPixelX : t.twipsPerPixelY));
}
}  // namespace

// ---- Lists ----------------------------------------------------------------------------------------------

QStringList QtListRows::selectedKeys() const
{
    // Walking the rows from the top gives the keys in the order shown, not in the order of
    // selection.
    QStringList out;
    QTreeWidget* w = m_view.widget();
    if (!w)
        return out;
    for (int i = 0; i < w->topLevelItemCount(); ++i)
        if (w->topLevelItem(i)->isSelected())
            out.append(QtTreeView::keyOf(w->topLevelItem(i)));
    return out;
}

QString QtListRows::currentKey() const
{
    QTreeWidget* w = m_view.widget();
    return w ? QtTreeView::keyOf(w->currentItem()) : QString();
}

void QtListRows::selectAll()
{
    if (QTreeWidget* w = m_view.widget())
        w->selectAll();
}

void QtListRows::removeRow(const QString& key)
{
    m_view.removeItem(key);
}

void QtListRows::setRowText(const QString& key, const QString& text)
{
    // A key with no row is passed over; only the first column takes the text.
    if (QTreeWidgetItem* i = m_view.item(key))
        i->setText(0, text);
}

LibraryTreeView::LibraryTreeView(QTreeWidget* tree) : QtTreeView(tree)
{
    if (tree)
        tree->setUniformRowHeights(true);
}

void LibraryTreeView::tagSet(QTreeWidgetItem* item, const QString& tag)
{
    // The "nr" tag marks a node without an expander. Others show one even with no children, so
    // that itemExpanded can be raised for a category that is still empty and the binding gets its
    // chance to fill it.
    item->setChildIndicatorPolicy(tag == QLatin1String("nr") ? QTreeWidgetItem::DontShowIndicator
                                                             : QTreeWidgetItem::ShowIndicator);
}

// ---- Binding --------------------------------------------------------------------------------------------

LibraryTreeBinding::LibraryTreeBinding(LibraryPane& pane, MainWindowMenus& menus, const Controls& controls,
                                       QObject* parent)
    : QObject(parent), m_pane(pane), m_menus(menus), m_c(controls)
{
    if (QTreeWidget* t = m_c.tree) {
        // The view does not take ownership of a delegate, so the tree is made its parent and
        // deletes it.
        t->setItemDelegate(new RenameDelegate(pane, t));
        // With no triggers of its own, the tree opens an editor only when rename() asks for it.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setAcceptDrops(true);
        t->viewport()->setAcceptDrops(true);
        t->setDragDropMode(QAbstractItemView::NoDragDrop);
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        connect(t, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
            if (QApplication::mouseButtons() & Qt::RightButton)
                return;
            m_pane.nodeClick(QtTreeView::keyOf(item));
        });
        connect(t, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
            // A category opened by its expander is filled behind its password.
            const QString key = QtTreeView::keyOf(item);
            // A node that has children is already filled; opening it again must not fill it a
            // second time.
            if (item->childCount() > 0)
                return;
            // When the pane refuses to fill the category, the node is folded up again.
            if (!m_pane.fillCategory(key))
                item->setExpanded(false);
            if (item->childCount() == 0)
                item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        });
    }
    if (QTreeWidget* s = m_c.searchList)
        connect(s, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
            m_pane.searchResultActivated(QtTreeView::keyOf(item), item->text(0));
        });
    if (QTreeWidget* b = m_c.bookmarkList) {
        b->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Key events reach the list itself and mouse events its viewport, so the filter has to sit
        // on both.
        b->installEventFilter(this);
        b->viewport()->installEventFilter(this);
        connect(b, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { m_pane.gotoSelectedBookmark(); });
    }
}

LibraryTreeBinding::~LibraryTreeBinding()
{
    // Touches the widgets, so the binding must be destroyed while they still exist. The search
    // list has no filter to remove.
    for (QTreeWidget* w : {m_c.tree, m_c.bookmarkList})
        if (w) {
            w->removeEventFilter(this);
            w->viewport()->removeEventFilter(this);
        }
}

QString LibraryTreeBinding::keyAt(const QPoint& viewportPos) const
{
    return m_c.tree ? QtTreeView::keyOf(m_c.tree->itemAt(viewportPos)) : QString();
}

QMimeData* LibraryTreeBinding::dragData()
{
    // The pane is told of the drag here, before there is any data; an empty key means there is
    // nothing to drag.
    const QString key = m_pane.startDrag();
    if (key.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // The key travels twice: as plain text for other targets, and under the private format by
    // which dropAt() knows a node of this tree.
    data->setText(key);
    data->setData(QString::fromLatin1(kTreeNodeMime), key.toUtf8());
    return data;
}

void LibraryTreeBinding::startDrag()
{
    if (!execDrag(m_c.tree, dragData()))
        return;
    // endDrag() waits until execDrag() has returned, because a drop that lands here during the
    // drag still asks the pane for dragging().
    m_pane.endDrag();
    QApplication::restoreOverrideCursor();
}

DropEffect LibraryTreeBinding::dropAt(const QPoint& viewportPos, const QMimeData* data)
{
    if (!data)
        return DropEffect::None;
    TreeDrop d;
    // The format alone is not enough: another running copy of the program could supply it. Without
    // a drag of this pane's own, such data is handled as ordinary text.
    d.fromThisTree = m_pane.dragging() && data->hasFormat(QString::fromLatin1(kTreeNodeMime));
    d.files = coffrel::filesOfMimeData(data);
    if (data->hasText())
        d.text = data->text();
    // For a drag of this tree the key from the private format replaces whatever the text held.
    if (d.fromThisTree)
        d.text = QString::fromUtf8(data->data(QString::fromLatin1(kTreeNodeMime)));
    return m_pane.drop(keyAt(viewportPos), d);
}

void LibraryTreeBinding::rename(QTreeWidgetItem* item)
{
    if (!item || !m_c.tree)
        return;
    // editItem() opens an editor only on an editable item. The flag can stay set, since the tree
    // has no edit triggers that would act on it.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_c.tree->editItem(item, 0);
}

void LibraryTreeBinding::treeMousePress(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton) {
        m_menus.clearMenuingTag();
        return;
    }
    // The node under the pointer becomes current before the menu is prepared, so that the menu
    // applies to it; a press on empty space leaves the current node as it was.
    if (QTreeWidgetItem* item = m_c.tree->itemAt(e->position().toPoint()))
        m_c.tree->setCurrentItem(item);
    m_pane.prepareTreeMenu();
    // The event counts from the viewport's corner, while the menu position is given from the
    // tree's own corner and in twips.
    const QPoint p = m_c.tree->viewport()->mapTo(m_c.tree, e->position().toPoint());
    m_menus.showMenuAt(QStringLiteral("tvw1menu"), twips(m_c.tree, p.x(), true), twips(m_c.tree, p.y(), false));
}

// Returning true keeps an event from the widget; returning false lets Qt handle it as usual after
// the pane has been told.
bool LibraryTreeBinding::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = m_c.tree;
    if (tree && watched == tree->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(event);
                // Only a left press on a node can become a drag; one on empty space leaves the
                // flag off.
                m_pressed = m->button() == Qt::LeftButton && tree->itemAt(m->position().toPoint());
                m_pressPos = m->position().toPoint();
                if (m->button() == Qt::RightButton) {
                    treeMousePress(m);
                    return true;
                }
                m_menus.clearMenuingTag();
                return false;
            }
            case QEvent::MouseMove: {
                auto* m = static_cast<QMouseEvent*>(event);
                if (m_pressed && dragDistanceReached(m, m_pressPos)) {
                    // Cleared before the drag begins, so that further moves cannot start a second
                    // one, even if the release never arrives here.
                    m_pressed = false;
                    startDrag();
                    return true;
                }
                return false;
            }
            case QEvent::MouseButtonRelease:
                m_pressed = false;
                return false;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // A drag enter event derives from the drag move event, so one cast serves both
                // cases.
                auto* d = static_cast<QDragMoveEvent*>(event);
                const bool usable = d->mimeData()->hasText() || d->mimeData()->hasUrls();
                // The current node follows the pointer to show the target. The dragged node is not
                // affected, as dragData() took its key at the start.
                if (QTreeWidgetItem* item = tree->itemAt(d->position().toPoint()))
                    tree->setCurrentItem(item);
                if (usable) {
                    d->setDropAction(Qt::CopyAction);
                    d->accept();
                } else {
                    d->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(event);
                answerDrop(d, dropAt(d->position().toPoint(), d->mimeData()));
                return true;
            }
            default:
                return false;
        }
    }
    if (tree && watched == tree && event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so a key held down counts once, when it is let go.
        if (!k->isAutoRepeat() && !editing(tree))
            m_pane.keyUp(MSubclass::virtualKeyOf(k->key()), coffrel::shiftState(k->modifiers()));
        return false;
    }
    if (tree && watched == tree && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F2 && !editing(tree)) {
            rename(tree->currentItem());
            return true;
        }
        return false;
    }
    QTreeWidget* marks = m_c.bookmarkList;
    if (marks && watched == marks && event->type() == QEvent::ShortcutOverride) {
        // The list's own Ctrl+Q (back from the bookmark) comes before the window's quit.
        auto* k = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send the key to the list as a normal key press, which
        // the next branch hands to the pane. The keypad flag is masked out so that it does not
        // spoil the comparison.
        if (k->key() == Qt::Key_Q && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            k->accept();
            return true;
        }
        return false;
    }
    if (marks && watched == marks && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The pane's answer decides whether the list still sees the key.
        return m_pane.bookmarkKeyDown(MSubclass::virtualKeyOf(k->key()), coffrel::shiftState(k->modifiers()));
    }
    if (marks && watched == marks->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton) {
            const QPoint p = marks->viewport()->mapTo(marks, m->position().toPoint());
            m_menus.showMenuAt(QStringLiteral("main_bookmarkmenu"), twips(marks, p.x(), true),
                               twips(marks, p.y(), false));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace coffrel::workspace
