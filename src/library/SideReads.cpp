/*
 * Lends read-only connections to the threads of a job. A Lease takes a free connection or opens
 * one, holds a read transaction on it for its lifetime, and hands it back with its prepared
 * statements. The mutex guards only the two lists; any failure sets the shared m_failed, which
 * stays set until renew clears it. Leases must end before renew or the destructor runs, as either
 * may close the connections they point to.
 */
#include "library/SideReads.h"

#include <sqlite3.h>

namespace coffrel::library {

struct SideReads::Connection {
    sqlite3* db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> statements;
    ~Connection()
    {
        for (sqlite3_stmt* st : std::as_const(statements))
            sqlite3_finalize(st);
        // sqlite3_open_v2 can leave a handle even when it fails, so a connection that never got
        // into m_all is closed here too.
        if (db)
            sqlite3_close_v2(db);
    }
};

SideReads::SideReads(coffrel::dao::Database* db)
{
    look(db ? db->handle() : nullptr);
}

void SideReads::look(sqlite3* h)
{
    // Cleared first, so that every early return below leaves side reads unusable.
    m_path.clear();
    m_owner = h;
    if (!h)
        return;
    m_changes = sqlite3_total_changes64(h);
    m_dataVersion = 0;
    sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &m_dataVersion);
    // A write transaction of the library's connection holds rows no other connection sees yet.
    if (sqlite3_txn_state(h, "main") == SQLITE_TXN_WRITE)
        return;
    const char* file = sqlite3_db_filename(h, "main");
    if (!file || !*file)
        return;  // a database in memory or a temporary one
    m_path = QByteArray(file);
}

bool SideReads::renew(coffrel::dao::Database* db)
{
    sqlite3* h = db ? db->handle() : nullptr;
    // look overwrites these marks, so the old ones are copied first. The old owner is only
    // compared, never dereferenced, as it may be closed by now.
    const QByteArray path = m_path;
    const sqlite3* owner = m_owner;
    const qint64 changes = m_changes;
    const unsigned int version = m_dataVersion;
    look(h);
    if (m_failed || h != owner || m_path != path || m_changes != changes || m_dataVersion != version) {
        std::lock_guard<std::mutex> l(m_m);
        // m_free holds plain pointers into what m_all owns, so both are emptied together.
        m_free.clear();
        m_all.clear();
        m_failed = false;
    }
    return usable();
}

SideReads::~SideReads() = default;

SideReads::Connection* SideReads::take()
{
    {
        std::lock_guard<std::mutex> l(m_m);
        if (!m_free.empty()) {
            Connection* c = m_free.back();
            m_free.pop_back();
            return c;
        }
    }
    // Opened outside the mutex, so threads do not wait for each other's open.
    auto c = std::make_unique<Connection>();
    // Each connection serves one thread at a time: it needs no mutex of its own.
    if (m_path.isEmpty() ||
        sqlite3_open_v2(m_path.constData(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(c->db, 3000);
    // The reads pass over their rows once: a small page cache (fresh memory) does.
    sqlite3_exec(c->db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> l(m_m);
    m_all.push_back(std::move(c));
    // The pointer stays good as m_all grows, since only the unique_ptrs move.
    return m_all.back().get();
}

void SideReads::give(Connection* c)
{
    std::lock_guard<std::mutex> l(m_m);
    m_free.push_back(c);
}

SideReads::Lease::Lease(SideReads& reads) : m_reads(reads), m_c(reads.take())
{
    // The range's reads share one snapshot.
    if (m_c && sqlite3_exec(m_c->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // m_all still owns the connection, so it goes back for a later lease.
        m_reads.give(m_c);
        m_c = nullptr;
    }
    if (!m_c)
        m_reads.m_failed = true;
}

SideReads::Lease::~Lease()
{
    if (!m_c)
        return;
    // A statement still in the middle of its rows would keep the read transaction open past the
    // COMMIT.
    for (sqlite3_stmt* st : std::as_const(m_c->statements))
        sqlite3_reset(st);
    sqlite3_exec(m_c->db, "COMMIT", nullptr, nullptr, nullptr);
    m_reads.give(m_c);
}

sqlite3* SideReads::Lease::handle() const
{
    return m_c ? m_c->db : nullptr;
}

sqlite3_stmt* SideReads::Lease::statement(const QByteArray& sql)
{
    if (!m_c)
        return nullptr;
    auto it = m_c->statements.constFind(sql);
    if (it != m_c->statements.cend()) {
        // Reset keeps the bound values, so the caller binds anew. Asking for the same text twice
        // within a lease restarts the one statement.
        sqlite3_reset(*it);
        return *it;
    }
    sqlite3_stmt* st = nullptr;
    // Text holding no statement prepares without an error but gives null, which counts as a
    // failure here.
    if (sqlite3_prepare_v2(m_c->db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
        m_reads.m_failed = true;
        return nullptr;
    }
    m_c->statements.insert(sql, st);
    return st;
}

}  // namespace coffrel::library
