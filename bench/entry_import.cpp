// Importing a generated folder tree (texts and binary files from 1 KB to 4 MB) with insertOrUpdateDirs and
// reading every entry back with getNRfull, each beside a baseline in the same run: the same bytes through
// zlib compress2 and a raw sqlite3 blob insert in one transaction, then a raw select and uncompress.
// The tree's size is COFFREL_BENCH_MB megabytes (default 96). Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "library/ctreebook.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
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

QString libPath()
{
    return workDir().path() + QStringLiteral("/bench.cfk");
}

void BM_ImportFolderTree(benchmark::State& state)
{
    const QString src = sourceTree();
    qint32 count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(libPath());
        QFile::remove(libPath() + QStringLiteral("-wal"));
        QFile::remove(libPath() + QStringLiteral("-shm"));
        ctreebook book;
        book.createBookMDB(libPath());
        book.openDB(libPath());
        state.ResumeTiming();
        count = book.insertOrUpdateDirs(src, QString(), 1);
    }
    state.counters["files"] = count;
    state.SetBytesProcessed(state.iterations() * treeBytes());
    setPeak(state);
}
BENCHMARK(BM_ImportFolderTree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadBackAll(benchmark::State& state)
{
    ctreebook book;
    book.openDB(libPath());
    QList<qint32> ids;
    auto q = book.myDB()->openQuery(QStringLiteral("SELECT id FROM nr ORDER BY id"));
    while (q && q->next())
        ids.append(q->value(0).toInt());
    q.reset();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (qint32 id : ids) {
            QByteArray b;
            QString gs;
            bool readed = false;
            QDateTime dt;
            qint32 pid = 0, crc = 0;
            bytes += book.getNRfull(id, b, gs, readed, dt, pid, crc);
            benchmark::DoNotOptimize(b.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    setPeak(state);
}
BENCHMARK(BM_ReadBackAll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

QString rawPath()
{
    return workDir().path() + QStringLiteral("/raw.sqlite");
}

void BM_BaselineCompressInsert(benchmark::State& state)
{
    const QString src = sourceTree();
    QStringList files;
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(rawPath());
        sqlite3* db = nullptr;
        sqlite3_open(rawPath().toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, size INT, data BLOB)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(name, size, data) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        for (const QString& p : files) {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            const QByteArray b = f.readAll();
            uLongf outLen = compressBound(uLong(b.size()));
            QByteArray out(qsizetype(outLen), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef*>(out.data()), &outLen, reinterpret_cast<const Bytef*>(b.constData()),
                      uLong(b.size()), Z_DEFAULT_COMPRESSION);
            const QByteArray name = p.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, int(b.size()));
            sqlite3_bind_blob(st, 3, out.constData(), int(outLen), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.counters["files"] = double(files.size());
    state.SetBytesProcessed(state.iterations() * treeBytes());
    setPeak(state);
}
BENCHMARK(BM_BaselineCompressInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BaselineSelectUncompress(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(rawPath().toUtf8().constData(), &db);
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT size, data FROM t WHERE id = ?1", -1, &st, nullptr);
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
                QByteArray out(size, Qt::Uninitialized);
                uLongf outLen = uLongf(size);
                uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                           static_cast<const Bytef*>(sqlite3_column_blob(st, 1)), uLong(sqlite3_column_bytes(st, 1)));
                bytes += qint64(outLen);
                benchmark::DoNotOptimize(out.constData());
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.SetBytesProcessed(state.iterations() * bytes);
    setPeak(state);
}
BENCHMARK(BM_BaselineSelectUncompress)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
