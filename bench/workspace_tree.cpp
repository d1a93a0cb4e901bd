// The library pane on a library of 100,000 entries: opening it and showing its tree, expanding a category
// of 10,000 entries, and filling the search list with 10,000 results. Each runs beside its floor in the same
// run on the same file: the library object's own open plus a raw query of the root's children, a raw query of
// the category's children, a raw query of the matching titles. Each checks its rows against the floor's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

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

// The rows of a raw query (the floor: what the database gives back, without the library object).
int rawCount(const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(libraryPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sink += sqlite3_column_int(st, 0) + sqlite3_column_bytes(st, 1);
        ++rows;
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

const char* const kRootChildren = "SELECT id, bt, path FROM tree WHERE pid = 1 ORDER BY path DESC, bt";
const char* const kBigChildren = "SELECT id, bt, path FROM tree WHERE pid = 2 ORDER BY path DESC, bt";
const char* const kRareTitles = "SELECT id, bt FROM tree WHERE instr(bt, '稀有') > 0";

// A main window that shows nothing: the pane's library, tree and search list only.
class QuietWindow : public LibraryWindow {
public:
    ctreebook book_;
    QStringList history_;
    ctreebook* book() const override { return const_cast<ctreebook*>(&book_); }
    void showMsg(const QString&, int) override {}
    QString titleText() const override { return {}; }
    void setTitleText(const QString&) override {}
    QString currentLibraryPath() const override { return {}; }
    void setCurrentLibraryPath(const QString&) override {}
    void saveSettings() override {}
    QStringList& history() override { return history_; }
    void historyChanged() override {}
    QString workPath() const override { return {}; }
    void setWorkPath(const QString&) override {}
    bool compressSwitch() const override { return false; }
    void hidePanes() override {}
    bool fileSystemPaneVisible() const override { return true; }
    void showFileSystemPane() override {}
    void showSearchList() override {}
    void showBookmarkList() override {}
    void stopVoice() override {}
    void showData(const QByteArray&, qint64, const QString&, const QString&) override {}
    void showFile(const QString&, const QString&) override {}
    void showText(const QString&, int, int) override {}
    bool showArchive(const QByteArray&, const QString&, const QString&) override { return false; }
    bool textPaneShown() const override { return false; }
    void selectInTextPane(int, int) override {}
    qint32 readPosition() override { return 0; }
    void setReadPosition(qint32) override {}
    QString selectedFolder() const override { return {}; }
    QStringList selectedFileRows() const override { return {}; }
    QString currentFilePath() const override { return {}; }
    QStringList clipboardFiles() const override { return {}; }
    void setClipboardText(const QString&) override {}
};

struct PaneRig {
    QuietWindow window;
    QTreeWidget treeWidget, searchWidget, bookmarkWidget;
    coffrel::workspace::LibraryTreeView tree{&treeWidget};
    coffrel::workspace::QtListRows searchRows{&searchWidget}, bookmarkRows{&bookmarkWidget};
    LibraryPane pane{window, tree};
    PaneRig() { pane.setLists(&searchRows, &bookmarkRows); }
};

void check(benchmark::State& state, bool ok, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

// ---- Opening and showing the tree ----------------------------------------------------------------------

void BM_PaneOpenShowsTree(benchmark::State& state)
{
    libraryPath();
    const int expected = rawCount(kRootChildren);
    PaneRig rig;
    for (auto _ : state) {
        rig.pane.openLibrary(libraryPath());
        benchmark::DoNotOptimize(rig.tree.nodeCount());
    }
    // The root and its children, each child's key as the raw query gives them.
    check(state, rig.tree.nodeCount() >= expected + 1 && rig.tree.hasNode(QStringLiteral("2id")),
          "the tree does not hold the root's children");
    state.counters["nodes"] = rig.tree.nodeCount();
}

void BM_FloorLibraryOpenAndRawRootChildren(benchmark::State& state)
{
    libraryPath();
    int rows = 0;
    ctreebook book;
    for (auto _ : state) {
        book.openDB(libraryPath(), QStringLiteral("tree"), QStringLiteral("nr"));
        rows = rawCount(kRootChildren);
        book.closeDB();
    }
    check(state, rows == kFolders + 1, "the raw query missed categories");
    state.counters["nodes"] = rows + 1;
}

// ---- Expanding a category of 10,000 entries ------------------------------------------------------------

void BM_PaneExpandsCategoryOf10000(benchmark::State& state)
{
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    const QString key = coffrel::keyOfId(kBigFolderId);
    int children = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (!rig.tree.firstChild(key).isEmpty())
            rig.tree.removeNode(rig.tree.firstChild(key));
        state.ResumeTiming();
        rig.pane.fillCategory(key);
        children = rig.tree.item(key)->childCount();
    }
    check(state, children == rawCount(kBigChildren), "the category shows other rows than the raw query");
    state.counters["rows"] = children;
}

void BM_FloorRawCategoryChildren(benchmark::State& state)
{
    libraryPath();
    int rows = 0;
    for (auto _ : state)
        rows = rawCount(kBigChildren);
    check(state, rows == kBigFolder, "the raw query missed entries");
    state.counters["rows"] = rows;
}

// ---- A search whose result list has 10,000 rows --------------------------------------------------------

void BM_PaneSearchFills10000Rows(benchmark::State& state)
{
    PaneRig rig;
    rig.pane.openLibrary(libraryPath());
    int rows = 0;
    for (auto _ : state) {
        coffrel::Dialogs::queueAnswer(kRare);
        rig.pane.libSearch(QStringLiteral("查找标题"));
        rows = rig.searchWidget.topLevelItemCount();
    }
    check(state, rows == rawCount(kRareTitles), "the result list differs from the raw query");
    state.counters["rows"] = rows;
}

void BM_FloorRawTitleQuery(benchmark::State& state)
{
    libraryPath();
    int rows = 0;
    for (auto _ : state)
        rows = rawCount(kRareTitles);
    check(state, rows == kBigFolder, "the raw query missed titles");
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_PaneOpenShowsTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FloorLibraryOpenAndRawRootChildren)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaneExpandsCategoryOf10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FloorRawCategoryChildren)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaneSearchFills10000Rows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FloorRawTitleQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
