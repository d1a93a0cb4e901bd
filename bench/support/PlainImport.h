#pragma once
// The plain loop the import benchmarks set beside the library's folder import: what a developer would write
// with raw SQLite to put a folder tree's files into a library file. It writes into a library the program made
// (its tables and indexes, and the connection settings the program's import has: WAL, synchronous NORMAL, the
// log copied into the file every 8192 pages) the rows the import writes: a category row for each folder, and
// for each file a tree row and a content row with its title, format, size, attributes, CRC-32 and bytes as the
// library keeps them (a text in the library's code page, compressed where the format's flag says, scrambled with
// the library's type and key by the library's codec), through prepared statements, committed once a batch:
// every 16 ms, as the import commits. It runs on one thread, as the import of small files does (the import
// encodes a file of more than 64 KB, or one to compress, on a worker thread beside its reading).
//
// storedCheck() reads the rows of either back into one value (folder and file rows, their parent's title,
// fields and stored bytes; order-free), so a benchmark checks that the import stored what the loop did.
#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "Compare.h"
#include "common/clsFilePath.h"
#include "library/CompressTypes.h"
#include "library/ContentScramble.h"
#include "library/Modcrc32.h"

namespace benchplain {

struct Counts {
    quint64 files = 0, bytes = 0;
};

class PlainImport {
public:
    // Imports the folder `root` with its sub-folders under the record pid of the library file at `library`;
    // `lap` times the work from the first file read to the last commit. false when a statement failed.
    static bool run(const QString& library, const QString& root, qint32 pid, benchpair::Lap& lap, Counts* counts)
    {
        PlainImport p;
        bool ok = p.open(library);
        lap.start();
        ok = ok && p.begin() && p.folder(root, pid) && p.commit();
        lap.stop();
        p.close();
        if (counts)
            *counts = p.m_counts;
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_tree = nullptr;
    sqlite3_stmt* m_nr = nullptr;
    qint64 m_nextId = 0;
    QElapsedTimer m_batch;
    QByteArray m_now;
    Counts m_counts;
    clsFilePath m_ownFp;
    clsFilePath* m_fp = coffrel::filePath() ? coffrel::filePath() : &m_ownFp;
    const quint32 m_key = coffrel::scrambleKeyFromSettings();

    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool open(const QString& library)
    {
        if (sqlite3_open_v2(QFile::encodeName(library).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            !exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=8192"))
            return false;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT max(id) FROM tree", -1, &q, nullptr) != SQLITE_OK)
            return false;
        if (sqlite3_step(q) == SQLITE_ROW)
            m_nextId = sqlite3_column_int64(q, 0) + 1;
        sqlite3_finalize(q);
        return sqlite3_prepare_v2(m_db,
                                  "INSERT INTO tree(id, pid, bt, path, size, attr, dt, readed) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)",
                                  -1, &m_tree, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(m_db, "INSERT INTO nr(id, zed, size, nr, gs, crc) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                  -1, &m_nr, nullptr) == SQLITE_OK;
    }

    void close()
    {
        sqlite3_finalize(m_tree);
        sqlite3_finalize(m_nr);
        sqlite3_close_v2(m_db);
    }

    bool begin()
    {
        m_batch.start();
        m_now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return exec("BEGIN IMMEDIATE");
    }
    bool commit() { return exec("COMMIT"); }

    bool treeRow(qint64 id, qint32 pid, const QString& title, bool path, qint32 size, qint32 attr)
    {
        const QByteArray bt = title.left(70).toUtf8();
        sqlite3_bind_int64(m_tree, 1, id);
        sqlite3_bind_int(m_tree, 2, pid);
        sqlite3_bind_text(m_tree, 3, bt.constData(), int(bt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_tree, 4, path ? 1 : 0);
        sqlite3_bind_int(m_tree, 5, size);
        sqlite3_bind_int(m_tree, 6, attr);
        sqlite3_bind_text(m_tree, 7, m_now.constData(), int(m_now.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(m_tree) == SQLITE_DONE;
        sqlite3_reset(m_tree);
        return ok;
    }

    bool file(const QString& path, qint32 pid)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return true;
        QByteArray b = f.readAll();
        if (b.isEmpty())
            return true;
        const QFileInfo fi(path);
        const QString gs = fi.suffix().toLower();
        if (gs == QLatin1String("txt")) {
            if (m_fp->binIsUnicode(b))
                m_fp->unicode2ANSI(b);
            else if (m_fp->binIsUTF8(b))
                m_fp->UTF82ANSI(b);
        }
        const qint32 n = qint32(b.size());
        const qint32 crc = getCRC32(b);
        bool zed = isTypeCompressed(gs);
        coffrel::encodeContent(b, n, zed, 4, m_key);
        const qint64 id = m_nextId++;
        if (!treeRow(id, pid, fi.completeBaseName(), false, n, 0x20))
            return false;
        const QByteArray g = gs.left(6).toUtf8();
        sqlite3_bind_int64(m_nr, 1, id);
        sqlite3_bind_int(m_nr, 2, zed ? 1 : 0);
        sqlite3_bind_int(m_nr, 3, n);
        sqlite3_bind_blob(m_nr, 4, b.constData(), int(b.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_nr, 5, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_nr, 6, crc);
        const bool ok = sqlite3_step(m_nr) == SQLITE_DONE;
        sqlite3_reset(m_nr);
        ++m_counts.files;
        m_counts.bytes += quint64(n);
        if (ok && m_batch.elapsed() >= 16)
            return commit() && begin();
        return ok;
    }

    bool folder(const QString& dir, qint32 pid)
    {
        const qint64 id = m_nextId++;
        if (!treeRow(id, pid, QFileInfo(dir).fileName(), true, 0, 0x10))
            return false;
        const QDir d(dir);
        for (const QString& name : d.entryList(QDir::Files, QDir::Name))
            if (!file(d.filePath(name), qint32(id)))
                return false;
        for (const QString& name : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (!folder(d.filePath(name), qint32(id)))
                return false;
        return true;
    }
};

// The rows past `afterId` of the library file at `library` as one value: each row's parent title (when the
// parent is one of them), title, folder flag, size (none for a folder), attributes, format, CRC, compressed flag
// and stored bytes, hashed and summed over the rows.
inline quint64 storedCheck(const QString& library, qint64 afterId, Counts* counts = nullptr)
{
    sqlite3* db = nullptr;
    quint64 sum = 0;
    Counts c;
    if (sqlite3_open_v2(QFile::encodeName(library).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT CASE WHEN p.id > ?1 THEN p.bt END, t.bt, t.path <> 0, CASE WHEN t.path <> 0 "
                               "THEN 0 ELSE t.size END, t.attr, n.gs, n.crc, n.zed <> 0, n.nr, n.size "
                               "FROM tree t LEFT JOIN tree p ON p.id = t.pid LEFT JOIN nr n ON n.id = t.id "
                               "WHERE t.id > ?1",
                               -1, &q, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(q, 1, afterId);
            while (sqlite3_step(q) == SQLITE_ROW) {
                quint64 h = 1469598103934665603ull;
                for (int col = 0; col < 9; ++col) {
                    const int type = sqlite3_column_type(q, col);
                    const void* v = type == SQLITE_BLOB ? sqlite3_column_blob(q, col) : sqlite3_column_text(q, col);
                    const int n = sqlite3_column_bytes(q, col);
                    h = benchpair::hashBytes(&n, sizeof n, h);
                    if (v && n > 0)
                        h = benchpair::hashBytes(v, size_t(n), h);
                }
                sum += h;
                if (sqlite3_column_type(q, 8) != SQLITE_NULL) {
                    ++c.files;
                    c.bytes += quint64(sqlite3_column_int64(q, 9));
                }
            }
        }
        sqlite3_finalize(q);
    }
    sqlite3_close_v2(db);
    if (counts)
        *counts = c;
    return sum;
}

}  // namespace benchplain
