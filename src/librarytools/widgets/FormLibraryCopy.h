#pragma once
// The two-library window: a library in each pane (pane 1 starts on the caller's), each with its history list
// and "打开" button, its tree and its status panel; the menu "操作" (also popped up by a right click in a
// tree) copies, moves, deletes and merges between them, and nodes are dragged between and within the panes
// or files dropped in from outside. What the commands do is LibraryCopyPanes's.
#include <QDialog>
#include <memory>

class ctreebook;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace coffrel {
class QtTreeView;
}
namespace coffrel::librarytools {
class LibraryCopyPanes;
class CopyPaneTree;
}

class ClsTvwBack;
class cTitleBar;

class Form书库对拷 : public QDialog {
public:
    explicit Form书库对拷(QWidget* parent = nullptr);
    ~Form书库对拷() override;

    // The caller's library object (pane 1 starts on it; it is never closed or reopened here).
    void setCtreebook(ctreebook* book);
    // The caller's selected node: pane 1 opens down to it.
    void setSelectedID(qint32 id);

    coffrel::librarytools::LibraryCopyPanes& panes() { return *m_panes; }
    // The pane the commands work on: the tree pressed last (0 before any press).
    int currentPane() const { return m_current; }
    void setCurrentPane(int pane) { m_current = pane; }
    // Runs the menu item of that name ("menu复制选定对象", "menu_删除选定对象", ...).
    void runMenu(const QString& item);
    void showMsg(const QString& text, int code);
    QString panelText(int panel) const;
    // A click on a node of pane p: it opens, unless the click reports the tree's first node right after
    // another node was collapsed, when the collapsed node is selected again instead.
    void nodeClick(int pane, QTreeWidgetItem* item);
    // A node of pane p collapsed: it is selected and, unless it is the tree's first node, remembered.
    void nodeCollapsed(int pane, QTreeWidgetItem* item);
    QSplitter* splitter() const { return m_split; }
    // Pane p's tree widget and its node view.
    QTreeWidget* paneTree(int pane) const;
    coffrel::QtTreeView& paneView(int pane) const { return pane == 1 ? *m_view1 : *m_view2; }

    QComboBox *Combo1, *Combo2;
    QPushButton *Command1, *Command2;
    coffrel::librarytools::CopyPaneTree *tree1, *tree2;
    QMenu* pmenu;
    // The copy's progress bar and its cancel button, shown while a copy runs.
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void chooseLibraryForPane(int pane);
    void paintBacks();
    // The bar between the panes: placed once from the remembered "splitLeft", remembered after each layout.
    void placeSplitter();
    void rememberSplitter();
    // Pane 1 opens down to the caller's node again (each time the window becomes the active one).
    void returnToSelected();

    QComboBox* paneCombo(int pane) const { return pane == 1 ? Combo1 : Combo2; }

    std::unique_ptr<coffrel::QtTreeView> m_view1, m_view2;
    std::unique_ptr<coffrel::librarytools::LibraryCopyPanes> m_panes;
    QLabel* m_panel[3];
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelAsked = false;
    int m_current = 0;
    qint32 m_selectedID = 0;
    QString m_newCategoryName;
    bool m_saved = false;
    std::unique_ptr<ClsTvwBack> m_back1, m_back2;
    std::unique_ptr<cTitleBar> m_titleBar;
    QSplitter* m_split = nullptr;
    bool m_splitPlaced = false;
    QString m_lastCollapsed[2];
    bool m_navigating = false;
    bool m_navigationRefused = false;
};
