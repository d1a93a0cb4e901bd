/*
 * Builds the row lists that batch operations work from, for files and folders on disk and for
 * entries and categories of a ctreebook collection; it only reads, and renames or moves nothing
 * itself. Callers hand in a DiskItems or LibraryItems list, to which the functions append rows,
 * mostly returning how many they added. Small helpers read one folder or category, and the public
 * functions recurse over them when subfolders or subcategories are wanted. Rows of the preview
 * functions also carry the new name or destination and, for renames, a problem text when the new
 * name is refused. A category id of 0 stands for no category and yields no rows.
 */
#include "batch/BatchItems.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "batch/BatchNames.h"
#include "common/FileOps.h"
#include "common/clsFilePath.h"
#include "library/DaoEngine.h"
#include "library/ctreebook.h"

namespace coffrel::batch {

clsFilePath& fileUtility()
{
    return *coffrel::filePath();
}

namespace {
// Reads of one collection in one read transaction: SQLite then takes its file lock once instead of once per
// statement (10,000 titles read in about 1/10 of the time).
class ReadScope {
public:
    // Without an open database m_t stays empty, and the reads that follow simply run outside a
    // transaction.
    explicit ReadScope(ctreebook& book)
    {
        if (book.myDB())
            m_t.emplace(book.myDB(), coffrel::dao::Transaction::Read);
    }
    // The transaction lasts as long as the object, so a function declares its ReadScope before its
    // first read and keeps it until it returns. A transaction that did not start properly is not
    // committed.
    ~ReadScope()
    {
        if (m_t && m_t->ok())
            m_t->commit();
    }

private:
    std::optional<coffrel::dao::Transaction> m_t;
};

// The id arrays are filled from index 1 and slot 0 is not an id: with n = 3 the ids are a[1], a[2]
// and a[3]. The size test keeps the loop inside the array if the count is larger than what it
// holds.
QList<qint32> idsOf(const ctreebook::IdArray& a, qint32 n)
{
    QList<qint32> out;
    out.reserve(n);
    for (qint32 i = 1; i <= n && i < a.size(); ++i)
        out << a[i];
    return out;
}

// The filter "*" is turned into an empty one before the query, so both spellings ask for the same
// entries.
QList<qint32> entriesIn(ctreebook& book, qint32 category, const QString& filter)
{
    ctreebook::IdArray a;
    const qint32 n = book.getNRSubID(category, a, filter == QLatin1String("*") ? QString() : filter);
    return idsOf(a, n);
}

QList<qint32> categoriesIn(ctreebook& book, qint32 category)
{
    ctreebook::IdArray a;
    const qint32 n = book.getLXSubID(category, a);
    return idsOf(a, n);
}

// The entries of a collection with their fields, each category's read by one listing.
void walkEntries(ctreebook& book, qint32 category, const QString& filter, bool withSubs,
                 QList<ctreebook::EntryFields>& out)
{
    // A category's own entries come before those of its subcategories, and each subcategory is
    // finished with its whole subtree before the next one starts.
    out << book.entryFieldsIn(category, filter == QLatin1String("*") ? QString() : filter);
    if (!withSubs)
        return;
    for (qint32 sub : categoriesIn(book, category))
        walkEntries(book, sub, filter, withSubs, out);
}

// Callers hold the ReadScope, not this function, so that the listing of the whole subtree falls
// into a single transaction.
QList<ctreebook::EntryFields> entriesOf(ctreebook& book, qint32 category, const QString& filter, bool withSubs)
{
    QList<ctreebook::EntryFields> out;
    if (category != 0)
        walkEntries(book, category, filter, withSubs, out);
    return out;
}

// "/a/b//" becomes "/a/b", while "/" stays as it is because the last character is never removed.
// An empty path stays empty, which callers test for as "no folder given".
QString noTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The files of the folder as the file utility lists them (clsFilePath::getAllFnameInPath: files and links to
// files, no names starting with "."; the filter a name pattern "*.<filter>" of any letter case), read by one
// walk of the folder's entries with the types it gives: a file is looked at only when it is a link or of no
// given type. In the same order before the natural-order sort (names ignoring case), so the sort gives what it
// gave. 10,000 names (bench/batch_rename.cpp): the listing (QDir's, a file information an entry) took about
// 35 ms of the 260 ms renumbering, now about 10 ms; the natural-order sort after it takes some 20 ms.
QStringList filesDirectlyIn(const QString& folderIn, const QString& filterIn)
{
    clsFilePath& fp = fileUtility();
    QString folder = fp.justPath(folderIn);
    // For a path directly under the root the folder part may come back empty; the root is then put
    // back, so that "/" can be listed and is not taken for a missing folder.
    if (folder.isEmpty() && folderIn.startsWith(QLatin1Char('/')))
        folder = QStringLiteral("/");
    if (folder.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    // lstat does not follow links, so a folder path that is itself a symbolic link gives no files,
    // just like a missing folder or a plain file.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const QString filter = filterIn == QLatin1String("*") ? QString() : filterIn;
    QString pattern = filter.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + filter;
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    // A plain ASCII extension compares as the pattern does; anything else goes through the pattern itself.
    const QString suffix = pattern.mid(1);
    // The filter "jpg" gives the pattern "*.jpg" and the suffix ".jpg", which a simple end-of-name
    // comparison can test. With no filter the suffix is empty and every name ends with it. A
    // filter such as "jp?" holds a wildcard and needs the regular expression.
    bool plainSuffix = pattern.startsWith(QLatin1Char('*'));
    for (QChar c : suffix)
        plainSuffix = plainSuffix && c.unicode() < 128 && c != QLatin1Char('*') && c != QLatin1Char('?') &&
                      c != QLatin1Char('[') && c != QLatin1Char('\\');
    const QRegularExpression re =
        plainSuffix ? QRegularExpression() : QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    DIR* d = ::opendir(native.constData());
    if (!d)
        return {};
    // This descriptor belongs to d and is closed by closedir, so it must not be closed separately.
    // It lets fstatat look up an entry by its bare name without building the full path.
    const int dfd = ::dirfd(d);
    std::vector<std::pair<QString, QString>> names;  // each name in lower case, and as it is
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;  // "." and "..", and the names the listing leaves out
        bool file = e->d_type == DT_REG;
        // Some file systems report no type, and a link's own type says nothing about its target,
        // so both cases need a stat call.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat fs {};
            // Flag 0 makes fstatat follow links: a link to a regular file counts as a file, while
            // a link to a folder or a broken link is left out.
            file = ::fstatat(dfd, e->d_name, &fs, 0) == 0 && S_ISREG(fs.st_mode);
        }
        if (!file)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (plainSuffix ? !name.endsWith(suffix, Qt::CaseInsensitive) : !re.match(name).hasMatch())
            continue;
        names.emplace_back(name.toLower(), name);
    }
    ::closedir(d);
    if (names.empty())
        return {};
    // Pairs compare by the lower-case name first and by the real name on a tie, so "B.txt" and
    // "b.txt" always come in the same order, whatever order readdir gave.
    std::sort(names.begin(), names.end());
    // For the root the prefix is just "/", which keeps paths from starting with two slashes.
    const QString prefix = (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/');
    QStringList paths;
    paths.reserve(qsizetype(names.size()) + 1);
    // The sort works on a list counted from 1, so an empty string fills slot 0. The count passed
    // to it leaves this filler out, and the filler is removed again after sorting.
    paths.append(QString());
    for (const auto& n : names)
        paths.append(prefix + n.second);
    fp.sortfnamesByStr(paths, qint32(names.size()));
    paths.removeFirst();
    return paths;
}

QStringList foldersDirectlyIn(const QString& folder)
{
    QStringList names;
    const qint32 n = fileUtility().getAllPathInPath(folder, names, true);
    // The names returned also start at index 1, hence the copy of n items from there. A count of
    // zero or below gives an empty list.
    return n > 0 ? names.mid(1, n) : QStringList();
}

// The extension is put in lower case here, so a rename of the title also changes "JPG" to "jpg".
QString diskPath(const FileNameParts& p, const QString& title)
{
    return joinFileName(p.folder, title, p.ext.toLower());
}

// A rename of path to the name newName in its own folder, refused in advance when newName is no single name or
// would hide the file.
void appendRename(DiskItems& items, const QString& path, const QString& folder, const QString& newName)
{
    QString problem = coffrel::fileops::newNameProblem(newName);
    if (problem.isEmpty())
        problem = hidingNameProblem(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), newName);
    items.append({path, folder + newName, {}, problem});
}
}  // namespace

namespace {
// Fills the row from fields the listing has already read, so no further query per entry is needed.
// addLibraryItem is the counterpart for when only the id is known, and looks up each value by that
// id.
void appendItem(LibraryItems& items, const ctreebook::EntryFields& f, const QString& newValue = {})
{
    LibraryItem it;
    it.id = f.id;
    it.parentId = f.pid;
    it.name = f.title;
    it.size = f.size;
    it.newValue = newValue;
    it.type = f.gs;
    items.append(std::move(it));
}
}  // namespace

void addLibraryItem(ctreebook& book, LibraryItems& items, qint32 id, const QString& newValue, const QString& target,
                    const QString& type)
{
    LibraryItem it;
    it.id = id;
    it.parentId = book.pidByID(id);
    it.name = book.BTByID(id);
    it.size = book.sizeByid(id);
    it.newValue = newValue;
    it.target = target;
    // An empty type means the stored one is to be used; a given type replaces it in the row only.
    it.type = type.isEmpty() ? book.gsByid(id) : type;
    items.append(it);
}

QList<qint32> entryIds(ctreebook& book, qint32 category, const QString& filter, bool withSubs)
{
    ReadScope reads(book);
    QList<qint32> out;
    for (const ctreebook::EntryFields& f : entriesOf(book, category, filter, withSubs))
        out << f.id;
    return out;
}

qint32 collectEntries(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter, bool withSubs)
{
    ReadScope reads(book);
    const QList<ctreebook::EntryFields> entries = entriesOf(book, category, filter, withSubs);
    // Rows already in the list are kept and the new ones follow them, so the space is reserved for
    // both.
    items.reserve(items.count() + entries.size());
    for (const ctreebook::EntryFields& f : entries)
        appendItem(items, f);
    return qint32(entries.size());
}

qint32 collectCategories(ctreebook& book, LibraryItems& items, qint32 category, bool withSubs)
{
    if (category == 0)
        return 0;
    const QList<qint32> subs = categoriesIn(book, category);
    // The direct subcategories are added first and their descendants after that. If A holds B and
    // C, and B holds D, the rows are B, C, D: two from this loop, one from the call for B, and 3
    // is returned.
    for (qint32 id : subs)
        addLibraryItem(book, items, id);
    qint32 n = qint32(subs.size());
    if (withSubs)
        for (qint32 id : subs)
            n += collectCategories(book, items, id, true);
    return n;
}

// Returns an empty string when the folder can be used, otherwise the message to show.
QString folderProblem(const QString& folder)
{
    const QFileInfo fi(folder);
    if (!fi.isDir())
        return folder + QStringLiteral(" 目录不存在。");
    // On Unix, read permission allows listing the names and execute permission allows reaching the
    // entries behind them, so a folder walk needs both.
    if (!fi.isReadable() || !fi.isExecutable())
        return QStringLiteral("无法读取目录 ") + folder;
    return {};
}

// The folder's own files come first in their sorted order, followed by each subfolder's files, so
// the list as a whole is sorted per folder and not across folders.
QStringList filesOf(const QString& folder, const QString& filter, bool withSubs)
{
    const QString f = noTrailingSlash(folder);
    if (f.isEmpty())
        return {};
    QStringList out = filesDirectlyIn(f, filter);
    if (withSubs)
        for (const QString& sub : foldersDirectlyIn(f))
            out << filesOf(sub, filter, true);
    return out;
}

qint32 collectFiles(DiskItems& items, const QString& folder, const QString& filter, bool withSubs)
{
    const QStringList files = filesOf(folder, filter, withSubs);
    for (const QString& f : files)
        items.append({f, {}, {}, {}});
    return qint32(files.size());
}

qint32 collectFolders(DiskItems& items, const QString& folder, bool withSubs)
{
    // The empty result must be caught here, before an empty path goes on to the folder listing.
    const QString f = noTrailingSlash(folder);
    if (f.isEmpty())
        return 0;
    const QStringList subs = foldersDirectlyIn(f);
    for (const QString& s : subs)
        items.append({s, {}, {}, {}});
    qint32 n = qint32(subs.size());
    if (withSubs)
        for (const QString& s : subs)
            n += collectFolders(items, s, true);
    return n;
}

qint32 previewLibraryTitles(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter, bool withSubs,
                            const TitleRule& rule)
{
    ReadScope reads(book);
    qint32 n = 0;
    // The titles the rule looks at are those the rows then show.
    const QList<ctreebook::EntryFields> entries = entriesOf(book, category, filter, withSubs);
    items.reserve(items.count() + entries.size());
    for (const ctreebook::EntryFields& f : entries) {
        const std::optional<QString> t = rule(f.title);
        // The rule may return nothing to leave an entry alone. An empty or unchanged title also
        // gives no row, so the count returned is that of changed titles and not of entries looked
        // at.
        if (!t || t->isEmpty() || *t == f.title)
            continue;
        appendItem(items, f, *t);
        // The list is counted from 1, so at(count()) is the row just appended. The row is kept
        // even when the title is refused, with the reason in it.
        items.at(items.count())->problem = coffrel::fileops::newTitleProblem(*t);
        ++n;
    }
    return n;
}

qint32 previewDiskNames(DiskItems& items, const QStringList& paths, const TitleRule& rule)
{
    qint32 n = 0;
    for (const QString& path : paths) {
        const FileNameParts p = splitFileName(path);
        const std::optional<QString> t = rule(p.title);
        if (!t || t->isEmpty())
            continue;
        const QString to = diskPath(p, *t);
        // The full paths are compared, not the titles: if the rule returns the title "a" unchanged
        // for "a.JPG", the target is "a.jpg" and a row is still added.
        if (to == path)
            continue;
        // p.folder still has its closing slash, so cutting its length off the target leaves the
        // bare new name that appendRename checks and then joins to the folder again.
        appendRename(items, path, p.folder, to.mid(p.folder.size()));
        ++n;
    }
    return n;
}

// The extension is used just as given, without the lower-casing done for title changes. Files that
// already have it are passed over.
qint32 previewDiskExtension(DiskItems& items, const QStringList& paths, const QString& newExt)
{
    qint32 n = 0;
    for (const QString& path : paths) {
        const FileNameParts p = splitFileName(path);
        const QString to = joinFileName(p.folder, p.title, newExt);
        if (to == path)
            continue;
        appendRename(items, path, p.folder, to.mid(p.folder.size()));
        ++n;
    }
    return n;
}

qint32 previewFolderRename(DiskItems& items, const QString& folder, const QString& find, const QString& rep,
                           bool withSubs)
{
    const QString f = noTrailingSlash(folder.trimmed());
    if (f.isEmpty())
        return 0;
    const QStringList subs = foldersDirectlyIn(f);
    qint32 n = 0;
    for (const QString& s : subs) {
        const QString name = QFileInfo(s).fileName();
        const QString newName = replaceInName(name, find, rep);
        // This inner folder hides the parameter of the same name and ends in one slash, also when
        // f is the root.
        const QString folder = f == QLatin1String("/") ? f : f + QLatin1Char('/');
        if (folder + newName != s && !newName.isEmpty()) {
            appendRename(items, s, folder, newName);
            ++n;
        }
    }
    // Subfolders are visited after the rows of this level, and their paths still hold the old
    // parent names: "/a/b" to "/a/c" comes before "/a/b/d" to "/a/b/e". A row's path is valid only
    // while the folders above it are not yet renamed, which holds when the rows are carried out
    // from last to first.
    if (withSubs)
        for (const QString& s : subs)
            n += previewFolderRename(items, s, find, rep, true);
    return n;
}

qint32 previewCategoryRename(ctreebook& book, LibraryItems& items, qint32 category, const QString& find,
                             const QString& rep, bool withSubs)
{
    if (category == 0)
        return 0;
    const QList<qint32> subs = categoriesIn(book, category);
    qint32 n = 0;
    for (qint32 id : subs) {
        const QString title = book.BTByID(id);
        const QString t = replaceInName(title, find, rep);
        // Unlike a folder name, a category title may become empty, so an empty result still gives
        // a row and merely skips the title check below. Rows go by id, so renaming a parent does
        // not upset those of its subcategories.
        if (t != title) {
            addLibraryItem(book, items, id, t);
            if (!t.isEmpty())  // an empty category title is allowed
                items.at(items.count())->problem = coffrel::fileops::newTitleProblem(t);
            ++n;
        }
    }
    if (withSubs)
        for (qint32 id : subs)
            n += previewCategoryRename(book, items, id, find, rep, true);
    return n;
}

qint32 previewPrefixMovesDisk(DiskItems& items, const QString& folder, const QString& filter)
{
    const QString f = noTrailingSlash(folder.trimmed());
    if (f.isEmpty())
        return 0;
    const QStringList files = filesDirectlyIn(f, filter);
    for (const QString& path : files) {
        const FileNameParts p = splitFileName(path);
        // The key names the destination subfolder. With the trailing digits removed, "Photo12.jpg"
        // gives "photo" and the target "photo/Photo12.jpg" beside the original, the file name
        // itself being unchanged. A title like "index3" gives "index" and stays where it is.
        const QString key = stripTrailingDigits(p.title).toLower();
        if (key == QLatin1String("index"))
            continue;
        items.append({path, p.folder + key + QLatin1Char('/') + QFileInfo(path).fileName(), key, {}});
    }
    // This is the number of files listed, including the "index" ones that got no row; the rows
    // added can be fewer.
    return qint32(files.size());
}

qint32 previewPrefixMovesLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& filter)
{
    ReadScope reads(book);
    if (category == 0)
        return 0;
    const QList<qint32> ids = entriesIn(book, category, filter);
    for (qint32 id : ids) {
        const QString title = book.BTByID(id);
        const QString key = stripTrailingDigits(title).toLower();
        if (key == QLatin1String("index"))
            continue;
        // The title goes in unchanged as the new value, and the key is stored as the target. As on
        // disk, the count returned covers the skipped "index" entries too.
        addLibraryItem(book, items, id, title, key);
    }
    return qint32(ids.size());
}

qint32 collectSameNameDisk(DiskItems& items, const QString& folder, const QString& name)
{
    const QString f = noTrailingSlash(folder.trimmed());
    if (f.isEmpty() || name.trimmed().isEmpty())
        return 0;
    qint32 n = 0;
    const QString path = f + QLatin1Char('/') + name.trimmed();
    // The path is tested directly instead of through the listing, so a name starting with "." can
    // be found here although filesDirectlyIn leaves such names out. Each folder gives at most one
    // row.
    if (QFileInfo(path).isFile()) {
        items.append({path, {}, {}, {}});
        ++n;
    }
    for (const QString& sub : foldersDirectlyIn(f))
        n += collectSameNameDisk(items, sub, name);
    return n;
}

qint32 collectSameNameLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& name)
{
    if (category == 0 || name.trimmed().isEmpty())
        return 0;
    const FileNameParts p = splitFileName(name.trimmed());
    const QString ext = p.ext.toLower();
    qint32 n = 0;
    for (qint32 id : entriesIn(book, category, QStringLiteral("*"))) {
        // The title must match exactly, while the type is compared ignoring case. A name without
        // an extension matches an entry of any type.
        if (book.BTByID(id) == p.title && (ext.isEmpty() || book.gsByid(id).toLower() == ext)) {
            addLibraryItem(book, items, id, p.title, {}, ext);
            ++n;
            // One match per category is enough; the search then goes on in the subcategories.
            break;
        }
    }
    for (qint32 sub : categoriesIn(book, category))
        n += collectSameNameLibrary(book, items, sub, name);
    return n;
}

namespace {
void gatherDisk(DiskItems& items, const QString& folder, const QString& target, const QString& filter,
                qint32 maxCount, QStringList& planned, qint32& n)
{
    const QStringList files = filesDirectlyIn(folder, filter);
    // The limit counts only files directly in this folder that pass the filter. With maxCount 5, a
    // folder of 6 such files gives no rows, but its subfolders are still looked at below.
    if (files.size() <= maxCount) {
        for (const QString& path : files) {
            // Files already in the target folder need no move. The comparison works because the
            // caller has removed the target's trailing slash.
            if (noTrailingSlash(QFileInfo(path).absolutePath()) == target)
                continue;
            QString to = target + QLatin1Char('/') + QFileInfo(path).fileName();
            // Nothing has been moved yet, so the disk alone cannot show that two files from
            // different folders are heading for the same name; planned holds the targets given out
            // so far.
            if (QFileInfo::exists(to) || planned.contains(to)) {
                const FileNameParts p = splitFileName(to);
                for (int k = 1; k < 10000; ++k) {
                    // The number is padded to two digits: if the title "a" is taken, "a01" is
                    // tried, then "a02", and after "a99" comes "a100". The first name neither on
                    // disk nor planned is used.
                    const QString cand = joinFileName(p.folder, p.title + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), p.ext);
                    if (!QFileInfo::exists(cand) && !planned.contains(cand)) {
                        to = cand;
                        break;
                    }
                }
            }
            planned << to;
            items.append({path, to, {}, {}});
            ++n;
        }
    }
    for (const QString& sub : foldersDirectlyIn(folder))
        gatherDisk(items, sub, target, filter, maxCount, planned, n);
}

void gatherLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& targetText, qint32 targetId,
                   const QString& filter, qint32 maxCount, bool withSubs, qint32& n)
{
    const QList<qint32> ids = entriesIn(book, category, filter);
    // As on disk, a category with more entries than maxCount is passed over as a whole, but its
    // subcategories are still examined when withSubs is set.
    if (ids.size() <= maxCount)
        for (qint32 id : ids) {
            // The new value is readable text, the target's name and the entry's title, while the
            // target category itself is passed on as its id in decimal digits.
            addLibraryItem(book, items, id, targetText + QLatin1Char('/') + book.BTByID(id), QString::number(targetId));
            ++n;
        }
    if (withSubs)
        for (qint32 sub : categoriesIn(book, category))
            gatherLibrary(book, items, sub, targetText, targetId, filter, maxCount, withSubs, n);
}
}  // namespace

qint32 collectSmallFolderMovesDisk(DiskItems& items, const QString& folder, const QString& target,
                                   const QString& filter, qint32 maxCount)
{
    const QString f = noTrailingSlash(folder.trimmed());
    const QString t = noTrailingSlash(target.trimmed());
    if (f.isEmpty() || t.isEmpty())
        return 0;
    // One planned list serves the whole walk, so targets stay distinct across subfolders. It
    // starts empty on each call and knows nothing of rows that an earlier call put into items.
    QStringList planned;
    qint32 n = 0;
    gatherDisk(items, f, t, filter, maxCount, planned, n);
    return n;
}

qint32 collectSmallFolderMovesLibrary(ctreebook& book, LibraryItems& items, qint32 category, const QString& targetText,
                                      qint32 targetId, const QString& filter, qint32 maxCount, bool withSubs)
{
    // Both ids must be set, since without a target category there is nowhere to move the entries.
    if (category == 0 || targetId == 0)
        return 0;
    qint32 n = 0;
    gatherLibrary(book, items, category, targetText, targetId, filter, maxCount, withSubs, n);
    return n;
}

}  // namespace coffrel::batch
