// Searches over a library of small entries (titles, contents, pinyin initials; COFFREL_BENCH_ENTRIES of them,
// 1,000,000 by default, in folders of 1,000) and the export of a subtree to disk (a library file of its own, so
// its 500 MB of large entries stay out of the searches), each measured beside the equivalent raw work in the
// same run: the raw SQL query on the same file for the searches, plain file writes of the same bytes for the
// export. The content and pinyin searches take turns with a raw pass on the same threads over connections set
// up as the search's side connections are. The content search and its raw pass each keep their connections
// from one turn to the next. The pinyin search is the first one of a library just opened: each of its turns, and
// each of its raw pass's, runs in a process of its own (this program started again with --fresh-turn), once on
// the machine as it is and once with two spinning threads a core.
// COFFREL_BENCH_KEEP names a folder where the two libraries are made once and used again by later runs (the
// search library of each size apart: a million entries take most of a minute to write).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/PoolRanges.h"
#include "common/TextCodec.h"
#include "library/ContentScramble.h"
#include "library/Modcrc32.h"
#include "library/PinyinCode.h"
#include "library/ctreebook.h"
#include "support/BusyCores.h"
#include "support/Compare.h"

namespace {

constexpr int kPerFolder = 1000;
int folderCount()
{
    const int n = qEnvironmentVariableIntValue("COFFREL_BENCH_ENTRIES");
    return std::max(1, (n > 0 ? n : 1000000) / kPerFolder);
}
// The export subtree: a folder of kExportFolders sub-folders, each of kExportPerFolder entries of kExportSize
// bytes (500 MB in all).
constexpr int kExportFolders = 5;
constexpr int kExportPerFolder = 100;
constexpr int kExportEntries = kExportFolders * kExportPerFolder;
constexpr int kExportSize = 1024 * 1024;

// The content of export entry i: the same bytes the plain writes write.
QByteArray exportContent(int i)
{
    QByteArray b(kExportSize, 'x');
    b[0] = char('a' + i % 26);
    b[kExportSize - 1] = char('A' + i % 26);
    return b;
}

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

void addEntry(ctreebook& cb, qint32 id, qint32 pid, const QString& bt, const QByteArray& plain, bool compress)
{
    auto* tree = cb.myRS();
    tree->addNew();
    tree->setValue(QStringLiteral("id"), id);
    tree->setValue(QStringLiteral("pid"), pid);
    tree->setValue(QStringLiteral("bt"), bt);
    tree->setValue(QStringLiteral("path"), false);
    tree->setValue(QStringLiteral("size"), qint32(plain.size()));
    tree->setValue(QStringLiteral("attr"), 32);
    tree->update();
    QByteArray b = plain;
    bool zed = compress;
    cb.encodeData(b, qint32(plain.size()), zed);
    auto* nr = cb.nrRS();
    nr->addNew();
    nr->setValue(QStringLiteral("id"), id);
    nr->setValue(QStringLiteral("gs"), QStringLiteral("txt"));
    nr->setValue(QStringLiteral("zed"), zed);
    nr->setValue(QStringLiteral("size"), qint32(plain.size()));
    nr->setValue(QStringLiteral("crc"), getCRC32(plain));
    nr->setValue(QStringLiteral("nr"), b);
    nr->update();
}

void addFolder(ctreebook& cb, qint32 id, qint32 pid, const QString& bt)
{
    auto* tree = cb.myRS();
    tree->addNew();
    tree->setValue(QStringLiteral("id"), id);
    tree->setValue(QStringLiteral("pid"), pid);
    tree->setValue(QStringLiteral("bt"), bt);
    tree->setValue(QStringLiteral("path"), true);
    tree->setValue(QStringLiteral("attr"), 16);
    tree->update();
}

const QString& libraryPath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString keep = qEnvironmentVariable("COFFREL_BENCH_KEEP");
    path = (keep.isEmpty() ? tmp().path() : keep) + QStringLiteral("/walks%1.cfk").arg(folderCount() * kPerFolder);
    if (!keep.isEmpty() && QFile::exists(path))
        return path;
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    ctreebook maker;
    maker.createBookMDB(making);
    maker.openDB(making);
    coffrel::dao::Transaction t(maker.myDB());
    static const QString words[] = {QStringLiteral("中文"), QStringLiteral("资料"), QStringLiteral("图片"),
                                    QStringLiteral("笔记"), QStringLiteral("文档")};
    qint32 id = 2;
    const int folders = folderCount();
    for (int f = 0; f < folders; ++f) {
        const qint32 fid = id++;
        addFolder(maker, fid, 1, QStringLiteral("目录%1").arg(f));
        for (int e = 0; e < kPerFolder; ++e) {
            const int n = f * kPerFolder + e;
            const QString title = words[n % 5] + QStringLiteral(" 条目 %1").arg(n);
            QByteArray text = coffrel::toGB(QStringLiteral("第%1条的内容，").arg(n).repeated(8));
            if (n % 997 == 0)
                text += coffrel::toGB(QStringLiteral("稀有关键字"));
            addEntry(maker, id++, fid, title, text, false);
        }
    }
    t.commit();
    maker.closeDB();
    QFile::remove(path);
    QFile::rename(making, path);
    return path;
}

// The export subtree, in a library of its own.
const QString& exportLibraryPath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString keep = qEnvironmentVariable("COFFREL_BENCH_KEEP");
    path = (keep.isEmpty() ? tmp().path() : keep) + QStringLiteral("/export.cfk");
    if (!keep.isEmpty() && QFile::exists(path))
        return path;
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    ctreebook maker;
    maker.createBookMDB(making);
    maker.openDB(making);
    coffrel::dao::Transaction t(maker.myDB());
    qint32 id = 2;
    const qint32 ex = id++;
    addFolder(maker, ex, 1, QStringLiteral("导出"));
    for (int f = 0; f < kExportFolders; ++f) {
        const qint32 sub = id++;
        addFolder(maker, sub, ex, QStringLiteral("分类%1").arg(f));
        for (int e = 0; e < kExportPerFolder; ++e) {
            const int i = f * kExportPerFolder + e;
            addEntry(maker, id++, sub, QStringLiteral("大文件%1").arg(i), exportContent(i), false);
        }
    }
    t.commit();
    maker.closeDB();
    QFile::remove(path);
    QFile::rename(making, path);
    return path;
}

ctreebook& lib()
{
    static ctreebook cb;
    if (!cb.openOK())
        cb.openDB(libraryPath());
    return cb;
}

ctreebook& exportLib()
{
    static ctreebook cb;
    if (!cb.openOK())
        cb.openDB(exportLibraryPath());
    return cb;
}

sqlite3* raw()
{
    static sqlite3* db = nullptr;
    if (!db)
        sqlite3_open_v2(QFile::encodeName(libraryPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

// Read-only connections on a library file, set up as the search's side connections are (a small page cache),
// each lent to one thread at a time and kept for the next pass, as the content search keeps its side
// connections from one search to the next.
class RawConnections {
public:
    explicit RawConnections(QByteArray file) : m_file(std::move(file)) {}
    ~RawConnections()
    {
        for (sqlite3* db : m_all)
            sqlite3_close_v2(db);
    }
    RawConnections(const RawConnections&) = delete;
    RawConnections& operator=(const RawConnections&) = delete;
    sqlite3* take()
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            if (!m_free.empty()) {
                sqlite3* db = m_free.back();
                m_free.pop_back();
                return db;
            }
        }
        sqlite3* db = nullptr;
        sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 3000);
        sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> l(m_m);
        m_all.push_back(db);
        return db;
    }
    void give(sqlite3* db)
    {
        std::lock_guard<std::mutex> l(m_m);
        m_free.push_back(db);
    }

private:
    QByteArray m_file;
    std::mutex m_m;
    std::vector<sqlite3*> m_all, m_free;
};

// The raw pass beside a search: the tree's id range (from the ends of its b-tree, as the searches find it) cut
// into the pieces the search cuts it into, taken one after another by as many threads as the search's pool runs
// on (coffrel::poolThreads()), each reading through a connection of `connections` (opened at its first use, inside
// the timing) with the thread's pieces in one read transaction; `row` called on every row of a piece; the sum of
// what `row` counted.
template <typename Row>
int rawPass(RawConnections& connections, const char* sql, int pieces, Row row)
{
    const int threads = coffrel::poolThreads();
    qint64 lo = 0, hi = 0;
    {
        sqlite3* db = connections.take();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT min(rowid) FROM tree), (SELECT max(rowid) FROM tree)", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) {
            lo = sqlite3_column_int64(s, 0);
            hi = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
        connections.give(db);
    }
    const qint64 per = (hi - lo + pieces) / pieces;
    std::atomic<int> found{0}, next{0};
    std::vector<std::thread> more;
    auto work = [&] {
        sqlite3* db = connections.take();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        int n = 0;
        for (int k; (k = next++) < pieces;) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, lo + k * per);
            sqlite3_bind_int64(s, 2, lo + (k + 1) * per - 1);
            while (sqlite3_step(s) == SQLITE_ROW)
                n += row(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        connections.give(db);
        found += n;
    };
    for (int t = 1; t < threads; ++t)
        more.emplace_back(work);
    work();
    for (std::thread& t : more)
        t.join();
    return found;
}

// The pieces the searches cut the ids into: one for each 4,096 ids (at most 256).
int contentPieces()
{
    return std::clamp(folderCount() * kPerFolder / 4096, 1, 256);
}
int titlePieces()
{
    return std::clamp(folderCount() * kPerFolder / 4096, 1, 256);
}

// The machine's load: the 1-minute average of /proc/loadavg (-1 when unknown).
double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double v = f.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? v : -1;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double worstOf(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

bool g_missed = false;
void missed(benchmark::State& st, const char* why)
{
    g_missed = true;
    std::fprintf(stderr, "missed: %s\n", why);
    st.SkipWithError(why);
}

void BM_TitleSearch_RawSQL(benchmark::State& st)
{
    const QByteArray key = QStringLiteral("%条目 777%").toUtf8();
    int n = 0;
    benchpair::Timer timer;
    for (auto _ : st) {
        timer.start();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw(), "SELECT id, bt, pid, size FROM tree WHERE bt LIKE ?1 AND path = 0", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        n = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(s);
        timer.stop();
    }
    st.counters["found"] = n;
    benchpair::baseline(st, QStringLiteral("title"), timer.meanMs(), quint64(n));
}
BENCHMARK(BM_TitleSearch_RawSQL)->Unit(benchmark::kMillisecond);

void BM_TitleSearch(benchmark::State& st)
{
    ctreebook::ListView v;
    benchpair::Timer timer;
    for (auto _ : st) {
        timer.start();
        benchmark::DoNotOptimize(lib().searches().searchKeyToLVWByType(QStringLiteral("条目 777"), v, 1));
        timer.stop();
    }
    st.counters["found"] = double(v.items.size());
    benchpair::against(st, QStringLiteral("title"), timer.meanMs(), quint64(v.items.size()));
}
BENCHMARK(BM_TitleSearch)->Unit(benchmark::kMillisecond);

void BM_ContentSearch_RawSQL(benchmark::State& st)
{
    // The same rows read and decoded, the key looked for in each.
    const QByteArray key = coffrel::toGB(QStringLiteral("稀有关键字"));
    int n = 0;
    benchpair::Timer timer;
    for (auto _ : st) {
        timer.start();
        const qint32 type = lib().getEncodeType();  // read once per search, as the search does
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw(), "SELECT id, nr, size, zed FROM nr WHERE gs = 'txt'", -1, &s, nullptr);
        n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QByteArray b(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
            lib().decodeData(b, sqlite3_column_int(s, 2), sqlite3_column_int(s, 3) != 0, type);
            if (b.contains(key))
                ++n;
        }
        sqlite3_finalize(s);
        timer.stop();
    }
    st.counters["found"] = n;
    benchpair::baseline(st, QStringLiteral("content"), timer.meanMs(), quint64(n));
}
BENCHMARK(BM_ContentSearch_RawSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

// The content search beside the raw pass on the same threads (turn about): the same rows read, decoded and
// looked into, each side on connections kept from its turn before (the search's side connections live while
// the library is open and unchanged; the raw pass's are opened in its first turn), so the first turn of each
// opens them.
void BM_ContentSearch(benchmark::State& st)
{
    const QByteArray key = coffrel::toGB(QStringLiteral("稀有关键字"));
    const qint32 type = lib().getEncodeType();
    ctreebook::ListView v;
    RawConnections connections(QFile::encodeName(libraryPath()));
    std::vector<double> rawTurns, ownTurns;
    const benchpair::Turns t = benchpair::turnAbout(
        st, QStringLiteral("content_threads"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const int n = rawPass(connections,
                                  "SELECT id, nr, size, zed FROM nr WHERE id BETWEEN ?1 AND ?2 AND gs = 'txt'",
                                  contentPieces(), [&](sqlite3_stmt* s) {
                                      QByteArray b(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                                                   sqlite3_column_bytes(s, 1));
                                      coffrel::decodeContent(b, sqlite3_column_int(s, 2), sqlite3_column_int(s, 3) != 0,
                                                             type);
                                      return b.contains(key) ? 1 : 0;
                                  });
            lap.stop();
            rawTurns.push_back(lap.ms());
            return n;
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            const int n = lib().searches().searchKeyToLVWNR(QStringLiteral("稀有关键字"), v, 1, QStringLiteral("txt"));
            lap.stop();
            ownTurns.push_back(lap.ms());
            return n;
        });
    st.counters["threads"] = coffrel::poolThreads();
    st.counters["worst_ms"] = worstOf(ownTurns);
    st.counters["base_worst_ms"] = worstOf(rawTurns);
    std::printf(
        "content search: median %.1f ms, worst %.1f ms; the raw pass on the same %d threads, median %.1f ms, "
        "worst %.1f ms: %.2fx (goal 1.25)\n",
        t.ownMs, worstOf(ownTurns), coffrel::poolThreads(), t.baseMs, worstOf(rawTurns), t.ownMs / t.baseMs);
    if (t.same && t.ownMs > 1.25 * t.baseMs)
        missed(st, "the content search takes more than 1.25 times the raw pass on the same threads");
}
BENCHMARK(BM_ContentSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// The raw title pass beside the pinyin search: every entry's title read and its initials made.
int rawTitlePass(RawConnections& connections)
{
    return rawPass(connections, "SELECT id, bt, pid, size FROM tree WHERE id BETWEEN ?1 AND ?2 AND path = 0",
                   titlePieces(), [](sqlite3_stmt* s) {
                       const QString bt = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                                            sqlite3_column_bytes(s, 1));
                       return getPYCode(bt).contains(QStringLiteral("zw")) ? 1 : 0;
                   });
}

// The processor time of every thread of this process so far, in milliseconds (user and system).
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// One turn in a process of its own (main() below, given --fresh-turn): "raw-titles" times the raw title pass on
// connections it opens and closes inside the timing (as the search's first read opens and closes its side
// connections); "first-pinyin" opens the library, then times its first pinyin search and a later one (once
// the titles are read ahead). The first search's time ends when it returns, its first rows whole with their
// formats (the user's wait); the formats of its other rows, which come after, are then waited for and its rows
// compared with the later search's. The turn prints "<ms> <found> <later ms> <processor ms> <rows same>", the
// processor time that of all its threads (which a busy machine sways less than the time on the clock).
int freshTurnMain(const QString& kind, const QString& path)
{
    QElapsedTimer t;
    int found = -1;
    bool same = true;  // the first search's rows, once their formats came, are the later search's
    double ms = 0, laterMs = 0, cpuMs = 0;
    if (kind == QLatin1String("raw-titles")) {
        const double cpu0 = processCpuMs();
        t.start();
        {
            RawConnections connections(QFile::encodeName(path));
            found = rawTitlePass(connections);
        }
        ms = double(t.nsecsElapsed()) / 1e6;
        cpuMs = processCpuMs() - cpu0;
    } else if (kind == QLatin1String("first-pinyin")) {
        ctreebook book;
        if (!book.openDB(path)) {
            std::fprintf(stderr, "%s\n", qPrintable(book.lastError()));
            return 1;
        }
        ctreebook::ListView v;
        QString key = QStringLiteral("zw");
        qint32 pid = 1;
        const double cpu0 = processCpuMs();
        t.start();
        found = book.searches().searchPYCodeToLVW2(key, v, pid);
        ms = double(t.nsecsElapsed()) / 1e6;
        cpuMs = processCpuMs() - cpu0;
        // A later search comes, as a user's does, once the titles the first one left to be read ahead are read.
        QElapsedTimer waited;
        waited.start();
        while (book.searches().readingAhead() && waited.elapsed() < 60000)
            QThread::msleep(5);
        // The formats the first search left to come after its first rows come once events run: they must, and
        // the rows must then be those of the later search, which has every format read ahead.
        while (v.later && !v.later->given && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        same = !v.later || v.later->given;
        book.searches().takeLaterFormats(v);
        ctreebook::ListView again;
        key = QStringLiteral("zw");
        t.start();
        benchmark::DoNotOptimize(book.searches().searchPYCodeToLVW2(key, again, pid));
        laterMs = double(t.nsecsElapsed()) / 1e6;
        same = same && !again.later && again.items.size() == v.items.size();
        for (qsizetype i = 0; same && i < v.items.size(); ++i) {
            const auto& a = v.items[i];
            const auto& b = again.items[i];
            same = a.key == b.key && a.text == b.text && a.tag == b.tag && a.sub1 == b.sub1 && a.sub2 == b.sub2 &&
                   a.sub3 == b.sub3 && a.smallIcon == b.smallIcon && a.largeIcon == b.largeIcon;
        }
    } else {
        return 2;
    }
    std::printf("%.3f %d %.3f %.3f %d\n", ms, found, laterMs, cpuMs, same ? 1 : 0);
    return 0;
}

struct FreshTurn {
    double ms = 0, laterMs = 0, cpuMs = 0;
    int found = -1;  // -1: the turn failed
    bool rowsSame = true;
};

FreshTurn freshTurn(const char* kind)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--fresh-turn"), QString::fromLatin1(kind), libraryPath()});
    FreshTurn turn;
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "the %s turn's process failed (exit code %d)\n", kind, p.exitCode());
        return turn;
    }
    const QList<QByteArray> words = p.readAllStandardOutput().simplified().split(' ');
    if (words.size() == 5) {
        turn.ms = words[0].toDouble();
        turn.found = words[1].toInt();
        turn.laterMs = words[2].toDouble();
        turn.cpuMs = words[3].toDouble();
        turn.rowsSame = words[4] == "1";
    }
    return turn;
}

// The first pinyin search of a library just opened (nothing read ahead, the search started at once), each turn
// in a fresh process, beside the raw title pass on the same threads, also a fresh process each turn, turn about
// (raw pass first). range(0): spinning threads for every core while the turns run (0: the machine as it is).
// Goals: the median turn at most 1.5 times the raw pass's, at any load; under 300 ms on the machine as it is
// when its load is at most 20 before the row.
void BM_FirstPinyinSearch(benchmark::State& st)
{
    const int spinners = int(st.range(0));
    lib().closeDB();  // one process at a time has a library open: the turns' processes open it
    const double loadBefore = loadAverage();
    double loadAfter = -1;
    std::vector<double> raw, own, later, rawCpu, ownCpu;
    bool failed = false, same = true, rowsSame = true;
    int found = 0;
    {
        benchpair::BusyCores busy(spinners, std::chrono::seconds(300));
        for (auto _ : st) {
            const FreshTurn base = freshTurn("raw-titles");
            const FreshTurn turn = freshTurn("first-pinyin");
            failed = failed || base.found < 0 || turn.found < 0;
            same = same && base.found == turn.found;
            rowsSame = rowsSame && turn.rowsSame;
            found = turn.found;
            raw.push_back(base.ms);
            own.push_back(turn.ms);
            later.push_back(turn.laterMs);
            rawCpu.push_back(base.cpuMs);
            ownCpu.push_back(turn.cpuMs);
            st.SetIterationTime(turn.ms / 1000.0);
        }
        loadAfter = loadAverage();
    }
    const double ownMs = medianOf(own), baseMs = medianOf(raw);
    st.counters["ms"] = ownMs;
    st.counters["worst_ms"] = worstOf(own);
    st.counters["base_ms"] = baseMs;
    st.counters["base_worst_ms"] = worstOf(raw);
    st.counters["x_base"] = ownMs > 0 ? baseMs / ownMs : 0;
    st.counters["later_ms"] = medianOf(later);
    st.counters["cpu_ms"] = medianOf(ownCpu);
    st.counters["base_cpu_ms"] = medianOf(rawCpu);
    st.counters["found"] = found;
    st.counters["threads"] = coffrel::poolThreads();
    st.counters["spinners"] = spinners;
    std::printf(
        "first pinyin search, a fresh process each turn (%d entries, %d spinning threads a core, load %.1f "
        "before, %.1f after): median %.1f ms, worst %.1f ms; the raw title pass on the same %d threads, "
        "median %.1f ms, worst %.1f ms: %.2fx (goal 1.5); a later search %.1f ms; on the processors (all threads) "
        "%.1f ms, the raw pass %.1f ms\n",
        folderCount() * kPerFolder, spinners, loadBefore, loadAfter, ownMs, worstOf(own), coffrel::poolThreads(),
        baseMs, worstOf(raw), baseMs > 0 ? ownMs / baseMs : 0, medianOf(later), medianOf(ownCpu), medianOf(rawCpu));
    if (failed)
        return missed(st, "a turn of the first pinyin search or of its raw pass failed");
    if (!same)
        return missed(st, "the first pinyin search found other entries than the raw pass");
    if (!rowsSame)
        return missed(st, "the first pinyin search's rows, once their formats came, differ from a later search's");
    if (ownMs > 1.5 * baseMs)
        return missed(st, "the first pinyin search takes more than 1.5 times the raw title pass on the same threads");
    if (spinners == 0 && loadBefore >= 0 && loadBefore <= 20 && ownMs >= 300)
        missed(st, "the first pinyin search after opening takes 300 ms or more at load 20 or less");
}
BENCHMARK(BM_FirstPinyinSearch)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

void BM_ExportSubtree(benchmark::State& st)
{
    const qint32 ex = exportLib().getIDByPath(QStringLiteral("导出"));
    qint32 written = 0;
    int run = 0;
    for (auto _ : st) {
        const QString out = tmp().path() + QStringLiteral("/export%1").arg(run++);
        written = exportLib().saveToFileLX(ex, out);
        st.PauseTiming();
        QDir(out).removeRecursively();
        st.ResumeTiming();
    }
    st.counters["files"] = written;
    st.SetBytesProcessed(int64_t(st.iterations()) * kExportEntries * kExportSize);
}
BENCHMARK(BM_ExportSubtree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes written into the same number of files in the same folder tree, with plain QFile writes.
void BM_ExportSubtree_PlainWrites(benchmark::State& st)
{
    std::vector<QByteArray> contents;
    for (int i = 0; i < kExportEntries; ++i)
        contents.push_back(exportContent(i));
    int run = 0;
    for (auto _ : st) {
        const QString out = tmp().path() + QStringLiteral("/plain%1").arg(run++);
        const QString top = out + QStringLiteral("/导出");
        QDir().mkpath(top);
        for (int f = 0; f < kExportFolders; ++f) {
            const QString sub = top + QStringLiteral("/分类%1").arg(f);
            QDir().mkdir(sub);
            for (int e = 0; e < kExportPerFolder; ++e) {
                const int i = f * kExportPerFolder + e;
                QFile file(sub + QStringLiteral("/大文件%1.txt").arg(i));
                file.open(QIODevice::WriteOnly);
                file.write(contents[size_t(i)]);
            }
        }
        st.PauseTiming();
        QDir(out).removeRecursively();
        st.ResumeTiming();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kExportEntries * kExportSize);
}
BENCHMARK(BM_ExportSubtree_PlainWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--fresh-turn") == 0)
        return freshTurnMain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    lib();  // the libraries are built and opened before anything is timed
    exportLib();
    raw();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return g_missed ? 1 : 0;
}
