// Importing a folder of 2,000 files (COFFREL_BENCH_FILES; 20 folders, 1 to 16 KB, every other one a text) into
// a library that already holds 100,000 entries (COFFREL_BENCH_ENTRIES, in folders of 1,000 under the root),
// beside the same import into an empty library and a plain insert loop of the same files, all in the same run:
// - the plain loop reads each file and inserts its bytes into a raw SQLite table, one transaction a file (the
//   import commits every file on its own too);
// - the library import is `insertOrUpdateDirs` into the root, the way every import goes in;
// - the menu import is the library pane's own command (`importFolderToNode`, as the menu's "import as a top
//   category" runs it) in a shown window whose status line shows the pane's messages.
// Each import checks the number of files and bytes it stored against the plain loop's. The goals: the import
// into the large library within 1.2 times the import into the empty one, per file; the menu import within 1.2
// times the library import of the same folder into an empty library.
// Many files in ONE folder (10,000 into an empty library, COFFREL_BENCH_ONE_FOLDER; and fileCount() into the
// large library), turn about with the same files spread over 100 folders and with the plain insert loop of the
// same files: the one folder within 1.5 times the spread import, and either within 2 times the plain loop a file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>
#include <functional>

#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "library/CompressTypes.h"
#include "library/ctreebook.h"
#include "support/Compare.h"
#include "support/QuietLibraryWindow.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/LibraryTreeBinding.h"

namespace {

using coffrel::workspace::LibraryPane;

constexpr int kPerFolder = 1000;
constexpr int kSourceFolders = 20;

int fileCount()
{
    const int n = qEnvironmentVariableIntValue("COFFREL_BENCH_FILES");
    return n > 0 ? n : 2000;
}

int entryCount()
{
    const int n = qEnvironmentVariableIntValue("COFFREL_BENCH_ENTRIES");
    return n > 0 ? n : 100000;
}

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

// n files below root, each in the folder folderOf(i) names (a path below root): texts and binary data of 1 to 16 KB
// in turn, the same bytes for the same seed.
void writeSourceFiles(const QString& root, int n, quint32 seed, const std::function<QString(int)>& folderOf)
{
    quint32 x = seed;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const char* words[] = {"library ", "entry ", "content ", "folder ", "text\r\n", "coffrel "};
    QSet<QString> made;
    for (int i = 0; i < n; ++i) {
        const QString folder = root + folderOf(i);
        if (!made.contains(folder)) {
            QDir().mkpath(folder);
            made.insert(folder);
        }
        const int size = 1024 + int(rnd() % (15 * 1024));
        QByteArray b;
        b.reserve(size);
        if (i % 2 == 0) {
            while (b.size() < size)
                b.append(words[rnd() % 6]);
            b.truncate(size);
        } else {
            b.resize(size);
            for (int k = 0; k + 4 <= size; k += 4) {
                const quint32 v = rnd();
                memcpy(b.data() + k, &v, 4);
            }
        }
        QFile f(folder +
                QStringLiteral("/文件%1.%2").arg(i).arg(i % 2 == 0 ? QStringLiteral("txt") : QStringLiteral("bin")));
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
}

// The folder imported: kSourceFolders folders below "导入", the files spread over them.
const QString& sourceTree()
{
    static QString root;
    if (!root.isEmpty())
        return root;
    root = tmp().path() + QStringLiteral("/导入");
    writeSourceFiles(root, fileCount(), 2463534242u,
                     [](int i) { return QStringLiteral("/分类%1").arg(i % kSourceFolders); });
    return root;
}

QStringList sourceFiles()
{
    QStringList files;
    QDirIterator it(sourceTree(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Files and bytes in one check value.
quint64 countCheck(quint64 files, quint64 bytes)
{
    return (files << 40) ^ bytes;
}

// The large library, made once: entryCount() small text entries in folders of kPerFolder under the root.
const QString& largeTemplate()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/large-template.cfk");
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);
    coffrel::dao::Transaction t(maker.myDB());
    auto* tree = maker.myRS();
    auto* nr = maker.nrRS();
    qint32 id = 2;
    for (int f = 0; f * kPerFolder < entryCount(); ++f) {
        const qint32 fid = id++;
        tree->addNew();
        tree->setValue(QStringLiteral("id"), fid);
        tree->setValue(QStringLiteral("pid"), 1);
        tree->setValue(QStringLiteral("bt"), QStringLiteral("目录%1").arg(f));
        tree->setValue(QStringLiteral("path"), true);
        tree->setValue(QStringLiteral("attr"), 16);
        tree->update();
        for (int e = 0; e < kPerFolder && f * kPerFolder + e < entryCount(); ++e) {
            const qint32 eid = id++;
            const QByteArray plain = QByteArray("entry ").repeated(20) + QByteArray::number(eid);
            tree->addNew();
            tree->setValue(QStringLiteral("id"), eid);
            tree->setValue(QStringLiteral("pid"), fid);
            tree->setValue(QStringLiteral("bt"), QStringLiteral("条目 %1").arg(eid));
            tree->setValue(QStringLiteral("path"), false);
            tree->setValue(QStringLiteral("size"), qint32(plain.size()));
            tree->setValue(QStringLiteral("attr"), 32);
            tree->update();
            QByteArray b = plain;
            bool zed = false;
            maker.encodeData(b, qint32(plain.size()), zed);
            nr->addNew();
            nr->setValue(QStringLiteral("id"), eid);
            nr->setValue(QStringLiteral("gs"), QStringLiteral("txt"));
            nr->setValue(QStringLiteral("zed"), zed);
            nr->setValue(QStringLiteral("size"), qint32(plain.size()));
            nr->setValue(QStringLiteral("nr"), b);
            nr->update();
        }
    }
    t.commit();
    maker.closeDB();
    return path;
}

// A fresh copy of the large library, or a fresh empty library.
QString freshLibrary(bool large, const QString& name)
{
    const QString path = tmp().path() + QLatin1Char('/') + name;
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(end));
    if (large) {
        QFile::copy(largeTemplate(), path);
    } else {
        ctreebook maker;
        maker.createBookMDB(path);
    }
    return path;
}

// The files and bytes stored past the rows the library held before the import.
quint64 storedCheck(ctreebook& book, qint32 before)
{
    auto q = book.myDB()->openQuery(QStringLiteral("SELECT count(*), sum(size) FROM nr WHERE id > %1").arg(before));
    if (!q || !q->next())
        return 0;
    return countCheck(q->value(0).toULongLong(), q->value(1).toULongLong());
}

qint32 topId(ctreebook& book)
{
    auto q = book.myDB()->openQuery(QStringLiteral("SELECT max(id) FROM tree"));
    return q && q->next() ? q->value(0).toInt() : 0;
}

void perFile(benchmark::State& state, double ms)
{
    state.counters["files"] = fileCount();
    state.counters["per_file_ms"] = ms / fileCount();
}

bool g_missed = false;
void goal(benchmark::State& state, const char* key, double ms, double factor, const char* why)
{
    const auto it = benchpair::records().constFind(QString::fromLatin1(key));
    if (it == benchpair::records().constEnd())
        return;
    state.counters["goal_x"] = factor;
    if (ms > factor * it->ms) {
        g_missed = true;
        state.SkipWithError(why);
    }
}

double g_plainMs = 0;

void BM_PlainInsertLoop(benchmark::State& state)
{
    const QStringList files = sourceFiles();
    clsFilePath own;
    clsFilePath* fp = coffrel::filePath() ? coffrel::filePath() : &own;
    benchpair::Timer timer;
    quint64 bytes = 0;
    for (auto _ : state) {
        const QString path = tmp().path() + QStringLiteral("/plain.sqlite");
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, pid INT, name TEXT, size INT, data BLOB);"
                     "CREATE INDEX t_pid ON t(pid, id)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(pid, name, size, data) VALUES (1, ?1, ?2, ?3)", -1, &st, nullptr);
        timer.start();
        bytes = 0;
        for (const QString& p : files) {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            QByteArray b = f.readAll();
            if (p.endsWith(QLatin1String(".txt")) && fp->binIsUTF8(b))
                fp->UTF82ANSI(b);  // texts are kept in the library's code page, as the import keeps them
            bytes += quint64(b.size());
            const QByteArray name = QFileInfo(p).completeBaseName().toUtf8();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, int(b.size()));
            sqlite3_bind_blob(st, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        timer.stop();
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    g_plainMs = timer.meanMs();
    benchpair::baseline(state, QStringLiteral("plain"), timer.meanMs(), countCheck(quint64(files.size()), bytes));
    perFile(state, timer.meanMs());
}

// The library's import into the root of a fresh library, empty or large.
double timedImport(benchmark::State& state, bool large, quint64& check)
{
    sourceTree();
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 0);
    benchpair::Timer timer;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshLibrary(large, large ? QStringLiteral("large.cfk") : QStringLiteral("empty.cfk"));
        ctreebook book;
        book.openDB(path);
        const qint32 before = topId(book);
        state.ResumeTiming();
        timer.start();
        const qint32 n = book.insertOrUpdateDirs(sourceTree(), QStringLiteral("*"), 1);
        timer.stop();
        state.PauseTiming();
        check = storedCheck(book, before);
        if (n != fileCount())
            state.SkipWithError("the import did not store every file");
        state.ResumeTiming();
    }
    return timer.meanMs();
}

void BM_ImportIntoEmptyLibrary(benchmark::State& state)
{
    quint64 check = 0;
    const double ms = timedImport(state, false, check);
    benchpair::against(state, QStringLiteral("plain"), ms, check);
    benchpair::baseline(state, QStringLiteral("empty"), ms, check);
    perFile(state, ms);
    state.counters["x_plain"] = g_plainMs > 0 ? g_plainMs / ms : 0;
}

void BM_ImportIntoLargeLibrary(benchmark::State& state)
{
    largeTemplate();
    quint64 check = 0;
    const double ms = timedImport(state, true, check);
    benchpair::against(state, QStringLiteral("empty"), ms, check);
    perFile(state, ms);
    state.counters["entries"] = entryCount();
    state.counters["x_plain"] = g_plainMs > 0 ? g_plainMs / ms : 0;
    const auto it = benchpair::records().constFind(QStringLiteral("empty"));
    if (it != benchpair::records().constEnd())
        std::printf(
            "import of %d files: into %d entries %.1f ms (%.3f ms a file), into an empty library %.1f ms "
            "(%.3f ms a file), plain insert loop %.1f ms: %.2fx the empty library's (goal 1.2)\n",
            fileCount(), entryCount(), ms, ms / fileCount(), it->ms, it->ms / fileCount(), g_plainMs, ms / it->ms);
    goal(state, "empty", ms, 1.2, "the import into a large library takes more than 1.2 times the empty one's");
}

// The menu's window: the pane's messages go to the main window's status bar, on screen.
class StatusWindow : public benchsupport::QuietLibraryWindow {
public:
    ctreebook book_;
    Cstatusbar bar;
    QString folder;
    ctreebook* book() const override { return const_cast<ctreebook*>(&book_); }
    void showMsg(const QString& text, int code) override { bar.showMsg(text, code <= 1 ? 1 : code); }
    QString selectedFolder() const override { return folder; }
};

void BM_MenuImportIntoEmptyLibrary(benchmark::State& state)
{
    sourceTree();
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 0);
    StatusWindow window;
    QWidget host;
    auto* treeWidget = new QTreeWidget(&host);
    treeWidget->setHeaderHidden(true);
    treeWidget->setGeometry(0, 0, 300, 560);
    auto* barBox = new QWidget(&host);
    barBox->setGeometry(0, 570, 800, 30);
    window.bar.init(&host, barBox, 3);
    window.bar.pwidth(1, 600);
    window.folder = sourceTree();
    host.resize(800, 600);
    host.show();
    coffrel::workspace::LibraryTreeView tree{treeWidget};
    LibraryPane pane{window, tree};
    QCoreApplication::processEvents();
    benchpair::Timer timer;
    quint64 check = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshLibrary(false, QStringLiteral("menu.cfk"));
        pane.openLibrary(path);
        QCoreApplication::processEvents();
        const qint32 before = topId(window.book_);
        coffrel::Dialogs::queueAnswer(6);  // import the folder?
        state.ResumeTiming();
        timer.start();
        const qint32 n = pane.importFolderToNode(coffrel::keyOfId(1), sourceTree(), true, false);
        QCoreApplication::processEvents();  // the tree and the status line as the user then sees them
        timer.stop();
        state.PauseTiming();
        check = storedCheck(window.book_, before);
        if (n != fileCount())
            state.SkipWithError("the menu import did not store every file");
        window.book_.closeDB();
        state.ResumeTiming();
    }
    const double ms = timer.meanMs();
    benchpair::against(state, QStringLiteral("empty"), ms, check);
    perFile(state, ms);
    const auto it = benchpair::records().constFind(QStringLiteral("empty"));
    if (it != benchpair::records().constEnd())
        std::printf("menu import of %d files: %.1f ms, the library's import %.1f ms: %.2fx (goal 1.2)\n", fileCount(),
                    ms, it->ms, ms / it->ms);
    goal(state, "empty", ms, 1.2, "the menu import takes more than 1.2 times the library's import");
}

// ---- Many files in one folder, turn about with the same files over 100 folders and the plain loop

int oneFolderCount()
{
    const int n = qEnvironmentVariableIntValue("COFFREL_BENCH_ONE_FOLDER");
    return n > 0 ? n : 10000;
}

// n files made as sourceTree() makes them, below root: all in "一个目录", or spread over 100 folders.
QString layoutTree(int n, bool oneFolder)
{
    const QString root = tmp().path() + QStringLiteral("/%1-%2").arg(oneFolder ? "one" : "spread").arg(n);
    if (QFileInfo::exists(root))
        return root;
    writeSourceFiles(root, n, 88172645u, [oneFolder](int i) {
        return oneFolder ? QStringLiteral("/一个目录") : QStringLiteral("/分类%1").arg(i % 100);
    });
    return root;
}

QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The plain loop of BM_PlainInsertLoop over these files: its time, and the files and bytes as a check value.
double plainLoop(const QStringList& files, quint64& check)
{
    clsFilePath own;
    clsFilePath* fp = coffrel::filePath() ? coffrel::filePath() : &own;
    const QString path = tmp().path() + QStringLiteral("/plain-turn.sqlite");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, pid INT, name TEXT, size INT, data BLOB);"
                 "CREATE INDEX t_pid ON t(pid, id)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(pid, name, size, data) VALUES (1, ?1, ?2, ?3)", -1, &st, nullptr);
    QElapsedTimer t;
    t.start();
    quint64 bytes = 0;
    for (const QString& p : files) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        QByteArray b = f.readAll();
        if (p.endsWith(QLatin1String(".txt")) && fp->binIsUTF8(b))
            fp->UTF82ANSI(b);
        bytes += quint64(b.size());
        const QByteArray name = QFileInfo(p).completeBaseName().toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, int(b.size()));
        sqlite3_bind_blob(st, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_finalize(st);
    sqlite3_close(db);
    check = countCheck(quint64(files.size()), bytes);
    return ms;
}

// The library's import of root into a fresh library (empty or large): its time; -1 when a file was not stored.
double oneImport(const QString& root, int n, bool large, quint64& check)
{
    const QString path = freshLibrary(large, QStringLiteral("turn.cfk"));
    ctreebook book;
    book.openDB(path);
    const qint32 before = topId(book);
    QElapsedTimer t;
    t.start();
    const qint32 got = book.insertOrUpdateDirs(root, QStringLiteral("*"), 1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    check = storedCheck(book, before);
    book.closeDB();
    return got == n ? ms : -1;
}

// Arguments: the files, and 1 for the import into the large library.
void BM_OneFolderTurnAbout(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool large = state.range(1) != 0;
    if (large)
        largeTemplate();
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 0);
    const QString one = layoutTree(n, true), spread = layoutTree(n, false);
    const QStringList files = filesBelow(one);
    double plainMs = 0, spreadMs = 0, oneMs = 0;
    int turns = 0;
    for (auto _ : state) {
        quint64 plainCheck = 0, spreadCheck = 0, oneCheck = 0;
        const double p = plainLoop(files, plainCheck);
        const double s = oneImport(spread, n, large, spreadCheck);
        const double o = oneImport(one, n, large, oneCheck);
        if (s < 0 || o < 0 || spreadCheck != plainCheck || oneCheck != plainCheck) {
            state.SkipWithError("an import did not store every file as the plain loop did");
            return;
        }
        plainMs += p;
        spreadMs += s;
        oneMs += o;
        ++turns;
        state.SetIterationTime(o / 1000.0);
    }
    plainMs /= turns;
    spreadMs /= turns;
    oneMs /= turns;
    state.counters["files"] = n;
    state.counters["one_folder_ms"] = oneMs;
    state.counters["spread_ms"] = spreadMs;
    state.counters["plain_ms"] = plainMs;
    state.counters["per_file_ms"] = oneMs / n;
    state.counters["x_spread"] = oneMs / spreadMs;
    state.counters["x_plain"] = oneMs / plainMs;
    const QString into = large ? QStringLiteral("a library of %1 entries").arg(entryCount()) : QStringLiteral("an empty library");
    std::printf("%d files in one folder of %s: %.1f ms (%.3f ms a file); over 100 folders %.1f ms (%.3f ms a file): "
                "%.2fx (goal 1.5); plain insert loop %.1f ms (%.3f ms a file): one folder %.2fx, spread %.2fx "
                "(goal 2)\n",
                n, qPrintable(into), oneMs, oneMs / n, spreadMs,
                spreadMs / n, oneMs / spreadMs, plainMs, plainMs / n, oneMs / plainMs, spreadMs / plainMs);
    if (oneMs > 1.5 * spreadMs) {
        g_missed = true;
        state.SkipWithError("one folder takes more than 1.5 times the same files over 100 folders");
    } else if (oneMs > 2 * plainMs || spreadMs > 2 * plainMs) {
        g_missed = true;
        state.SkipWithError("the import takes more than 2 times the plain insert loop a file");
    }
}

BENCHMARK(BM_OneFolderTurnAbout)
    ->Args({oneFolderCount(), 0})
    ->Args({fileCount(), 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

BENCHMARK(BM_PlainInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportIntoEmptyLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportIntoLargeLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MenuImportIntoEmptyLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    sourceTree();  // the files and the large library are made before anything is timed
    largeTemplate();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_missed ? 1 : 0;
}
