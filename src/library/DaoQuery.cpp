// Statements: prepared on a connection, a finished query's kept for the same SQL again, any statement run, and
// the result of a SELECT read row by row.
#include "library/DaoParts.h"

#include <limits>

namespace coffrel::dao {

// Hands the statement back for reuse by the same SQL text, or finalizes it if the idle set is
// gone, full or already holds one for this text. Of two open queries with equal SQL, the second to
// end is therefore finalized.
Query::~Query()
{
    if (!m_stmt)
        return;
    const std::shared_ptr<IdleStatements> home = m_home.lock();
    if (home && home->bySql.size() < IdleStatements::kMax && !home->bySql.contains(m_sql)) {
        // The reset ends the read, so an idle statement holds no lock. It leaves bound values in
        // place, so they are cleared separately, or a later run given fewer parameters would see
        // the old ones.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        home->bySql.insert(m_sql, m_stmt);
        return;
    }
    sqlite3_finalize(m_stmt);
}

bool Query::next()
{
    if (!m_stmt || m_done)
        return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Remembered because stepping a finished statement again would restart it from the first row.
    // A failed step also ends the rows, and only m_error tells the two apart.
    m_done = true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    return false;
}

int Query::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Query::columnName(int i) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, i)) : QString();
}

QVariant Query::value(int i) const
{
    if (!m_stmt || m_done || i < 0 || i >= columnCount())
        return QVariant();
    // The declared types are looked up once per statement, not for every row.
    if (m_kinds.isEmpty())
        for (int c = 0; c < columnCount(); ++c)
            m_kinds.append(declaredKind(m_stmt, c));
    return readLoose(m_stmt, i, m_kinds.value(i));
}

// An index outside the columns yields 0, the same as an undeclared type, so callers compare it
// with m_kinds.size() themselves.
qint8 Query::kindOf(int i) const
{
    if (m_kinds.isEmpty())
        for (int c = 0; c < columnCount(); ++c)
            m_kinds.append(declaredKind(m_stmt, c));
    return m_kinds.value(i);
}

// Reads Boolean and Long columns without building a QVariant. True means `v` is the answer, with 0
// standing for Null; false sends the caller through value().
bool Query::plainInteger(int i, qint64& v) const
{
    if (!m_stmt || m_done || i < 0)
        return false;
    const qint8 kind = kindOf(i);
    if (i >= m_kinds.size() || (kind != 1 && kind != 3))
        return false;
    const int ct = sqlite3_column_type(m_stmt, i);
    if (ct == SQLITE_NULL) {
        v = 0;
        return true;
    }
    if (kind == 1) {
        v = sqlite3_column_int64(m_stmt, i) != 0;
        return true;
    }
    // A stored 3000000000 is above 2147483647 and so gives 0, which is why intValue can narrow the
    // result without cutting it.
    v = sqlite3_column_int64(m_stmt, i);
    if (ct != SQLITE_INTEGER || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        v = 0;  // read as Null (see readTyped)
    return true;
}

int Query::intValue(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? int(v) : value(i).toInt();
}

qint64 Query::int64Value(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? v : value(i).toLongLong();
}

bool Query::boolValue(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? v != 0 : value(i).toBool();
}

QString Query::textValue(int i) const
{
    // Date columns are left to value(), which parses them first, so their text is Qt's rendering
    // of the date and not the stored characters.
    if (m_stmt && !m_done && i >= 0 && kindOf(i) == 0 && i < m_kinds.size()) {
        const int ct = sqlite3_column_type(m_stmt, i);
        if (ct == SQLITE_NULL)
            return {};
        if (ct == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
        }
    }
    return value(i).toString();
}

// The first column of that name wins when a join repeats it, and an unknown name looks the same as
// a Null.
QVariant Query::value(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return value(i);
    return QVariant();
}

sqlite3_stmt* Database::prepare(const QByteArray& sql)
{
    if (!m_db) {
        m_error = QStringLiteral("数据库未打开");
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK) {
        setErrorFromDb(QStringLiteral("prepare"));
        if (st)
            sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

std::unique_ptr<Query> Database::openQuery(const QString& sql, const QVariantList& params)
{
    QByteArray text = sql.toUtf8();
    if (!m_db) {
        m_error = QStringLiteral("数据库未打开");
        return nullptr;
    }
    if (!m_idle)
        m_idle = std::make_shared<IdleStatements>();
    // Taken out of the set, not just looked up, so two open queries never step the same statement.
    sqlite3_stmt* st = m_idle->bySql.take(text);
    if (!st)
        st = prepare(text);
    if (!st)
        return nullptr;
    for (int i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1. One value too many fails here, while a parameter given
        // no value stays NULL.
        if (!bindLoose(st, i + 1, params[i])) {
            setErrorFromDb(QStringLiteral("bind"));
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    std::unique_ptr<Query> q(new Query);
    q->m_stmt = st;
    q->m_home = m_idle;
    q->m_sql = std::move(text);
    return q;
}

bool Database::execute(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = prepare(sql.toUtf8());
    if (!st)
        return false;
    bool ok = true;
    for (int i = 0; i < params.size() && ok; ++i)
        ok = bindLoose(st, i + 1, params[i]);
    if (ok) {
        int rc;
        // Rows are stepped over and dropped, since the statement has only run to its end at
        // SQLITE_DONE.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
    }
    if (!ok)
        setErrorFromDb(QStringLiteral("execute"));
    sqlite3_finalize(st);
    return ok;
}

}  // namespace coffrel::dao
