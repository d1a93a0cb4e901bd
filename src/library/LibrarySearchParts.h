#pragma once
// What the search's source files share (not for other code): the size from which a table is read in pieces, the
// conditions that keep damaged rows out, statements prepared once for a search and its read transaction, the texts
// read from rows (and whether the file keeps them in UTF-8), and the select of content rows.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include "library/DaoEngine.h"

namespace coffrel::library::searchparts {

// A table of at least this many ids is read in pieces on the pool's threads.
inline constexpr qint64 kIdsInPieces = 32768;

// Rows whose id (and parent) are 32-bit integers: a damaged row is never read as another one.
inline const QString kSoundId = QStringLiteral("typeof(id)='integer' AND +id BETWEEN -2147483648 AND 2147483647");
inline const QString kSoundPid = QStringLiteral("typeof(pid)='integer' AND +pid BETWEEN -2147483648 AND 2147483647");
inline const QString kSoundTree = kSoundId + QStringLiteral(" AND ") + kSoundPid;

inline QString columnText(sqlite3_stmt* st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col))
        .trimmed();
}

// A statement prepared once for the whole search and run again for every look-up.
class Statement {
public:
    Statement(coffrel::dao::Database* db, const QString& sql) : m_st(db ? db->prepare(sql.toUtf8()) : nullptr) {}
    ~Statement()
    {
        if (m_st)
            sqlite3_finalize(m_st);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_st != nullptr; }
    // Runs the statement for one id; true when it gave a row.
    bool runFor(qint32 id)
    {
        if (!m_st)
            return false;
        sqlite3_reset(m_st);
        sqlite3_bind_int(m_st, 1, id);
        return sqlite3_step(m_st) == SQLITE_ROW;
    }
    bool next() { return m_st && sqlite3_step(m_st) == SQLITE_ROW; }
    sqlite3_stmt* get() const { return m_st; }
    void done()
    {
        if (m_st)
            sqlite3_reset(m_st);
    }

private:
    sqlite3_stmt* m_st;
};

// The search runs in one read transaction: the look-ups do not each open and close their own.
class ReadScope {
public:
    explicit ReadScope(coffrel::dao::Database* db) : m_t(db, coffrel::dao::Transaction::Read) {}
    ~ReadScope() { m_t.commit(); }

private:
    coffrel::dao::Transaction m_t;
};

// Content rows as the content search reads them: id, size, zed, gs and the stored bytes when they are short;
// none stored (NULL) give empty bytes, long ones NULL (they are read straight into the search's buffer: the engine
// never holds them). The length as a column of its own cost a call of length() on every row: at a million
// entries on 15 threads 3 to 6 ms of a search of 60 to 70 ms (0.05 to 0.1 of the raw pass's time); a short row
// now makes one call.
inline QString contentSql(const QString& nrTab, const QString& tail)
{
    return QStringLiteral("SELECT id, size, zed, gs, CASE WHEN length(nr) <= 65536 THEN nr WHEN length(nr) IS NULL "
                          "THEN x'' END FROM %1")
               .arg(dao::quotedName(nrTab)) +
           tail;
}

// A stored format in lower case, as the searches show it; the same stored text as the last one gives the same
// string again.
class FormatText {
public:
    QString operator()(sqlite3_stmt* st, int col)
    {
        const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                                       sqlite3_column_bytes(st, col));
        if (raw != m_raw || m_raw.isNull()) {
            m_raw = QByteArray(raw.constData(), raw.size());
            m_low = columnText(st, col).toLower();
        }
        return m_low;
    }

private:
    QByteArray m_raw;  // the last stored text met, and its lower-case form
    QString m_low;
};

// Whether the connection's database keeps its texts in UTF-8 (as every library this program makes does).
inline bool storesUtf8(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    bool utf8 = false;
    if (db && sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && st &&
        sqlite3_step(st) == SQLITE_ROW) {
        const char* e = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        utf8 = e && qstrcmp(e, "UTF-8") == 0;
    }
    if (st)
        sqlite3_finalize(st);
    return utf8;
}

}  // namespace coffrel::library::searchparts
