// The file-system pane's file list on a folder of 10,000 files: the pane's fill of its list (every row with
// name, path, size, type and date, in a real list widget) beside QDir::entryInfoList of the same folder in
// the same run. Both check the names and sizes they found; the fill must stay within twice the listing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "support/Compare.h"
#include "support/QuietLibraryWindow.h"
#include "library/TreeControls.h"
#include "workspace/FileSystemPane.h"
#include "workspace/widgets/FileSystemBinding.h"

namespace {

using namespace coffrel::workspace;

constexpr int kFiles = 10000;

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

const QString& folder()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/files");
    QDir().mkpath(path);
    const char* exts[] = {"txt", "jpg", "doc", "pdf", "mp3", "zip", "htm", "bin"};
    for (int i = 0; i < kFiles; ++i) {
        QFile f(path + QStringLiteral("/文件 %1.%2").arg(i).arg(QLatin1String(exts[i % 8])));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(i % 3000, 'x'));
    }
    return path;
}

// Names with sizes, in name order: the same for both however they listed the folder.
quint64 checkOf(QList<QPair<QString, qint64>> rows)
{
    std::sort(rows.begin(), rows.end());
    quint64 h = benchpair::hashBytes("", 0);
    for (const auto& r : rows) {
        h = benchpair::hashBytes(r.first.constData(), size_t(r.first.size()) * sizeof(QChar), h);
        h = benchpair::hashBytes(&r.second, sizeof(r.second), h);
    }
    return h;
}

// A window that shows nothing: the file list needs only the status line, which stays silent here.
using QuietWindow = benchsupport::QuietLibraryWindow;

// The bare listing and the file list's fill, turn about.
void BM_FileListFill(benchmark::State& state)
{
    const QString path = folder();
    QWidget area;
    area.resize(900, 600);
    auto* tree = new QTreeWidget(&area);
    auto* list = new QTreeWidget(&area);
    list->setGeometry(300, 0, 600, 600);
    QtFileSystemControls controls({&area, nullptr, tree, list});
    QuietWindow window;
    FileSystemPane pane(window, controls);
    area.show();
    // Once before timing, as the listing's first runs: the type names and the list's first layout.
    pane.setlvw(path);
    QCoreApplication::processEvents();
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("file_list"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const QFileInfoList infos = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
            QList<QPair<QString, qint64>> rows;
            rows.reserve(infos.size());
            for (const QFileInfo& fi : infos)
                rows.append({fi.fileName(), fi.size()});
            lap.stop();
            return checkOf(rows);
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            pane.setlvw(path);
            QCoreApplication::processEvents();
            lap.stop();
            QList<QPair<QString, qint64>> rows;
            coffrel::IListView& l = pane.list();
            for (int i = 1; i <= l.itemCount(); ++i) {
                const QString key = l.itemKey(i);
                rows.append({l.itemText(key), QFileInfo(l.itemTag(key)).size()});
            }
            return checkOf(rows);
        });
    state.counters["rows"] = pane.list().itemCount();
    // The goal: the filled list within twice the bare listing's time, judged on a run of some length (the
    // library's first short run only sizes the next).
    if (state.iterations() >= 3 && t.ownMs > 2.0 * t.baseMs) {
        std::fprintf(stderr, "file list %.1f ms, bare listing %.1f ms\n", t.ownMs, t.baseMs);
        state.SkipWithError("the file list takes more than twice the bare listing");
    }
}
BENCHMARK(BM_FileListFill)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
