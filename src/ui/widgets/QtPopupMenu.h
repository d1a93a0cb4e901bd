#pragma once
// The popup-menu component drawn with QMenu: every item becomes a QAction whose objectName is the item's key
// and whose data is its index; the look becomes the menu's style sheet. Submenus whose captions start new
// columns ("|") show as a panel of columns inside their menu.
#include <QPointer>
#include <memory>

#include "ui/cPopupMenu6.h"

class QMenu;
class QWidget;

class QtPopupMenuPresenter : public PopupMenuPresenter {
public:
    // Shows the menu at the point (twips from the owner window's client origin, the mouse pointer when the
    // menu has no owner window) and waits for the user's choice.
    int present(cPopupMenu6& menu, int parent, qint64 xTwips, qint64 yTwips) override;

    // The QMenu for the items under `parent`, styled, not shown; owned by the caller.
    std::unique_ptr<QMenu> buildMenu(cPopupMenu6& menu, int parent, QWidget* owner);
    // The index a column cell picked (cells are no actions of their own), 0 when none.
    int cellPick() const { return m_cellPick; }
    // Closes the open menus as a pick in a column cell does.
    void pickCell(int index);

private:
    void fill(QMenu* target, cPopupMenu6& menu, int parent);
    void fillColumns(QMenu* target, cPopupMenu6& menu, int parent);
    QMenu* subMenu(QWidget* parent, cPopupMenu6& menu, int index);

    QPointer<cPopupMenu6> m_menu;
    int m_cellPick = 0;
};

// A popup-menu object for the window, drawn with QMenu.
std::unique_ptr<cPopupMenu6> newPopupMenu(QWidget* owner);
