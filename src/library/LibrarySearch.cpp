// Search: the searches a query answers (titles, formats, sizes, dates, marked entries) and the list of result
// rows every search fills. Keys reach the database only as query parameters. Records inside a folder the user
// has not unlocked are never listed. The content search is in LibrarySearchContent.cpp, the pinyin search in
// LibrarySearchPinyin.cpp over the titles LibrarySearchTitles.cpp reads.
#include "library/LibrarySearch.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QVariant>
#include <array>

#include "library/FolderPasswords.h"
#include "library/LibrarySearchParts.h"
#include "library/LibrarySearchScan.h"
#include "library/LibraryTables.h"
#include "library/ctreebook.h"

namespace coffrel::library {

namespace {

// What a failed search shows before the reason.
const QString kError = QStringLiteral("错误： ");

// Tries the forms in order and takes the first that fits the whole key. "2024-3-5" fails the four
// forms with a time, fits "yyyy-M-d" and gives the start of that day. ISO text is the last resort;
// if that fails too, the result is invalid and the caller has to test for it.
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

// Every search in this file starts its list here, which drops the earlier rows. The widths share
// out the whole list: 800 gives 200, 400, 100 and 100. Kind 2, the folder search, only changes the
// heading of the first column.
void LibrarySearch::initSearchListView(ListView& lvw, qint32 kind)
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
    lvw.later.reset();
    // Formats still being read belong to the rows just cleared; the new generation keeps them from
    // being given to the rows that replace them.
    ++m_listGeneration;
}

namespace {
// Id 42 gives the tag "42" and the key "42id". A folder's format column stays empty and its icon
// is "path", while an entry's icon name is its format in lower case.
void fillRow(ListRow& r, qint32 id, const QString& title, const QString& path, qint64 size, const QString& gs,
             bool folder)
{
    r.tag = QString::number(id);
    r.key = r.tag + QStringLiteral("id");
    r.text = title;
    r.sub1 = path;
    r.sub2 = QString::number(size);
    if (!folder)
        r.sub3 = gs.toLower();
    r.smallIcon = r.largeIcon = folder ? QStringLiteral("path") : r.sub3;
}

}  // namespace

void LibrarySearch::addRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size,
                           const QString& gs, bool folder)
{
    ListRow r;
    fillRow(r, id, title, path, size, gs, folder);
    lvw.items.append(std::move(r));
}

qint32 LibrarySearch::search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid)
{
    // The pinyin search takes its key and folder by non-const reference; these copies keep any
    // change it makes from reaching the caller.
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
            return searchPYCodeToLVW2(k, lvw, p);
        case 7:
        case 8:
        case 9:
            return searchFileExtSizeToLVW(key1, lvw, searchType);
        case 10:
            return searchFileDateToLVW(key1, lvw, searchType);
        // An unknown type answers 0 and leaves the list as it was, since no search has run to
        // clear it.
        default:
            return 0;
    }
}

qint32 LibrarySearch::searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath)
{
    return searchKeyToLVWByType(key1, lvw, searchForPath ? 2 : 1);
}

// Works in two passes: the matching tree records are read into memory, then each is checked for
// locked folders and given its path and format. The list is cleared before the open test, so a
// closed library shows an empty list.
qint32 LibrarySearch::searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType)
{
    initSearchListView(lvw, searchType);
    if (!m_tables.isOpen())
        return 0;
    QString sql = QStringLiteral("SELECT id, bt, pid, size, path, attr FROM %1 WHERE bt LIKE ?1 AND %2")
                      .arg(dao::quotedName(m_tables.treeTab()), kSoundTree);
    // Type 3 adds neither condition and so finds folders and entries alike.
    if (searchType == 1)
        sql += QStringLiteral(" AND path = 0");
    else if (searchType == 2)
        sql += QStringLiteral(" AND path <> 0");
    ReadScope read(m_tables.db());
    Statement q(m_tables.db(), sql);
    // Has to outlive the stepping below: SQLITE_STATIC tells SQLite to use these bytes without
    // copying them. A temporary in the bind call would leave it reading freed memory.
    const QByteArray pattern = (QStringLiteral("*") + key1 + QStringLiteral("*")).toUtf8();
    if (!q || sqlite3_bind_text(q.get(), 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC) != SQLITE_OK)
        return m_book.fail(kError, m_tables.db()->lastError());
    struct Found {
        qint32 id;
        TreeFacts facts;
        qint32 size;
    };
    QList<Found> rows;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        sqlite3_stmt* st = q.get();
        rows.append({qint32(sqlite3_column_int64(st, 0)),
                     {qint32(sqlite3_column_int64(st, 2)), qint32(sqlite3_column_int64(st, 5)),
                      sqlite3_column_int64(st, 4) != 0, columnText(st, 1)},
                     qint32(sqlite3_column_int64(st, 3))});
    }
    // The reason is taken before q.done(), because sqlite3_errmsg tells only of the connection's
    // latest call. The rows read before the failure are still listed and counted.
    if (rc != SQLITE_DONE)
        m_book.fail(kError, QString::fromUtf8(sqlite3_errmsg(m_tables.db()->handle())));
    q.done();
    SearchScan scan(*this, m_tables.db(), m_tables.treeTab(), m_tables.nrTab());
    qint32 n = 0;
    lvw.items.reserve(rows.size());
    for (const Found& r : rows) {
        // The scan is handed the facts this query has already read, before it is asked about locks
        // and the path.
        scan.know(r.id, r.facts);
        // A folder itself is listed even when locked; what lies inside a locked folder is not.
        if (scan.locked(r.facts.path ? r.facts.pid : r.id))
            continue;
        ++n;
        addRow(lvw, r.id, r.facts.title, scan.path(r.facts.pid), r.size, scan.formatOf(r.id), r.facts.path);
    }
    return n;
}

// Shared by the format, size and date searches. The callback both decides and lists: it returns
// true only after adding its row, so the count equals the rows added.
qint32 LibrarySearch::listSelected(const QString& sql, const QVariantList& params,
                                   const std::function<bool(const SelectedRow&)>& list)
{
    auto q = m_tables.db()->openQuery(sql, params);
    if (!q)
        return m_book.fail(kError, m_tables.db()->lastError());
    QList<SelectedRow> rows;
    while (q->next())
        rows.append({q->value(0), q->value(1), q->value(2)});
    // The query is let go before the callbacks run, since they look up titles, paths and locks in
    // the same library.
    q.reset();
    qint32 n = 0;
    for (const SelectedRow& r : std::as_const(rows))
        if (list(r))
            ++n;
    return n;
}

qint32 LibrarySearch::searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_tables.isOpen())
        return 0;
    QString k = key.toLower().trimmed();
    QString sql = QStringLiteral("SELECT id, gs, size FROM %1 WHERE ").arg(dao::quotedName(m_tables.nrTab()));
    QVariant param;
    if (type == 7) {
        // Everything up to the first dot is dropped: ".txt" and "a.txt" both become "txt", but
        // "a.tar.gz" becomes "tar.gz". The rest must equal the whole format, not just a part of
        // it.
        const int dot = k.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            k = k.mid(dot + 1);
        sql += QStringLiteral("lower(gs) = ?1");
        param = k;
    } else {
        // The key must be a plain number: "1000" and "1e3" both work, while "10KB" fails with the
        // type message.
        bool ok = false;
        const double v = k.toDouble(&ok);
        if (!ok)
            return m_book.fail(kError, QStringLiteral("类型不匹配"));
        // Both bounds are strict, so a key of 1000 lists no entry of exactly 1000. Any type other
        // than 7 and 8 searches for smaller sizes.
        sql += type == 8 ? QStringLiteral("size > ?1") : QStringLiteral("size < ?1");
        param = v;
    }
    return listSelected(sql, {param}, [&](const SelectedRow& r) {
        const qint32 id = r[0].toInt();
        // The ids come from the content table, so each must first be found in the tree; a row
        // without a tree record is left out.
        if (!m_tables.seekTree(id) || m_tables.isFolder(id) || m_passwords.isLocked(id))
            return false;  // a folder's password row is no entry
        const QString gs = r[1].toString().trimmed().toLower();
        addRow(lvw, id, m_tables.title(id), m_book.getPPathName(m_tables.parent(id), true), r[2].toInt(), gs, false);
        return true;
    });
}

qint32 LibrarySearch::searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type)
{
    initSearchListView(lvw, type);
    if (!m_tables.isOpen())
        return 0;
    // The key is parsed before any query is built, so an unreadable date fails with the type
    // message instead of being compared.
    const QDateTime dt = parseKeyDate(key);
    if (!dt.isValid())
        return m_book.fail(kError, QStringLiteral("类型不匹配"));
    // Strictly later than the key: "2024-3-5" lists an entry changed at 00:00:01 that day, but not
    // one dated exactly midnight.
    const QString sql = QStringLiteral("SELECT id, bt, pid FROM %1 WHERE path = 0 AND dt > ?1")
                            .arg(dao::quotedName(m_tables.treeTab()));
    return listSelected(sql, {dt}, [&](const SelectedRow& r) {
        const qint32 id = r[0].toInt();
        if (m_passwords.isLocked(id))
            return false;
        // The tree select brings only id, title and parent, so size and format are looked up here
        // for each listed entry.
        addRow(lvw, id, r[1].toString().trimmed(), m_book.getPPathName(r[2].toInt(), true), m_book.sizeByidNR(id),
               m_tables.format(id), false);
        return true;
    });
}

qint32 LibrarySearch::attrToLVWNR(qint32 pid, ListView& lvw)
{
    QList<qint32> ids;
    const qint32 n = m_book.getAllNRIDByAttr(pid, 0x10000, ids);
    initSearchListView(lvw, 1);
    // The ids are used from place 1 to n; place 0 is not an entry of the result, so a loop from 0
    // to n - 1 would list a wrong one and miss the last.
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 id = ids[i];
        addRow(lvw, id, m_tables.title(id), m_book.getPPathName(id, false), m_book.sizeByidNR(id), m_tables.format(id),
               false);
    }
    return n;
}

// A looping parent chain does not fail the call: the message is set and the path that pathFrom
// answered is still returned.
QString LibrarySearch::pathOf(qint32 start, const TreeFetch& fetch)
{
    bool looped = false;
    const QString p = pathFrom(start, fetch, looped);
    if (looped)
        m_book.setMSG(QStringLiteral("父类关系出现循环"));
    return p;
}

}  // namespace coffrel::library
