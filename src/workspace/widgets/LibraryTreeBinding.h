#pragma once
// The library pane on the main window's Qt controls: the library tree's clicks, expanders, keys, right
// button, renaming in place and drag and drop (nodes inside the tree, file lists and paths from the file
// manager), the search list's double click and the bookmark list's keys, double click and menu.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>

#include "library/widgets/QtTreeControls.h"
#include "workspace/LibraryPane.h"

class QMimeData;
class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace coffrel::workspace {

class MainWindowMenus;

// A report list whose rows the user selects, over QtReportView.
class QtListRows : public ListRows {
public:
    explicit QtListRows(QTreeWidget* list) : m_view(list) {}
    IListView* view() override { return &m_view; }
    QtReportView& report() { return m_view; }
    QStringList selectedKeys() const override;
    QString currentKey() const override;
    void selectAll() override;
    void removeRow(const QString& key) override;
    void setRowText(const QString& key, const QString& text) override;

private:
    QtReportView m_view;
};

// The library tree as the pane fills it; a category node shows its expander before it is filled. Its rows
// are one line each, so the view lays them out by the height of one (a category of 10,000 entries opens
// without every title being measured).
class LibraryTreeView : public QtTreeView {
public:
    explicit LibraryTreeView(QTreeWidget* tree);

protected:
    void tagSet(QTreeWidgetItem* item, const QString& tag) override;
};

// The format a drag from the library tree carries beside its text (the node key).
inline constexpr const char* kTreeNodeMime = "application/x-coffrel-library-node";

class LibraryTreeBinding : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QTreeWidget* tree = nullptr;
        QTreeWidget* searchList = nullptr;
        QTreeWidget* bookmarkList = nullptr;
    };
    LibraryTreeBinding(LibraryPane& pane, MainWindowMenus& menus, const Controls& controls,
                       QObject* parent = nullptr);
    ~LibraryTreeBinding() override;

    // What a drop of that data on the tree's point does (the effect the drop reports).
    DropEffect dropAt(const QPoint& viewportPos, const QMimeData* data);
    // The data a drag of the selected node carries; nullptr when no node is selected.
    QMimeData* dragData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString keyAt(const QPoint& viewportPos) const;
    void treeMousePress(QMouseEvent* e);
    void startDrag();
    void rename(QTreeWidgetItem* item);

    LibraryPane& m_pane;
    MainWindowMenus& m_menus;
    Controls m_c;
    QPoint m_pressPos;
    bool m_pressed = false;
};

}  // namespace coffrel::workspace
