/*
 * Feeds a picture browser from one of two places through the same sequence: types() builds the
 * choices, typeIndexOf() finds one by name, choose() fills the id or path list for it, and
 * readAt() takes an item from that list and remembers it as current. Positions are 1-based for
 * callers and lowered by one only where a list is indexed, which leaves 0 free to mean "not in the
 * list". The folder helpers normalise paths to forward slashes, because later lookups compare them
 * as plain text.
 */
#include "pictures/BrowserSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/ClsGSType.h"
#include "common/ComboItems.h"
#include "common/FileOps.h"
#include "common/mPrettySort.h"
#include "library/ctreebook.h"

namespace coffrel::pictures {

namespace {

const QString allItems = QStringLiteral("全部内容");

// The bounds passed on are the first and last index, so an empty list would give a last index of
// -1; the size test keeps that case out.
void naturalSort(QStringList& list)
{
    if (list.size() > 1)
        mPrettySort::prettySort(list, 0, list.size() - 1, false, true);
}

void walkFolders(const QString& folder, QStringList& out, int depth)
{
    // The folder goes in before its children, so the root is at index 0. The depth test follows
    // the append: a folder at depth 65 is still listed, but nothing below it is.
    out << folder;
    if (depth > 64)
        return;
    // Leaving out symbolic links keeps a link to a parent folder from sending the recursion round
    // in circles.
    QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    naturalSort(subs);
    for (const QString& s : subs)
        walkFolders(folder + QLatin1Char('/') + s, out, depth + 1);
}

}  // namespace

QStringList folderPictureFiles(const QString& folder)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    const ClsGSType& kinds = fileKinds();
    QDir dir(folder);
    // Listed paths are absolute even for a relative folder, so positionOfFile() matches a file
    // only by its absolute path.
    const QString base = dir.absolutePath() + QLatin1Char('/');
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // Skips names without a dot and names whose only dot comes first: ".jpg" has its dot at 0,
        // while "a.b.JPG" is tested as "jpg".
        if (dot <= 0)
            continue;
        if (kinds.isJpgLiked(name.mid(dot + 1).toLower()))
            out << base + name;
    }
    naturalSort(out);
    return out;
}

QStringList folderAndSubfolders(const QString& root)
{
    QStringList out;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return out;
    QString r = QDir::fromNativeSeparators(root);
    // "/pics//" becomes "/pics", and the size test spares a lone "/".
    // FolderPictures::typeIndexOf() trims names the same way, so the two texts can be equal.
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    walkFolders(r, out, 0);
    return out;
}

// ---- the library's pictures ----------------------------------------------------------------------------

LibraryPictures::LibraryPictures(ctreebook* book, PasswordCheck check) : m_book(book), m_check(std::move(check)) {}

QList<TypeItem> LibraryPictures::types()
{
    QList<TypeItem> out;
    if (!m_book)
        return out;
    // Every category but the root, then the whole library. A library whose entries all lie under the root has
    // no category, and still has its "全部内容".
    ComboList list;
    m_book->lxToCombo2(list);
    for (int i = 0; i < list.count(); ++i)
        if (list.itemData(i) != 0)
            out << TypeItem{list.itemText(i), list.itemData(i)};
    out << TypeItem{allItems, 0};
    return out;
}

int LibraryPictures::typeIndexOf(const QList<TypeItem>& types, const QString& name) const
{
    for (int i = 0; i < types.size(); ++i)
        if (types[i].text == name)
            return i;
    return -1;
}

bool LibraryPictures::choose(const TypeItem& type)
{
    if (!m_book)
        return false;
    const bool all = type.id == 0;
    // Id 0 only marks the whole-library item; the password check knows the library as id 1.
    const qint32 id = all ? 1 : type.id;
    const QString prompt = all ? QStringLiteral("请输入图库<") + QFileInfo(m_book->myDBName()).fileName() +
                                     QStringLiteral(">口令: ")
                               : QStringLiteral("请输入类型<") + type.text + QStringLiteral(">口令: ");
    // A refusal returns before anything is reset, so the former list and error text both survive
    // it.
    if (m_check && !m_check(m_book, id, prompt))
        return false;
    m_error.clear();
    m_book->clearError();
    QList<qint32> ids;
    if (!all) {
        m_book->getAllNRSubID2(type.id, ids, QStringLiteral("2"));
    } else {
        ctreebook::IdArray arr;
        const qint32 n = m_book->getAllNRID(arr, QStringLiteral("2"));
        ids.reserve(n);
        // The array is filled from index 1: with n = 3 the ids are at 1, 2 and 3. The size test
        // stops the loop if the count exceeds the array.
        for (qint32 i = 1; i <= n && i < arr.size(); ++i)
            ids << arr[i];
    }
    m_error = m_book->lastError();
    m_ids = ids;
    return true;
}

qint32 LibraryPictures::positionOfId(qint32 id) const
{
    const qsizetype i = m_ids.indexOf(id);
    return i < 0 ? 0 : qint32(i + 1);
}

bool LibraryPictures::readAt(qint32 n, PictureRead& out)
{
    if (n < 1 || n > count() || !m_book)
        return false;
    // Set before reading, so a picture that fails to load is still the current one and the browser
    // can step on from it.
    m_current = m_ids[n - 1];
    out = PictureRead{};
    out.title = m_book->BTByID(m_current);
    // A media entry is first restored to a file, whose suffix gives the format; for other entries
    // the bytes and the format come from the book.
    if (m_book->bookISAMedia(m_current)) {
        const QString path = m_book->restoreAMedia(m_current, false);
        if (path.isEmpty())
            return false;
        if (!fileops::readPictureFile(path, out.bytes))
            return false;
        out.kind = QFileInfo(path).suffix().toLower();
    } else {
        m_book->getNR(m_current, out.bytes);
        out.kind = m_book->gsByid(m_current).toLower();
    }
    return !out.bytes.isEmpty();
}

QString LibraryPictures::titleAt(qint32 n) const
{
    return n >= 1 && n <= count() && m_book ? m_book->BTByID(m_ids[n - 1]) : QString();
}

// ---- the folder's pictures -----------------------------------------------------------------------------

FolderPictures::FolderPictures(const QString& root) : m_root(root) {}

QList<TypeItem> FolderPictures::types()
{
    QList<TypeItem> out;
    for (const QString& f : folderAndSubfolders(m_root))
        out << TypeItem{f, 0};
    return out;
}

int FolderPictures::typeIndexOf(const QList<TypeItem>& types, const QString& name) const
{
    QString n = QDir::fromNativeSeparators(name);
    while (n.size() > 1 && n.endsWith(QLatin1Char('/')))
        n.chop(1);
    for (int i = 0; i < types.size(); ++i)
        if (types[i].text.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool FolderPictures::choose(const TypeItem& type)
{
    m_error.clear();
    const QFileInfo dir(type.text);
    if (!dir.isDir() || !dir.isReadable() || !dir.isExecutable()) {
        m_files.clear();
        m_error = QStringLiteral("目录不存在或不能读取：") + type.text;
        // True although nothing was read: false is kept for a refused type, and here the list is
        // emptied and m_error tells why.
        return true;
    }
    m_files = folderPictureFiles(type.text);
    return true;
}

qint32 FolderPictures::positionOfFile(const QString& file) const
{
    if (file.isEmpty())
        return 0;
    const QString f = QDir::fromNativeSeparators(file);
    for (qsizetype i = 0; i < m_files.size(); ++i)
        if (m_files[i].compare(f, Qt::CaseInsensitive) == 0)
            return qint32(i + 1);
    return 0;
}

bool FolderPictures::readAt(qint32 n, PictureRead& out)
{
    if (n < 1 || n > count())
        return false;
    m_current = m_files[n - 1];
    out = PictureRead{};
    out.title = QFileInfo(m_current).fileName();
    out.kind = QFileInfo(m_current).suffix().toLower();
    // Only a regular file of a picture's size: a name ending in ".jpg" may be a FIFO, a device or 8 GB.
    if (!fileops::readPictureFile(m_current, out.bytes))
        return false;
    return !out.bytes.isEmpty();
}

QString FolderPictures::titleAt(qint32 n) const
{
    return n >= 1 && n <= count() ? QFileInfo(m_files[n - 1]).fileName() : QString();
}

}  // namespace coffrel::pictures
