#pragma once
// Lazy filling of a library tree shown in a QTreeWidget: the root and its children at once, the children
// of any other category the first time its node is expanded. Category nodes show an expand mark before
// their children are read; once read, a node without children loses it.
#include <QObject>
#include <QSet>
#include <QString>

#include "library/TreeColors.h"

class ctreebook;
class QTreeWidgetItem;

namespace coffrel {

class QtTreeView;

class LibraryTreeFill : public QObject {
    Q_OBJECT
public:
    // dofiles: entries are shown in the tree too (the library list window lists them elsewhere).
    LibraryTreeFill(ctreebook* book, QtTreeView* view, bool dofiles, qint32 backColor = kKeepBackColour,
                    QObject* parent = nullptr);

    // Clears the view, puts the root at the top and adds its children.
    bool fillRoot();
    // Adds the children of a node unless they were added already; true when the node is filled now.
    bool fillNode(const QString& key);
    bool isFilled(const QString& key) const { return m_filled.contains(key); }
    // Removes the children of a node and adds them again (after an import under it).
    bool refill(const QString& key);

private:
    void onExpanded(QTreeWidgetItem* item);
    void markChildren(const QString& key);

    ctreebook* m_book;
    QtTreeView* m_view;
    bool m_dofiles;
    qint32 m_back;
    QSet<QString> m_filled;
};

}  // namespace coffrel
