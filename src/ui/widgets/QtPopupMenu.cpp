/*
 * Turns one level of a cPopupMenu6 and the levels below it into Qt menus, shows them modally and
 * returns the index of the picked item, or 0 when nothing was picked. The tree is built in full
 * before it is shown: fill and subMenu call each other down the levels, and a level with a visible
 * column break becomes a panel of buttons instead of a list of actions. An ordinary pick comes
 * back as the index stored in the chosen action, a button pick through m_cellPick, and present
 * combines the two.
 */
#include "ui/widgets/QtPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

#include "common/widgets/FormPositionQt.h"
#include "ui/BackPicture.h"
#include "ui/MenuLook.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/SkinBrushes.h"

namespace {
// Carries an item's own colour from fill to ItemColourMenu; the property stays unset for items
// without one.
const char* const textColorProperty = "coffrelTextColor";

// A QMenu that draws each item in the text colour the item carries (style sheets colour whole menus only).
class ItemColourMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // The base call comes first because it fills the palette that is then overridden. Disabled and
    // selected items are passed over, so they keep the greyed and highlighted look of the menu.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        const QVariant c = action ? action->property(textColorProperty) : QVariant();
        if (c.isValid() && option->state.testFlag(QStyle::State_Enabled) &&
            !option->state.testFlag(QStyle::State_Selected)) {
            const QColor colour = coffrel::colorFromOle(c.toInt());
            // Styles differ in the palette role they read for menu text, so all three are set.
            option->palette.setColor(QPalette::Text, colour);
            option->palette.setColor(QPalette::WindowText, colour);
            option->palette.setColor(QPalette::ButtonText, colour);
        }
    }
};

// Leaves the Disabled colour group alone, so that disabled items still look disabled.
void setTextColour(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Active, r, c), pal.setColor(QPalette::Inactive, r, c);
    w->setPalette(pal);
}

// A negative colour means none was set and gives black; 0 is a real colour, so the test must be >=
// 0.
QColor menuTextColour(const PopupMenuLook& look)
{
    return look.textColor >= 0 ? coffrel::colorFromOle(look.textColor) : QColor(Qt::black);
}

// The picture rule goes last so that it wins over an equally specific background rule before it.
// Only the root menu gets the sheet; submenus inherit it as its child widgets.
QString sheetFor(const PopupMenuLook& look)
{
    QString s = Modmenus::menuStyleSheet(look);
    if (!look.backPicture.isNull())
        s += coffrel::backgroundSheet(QStringLiteral("QMenu"), QBrush(look.backPicture));
    return s;
}

QWidget* sectionTitle(const QString& words, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(words, w);
    label->setObjectName(QStringLiteral("menuSectionTitle"));
    auto* line = new QFrame(w);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    row->addWidget(label);
    row->addWidget(line, 1);
    return w;
}

// A hidden item does not count, so a level whose only break sits on a hidden item stays an
// ordinary menu.
bool hasColumnBreak(cPopupMenu6& menu, const QList<int>& items)
{
    for (int i : items) {
        const PopupMenuItem* it = menu.item(i);
        if (it->visible && it->startsColumn())
            return true;
    }
    return false;
}
}  // namespace

// The caller owns the result. Cells in it call back into this presenter, so the presenter must
// outlive the menu. The items are read here, before aboutToShow announces InitPopupMenu.
std::unique_ptr<QMenu> QtPopupMenuPresenter::buildMenu(cPopupMenu6& menu, int parent, QWidget* owner)
{
    m_menu = &menu;
    auto root = std::make_unique<ItemColourMenu>(owner);
    root->setStyleSheet(sheetFor(menu.look()));
    root->setFont(menu.look().font);
    setTextColour(root.get(), menuTextColour(menu.look()));
    fill(root.get(), menu, parent);
    QObject::connect(root.get(), &QMenu::aboutToShow, &menu, [m = QPointer<cPopupMenu6>(&menu), parent] {
        if (m)
            emit m->InitPopupMenu(parent);
    });
    QObject::connect(root.get(), &QMenu::aboutToHide, &menu, [m = QPointer<cPopupMenu6>(&menu), parent] {
        if (m)
            emit m->UnInitPopupMenu(parent);
    });
    return root;
}

// The index must name an existing item, as the pointer is used unchecked. The new menu belongs to
// its parent widget and is destroyed with it.
QMenu* QtPopupMenuPresenter::subMenu(QWidget* parent, cPopupMenu6& menu, int index)
{
    const PopupMenuItem* it = menu.item(index);
    auto* sub = new ItemColourMenu(it->text(), parent);
    sub->setObjectName(it->key);
    sub->setFont(menu.look().font);
    setTextColour(sub, menuTextColour(menu.look()));
    fill(sub, menu, index);
    QPointer<cPopupMenu6> m(&menu);
    QObject::connect(sub, &QMenu::aboutToShow, sub, [m, index] {
        if (m)
            emit m->InitPopupMenu(index);
    });
    QObject::connect(sub, &QMenu::aboutToHide, sub, [m, index] {
        if (m)
            emit m->UnInitPopupMenu(index);
    });
    return sub;
}

void QtPopupMenuPresenter::fill(QMenu* target, cPopupMenu6& menu, int parent)
{
    const QList<int> items = menu.childrenOf(parent);
    if (hasColumnBreak(menu, items)) {
        fillColumns(target, menu, parent);
        return;
    }
    QPointer<cPopupMenu6> m(&menu);
    QObject::connect(target, &QMenu::hovered, target, [m](QAction* a) {
        // The action that holds a column panel carries no index and is skipped.
        if (m && a->data().isValid())
            emit m->ItemHighlight(a->data().toInt(), a->isEnabled(), a->isSeparator());
    });
    for (int index : items) {
        const PopupMenuItem& it = *menu.item(index);
        QAction* a = nullptr;
        if (it.isSeparator()) {
            const QString words = it.separatorTitle();
            if (words.isEmpty()) {
                a = target->addSeparator();
            } else {
                // Many styles draw no text on a plain separator, so a titled one is a widget
                // inside a disabled action, which cannot be picked.
                auto* wa = new QWidgetAction(target);
                wa->setDefaultWidget(sectionTitle(words, target));
                wa->setEnabled(false);
                target->addAction(wa);
                a = wa;
            }
        } else if (menu.hasChildren(index)) {
            a = target->addMenu(subMenu(target, menu, index));
        } else {
            a = target->addAction(it.text());
            // Only checked items are made checkable, so an unchecked one shows no empty box.
            if (it.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        if (!it.isSeparator()) {
            const QIcon icon = coffrel::commandIcon(it.key);
            if (!icon.isNull())
                a->setIcon(icon);
        }
        a->setObjectName(it.key);
        // This index is what present returns when the action is chosen.
        a->setData(index);
        a->setEnabled(it.enabled && !it.isSeparator());
        a->setVisible(it.visible);
        if (it.textColor >= 0)
            a->setProperty(textColorProperty, it.textColor);
    }
}

// QMenu cannot start a new column at a chosen item, so the whole level is laid out in one widget
// held by a single action.
void QtPopupMenuPresenter::fillColumns(QMenu* target, cPopupMenu6& menu, int parent)
{
    auto* panel = new QWidget(target);
    panel->setObjectName(QStringLiteral("menuColumns"));
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    QVBoxLayout* column = nullptr;
    // Closes the current column with a stretch, which keeps its cells at the top, and draws a bar
    // before the next. The first call finds no column and so adds no bar.
    const auto newColumn = [&] {
        if (column) {
            column->addStretch(1);
            auto* bar = new QFrame(panel);
            bar->setFrameShape(QFrame::VLine);
            bar->setFrameShadow(QFrame::Sunken);
            columns->addWidget(bar);
        }
        column = new QVBoxLayout;
        column->setSpacing(0);
        columns->addLayout(column);
    };
    newColumn();
    bool empty = true;
    for (int index : menu.childrenOf(parent)) {
        const PopupMenuItem& it = *menu.item(index);
        if (!it.visible)
            continue;
        // A break on the first visible item is ignored, as it would leave an empty column. With A,
        // B (break), C and a hidden D (break), the result is two columns: A, then B and C.
        if (it.startsColumn() && !empty)
            newColumn();
        empty = false;
        if (it.isSeparator()) {
            const QString words = it.separatorTitle();
            if (words.isEmpty()) {
                auto* line = new QFrame(panel);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                column->addWidget(line);
            } else {
                column->addWidget(sectionTitle(words, panel));
            }
            continue;
        }
        auto* cell = new QPushButton(panel);
        cell->setObjectName(QStringLiteral("menuCell"));
        cell->setProperty("key", it.key);
        cell->setProperty("index", index);
        cell->setFlat(true);
        cell->setFont(menu.look().font);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        cell->setEnabled(it.enabled);
        if (const QIcon icon = coffrel::commandIcon(it.key); !icon.isNull())
            cell->setIcon(icon);
        QString text = it.text();
        // A menu sets text after a tab apart as the shortcut; a button has no such column, so
        // spaces stand in.
        text.replace(QLatin1Char('\t'), QStringLiteral("    "));
        if (it.checked)
            text = QStringLiteral("✓ ") + text;
        // Hovered, focused and disabled cells are excluded, matching the exceptions in
        // ItemColourMenu.
        if (it.textColor >= 0)
            cell->setStyleSheet(QStringLiteral("QPushButton#menuCell:!hover:!focus:enabled { color: %1; }")
                                    .arg(coffrel::colorFromOle(it.textColor).name()));
        if (menu.hasChildren(index)) {
            // The submenu opens beside its cell.
            cell->setText(text + QStringLiteral("  ▸"));
            QMenu* sub = subMenu(target, menu, index);
            QObject::connect(cell, &QPushButton::clicked, sub,
                             [cell, sub] { sub->popup(cell->mapToGlobal(QPoint(cell->width(), 0))); });
        } else {
            cell->setText(text);
            QObject::connect(cell, &QPushButton::clicked, cell, [this, index] { pickCell(index); });
        }
        column->addWidget(cell);
    }
    // newColumn only closes earlier columns, so the last one needs its stretch here.
    column->addStretch(1);
    auto* wa = new QWidgetAction(target);
    wa->setDefaultWidget(panel);
    target->addAction(wa);
}

// A click on a button inside a widget action does not trigger that action, so exec would report
// nothing; the index is kept for present instead.
void QtPopupMenuPresenter::pickCell(int index)
{
    m_cellPick = index;
    // Closes the whole chain of open menus, innermost first, as a pick of an ordinary item does.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
}

int QtPopupMenuPresenter::present(cPopupMenu6& menu, int parent, qint64 xTwips, qint64 yTwips)
{
    // Cleared first, or a cell picked in an earlier showing would be returned again.
    m_cellPick = 0;
    QWidget* owner = qobject_cast<QWidget*>(menu.ownerHwnd());
    QPoint at = QCursor::pos();
    if (owner) {
        const ScreenTwips t = coffrel::screenTwipsFor(owner);
        // The position is in twips relative to the owner: at 15 twips per pixel, 1500 becomes 100
        // pixels from its left edge. Without an owner widget the arguments are unused and the menu
        // opens at the mouse pointer.
        at = owner->mapToGlobal(QPoint(int(std::lround(double(xTwips) / t.twipsPerPixelX)),
                                       int(std::lround(double(yTwips) / t.twipsPerPixelY))));
    }
    // The menu is not the window's child: a window that closes meanwhile does not take it along.
    std::unique_ptr<QMenu> shown = buildMenu(menu, parent, nullptr);
    // Blocks until the menu closes. The chosen action belongs to the menu tree, so its index must
    // be read before that tree is destroyed on return.
    QAction* chosen = shown->exec(at);
    int picked = m_cellPick;
    if (!picked && chosen && chosen->data().isValid())
        picked = chosen->data().toInt();
    // Sent after a cancelled menu too. The pick is already in a local variable, so a handler that
    // shows another menu cannot change it.
    if (m_menu)
        emit m_menu->MenuExit();
    return picked;
}

// The menu takes ownership of its presenter. A null owner is allowed and makes present use the
// mouse position.
std::unique_ptr<cPopupMenu6> newPopupMenu(QWidget* owner)
{
    auto menu = std::make_unique<cPopupMenu6>();
    menu->setOwnerHwnd(owner);
    menu->setPresenter(std::make_unique<QtPopupMenuPresenter>());
    return menu;
}
