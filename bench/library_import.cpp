// Importing folders of small files, each row turn about (baseline first; seven turns, at least five with
// COFFREL_BENCH_TURNS) with the plain loop of bench/support/PlainImport.h: raw SQLite writing the same rows into
// a library file of the same kind, committed once a batch. Every turn imports into a fresh library and both
// results are read back row by row (titles, formats, sizes, attributes, CRCs, stored bytes) and must match.
// Each row prints the median and the worst turn of both sides and the machine's load; the goal of every row is
// 1.5 times the plain loop's median at most. Both sides run on one thread: the import encodes files this small
// on its own thread.
// - 2,000 files (COFFREL_BENCH_FILES; 20 folders, 1 to 16 KB, every other one a text) by `insertOrUpdateDirs`
//   into the root of an empty library, and of a library that already holds 100,000 entries
//   (COFFREL_BENCH_ENTRIES, in folders of 1,000 under the root); the large one also within 1.2 times the
//   empty one's median;
// - the same for 2,000 files of 100 bytes, where what an import costs a file weighs most;
// - the menu's road: the library pane's own command (`importFolderToNode`, as the menu's "import as a top
//   category" runs it) in a shown window whose status line shows the pane's messages; also within 1.2 times the
//   library import's median;
// - many files in ONE folder (10,000 into an empty library, COFFREL_BENCH_ONE_FOLDER; and 2,000 into the large
//   one), the same files spread over 100 folders beside them in the same turns: the one folder within 1.5 times
//   the spread import.
#include <benchmark/benchmark.h>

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
#include "library/CompressTypes.h"
#include "library/ctreebook.h"
#include "support/Compare.h"
#include "support/PlainImport.h"
#include "support/QuietLibraryWindow.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/LibraryPane.h"
#include "workspace/widgets/LibraryTreeBinding.h"

namespace {

using coffrel::workspace::LibraryPane;

constexpr int kPerFolder = 1000;
constexpr int kSourceFolders = 20;
constexpr double kGoal = 1.5;

int envCount(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}
int fileCount()
{
    return envCount("COFFREL_BENCH_FILES", 2000);
}
int entryCount()
{
    return envCount("COFFREL_BENCH_ENTRIES", 100000);
}
int turns()
{
    return qMax(5, envCount("COFFREL_BENCH_TURNS", 7));
}

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

// n files below root, each in the folder folderOf(i) names (a path below root): texts and binary data in turn,
// of `size` bytes (0: 1 to 16 KB), the same bytes for the same seed.
void writeSourceFiles(const QString& root, int n, quint32 seed, const std::function<QString(int)>& folderOf,
                      int size = 0)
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
        const int bytes = size > 0 ? size : 1024 + int(rnd() % (15 * 1024));
        QByteArray b;
        b.reserve(bytes);
        if (i % 2 == 0) {
            while (b.size() < bytes)
                b.append(words[rnd() % 6]);
            b.truncate(bytes);
        } else {
            b.resize(bytes);
            for (int k = 0; k + 4 <= bytes; k += 4) {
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

// The folder imported: kSourceFolders folders below "导入", the files spread over them; of `size` bytes each
// (0: 1 to 16 KB).
QString sourceTree(int size = 0)
{
    const QString root = tmp().path() + QStringLiteral("/%1/导入").arg(size);
    if (!QFileInfo::exists(root))
        writeSourceFiles(
            root, fileCount(), 2463534242u, [](int i) { return QStringLiteral("/分类%1").arg(i % kSourceFolders); },
            size);
    return root;
}

// n files made as sourceTree() makes them, below root: all in "一个目录", or spread over 100 folders.
QString layoutTree(int n, bool oneFolder)
{
    const QString root = tmp().path() + QStringLiteral("/%1-%2/导入").arg(oneFolder ? "one" : "spread").arg(n);
    if (!QFileInfo::exists(root))
        writeSourceFiles(root, n, 88172645u, [oneFolder](int i) {
            return oneFolder ? QStringLiteral("/一个目录") : QStringLiteral("/分类%1").arg(i % 100);
        });
    return root;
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

qint32 topId(ctreebook& book)
{
    auto q = book.myDB()->openQuery(QStringLiteral("SELECT max(id) FROM tree"));
    return q && q->next() ? q->value(0).toInt() : 0;
}

// A fresh copy of the large library, or a fresh empty library with its root; its highest id in `top`.
QString freshLibrary(bool large, const QString& name, qint32& top)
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
    ctreebook book;
    book.openDB(path);  // the first open gives an empty library its root, as any library has before an import
    top = topId(book);
    book.closeDB();
    return path;
}

// The plain loop's turn: the folder into a fresh library; the rows stored as a check value.
quint64 plainTurn(const QString& root, bool large, benchpair::Lap& lap)
{
    qint32 top = 0;
    const QString path = freshLibrary(large, QStringLiteral("plain.cfk"), top);
    if (!benchplain::PlainImport::run(path, root, 1, lap, nullptr))
        return 0;
    return benchplain::storedCheck(path, top);
}

// The library's import of the folder into a fresh library (empty or large); the rows stored as a check value,
// 1 when not every file of the folder was stored.
quint64 importTurn(const QString& root, bool large, int files, benchpair::Lap& lap, const QString& name)
{
    qint32 top = 0;
    const QString path = freshLibrary(large, name, top);
    qint32 n = 0;
    {
        ctreebook book;
        book.openDB(path);
        lap.start();
        n = book.insertOrUpdateDirs(root, QStringLiteral("*"), 1);
        lap.stop();
    }
    return n == files ? benchplain::storedCheck(path, top) : 1;
}

bool g_missed = false;

// The row's figures beside the plain loop's, and its goal against them.
void report(benchmark::State& state, const char* what, const benchpair::Turns& t, int files, double goal = kGoal)
{
    const double load = benchpair::loadAverage();
    state.counters["files"] = files;
    state.counters["per_file_ms"] = t.ownMs / files;
    state.counters["goal_x"] = goal;
    state.counters["load"] = load;
    std::printf(
        "%s, %d files: median %.1f ms (worst %.1f), plain loop median %.1f ms (worst %.1f): %.2fx the "
        "plain loop (goal %.1f); load %.1f\n",
        what, files, t.ownMs, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? t.ownMs / t.baseMs : 0, goal, load);
    if (t.ownMs > goal * t.baseMs) {
        g_missed = true;
        state.SkipWithError("the import takes more than its goal times the plain loop");
    }
}

// The own medians of earlier rows, for the goals between rows.
QHash<QString, double>& ownMedians()
{
    static QHash<QString, double> m;
    return m;
}

// A second goal: within `factor` times the median of the earlier row `key`.
void besideRow(benchmark::State& state, const char* what, const QString& key, double ms, double factor)
{
    const auto it = ownMedians().constFind(key);
    if (it == ownMedians().constEnd())
        return;
    std::printf("%s: %.1f ms, %s %.1f ms: %.2fx (goal %.1f)\n", what, ms, qPrintable(key), *it, ms / *it, factor);
    if (ms > factor * *it) {
        g_missed = true;
        state.SkipWithError("more than its goal times the earlier row");
    }
}

void noCompression()
{
    setTypeCompress(QStringLiteral("txt"), 0);
    setTypeCompress(QStringLiteral("其它"), 0);
}

// Arguments: the files' size (0: 1 to 16 KB), 1 for the import into the large library.
void BM_ImportBesidePlainLoop(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool large = state.range(1) != 0;
    noCompression();
    if (large)
        largeTemplate();
    const QString root = sourceTree(size);
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("import"), [&](benchpair::Lap& lap) { return plainTurn(root, large, lap); },
        [&](benchpair::Lap& lap) { return importTurn(root, large, fileCount(), lap, QStringLiteral("own.cfk")); });
    const QString files = size > 0 ? QStringLiteral("%1-byte files").arg(size) : QStringLiteral("1-16 KB files");
    const QString name =
        QStringLiteral("the import of %1 into %2")
            .arg(files, large ? QStringLiteral("%1 entries").arg(entryCount()) : QStringLiteral("an empty library"));
    report(state, qPrintable(name), t, fileCount());
    const QString empty = QStringLiteral("the import of %1 into an empty library").arg(files);
    if (large)
        besideRow(state, "into the large library", empty, t.ownMs, 1.2);
    else
        ownMedians()[empty] = t.ownMs;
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

void BM_MenuImportBesidePlainLoop(benchmark::State& state)
{
    noCompression();
    const QString root = sourceTree();
    StatusWindow window;
    QWidget host;
    auto* treeWidget = new QTreeWidget(&host);
    treeWidget->setHeaderHidden(true);
    treeWidget->setGeometry(0, 0, 300, 560);
    auto* barBox = new QWidget(&host);
    barBox->setGeometry(0, 570, 800, 30);
    window.bar.init(&host, barBox, 3);
    window.bar.pwidth(1, 600);
    window.folder = root;
    host.resize(800, 600);
    host.show();
    coffrel::workspace::LibraryTreeView tree{treeWidget};
    LibraryPane pane{window, tree};
    QCoreApplication::processEvents();
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("menu"), [&](benchpair::Lap& lap) { return plainTurn(root, false, lap); },
        [&](benchpair::Lap& lap) {
            qint32 top = 0;
            const QString path = freshLibrary(false, QStringLiteral("menu.cfk"), top);
            pane.openLibrary(path);
            QCoreApplication::processEvents();
            coffrel::Dialogs::queueAnswer(6);  // import the folder?
            lap.start();
            const qint32 n = pane.importFolderToNode(coffrel::keyOfId(1), root, true, false);
            QCoreApplication::processEvents();  // the tree and the status line as the user then sees them
            lap.stop();
            window.book_.closeDB();
            return n == fileCount() ? benchplain::storedCheck(path, top) : 1;
        });
    report(state, "the menu import of 1-16 KB files", t, fileCount());
    besideRow(state, "the menu import", QStringLiteral("the import of 1-16 KB files into an empty library"), t.ownMs,
              1.2);
}

// Arguments: the files, and 1 for the import into the large library. Each turn: the plain loop over the files in
// one folder, the import of the same files over 100 folders, the import of the one folder.
void BM_OneFolderBesidePlainLoop(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool large = state.range(1) != 0;
    if (large)
        largeTemplate();
    noCompression();
    const QString one = layoutTree(n, true), spread = layoutTree(n, false);
    benchpair::MedianTimes spreadTimes;
    bool spreadSame = true;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("one folder"), [&](benchpair::Lap& lap) { return plainTurn(one, large, lap); },
        [&](benchpair::Lap& lap) {
            benchpair::Lap s;
            const quint64 spreadCheck = importTurn(spread, large, n, s, QStringLiteral("spread.cfk"));
            spreadTimes.ms.push_back(s.ms());
            spreadSame = spreadSame && spreadCheck > 1;
            return importTurn(one, large, n, lap, QStringLiteral("one.cfk"));
        });
    const QString what = QStringLiteral("one folder of %1")
                             .arg(large ? QStringLiteral("a large library") : QStringLiteral("an empty library"));
    report(state, qPrintable(what), t, n);
    const double s = spreadTimes.median();
    state.counters["spread_ms"] = s;
    std::printf(
        "  the same files over 100 folders: median %.1f ms (worst %.1f): %.2fx the plain loop; one folder "
        "%.2fx the spread import (goal 1.5)\n",
        s, spreadTimes.worst(), t.baseMs > 0 ? s / t.baseMs : 0, s > 0 ? t.ownMs / s : 0);
    if (!spreadSame) {
        state.SkipWithError("the spread import did not store every file");
    } else if (t.ownMs > 1.5 * s) {
        g_missed = true;
        state.SkipWithError("one folder takes more than 1.5 times the same files over 100 folders");
    } else if (s > kGoal * t.baseMs) {
        g_missed = true;
        state.SkipWithError("the spread import takes more than its goal times the plain loop");
    }
}

BENCHMARK(BM_ImportBesidePlainLoop)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(turns())
    ->UseManualTime();
BENCHMARK(BM_MenuImportBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(turns())->UseManualTime();
BENCHMARK(BM_OneFolderBesidePlainLoop)
    ->Args({envCount("COFFREL_BENCH_ONE_FOLDER", 10000), 0})
    ->Args({fileCount(), 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(turns())
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_missed ? 1 : 0;
}
