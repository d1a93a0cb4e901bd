#pragma once
// A popup-menu presenter for tests: instead of showing anything it picks the next key of its script (an
// empty key, or an empty script, closes the menu without a pick) and records what it was asked to show.
//
//     auto* shown = coffrel::test::scriptMenu(menu, {"复制"});   // the next show picks "复制"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "ui/cPopupMenu6.h"

namespace coffrel::test {

struct ShownMenu {
    QString setName;  // the working set when it was shown
    int parent = 0;   // 0: the top level; else the item whose submenu was shown
    qint64 x = 0, y = 0;
    QStringList keys;  // keys of the visible items directly in the shown (sub)menu
};

class ScriptedPresenter : public PopupMenuPresenter {
public:
    QStringList script;
    QList<ShownMenu> shown;

    int present(cPopupMenu6& menu, int parent, qint64 x, qint64 y) override
    {
        ShownMenu s{menu.menuSetName(), parent, x, y, {}};
        for (int i : menu.childrenOf(parent))
            if (menu.item(i)->visible)
                s.keys.append(menu.item(i)->key);
        shown.append(s);
        if (script.isEmpty())
            return 0;
        const QString key = script.takeFirst();
        return key.isEmpty() ? 0 : menu.indexOfKey(key);
    }
};

// Gives the menu a scripted presenter with the keys to pick, and answers it.
inline ScriptedPresenter* scriptMenu(cPopupMenu6& menu, const QStringList& picks = {})
{
    auto p = std::make_unique<ScriptedPresenter>();
    p->script = picks;
    ScriptedPresenter* raw = p.get();
    menu.setPresenter(std::move(p));
    return raw;
}

// The keys of every command item (no separator, no submenu of its own), in order.
inline QStringList pickableKeys(const cPopupMenu6& menu)
{
    QStringList keys;
    for (int i = 1; i <= menu.count(); ++i) {
        const PopupMenuItem* it = menu.item(i);
        if (!it->isSeparator() && !menu.hasChildren(i))
            keys.append(it->key);
    }
    return keys;
}

}  // namespace coffrel::test
