/*
 * Fills a library tree one level at a time as its nodes are opened. fillRoot starts afresh and
 * opens the root; after that an expansion runs through onExpanded to fillNode, which reads a
 * node's children once. The set of filled keys decides whether a node is read, so refill must take
 * keys out of it first. Book and view are plain pointers that must stay valid while this object
 * uses them.
 */
#include "library/widgets/LibraryTreeFill.h"

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"

namespace coffrel {

LibraryTreeFill::LibraryTreeFill(ctreebook* book, QtTreeView* view, bool dofiles, qint32 backColor, QObject* parent)
    : QObject(parent), m_book(book), m_view(view), m_dofiles(dofiles), m_back(backColor)
{
    if (m_view && m_view->widget())
        connect(m_view->widget(), &QTreeWidget::itemExpanded, this, &LibraryTreeFill::onExpanded);
}

bool LibraryTreeFill::fillRoot()
{
    if (!m_book || !m_view)
        return false;
    m_filled.clear();
    if (!m_book->views().book2TVWzlx(m_view, 0, m_back))
        return false;
    // The top level holds the root (or, in an odd file, every record without a parent).
    for (QString key = m_view->nodeCount() ? QtTreeView::keyOf(m_view->widget()->topLevelItem(0)) : QString();
         !key.isEmpty(); key = m_view->nextSibling(key)) {
        if (QTreeWidgetItem* it = m_view->item(key); it && m_view->nodeTag(key) != QStringLiteral("nr"))
            it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The root is filled before it is expanded, so the expansion signal finds its key already
    // recorded and does nothing.
    const QString root = keyOfId(1);
    if (m_view->hasNode(root)) {
        fillNode(root);
        m_view->setNodeExpanded(root, true);
    }
    return true;
}

bool LibraryTreeFill::fillNode(const QString& key)
{
    if (!m_book || !m_view || !m_view->hasNode(key) || m_filled.contains(key))
        return false;
    if (m_view->nodeTag(key) == QStringLiteral("nr"))
        return false;
    m_filled.insert(key);
    m_book->views().book2TVWsub(m_view, key, m_dofiles, m_back);
    markChildren(key);
    return true;
}

bool LibraryTreeFill::refill(const QString& key)
{
    if (!m_view || !m_view->hasNode(key))
        return false;
    // Asks for the first child anew each time, since a removed key no longer leads to its sibling.
    for (QString child = m_view->firstChild(key); !child.isEmpty(); child = m_view->firstChild(key)) {
        m_filled.remove(child);
        m_view->removeNode(child);
    }
    m_filled.remove(key);
    // Deeper nodes went with their parents; a key of theirs left in the set would keep that node
    // from being filled when it returns.
    m_filled.removeIf([this](const QString& k) { return !m_view->hasNode(k); });
    return fillNode(key);
}

void LibraryTreeFill::markChildren(const QString& key)
{
    if (QTreeWidgetItem* it = m_view->item(key))
        it->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (QString child = m_view->firstChild(key); !child.isEmpty(); child = m_view->nextSibling(child)) {
        const QString tag = m_view->nodeTag(child);
        QTreeWidgetItem* it = m_view->item(child);
        // A child already filled keeps its policy, so an empty one does not regain the mark.
        if (it && (tag == QStringLiteral("lx") || tag == QStringLiteral("zlx")) && !m_filled.contains(child))
            it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void LibraryTreeFill::onExpanded(QTreeWidgetItem* item)
{
    if (item)
        fillNode(QtTreeView::keyOf(item));
}

}  // namespace coffrel
