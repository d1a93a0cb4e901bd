// Media files kept outside the library: locking, restoring, and the checks that only a file this user's own
// import locked on this machine is ever written.
#include "library/MediaLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "common/Random.h"
#include "library/ContentCodec.h"
#include "library/LibraryFields.h"
#include "library/LibraryTables.h"
#include "library/MediaLockRecord.h"

namespace F = coffrel::fields;

namespace coffrel::library {

namespace {
// Locking overwrites at most this much of a file's start, and less for a shorter one: a file of
// 100 bytes has all 100 replaced. Bytes beyond it stay as they are.
constexpr qint64 kHeadSize = 4096;

QString notOurs(const QString& path)
{
    return QStringLiteral("不是本机导入锁定的媒体文件，拒绝写入: ") + path;
}
QString changed(const QString& path)
{
    return QStringLiteral("媒体文件已被改动，拒绝写入: ") + path;
}

// A byte 0, then random bytes.
QByteArray lockBlock(qint64 n)
{
    // n must be at least 1, because the first byte is set without a check; both callers test the
    // length beforehand.
    QByteArray b(n, Qt::Uninitialized);
    b[0] = 0;
    for (qint64 i = 1; i < n; ++i)
        b[i] = char(coffrel::appRandom().generate() & 0xFF);
    return b;
}

// One open media file, checked against its record.
class OpenMedia {
public:
    ~OpenMedia()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Opens path for writing; the identity of what was opened (device, inode, regular file).
    bool open(const QString& path, QString* why)
    {
        // O_NONBLOCK and O_NOCTTY matter when the path names a device or pipe instead of a plain
        // file. The fstat goes to the descriptor, so the identity checked belongs to the same file
        // that head and writeHead reach, even if the path is replaced meanwhile.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0 || ::fstat(m_fd, &m_st) != 0 || !S_ISREG(m_st.st_mode)) {
            if (why)
                *why = QStringLiteral("无法打开媒体文件: ") + path;
            return false;
        }
        return true;
    }
    // Size belongs to the identity because locking and restoring only overwrite bytes within the
    // file. The record therefore stays valid across both, while a replaced, lengthened or
    // shortened file no longer matches.
    bool sameAs(const MediaLockEntry& e) const
    {
        return quint64(m_st.st_dev) == e.dev && quint64(m_st.st_ino) == e.ino && qint64(m_st.st_size) == e.size;
    }
    qint64 size() const { return qint64(m_st.st_size); }
    quint64 dev() const { return quint64(m_st.st_dev); }
    quint64 ino() const { return quint64(m_st.st_ino); }
    QByteArray head(qint64 n) const
    {
        QByteArray b(n, Qt::Uninitialized);
        const ssize_t got = ::pread(m_fd, b.data(), size_t(n), 0);
        // A short read counts as a failure and gives an empty array, so a partial head is never
        // compared or hashed.
        if (got != ssize_t(n))
            return {};
        return b;
    }
    bool writeHead(const QByteArray& b) const
    {
        return ::pwrite(m_fd, b.constData(), size_t(b.size()), 0) == ssize_t(b.size()) && ::fsync(m_fd) == 0;
    }

private:
    int m_fd = -1;
    struct stat m_st {};
};
}  // namespace

// Gives a path only for an entry, not a folder, that carries the 0x400 mark and has a row in the
// file table. Moves the tree cursor, and the file cursor once the mark is confirmed.
QString MediaLock::mediaPath(qint32 id)
{
    if (id == 0 || !m_tables.seekTree(id) || (m_tables.tree()->value(F::attr).toInt() & 0x400) == 0 ||
        m_tables.tree()->value(F::path).toBool())
        return QString();
    return m_tables.seekFile(id) ? fieldText(m_tables.file()->value(F::fileName)) : QString();
}

bool MediaLock::isLockedFile(const QString& path)
{
    const auto rec = MediaLockRecord::find(path);
    if (!rec)
        return false;
    OpenMedia f;
    if (!f.open(path, nullptr) || !f.sameAs(*rec))
        return false;
    // The record alone proves nothing about the present state, since a restored file keeps its
    // record. Only the hash of the head tells a locked file from a restored one.
    return MediaLockRecord::hashOf(f.head(qMin(kHeadSize, f.size()))) == rec->lockHash;
}

// The old head is not saved here. Restoring takes it from the content row of the entry, so that
// row has to hold it by then.
bool MediaLock::lockImported(qint32 id, const QString& path, QString* why)
{
    if (id == 0 || path.isEmpty())
        return false;
    OpenMedia f;
    if (!f.open(path, why))
        return false;
    const qint64 n = qMin(kHeadSize, f.size());
    // A block of one byte would be just the fixed 0, with nothing random in it to recognise.
    if (n < 2)
        return false;
    if (const auto rec = MediaLockRecord::find(path);
        rec && f.sameAs(*rec) && MediaLockRecord::hashOf(f.head(n)) == rec->lockHash) {
        if (why)
            *why = QStringLiteral("媒体文件已被锁定: ") + path;
        return false;  // its head is a lock block already
    }
    const QByteArray block = lockBlock(n);
    // The record comes first: a file locked without it could never be given back.
    MediaLockEntry e{path, f.size(), f.dev(), f.ino(), MediaLockRecord::hashOf(block)};
    if (!MediaLockRecord::put(e)) {
        if (why)
            *why = QStringLiteral("无法写入媒体锁定记录: ") + MediaLockRecord::fileName();
        return false;
    }
    if (!f.writeHead(block)) {
        MediaLockRecord::remove(path);
        if (why)
            *why = QStringLiteral("无法写入媒体文件: ") + path;
        return false;
    }
    return true;
}

// Locks a file again after a restore. Unlike lockImported it needs an existing record and the
// entry's stored content, so that it overwrites only a head it can account for.
bool MediaLock::lock(qint32 id, QString* why)
{
    if (id == 0 || !m_tables.isOpen() || !m_tables.tree() || !m_tables.file())
        return false;
    const QString path = mediaPath(id);
    if (path.isEmpty())
        return false;
    const auto rec = MediaLockRecord::find(path);
    if (!rec) {
        if (why)
            *why = notOurs(path);
        return false;
    }
    OpenMedia f;
    if (!f.open(path, why))
        return false;
    QByteArray stored;
    const qint64 n = qMin(kHeadSize, f.size());
    if (!f.sameAs(*rec) || n <= 0 || !m_codec.readPlain(id, stored)) {
        if (why)
            *why = changed(path);
        return false;
    }
    // Only a file whose head is its own (restored) or our last lock block is written.
    const QByteArray disk = f.head(n);
    // Two heads are accepted: the first n bytes of the stored content, or bytes that hash to the
    // recorded lock. Anything else was written by someone else and would be lost.
    if (disk != stored.left(n) && MediaLockRecord::hashOf(disk) != rec->lockHash) {
        if (why)
            *why = changed(path);
        return false;
    }
    const QByteArray block = lockBlock(n);
    MediaLockEntry e = *rec;
    e.lockHash = MediaLockRecord::hashOf(block);
    // The new hash is recorded before the file is touched, and a failed put skips the write. On
    // failure the previous record is put back.
    if (!MediaLockRecord::put(e) || !f.writeHead(block)) {
        MediaLockRecord::put(*rec);
        if (why)
            *why = QStringLiteral("无法写入媒体文件: ") + path;
        return false;
    }
    return true;
}

// Puts the stored content back over the lock block. Nothing means no such file or a head already
// restored, Refused means the file could not be matched to its record and content, and Failed
// means it could not be opened or written.
MediaLock::Outcome MediaLock::writeHead(qint32 id, QString* why)
{
    const QString path = mediaPath(id);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return Outcome::Nothing;
    const auto rec = MediaLockRecord::find(path);
    if (!rec) {
        if (why)
            *why = notOurs(path);
        return Outcome::Refused;
    }
    OpenMedia f;
    if (!f.open(path, why))
        return Outcome::Failed;
    QByteArray stored;
    // Content longer than the file would lengthen it when written, and the size in the record
    // would then no longer match.
    if (!f.sameAs(*rec) || !m_codec.readPlain(id, stored) || stored.size() > f.size()) {
        if (why)
            *why = changed(path);
        return Outcome::Refused;
    }
    const QByteArray disk = f.head(stored.size());
    if (disk == stored)
        return Outcome::Nothing;  // restored already
    // The hash was taken over the whole lock block, so it matches only when the stored content is
    // as long as that block: 4096 bytes, or the file's size if smaller.
    if (MediaLockRecord::hashOf(disk) != rec->lockHash) {
        if (why)
            *why = changed(path);
        return Outcome::Refused;
    }
    if (!f.writeHead(stored)) {
        if (why)
            *why = QStringLiteral("无法写入媒体文件: ") + path;
        return Outcome::Failed;
    }
    // The record is left in place, which is what lets lock accept the file again later.
    return Outcome::Written;
}

void MediaLock::relockQueued()
{
    const QList<qint32> queue = m_queue;
    m_queue.clear();
    for (qint32 id : queue)
        if (id != 0)
            lock(id);
}

// Looks for the name both as given and made absolute, because the table may hold either form.
// Gives 0 when no marked entry has it.
qint32 MediaLock::entryOfFile(const QString& FName)
{
    if (!m_tables.isOpen() || !m_tables.fileOK() || !m_tables.file() || !m_tables.db() || FName.isEmpty())
        return 0;
    const QString abs = QFileInfo(FName).absoluteFilePath();
    auto q =
        m_tables.db()->openQuery(QStringLiteral("SELECT f.id FROM \"%1\" f JOIN \"%2\" t ON t.id = f.id "
                                                "WHERE (f.fileName = ?1 OR f.fileName = ?2) AND (t.attr & 1024) <> 0")
                                     .arg(m_tables.file()->name(), m_tables.tree()->name()),
                                 {abs, FName});
    if (!q || !q->next())
        return 0;
    return q->value(0).toInt();
}

// With no library or file table open the answer is false, but a query that fails answers true.
bool MediaLock::anyKeptOutside()
{
    if (!m_tables.isOpen() || !m_tables.fileOK() || !m_tables.file() || !m_tables.db())
        return false;
    auto q = m_tables.db()->openQuery(
        // The file table first (CROSS JOIN keeps the order): it is small, the tree may be large.
        QStringLiteral(
            "SELECT EXISTS(SELECT 1 FROM \"%1\" f CROSS JOIN \"%2\" t ON t.id = f.id WHERE (t.attr & 1024) <> 0)")
            .arg(m_tables.file()->name(), m_tables.tree()->name()));
    // Unknown counts as some: every file is then looked up.
    return !q || !q->next() || q->value(0).toInt() != 0;
}

// Reads the name from the file row alone, without the tree checks mediaPath makes, so it also
// answers for an entry lacking the 0x400 mark.
QString MediaLock::fileName(qint32 id)
{
    if (!m_tables.seekFile(id))
        return QString();
    const QVariant v = m_tables.file()->value(F::fileName);
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString MediaLock::restore(qint32 id, bool noAgain, QString* why)
{
    // Files queued by earlier restores are locked again before this one is opened up. If id itself
    // is in the queue, it is locked first and then restored. With noAgain the file stays out of
    // the queue and remains restored.
    relockQueued();
    const Outcome o = writeHead(id, why);
    if (o != Outcome::Written && o != Outcome::Nothing)
        return QString();
    const QString path = mediaPath(id);
    // Nothing written and nothing of ours there: no restored file to hand out.
    if (o == Outcome::Nothing && (path.isEmpty() || !QFileInfo::exists(path) || !MediaLockRecord::find(path)))
        return QString();
    if (!noAgain)
        queue(id);
    return path;
}

qint32 MediaLock::fileSize(qint32 id)
{
    if (!m_tables.seekFile(id))
        return 0;
    // A stored size other than 0 is returned without looking at the disk; 0 means not known yet.
    // The size then found is capped to fit the field, so a file of 3 GB reads as 2147483647, and
    // is stored for the next call.
    qint32 sz = m_tables.file()->value(F::size).toInt();
    if (sz != 0)
        return sz;
    QFileInfo fi(fieldText(m_tables.file()->value(F::fileName)));
    if (!fi.exists() || !fi.isFile())
        return 0;
    sz = qint32(qMin<qint64>(fi.size(), 0x7FFFFFFF));
    if (m_tables.file()->edit() && m_tables.file()->setValue(F::size, sz))
        m_tables.file()->update();
    else
        m_tables.file()->cancelUpdate();
    return sz;
}

// Drops the record without restoring the head, after which writeHead refuses the file. A head that
// is wanted back must be returned first, and the entry's tree and file rows must still exist for
// the path to be found.
void MediaLock::forget(qint32 id)
{
    const QString path = mediaPath(id);
    if (!path.isEmpty() && MediaLockRecord::find(path))
        MediaLockRecord::remove(path);
}

bool MediaLock::giveHeadBack(qint32 id, QString* why)
{
    // Leaving the queue first keeps the next restore from locking the file again after its head is
    // back.
    m_queue.removeAll(id);
    QString reason;
    const Outcome o = writeHead(id, &reason);
    if (o == Outcome::Failed) {
        if (why)
            *why = reason;
        return false;
    }
    return true;  // given back, already whole, or nothing of ours to give back
}

}  // namespace coffrel::library
