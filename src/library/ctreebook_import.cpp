// Putting entries into a library: texts, byte buffers, disk files and whole disk folders, empty folders and
// entries, and the two record writers every import ends in. Each public operation that writes several rows
// writes them in one transaction, so a tree record never stays without its content row.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "common/ClsGSType.h"
#include "common/FileOps.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/CompressTypes.h"
#include "library/ContentScramble.h"
#include "library/LibraryFields.h"
#include "library/Modcrc32.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

namespace {
// Only the file-system bits synthesised for disk files; the program's own bits (media, password, mark)
// never come from a file.
constexpr qint32 kFileBits = 0x01 | 0x02 | 0x10 | 0x20;
// A folder import reads a file this size or smaller one turn ahead of its encoding.
constexpr qint64 kReadAheadBytes = 64 * 1024 * 1024;
// An uncompressed file this size or smaller is encoded (CRC and scramble, a few microseconds) on the program's
// thread: handing it to the worker and waking the worker cost more.
constexpr qint32 kEncodeHereBytes = 64 * 1024;

// An import commits every file on its own (what it stored is kept should it stop), so while it runs the log of
// written pages is copied into the library file every 32 MB (8192 pages) rather than every 4 MB: each copy
// flushes the file to disk and writes the tree's pages changed since the last one. The connection's own
// setting is put back afterwards, if the library is still the one opened, and the log is then copied in the
// background (Database::checkpointInBackground).
class RarerCheckpoints {
public:
    explicit RarerCheckpoints(LibraryTables& tables) : m_tables(tables), m_serial(tables.openSerial())
    {
        coffrel::dao::Database* db = tables.db();
        if (!db)
            return;
        if (auto q = db->openQuery(QStringLiteral("PRAGMA wal_autocheckpoint")); q && q->next())
            m_before = q->value(0).toLongLong();
        if (m_before > 0 && m_before < kPages && db->execute(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kPages)))
            return;
        m_before = 0;
    }
    ~RarerCheckpoints()
    {
        if (m_before > 0 && m_tables.isOpen() && m_tables.openSerial() == m_serial && m_tables.db()) {
            m_tables.db()->execute(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(m_before));
            // The log the import left is copied in the background, not by the next small write.
            m_tables.db()->checkpointInBackground();
        }
    }
    RarerCheckpoints(const RarerCheckpoints&) = delete;
    RarerCheckpoints& operator=(const RarerCheckpoints&) = delete;

private:
    static constexpr qint64 kPages = 8192;
    LibraryTables& m_tables;
    quint64 m_serial;
    qint64 m_before = 0;
};

// The target text of a link file: a symbolic link's target path, or the link text the shell operations read
// from a Windows shortcut or an Internet shortcut.
QString linkTarget(const QString& FName, const QString& ext)
{
    QFileInfo fi(FName);
    if (fi.isSymLink())
        return fi.symLinkTarget();
    if (ext == QLatin1String("url") || ext == QLatin1String("lnk")) {
        clsFilePath fp;
        const QString link = fp.getPathLink(FName);
        if (!link.isEmpty())
            return link;
    }
    return QString();
}

// sortfnamesByStr of a folder's listing (files 1..nf, full paths): the names are sorted without the folder's
// path, which each key holds at the same place, so the order is the same at a fraction of the cost (a Chinese
// path made every key several times longer for the collator: 2.5 ms of a 52 ms import of 2,000 files of 100 bytes, load
// 20). A name with a control or format character (the collator may pass over it, and the path would then weigh) sorts
// whole.
void sortListing(clsFilePath* f, QStringList& files, qint32 nf)
{
    const qint32 last = qMin<qint32>(nf, qint32(files.size()) - 1);
    if (last < 2)
        return;
    const qsizetype cut = files.at(1).lastIndexOf(QLatin1Char('/')) + 1;
    const QStringView folder = QStringView(files.at(1)).left(cut);
    QStringList names;
    names.reserve(last + 1);
    names.append(files.at(0));
    for (qint32 i = 1; i <= last; ++i) {
        const QString& path = files.at(i);
        if (cut <= 0 || !path.startsWith(folder) || path.indexOf(QLatin1Char('/'), cut) >= 0)
            return f->sortfnamesByStr(files, nf);
        for (qsizetype k = cut; k < path.size(); ++k) {
            const QChar::Category c = path.at(k).category();
            if (c == QChar::Other_Control || c == QChar::Other_Format)
                return f->sortfnamesByStr(files, nf);
        }
        names.append(path.mid(cut));
    }
    f->sortfnamesByStr(names, nf);
    const QString prefix = folder.toString();
    for (qint32 i = 1; i <= last; ++i)
        files[i] = prefix + names.at(i);
}

bool quietSince(const coffrel::dao::Database* db, quint64 serial, qint64 changes)
{
    return db && db->quietSince(serial, changes);
}

bool isLinkKind(const QString& gs, bool exact)
{
    if (!exact) {
        if (const ClsGSType* k = coffrel::gsType())
            return k->isLinked(gs);
    }
    if (exact)
        return gs == QLatin1String("url") || gs == QLatin1String("lnk");
    return gs == QLatin1String("url") || gs == QLatin1String("lnk") || gs == QLatin1String("link");
}
}  // namespace

// The steps of the imports and of the record writers: what the public operations of this file share, and the
// folder import's walk.
struct ctreebook::Import : Steps {
    using Steps::Steps;

    struct StoredFile;    // a disk file made ready to store
    struct ImportWalk;    // the folders one import has entered, and its encoding worker
    struct ImportItem;    // one file of a folder import on its way in
    struct FolderTitles;  // the titles of the folder an import writes into, read once
    struct ImportFolder;  // one disk folder of an import, listed before anything is written

    bool prepareFile(const QString& FName, QString& gs, QString& title, qint32& attr, QByteArray& b, bool aslink,
                     bool exactLinkKinds);
    bool encodeForStore(QByteArray& b, qint32 n, const QString& gs, qint32& crc, bool& zed);
    bool fileForStore(const QString& FName, StoredFile& sf, bool aslink, bool exactLinkKinds);
    bool prepareBinData(QByteArray& b, qint32& n, const QString& gs, qint32& crc, bool& zed);
    // Bytes handed in by a caller, made ready to store: their format, CRC and packing.
    struct BinData {
        QString gs;
        qint32 crc = 0;
        bool zed = false;
    };
    // The first n of b made ready as prepareBinData makes them, under the format gsname names; false when the
    // library is closed or n is not within b.
    bool takeBinData(QByteArray& b, qint32& n, const QString& gsname, BinData& d);
    bool addEmptyTreeRow(qint32 id, const QString& bt, qint32 pid, qint32 attr, bool isPath);
    // A new entry of size 0 (addEmptyTreeRow) under a fresh id, with what else it holds (more: its other rows,
    // none when null) written in the same transaction; its id, now the last one, or 0 when any of it failed.
    qint32 addEmptyEntry(const QString& bt, qint32 pid, qint32 attr, bool isPath,
                         const std::function<bool(qint32)>& more = nullptr);
    // fresh: the id is one newId() just gave.
    bool writeContentRow(qint32 id, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc, bool zed,
                         bool keepGsWhenEmpty, bool fresh = false);
    // Lists the folder and, below it, every folder the walk has not entered (in the order they are imported);
    // false for a folder that is none or was entered before.
    bool planDir(const QString& path, const QString& gs, ImportWalk& walk, ImportFolder& plan);
    // parent: the titles of pid's children, which the folder's category is looked up in (none: read here).
    qint32 importDir(const ImportFolder& plan, const QString& gs, qint32 pid, bool aslink, ImportWalk& walk,
                     FolderTitles* parent = nullptr);
    // insertPathBT(bt, titles.pid, attr) with the category looked up in the titles.
    qint32 insertPathIn(FolderTitles& titles, const QString& bt, qint32 attr);
    // Imports files 1..nf of a listing into folder pid, each as insertOrUpdateFile would (with gs, and as a link
    // when aslink or the file leaves the walk's tree); done(file, id) after each file, then events run. The next
    // file is encoded on the walk's worker while the current one is written. Stops when the library closes.
    void importFiles(qint32 pid, const QStringList& files, qint32 nf, const QString& gs, bool aslink, ImportWalk& walk,
                     const std::function<void(const QString&, qint32)>& done);
    void importFilesIn(FolderTitles& titles, const QStringList& files, qint32 nf, const QString& gs, bool aslink,
                       ImportWalk& walk, const std::function<void(const QString&, qint32)>& done);
    // looked: the file's lstat, a regular file (null: not looked at, or a link).
    void prepareImport(ImportItem& item, const QString& gs, const struct stat* looked, ImportWalk& walk);
    // prepareFile (exact link kinds, not as a link) of a regular file whose lstat the caller took: the same
    // result from that one look and one open, where prepareFile looks at the file six times (each a walk of its
    // path; with its slower read, 43 ms more than the 52 ms import of 2,000 files of 100 bytes, load 20). False
    // when it is a link kind, which prepareFile takes.
    bool prepareLooked(const QString& FName, const struct stat& st, int dirFd, QString& gs, QString& title,
                       qint32& attr, QByteArray& b, bool& prepared);
    // insertOrUpdateRec with the record of the title looked up in the folder's titles rather than by a walk over
    // the folder's rows; the titles follow the write.
    qint32 insertOrUpdateIn(FolderTitles& titles, const StoredFile& sf);
    // The record insertOrUpdateRec would update (findPidBT's answer), from the titles (read again first when the
    // library changed since they were read, other than by the import's own writes).
    qint32 findInFolder(FolderTitles& titles, const QString& bt, const QString& gs);
    // The titles read again when the library changed since; false when they cannot be read.
    bool readFolderTitles(FolderTitles& titles);
    // insertRec once pid was found open.
    qint32 writeNewRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc,
                       bool zed, qint32 attr, const QDateTime& dt = QDateTime());
    // The update or insert of insertOrUpdateRec once the record of the title is known (found 0: none) and pid
    // was found open.
    qint32 writeFound(qint32 found, qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                      qint32 crc, bool zed, qint32 attr);
    // The walk's writes gathered into one transaction from here on (when none is open).
    void gatherWrites(ImportWalk& walk);
    // The gathered writes committed; a failed commit names every file it held as failed, takes them off the
    // walk's count and stops the walk.
    void commitWrites(ImportWalk& walk);
    // Events run between the files at most once a screen refresh (16 ms), the files written till then committed
    // first: often enough for the window to repaint and answer, while a folder of small files does not pay a
    // turn of the event loop, or a commit, for each.
    void letEventsRun(ImportWalk& walk);
    // The walk's facts of the library read again when anyone but the walk may have written since (these facts
    // and the folder's titles read again for each file: 24 ms of a 52 ms import of 2,000 files of 100 bytes,
    // load 20).
    void readLibrary(ImportWalk& walk);
    // After a write of the walk's own right after readLibrary: the facts still hold.
    void ownWrite(ImportWalk& walk);
    // The media file entry of a file, 0 when none.
    qint32 mediaEntry(ImportWalk& walk, const QString& file);
};

clsFilePath* ctreebook::fp()
{
    if (!m_fp)
        m_fp = std::make_unique<clsFilePath>();
    return m_fp.get();
}

bool ctreebook::Import::writeContentRow(qint32 id, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc,
                                        bool zed, bool keepGsWhenEmpty, bool fresh)
{
    // The index is set only when the cursor is on another: setting it again moves to the first row first.
    if (m_tables.nr()->index().compare(F::primaryKey, Qt::CaseInsensitive) != 0 &&
        !m_tables.nr()->setIndex(F::primaryKey))
        return false;
    auto write = [&] {
        bool ok = m_tables.nr()->setValue(F::crc, crc) && m_tables.nr()->setValue(F::zed, zed) &&
                  m_tables.nr()->setValue(F::size, n) && m_tables.nr()->setValue(F::nr, nr);
        if (ok && !(keepGsWhenEmpty && gs.isEmpty()))
            ok = m_tables.nr()->setValue(F::gs, gs.left(6));
        ok = ok && m_tables.nr()->update();
        if (!ok)
            m_tables.nr()->cancelUpdate();
        return ok;
    };
    // A new entry's id has no content row but in a damaged library: the row is added without a look first (the
    // look: 1 ms of a 52 ms import of 2,000 files of 100 bytes, load 20). The id is the content table's row id,
    // so an insert over a row left behind fails and the row is edited instead.
    if (fresh) {
        if (m_tables.nr()->addNew() && m_tables.nr()->setValue(F::id, id) && write())
            return true;
        if ((sqlite3_errcode(m_tables.db()->handle()) & 0xff) != SQLITE_CONSTRAINT)
            return false;
    }
    if (!m_tables.nr()->seek(QStringLiteral("="), id))
        return false;
    if (m_tables.nr()->noMatch()) {
        if (!m_tables.nr()->addNew() || !m_tables.nr()->setValue(F::id, id))
            return false;
    } else if (!m_tables.nr()->edit()) {
        return false;
    }
    return write();
}

qint32 ctreebook::insertRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                            qint32 crc, bool zed, qint32 attr, const QDateTime& dt)
{
    if (!m_tables.isOpen() || !m_tables.db() || !m_tables.tree() || !m_tables.nr() ||
        closed(pid, QStringLiteral("insertRec")))
        return 0;
    return Import(*this).writeNewRec(pid, bt, gs, nr, n, crc, zed, attr, dt);
}

qint32 ctreebook::Import::writeNewRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                                      qint32 crc, bool zed, qint32 attr, const QDateTime& dt)
{
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return 0;
    const qint32 id = m_tables.newId();
    if (id == 0)
        return 0;
    bool ok = m_tables.tree()->addNew() && m_tables.tree()->setValue(F::id, id) &&
              m_tables.tree()->setValue(F::bt, bt.left(m_tables.titleSize())) &&
              m_tables.tree()->setValue(F::attr, attr) && m_tables.tree()->setValue(F::path, false) &&
              m_tables.tree()->setValue(F::pid, pid) && m_tables.tree()->setValue(F::size, n);
    if (ok && dt.isValid())
        ok = m_tables.tree()->setValue(F::dt, dt);
    ok = ok && m_tables.tree()->update();
    if (!ok) {
        m_tables.tree()->cancelUpdate();
        return 0;
    }
    if (!writeContentRow(id, gs, nr, n, crc, zed, false, true) || !tx.commit())
        return 0;
    m_tables.setLastId(id);
    return id;
}

qint32 ctreebook::updateRec(qint32 id, qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                            qint32 crc, bool zed, qint32 attr)
{
    if (!m_tables.isOpen() || !m_tables.db() || !m_tables.tree() || !m_tables.nr() ||
        closed(id, QStringLiteral("updateRec")) || closed(pid, QStringLiteral("updateRec")))
        return 0;
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok() || !m_tables.seekTree(id))
        return 0;
    bool ok = m_tables.tree()->edit();
    if (ok && !bt.isEmpty())
        ok = m_tables.tree()->setValue(F::bt, bt.left(m_tables.titleSize()));
    ok = ok && m_tables.tree()->setValue(F::attr, attr) && m_tables.tree()->setValue(F::path, false) &&
         m_tables.tree()->setValue(F::pid, pid) && m_tables.tree()->setValue(F::size, n) && m_tables.tree()->update();
    if (!ok) {
        m_tables.tree()->cancelUpdate();
        return 0;
    }
    if (!Import(*this).writeContentRow(id, gs, nr, n, crc, zed, true) || !tx.commit())
        return 0;
    return id;
}

qint32 ctreebook::insertOrUpdateRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                                    qint32 crc, bool zed, qint32 attr)
{
    if (!m_tables.isOpen() || closed(pid, QStringLiteral("insertOrUpdateRec")))
        return 0;
    return Import(*this).writeFound(findPidBT(pid, bt.left(m_tables.titleSize()), gs), pid, bt, gs, nr, n, crc, zed,
                                    attr);
}

qint32 ctreebook::Import::writeFound(qint32 found, qint32 pid, const QString& bt, const QString& gs,
                                     const QByteArray& nr, qint32 n, qint32 crc, bool zed, qint32 attr)
{
    // The caller found pid open (insertRec would look again, up the whole chain of folders).
    if (found == 0)
        return m_tables.db() && m_tables.tree() && m_tables.nr() ? writeNewRec(pid, bt, gs, nr, n, crc, zed, attr) : 0;
    // A kept-outside media entry's stored head is the only copy of its file's head: put it back first.
    if (QString why; !m_media.giveHeadBack(found, &why))
        return cb.fail(QStringLiteral("导入 "), why);
    return cb.updateRec(found, pid, bt, gs, nr, n, crc, zed, attr);
}

// A disk file made ready to store: prepared, then through the content pipeline.
struct ctreebook::Import::StoredFile {
    QString gs, title;
    qint32 attr = 0, n = 0, crc = 0;
    bool zed = false;
    QByteArray b;
};

// The children of the folder an import writes into, by title, read once: each file's look-up of the record it
// updates is a hash look-up rather than a walk over the folder's earlier rows (which made a folder of N files
// cost N^2 / 2 row reads). The rows follow the import's own writes; a change by anyone else (events run between
// the files; another connection may commit) has them read again before the next look-up.
struct ctreebook::Import::FolderTitles {
    struct Row {
        qint32 id;
        bool path;
    };
    qint32 pid = 0;
    bool valid = false;
    qint64 changes = -1, dataVersion = -1;
    quint64 gathered = 0;  // read inside this gathered transaction (Database::gatheredSerial), 0: outside one
    // The folder was found open when the titles last held: it stays open while they do (a password typed opens
    // a folder; only a write, or the library closing, closes one).
    bool open = false;
    QHash<QString, QList<Row>> rows;  // title: its records in id order (findPidBT's order)
};

namespace {
// This connection's rows written so far, and the count of commits by other connections.
qint64 changeMark(coffrel::dao::Database* db, qint64& dataVersion)
{
    dataVersion = -1;
    if (auto q = db->openQuery(QStringLiteral("PRAGMA data_version")); q && q->next())
        dataVersion = q->value(0).toLongLong();
    return qint64(sqlite3_total_changes64(db->handle()));
}
}  // namespace

bool ctreebook::Import::readFolderTitles(FolderTitles& t)
{
    coffrel::dao::Database* db = m_tables.db();
    if (!db)
        return t.valid = false;
    // Inside the gathered transaction they were read in, only this connection writes, and it counts its rows.
    if (t.valid && t.gathered != 0 && quietSince(db, t.gathered, t.changes))
        return true;
    qint64 version = -1;
    const qint64 changes = changeMark(db, version);
    if (t.valid && changes == t.changes && version == t.dataVersion && version != -1) {
        t.gathered = db->gathered() ? db->gatheredSerial() : 0;
        return true;
    }
    t.rows.clear();
    t.valid = false;
    auto q = db->openQuery(
        QStringLiteral("SELECT id, bt, path FROM \"%1\" WHERE pid = ?1 ORDER BY id").arg(m_tables.treeTab()), {t.pid});
    if (!q)
        return false;
    while (q->next()) {
        const QVariant title = q->value(1);
        if (!title.isNull())
            t.rows[title.toString()].append({q->value(0).toInt(), q->value(2).toBool()});
    }
    if (!q->error().isEmpty()) {
        t.rows.clear();
        return false;
    }
    t.valid = true;
    t.changes = changes;
    t.dataVersion = version;
    t.gathered = db->gathered() ? db->gatheredSerial() : 0;
    return true;
}

qint32 ctreebook::Import::findInFolder(FolderTitles& t, const QString& bt, const QString& gs)
{
    if (!readFolderTitles(t))
        return cb.findPidBT(t.pid, bt, gs);
    // findPidBT's rule: a folder of that title, or an entry of that title and format (any format when none is
    // given); records inside a locked folder are passed over.
    const auto it = t.rows.constFind(bt);
    if (it == t.rows.constEnd())
        return 0;
    for (const FolderTitles::Row& r : *it) {
        if ((r.path || gs.isEmpty() || m_tables.format(r.id).remove(QLatin1Char(' ')) == gs) && !cb.hidden(r.id))
            return r.id;
    }
    return 0;
}

qint32 ctreebook::Import::insertOrUpdateIn(FolderTitles& t, const StoredFile& sf)
{
    if (!m_tables.isOpen())
        return 0;
    const bool knownOpen = t.open && t.valid && t.gathered != 0 && quietSince(m_tables.db(), t.gathered, t.changes);
    if (!knownOpen && cb.closed(t.pid, QStringLiteral("insertOrUpdateRec")))
        return 0;
    t.open = true;
    const QString key = sf.title.left(m_tables.titleSize());
    const qint32 found = findInFolder(t, key, sf.gs);
    const qint32 id = writeFound(found, t.pid, sf.title, sf.gs, sf.b, sf.n, sf.crc, sf.zed, sf.attr);
    if (id == 0 || !t.valid || !m_tables.db()) {
        t.valid = false;
        return id;
    }
    QList<FolderTitles::Row>& rows = t.rows[key];
    if (found == 0) {
        rows.append({id, false});  // a new id is above every id in the table
    } else {
        // The record updated is an entry now (an update writes path false), under the same title.
        for (FolderTitles::Row& r : rows)
            if (r.id == found)
                r.path = false;
    }
    t.changes = qint64(sqlite3_total_changes64(m_tables.db()->handle()));
    return id;
}

qint32 ctreebook::Import::insertPathIn(FolderTitles& t, const QString& bt, qint32 attr)
{
    if (!m_tables.isOpen() || !m_tables.db() || cb.closed(t.pid, QStringLiteral("insertPathBT")))
        return 0;
    // findPidPath's rule: the first folder of that title not inside a locked folder.
    const QString key = bt.left(m_tables.titleSize());
    if (readFolderTitles(t)) {
        for (const FolderTitles::Row& r : t.rows.value(bt))
            if (r.path && !cb.hidden(r.id))
                return r.id;
    } else if (const qint32 found = cb.findPidPath(t.pid, bt)) {
        return found;
    }
    const qint32 id = addEmptyEntry(bt, t.pid, attr == 0 ? 16 : attr, true);
    if (id == 0) {
        t.valid = false;
        return 0;
    }
    if (t.valid) {
        t.rows[key].append({id, true});
        t.changes = qint64(sqlite3_total_changes64(m_tables.db()->handle()));
    }
    return id;
}

bool ctreebook::Import::encodeForStore(QByteArray& b, qint32 n, const QString& gs, qint32& crc, bool& zed)
{
    if (n <= 0 || b.isEmpty())
        return false;
    if (b.size() > n)
        b.truncate(n);
    crc = getCRC32(b);
    zed = isTypeCompressed(gs);
    return cb.encodeData(b, n, zed);
}

bool ctreebook::Import::prepareFile(const QString& FName, QString& gs, QString& title, qint32& attr, QByteArray& b,
                                    bool aslink, bool exactLinkKinds)
{
    clsFilePath* f = cb.fp();
    const QFileInfo fi(FName);
    if (!fi.exists() || fi.isDir())
        return false;
    if (gs.isEmpty())
        gs = f->getFileExtName(FName);
    gs = gs.toLower();
    title = f->getFileTitleName(FName, false);
    attr = f->getFileAttr(FName) & kFileBits;
    if (attr == 0)
        attr = 0x20;
    const QString ext = f->getFileExtName(FName).toLower();
    // Only a regular file's bytes are read: a FIFO would hold the import for good, a device never ends.
    auto readable = [&] {
        const QString kind = coffrel::fileops::notRegularKind(FName);
        if (kind.isEmpty())
            return true;
        cb.fail(QStringLiteral("导入 "),
                FName + QStringLiteral(" 不是普通文件 (") + kind + QStringLiteral("), 已跳过"));
        return false;
    };
    if (isLinkKind(gs, exactLinkKinds)) {
        QString target = linkTarget(FName, ext);
        if (target.isEmpty()) {
            // Not readable as a link: the file's own bytes.
            if (!readable() || f->loadBinFile(FName, b) <= 0)
                return false;
            return true;
        }
        b = coffrel::toGB(target);
    } else if (aslink) {
        b = coffrel::toGB(fi.absoluteFilePath());
        gs = QStringLiteral("lnk");
    } else {
        if (!readable() || f->loadBinFile(FName, b) <= 0)
            return false;
        if (gs == QLatin1String("txt")) {
            if (f->binIsUnicode(b))
                f->unicode2ANSI(b);
            else if (f->binIsUTF8(b))
                f->UTF82ANSI(b);
        }
    }
    return !b.isEmpty();
}

bool ctreebook::Import::prepareLooked(const QString& FName, const struct stat& st, int dirFd, QString& gs,
                                      QString& title, qint32& attr, QByteArray& b, bool& prepared)
{
    if (!S_ISREG(st.st_mode))
        return false;
    clsFilePath* f = cb.fp();
    const QString format = (gs.isEmpty() ? f->getFileExtName(FName) : gs).toLower();
    if (isLinkKind(format, true))
        return false;
    gs = format;
    title = f->getFileTitleName(FName, false);
    // getFileAttr's bits of a regular file.
    attr = coffrel::attr::Archive;
    if (!(st.st_mode & S_IWUSR))
        attr |= coffrel::attr::ReadOnly;
    if (f->GetFileName(f->justPath(FName)).startsWith(QLatin1Char('.')))
        attr |= coffrel::attr::Hidden;
    attr &= kFileBits;
    prepared = false;
    if (!coffrel::fileops::readLookedAtFile(FName, b, nullptr, dirFd) || b.isEmpty())
        return true;
    if (gs == QLatin1String("txt")) {
        if (f->binIsUnicode(b))
            f->unicode2ANSI(b);
        else if (f->binIsUTF8(b))
            f->UTF82ANSI(b);
    }
    prepared = !b.isEmpty();
    return true;
}

bool ctreebook::Import::fileForStore(const QString& FName, StoredFile& sf, bool aslink, bool exactLinkKinds)
{
    if (!prepareFile(FName, sf.gs, sf.title, sf.attr, sf.b, aslink, exactLinkKinds))
        return false;
    sf.n = qint32(sf.b.size());
    return encodeForStore(sf.b, sf.n, sf.gs, sf.crc, sf.zed);
}

qint32 ctreebook::insertFile(qint32 pid, const QString& FName, const QString& gsname, bool aslink)
{
    if (!m_tables.isOpen())
        return 0;
    if (m_media.entryOfFile(FName) != 0)
        return 0;  // its head on disk is a lock block, not the file's
    Import::StoredFile sf;
    sf.gs = gsname;
    if (!Import(*this).fileForStore(FName, sf, aslink, false))
        return 0;
    return insertRec(pid, sf.title, sf.gs, sf.b, sf.n, sf.crc, sf.zed, sf.attr);
}

qint32 ctreebook::insertOrUpdateFile(qint32 pid, const QString& FName, const QString& gsname, bool aslink)
{
    if (!m_tables.isOpen())
        return 0;
    if (m_media.entryOfFile(FName) != 0)
        return 0;
    Import::StoredFile sf;
    sf.gs = gsname.contains(QLatin1Char('*')) ? QString() : gsname;
    if (!Import(*this).fileForStore(FName, sf, aslink, true))
        return 0;
    return insertOrUpdateRec(pid, sf.title, sf.gs, sf.b, sf.n, sf.crc, sf.zed, sf.attr);
}

qint32 ctreebook::updateFile(qint32 id, qint32 pid, const QString& FName, const QString& gsname, bool onlynr,
                             bool aslink)
{
    if (!m_tables.isOpen() || m_media.entryOfFile(FName) != 0)
        return 0;
    Import::StoredFile sf;
    sf.gs = gsname;
    if (!Import(*this).fileForStore(FName, sf, aslink, false))
        return 0;
    if (QString why; !m_media.giveHeadBack(id, &why))
        return fail(QStringLiteral("导入 "), why);
    return updateRec(id, pid, onlynr ? QString() : sf.title, sf.gs, sf.b, sf.n, sf.crc, sf.zed, sf.attr);
}

qint32 ctreebook::insertText(qint32 pid, const QString& bt, const QString& txtstr, qint32 attrs)
{
    if (!m_tables.isOpen() || txtstr.isEmpty())
        return 0;
    QByteArray b = coffrel::toGB(txtstr);
    const qint32 n = qint32(b.size());
    qint32 crc = 0;
    bool zed = false;
    const QString gs = QStringLiteral("txt");
    if (!Import(*this).encodeForStore(b, n, gs, crc, zed))
        return 0;
    return insertRec(pid, cleanFileTitle(bt), gs, b, n, crc, zed, attrs == 0 ? 0x20 : attrs);
}

// Bytes handed in for storing: cut to n, a "txt" in UTF-16 or UTF-8 turned into the stored code page (n follows),
// then encoded for the library.
bool ctreebook::Import::prepareBinData(QByteArray& b, qint32& n, const QString& gs, qint32& crc, bool& zed)
{
    b.truncate(n);
    if (gs == QLatin1String("txt")) {
        if (cb.fp()->binIsUnicode(b))
            cb.fp()->unicode2ANSI(b);
        else if (cb.fp()->binIsUTF8(b))
            cb.fp()->UTF82ANSI(b);
        n = qint32(b.size());
    }
    return encodeForStore(b, n, gs, crc, zed);
}

bool ctreebook::Import::takeBinData(QByteArray& b, qint32& n, const QString& gsname, BinData& d)
{
    if (!cb.m_tables.isOpen() || n <= 0 || n > b.size())
        return false;
    d.gs = gsname.trimmed().toLower();
    return prepareBinData(b, n, d.gs, d.crc, d.zed);
}

qint32 ctreebook::insertBinData(qint32 pid, const QString& bt, QByteArray& b, qint32& n, const QString& gsname)
{
    Import::BinData d;
    if (!Import(*this).takeBinData(b, n, gsname, d))
        return 0;
    return insertRec(pid, cleanFileTitle(bt), d.gs, b, n, d.crc, d.zed, 0x20);
}

qint32 ctreebook::updateBinData(qint32 id, qint32 pid, QByteArray& b, qint32& n, const QString& gsname)
{
    Import::BinData d;
    if (!Import(*this).takeBinData(b, n, gsname, d))
        return 0;
    if (QString why; !m_media.giveHeadBack(id, &why))
        return fail(QStringLiteral("导入 "), why);
    return updateRec(id, pid, QString(), d.gs, b, n, d.crc, d.zed, 0x20);
}

qint32 ctreebook::insertOrUpdateBin(qint32 pid, const QString& bt, QByteArray& b, qint32& n, const QString& gs,
                                    qint32 attr)
{
    if (!m_tables.isOpen() || n <= 0 || n > b.size())
        return 0;
    qint32 crc = 0;
    bool zed = false;
    if (!Import(*this).encodeForStore(b, n, gs, crc, zed))
        return 0;
    return insertOrUpdateRec(pid, bt, gs, b, n, crc, zed, attr);
}

bool ctreebook::LXexist(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id);
}

bool ctreebook::NRexist(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) && m_tables.seekNr(id);
}

// Adds a tree row of size 0 (a folder or an entry still without content), title cut to the title size.
bool ctreebook::Import::addEmptyTreeRow(qint32 id, const QString& bt, qint32 pid, qint32 attr, bool isPath)
{
    const bool ok = m_tables.tree()->addNew() && m_tables.tree()->setValue(F::id, id) &&
                    m_tables.tree()->setValue(F::bt, bt.left(m_tables.titleSize())) &&
                    m_tables.tree()->setValue(F::attr, attr) && m_tables.tree()->setValue(F::path, isPath) &&
                    m_tables.tree()->setValue(F::pid, pid) && m_tables.tree()->setValue(F::size, 0) &&
                    m_tables.tree()->update();
    if (!ok)
        m_tables.tree()->cancelUpdate();
    return ok;
}

qint32 ctreebook::Import::addEmptyEntry(const QString& bt, qint32 pid, qint32 attr, bool isPath,
                                        const std::function<bool(qint32)>& more)
{
    coffrel::dao::Transaction tx(m_tables.db());
    const qint32 id = tx.ok() ? m_tables.newId() : 0;
    if (id == 0 || !addEmptyTreeRow(id, bt, pid, attr, isPath) || (more && !more(id)) || !tx.commit())
        return 0;
    m_tables.setLastId(id);
    return id;
}

qint32 ctreebook::insertPathBT(const QString& bt, qint32 pid, qint32 attr)
{
    if (!m_tables.isOpen() || !m_tables.db() || closed(pid, QStringLiteral("insertPathBT")))
        return 0;
    const qint32 found = findPidPath(pid, bt);
    if (found)
        return found;
    return Import(*this).addEmptyEntry(bt, pid, attr == 0 ? 16 : attr, true);
}

qint32 ctreebook::insertNRBT(const QString& bt, qint32 pid, const QString& gs, qint32 attr)
{
    if (!m_tables.isOpen() || !m_tables.db() || closed(pid, QStringLiteral("insertNRBT")))
        return 0;
    const qint32 found = findPidBT(pid, bt, gs);
    if (found)
        return found;
    // Its content row holds only the format.
    return Import(*this).addEmptyEntry(bt, pid, attr == 0 ? 32 : attr, false, [&](qint32 id) {
        if (!m_tables.nr()->setIndex(F::primaryKey) || !m_tables.nr()->seek(QStringLiteral("="), id))
            return false;
        const bool ok = (m_tables.nr()->noMatch() ? m_tables.nr()->addNew() && m_tables.nr()->setValue(F::id, id)
                                                  : m_tables.nr()->edit()) &&
                        m_tables.nr()->setValue(F::gs, gs.left(6)) && m_tables.nr()->update();
        if (!ok)
            m_tables.nr()->cancelUpdate();
        return ok;
    });
}

qint32 ctreebook::insertPath(const QString& path, qint32 pid)
{
    if (!m_tables.isOpen())
        return 0;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qint32 cur = pid;
    for (const QString& part : p.split(QLatin1Char('/'))) {
        if (part.trimmed().isEmpty())
            continue;
        cur = insertPathBT(part, cur, 0);
        if (cur == 0)
            return 0;
    }
    return cur;
}

bool ctreebook::renamePathBT(qint32 id, const QString& bt)
{
    if (closed(id, QStringLiteral("renamePathBT")) || !m_tables.seekTree(id))
        return false;
    return setCurrentField(m_tables.tree(), F::bt, bt.left(m_tables.titleSize()));
}

// A folder walk of an import: the folder it started at and the folders entered (device and inode), so a
// symbolic link never leads the walk in a circle or out of the tree; and the one thread that encodes its files.
struct ctreebook::Import::ImportWalk {
    QString root;  // canonical, ends with "/"
    QSet<QPair<quint64, quint64>> entered;
    QThreadPool worker;
    QElapsedTimer turned;  // when events last ran between the files
    qint32 done = 0, total = 0;  // the files imported (or failed) so far, and in all the folders listed
    bool stopped = false;        // the progress answered false, or a commit failed
    quint64 serial = 0;          // the library opened when the walk began
    QStringList gathered;        // the files written since the last commit
    // Told of each file imported once it is in the library for good: when its writes are committed (a process
    // killed before keeps nothing it was told of).
    std::function<void(const QString&)> stored;
    qint32 lost = 0;  // files counted as imported whose commit failed
    // What the walk read of the library, kept while nobody else writes (readLibrary): its encode type and
    // whether any entry keeps its file outside; read inside the gathered transaction `markSerial` when the
    // connection had written `markChanges` rows.
    quint64 markSerial = 0;
    qint64 markChanges = -1;
    qint32 encodeType = 0;
    bool anyMedia = true;

    ImportWalk(const QString& dir, quint64 openSerial) : serial(openSerial)
    {
        root = QFileInfo(dir).canonicalFilePath();
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        worker.setMaxThreadCount(1);
    }
    // False for a folder met before (or one that cannot be looked at).
    bool enter(const QString& dir)
    {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
            return false;
        const QPair<quint64, quint64> key{quint64(st.st_dev), quint64(st.st_ino)};
        if (entered.contains(key))
            return false;
        entered.insert(key);
        return true;
    }
    // A symbolic link whose target lies outside the tree (or nowhere): it is stored as a link, never as what
    // it points to.
    bool leaves(const QString& file) const
    {
        const QFileInfo fi(file);
        if (!fi.isSymLink())
            return false;
        const QString target = fi.canonicalFilePath();
        return target.isEmpty() || !target.startsWith(root);
    }
};

// One disk folder of an import and the folders below it, as listed before the import writes.
struct ctreebook::Import::ImportFolder {
    QString dir;  // without a trailing "/"
    QStringList files;
    qint32 nf = 0;  // files 1..nf of the listing
    std::vector<ImportFolder> subs;
};

qint32 ctreebook::insertOrUpdateDirs(const QString& path, const QString& gs, qint32 pid, bool aslink)
{
    // Events run between the files: a second import started from one of them is refused.
    if (!m_tables.isOpen() || m_importBusy || closed(pid, QStringLiteral("insertOrUpdateDirs")))
        return 0;
    m_importBusy = true;
    Import steps(*this);
    Import::ImportWalk walk(path, m_tables.openSerial());
    walk.stored = [this](const QString& file) { raiseShowMsg(QStringLiteral("正在导入文件: ") + file); };
    Import::ImportFolder plan;
    qint32 n = 0;
    if (steps.planDir(path, gs, walk, plan)) {
        RarerCheckpoints checkpoints(m_tables);
        n = steps.importDir(plan, gs, pid, aslink, walk);
        steps.commitWrites(walk);
    }
    m_importBusy = false;
    return n - walk.lost;
}

bool ctreebook::Import::planDir(const QString& path, const QString& gs, ImportWalk& walk, ImportFolder& plan)
{
    QString dir = path;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QFileInfo di(dir);
    if (!di.isDir() || !walk.enter(dir))
        return false;
    clsFilePath* f = cb.fp();
    plan.dir = dir;
    plan.nf = f->getAllFnameInPath(dir, gs, plan.files, true);
    sortListing(f, plan.files, plan.nf);
    walk.total += qMax<qint32>(0, qMin<qint32>(plan.nf, qint32(plan.files.size()) - 1));
    QStringList subs;
    const qint32 ns = f->getAllPathInPath(dir, subs, true);
    for (qint32 i = 1; i <= ns && i < subs.size(); ++i) {
        // Links to folders are not followed: they lead out of the tree or round in a circle.
        if (QFileInfo(subs.at(i)).isSymLink())
            continue;
        ImportFolder sub;
        if (planDir(subs.at(i), gs, walk, sub))
            plan.subs.push_back(std::move(sub));
    }
    return true;
}

bool ctreebook::loadFromFileLX(qint32 pid, const QString& pathx, const QString& gsname)
{
    // Events run between the files: a second import started from one of them is refused.
    if (!m_tables.isOpen() || m_importBusy || !m_tables.isFolder(pid) || closed(pid, QStringLiteral("loadFromFileLX")))
        return false;
    QString dir = pathx;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (!QFileInfo(dir).isDir())
        return false;
    clsFilePath* f = fp();
    QStringList files;
    const qint32 nf = f->getAllFnameInPath(dir, gsname.isEmpty() ? QStringLiteral("*") : gsname, files, true);
    f->sortfnamesByStr(files, nf);
    m_importBusy = true;
    Import::ImportWalk walk(dir, m_tables.openSerial());
    RarerCheckpoints checkpoints(m_tables);
    Import steps(*this);
    steps.importFiles(pid, files, nf, QString(), false, walk, [this](const QString& file, qint32 id) {
        if (id == 0)
            fail(QStringLiteral("导入文件失败: "), file);
    });
    steps.commitWrites(walk);
    m_importBusy = false;
    return false;
}

// One file of a folder import: read and made ready on the program's thread (the file utility object and every
// message stay there), its plain bytes encoded on the import's worker, written on the program's thread. What it
// was prepared with is kept, so a change in between (a media lock, the encode type, the compression flags)
// sends the file the serial way instead.
struct ctreebook::Import::ImportItem {
    QString file;
    bool asLink = false;
    bool media = false;     // a kept-outside media file of this library when it was prepared
    bool prepared = false;  // its bytes are read and ready to encode
    qint32 type = 0;        // the encode type and key it is encoded with
    quint32 key = 0;
    bool wantZed = false;  // the format's compression flag
    StoredFile sf;
    std::future<bool> encoded;
    bool encodedHere = false;  // encoded on the program's thread, not handed to the worker
    int dirFd = -1;            // its folder's descriptor while the folder's files are imported

    // A file handed to the worker is always waited for: its buffer is the worker's until then.
    ~ImportItem() { settle(); }
    bool settle() { return encoded.valid() ? encoded.get() : encodedHere; }
};

void ctreebook::Import::prepareImport(ImportItem& item, const QString& gs, const struct stat* looked, ImportWalk& walk)
{
    item.media = mediaEntry(walk, item.file) != 0;
    if (item.media)
        return;
    item.sf.gs = gs.contains(QLatin1Char('*')) ? QString() : gs;
    if (!looked || item.asLink ||
        !prepareLooked(item.file, *looked, item.dirFd, item.sf.gs, item.sf.title, item.sf.attr, item.sf.b,
                       item.prepared))
        item.prepared = prepareFile(item.file, item.sf.gs, item.sf.title, item.sf.attr, item.sf.b, item.asLink, true);
    if (!item.prepared)
        return;
    item.sf.n = qint32(item.sf.b.size());
    item.wantZed = isTypeCompressed(item.sf.gs);
    item.type = walk.encodeType;
    item.key = m_codec.key();
}

void ctreebook::Import::importFiles(qint32 pid, const QStringList& files, qint32 nf, const QString& gs, bool aslink,
                                    ImportWalk& walk, const std::function<void(const QString&, qint32)>& done)
{
    FolderTitles titles;
    titles.pid = pid;
    importFilesIn(titles, files, nf, gs, aslink, walk, done);
}

void ctreebook::Import::importFilesIn(FolderTitles& titles, const QStringList& files, qint32 nf, const QString& gs,
                                      bool aslink, ImportWalk& walk,
                                      const std::function<void(const QString&, qint32)>& done)
{
    const qint32 pid = titles.pid;
    const qint32 last = qMin<qint32>(nf, qint32(files.size()) - 1);
    // The listing's folder, open: each file is looked at and opened by its name there rather than by a walk of
    // its whole path (two walks a file: 2 ms of a 52 ms import of 2,000 files of 100 bytes, load 20).
    const QString folder = last >= 1 ? files.at(1).left(files.at(1).lastIndexOf(QLatin1Char('/')) + 1) : QString();
    const int dirFd =
        folder.isEmpty() ? -1 : ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto closeFolder = qScopeGuard([dirFd] {
        if (dirFd >= 0)
            ::close(dirFd);
    });
    auto inFolder = [&](const QString& file) {
        return dirFd >= 0 && file.size() > folder.size() && file.startsWith(folder) &&
               file.indexOf(QLatin1Char('/'), folder.size()) < 0;
    };
    // One look at each file (lstat): whether it is a link, its size, kind, permissions.
    auto lookAt = [&](qint32 i, struct stat& st) {
        const QString& file = files.at(i);
        return inFolder(file) ? ::fstatat(dirFd, QFile::encodeName(file.mid(folder.size())).constData(), &st,
                                          AT_SYMLINK_NOFOLLOW) == 0
                              : ::lstat(QFile::encodeName(file).constData(), &st) == 0;
    };
    auto prepare = [&](qint32 i, const struct stat* known) {
        auto item = std::make_unique<ImportItem>();
        item->file = files.at(i);
        struct stat st;
        const bool looked = known ? (st = *known, true) : lookAt(i, st);
        item->asLink = aslink || (looked && S_ISLNK(st.st_mode) && walk.leaves(item->file));
        item->dirFd = inFolder(item->file) ? dirFd : -1;
        prepareImport(*item, gs, looked && !S_ISLNK(st.st_mode) ? &st : nullptr, walk);
        return item;
    };
    auto send = [&](ImportItem& item) {
        if (!item.prepared)
            return;
        // The pure work only: CRC, compression and scramble of bytes already in memory.
        StoredFile* sf = &item.sf;
        const qint32 type = item.type;
        const quint32 key = item.key;
        sf->zed = item.wantZed;
        auto encode = [sf, type, key] {
            bool ok = sf->n > 0 && !sf->b.isEmpty();
            if (ok) {
                if (sf->b.size() > sf->n)
                    sf->b.truncate(sf->n);
                sf->crc = getCRC32(sf->b);
                ok = coffrel::encodeContent(sf->b, sf->n, sf->zed, type, key);
            }
            return ok;
        };
        if (!item.wantZed && sf->n <= kEncodeHereBytes) {
            item.encodedHere = encode();
            return;
        }
        auto promise = std::make_shared<std::promise<bool>>();
        item.encoded = promise->get_future();
        walk.worker.start([encode, promise] { promise->set_value(encode()); });
    };
    // The files on their way in, in order: the worker encodes them one after the other while this thread writes
    // the one before and reads the one after.
    std::deque<std::unique_ptr<ImportItem>> ahead;
    auto readAhead = [&](qint32 i, const struct stat* known = nullptr) {
        ahead.push_back(prepare(i, known));
        send(*ahead.back());
    };
    // A large file is read only when its turn to be encoded comes: no more than two of them are held at once.
    auto readAheadWhenSmall = [&](qint32 i) {
        struct stat st;
        if (!lookAt(i, st)) {
            readAhead(i);
            return;
        }
        const qint64 size = S_ISLNK(st.st_mode) ? QFileInfo(files.at(i)).size() : qint64(st.st_size);
        if (size <= kReadAheadBytes)
            readAhead(i, &st);
    };
    if (1 <= last)
        readAhead(1);
    if (2 <= last)
        readAheadWhenSmall(2);
    for (qint32 i = 1; i <= last; ++i) {
        if (!m_tables.isOpen() || walk.stopped)
            return;
        if (ahead.empty())
            readAhead(i);
        std::unique_ptr<ImportItem> cur = std::move(ahead.front());
        ahead.pop_front();
        const bool encoded = cur->settle();
        if (ahead.empty() && i + 1 <= last)
            readAhead(i + 1);
        qint32 id = 0;
        const bool same = (mediaEntry(walk, cur->file) != 0) == cur->media &&
                          (!cur->prepared || (walk.encodeType == cur->type && m_codec.key() == cur->key &&
                                              isTypeCompressed(cur->sf.gs) == cur->wantZed));
        gatherWrites(walk);
        if (!same)
            id = cb.insertOrUpdateFile(pid, cur->file, gs, cur->asLink);
        else if (cur->prepared && encoded && m_tables.isOpen())
            id = insertOrUpdateIn(titles, cur->sf);
        ownWrite(walk);
        if (id != 0 && m_tables.db() && m_tables.db()->gathered())
            walk.gathered << cur->file;
        else if (id != 0 && walk.stored)
            walk.stored(cur->file);
        done(cur->file, id);
        letEventsRun(walk);
        if (i + 2 <= last && ahead.size() == 1)
            readAheadWhenSmall(i + 2);
    }
}

void ctreebook::Import::gatherWrites(ImportWalk& walk)
{
    coffrel::dao::Database* db = m_tables.openSerial() == walk.serial ? m_tables.db() : nullptr;
    if (db && !db->gathered() && db->transactionDepth() == 0)
        db->beginGathered();
}

void ctreebook::Import::commitWrites(ImportWalk& walk)
{
    // A library closed meanwhile committed them itself.
    coffrel::dao::Database* db = m_tables.isOpen() && m_tables.openSerial() == walk.serial ? m_tables.db() : nullptr;
    const QStringList files = std::exchange(walk.gathered, {});
    if (db && !db->commitGathered()) {
        const QString why = db->lastError();
        for (const QString& file : files)
            cb.fail(QStringLiteral("导入文件失败: "), file);
        walk.lost += qint32(files.size());
        walk.stopped = true;
        cb.fail(QStringLiteral("导入 "), why);
    } else if (db && walk.stored) {
        for (const QString& file : files)
            walk.stored(file);
    }
}

void ctreebook::Import::readLibrary(ImportWalk& walk)
{
    coffrel::dao::Database* db = m_tables.db();
    if (quietSince(db, walk.markSerial, walk.markChanges))
        return;
    walk.encodeType = m_codec.encodeType();
    walk.anyMedia = m_media.anyKeptOutside();
    walk.markSerial = db && db->gathered() ? db->gatheredSerial() : 0;
    walk.markChanges = db && db->gathered() ? db->totalChanges() : -1;
}

void ctreebook::Import::ownWrite(ImportWalk& walk)
{
    const coffrel::dao::Database* db = m_tables.db();
    if (db && db->gathered() && db->gatheredSerial() == walk.markSerial && walk.markChanges >= 0)
        walk.markChanges = db->totalChanges();
}

qint32 ctreebook::Import::mediaEntry(ImportWalk& walk, const QString& file)
{
    readLibrary(walk);
    return walk.anyMedia ? m_media.entryOfFile(file) : 0;
}

void ctreebook::Import::letEventsRun(ImportWalk& walk)
{
    if (walk.turned.isValid() && walk.turned.elapsed() < 16)
        return;
    commitWrites(walk);
    QCoreApplication::processEvents();
    walk.turned.start();
}

qint32 ctreebook::Import::importDir(const ImportFolder& plan, const QString& gs, qint32 pid, bool aslink,
                                    ImportWalk& walk, FolderTitles* parent)
{
    if (!m_tables.isOpen() || walk.stopped)
        return 0;
    const QString& dir = plan.dir;
    clsFilePath* f = cb.fp();
    const QString title = f->GetFileName(dir);
    const qint32 attr = (f->getFileAttr(dir) & kFileBits) | 0x10;
    // The top folder's category looked up inside the import's writes and among its parent's titles read in one
    // query: a walk over the rows of a large folder, outside a transaction, took the read lock again for each
    // row (2.5 ms of a 56 ms import of 2,000 small files into the root of a 100,000-entry library, load 15).
    gatherWrites(walk);
    FolderTitles above;
    above.pid = pid;
    const qint32 folder = insertPathIn(parent ? *parent : above, title.isEmpty() ? dir : title, attr);
    if (folder == 0)
        return 0;
    qint32 count = 0;
    FolderTitles titles;
    titles.pid = folder;
    importFilesIn(titles, plan.files, plan.nf, gs, aslink, walk, [&](const QString& file, qint32 id) {
        // Only a file that is in the library is counted as imported (and shown once its write is committed).
        if (id != 0) {
            ++count;
        } else {
            cb.fail(QStringLiteral("导入文件失败: "), file);
        }
        ++walk.done;
        if (cb.importProgress && !cb.importProgress(walk.done, walk.total))
            walk.stopped = true;
    });
    if (!m_tables.isOpen())
        return count;
    // The listing holds regular files only: FIFOs, sockets and devices of the folder are named, never read.
    const QFileInfoList others =
        coffrel::fileops::mayHoldOtherKinds(dir)
            ? QDir(dir).entryInfoList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            : QFileInfoList();
    for (const QFileInfo& special : others) {
        const QString kind = coffrel::fileops::notRegularKind(special.filePath());
        if (!kind.isEmpty() && !special.isDir())
            cb.fail(QStringLiteral("导入 "),
                    special.filePath() + QStringLiteral(" 不是普通文件 (") + kind + QStringLiteral("), 已跳过"));
    }
    for (const ImportFolder& sub : plan.subs) {
        if (!m_tables.isOpen() || walk.stopped)
            break;
        count += importDir(sub, gs, folder, aslink, walk, &titles);
        letEventsRun(walk);
    }
    qint32 p = pid;
    emit cb.updateParent(p);
    cb.m_msg.clear();
    return count;
}
