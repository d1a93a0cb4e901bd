// Opens the input as a library file (a damaged or hostile one: libFuzzer mutates a real library) and runs what
// the program does with a library: open, fill the tree and list views, read every entry, search, export and
// close. Nothing may crash, hang or read out of bounds.
//
//     COFFREL_FUZZ_SEED=seeds/lib.cfk ./fuzz_library_file     # writes a seed library and ends
//     ./fuzz_library_file -runs=10000 -timeout=10 seeds/
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../tests/library/FakeControls.h"
#include "common/AppGlobals.h"
#include "library/ctreebook.h"

namespace {

// Created once in LLVMFuzzerInitialize and then shared by every input, so files of one run are
// still there in the next until something removes them.
QTemporaryDir* g_work = nullptr;

QString work(const QString& name)
{
    return g_work->path() + QLatin1Char('/') + name;
}

// A library with some of everything: folders, short and compressed entries of several formats, a password
// folder, notes, links, bookmarks and a media file kept outside.
bool writeSeed(const QString& path)
{
    QFile::remove(path);
    ctreebook b;
    if (!b.createBookMDB(path) || !b.openDB(path))
        return false;
    const qint32 a = b.insertPathBT(QStringLiteral("甲 folder"), 1);
    const qint32 sub = b.insertPathBT(QStringLiteral("sub"), a);
    b.insertText(1, QStringLiteral("root note"), QStringLiteral("中文 text at the root"));
    b.insertText(a, QStringLiteral("long"), QString(3000, QLatin1Char('x')) + QStringLiteral("中文"));
    // The length is given because the first byte is zero: measured as a C string, the data would
    // be empty.
    QByteArray bin("\x00\x01\x02\x03binary", 10);
    qint32 n = qint32(bin.size());
    b.insertBinData(sub, QStringLiteral("data"), bin, n, QStringLiteral("bin"));
    const qint32 t = b.insertText(sub, QStringLiteral("deep"), QStringLiteral("deep text"));
    b.insertNode2(t, QStringLiteral("a note"));
    b.insertPYCode(t, QStringLiteral("dt"));
    b.insertBookLink(t, a, 1);
    b.addBookmark(t, 3, QStringLiteral("mark"), false);
    qint32 locked = b.insertPathBT(QStringLiteral("locked"), 1);
    b.insertText(locked, QStringLiteral("hidden"), QStringLiteral("hidden words"));
    // Set ahead of putPasswd, so the limits are already in force when the password is stored.
    ctreebook::setPasswdHashLimits(1, 8192);
    b.putPasswd(QStringLiteral("pw"), locked);
    QFile m(work(QStringLiteral("film.mp4")));
    if (m.open(QIODevice::WriteOnly)) {
        m.write(QByteArray(6000, 'm'));
        m.close();
        // Inserted only after close() has flushed the 6000 bytes. If the file can't be opened, the
        // seed just lacks a media entry and still counts as written.
        b.insertAMediaFile(a, m.fileName());
    }
    b.closeDB();
    return true;
}

// Breadth-first from folder 1: the list of folders grows while the loop runs over it, hence the
// index instead of iterators and the copy of each id.
void walk(ctreebook& b, coffrel::test::FakeTreeView& tree, coffrel::test::FakeListView& list)
{
    b.views().book2TVWzlx(&tree, 0, 0);
    QList<qint32> folders{1};
    QSet<qint32> seen;
    // Every folder the views can reach, at most a few hundred.
    for (qsizetype i = 0; i < folders.size() && i < 300; ++i) {
        const qint32 f = folders[i];
        // A damaged library may list a folder below itself. If 1 holds 2 and 2 holds 1, the list
        // becomes 1, 2, 1 and the third is skipped. Skipped repeats still count towards the 300.
        if (seen.contains(f))
            continue;
        seen.insert(f);
        b.views().book2TVWsub(&tree, QString::number(f) + QStringLiteral("id"), true, 0);
        b.views().btToListView(f, &list, false);
        ctreebook::IdArray dirs;
        const qint32 nd = b.getLXSubID(f, dirs);
        // Ids are read from index 1 up to and including the count; the size test keeps a count
        // larger than the array from reading past its end.
        for (qint32 k = 1; k <= nd && k < dirs.size(); ++k)
            folders.append(dirs[k]);
    }
}

// The results are dropped: the calls only have to survive whatever the entries hold.
void readAll(ctreebook& b)
{
    ctreebook::IdArray ids;
    const qint32 n = b.getAllNRID(ids);
    for (qint32 i = 1; i <= n && i < ids.size() && i <= 300; ++i) {
        QByteArray c;
        QString gs;
        bool readed = false;
        QDateTime dt;
        qint32 pid = 0, crc = 0;
        b.getNRfull(ids[i], c, gs, readed, dt, pid, crc);
        b.getTextNR(ids[i]);
        b.lxnameByid(ids[i]);
        b.getNode2(ids[i]);
        b.sizeByid(ids[i]);
    }
    b.listLX(1, 0);
    qint32 root = 1;
    b.checkPasswd(root, QStringLiteral("pw"));
}

// Pairs each of the seven keys with all ten search types, including keys that don't suit the type,
// such as a word where a number or date may be expected.
void searchAll(ctreebook& b)
{
    const char* keys[] = {"a", "中文", "x", "dt", "bin", "10", "2000-1-1"};
    ctreebook::ListView v;
    for (qint32 type = 1; type <= 10; ++type)
        for (const char* k : keys)
            b.searches().search(QString::fromUtf8(k), v, type, 1);
    b.bookmarkToLVW(v);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/coffrel-fuzz-XXXXXX"));
    // Both variables are set before the application object and initAppFolder, so anything read at
    // startup already sees the temporary home.
    qputenv("COFFREL_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    coffrel::initAppFolder();
    g_work = new QTemporaryDir(home.path() + QStringLiteral("/work-XXXXXX"));
    const QByteArray seed = qgetenv("COFFREL_FUZZ_SEED");
    if (!seed.isEmpty()) {
        const QString target = QString::fromLocal8Bit(seed);
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString tmp = work(QStringLiteral("seed.cfk"));
        // QFile::copy refuses to overwrite, so the old target goes first, its result ignored
        // because it may not exist. If writeSeed fails, the old target stays.
        const bool ok = writeSeed(tmp) && (QFile::remove(target), QFile::copy(tmp, target));
        std::fprintf(stderr, "seed %s: %s\n", ok ? "written" : "failed", seed.constData());
        std::exit(ok ? 0 : 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = work(QStringLiteral("lib.cfk"));
    // The empty tail is the library itself. A leftover SQLite -wal or -shm would mix the previous
    // input into this one, and a crash could not be repeated from its input alone.
    for (const char* tail : {"", "-wal", "-shm", ".compact~"})
        QFile::remove(path + QLatin1String(tail));
    {
        // The block closes the file, so all bytes are on disk before openDB reads them.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        ctreebook b;
        if (b.openDB(path)) {
            coffrel::test::FakeTreeView tree;
            coffrel::test::FakeListView list;
            walk(b, tree, list);
            readAll(b);
            searchAll(b);
            const QString out = work(QStringLiteral("out"));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            b.saveToFileLX(1, out);
            // A separate copy, so the removal below still has the original path whatever the call
            // does to its argument.
            QString under = out;
            b.saveToFileUnder(1, under, true);
            QDir(out).removeRecursively();
            b.closeDB();
        }
    }
    return 0;
}
