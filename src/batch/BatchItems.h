#pragma once
// The items a batch window collects (BatchItem) and the collectors and previews that fill them.
//
// A window's item array is shared by its tabs and replaced by every collection. Each replacement takes a new
// generation number, and a table row names its item by (generation, index): a row filled before the last
// collection is stale and the executor refuses it, so it can never act on another tab's items.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ctreebook;
class clsFilePath;

namespace coffrel::batch {

struct LibraryItem {
    QString name;  // the entry's or category's title
    qint32 id = 0;
    qint32 size = 0;
    QString newValue;
    QString target;
    QString type;
    qint32 parentId = 0;
    // Why the new title cannot be a file name (coffrel::fileops::newTitleProblem), empty when it can: the row
    // shows it and the executor refuses the row.
    QString problem;
};

struct DiskItem {
    QString name;  // full path
    QString newValue;
    QString target;
    // Why the new name cannot be given (coffrel::fileops::newNameProblem), empty when it can: the row shows it and
    // the executor refuses the row. newValue then holds the refused name after the folder, as typed.
    QString problem;
};

template <class Item>
class ItemArray {
public:
    // Empties the array and starts a new generation: rows of earlier collections no longer match.
    void clear()
    {
        m_items.clear();
        ++m_generation;
    }
    quint64 generation() const { return m_generation; }
    qint32 count() const { return qint32(m_items.size()); }
    // index is 1-based, as a row's tag holds it; nullptr outside the array.
    const Item* at(qint32 index) const { return index >= 1 && index <= count() ? &m_items[index - 1] : nullptr; }
    Item* at(qint32 index) { return index >= 1 && index <= count() ? &m_items[index - 1] : nullptr; }
    void append(const Item& item) { m_items.append(item); }
    void append(Item&& item) { m_items.append(std::move(item)); }
    // Room for n items in all: a collection of thousands grows once instead of copying its items at each step.
    void reserve(qsizetype n) { m_items.reserve(n); }
    const QList<Item>& all() const { return m_items; }

private:
    QList<Item> m_items;
    quint64 m_generation = 1;
};

using LibraryItems = ItemArray<LibraryItem>;
using DiskItems = ItemArray<DiskItem>;

// The file utility of the batch tools: the program's one (coffrel::filePath()).
clsFilePath& fileUtility();

// ---- Library collectors ------------------------------------------------------------------------------------
// Appends one item with the entry's fields; type from the argument when not empty, else the entry's format.
void addLibraryItem(ctreebook& book, LibraryItems& items, qint32 id, const QString& newValue = {},
                    const QString& target = {}, const QString& type = {});
// The entries of the category passing the type filter (already normalized; "*" every entry), ascending id,
// then with subs each sub-category depth first. Returns how many were appended.
qint32 collectEntries(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter, bool withSubs);
// The entry ids of a collection without appending (the same order).
QList<qint32> entryIds(ctreebook& book, qint32 category, const QString& filter, bool withSubs);
// The sub-categories (not the category itself), each level's before the deeper ones when withSubs.
qint32 collectCategories(ctreebook& book, LibraryItems& items, qint32 category, bool withSubs);

// ---- Disk collectors ---------------------------------------------------------------------------------------
// Why a folder cannot be listed: "<folder> 目录不存在。" when it is no folder, "无法读取目录 <folder>" when its
// entries cannot be read; empty when it can be listed.
QString folderProblem(const QString& folder);
// The files of the folder matching "*.<filter>" in natural order, then with subs each sub-folder.
QStringList filesOf(const QString& folder, const QString& filter, bool withSubs);
qint32 collectFiles(DiskItems& items, const QString& folder, const QString& filter, bool withSubs);
qint32 collectFolders(DiskItems& items, const QString& folder, bool withSubs);

// ---- Previews ----------------------------------------------------------------------------------------------
// A rule gives a title its new title, or nothing when the item is to be left out.
using TitleRule = std::function<std::optional<QString>(const QString& title)>;

// Library: every entry of the collection (as collectEntries makes it) whose rule result differs from its title
// and is not empty, as an item with that new value; a title that cannot be a file name is listed with its problem.
qint32 previewLibraryTitles(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter, bool withSubs,
                            const TitleRule& rule);
// Disk: every file whose new path (folder, new title, its own extension in lower case) differs from its path.
// The real extension is kept: "a.b.txt" keeps its title "a.b", "README" stays without a dot. A new name is one name
// in the file's own folder: one with "/", control characters, "." / ".." or over 255 bytes, or one starting with a "."
// that would hide the file, is listed with its problem and never applied (the previews below alike). "\\" is a
// character of a name like any other.
qint32 previewDiskNames(DiskItems& items, const QStringList& paths, const TitleRule& rule);
// Disk with a new extension (the format change).
qint32 previewDiskExtension(DiskItems& items, const QStringList& paths, const QString& newExt);

// Folder names below a folder replaced; parents' rows before their children's.
qint32 previewFolderRename(DiskItems& items, const QString& folder, const QString& find, const QString& rep,
                           bool withSubs);
// Category titles below a category replaced (an empty new title allowed).
qint32 previewCategoryRename(ctreebook& book, LibraryItems& items, qint32 category, const QString& find,
                             const QString& rep, bool withSubs);

// Move by name prefix: key = lower case of the title without its trailing digits; "index" left out.
qint32 previewPrefixMovesDisk(DiskItems& items, const QString& folder, const QString& filter);
qint32 previewPrefixMovesLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter);

// Same name: one path per folder (disk) / the first entry of that title and format per category (library).
qint32 collectSameNameDisk(DiskItems& items, const QString& folder, const QString& name);
qint32 collectSameNameLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& name);

// Gathering the files of small sub-folders into a target folder; a name already taken there gets the first free
// numbered name.
qint32 collectSmallFolderMovesDisk(DiskItems& items, const QString& folder, const QString& target,
                                   const QString& filter, qint32 maxCount);
qint32 collectSmallFolderMovesLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& targetText,
                                      qint32 targetId, const QString& filter, qint32 maxCount, bool withSubs);

}  // namespace coffrel::batch
