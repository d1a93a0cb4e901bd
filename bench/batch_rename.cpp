// The batch tools' renumbering of 10,000 names, each beside a baseline doing the same work in the same run:
// on disk, the folder listed, every name padded and every file renamed (the batch window's preview and its
// executor: natural order, rename without replacing) beside a plain loop of rename() over the same listing;
// in a library, 10,000 entry titles padded and stored (the batch window's preview: the category's entries of
// format "txt" listed with their content rows, the rule on each title; the executor's chunked transactions)
// beside plain SQL doing the same: the same rows read with their titles by one joined query with that format,
// each title's number read and padded, every new title written by one transaction of UPDATE statements. Both
// sides check the names they leave; the goal is 1.5 times the baseline.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <dirent.h>

#include "batch/BatchItems.h"
#include "batch/BatchNames.h"
#include "batch/BatchRun.h"
#include "common/clsStrOP.h"
#include "library/ctreebook.h"
#include "support/Compare.h"

namespace {

using namespace coffrel::batch;

constexpr int kFiles = 10000;
constexpr int kWidth = 5;

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

QString folder()
{
    static QString path;
    if (path.isEmpty()) {
        path = tmp().path() + QStringLiteral("/files");
        QDir().mkpath(path);
        for (int i = 1; i <= kFiles; ++i) {
            QFile f(path + QStringLiteral("/第%1章.txt").arg(i));
            f.open(QIODevice::WriteOnly);
        }
    }
    return path;
}

// Back to the unpadded names, untimed.
void restore(const QString& path)
{
    for (const QString& n : QDir(path).entryList(QDir::Files)) {
        const QString back = QStringLiteral("第%1章.txt").arg(n.mid(1, n.size() - 6).toInt());
        if (back != n)
            ::rename(QFile::encodeName(path + QLatin1Char('/') + n).constData(),
                     QFile::encodeName(path + QLatin1Char('/') + back).constData());
    }
}

quint64 checkOfFolder(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::Files, QDir::Name);
    quint64 h = benchpair::hashBytes("", 0);
    for (const QString& n : names)
        h = benchpair::hashBytes(n.constData(), size_t(n.size()) * sizeof(QChar), h);
    return h;
}

// The same name rule written out by hand: the digits between "第" and "章" padded to kWidth.
QByteArray paddedName(const char* name)
{
    QString n = QString::fromUtf8(name);
    const qsizetype a = n.indexOf(QChar(0x7b2c)) + 1, b = n.indexOf(QChar(0x7ae0));
    return (QStringLiteral("第") + n.mid(a, b - a).rightJustified(kWidth, QLatin1Char('0')) + n.mid(b)).toUtf8();
}

// The baseline's timed work, apart so that a profile can name it.
Q_NEVER_INLINE void renameLoop(const QByteArray& dir)
{
    DIR* d = opendir(dir.constData());
    std::vector<std::pair<QByteArray, QByteArray>> moves;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        moves.emplace_back(dir + '/' + e->d_name, dir + '/' + paddedName(e->d_name));
    }
    closedir(d);
    for (const auto& m : moves)
        ::rename(m.first.constData(), m.second.constData());
}

void goal(benchmark::State& state, const QString& key, const benchpair::Turns& t)
{
    if (state.iterations() >= 3 && t.ownMs > 1.5 * t.baseMs) {
        std::fprintf(stderr, "%s: %.1f ms, baseline %.1f ms\n", qPrintable(key), t.ownMs, t.baseMs);
        state.SkipWithError("more than 1.5 times the baseline");
    }
}

// The program's timed work: the disk window's preview ("改中文数字") and its executor.
Q_NEVER_INLINE qint32 diskRenumber(const QString& path)
{
    DiskItems items;
    items.clear();
    previewDiskNames(items, filesOf(path, QStringLiteral("txt"), false), [](const QString& t) {
        return chineseNumberName(t, QStringLiteral("第"), QStringLiteral("章"), kWidth);
    });
    QList<BatchRow> rows;
    rows.reserve(items.count());
    for (qint32 i = 1; i <= items.count(); ++i)
        rows.append({items.generation(), i, true});
    const clsStrOP none;
    return runDiskOperation(items, rows, 2, false, {}, none).applied;
}

// The bare rename loop and the disk window's renumbering, turn about, the folder restored after each.
void BM_BatchRenumberDisk(benchmark::State& state)
{
    const QString path = folder();
    const QByteArray dir = QFile::encodeName(path);
    qint32 applied = 0;
    const auto checked = [&] {
        const quint64 check = checkOfFolder(path);
        restore(path);
        return check;
    };
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("disk"),
        [&](benchpair::Lap& lap) {
            lap.start();
            renameLoop(dir);
            lap.stop();
            return checked();
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            applied = diskRenumber(path);
            lap.stop();
            return checked();
        });
    state.counters["renamed"] = applied;
    goal(state, QStringLiteral("disk"), t);
}
BENCHMARK(BM_BatchRenumberDisk)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

// ---- Library ------------------------------------------------------------------------------------------------

QString libraryFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tmp().path() + QStringLiteral("/bench.cfk");
    ctreebook maker;
    maker.createBookMDB(path);
    maker.openDB(path);
    auto* tree = maker.myRS();
    auto* nr = maker.nrRS();
    coffrel::dao::Transaction t(maker.myDB());
    tree->addNew();
    tree->setValue(QStringLiteral("id"), 2);
    tree->setValue(QStringLiteral("pid"), 1);
    tree->setValue(QStringLiteral("bt"), QStringLiteral("书"));
    tree->setValue(QStringLiteral("path"), true);
    tree->setValue(QStringLiteral("attr"), 16);
    tree->update();
    for (int i = 1; i <= kFiles; ++i) {
        tree->addNew();
        tree->setValue(QStringLiteral("id"), i + 2);
        tree->setValue(QStringLiteral("pid"), 2);
        tree->setValue(QStringLiteral("bt"), QStringLiteral("第%1章").arg(i));
        tree->setValue(QStringLiteral("path"), false);
        tree->setValue(QStringLiteral("attr"), 32);
        tree->update();
        nr->addNew();
        nr->setValue(QStringLiteral("id"), i + 2);
        nr->setValue(QStringLiteral("gs"), QStringLiteral("txt"));
        nr->update();
    }
    t.commit();
    maker.closeDB();
    return path;
}

quint64 checkOfTitles(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT bt FROM tree WHERE pid=2 ORDER BY id", -1, &st, nullptr);
    quint64 h = benchpair::hashBytes("", 0);
    while (sqlite3_step(st) == SQLITE_ROW)
        h = benchpair::hashBytes(sqlite3_column_text(st, 0), size_t(sqlite3_column_bytes(st, 0)), h);
    sqlite3_finalize(st);
    return h;
}

void resetTitles(sqlite3* db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE tree SET bt=?1 WHERE id=?2", -1, &st, nullptr);
    for (int i = 1; i <= kFiles; ++i) {
        const QByteArray t = QStringLiteral("第%1章").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, i + 2);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The baseline's timed work, apart so that a profile can name it.
Q_NEVER_INLINE void sqlRenumber(sqlite3* db)
{
    // The same work: the category's entries of format "txt" read with their titles (joined with their
    // content rows), each title's number padded, every new title written back in one transaction.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.id, t.bt FROM tree t JOIN nr n ON n.id = t.id"
                       " WHERE t.pid = 2 AND t.path = 0 AND n.gs = 'txt' ORDER BY t.id",
                       -1, &sel, nullptr);
    std::vector<std::pair<int, QString>> rows;
    while (sqlite3_step(sel) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int(sel, 0),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)),
                                            sqlite3_column_bytes(sel, 1)));
    sqlite3_finalize(sel);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE tree SET bt=?1 WHERE id=?2", -1, &st, nullptr);
    for (const auto& [id, title] : rows) {
        // The number between "第" and "章" read and written with kWidth digits.
        const qsizetype a = title.indexOf(QChar(0x7b2c)) + 1, b = title.indexOf(QChar(0x7ae0));
        const QString number = QString::number(QStringView(title).mid(a, b - a).toInt());
        const QByteArray t =
            (title.left(a) + number.rightJustified(kWidth, QLatin1Char('0')) + title.mid(b)).toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, id);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The program's timed work: the batch window's preview ("改中文数字") and its executor.
Q_NEVER_INLINE qint32 batchRenumber(ctreebook& book)
{
    LibraryItems items;
    items.clear();
    previewLibraryTitles(book, items, 2, QStringLiteral("txt"), false, [](const QString& t) {
        return chineseNumberName(t, QStringLiteral("第"), QStringLiteral("章"), kWidth);
    });
    QList<BatchRow> rows;
    rows.reserve(items.count());
    for (qint32 i = 1; i <= items.count(); ++i)
        rows.append({items.generation(), i, true});
    return runLibraryOperation(book, items, rows, 2).applied;
}

// One SQL transaction through sqlite3 and the batch window's renumbering, turn about, the titles reset after
// each.
void BM_BatchRenumberLibrary(benchmark::State& state)
{
    const QString path = libraryFile();
    qint32 applied = 0;
    const auto checked = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const quint64 check = checkOfTitles(db);
        resetTitles(db);
        sqlite3_close(db);
        return check;
    };
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("library"),
        [&](benchpair::Lap& lap) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            lap.start();
            sqlRenumber(db);
            lap.stop();
            sqlite3_close(db);
            return checked();
        },
        [&](benchpair::Lap& lap) {
            ctreebook book;
            book.openDB(path);
            lap.start();
            applied = batchRenumber(book);
            lap.stop();
            book.closeDB();
            return checked();
        });
    state.counters["renamed"] = applied;
    goal(state, QStringLiteral("library"), t);
}
BENCHMARK(BM_BatchRenumberLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
