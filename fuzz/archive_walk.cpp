// The archive walk on a whole file, as the archive window uses it: list it, test it, extract it into a folder,
// then read each listed entry into memory from where the listing found it. The first byte picks zip or rar
// (bit 0), whether the archive's folders are kept (bit 1) and the size limit (bits 2-4: 512 bytes to 64 KB); the
// rest is the archive. Nothing may crash or hang, and after the extraction:
//   - nothing was written outside the extraction folder, and the working folder is the one before;
//   - the folder holds plain files and folders only: no link (symbolic or hard), device, fifo or socket;
//   - no temporary name of the writer (".coffrel-<pid>-<n>.part") is left, unless an entry has that name;
//   - the files hold no more than the limit, and a walk stopped at the limit left nothing at all;
//   - no entry read into memory is larger than the limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "archives/ArchiveAccess.h"
#include "ui/ArchiveExtract.h"

namespace {

using namespace coffrel::archives;

QTemporaryDir* g_work = nullptr;

[[noreturn]] void fault(const char* what, const QString& path)
{
    std::fprintf(stderr, "archive walk: %s: %s\n", what, path.toLocal8Bit().constData());
    std::abort();
}

// Every path below `root`, links not followed.
QStringList allBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/coffrel-fuzz-XXXXXX"));
    qputenv("COFFREL_HOME", home.path().toLocal8Bit());
    static QCoreApplication app(*argc, *argv);
    g_work = new QTemporaryDir(home.path() + QStringLiteral("/work-XXXXXX"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString root = g_work->path();
    const QString file = root + QStringLiteral("/in.archive");
    // The folder two levels below the work folder: a name that left it lands in the work folder.
    const QString up = root + QStringLiteral("/up");
    const QString folder = up + QStringLiteral("/a/out");
    QDir(up).removeRecursively();
    QDir().mkpath(folder);
    const QString working = QDir::currentPath();
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    ArchiveWalk walk;
    walk.volumes = {file};
    walk.format = (data[0] & 1) ? ArchiveFormat::Rar : ArchiveFormat::Zip;
    const qint64 limit = qint64(512) << ((data[0] >> 2) & 7);

    QList<ArchiveItem> items;
    listArchive(walk, items);
    QSet<QString> leaves;  // the entries' own last names
    for (const ArchiveItem& it : items)
        leaves.insert(it.path.mid(it.path.lastIndexOf(QLatin1Char('/')) + 1));

    ExtractTarget test;
    test.testOnly = true;
    test.limitBytes = limit;
    extractArchive(walk, test);

    ExtractTarget into;
    into.folder = folder;
    into.keepFolders = (data[0] & 2) != 0;
    into.limitBytes = limit;
    const WalkResult r = extractArchive(walk, into);
    if (QDir::currentPath() != working)
        fault("the working folder moved", QDir::currentPath());

    const QString below = folder + QLatin1Char('/');
    static const QRegularExpression temporary(QStringLiteral("^\\.coffrel-\\d+-\\d+\\.part$"));
    qint64 written = 0;
    int inFolder = 0;
    for (const QString& p : allBelow(root)) {
        if (p == file || p == up || p == up + QStringLiteral("/a") || p == folder)
            continue;
        if (!p.startsWith(below))
            fault("written outside the extraction folder", p);
        ++inFolder;
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0)
            fault("cannot be looked at", p);
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            fault("a link, device, fifo or socket was written", p);
        if (S_ISREG(st.st_mode) && st.st_nlink != 1)
            fault("a hard link was written", p);
        const QString leaf = QFileInfo(p).fileName();
        if (temporary.match(leaf).hasMatch() && !leaves.contains(leaf))
            fault("a temporary name was left", p);
        if (S_ISREG(st.st_mode))
            written += st.st_size;
    }
    if (written > limit)
        fault("more than the limit was written", folder);
    if (r.why == coffrel::extractLimitText(limit, QFileInfo(file).absoluteFilePath()) && inFolder > 0)
        fault("something was left after the size limit", folder);

    // Each entry read by itself, from where the listing found it (a few dozen at most).
    int read = 0;
    for (const ArchiveItem& it : items) {
        if (it.folder || it.record < 0 || ++read > 32)
            continue;
        QByteArray bytes;
        ExtractTarget one;
        one.memory = &bytes;
        one.lastIndex = it.index;
        one.record = it.record;
        one.limitBytes = limit;
        extractArchive(walk, one);
        if (bytes.size() > limit)
            fault("an entry read into memory is larger than the limit", it.path);
    }
    return 0;
}
