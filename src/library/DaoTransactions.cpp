// Transactions: nested as savepoints on statements kept for the connection, the gathered transaction of a long
// writer, and the busy handler that commits this thread's other gathered transactions before it waits.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "library/DaoEngine.h"

namespace coffrel::dao {

bool Database::control(Control kind, int depth)
{
    const int key = depth * 8 + int(kind);
    sqlite3_stmt* st = m_control.value(key);
    if (!st) {
        const QByteArray n = QByteArray::number(depth);
        const QByteArray sql = kind == Control::Begin        ? QByteArray("BEGIN IMMEDIATE")
                               : kind == Control::BeginRead  ? QByteArray("BEGIN")
                               : kind == Control::Commit     ? QByteArray("COMMIT")
                               : kind == Control::Rollback   ? QByteArray("ROLLBACK")
                               : kind == Control::Savepoint  ? "SAVEPOINT dao_" + n
                               : kind == Control::RollbackTo ? "ROLLBACK TO dao_" + n
                                                             : "RELEASE dao_" + n;
        if (!(st = prepare(sql)))
            return false;
        m_control.insert(key, st);
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE)
        setErrorFromDb(QStringLiteral("execute"));
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

bool Database::beginTrans(bool write)
{
    // The outermost transaction of a writer takes the write lock at once: what it reads (the highest id, a row
    // it is about to change) cannot change under it, and it never fails later on a lock another connection
    // took in between. Inner ones are savepoints.
    if (!(m_depth > 0 ? control(Control::Savepoint, m_depth + 1)
                      : control(write ? Control::Begin : Control::BeginRead, 0)))
        return false;
    ++m_depth;
    return true;
}

bool Database::commitTrans()
{
    if (m_depth <= 0)
        return false;
    if (!(m_depth == 1 ? control(Control::Commit, 0) : control(Control::Release, m_depth)))
        return false;
    if (--m_depth == 0)
        endGathered();
    return true;
}

namespace {
// The connections of this thread with a gathered transaction open.
thread_local QList<Database*> t_gathered;
}  // namespace

bool Database::beginGathered()
{
    if (!m_db || m_depth > 0 || !beginTrans(true))
        return false;
    m_gathered = true;
    ++m_gatheredSerial;
    t_gathered.append(this);
    return true;
}

qint64 Database::totalChanges() const
{
    return m_db ? qint64(sqlite3_total_changes64(m_db)) : -1;
}

void Database::endGathered()
{
    if (!m_gathered)
        return;
    m_gathered = false;
    t_gathered.removeAll(this);
}

bool Database::commitGathered()
{
    if (!m_gathered)
        return true;
    // Inside a savepoint of someone else's (run from events inside it) nothing is committed under them.
    if (m_depth != 1)
        return false;
    if (commitTrans())
        return true;
    const QString why = m_error;
    if (!sqlite3_get_autocommit(m_db))
        execute(QStringLiteral("ROLLBACK"));
    m_depth = 0;
    endGathered();
    m_error = why;
    return false;
}

int Database::waitForLock(void* self, int count)
{
    if (count == 0) {
        const QList<Database*> open = t_gathered;
        for (Database* db : open)
            if (db != self)
                db->commitGathered();
    }
    // SQLite's own busy timeout of 3 s: short waits first, then 100 ms ones.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = int(sizeof kDelays / sizeof kDelays[0]);
    constexpr int kTimeoutMs = 3000;
    int waited = 0;
    for (int i = 0; i < count; ++i)
        waited += i < kSteps ? kDelays[i] : kDelays[kSteps - 1];
    if (waited >= kTimeoutMs)
        return 0;
    const int delay = qMin(count < kSteps ? kDelays[count] : kDelays[kSteps - 1], kTimeoutMs - waited);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}

bool Database::rollback()
{
    if (m_depth <= 0)
        return false;
    bool ok;
    if (m_depth == 1) {
        ok = control(Control::Rollback, 0) || sqlite3_get_autocommit(m_db);
    } else {
        ok = control(Control::RollbackTo, m_depth);
        ok = control(Control::Release, m_depth) && ok;
    }
    if (--m_depth == 0)
        endGathered();
    if (ok) {
        QString err = m_error;
        readCatalogue();  // a rolled-back definition must vanish from the cache too
        m_error = err;
    }
    return ok;
}

}  // namespace coffrel::dao
