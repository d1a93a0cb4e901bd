/*
 * Keeps the wallpaper ids of the chosen category in a list and walks through it by a place counted
 * from 1. Choosing a category rebuilds m_ids and sets m_value to 1; positionChange() turns the
 * place into m_currID, and showWallpaper() hands that id to onShow and writes the status line.
 * Deleting and the id box set m_currID themselves. open() has to run first, since showWallpaper()
 * does nothing until wallpapers have been counted in the library. Importing walks a folder tree
 * into the book, then refills the combo.
 */
#include "pictures/WallpaperBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "library/ctreebook.h"
#include "ui/CanvasMenus.h"
#include "ui/ModPubShare2.h"
#include "ui/SkinLibrary.h"
#include "ui/cPopupMenu6.h"

namespace coffrel::pictures {

// The book may be null, and the methods that use it check for that; the combo is held by reference
// and must outlive this object.
WallpaperBrowser::WallpaperBrowser(ctreebook* book, coffrel::ComboItems& categories)
    : m_book(book), m_combo(categories)
{
}

void WallpaperBrowser::status(const QString& text)
{
    if (onStatus)
        onStatus(text);
}

void WallpaperBrowser::open()
{
    m_hasWallpapers = false;
    if (!m_book || !m_book->openOK())
        return;
    skinPictureCount = m_book->countNR(QString());
    // Set before a category is chosen, because that ends in showWallpaper(), which returns at once
    // while this flag is false.
    m_hasWallpapers = skinPictureCount > 0;
    fillCategoryCombo();
    if (m_currID != 0) {
        const qint32 pid = m_book->pidByID(m_currID);
        // m_currID goes in by value: chooseCategory() overwrites the member with the category's
        // first id before the wanted one is looked up.
        selectCategoryByTitle(m_book->BTByID(pid), m_currID);
    } else if (m_combo.count() > 0) {
        m_combo.setCurrentIndex(0);
        chooseCategory(0);
    }
}

void WallpaperBrowser::fillCategoryCombo()
{
    if (m_book)
        m_book->lxToCombo2(m_combo);
}

void WallpaperBrowser::selectCategoryByTitle(const QString& title, qint32 id)
{
    const int i = m_combo.findExact(title);
    if (i < 0)
        return;
    m_combo.setCurrentIndex(i);
    chooseCategory(i);
    if (id != 0) {
        // 0 means the id is not in this category; the first wallpaper is then shown instead.
        const int p = indexOfId(id);
        if (p > 0) {
            if (!setValue(p) || p == m_value)
                positionChange();
        } else {
            setValue(1);
            positionChange();
        }
    }
}

qint32 WallpaperBrowser::currentCategory() const
{
    const int i = m_combo.currentIndex();
    return m_combo.itemData(i >= 0 ? i : 0);
}

void WallpaperBrowser::chooseCategory(int index)
{
    if (!m_book)
        return;
    const qint32 cat = m_combo.itemData(index >= 0 ? index : 0);
    m_ids.clear();
    if (cat != 0) {
        m_book->getAllNRSubID2(cat, m_ids, QStringLiteral("2"));
    } else {
        // Category id 0 stands for the whole library. getAllNRID() fills its array from index 1,
        // so the copy skips element 0, while m_ids itself starts at 0.
        ctreebook::IdArray all;
        const qint32 n = m_book->getAllNRID(all, QStringLiteral("2"));
        for (qint32 i = 1; i <= n && i < all.size(); ++i)
            m_ids << all[i];
    }
    m_value = 1;
    positionChange();
}

bool WallpaperBrowser::setValue(int v)
{
    // An empty list still admits place 1. With 25 wallpapers and the bar on 20, pageUp() asks for
    // 30, is refused here and the bar stays on 20.
    if (v < 1 || v > std::max(1, idCount()))
        return false;
    if (v == m_value)
        return true;
    m_value = v;
    positionChange();
    return true;
}

void WallpaperBrowser::positionChange()
{
    if (m_value >= 1 && m_value <= idCount())
        m_currID = m_ids[m_value - 1];
    showWallpaper();
}

int WallpaperBrowser::indexOfId(qint32 id) const
{
    const qint32 want = id == 0 ? m_currID : id;
    return int(m_ids.indexOf(want)) + 1;
}

void WallpaperBrowser::showWallpaper()
{
    if (!m_hasWallpapers || !m_book)
        return;
    // An id the library does not hold is replaced by the one nrNextId() gives, and m_currID
    // follows, so a later choice or deletion acts on the id passed to onShow.
    const qint32 id = m_book->NRexist(m_currID) ? m_currID : m_book->nrNextId(m_currID, 0);
    m_currID = id;
    if (onShow)
        onShow(id);
    status(QStringLiteral("壁纸名=") + m_book->BTByID(id) + QStringLiteral("，ID=") + QString::number(id) +
           QStringLiteral("，本类共 ") + QString::number(maximum()) + QStringLiteral(" 个壁纸。"));
}

// True means the key is handled here, even when the move was refused at an end of the list or the
// deletion was cancelled.
bool WallpaperBrowser::runKey(int qtKey)
{
    switch (qtKey) {
        case Qt::Key_Home:
            first();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            previous();
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            next();
            return true;
        case Qt::Key_End:
            last();
            return true;
        case Qt::Key_PageUp:
            pageUp();
            return true;
        case Qt::Key_PageDown:
            pageDown();
            return true;
        case Qt::Key_Delete:
            subDelete();
            return true;
        default:
            return false;
    }
}

bool WallpaperBrowser::typeId(const QString& text)
{
    const double n = coffrel::leadingNumber(text);
    // Rounds to the nearest whole number: 12.6 looks up id 13, while 0.4 becomes 0 and is refused.
    const qint32 id = qint32(std::nearbyint(n));
    if (!m_book || id == 0 || !m_book->NRexist(id))
        return false;
    // m_value and m_ids stay as they are, so the next arrow key moves from the bar's old place.
    m_currID = id;
    showWallpaper();
    return true;
}

bool WallpaperBrowser::subDelete()
{
    if (!m_book)
        return false;
    const qint32 id = m_currID;
    if (!coffrel::Dialogs::askYesNo(QStringLiteral("删除当前墙纸吗(id=") + QString::number(id) + QStringLiteral(")？"),
                                    QStringLiteral("提示"))) {
        status(QStringLiteral("删除已经被取消。"));
        return false;
    }
    if (!m_book->deleteRecPid(id)) {
        status(QStringLiteral("墙纸 ") + QString::number(id) + QStringLiteral(" 删除失败。"));
        return false;
    }
    // Taken while the id is still in the list. For ids 5, 8, 9, deleting 8 gives p = 2 and 9 is
    // shown; deleting 9 gives p = 3, clamped to 2, and 8 is shown. An id typed from another
    // category gives p = 0, and the bar's own place is used.
    const int p = indexOfId(id);
    removeId(id);
    if (m_wpid == id)
        m_wpid = 0;  // the choice named a wallpaper that is gone
    skinPictureCount = m_book->countNR(QString());
    // The wallpaper shown is the one that took the deleted one's place (the one before it at the end).
    if (idCount() > 0) {
        m_value = std::clamp(p > 0 ? p : m_value, 1, idCount());
        m_currID = m_ids[m_value - 1];
        showWallpaper();
    } else {
        m_value = 1;
        m_currID = 0;
        if (onShow)
            onShow(0);
    }
    // Written last, since showWallpaper() has just put its own text on the status line.
    status(QStringLiteral("墙纸 ") + QString::number(id) + QStringLiteral(" 删除成功。"));
    return true;
}

void WallpaperBrowser::removeId(qint32 id)
{
    const int p = indexOfId(id);
    if (p == 0)
        return;
    m_ids.removeAt(p - 1);
    if (m_value > std::max(1, idCount()))
        m_value = std::max(1, idCount());
}

qint32 WallpaperBrowser::addFolder(const QString& folder)
{
    if (!m_book || folder.isEmpty())
        return 0;
    const qint32 n = importPictureFolder(*m_book, folder, 1,
                                         [this](const QString& f) { status(QStringLiteral("正在导入文件: ") + f); });
    skinPictureCount = m_book->countNR(QString());
    status(QStringLiteral("共添加了 ") + QString::number(n) + QStringLiteral("副壁纸到壁纸库中。"));
    // The combo is refilled before the selection, which looks the new category up by its title
    // there.
    fillCategoryCombo();
    // Cleaning drops a trailing slash, with which fileName() would be empty: "D:/pics/" becomes
    // "D:/pics" and gives "pics".
    QString title = QDir::cleanPath(folder);
    title = QFileInfo(title).fileName();
    selectCategoryByTitle(title, 0);
    return n;
}

qint32 WallpaperBrowser::doubleClicked()
{
    m_wpid = m_currID;
    status(QStringLiteral("本图块号 ") + QString::number(m_currID) + QStringLiteral(" 已发送。"));
    return m_currID;
}

qint32 importPictureFolder(ctreebook& book, const QString& folder, qint32 parentId,
                           const std::function<void(const QString& file)>& progress)
{
    QString dir = QDir::cleanPath(folder);
    const QFileInfo di(dir);
    if (!di.isDir())
        return 0;
    const QString title = di.fileName().isEmpty() ? dir : di.fileName();
    // The category is made before the files are listed, so a folder without pictures gets one too.
    // If it cannot be made, the sub-folders are skipped as well.
    const qint32 cat = book.insertPathBT(title, parentId);
    if (cat == 0)
        return 0;
    qint32 n = 0;
    QStringList names;
    if (clsFilePath* fp = coffrel::filePath()) {
        const qint32 count = fp->AllFilesByGS(dir, names, 2, true);
        fp->sortfnamesByStr(names, count);
        // The names start at index 1; the size test keeps the loop inside the list whatever count
        // says.
        for (qint32 i = 1; i <= count && i < names.size(); ++i) {
            if (book.insertOrUpdateFile(cat, names[i]) != 0) {
                ++n;
                if (progress)
                    progress(names[i]);
            }
        }
    }
    // Leaving out links also keeps the recursion from going round in a circle.
    const QFileInfoList subs = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& s : subs)
        n += importPictureFolder(book, s.filePath(), cat, progress);
    return n;
}

namespace {
// clang-format off
const Modmenus::MenuRow wallpaperRows[] = {
    {1, "浏览定位", ""},
    {2, "前一个\tLeft Arrow", "前一个"},
    {2, "后一个\tRight Arrow", "后一个"},
    {2, "第一个\tHome", "第一个"},
    {2, "最后一个\tEnd", "最后一个"},
    {2, "前一页\tPage Up", "前一页"},
    {2, "后一页\tPage Down", "后一页"},
    {1, "-", ""},
    {1, "缩略图\tCtrl+P", "缩略图", Modmenus::RowHighlight},
    {1, "添加新壁纸\tCtrl+A", "添加新壁纸"},
    {1, "删除当前壁纸\tCtrl+D", "删除当前壁纸"},
    {1, "返回选定壁纸\tCtrl+O", "返回选定壁纸"},
    {1, "取消\tCtrl+C", "取消"},
};
// clang-format on
}  // namespace

QString buildWallpaperMenu(cPopupMenu6* menu, const QString& setName)
{
    if (!menu)
        return {};
    // Cleared first, so building again does not add the rows to those already there.
    menu->clearMenu();
    if (Modmenus::addMenuRows(menu, 0, wallpaperRows) == 0)
        return {};
    if (!menu->storeMenuSet(setName))
        return {};
    return setName;
}

}  // namespace coffrel::pictures
