// The folder and archive reading windows opening on large contents, as a user opens them: a folder of 10,000
// files (and 20 sub-folders), an archive of 10,000 entries in 100 folders. Each opening makes a fresh window
// (its viewer pane, menus and settings included), fills its tree and paints it; it runs beside its floor in
// the same run and checks the nodes against the floor's. Goals: the folder window under 200 ms, the archive
// window under 300 ms, until the tree is painted; "viewer_ms" is until the viewer pane is there too (it is made
// on the next turn of the event loop, so the tree does not wait for it).
//
// The floors are what any window must do for the same tree: the folder's listing (sub-folders, then files, each
// in natural order, as the window shows them) put into a bare QTreeWidget and painted; the archive's catalogue
// read by the zip reader and its folders and files put into a bare QTreeWidget and painted.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "support/Compare.h"

#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "archives/cUnzip.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "common/Dialogs.h"
#include "common/mPrettySort.h"
#include "library/widgets/QtTreeControls.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kSubFolders = 20;
constexpr int kArchiveFolders = 100;
constexpr int kPerArchiveFolder = 100;
bool g_missed = false;

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

QString folderPath()
{
    return tmp().path() + QStringLiteral("/books");
}
QString zipPath()
{
    return tmp().path() + QStringLiteral("/big.zip");
}

void makeFolder()
{
    QDir().mkpath(folderPath());
    for (int i = 1; i <= kSubFolders; ++i)
        QDir().mkpath(folderPath() + QStringLiteral("/卷 %1").arg(i));
    for (int i = 1; i <= kFiles; ++i) {
        QFile f(folderPath() + QStringLiteral("/第 %1 章.txt").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
}

void le16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void le32(QByteArray& b, quint32 v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// A zip of stored entries, written by hand.
void makeZip()
{
    QByteArray out, central;
    int count = 0;
    for (int d = 1; d <= kArchiveFolders; ++d)
        for (int e = 1; e <= kPerArchiveFolder; ++e) {
            const QByteArray name = QStringLiteral("folder%1/entry %2.txt").arg(d).arg(e).toUtf8();
            const QByteArray data = name;
            const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
            const quint32 offset = quint32(out.size());
            QByteArray h;
            le32(h, 0x04034b50);
            le16(h, 20);
            le16(h, 0x800);
            le16(h, 0);
            le16(h, 0);
            le16(h, 0x5221);
            le32(h, crc);
            le32(h, quint32(data.size()));
            le32(h, quint32(data.size()));
            le16(h, quint32(name.size()));
            le16(h, 0);
            out += h + name + data;
            QByteArray c;
            le32(c, 0x02014b50);
            le16(c, 20);
            le16(c, 20);
            le16(c, 0x800);
            le16(c, 0);
            le16(c, 0);
            le16(c, 0x5221);
            le32(c, crc);
            le32(c, quint32(data.size()));
            le32(c, quint32(data.size()));
            le16(c, quint32(name.size()));
            le16(c, 0);
            le16(c, 0);
            le16(c, 0);
            le16(c, 0);
            le32(c, 0);
            le32(c, offset);
            central += c + name;
            ++count;
        }
    const quint32 centralAt = quint32(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, quint32(count));
    le16(out, quint32(count));
    le32(out, quint32(central.size()));
    le32(out, centralAt);
    le16(out, 0);
    QFile f(zipPath());
    f.open(QIODevice::WriteOnly);
    f.write(out);
}

// Every node of the tree as its path of texts, sorted (the check both sides must give).
quint64 treeCheck(QTreeWidget* tree)
{
    QStringList paths;
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* it, const QString& above) {
        const QString p = above + QLatin1Char('/') + it->text(0);
        paths << p;
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i), p);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), QString());
    paths.sort();
    const QString all = paths.join(QLatin1Char('\n'));
    return benchpair::hashBytes(all.constData(), size_t(all.size()) * sizeof(QChar));
}

// The tree painted on screen (synchronously, as its first paint).
void paint(QTreeWidget* tree)
{
    tree->viewport()->repaint();
}

// Until the window's viewer pane is there (it comes on the turn after the first paint).
double viewerMs(coffrel::archives::ReadingWindow& w, QElapsedTimer& since)
{
    while (!w.findChild<QTextEdit*>() && since.elapsed() < 5000)
        QCoreApplication::processEvents();
    return double(since.nsecsElapsed()) / 1e6;
}

void goal(benchmark::State& state, double ms, double limit, const char* what)
{
    state.counters["goal_ms"] = limit;
    state.counters["met"] = ms <= limit ? 1 : 0;
    if (ms > limit) {
        g_missed = true;
        std::fprintf(stderr, "missed: %s (%.1f ms, goal %.1f ms)\n", what, ms, limit);
    }
}

QStringList naturalOrder(QStringList names)
{
    QStringList one{QString()};
    one += names;
    if (names.size() > 1)
        mPrettySort::prettySort(one, 1, one.size() - 1, false, false);
    return one.mid(1);
}

// ---- The folder -----------------------------------------------------------------------------------------

// The folder listed into a bare tree (the floor) and the folder window showing its tree, turn about.
void BM_FolderWindowShowsTree(benchmark::State& state)
{
    double viewer = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("folder"),
        [&](benchpair::Lap& lap) {
            lap.start();
            QTreeWidget tree;
            tree.setHeaderHidden(true);
            tree.setUniformRowHeights(true);
            QDir dir(folderPath());
            const QStringList subs = naturalOrder(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot));
            const QStringList files = naturalOrder(dir.entryList(QDir::Files));
            auto* root = new QTreeWidgetItem(QStringList(folderPath()));
            QList<QTreeWidgetItem*> kids;
            kids.reserve(subs.size() + files.size());
            for (const QString& s : subs)
                kids.append(new QTreeWidgetItem(QStringList(s)));
            for (const QString& f : files)
                kids.append(new QTreeWidgetItem(QStringList(f)));
            root->addChildren(kids);
            tree.addTopLevelItem(root);
            root->setExpanded(true);
            tree.resize(767, 491);
            tree.show();
            paint(&tree);
            lap.stop();
            return treeCheck(&tree);
        },
        [&](benchpair::Lap& lap) {
            QElapsedTimer since;
            since.start();
            lap.start();
            auto w = std::make_unique<coffrel::archives::FormTreePath>();
            w->setCurrWorkDir(folderPath());
            w->load();
            w->show();
            paint(w->tree());
            lap.stop();
            viewer += viewerMs(*w, since);
            state.counters["nodes"] = w->treeView().nodeCount();
            return treeCheck(w->tree());
        });
    state.counters["viewer_ms"] = viewer / double(state.iterations());
    goal(state, t.ownMs, 200.0, "the folder window shows its tree too slowly");
}

// ---- The archive ----------------------------------------------------------------------------------------

// The zip's catalogue read into a bare tree (the floor) and the archive window showing its tree, turn about.
void BM_ArchiveWindowShowsTree(benchmark::State& state)
{
    double viewer = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("zip"),
        [&](benchpair::Lap& lap) {
            lap.start();
            coffrel::archives::cUnzip zip;
            zip.ZipFile(zipPath());
            zip.Directory();
            QTreeWidget tree;
            tree.setHeaderHidden(true);
            tree.setUniformRowHeights(true);
            auto* root = new QTreeWidgetItem(QStringList(QFileInfo(zipPath()).fileName()));
            QHash<QString, QTreeWidgetItem*> folders;
            for (qint32 i = 1; i <= zip.FileCount(); ++i) {
                if (zip.FileIsFolder(i))
                    continue;
                const QString folder = zip.FileDirectory(i);
                QTreeWidgetItem*& f = folders[folder];
                if (!f) {
                    f = new QTreeWidgetItem(QStringList(folder));
                    root->addChild(f);
                }
                f->addChild(new QTreeWidgetItem(QStringList(zip.Filename(i))));
            }
            tree.addTopLevelItem(root);
            root->setExpanded(true);
            tree.resize(767, 491);
            tree.show();
            paint(&tree);
            lap.stop();
            return treeCheck(&tree);
        },
        [&](benchpair::Lap& lap) {
            QElapsedTimer since;
            since.start();
            lap.start();
            auto w = std::make_unique<coffrel::archives::FormTreeZip>();
            w->setZipFile(zipPath());
            w->load();
            w->show();
            paint(w->tree());
            lap.stop();
            viewer += viewerMs(*w, since);
            state.counters["nodes"] = w->treeView().nodeCount();
            return treeCheck(w->tree());
        });
    state.counters["viewer_ms"] = viewer / double(state.iterations());
    goal(state, t.ownMs, 300.0, "the archive window shows its tree too slowly");
}

}  // namespace

BENCHMARK(BM_FolderWindowShowsTree)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_ArchiveWindowShowsTree)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    coffrel::installHooks();
    if (!coffrel::startUp({}))
        return 2;
    makeFolder();
    makeZip();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    coffrel::shutDown();
    return g_missed ? 1 : 0;
}
