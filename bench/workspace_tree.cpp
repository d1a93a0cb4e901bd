// The library pane on a library of 100,000 entries: opening it and showing its tree (also the first time,
// before its categories have stored sizes), expanding a category of 10,000 entries, and filling the search
// list with 10,000 results. Each runs beside its floor in the same run on the same file, and checks its rows
// against the floor's; the run fails when one misses its goal: the tree within 1.5 times its floor and under
// 200 ms, the category and the result list under 100 ms.
//
// The floors are what the program cannot do without:
// - opening: the library object's own open (the file's catalogue, its tables and the file lock; the library
//   it held before is closed on the way, as the window's object does when it switches), then one query on
//   that same fresh connection for the root's record and its children with what a node shows (title, kind,
//   read flag and marks, an entry's format for its icon);
// - expanding: that query for the category's children, on a connection already open;
// - the result list: a query of the matching titles.
// The pane's status line of the root (its path, its number of records and their size) comes after the tree
// shows, on the next turn of the event loop: "status_ms" is the open with that line written.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/Compare.h"
#include "support/QuietLibraryWindow.h"

#include "common/Dialogs.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryWindow.h"
#include "workspace/widgets/LibraryTreeBinding.h"

namespace {

using coffrel::workspace::LibraryPane;
using coffrel::workspace::LibraryWindow;

constexpr int kBigFolder = 10000;  // entries in the first category
constexpr int kFolders = 90;       // further categories of kPerFolder entries
constexpr int kPerFolder = 1000;
constexpr qint32 kBigFolderId = 2;
const QString kRare = QStringLiteral("稀有");  // only the big category's titles carry it

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

void addRow(ctreebook& cb, qint32 id, qint32 pid, const QString& bt, bool folder)
{
    auto* tree = cb.myRS();
    tree->addNew();
    tree->setValue(QStringLiteral("id"), id);
    tree->setValue(QStringLiteral("pid"), pid);
    tree->setValue(QStringLiteral("bt"), bt);
    tree->setValue(QStringLiteral("path"), folder);
    tree->setValue(QStringLiteral("size"), folder ? 0 : 100);
    tree->setValue(QStringLiteral("attr"), folder ? 16 : 32);
    tree->update();
}

const QString& libraryPath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/tree.cfk");
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);
    coffrel::dao::Transaction t(maker.myDB());
    qint32 id = 2;
    addRow(maker, id++, 1, QStringLiteral("大类"), true);
    for (int e = 0; e < kBigFolder; ++e)
        addRow(maker, id++, kBigFolderId, kRare + QStringLiteral(" 条目 %1").arg(e), false);
    for (int f = 0; f < kFolders; ++f) {
        const qint32 fid = id++;
        addRow(maker, fid, 1, QStringLiteral("目录%1").arg(f), true);
        for (int e = 0; e < kPerFolder; ++e)
            addRow(maker, id++, fid, QStringLiteral("文档 %1-%2").arg(f).arg(e), false);
    }
    t.commit();
    // The sizes a library keeps for its categories once they were shown (the root's is read on every open).
    maker.changeSize(1, 100 * (kBigFolder + kFolders * kPerFolder));
    maker.changeSize(kBigFolderId, 100 * kBigFolder);
    maker.closeDB();
    return path;
}

// The floor's reads go straight to SQLite, without the library object.
sqlite3* rawDb()
{
    static sqlite3* db = nullptr;
    if (!db && sqlite3_open_v2(libraryPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    return db;
}

// The ids a query gives, in id order, with every other column read too (as a view needs them).
QList<qint32> rawIds(const char* sql, sqlite3* db = rawDb())
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        std::abort();
    QList<qint32> ids;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ids.append(sqlite3_column_int(st, 0));
        for (int c = 1; c < sqlite3_column_count(st); ++c)
            sink += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : sqlite3_column_int(st, c);
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(st);
    return ids;
}

quint64 hashIds(QList<qint32> ids)
{
    std::sort(ids.begin(), ids.end());
    return benchpair::hashBytes(ids.constData(), size_t(ids.size()) * sizeof(qint32));
}

// What a node shows: title, kind, read flag, marks and an entry's format (its icon).
const char* const kRoot = "SELECT id, bt, path, readed, attr FROM tree WHERE pid = 0 ORDER BY id";
const char* const kRootChildren =
    "SELECT t.id, t.bt, t.path, t.readed, t.attr, n.gs FROM tree t LEFT JOIN nr n ON n.id = t.id"
    " WHERE t.pid = 1 ORDER BY t.id";
const char* const kBigChildren =
    "SELECT t.id, t.bt, t.path, t.readed, t.attr, n.gs FROM tree t LEFT JOIN nr n ON n.id = t.id"
    " WHERE t.pid = 2 ORDER BY t.id";
const char* const kRareTitles = "SELECT id, bt FROM tree WHERE instr(bt, '稀有') > 0 AND path = 0 ORDER BY id";

// The goals: a figure above its limit fails the program at the end (every figure is printed first).
bool g_missed = false;
void goal(benchmark::State& state, double ms, double limit, const char* what)
{
    state.counters["goal_ms"] = limit;
    state.counters["met"] = ms <= limit ? 1 : 0;
    if (ms > limit) {
        g_missed = true;
        std::fprintf(stderr, "missed: %s (%.1f ms, goal %.1f ms)\n", what, ms, limit);
    }
}

// A main window that shows nothing: the pane's library, tree and search list only.
class QuietWindow : public benchsupport::QuietLibraryWindow {
public:
    ctreebook book_;
    QString status;  // status panel 1
    ctreebook* book() const override { return const_cast<ctreebook*>(&book_); }
    void showMsg(const QString& text, int code) override
    {
        if (code == 0 || code == 1)
            status = text;
    }
};

// The tree and the lists sit in a shown window, set up as the main window's are.
struct PaneRig {
    QuietWindow window;
    QWidget host;
    QTreeWidget* treeWidget = new QTreeWidget(&host);
    QTreeWidget* searchWidget = new QTreeWidget(&host);
    QTreeWidget* bookmarkWidget = new QTreeWidget(&host);
    coffrel::workspace::LibraryTreeView tree{treeWidget};
    coffrel::workspace::QtListRows searchRows{searchWidget}, bookmarkRows{bookmarkWidget};
    LibraryPane pane{window, tree};
    PaneRig()
    {
        treeWidget->setHeaderHidden(true);
        treeWidget->setGeometry(0, 0, 300, 600);
        searchWidget->setGeometry(300, 0, 500, 600);
        searchWidget->setRootIsDecorated(false);  // as the main window's lists are
        searchWidget->setUniformRowHeights(true);
        bookmarkWidget->hide();
        host.resize(800, 600);
        host.show();
        pane.setLists(&searchRows, &bookmarkRows);
    }
};

// The ids of a node's children in the tree.
QList<qint32> childIds(coffrel::ITreeView& tree, const QString& key)
{
    QList<qint32> ids;
    for (QString k = tree.firstChild(key); !k.isEmpty(); k = tree.nextSibling(k))
        ids.append(coffrel::idFromKey(k));
    return ids;
}

// ---- Opening and showing the tree ----------------------------------------------------------------------

// Each open starts where the pane's opens start: after a turn of the event loop that repainted a window showing
// the library's tree (untimed on both sides), so the two find the processor's caches alike.
void BM_Floor_LibraryOpenAndRawRootChildren(benchmark::State& state)
{
    QList<qint32> ids;
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    QCoreApplication::processEvents();
    ctreebook book;
    book.openDB(libraryPath(), QStringLiteral("tree"), QStringLiteral("nr"));
    benchpair::Timer timer;
    for (auto _ : state) {
        timer.start();
        book.openDB(libraryPath(), QStringLiteral("tree"), QStringLiteral("nr"));
        if (rawIds(kRoot, book.myDB()->handle()) != QList<qint32>{1})
            std::abort();
        ids = rawIds(kRootChildren, book.myDB()->handle());
        timer.stop();
        rig.treeWidget->viewport()->update();
        QCoreApplication::processEvents();
    }
    book.closeDB();
    benchpair::baseline(state, QStringLiteral("open"), timer.meanMs(), hashIds(ids));
    state.counters["nodes"] = double(ids.size() + 1);
}

// The open, and the open with the root's status line written (the next turn of the event loop).
void openAndShow(benchmark::State& state, PaneRig& rig, benchpair::Timer& timer, benchpair::Timer& withStatus)
{
    rig.window.status.clear();
    withStatus.start();
    timer.start();
    rig.pane.openLibrary(libraryPath());
    timer.stop();
    QCoreApplication::processEvents();
    withStatus.stop();
    if (!rig.window.status.contains(QStringLiteral("个(")))
        state.SkipWithError("the root's status line did not come");
}

void BM_PaneOpenShowsTree(benchmark::State& state)
{
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    QCoreApplication::processEvents();
    benchpair::Timer timer, withStatus;
    for (auto _ : state)
        openAndShow(state, rig, timer, withStatus);
    const QList<qint32> ids = childIds(rig.tree, QStringLiteral("1id"));
    benchpair::against(state, QStringLiteral("open"), timer.meanMs(), hashIds(ids));
    state.counters["nodes"] = rig.tree.nodeCount();
    state.counters["status_ms"] = withStatus.meanMs();
    const double base = benchpair::records().value(QStringLiteral("open")).ms;
    goal(state, timer.meanMs(), std::min(200.0, base > 0 ? 1.5 * base : 200.0), "the tree shows too slowly");
}

// The first showing of a library whose categories have no stored size yet: the root's size is summed from
// every entry below it for its status line (and stored for the next time, once it is not 0; the entries here
// have no content rows, so it is summed on every round).
void BM_PaneOpenShowsTreeWithoutStoredSizes(benchmark::State& state)
{
    PaneRig rig;
    benchpair::Timer timer, withStatus;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ctreebook book;
            book.openDB(libraryPath(), QStringLiteral("tree"), QStringLiteral("nr"));
            book.changeSize(1, 0);
            book.closeDB();
        }
        state.ResumeTiming();
        openAndShow(state, rig, timer, withStatus);
    }
    rig.window.book_.changeSize(1, 100 * (kBigFolder + kFolders * kPerFolder));
    const QList<qint32> ids = childIds(rig.tree, QStringLiteral("1id"));
    benchpair::against(state, QStringLiteral("open"), timer.meanMs(), hashIds(ids));
    state.counters["status_ms"] = withStatus.meanMs();
    goal(state, timer.meanMs(), 200.0, "the first showing is too slow");
    goal(state, withStatus.meanMs(), 200.0, "the first status line is too slow");
}

// ---- Expanding a category of 10,000 entries ------------------------------------------------------------

// The raw query of the category's children (the floor) and the pane filling the category, turn about.
void BM_PaneExpandsCategoryOf10000(benchmark::State& state)
{
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    const QString key = coffrel::keyOfId(kBigFolderId);
    qint32 rows = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("expand"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const QList<qint32> ids = rawIds(kBigChildren);
            lap.stop();
            return hashIds(ids);
        },
        [&](benchpair::Lap& lap) {
            while (!rig.tree.firstChild(key).isEmpty())
                rig.tree.removeNode(rig.tree.firstChild(key));
            lap.start();
            rig.pane.fillCategory(key);
            lap.stop();
            const QList<qint32> ids = childIds(rig.tree, key);
            rows = qint32(ids.size());
            return hashIds(ids);
        });
    state.counters["rows"] = double(rows);
    goal(state, t.ownMs, 100.0, "the category opens too slowly");
}

// ---- A search whose result list has 10,000 rows --------------------------------------------------------

// The raw title query (the floor) and the pane's search filling its result list, turn about.
void BM_PaneSearchFills10000Rows(benchmark::State& state)
{
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    qint32 rows = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("search"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const QList<qint32> ids = rawIds(kRareTitles);
            lap.stop();
            return hashIds(ids);
        },
        [&](benchpair::Lap& lap) {
            coffrel::Dialogs::queueAnswer(kRare);
            lap.start();
            rig.pane.libSearch(QStringLiteral("查找标题"));
            lap.stop();
            QList<qint32> ids;
            coffrel::IListView* list = rig.searchRows.view();
            for (int i = 1; i <= list->itemCount(); ++i)
                ids.append(coffrel::idFromKey(list->itemKey(i)));
            rows = qint32(ids.size());
            return hashIds(ids);
        });
    state.counters["rows"] = double(rows);
    goal(state, t.ownMs, 100.0, "the result list fills too slowly");
}

}  // namespace

BENCHMARK(BM_Floor_LibraryOpenAndRawRootChildren)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PaneOpenShowsTree)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PaneOpenShowsTreeWithoutStoredSizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaneExpandsCategoryOf10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_PaneSearchFills10000Rows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    libraryPath();  // the library is built before anything is timed
    rawDb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_missed ? 1 : 0;
}
