// Importing a generated folder tree (texts and binary files from 1 KB to 4 MB) with insertOrUpdateDirs and
// reading every entry back with getNRfull, with compression off (argument 0, the per-format flags' default)
// and on (1), each turn about with a baseline doing the same work (baseline first; at least five turns,
// COFFREL_BENCH_TURNS): a raw sqlite3 blob insert of the same bytes in one transaction, at the connection
// settings the import writes with (WAL, synchronous NORMAL, the log copied into the file every 8192 pages), texts
// turned into the library's code page by the same helper the import uses, compressed with zlib (from 256 bytes
// on, as the library does) only when compression is on; then a raw select, uncompressed only when on. Import
// checks the number of files and bytes stored, read-back a hash of every entry's content; both against the
// baseline's. Each row prints the median and the worst turn of both sides and the machine's load.
// Threads: the baseline runs on one; the import encodes its files of more than 64 KB (and every compressed one)
// on one worker thread beside the reading, which the row's label says.
// The tree's size is COFFREL_BENCH_MB megabytes (default 96). Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "common/clsFilePath.h"
#include "library/CompressTypes.h"
#include "library/ctreebook.h"
#include "support/Compare.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

int turns()
{
    return qMax(5, qEnvironmentVariableIntValue("COFFREL_BENCH_TURNS"));
}

// The row's figures beside the baseline's, and the machine's load.
void report(benchmark::State& state, const QString& what, const benchpair::Turns& t)
{
    const double load = benchpair::loadAverage();
    state.counters["load"] = load;
    std::printf(
        "%s: median %.1f ms (worst %.1f), baseline median %.1f ms (worst %.1f): %.2fx the baseline; "
        "load %.1f\n",
        qPrintable(what), t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? t.ownMs / t.baseMs : 0, load);
}

qint64 treeBytes()
{
    const qint64 mb = qEnvironmentVariableIntValue("COFFREL_BENCH_MB");
    return (mb > 0 ? mb : 96) * 1024 * 1024;
}

// The folder tree, made once: 8 folders with 3 sub-folders each, file sizes spread from 1 KB to 4 MB
// (log scale), every other file a compressible text.
const QString& sourceTree()
{
    static QString root;
    if (!root.isEmpty())
        return root;
    root = workDir().path() + QStringLiteral("/src");
    quint32 x = 12345;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    qint64 total = 0;
    int i = 0;
    const char* words[] = {"library ", "entry ", "content ", "folder ", "中文 ", "text\r\n", "coffrel "};
    while (total < treeBytes()) {
        const QString folder = root + QStringLiteral("/d%1/s%2").arg(i % 8).arg((i / 8) % 3);
        QDir().mkpath(folder);
        const double t = double(rnd() % 10000) / 10000.0;
        const int size = int(1024.0 * std::pow(4096.0, t * t));  // more small files than large ones
        QByteArray b;
        b.reserve(size);
        if (i % 2 == 0) {
            while (b.size() < size)
                b.append(words[rnd() % 7]);
            b.truncate(size);
        } else {
            b.resize(size);
            for (int k = 0; k + 4 <= size; k += 4) {
                const quint32 v = rnd();
                memcpy(b.data() + k, &v, 4);
            }
        }
        QFile f(folder +
                QStringLiteral("/f%1.%2").arg(i).arg(i % 2 == 0 ? QStringLiteral("txt") : QStringLiteral("bin")));
        f.open(QIODevice::WriteOnly);
        f.write(b);
        total += size;
        ++i;
    }
    return root;
}

void setPeak(benchmark::State& state)
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
    state.counters["tree_MB"] = double(treeBytes()) / 1048576.0;
}

QString libPath(bool zed)
{
    return workDir().path() + (zed ? QStringLiteral("/bench-z.cfk") : QStringLiteral("/bench.cfk"));
}

QString rawPath(bool zed)
{
    return workDir().path() + (zed ? QStringLiteral("/raw-z.sqlite") : QStringLiteral("/raw.sqlite"));
}

QString key(const char* what, bool zed)
{
    return QString::fromLatin1(what) + (zed ? QStringLiteral("/z") : QStringLiteral("/plain"));
}

// Files and bytes in one check value.
quint64 countCheck(quint64 files, quint64 bytes)
{
    return (files << 40) ^ bytes;
}

// Order-independent check of a set of contents: the sum of each one's hash.
quint64 contentHash(const char* data, qsizetype n)
{
    return benchpair::hashBytes(data, size_t(n), quint64(n));
}

void setCompression(bool zed)
{
    setTypeCompress(QStringLiteral("txt"), zed ? 1 : 0);
    setTypeCompress(QStringLiteral("其它"), zed ? 1 : 0);
}

// The baseline: every file in one transaction of plain inserts through sqlite3 (compressed as the import would).
quint64 baselineInsert(bool zed, const QStringList& files, benchpair::Lap& lap, quint64& bytes)
{
    QFile::remove(rawPath(zed));
    sqlite3* db = nullptr;
    sqlite3_open(rawPath(zed).toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=8192;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, size INT, zed INT, data BLOB)",
                 nullptr, nullptr, nullptr);
    lap.start();
    bytes = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, size, zed, data) VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
    for (const QString& p : files) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        QByteArray b = f.readAll();
        if (p.endsWith(QLatin1String(".txt"))) {
            // Texts are kept in the library's code page, as the import keeps them.
            static clsFilePath own;
            clsFilePath* fp = coffrel::filePath() ? coffrel::filePath() : &own;
            if (fp->binIsUnicode(b))
                fp->unicode2ANSI(b);
            else if (fp->binIsUTF8(b))
                fp->UTF82ANSI(b);
        }
        bytes += quint64(b.size());
        QByteArray out;
        uLongf outLen = 0;
        const bool packed = zed && b.size() >= 256;
        if (packed) {
            outLen = compressBound(uLong(b.size()));
            out = QByteArray(qsizetype(outLen), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef*>(out.data()), &outLen, reinterpret_cast<const Bytef*>(b.constData()),
                      uLong(b.size()), Z_DEFAULT_COMPRESSION);
        }
        const QByteArray name = p.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, int(b.size()));
        sqlite3_bind_int(st, 3, packed ? 1 : 0);
        if (packed)
            sqlite3_bind_blob(st, 4, out.constData(), int(outLen), SQLITE_TRANSIENT);
        else
            sqlite3_bind_blob(st, 4, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    lap.stop();
    return countCheck(quint64(files.size()), bytes);
}

// The plain inserts and the folder import, turn about (the peak memory is the larger of the two).
void BM_ImportFolderTree(benchmark::State& state)
{
    const bool zed = state.range(0) != 0;
    const QString src = sourceTree();
    QStringList files;
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    qint32 count = 0;
    quint64 baseBytes = 0, stored = 0, bytes = 0, packed = 0;
    state.SetLabel("project: encodes on one worker thread beside its reading; baseline: one thread");
    const benchpair::Turns t = benchpair::turnAbout(
        state, key("import", zed), [&](benchpair::Lap& lap) { return baselineInsert(zed, files, lap, baseBytes); },
        [&](benchpair::Lap& lap) {
            setCompression(zed);
            QFile::remove(libPath(zed));
            QFile::remove(libPath(zed) + QStringLiteral("-wal"));
            QFile::remove(libPath(zed) + QStringLiteral("-shm"));
            {
                ctreebook book;
                book.createBookMDB(libPath(zed));
                book.openDB(libPath(zed));
                lap.start();
                count = book.insertOrUpdateDirs(src, QString(), 1);
                lap.stop();
            }
            setCompression(false);
            // What was stored: the entries with content and their sizes.
            ctreebook book;
            book.openDB(libPath(zed));
            auto q = book.myDB()->openQuery(QStringLiteral("SELECT count(*), sum(size), sum(zed <> 0) FROM nr"));
            if (q && q->next()) {
                stored = q->value(0).toULongLong();
                bytes = q->value(1).toULongLong();
                packed = q->value(2).toULongLong();
            }
            return countCheck(stored, bytes);
        });
    report(state, QStringLiteral("the import of %1 MB, compression %2").arg(treeBytes() >> 20).arg(zed ? "on" : "off"),
           t);
    state.counters["files"] = count;
    state.counters["compressed"] = double(packed);
    state.counters["stored_MB"] = double(bytes) / 1048576.0;
    state.counters["stored"] = double(stored);
    state.SetBytesProcessed(state.iterations() * treeBytes());
    setPeak(state);
}

// The baseline's read-back: every row by id through sqlite3, inflated where packed.
quint64 baselineSelect(sqlite3* db, benchpair::Lap& lap, qint64& bytes)
{
    lap.start();
    bytes = 0;
    quint64 check = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT size, zed, data FROM t WHERE id = ?1", -1, &st, nullptr);
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM t ORDER BY id", -1, &ids, nullptr);
    QList<int> all;
    while (sqlite3_step(ids) == SQLITE_ROW)
        all.append(sqlite3_column_int(ids, 0));
    sqlite3_finalize(ids);
    for (int id : all) {
        sqlite3_bind_int(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const int size = sqlite3_column_int(st, 0);
            const void* blob = sqlite3_column_blob(st, 2);
            const int n = sqlite3_column_bytes(st, 2);
            QByteArray out;
            if (sqlite3_column_int(st, 1)) {
                out = QByteArray(size, Qt::Uninitialized);
                uLongf outLen = uLongf(size);
                uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, static_cast<const Bytef*>(blob), uLong(n));
                out.truncate(qsizetype(outLen));
            } else {
                out = QByteArray(static_cast<const char*>(blob), n);
            }
            bytes += out.size();
            check += contentHash(out.constData(), out.size());
            benchmark::DoNotOptimize(out.constData());
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    lap.stop();
    return check;
}

// The plain read-back and the library's, turn about.
void BM_ReadBackAll(benchmark::State& state)
{
    const bool zed = state.range(0) != 0;
    sqlite3* db = nullptr;
    sqlite3_open(rawPath(zed).toUtf8().constData(), &db);
    ctreebook book;
    book.openDB(libPath(zed));
    QList<qint32> ids;
    auto q = book.myDB()->openQuery(QStringLiteral("SELECT id FROM nr ORDER BY id"));
    while (q && q->next())
        ids.append(q->value(0).toInt());
    q.reset();
    qint64 baseBytes = 0, bytes = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, key("read", zed), [&](benchpair::Lap& lap) { return baselineSelect(db, lap, baseBytes); },
        [&](benchpair::Lap& lap) {
            lap.start();
            bytes = 0;
            quint64 check = 0;
            for (qint32 id : ids) {
                QByteArray b;
                QString gs;
                bool readed = false;
                QDateTime dt;
                qint32 pid = 0, crc = 0;
                const qint64 n = book.getNRfull(id, b, gs, readed, dt, pid, crc);
                bytes += n;
                check += contentHash(b.constData(), qsizetype(n));
                if (n != b.size())
                    state.counters["short_reads"] += 1;
                benchmark::DoNotOptimize(b.constData());
            }
            lap.stop();
            return check;
        });
    report(state, QStringLiteral("the read-back of every entry, compression %1").arg(zed ? "on" : "off"), t);
    sqlite3_close(db);
    state.SetBytesProcessed(state.iterations() * bytes);
    setPeak(state);
}

BENCHMARK(BM_ImportFolderTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();
BENCHMARK(BM_ReadBackAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();

}  // namespace
