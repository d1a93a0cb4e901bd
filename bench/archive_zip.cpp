// The zip reader on an archive of 10,000 entries (500 MB unpacked, deflated, some names Chinese) beside
// libarchive's own program in the same run: listing beside `bsdtar -tf` (the same names; goal within 1.5
// times its time) and extracting the whole archive beside `bsdtar -xf` (the same bytes on disk; goal at
// least 0.8 times its speed). bsdtar comes with the package libarchive-tools. And a zip of 20,000 small files
// (1 to 4 KB, in 200 folders) extracted beside `bsdtar -xf`, turn about (bsdtar, reader, bsdtar, …): goal
// within 1.2 times its time, every file still given its name only when whole (an unnamed file linked, or a
// temporary name renamed).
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

// bsdtar -tf (the baseline) and the zip reader's listing, turn about.
void BM_ZipReaderList(benchmark::State& state)
{
    if (bsdtar().isEmpty()) {
        state.SkipWithError("bsdtar is not installed (package libarchive-tools)");
        return;
    }
    const QString zip = archivePath();
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("zip_list"),
        [&](benchpair::Lap& lap) {
            QProcess p;
            p.setProcessEnvironment(utf8Env());
            lap.start();
            p.start(bsdtar(), {QStringLiteral("-tf"), zip});
            p.waitForFinished(-1);
            const QByteArray out = p.readAllStandardOutput();
            lap.stop();
            return namesCheck(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            coffrel::archives::cUnzip z;
            z.ZipFile(zip);
            z.Directory();
            lap.stop();
            QStringList names;
            for (qint32 i = 1; i <= z.FileCount(); ++i)
                names << z.getPath(i);
            return namesCheck(names);
        });
    if (t.ownMs > 1.5 * t.baseMs) {
        std::fprintf(stderr, "listing %.1f ms, bsdtar -tf %.1f ms\n", t.ownMs, t.baseMs);
        state.SkipWithError("the listing takes more than 1.5 times bsdtar's");
    }
}
BENCHMARK(BM_ZipReaderList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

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
    if (t.ownMs * 0.8 > t.baseMs) {
        std::fprintf(stderr, "extraction %.1f ms, bsdtar -xf %.1f ms\n", t.ownMs, t.baseMs);
        state.SkipWithError("the extraction runs below 0.8 times bsdtar's speed");
    }
}
BENCHMARK(BM_ZipReaderExtract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
    }
    const bool same = treeCheck(outBase) == treeCheck(outOwn);
    QDir(outBase).removeRecursively();
    QDir(outOwn).removeRecursively();
    state.counters["base_ms"] = base.median();
    state.counters["own_ms"] = own.median();
    state.counters["x_base"] = own.median() > 0 ? own.median() / base.median() : 0;
    state.counters["base_cpu_ms"] = baseCpu.median();
    state.counters["own_cpu_ms"] = ownCpu.median();
    std::fprintf(stderr, "20,000 small files: reader %.0f ms, bsdtar -xf %.0f ms (%.2fx); processor time %.0f ms and %.0f ms (%.2fx)\n",
                 own.median(), base.median(), own.median() / base.median(), ownCpu.median(), baseCpu.median(),
                 ownCpu.median() / baseCpu.median());
    if (!ok)
        state.SkipWithError("the extraction failed");
    else if (!same)
        state.SkipWithError("result differs from the baseline's");
    else if (own.median() > 1.2 * base.median())
        state.SkipWithError("the extraction takes more than 1.2 times bsdtar's");
}
BENCHMARK(BM_SmallFilesExtractTurnAbout)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
