#pragma once
// What the wallpaper picker FormWPShowFile does, without its window: the wallpapers (picture entries of the
// skin library "wallpaper.dat") of the chosen category and its sub-categories, one shown at a time, the
// moves over them by the position bar, keys and menu keys, the id box, adding a folder of pictures, deleting
// the wallpaper shown, and the choice handed back (wpid: 0 is no choice).
//
// The position bar is modelled here (minimum 1, maximum the number of wallpapers, large step 10): a value
// outside the range is refused, never clamped, and every accepted change shows the wallpaper of that place.
#include <QList>
#include <QString>
#include <functional>

#include "common/ComboItems.h"

class ctreebook;
class cPopupMenu6;

namespace coffrel::pictures {

class WallpaperBrowser {
public:
    WallpaperBrowser(ctreebook* book, coffrel::ComboItems& categories);

    qint32 wpid() const { return m_wpid; }
    // The starting id; the one shown too.
    void setWpid(qint32 id) { m_wpid = m_currID = id; }
    qint32 currID() const { return m_currID; }
    const QList<qint32>& ids() const { return m_ids; }
    int idCount() const { return int(m_ids.size()); }
    int value() const { return m_value; }
    int maximum() const { return int(m_ids.size()); }
    bool hasWallpapers() const { return m_hasWallpapers; }
    ctreebook* book() const { return m_book; }

    // Opening: counts the library, fills the categories and shows the starting id's category (the first one
    // for id 0).
    void open();
    void fillCategoryCombo();
    void selectCategoryByTitle(const QString& title, qint32 id);
    // The category at the combo index (-1: the first item): its picture ids, the bar on 1, the first shown.
    void chooseCategory(int index);
    // The category id of the combo's current item (item 0 when none is current).
    qint32 currentCategory() const;
    // The bar's change; false when refused (outside 1..maximum).
    bool setValue(int v);
    void positionChange();
    int indexOfId(qint32 id) const;
    void showWallpaper();

    void first() { setValue(1); }
    void previous() { setValue(m_value - 1); }
    void next() { setValue(m_value + 1); }
    void last() { setValue(idCount()); }
    void pageUp() { setValue(m_value + 10); }
    void pageDown() { setValue(m_value - 10); }
    // A key seen by the window (Qt key codes): the moves and Delete. True when it was one.
    bool runKey(int qtKey);
    // Enter in the id box: the leading number, shown when the library holds it; false when not.
    bool typeId(const QString& text);

    // Asks, then deletes the wallpaper shown; the one after it (or before it, at the end) is shown next.
    bool subDelete();
    // Imports the pictures (only pictures) of the folder and its sub-folders as a category under the root and
    // shows it; the number of pictures taken.
    qint32 addFolder(const QString& folder);
    void removeId(qint32 id);

    // The picture clicked (chosen, the window stays), double-clicked (chosen and reported: the id), "选定",
    // "取消".
    void clicked() { m_wpid = m_currID; }
    qint32 doubleClicked();
    void choose() { m_wpid = m_currID; }
    void cancel() { m_wpid = 0; }

    // The window paints the wallpaper of the id (0: none to draw) and the id box.
    std::function<void(qint32 id)> onShow;
    // The status line (the window lets events run after it).
    std::function<void(const QString& text)> onStatus;

private:
    void status(const QString& text);
    ctreebook* m_book;
    coffrel::ComboItems& m_combo;
    qint32 m_wpid = 0;
    qint32 m_currID = 0;
    QList<qint32> m_ids;
    int m_value = 1;
    bool m_hasWallpapers = false;
};

// The pictures of a folder and its sub-folders into the library as a category under parentId named after the
// folder (found again when it exists), sub-folders as sub-categories; files that are no pictures are left out,
// linked folders are not followed. The number of pictures taken.
qint32 importPictureFolder(ctreebook& book, const QString& folder, qint32 parentId,
                           const std::function<void(const QString& file)>& progress = {});

// The wallpaper window's right-click menu, stored as the set `setName`; the name, empty on failure.
QString buildWallpaperMenu(cPopupMenu6* menu, const QString& setName);

}  // namespace coffrel::pictures
