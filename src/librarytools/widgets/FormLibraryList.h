#pragma once
// The library list and entry picker: the caller's open library as a category tree, the children of the
// category opened last in a list, a status line. It never opens or closes the library. The caller sets the
// library object, optionally a preset id, shows the window modally and reads IDselected(), the node clicked
// last (the preset when nothing was clicked), and userPicked(), whether the user clicked any node or row.
#include <QDialog>
#include <memory>

class ctreebook;
class QLabel;
class QSplitter;
class QTreeWidget;
class ClsTvwBack;
class Cstatusbar;

namespace coffrel {
class QtReportView;
class QtTreeView;
}

class Form书库列表 : public QDialog {
public:
    explicit Form书库列表(QWidget* parent = nullptr);
    ~Form书库列表() override;

    // Hands over the library object (borrowed; its owner handle comes back when the window closes).
    void setCtreebook(ctreebook* book);
    // A positive id becomes the preset and the selection; the window opens its tree down to it.
    void setSelectedID(qint32 id);
    qint32 IDselected() const { return m_selected; }
    QString BTselected() const;
    bool userPicked() const { return m_picked; }

    // The click on a tree node: a category's first opening behind its password, the list of its children.
    bool tvwClick(const QString& key);
    // The click on a list row (a category row opens that category).
    void listClick(const QString& key);
    // The click on a column header (from 1): the order flips (descending becomes ascending, else
    // descending) and the rows sort by that column's kind.
    void columnClick(int header);
    void showMsg(const QString& text, int panel = 1);
    // Opens the tree down to id, every category on the way as a click would; false when a category on the
    // way was refused.
    bool navigateTo(qint32 id);
    QSplitter* splitter() const { return m_split; }

    QTreeWidget* tvw1;
    QTreeWidget* ListView1;
    QLabel* status;  // the status bar's first panel
    coffrel::QtTreeView& tree() { return *m_tree; }
    coffrel::QtReportView& list() { return *m_list; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void load();
    void paintBacks();
    void paintListBack();
    // The bar between tree and list: placed once from the remembered "splitLeft", remembered after layouts.
    void placeSplitter();
    void rememberSplitter();
    ctreebook* m_book = nullptr;
    qint32 m_callerHandle = 0;
    qint32 m_handle;
    qint32 m_preset = 0;
    qint32 m_selected = 0;
    bool m_picked = false;
    bool m_loaded = false;
    bool m_navigating = false;
    bool m_placed = false;
    bool m_descending = false;
    bool m_splitPlaced = false;
    bool m_navigationRefused = false;
    bool m_shownNow = false;
    std::unique_ptr<coffrel::QtTreeView> m_tree;
    std::unique_ptr<coffrel::QtReportView> m_list;
    QSplitter* m_split;
    std::unique_ptr<ClsTvwBack> m_treeBack;
    QWidget* m_picStatus;
    std::unique_ptr<Cstatusbar> m_status;
};
