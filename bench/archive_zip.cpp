// The zip reader on an archive of 10,000 entries (500 MB unpacked, deflated, some names Chinese): listing beside
// the faster of two baselines that pay no more than the listing's own work, turn about (libarchive, unzip, the
// reader, libarchive, …): libarchive listing the archive in this process (its headers read, no data) and
// Info-ZIP's `unzip -l` (a program of its own, which reads the central directory alone); the same names, goal
// within 1.5 times the faster's median, the row naming it. Extracting the whole archive beside `bsdtar -xf`,
// turn about (the same bytes on disk; goal at least 0.8 times its speed; the program's start, a few
// milliseconds, is nothing beside 500 MB). bsdtar comes with the package libarchive-tools, unzip with unzip. And a zip of 20,000 small
// files (1 to 4 KB, in 200 folders) extracted beside `bsdtar -xf`, turn about (bsdtar, reader, bsdtar, …): goal
// within 1.2 times its time, every file still given its name only when whole (an unnamed file linked, or a
// temporary name renamed). Every row prints its median and slowest turns with the machine's load.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <cstdio>

#include "archives/cUnzip.h"
#include "support/Compare.h"

namespace {

constexpr int kEntries = 10000;
constexpr qint64 kEntryBytes = 50 * 1000;  // 500 MB in all

QTemporaryDir& tmp()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/coffrel-bench-zip-XXXXXX"));
    return d;
}

QString entryName(int i)
{
    return QStringLiteral("目录%1/sub%2/文件 %3.txt").arg(i % 20).arg(i % 7).arg(i);
}

// The archive, written once by libarchive's writer.
const QString& archivePath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/big.zip");
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_set_options(w, "zip:compression-level=1");
    archive_write_open_filename(w, QFile::encodeName(path).constData());
    QByteArray data(kEntryBytes, '\0');
    quint32 x = 12345;
    for (int i = 0; i < kEntries; ++i) {
        // Text-like bytes: compressible about as well as documents are.
        for (qint64 k = 0; k < kEntryBytes; ++k) {
            x = x * 1103515245u + 12345u;
            data[k] = char("abcdefghij klmnopqrstuvwxyz\n0123456789"[(x >> 16) % 38]);
        }
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, entryName(i).toUtf8().constData());
        archive_entry_set_size(e, kEntryBytes);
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

QString bsdtar()
{
    return QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
}

QString unzip()
{
    return QStandardPaths::findExecutable(QStringLiteral("unzip"));
}

quint64 namesCheck(QStringList names)
{
    names.sort();
    quint64 h = benchpair::hashBytes("", 0);
    for (const QString& n : names)
        h = benchpair::hashBytes(n.constData(), size_t(n.size()) * sizeof(QChar), h);
    return h;
}

// Every file below the folder with its bytes.
quint64 treeCheck(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    quint64 h = benchpair::hashBytes("", 0);
    for (const QString& f : files) {
        QFile in(dir + QLatin1Char('/') + f);
        in.open(QIODevice::ReadOnly);
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&in);
        const QByteArray d = md5.result();
        h = benchpair::hashBytes(f.constData(), size_t(f.size()) * sizeof(QChar), h);
        h = benchpair::hashBytes(d.constData(), size_t(d.size()), h);
    }
    return h;
}

QProcessEnvironment utf8Env()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// libarchive in this process: every header read, no data; the names.
QStringList libarchiveNames(const QString& zip)
{
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(zip).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            const char* utf8 = archive_entry_pathname_utf8(e);
            names << QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(e));
        }
    }
    archive_read_free(a);
    return names;
}

// unzip -l: the names from its table (length, date, time, name) between the two rules of dashes.
QStringList unzipNames(const QByteArray& out)
{
    QStringList names;
    bool inTable = false;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().startsWith("---------")) {
            if (inTable)
                break;
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() < 4)
            continue;
        // The name is what follows the third column, its own spaces kept.
        qsizetype at = 0;
        for (int c = 0; c < 3; ++c) {
            at = line.indexOf(cols[c], at) + cols[c].size();
        }
        names << QString::fromUtf8(line.mid(at).trimmed());
    }
    return names;
}

// The two baselines and the zip reader's listing, turn about; the goal against the faster baseline.
void BM_ZipReaderList(benchmark::State& state)
{
    if (unzip().isEmpty()) {
        state.SkipWithError("unzip is not installed (package unzip)");
        return;
    }
    const QString zip = archivePath();
    benchpair::MedianTimes lib, info, own;
    quint64 libCheck = 0, infoCheck = 0, ownCheck = 0;
    for (auto _ : state) {
        lib.start();
        const QStringList l = libarchiveNames(zip);
        lib.stop();
        libCheck = namesCheck(l);

        QProcess p;
        p.setProcessEnvironment(utf8Env());
        info.start();
        p.start(unzip(), {QStringLiteral("-l"), zip});
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        info.stop();
        infoCheck = namesCheck(unzipNames(out));

        own.start();
        coffrel::archives::cUnzip z;
        z.ZipFile(zip);
        z.Directory();
        own.stop();
        QStringList names;
        for (qint32 i = 1; i <= z.FileCount(); ++i)
            names << z.getPath(i);
        ownCheck = namesCheck(names);
        state.SetIterationTime(own.ms.back() / 1000.0);
    }
    const bool libFaster = lib.median() <= info.median();
    const benchpair::MedianTimes& base = libFaster ? lib : info;
    const char* baseName = libFaster ? "libarchive in the process" : "unzip -l";
    state.SetLabel(std::string("against the faster: ") + baseName);
    state.counters["ms"] = own.median();
    state.counters["worst_ms"] = own.worst();
    state.counters["base_ms"] = base.median();
    state.counters["base_worst_ms"] = base.worst();
    state.counters["libarchive_ms"] = lib.median();
    state.counters["unzip_ms"] = info.median();
    state.counters["x_base"] = own.median() > 0 ? base.median() / own.median() : 0;
    std::fprintf(stderr,
                 "listing: reader %.1f ms (slowest %.1f), libarchive in the process %.1f ms (slowest %.1f), unzip -l "
                 "%.1f ms (slowest %.1f); %.2fx the faster (%s), goal 1.5x; %zu turns, load %.2f\n",
                 own.median(), own.worst(), lib.median(), lib.worst(), info.median(), info.worst(),
                 own.median() / base.median(), baseName, own.ms.size(), benchpair::loadAverage());
    benchpair::sameResults(state, ownCheck == libCheck && ownCheck == infoCheck, ownCheck);
    if (own.median() > 1.5 * base.median())
        std::printf("missed: the listing takes %.2f times %s's time (goal 1.5)\n", own.median() / base.median(),
                    baseName);
}
BENCHMARK(BM_ZipReaderList)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

// bsdtar -xf (the baseline) and the zip reader's extraction, turn about, each into an emptied folder.
void BM_ZipReaderExtract(benchmark::State& state)
{
    if (bsdtar().isEmpty()) {
        state.SkipWithError("bsdtar is not installed (package libarchive-tools)");
        return;
    }
    const QString zip = archivePath();
    const QString bare = tmp().path() + QStringLiteral("/bsdtar-out");
    const QString out = tmp().path() + QStringLiteral("/reader-out");
    bool ok = true;
    const auto emptied = [](const QString& dir) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    };
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("zip_extract"),
        [&](benchpair::Lap& lap) {
            emptied(bare);
            QProcess p;
            p.setProcessEnvironment(utf8Env());
            lap.start();
            p.start(bsdtar(), {QStringLiteral("-xf"), zip, QStringLiteral("-C"), bare});
            p.waitForFinished(-1);
            lap.stop();
            return treeCheck(bare);
        },
        [&](benchpair::Lap& lap) {
            emptied(out);
            lap.start();
            coffrel::archives::cUnzip z;
            z.ZipFile(zip);
            z.UseFolderNames(true);
            z.OverwriteExisting(true);
            z.UnzipFolder(out);
            ok = z.unzipAll() && ok;
            lap.stop();
            return treeCheck(out);
        });
    QDir(bare).removeRecursively();
    QDir(out).removeRecursively();
    if (!ok)
        state.SkipWithError("the extraction failed");
    state.counters["MB_per_s"] = t.ownMs > 0 ? 500.0 / (t.ownMs / 1000.0) : 0;
    std::fprintf(stderr,
                 "extraction: reader %.0f ms (slowest %.0f), bsdtar -xf %.0f ms (slowest %.0f); %.2f times bsdtar's "
                 "speed, goal 0.8; %zu turns, load %.2f\n",
                 t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.baseMs / t.ownMs, t.ownTurns.size(),
                 benchpair::loadAverage());
    if (t.ownMs * 0.8 > t.baseMs)
        state.SkipWithError("the extraction runs below 0.8 times bsdtar's speed");
}
BENCHMARK(BM_ZipReaderExtract)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

constexpr int kSmallEntries = 20000;

const QString& smallArchivePath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/small.zip");
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_open_filename(w, QFile::encodeName(path).constData());
    quint32 x = 777;
    for (int i = 0; i < kSmallEntries; ++i) {
        QByteArray data(1024 + (i * 37) % 3072, '\0');
        for (char& c : data) {
            x = x * 1103515245u + 12345u;
            c = char("abcdefghij klmnopqrstuvwxyz\n0123456789"[(x >> 16) % 38]);
        }
        archive_entry* e = archive_entry_new();
        const QString name = QStringLiteral("文件夹%1/小文件 %2.txt").arg(i % 200).arg(i);
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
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

void BM_SmallFilesExtractTurnAbout(benchmark::State& state)
{
    if (bsdtar().isEmpty()) {
        state.SkipWithError("bsdtar is not installed (package libarchive-tools)");
        return;
    }
    const QString zip = smallArchivePath();
    const QString outBase = tmp().path() + QStringLiteral("/small-bsdtar"), outOwn = tmp().path() + QStringLiteral("/small-reader");
    benchpair::MedianTimes base, own;
    // Processor time (user and system) beside the wall time: on a loaded machine it varies less.
    benchpair::MedianTimes baseCpu, ownCpu;
    auto cpuMs = [](int who) {
        rusage u{};
        getrusage(who, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    bool ok = true;
    for (auto _ : state) {
        QDir(outBase).removeRecursively();
        QDir().mkpath(outBase);
        QProcess p;
        p.setProcessEnvironment(utf8Env());
        const double c0 = cpuMs(RUSAGE_CHILDREN);
        base.start();
        p.start(bsdtar(), {QStringLiteral("-xf"), zip, QStringLiteral("-C"), outBase});
        p.waitForFinished(-1);
        base.stop();
        baseCpu.ms.push_back(cpuMs(RUSAGE_CHILDREN) - c0);

        QDir(outOwn).removeRecursively();
        QDir().mkpath(outOwn);
        const double c1 = cpuMs(RUSAGE_SELF);
        own.start();
        coffrel::archives::cUnzip z;
        z.ZipFile(zip);
        z.UseFolderNames(true);
        z.OverwriteExisting(true);
        z.UnzipFolder(outOwn);
        ok = z.unzipAll() && ok;
        own.stop();
        ownCpu.ms.push_back(cpuMs(RUSAGE_SELF) - c1);
        state.SetIterationTime(own.ms.back() / 1000.0);
    }
    const bool same = treeCheck(outBase) == treeCheck(outOwn);
    QDir(outBase).removeRecursively();
    QDir(outOwn).removeRecursively();
    state.counters["ms"] = own.median();
    state.counters["worst_ms"] = own.worst();
    state.counters["base_ms"] = base.median();
    state.counters["base_worst_ms"] = base.worst();
    state.counters["x_base"] = own.median() > 0 ? base.median() / own.median() : 0;
    state.counters["base_cpu_ms"] = baseCpu.median();
    state.counters["own_cpu_ms"] = ownCpu.median();
    std::fprintf(stderr,
                 "20,000 small files: reader %.0f ms (slowest %.0f), bsdtar -xf %.0f ms (slowest %.0f); %.2fx its "
                 "time, goal 1.2; processor time %.0f ms and %.0f ms (%.2fx); %zu turns, load %.2f\n",
                 own.median(), own.worst(), base.median(), base.worst(), own.median() / base.median(), ownCpu.median(),
                 baseCpu.median(), ownCpu.median() / baseCpu.median(), own.ms.size(), benchpair::loadAverage());
    if (!ok)
        state.SkipWithError("the extraction failed");
    else if (!same)
        state.SkipWithError("result differs from the baseline's");
    else if (own.median() > 1.2 * base.median())
        state.SkipWithError("the extraction takes more than 1.2 times bsdtar's");
}
BENCHMARK(BM_SmallFilesExtractTurnAbout)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
