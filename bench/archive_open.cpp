// Opening one entry of a large listed archive, as a click in the archive window does: a zip of 100,000
// entries (small deflated texts, names in 1,000 folders) and a rar of 100,000 stored entries. The open of the
// last entry beside the open of the first, turn about (first, last, first, …): goal within 2 times, the
// listing having kept where each entry lies (the zip entry read through its central-directory record alone,
// the rar walk ending at its entry; a rar has no directory, so its last entry is only timed). The listing's memory is printed as well ("list_MB": resident memory
// the listing added).
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "ArchiveFixture.h"
#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "support/Compare.h"

namespace {

constexpr int kEntries = 100000;

QTemporaryDir& tmp()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/coffrel-bench-open-XXXXXX"));
    return d;
}

QString entryName(int i)
{
    return QStringLiteral("目录%1/文件 %2.txt").arg(i % 1000).arg(i);
}

QByteArray entryData(int i)
{
    return QByteArray("entry ") + QByteArray::number(i) + QByteArray(200, char('a' + i % 26));
}

const QString& zipPath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/many.zip");
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_open_filename(w, QFile::encodeName(path).constData());
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray data = entryData(i);
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, entryName(i).toUtf8().constData());
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1600000000 + i, 0);
        archive_write_header(w, e);
        archive_write_data(w, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(w);
    archive_write_free(w);
    return path;
}

const QString& rarPath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/many.rar");
    QList<coffrel::test::RarItem> items;
    for (int i = 0; i < kEntries; ++i)
        items.append({entryName(i).replace(QLatin1Char('/'), QLatin1Char('\\')).toUtf8(), entryData(i)});
    coffrel::test::writeBytes(path, coffrel::test::rarBytes(items));
    return path;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Opens the first and the last entry turn about; the medians in the state's counters, failing beyond 2x
// when `goal`.
template <class Open>
void firstAndLast(benchmark::State& state, double listMB, bool goal, const Open& open)
{
    benchpair::MedianTimes first, last;
    bool same = true;
    for (auto _ : state) {
        first.start();
        const QByteArray a = open(0);
        first.stop();
        last.start();
        const QByteArray b = open(kEntries - 1);
        last.stop();
        same = same && a == entryData(0) && b == entryData(kEntries - 1);
    }
    state.counters["first_ms"] = first.median();
    state.counters["last_ms"] = last.median();
    state.counters["x_first"] = first.median() > 0 ? last.median() / first.median() : 0;
    state.counters["list_MB"] = listMB;
    std::fprintf(stderr, "first entry %.2f ms, last entry %.2f ms, listing %.1f MB\n", first.median(),
                 last.median(), listMB);
    if (!same)
        state.SkipWithError("an entry opened with other bytes than it holds");
    else if (goal && last.median() > 2 * first.median())
        state.SkipWithError("the last entry opens more than 2 times slower than the first");
}

void BM_ZipOpenFirstAndLast(benchmark::State& state)
{
    const QString zip = zipPath();
    const QString out = tmp().path() + QStringLiteral("/zip-out");
    const double before = residentMB();
    coffrel::archives::cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    const double listMB = residentMB() - before;
    z.UnzipFolder(out);
    z.OverwriteExisting(true);
    firstAndLast(state, listMB, true, [&](int i) {
        if (!z.unzipOne(entryName(i)))
            return QByteArray();
        QFile f(out + QLatin1Char('/') + entryName(i).section(QLatin1Char('/'), -1));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
}
BENCHMARK(BM_ZipOpenFirstAndLast)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_RarOpenFirstAndLast(benchmark::State& state)
{
    const QString rar = rarPath();
    const QString out = tmp().path() + QStringLiteral("/rar-out");
    const double before = residentMB();
    coffrel::archives::CTKUnrar r;
    r.ZipFile(rar);
    r.Directory();
    const double listMB = residentMB() - before;
    r.UnzipFolder(out);
    // A rar has no directory to seek by: its walk ends at the entry but still reads every header before it.
    firstAndLast(state, listMB, false, [&](int i) {
        if (!r.unzip(entryName(i), QString()))
            return QByteArray();
        QFile f(out + QLatin1Char('/') + entryName(i));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
}
BENCHMARK(BM_RarOpenFirstAndLast)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
