#pragma once
// The popup-menu component behind every context menu and toolbar drop-down. Each window keeps one object in
// its member spopMenu: one working menu of items plus copies of it stored under names (menu sets, such as
// "tvw1menu"). Items are numbered from 1 in the working menu; 0 means none, or the top level as a parent.
//
// The object holds no widgets: showing a menu is the presenter's work (the Qt presenter over QMenu lives in
// ui/widgets/QtPopupMenu.h; tests use a scripted one that picks a key). Without a presenter nothing is shown
// and every show answers 0.
//
// Captions: "-" is a separator line, "-" followed by words a separator titled with them; a leading "|" starts
// a new column of its submenu (and is not part of what itemCaption answers); a tab separates the text from
// the shortcut label shown on the right (text only: the menu binds no keys).
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "common/Fail.h"

struct PopupMenuItem {
    QString caption;  // as added, "|" included
    QString helpText;
    qint32 itemData = 0;
    int parent = 0;  // index of the item whose submenu holds this one, 0 for the top level
    int iconIndex = -1;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    QString key;
    qint32 textColor = -1;  // 24-bit colour, red in the low byte; -1 takes the menu's text colour

    bool isSeparator() const { return caption.startsWith(QLatin1Char('-')); }
    // The words of a titled separator ("-书签定位" gives "书签定位"), empty for a plain one.
    QString separatorTitle() const { return isSeparator() ? caption.mid(1) : QString(); }
    bool startsColumn() const { return caption.startsWith(QLatin1Char('|')); }
    // The caption without its column mark.
    QString text() const { return startsColumn() ? caption.mid(1) : caption; }
};

// The look the menu is drawn with; set once per object by Modmenus::setPopupMenuStyle. Colours are 24-bit
// values with red in the low byte, -1 (or any negative value) for "not set".
struct PopupMenuLook {
    qint32 style = 0;
    QFont font;
    qint32 backColor = -1;
    qint32 textColor = -1;
    qint32 accentColor = -1;        // the highlighted item's background
    qint32 secondAccentColor = -1;  // the highlighted item's mark and titled separators
    QImage backPicture;
    // A: highlight drawn as a gradient; B: titled separators in bold; C: roomy rows; D: a framed menu;
    // E: square highlight corners.
    std::array<bool, 5> switches{};
};

class cPopupMenu6;

// Shows the items of a menu and answers the index picked, 0 when the menu was closed without a pick.
class PopupMenuPresenter {
public:
    virtual ~PopupMenuPresenter() = default;
    // `parent` is the item whose submenu is shown (0: the top level); xTwips, yTwips are from the owner
    // window's client origin. Only the items' own data are read; nothing in the menu is changed.
    virtual int present(cPopupMenu6& menu, int parent, qint64 xTwips, qint64 yTwips) = 0;
};

class cPopupMenu6 : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit cPopupMenu6(QObject* parent = nullptr);
    ~cPopupMenu6() override;

    // The window the menu belongs to (its client origin is where show positions count from).
    void setOwnerHwnd(QObject* owner) { m_owner = owner; }
    QObject* ownerHwnd() const { return m_owner; }
    void setPresenter(std::unique_ptr<PopupMenuPresenter> presenter);
    PopupMenuPresenter* presenter() const { return m_presenter.get(); }

    // The working menu.
    void clearMenu();
    // The new item's index; 0 (a failure) when the parent index names no item.
    int addItem(const QString& caption, const QString& helpText, qint32 itemData, int parentIndex, int iconIndex,
                bool checkMark, bool enabled, const QString& key);
    int count() const { return int(m_items.size()); }
    // The item at the index, nullptr when there is none.
    const PopupMenuItem* item(int index) const;
    // Indexes of the items directly under `parent` (0: the top level), in order.
    QList<int> childrenOf(int parent) const;
    bool hasChildren(int index) const;

    // First item with the key; 0 when none (and for an empty key).
    int indexOfKey(const QString& key) const;
    // The key of the item; empty (a failure) for an index that names no item.
    QString keyOfItem(int index);
    // Removes every item below the one named; its index, 0 when there is none. Later items move up.
    int clearSubItems(const QString& key);
    int clearSubItems(int index);

    // Item properties; an index that names no item is a failure (readers answer false, 0, empty).
    bool itemChecked(int index);
    bool setItemChecked(int index, bool value);
    qint32 itemData(int index);
    bool setItemData(int index, qint32 value);
    // The caption without a leading column mark.
    QString itemCaption(int index);
    bool setItemCaption(int index, const QString& value);
    bool setItemEnabled(int index, bool value);
    bool setItemVisible(int index, bool value);
    bool setItemTextColor(int index, qint32 value);

    // Menu sets: storeMenuSet copies the working menu under the name; restoreMenuSet makes that copy the
    // working menu (false, a failure, for a name never stored). Names compare exactly.
    bool storeMenuSet(const QString& name);
    bool restoreMenuSet(const QString& name);
    bool hasMenuSet(const QString& name) const { return m_sets.contains(name); }
    // The name last stored or restored.
    QString menuSetName() const { return m_setName; }

    // Shows the working menu's top level at x, y (twips from the owner's client origin); the picked index,
    // 0 when closed without a pick. A pick raises Click first. A show while one is open answers 0.
    int showMenu(qint64 x, qint64 y);
    // The same for the submenu that holds the anchor item (shown even while the anchor is hidden).
    int showSubMenu(qint64 x, qint64 y, int anchorIndex);
    bool isShowing() const { return m_showing; }

    // The look.
    const PopupMenuLook& look() const { return m_look; }
    void setLookStyle(qint32 v) { m_look.style = v; }
    void setMenuFont(const QFont& f) { m_look.font = f; }
    void setMenuBackColor(qint32 c) { m_look.backColor = c; }
    void setMenuTextColor(qint32 c) { m_look.textColor = c; }
    void setAccentColor(qint32 c) { m_look.accentColor = c; }
    void setSecondAccentColor(qint32 c) { m_look.secondAccentColor = c; }
    void setMenuBackPicture(const QImage& img) { m_look.backPicture = img; }
    void clearMenuBackPicture() { m_look.backPicture = QImage(); }
    void setLookSwitchA(bool on) { m_look.switches[0] = on; }
    void setLookSwitchB(bool on) { m_look.switches[1] = on; }
    void setLookSwitchC(bool on) { m_look.switches[2] = on; }
    void setLookSwitchD(bool on) { m_look.switches[3] = on; }
    void setLookSwitchE(bool on) { m_look.switches[4] = on; }

    // Names the other windows' code uses for the same operations.
    void setOwnerWindow(QObject* owner) { setOwnerHwnd(owner); }
    void clearItems() { clearMenu(); }
    bool storeMenu(const QString& name) { return storeMenuSet(name); }
    bool restoreMenu(const QString& name) { return restoreMenuSet(name); }
    QString currentMenu() const { return menuSetName(); }
    QString itemKey(int index) { return keyOfItem(index); }
    bool setItemColor(int index, qint32 value) { return setItemTextColor(index, value); }

    // Test hook: the n-th addItem from now (1 = the next one) fails, as a broken component would.
    void injectAddItemFailure(int n) { m_failAddAt = n; }

signals:
    // An item was picked; windows run their commands from this event alone.
    void Click(int ItemNumber);
    // Raised by the presenter; nothing acts on them.
    void InitPopupMenu(int ParentItemNumber);
    void UnInitPopupMenu(int ParentItemNumber);
    void ItemHighlight(int ItemNumber, bool bEnabled, bool bSeparator);
    void MenuExit();

protected:
    void reportFailure(const QString&) override {}

private:
    PopupMenuItem* at(int index);
    int present(int parent, qint64 x, qint64 y);

    QPointer<QObject> m_owner;
    std::unique_ptr<PopupMenuPresenter> m_presenter;
    QList<PopupMenuItem> m_items;
    QHash<QString, QList<PopupMenuItem>> m_sets;
    QString m_setName;
    PopupMenuLook m_look;
    bool m_showing = false;
    int m_failAddAt = 0;
};
