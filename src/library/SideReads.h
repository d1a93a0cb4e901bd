#pragma once
// Reads of an open library on the program's thread pool: read-only connections of their own on the library's
// file beside the library's own connection (which serves one thread at a time). A connection is lent to one
// range of a job at a time, inside a read transaction of its own, and kept for the next range; all are closed
// with the object. They see what the library's connection sees only when that one holds no change of its own
// not yet committed, so they are offered only then (and only for a library that is a file on disk). The
// library's own set (LibraryTables::keptSideReads) lives from one job to the next and is renewed before each.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "library/DaoEngine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace coffrel::library {

class SideReads {
public:
    explicit SideReads(coffrel::dao::Database* db);
    ~SideReads();
    // Ready for one more job on `db`'s connection, no lease out: whether side reads may stand in for it now,
    // as the constructor finds. The connections of earlier jobs are kept, unless the library changed since the
    // last job (a row written through `db`, a commit of another connection, another file), or a read failed:
    // then they are closed, and opened again as the job asks for them.
    bool renew(coffrel::dao::Database* db);
    SideReads(const SideReads&) = delete;
    SideReads& operator=(const SideReads&) = delete;

    // Whether side reads may stand in for the library's connection now.
    bool usable() const { return !m_path.isEmpty(); }
    // Whether a side read failed (a connection or statement that could not be had, a step that failed):
    // the job's result is then not to be used.
    bool failed() const { return m_failed; }
    void setFailed() { m_failed = true; }

    struct Connection;
    // One range's connection. statement() gives the statement of that text, prepared once per connection and
    // reset for its next use (nullptr on a failure, which marks the reads failed).
    class Lease {
    public:
        explicit Lease(SideReads& reads);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        explicit operator bool() const { return m_c != nullptr; }
        sqlite3_stmt* statement(const QByteArray& sql);
        sqlite3* handle() const;

    private:
        SideReads& m_reads;
        Connection* m_c;
    };

private:
    Connection* take();
    void give(Connection* c);
    // What the library's connection `h` allows: m_path set when side reads may stand in for it, with the
    // library's change mark beside it.
    void look(sqlite3* h);

    QByteArray m_path;
    sqlite3* m_owner = nullptr;      // the library's connection seen last
    qint64 m_changes = -1;           // rows it had written then
    unsigned int m_dataVersion = 0;  // the file's data version it saw then
    std::mutex m_m;
    std::vector<std::unique_ptr<Connection>> m_all;
    std::vector<Connection*> m_free;
    std::atomic<bool> m_failed{false};
};

}  // namespace coffrel::library
