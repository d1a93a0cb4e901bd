// Search: titles, contents, pinyin initials, formats, sizes and dates. Keys reach the database only as query
// parameters. Records inside a folder the user has not unlocked are never listed.
#include <sqlite3.h>

#include "common/ClsGSType.h"
#include "common/LogFile.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/PinyinCode.h"
#include "library/ctreebook.h"

#include <QRegularExpression>

#include <functional>

namespace {
// Table names cannot be bound as query parameters, so they are put into the SQL text as quoted
// identifiers. A double quote inside the name is doubled: a"b becomes "a""b", which SQLite reads
// back as the one name a"b.
QString quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The rows wChildren walks (a folder's children in the order of the tree's pid index), read by one query, with
// each entry's title (and size) taken from the same row.
bool wChildRows(coffrel::dao::Database* db, const QString& tab, qint32 pid, QList<qint32>& folders,
                QList<qint32>& entries, QStringList& titles, QList<qint64>* sizes)
{
    if (!db)
        return false;
    auto q = db->openQuery(
        QStringLiteral("SELECT id, path, bt, size FROM %1 WHERE pid = ?1 ORDER BY pid, id, rowid").arg(quoted(tab)),
        {pid});
    if (!q)
        return false;
    while (q->next()) {
        const qint32 id = q->value(0).toInt();
        const bool path = q->value(1).toBool();
        if (id == pid)
            continue;  // a record that is its own parent is no child of itself
        // A folder needs a positive id to be walked into; a folder row whose id is null or not
        // positive goes into neither list. An entry is taken whatever its id.
        if (path && id > 0) {
            folders.append(id);
        } else if (!path) {
            entries.append(id);
            const QVariant bt = q->value(2);
            // titles, and sizes when it is given, grow in step with entries, so one index serves
            // all three lists. A null title must therefore still append an empty string.
            titles.append(bt.isValid() && !bt.isNull() ? bt.toString().trimmed() : QString());
            if (sizes)
                sizes->append(q->value(3).toInt());
        }
    }
    return true;
}

// Tries the fixed forms in turn, then ISO. "2024-3-5 8:05" fails the first form for want of
// seconds and fits the second; "2024/3/5" has no time and becomes the start of that day. A key
// that fits nothing gives an invalid date, which the caller has to test for.
QDateTime parseKeyDate(const QString& key)
{
    const QString k = key.trimmed();
    static const char* const forms[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
                                        "yyyy-M-d",       "yyyy/M/d",     "yyyy.M.d"};
    for (const char* f : forms) {
        QDateTime dt = QDateTime::fromString(k, QLatin1String(f));
        if (dt.isValid())
            return dt;
        QDate d = QDate::fromString(k, QLatin1String(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return QDateTime::fromString(k, Qt::ISODate);
}
}  // namespace

// Sets up the four result columns and empties the list, so the rows of an earlier search are gone
// even when the new one then fails. The widths are shares of the list's width: 800 gives 200, 400,
// 100 and 100. Only kind 2, the folder search, changes the first heading.
void ctreebook::initSearchListView(ListView& lvw, qint32 kind)
{
    lvw.columns.clear();
    const int w = lvw.width;
    lvw.columns.append(
        {kind == 2 ? QStringLiteral("资料类名") : QStringLiteral("标题"), w / 4, false, QStringLiteral("str")});
    lvw.columns.append({QStringLiteral("父类"), w / 2, false, QStringLiteral("str")});
    lvw.columns.append({QStringLiteral("大小"), w / 8, true, QStringLiteral("num")});
    lvw.columns.append({QStringLiteral("格式"), w / 8, false, QStringLiteral("str")});
    lvw.items.clear();
    lvw.tag = QStringLiteral("search");
}

// Fills one row in the column order of initSearchListView: title, parent path, size, format.
// Record 12 gets the key "12id" and the tag "12". A folder shows no format and takes the "path"
// icon, while an entry's lower-cased format doubles as its icon name.
void ctreebook::wAddRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size,
                        const QString& gs, bool folder)
{
    ListRow r;
    r.key = QString::number(id) + QStringLiteral("id");
    r.text = title;
    r.tag = QString::number(id);
    r.sub1 = path;
    r.sub2 = QString::number(size);
    r.sub3 = folder ? QString() : gs.toLower();
    r.smallIcon = r.largeIcon = folder ? QStringLiteral("path") : gs.toLower();
    lvw.items.append(r);
}

// Chooses the search by number. Types 4 to 6 start at pid and go down from there; the others look
// through the whole library and ignore pid. An unknown type answers 0 and leaves the list as it
// was.
qint32 ctreebook::search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid)
{
    QString k = key1;
    qint32 p = pid;
    switch (searchType) {
        case 1:
        case 2:
        case 3:
            return searchKeyToLVWByType(key1, lvw, searchType);
        case 4:
            return searchKeyToLVWNR(key1, lvw, pid, QString());
        case 5:
            return searchKeyToLVWNR(key1, lvw, pid, QStringLiteral("txt"));
        case 6:
            // This search writes to its key and folder arguments, so it is given the local copies
            // and the caller's values stay unchanged.
            return searchPYCodeToLVW2(k, lvw, p);
        case 7:
        case 8:
        case 9:
            return searchFileExtSizeToLVW(key1, lvw, searchType);
        case 10:
            return searchFileDateToLVW(key1, lvw, searchType);
        default:
            return 0;
    }
}

qint32 ctreebook::searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath)
{
    return searchKeyToLVWByType(key1, lvw, searchForPath ? 2 : 1);
}

// Finds titles of entries (1), of folders (2) or of both (any other type), and returns the number
// of rows listed. A database error is shown to the user and answered with 0, the same as no hit.
qint32 ctreebook::searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType)
{
    initSearchListView(lvw, searchType);
    if (!m_openOK)
        return 0;
    // A key without wildcard characters is a plain substring test, case folded (same answer, no pattern
    // matching per row).
    static const QRegularExpression wild(QStringLiteral("[*?#\\[]"));
    // The key "ab" is plain and goes to instr; "a*b" or "a#" holds a wildcard character and goes
    // to LIKE.
    const bool plain = !key1.contains(wild);
    QString sql =
        plain ? QStringLiteral("SELECT id, bt, pid, size, path FROM %1 WHERE instr(lower(bt), ?1) > 0")
                    .arg(quoted(m_treeTab))
              : QStringLiteral("SELECT id, bt, pid, size, path FROM %1 WHERE bt LIKE ?1").arg(quoted(m_treeTab));
    if (searchType == 1)
        sql += QStringLiteral(" AND path = 0");
    else if (searchType == 2)
        sql += QStringLiteral(" AND path <> 0");
    auto q = m_db->openQuery(sql, {plain ? key1.toLower() : QStringLiteral("*") + key1 + QStringLiteral("*")});
    if (!q) {
        raiseShowMsg(QStringLiteral("错误： ") + m_db->lastError());
        return 0;
    }
    // The rows are copied out and the query is closed before the loop, because the loop looks up
    // locks, paths and formats for each row.
    QList<std::array<QVariant, 5>> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2), q->value(3), q->value(4)});
    q.reset();
    qint32 n = 0;
    for (const auto& r : rows) {
        const qint32 id = r[0].toInt();
        // An entry is tested by its own id, a folder by its parent's. A locked folder can
        // therefore still be found by name as long as the folder around it is open.
        if (isFolderLocked(r[4].toBool() ? r[2].toInt() : id))
            continue;
        ++n;
        wAddRow(lvw, id, r[1].toString().trimmed(), getPPathName(r[2].toInt(), true), r[3].toInt(), wFormat(id),
                r[4].toBool());
    }
    return n;
}

namespace {
// Content rows read straight through one prepared statement for the whole search.
struct ContentReader {
    // Stays null when the statement could not be prepared; the walk then reads each entry through
    // wReadContent instead.
    sqlite3_stmt* st = nullptr;
    ~ContentReader()
    {
        if (st)
            sqlite3_finalize(st);
    }
};
// Hands the statement to the recursive walk without a parameter for it. It is set only while
// searchKeyToLVWNR runs, and being one global for the program it must not be used by two searches
// on different threads.
ContentReader* g_reader = nullptr;
}  // namespace

// Lists the entries of one folder whose content holds the key, then calls itself for each
// sub-folder. count and seen are shared by the whole recursion: seen ends a loop of parent ids,
// and count adds up the hits. The key is compared byte for byte with the decoded content, so case
// matters, and an empty key matches every entry that can be read.
void ctreebook::searchNRToLVW(const QByteArray& key, ListView& lvw, qint32 folder, const QString& filter, qint32& count,
                              QSet<qint32>& seen)
{
    if (seen.contains(folder) || isFolderLocked(folder))
        return;
    seen.insert(folder);
    QList<qint32> folders, entries;
    QStringList titles;
    if (!wChildRows(m_db.get(), m_treeTab, folder, folders, entries, titles, nullptr))
        return;
    sqlite3_stmt* st = g_reader ? g_reader->st : nullptr;
    // Every entry here has this folder as parent: its path is the folder's own, computed once on the first hit.
    QString path;
    bool havePath = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint32 id = entries[i];
        QByteArray content;
        QString gs;
        if (st) {
            // The statement still stands on the previous entry's row, also after a continue, and
            // SQLite refuses to bind a new id before a reset.
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, id);
            if (sqlite3_step(st) != SQLITE_ROW)
                continue;
            gs = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                   sqlite3_column_bytes(st, 3))
                     .trimmed()
                     .toLower();
            // The format is checked before the content is copied and decoded, which spares that
            // work for entries the filter excludes. With a filter set, an entry without a format
            // never passes.
            if (!filter.isEmpty() && (gs.isEmpty() || !wPassFilterGs(gs, filter)))
                continue;
            const qint32 sz = sqlite3_column_int(st, 1);
            if (sz <= 0)
                continue;
            // The copy is needed: SQLite's blob pointer is valid only until the next step or
            // reset, and decodeData changes the bytes in place.
            content = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            // The size column gives the length of the plain content. With size 100, a decoded
            // result of 96 bytes is skipped as incomplete, and one of 104 is cut to 100 so that no
            // match is found in the surplus.
            if (!decodeData(content, sz, sqlite3_column_int(st, 2) != 0) || content.size() < sz)
                continue;
            content.truncate(sz);
        } else {
            if (!wPassFilter(id, filter) || !wReadContent(id, content))
                continue;
            gs = wFormat(id);
        }
        if (!content.contains(key))
            continue;
        ++count;
        if (!havePath) {
            path = getPPathName(id, false);
            havePath = true;
        }
        wAddRow(lvw, id, titles[i], path, content.size(), gs, false);
    }
    for (qint32 sub : folders)
        searchNRToLVW(key, lvw, sub, filter, count, seen);
}

// Prepares the one statement, runs the walk from folder id and returns the number of hits. The key
// is converted to GB bytes first because the walk compares bytes. Folder 0 or a closed library
// returns before the list is touched, so older rows stay in it.
qint32 ctreebook::searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs)
{
    if (id == 0 || !m_openOK)
        return 0;
    initSearchListView(lvw, 5);
    qint32 count = 0;
    QSet<qint32> seen;
    ContentReader reader;
    // The column order is fixed by searchNRToLVW, which reads content, size, compression flag and
    // format as columns 0 to 3.
    reader.st =
        m_db->prepare(QStringLiteral("SELECT nr, size, zed, gs FROM %1 WHERE id = ?1").arg(quoted(m_nrTab)).toUtf8());
    // The previous reader is put back after the walk, so a search started inside another one does
    // not take away its statement. This must happen before reader goes out of scope, or the global
    // would point to a finalized statement.
    ContentReader* outer = g_reader;
    g_reader = &reader;
    searchNRToLVW(coffrel::toGB(key1), lvw, id, gs, count, seen);
    g_reader = outer;
    return count;
}

// Compares the key with initials computed from each title during the walk, not with the stored
// pycode column. Both reference arguments are changed for the caller: the key becomes lower case,
// and folder 0 becomes 1.
qint32 ctreebook::searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid)
{
    initSearchListView(lvw, 6);
    if (pid == 0)
        pid = 1;
    if (!m_openOK)
        return 0;
    key1 = key1.toLower();
    // Walks the tree as the entry collector does (a folder's entries, then its sub-folders; locked folders
    // left out), reading each entry's title and size in the same pass over the folder's rows.
    qint32 n = 0;
    QSet<qint32> seen;
    // A std::function, because the lambda has to call itself by name for the sub-folders.
    std::function<void(qint32)> walk = [&](qint32 folder) {
        if (seen.contains(folder))
            return;
        seen.insert(folder);
        if (isFolderLocked(folder))
            return;
        QList<qint32> folders, entries;
        QStringList titles;
        QList<qint64> sizes;
        if (!wChildRows(m_db.get(), m_treeTab, folder, folders, entries, titles, &sizes))
            return;
        QString path;
        bool havePath = false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!getPYCode(titles[i]).contains(key1))
                continue;
            ++n;
            const qint32 id = entries[i];
            if (!havePath) {
                // All entries of this folder share the parent path, so it is looked up at the
                // first hit only; a folder without hits costs no lookup.
                path = getPPathName(id, false);
                havePath = true;
            }
            wAddRow(lvw, id, titles[i], path, sizes[i], wFormat(id), false);
        }
        for (qint32 f : folders)
            walk(f);
    };
    walk(pid);
    return n;
}

// Uses the pycode column of the note table, so only records with a row there can be found, and a
// library without a usable note table gives 0.
qint32 ctreebook::searchPYCodeToLVW(const QString& key1, ListView& lvw)
{
    initSearchListView(lvw, 6);
    if (!m_openOK || !m_noteOK)
        return 0;
    auto q = m_db->openQuery(QStringLiteral("SELECT id FROM %1 WHERE pycode LIKE ?1").arg(quoted(m_noteTab)),
                             {QStringLiteral("*") + key1 + QStringLiteral("*")});
    if (!q)
        return 0;
    QList<qint32> ids;
    while (q->next())
        ids.append(q->value(0).toInt());
    q.reset();
    qint32 n = 0;
    for (qint32 id : ids) {
        // A note row whose record is gone from the tree is passed over. As in the title search, a
        // folder is judged by its parent's lock and an entry by its own id.
        if (!wSeekTree(id) || isFolderLocked(wIsPath(id) ? wPid(id) : id))
            continue;
        ++n;
        wAddRow(lvw, id, wTitle(id), getPPathName(id, false), wContentSize(id), wFormat(id), wIsPath(id));
    }
    return n;
}

// Type 7 looks for a format, 8 for sizes above the key and any other type for sizes below it. Both
// size tests are strict, so an entry of exactly the given size is in neither result.
qint32 ctreebook::searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_openOK)
        return 0;
    QString k = key.toLower().trimmed();
    QString sql = QStringLiteral("SELECT id, gs, size FROM %1 WHERE ").arg(quoted(m_nrTab));
    QVariant param;
    if (type == 7) {
        // Everything up to the first dot is dropped: "*.TXT", already lower-cased, becomes "txt",
        // and "txt" stays as it is.
        const int dot = k.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            k = k.mid(dot + 1);
        sql += QStringLiteral("lower(gs) = ?1");
        param = k;
    } else {
        bool ok = false;
        // The key must be a number as a whole. "1.5e3" is taken as 1500, while an empty key or
        // "10KB" ends with the type mismatch message.
        const double v = k.toDouble(&ok);
        if (!ok) {
            const QString e = QStringLiteral("类型不匹配");
            raiseShowMsg(QStringLiteral("错误： ") + e);
            writeLog(QStringLiteral("searchFileExtSizeToLVW错误： ") + e);
            return 0;
        }
        sql += type == 8 ? QStringLiteral("size > ?1") : QStringLiteral("size < ?1");
        param = v;
    }
    auto q = m_db->openQuery(sql, {param});
    if (!q) {
        raiseShowMsg(QStringLiteral("错误： ") + m_db->lastError());
        writeLog(QStringLiteral("searchFileExtSizeToLVW错误： ") + m_db->lastError());
        return 0;
    }
    QList<std::array<QVariant, 3>> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2)});
    q.reset();
    qint32 n = 0;
    for (const auto& r : rows) {
        const qint32 id = r[0].toInt();
        if (!wSeekTree(id) || wIsPath(id) || isFolderLocked(id))
            continue;  // a folder's password row is no entry
        ++n;
        const QString gs = r[1].toString().trimmed().toLower();
        wAddRow(lvw, id, wTitle(id), getPPathName(wPid(id), true), r[2].toInt(), gs, false);
    }
    return n;
}

// Lists entries dated later than the key; an entry dated exactly at that moment is left out. A key
// that parseKeyDate cannot read is reported and logged, and no query is run.
qint32 ctreebook::searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_openOK)
        return 0;
    const QDateTime dt = parseKeyDate(key);
    if (!dt.isValid()) {
        const QString e = QStringLiteral("类型不匹配");
        raiseShowMsg(QStringLiteral("错误： ") + e);
        writeLog(QStringLiteral("searchFileDateToLVW错误： ") + e);
        return 0;
    }
    // The date is bound as zero-padded text, so that text order is also time order: "2024-3-5"
    // becomes "2024-03-05 00:00:00.000".
    auto q =
        m_db->openQuery(QStringLiteral("SELECT id, bt, pid FROM %1 WHERE path = 0 AND dt > ?1").arg(quoted(m_treeTab)),
                        {dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
    if (!q) {
        raiseShowMsg(QStringLiteral("错误： ") + m_db->lastError());
        writeLog(QStringLiteral("searchFileDateToLVW错误： ") + m_db->lastError());
        return 0;
    }
    QList<std::array<QVariant, 3>> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2)});
    q.reset();
    qint32 n = 0;
    for (const auto& r : rows) {
        const qint32 id = r[0].toInt();
        if (isFolderLocked(id))
            continue;
        ++n;
        wAddRow(lvw, id, r[1].toString().trimmed(), getPPathName(r[2].toInt(), true), wContentSize(id), wFormat(id),
                false);
    }
    return n;
}

// The ids are collected before the list is cleared. IdArray is read from 1 to n, not from 0.
qint32 ctreebook::attrToLVWNR(qint32 pid, ListView& lvw)
{
    IdArray ids;
    const qint32 n = getAllNRIDByAttr(pid, 0x10000, ids);
    initSearchListView(lvw, 1);
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 id = ids[i];
        wAddRow(lvw, id, wTitle(id), getPPathName(id, false), wContentSize(id), wFormat(id), false);
    }
    return n;
}

namespace {
// 1 UTF-16 (byte-order mark), 2 UTF-8, 0 otherwise.
int textEncoding(const QByteArray& b)
{
    clsFilePath* fp = coffrel::filePath();
    // Holds a temporary helper when the program has no shared one, and keeps it alive until the
    // function returns.
    std::unique_ptr<clsFilePath> own;
    if (!fp) {
        own = std::make_unique<clsFilePath>();
        fp = own.get();
    }
    if (fp->binIsUnicode(b))
        return 1;
    return fp->binIsUTF8(b) ? 2 : 0;
}

// Converts in place, from UTF-16 for enc 1 and from UTF-8 otherwise. The helper returns the length
// of the result, and the rest of the buffer is cut off. A length of 0 or less is a failure, and
// the callers then store nothing.
bool convertToAnsi(QByteArray& b, int enc)
{
    clsFilePath* fp = coffrel::filePath();
    std::unique_ptr<clsFilePath> own;
    if (!fp) {
        own = std::make_unique<clsFilePath>();
        fp = own.get();
    }
    const qint64 n = enc == 1 ? fp->unicode2ANSI(b) : fp->UTF82ANSI(b);
    if (n <= 0)
        return false;
    b.truncate(n);
    return true;
}
}  // namespace

bool ctreebook::uncode2ansi2(qint32 id)
{
    QByteArray b;
    return wReadContent(id, b) && convertToAnsi(b, 1) && wStoreContent(id, b);
}

bool ctreebook::utf82ansi2(qint32 id)
{
    QByteArray b;
    return wReadContent(id, b) && convertToAnsi(b, 2) && wStoreContent(id, b);
}

// Detects the encoding and picks the conversion by it. Content that is neither UTF-16 nor UTF-8
// gives false and is left alone.
bool ctreebook::uncode2ansi(qint32 id)
{
    QByteArray b;
    if (!wReadContent(id, b))
        return false;
    const int enc = textEncoding(b);
    return enc != 0 && convertToAnsi(b, enc) && wStoreContent(id, b);
}
