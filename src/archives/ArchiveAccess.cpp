#include "archives/ArchiveAccess.h"

#include <zlib.h>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <vector>

#include "archives/ArchiveHeaders.h"
#include "common/TextCodec.h"
#include "ui/ArchiveExtract.h"

namespace coffrel::archives {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
// The block a zip of one file is listed in. Listing, libarchive reads each entry's local header and seeks past
// its data; from a file it opens itself it reads 64 KB at least each time, which copies most of the archive:
// libarchive alone lists the 10,000 entries of 35 KB each of bench_archive_zip in 107 ms so, in 85 ms through
// blocks of 4 KB.
constexpr size_t kListBlock = 4 * 1024;

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadPtr = std::unique_ptr<archive, ReadFree>;
using WritePtr = std::unique_ptr<archive, WriteFree>;

// libarchive converts names to the character type of the process: it must be UTF-8 for names of every script.
void ensureUtf8Ctype()
{
    static const bool once = [] {
        const char* cs = nl_langinfo(CODESET);
        if (!cs || std::strcmp(cs, "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        return true;
    }();
    Q_UNUSED(once);
}

// The password round of one walk: stored passwords first (libarchive tries them), then the owner's answers
// until one is accepted or the owner stops.
struct PassState {
    const ArchiveAsk* ask = nullptr;
    QByteArray current;
    int asked = 0;
    bool refused = false;
};

const char* passwordCallback(archive*, void* data)
{
    auto* st = static_cast<PassState*>(data);
    if (st->refused || !st->ask || !st->ask->password) {
        st->refused = true;
        return nullptr;
    }
    const std::optional<QString> answer = st->ask->password(st->asked > 0);
    ++st->asked;
    if (!answer || answer->trimmed().isEmpty()) {
        st->refused = true;
        return nullptr;
    }
    st->current = toGB(answer->trimmed()).left(255);
    return st->current.constData();
}

QString errorText(archive* a)
{
    const char* e = archive_error_string(a);
    return e ? QString::fromUtf8(e) : QStringLiteral("未知错误。");
}

}  // namespace

QString rarReasonText(const QString& library, int err)
{
    const QString t = library.toLower();
    auto has = [&](const char* word) { return t.contains(QLatin1String(word)); };
    QString table;
    if (err == ENOMEM || has("out of memory") || has("can't allocate") || has("couldn't allocate"))
        table = QStringLiteral("内存不足。");
    else if (has("crc") || has("checksum"))
        table = QStringLiteral("CRC错误");
    else if (has("truncated") || has("premature") || has("damaged") || has("corrupt") || has("bad rar") ||
             has("invalid") || has("broken") || has("mismatch"))
        table = QStringLiteral("卷已经损坏。");
    else if (has("unrecognized") || has("unsupported") || has("not a rar") || has("unknown"))
        table = QStringLiteral("文档格式不正确。");
    else if (has("failed to open") || has("can't open") || err == ENOENT || err == EACCES)
        table = QStringLiteral("卷打开出错。");
    else if (has("read error") || has("error reading") || err == EIO)
        table = QStringLiteral("读文件错误。");
    else
        table = QStringLiteral("未知错误。");
    return library.isEmpty() ? table : table + QLatin1Char(' ') + library;
}

namespace {

// The reader's reason for a failure: for rar the text of the rar table, libarchive's own after it.
QString readerReason(archive* a, ArchiveFormat format)
{
    const char* e = archive_error_string(a);
    const QString library = e ? QString::fromUtf8(e) : QString();
    if (format == ArchiveFormat::Rar)
        return rarReasonText(library, archive_errno(a));
    if (library.contains(QLatin1String("CRC"), Qt::CaseInsensitive))
        return QStringLiteral("CRC错误 ") + library;
    return library.isEmpty() ? QStringLiteral("未知错误。") : library;
}

// Reads the archive's format. Names are taken as stored (no conversion of names without a UTF-8 mark), and
// entryName reads their bytes.
void supportFormat(archive* a, ArchiveFormat format)
{
    if (format == ArchiveFormat::Zip) {
        archive_read_support_format_zip(a);
    } else {
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
    }
}

// Opens the archive's files in order (one for an archive that is not split).
int openVolumes(archive* a, const QStringList& volumes)
{
    if (volumes.size() == 1)
        return archive_read_open_filename(a, QFile::encodeName(volumes.first()).constData(), kReadBlock);
    std::vector<QByteArray> names;
    std::vector<const char*> ptrs;
    for (const QString& v : volumes)
        names.push_back(QFile::encodeName(v));
    for (const QByteArray& n : names)
        ptrs.push_back(n.constData());
    ptrs.push_back(nullptr);
    return archive_read_open_filenames(a, ptrs.data(), kReadBlock);
}

ReadPtr newReader(const ArchiveWalk& walk, PassState& pass)
{
    ensureUtf8Ctype();
    ReadPtr a(archive_read_new());
    if (!a)
        return {};
    supportFormat(a.get(), walk.format);
    for (const QString& p : walk.passwords)
        if (!p.isEmpty())
            archive_read_add_passphrase(a.get(), toGB(p).left(255).constData());
    archive_read_set_passphrase_callback(a.get(), &pass, passwordCallback);
    return a;
}

ReadPtr openWalk(const ArchiveWalk& walk, PassState& pass, QString& why)
{
    ReadPtr a = newReader(walk, pass);
    if (!a) {
        why = QStringLiteral("内存不足。");
        return {};
    }
    if (walk.volumes.isEmpty()) {
        why = QStringLiteral("不能打开文件。");
        return {};
    }
    if (openVolumes(a.get(), walk.volumes) != ARCHIVE_OK) {
        const QString& first = walk.volumes.first();
        // libarchive's error number for a format it does not know is EILSEQ on Linux.
        if (walk.format == ArchiveFormat::Zip && archive_errno(a.get()) == EILSEQ)
            why = first + (QFileInfo(first).size() == 0 ? QStringLiteral(" 是空文件，不是一个 ZIP 文件。")
                                                        : QStringLiteral(" 不是一个 ZIP 文件。"));
        else
            why = first + QStringLiteral(": ") + readerReason(a.get(), walk.format);
        return {};
    }
    return a;
}

quint32 le16(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}
quint32 le32(const char* p)
{
    return le16(p) | (le16(p + 2) << 16);
}
void putLe16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void putLe32(QByteArray& b, quint32 v)
{
    putLe16(b, v & 0xFFFF);
    putLe16(b, v >> 16);
}
void putLe64(QByteArray& b, quint64 v)
{
    putLe32(b, quint32(v));
    putLe32(b, quint32(v >> 32));
}

// One record of a zip's central directory.
struct ZipRecord {
    quint64 offset = 0;  // of the entry's local header
    qint64 at = 0;       // of the record itself in the file
    QByteArray name;     // as stored
    bool utf8 = false;   // marked UTF-8
};

// The records of the zip's central directory (ArchiveHeaders.h), ordered by the entries' local header offsets
// as libarchive walks them; `keep` picks the records kept (all when empty).
QList<ZipRecord> zipRecords(const QString& file, const std::function<bool(quint32 flags, const QByteArray& name)>& keep = {})
{
    QList<ZipRecord> out;
    const ArchiveFacts facts = readZipDirectory(file);
    for (const HeaderFacts& f : facts.entries)
        if (!keep || keep(f.flags, f.name))
            out.append({quint64(f.localOffset), f.at, f.name, f.utf8});
    std::stable_sort(out.begin(), out.end(), [](const ZipRecord& x, const ZipRecord& y) { return x.offset < y.offset; });
    return out;
}

// The stored bytes of the zip names marked UTF-8 that are no UTF-8, in the order of their entries in the
// archive: libarchive gives such an entry no name at all.
QList<QByteArray> invalidUtf8ZipNames(const QString& file)
{
    QList<QByteArray> out;
    const QList<ZipRecord> bad = zipRecords(file, [](quint32 flags, const QByteArray& name) {
        if (!(flags & 0x800))
            return false;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asText = utf8(name);
        Q_UNUSED(asText);
        return utf8.hasError();
    });
    for (const ZipRecord& b : bad)
        out.append(b.name);
    return out;
}

// The path a stored name stands for, as itemOf makes it of the name libarchive gives.
QString storedPath(const QByteArray& name, bool utf8)
{
    QString p = archiveNameText(name, utf8);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// The archive's own headers matched to the entries of one walk, in the walk's order: each entry takes the
// first of the next few headers of its path and size (a header libarchive passes over, as a zip's resource
// fork, is passed over here too; an entry without a match keeps its facts unknown).
class HeaderMatch {
public:
    // Every header of the walk's archive (a zip's of one volume only).
    void readAll(const ArchiveWalk& walk)
    {
        if (walk.volumes.isEmpty())
            return;
        if (walk.format == ArchiveFormat::Zip) {
            if (walk.volumes.size() != 1)
                return;
            m_facts = readZipDirectory(walk.volumes.first()).entries;
            // libarchive walks a zip in the order of its local headers.
            std::stable_sort(m_facts.begin(), m_facts.end(), [](const HeaderFacts& x, const HeaderFacts& y) {
                return x.localOffset < y.localOffset;
            });
        } else {
            const ArchiveFacts facts = readRarHeaders(walk.volumes);
            m_facts = facts.entries;
            m_truncated = facts.truncated;
        }
        m_format = walk.format;
    }
    // The rar archive's headers show it cut short (ArchiveFacts::truncated).
    bool truncated() const { return m_truncated; }
    // The one header of an entry read from where the listing found it.
    void readOne(const ArchiveWalk& walk, qint64 record)
    {
        m_format = walk.format;
        m_facts = (walk.format == ArchiveFormat::Zip ? readZipRecordAt(walk.volumes.first(), record)
                                                     : readRarHeaderAt(walk.volumes.first(), record))
                      .entries;
    }
    // The headers of the next entry the walk names (nullptr: not known), and the item takes their facts.
    const HeaderFacts* next(ArchiveItem& it)
    {
        for (qsizetype k = m_next; k < std::min(m_facts.size(), m_next + 4); ++k) {
            const HeaderFacts& f = m_facts[k];
            if ((!it.folder && f.unpacked != it.size) || (f.nameKnown && storedPath(f.name, f.utf8) != it.path))
                continue;
            m_next = k + 1;
            it.headerKnown = true;
            it.crc = f.crc;
            it.hasCrc = f.hasCrc && !it.folder;
            it.packedSize = f.packed;
            it.methodNumber = f.method;
            it.unpackVersion = f.unpackVersion;
            it.attributes = f.attributes;
            it.method = m_format == ArchiveFormat::Zip ? zipMethodText(f.method, f.flags) : QString::number(f.method);
            return &f;
        }
        return nullptr;
    }
    // The place of the zip's central-directory record of the entry `next` matched last.
    qint64 lastRecord() const { return m_next > 0 ? m_facts[m_next - 1].at : -1; }

private:
    QList<HeaderFacts> m_facts;
    bool m_truncated = false;
    qsizetype m_next = 0;
    ArchiveFormat m_format = ArchiveFormat::Zip;
};

// An archive read from one entry on, as if the entries before it were not there: the file's first `headEnd`
// bytes (a rar's marker and main header), then its bytes from `from` (the entry's header) to its end, then
// `tail`. A zip is read as if its central directory held one record only (a copy of the file's record):
// the whole file, that record and an end record, so libarchive's seekable reader seeks to that entry's local
// header and reads it with everything the record tells (kind, mode, ZIP64 sizes).
struct OneEntrySource {
    int fd = -1;
    qint64 fileSize = 0, headEnd = 0, from = 0;
    QByteArray tail;
    qint64 pos = 0;
    QByteArray name;  // zip: the record's stored name
    bool utf8 = false;
    std::vector<char> buf;

    bool openFile(const QString& file)
    {
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        fileSize = headEnd = from = st.st_size;
        buf.resize(kReadBlock);
        return true;
    }
    // A zip's record at `at`.
    bool openZip(const QString& file, qint64 at)
    {
        if (!openFile(file))
            return false;
        char h[46];
        if (at < 0 || at + 46 > fileSize || ::pread(fd, h, 46, at) != 46 || le32(h) != 0x02014b50u)
            return false;
        const qint64 len = 46 + qint64(le16(h + 28)) + le16(h + 30) + le16(h + 32);
        if (at + len > fileSize)
            return false;
        QByteArray rec(qsizetype(len), Qt::Uninitialized);
        if (::pread(fd, rec.data(), size_t(len), at) != len)
            return false;
        name = rec.mid(46, le16(h + 28));
        utf8 = (le16(h + 8) & 0x800) != 0;
        tail = rec;
        const quint64 cdOffset = quint64(fileSize);
        const bool zip64 = cdOffset >= 0xFFFFFFFFu;
        if (zip64) {
            QByteArray z;
            putLe32(z, 0x06064b50u);
            putLe64(z, 44);
            putLe16(z, 45);
            putLe16(z, 45);
            putLe32(z, 0);
            putLe32(z, 0);
            putLe64(z, 1);
            putLe64(z, 1);
            putLe64(z, quint64(len));
            putLe64(z, cdOffset);
            const quint64 eocd64 = cdOffset + quint64(len);
            tail += z;
            QByteArray loc;
            putLe32(loc, 0x07064b50u);
            putLe32(loc, 0);
            putLe64(loc, eocd64);
            putLe32(loc, 1);
            tail += loc;
        }
        QByteArray e;
        putLe32(e, 0x06054b50u);
        putLe16(e, 0);
        putLe16(e, 0);
        putLe16(e, 1);
        putLe16(e, 1);
        putLe32(e, quint32(len));
        putLe32(e, zip64 ? 0xFFFFFFFFu : quint32(cdOffset));
        putLe16(e, 0);
        tail += e;
        return true;
    }
    // A RAR 4 archive of one volume, not solid and without encrypted headers, from the header at `at` on.
    bool openRar(const QString& file, qint64 at)
    {
        if (!openFile(file))
            return false;
        char h[14];
        if (::pread(fd, h, 14, 0) != 14 || std::memcmp(h, "Rar!\x1a\x07\x00", 7) != 0 || quint8(h[9]) != 0x73)
            return false;
        const quint32 flags = le16(h + 10);
        if (flags & (0x0001 | 0x0008 | 0x0080))  // a volume, solid, encrypted headers
            return false;
        const qint64 mainEnd = 7 + qint64(le16(h + 12));
        if (at < mainEnd || at >= fileSize)
            return false;
        headEnd = mainEnd;
        from = at;
        return true;
    }
    // The whole file, read in blocks of `block` bytes (a listing: see kListBlock).
    bool openWhole(const QString& file, size_t block)
    {
        if (!openFile(file))
            return false;
        buf.resize(block);
        return true;
    }
    ~OneEntrySource()
    {
        if (fd >= 0)
            ::close(fd);
    }
    qint64 total() const { return headEnd + (fileSize - from) + tail.size(); }

    static la_ssize_t read(archive*, void* data, const void** out)
    {
        auto* z = static_cast<OneEntrySource*>(data);
        *out = z->buf.data();
        const qint64 body = z->headEnd + (z->fileSize - z->from);
        if (z->pos < body) {
            const qint64 real = z->pos < z->headEnd ? z->pos : z->from + (z->pos - z->headEnd);
            const qint64 end = z->pos < z->headEnd ? z->headEnd : z->fileSize;
            const size_t want = size_t(std::min<qint64>(qint64(z->buf.size()), end - real));
            const ssize_t n = ::pread(z->fd, z->buf.data(), want, real);
            if (n < 0)
                return ARCHIVE_FATAL;
            z->pos += n;
            return n;
        }
        const qint64 at = z->pos - body;
        const qint64 n = std::min<qint64>(qint64(z->buf.size()), std::max<qint64>(0, z->tail.size() - at));
        if (n > 0)
            std::memcpy(z->buf.data(), z->tail.constData() + at, size_t(n));
        z->pos += n;
        return la_ssize_t(n);
    }
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* z = static_cast<OneEntrySource*>(data);
        const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? z->pos : z->total();
        const qint64 to = base + offset;
        if (to < 0 || to > z->total())
            return ARCHIVE_FATAL;
        z->pos = to;
        return to;
    }
    static la_int64_t skip(archive*, void* data, la_int64_t request)
    {
        auto* z = static_cast<OneEntrySource*>(data);
        const qint64 n = std::clamp<qint64>(request, 0, z->total() - z->pos);
        z->pos += n;
        return n;
    }
};

ReadPtr openOneRecord(OneEntrySource& z, const ArchiveWalk& walk, PassState& pass)
{
    ReadPtr a = newReader(walk, pass);
    if (!a)
        return {};
    archive_read_set_callback_data(a.get(), &z);
    archive_read_set_read_callback(a.get(), &OneEntrySource::read);
    archive_read_set_seek_callback(a.get(), &OneEntrySource::seek);
    archive_read_set_skip_callback(a.get(), &OneEntrySource::skip);
    if (archive_read_open1(a.get()) != ARCHIVE_OK)
        return {};
    return a;
}

// The names of one walk's entries as text (archiveNameText): the stored bytes, UTF-8 where they are that,
// else GB18030, invalid bytes as "?".
class EntryNames {
public:
    explicit EntryNames(const ArchiveWalk& walk) : m_walk(walk) {}
    // The entry's name; nullopt for a rar header that only continues the entry before it (libarchive reads
    // a header of the same name as the one before as that file's next part, and gives it no name).
    std::optional<QString> of(archive_entry* e, int readResult)
    {
        m_standIns = false;
        if (const char* mbs = archive_entry_pathname(e))
            return archiveNameText(QByteArray(mbs), false, &m_standIns);
        if (const char* utf8 = archive_entry_pathname_utf8(e))
            return archiveNameText(QByteArray(utf8), true, &m_standIns);
        m_standIns = true;
        if (m_walk.format == ArchiveFormat::Rar)
            return readResult == ARCHIVE_OK ? std::nullopt : std::optional<QString>(QStringLiteral("?"));
        // A zip name marked UTF-8 that is none.
        if (!m_read) {
            m_read = true;
            if (!m_walk.volumes.isEmpty())
                m_invalid = invalidUtf8ZipNames(m_walk.volumes.first());
        }
        const QByteArray raw = m_invalid.value(m_used++);
        return raw.isEmpty() ? QStringLiteral("?") : archiveNameText(raw, true);
    }
    // The last name `of` gave holds "?" for something of the stored name.
    bool standIns() const { return m_standIns; }
    // The walk reads one record only, of this stored name.
    void onlyRecord(const QByteArray& raw)
    {
        m_read = true;
        m_invalid = {raw};
    }

private:
    const ArchiveWalk& m_walk;
    bool m_read = false;
    QList<QByteArray> m_invalid;
    int m_used = 0;
    bool m_standIns = false;
};

// The entry as an item.
ArchiveItem itemOf(archive* a, archive_entry* e, const QString& name)
{
    ArchiveItem it;
    it.path = name;
    it.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    it.folder = archive_entry_filetype(e) == AE_IFDIR;
    while (it.path.endsWith(QLatin1Char('/'))) {
        it.path.chop(1);
        it.folder = true;
    }
    it.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    if (it.folder)
        it.size = 0;
    it.mtime = archive_entry_mtime(e);
    it.encrypted = archive_entry_is_data_encrypted(e) != 0;
    if (const char* f = archive_format_name(a)) {
        // One text for all entries of one method: a listing of 100,000 entries keeps a handful, not 100,000.
        thread_local QByteArray lastName;
        thread_local QString lastMethod;
        if (lastName != f) {
            lastName = f;
            lastMethod = QString::fromLatin1(f);
        }
        it.method = lastMethod;
    }
    return it;
}

bool plainKind(archive_entry* e)
{
    const mode_t t = archive_entry_filetype(e);
    return (t == AE_IFREG || t == AE_IFDIR || t == 0) && !archive_entry_hardlink(e) && !archive_entry_symlink(e);
}

void noteFailure(WalkResult& res, const QString& why)
{
    res.ok = false;
    if (res.why.isEmpty())
        res.why = why;
}

enum class NextEntry { Entry, Part, End };

// Reads the walk's next header into `it`, named, with its stand-ins and `index`: Entry. Part for a header that
// only continues the entry before (libarchive reads it with that entry); End at the archive's end and after a
// failed read (noted in res).
NextEntry readNextEntry(archive* a, archive_entry*& e, EntryNames& names, ArchiveFormat format, int index,
                        WalkResult& res, ArchiveItem& it)
{
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF)
        return NextEntry::End;
    if (r < ARCHIVE_WARN) {
        noteFailure(res, readerReason(a, format));
        return NextEntry::End;
    }
    const std::optional<QString> name = names.of(e, r);
    if (!name)
        return NextEntry::Part;
    it = itemOf(a, e, *name);
    it.standIns = names.standIns();
    it.index = index;
    return NextEntry::Entry;
}

// Reads the walk's next entry into `it` as readNextEntry does, passing over the headers that only continue the
// entry before (each counted in `index`); false at the end, after a failed read and past index `last` (when not
// negative).
bool readWholeEntry(archive* a, archive_entry*& e, EntryNames& names, ArchiveFormat format, int& index, int last,
                    WalkResult& res, ArchiveItem& it)
{
    for (;; ++index) {
        if (last >= 0 && index > last)
            return false;
        const NextEntry next = readNextEntry(a, e, names, format, index, res, it);
        if (next != NextEntry::Part)
            return next == NextEntry::Entry;
    }
}

}  // namespace

void splitFolderAndName(const QString& pathIn, QString& folder, QString& name)
{
    QString p = pathIn;
    const qsizetype nul = p.indexOf(QChar(0));
    if (nul >= 0)
        p.truncate(nul);
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    const qsizetype at = p.lastIndexOf(QLatin1Char('\\'));
    if (at > 0) {
        folder = p.left(at);
        name = p.mid(at + 1);
    } else {
        folder.clear();
        name = p;
    }
}

namespace {
// The volumes as absolute paths: an extraction changes the working folder.
ArchiveWalk absoluteWalk(const ArchiveWalk& in)
{
    ArchiveWalk w = in;
    for (QString& v : w.volumes)
        v = QFileInfo(v).absoluteFilePath();
    return w;
}
}  // namespace

WalkResult listArchive(const ArchiveWalk& walkIn, QList<ArchiveItem>& items, const ArchiveAsk& ask)
{
    const ArchiveWalk walk = absoluteWalk(walkIn);
    WalkResult res;
    PassState pass;
    pass.ask = &ask;
    // A zip of one file is read through blocks of its own (kListBlock); anything that fails so is opened the
    // ordinary way, which tells why.
    OneEntrySource whole;
    ReadPtr a;
    if (walk.format == ArchiveFormat::Zip && walk.volumes.size() == 1 &&
        whole.openWhole(walk.volumes.first(), kListBlock))
        a = openOneRecord(whole, walk, pass);
    if (!a)
        a = openWalk(walk, pass, res.why);
    if (!a)
        return res;
    EntryNames names(walk);
    HeaderMatch match;
    match.readAll(walk);
    archive_entry* e = nullptr;
    res.ok = true;
    for (int index = 0;; ++index) {
        ArchiveItem it;
        if (!readWholeEntry(a.get(), e, names, walk.format, index, -1, res, it))
            break;
        if (match.next(it) && walk.format == ArchiveFormat::Zip)
            it.record = match.lastRecord();
        if (walk.format == ArchiveFormat::Rar && walk.volumes.size() == 1)
            it.record = archive_read_header_position(a.get());
        if (ask.entryStarted && !ask.entryStarted(index, it)) {
            noteFailure(res, QStringLiteral("已取消。"));
            break;
        }
        items.append(std::move(it));
        ++res.done;
    }
    res.truncated = match.truncated();
    return res;
}

namespace {
// The folders below `folder` that writing `clean` would make (they do not exist yet), outermost first.
// `known` holds the folders this walk has already seen there (made or found), which are not looked at again.
QStringList missingFolders(const QString& folder, const QString& clean, bool itself, QSet<QString>& known)
{
    QStringList out;
    QString p = itself ? clean : clean.left(std::max<qsizetype>(0, clean.lastIndexOf(QLatin1Char('/'))));
    while (!p.isEmpty() && !known.contains(p)) {
        known.insert(p);
        if (QFileInfo::exists(folder + QLatin1Char('/') + p))
            break;
        out.prepend(folder + QLatin1Char('/') + p);
        const qsizetype at = p.lastIndexOf(QLatin1Char('/'));
        p = at > 0 ? p.left(at) : QString();
    }
    return out;
}
}  // namespace

WalkResult extractArchive(const ArchiveWalk& walkIn, const ExtractTarget& target, const ArchiveAsk& ask)
{
    const ArchiveWalk walk = absoluteWalk(walkIn);
    WalkResult res;
    PassState pass;
    pass.ask = &ask;
    const bool toFolder = !target.testOnly && !target.memory;
    const qint64 limit = target.limitBytes > 0 ? target.limitBytes : extractLimitBytes();
    const QString archiveName = walk.volumes.value(0);
    QString folder;
    if (toFolder) {
        folder = QDir::cleanPath(QFileInfo(target.folder).absoluteFilePath());
        if (target.folder.trimmed().isEmpty() || !QDir().mkpath(folder)) {
            res.why = QStringLiteral("创建文件出错。");
            return res;
        }
    }
    EntryNames names(walk);
    // One entry found by the listing: read from where it lies (a zip's through its record alone, a rar's from
    // its header on), else by the whole walk.
    std::unique_ptr<OneEntrySource> one;
    ReadPtr a;
    int firstIndex = 0;
    if (target.record >= 0 && walk.volumes.size() == 1) {
        one = std::make_unique<OneEntrySource>();
        const bool zip = walk.format == ArchiveFormat::Zip;
        if (zip ? one->openZip(walk.volumes.first(), target.record) : one->openRar(walk.volumes.first(), target.record))
            a = openOneRecord(*one, walk, pass);
        if (a) {
            firstIndex = std::max(0, target.lastIndex);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString asText = utf8(one->name);
            Q_UNUSED(asText);
            if (zip)
                names.onlyRecord(one->utf8 && utf8.hasError() ? one->name : QByteArray());
        } else {
            one.reset();
        }
    }
    HeaderMatch match;
    if (a)
        match.readOne(walk, target.record);
    if (!a) {
        a = openWalk(walk, pass, res.why);
        match.readAll(walk);
    }
    if (!a)
        return res;
    WritePtr out;
    std::unique_ptr<ExtractWorkingFolder> wf;
    if (toFolder) {
        out.reset(archive_write_disk_new());
        if (!out) {
            res.why = QStringLiteral("内存不足。");
            return res;
        }
        archive_write_disk_set_options(out.get(), secureExtractFlags() | ARCHIVE_EXTRACT_TIME);
        archive_write_disk_set_standard_lookup(out.get());
        wf = std::make_unique<ExtractWorkingFolder>(folder);
        if (!wf->ok()) {
            res.why = QStringLiteral("创建文件出错。");
            return res;
        }
    }
    const QString folderSlash = folder + QLatin1Char('/');
    ExtractFileWriter writer(out.get(), folder);
    // What this walk made, taken away again when it stops at the size limit.
    QStringList madeFiles, madeFolders;
    QSet<QString> knownFolders;
    qint64 total = 0;  // bytes unpacked by this walk
    bool overLimit = false;
    res.ok = true;
    bool stop = false;
    archive_entry* e = nullptr;
    for (int index = firstIndex; !stop; ++index) {
        ArchiveItem it;
        // An entry found by the listing: nothing after it is read.
        if (!readWholeEntry(a.get(), e, names, walk.format, index, target.lastIndex, res, it))
            break;
        match.next(it);
        if (target.wanted && !target.wanted(index, it))
            continue;
        if (ask.entryStarted && !ask.entryStarted(index, it)) {
            noteFailure(res, QStringLiteral("已取消。"));
            break;
        }
        if (!plainKind(e)) {
            res.refused.append(it.path);
            noteFailure(res, QStringLiteral("拒绝解压(链接或设备): ") + it.path);
            continue;
        }
        if (it.encrypted && walk.format == ArchiveFormat::Rar) {
            noteFailure(res, QStringLiteral("不能解压加密的 RAR 文件: ") + it.path);
            continue;
        }
        // The size an entry declares counts before any of it is unpacked; what it really unpacks to is
        // counted as it comes.
        if (!it.folder && it.size > limit - total) {
            noteFailure(res, extractLimitText(limit, archiveName));
            overLimit = true;
            break;
        }
        if (target.memory) {
            if (it.folder)
                continue;
            target.memory->clear();
            stop = true;  // one entry only
        }
        QString clean, full;
        if (toFolder && it.folder && archiveEntryIsItsFolder(it.path)) {
            ++res.done;  // "." is the folder itself
            continue;
        }
        if (toFolder) {
            if (!safeArchiveEntryName(it.path, clean)) {
                res.refused.append(it.path);
                noteFailure(res, QStringLiteral("拒绝解压(路径在目标文件夹之外): ") + it.path);
                continue;
            }
            if (!target.keepFolders) {
                if (it.folder)
                    continue;
                clean = clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
            }
            // Our own check besides libarchive's: the file's full path lies below the folder.
            full = QDir::cleanPath(folderSlash + clean);
            if (!full.startsWith(folderSlash)) {
                res.refused.append(it.path);
                noteFailure(res, QStringLiteral("拒绝解压(路径在目标文件夹之外): ") + it.path);
                continue;
            }
            if (!it.folder && !target.overwrite && QFileInfo::exists(full) &&
                !(ask.overwrite && ask.overwrite(full)))
                continue;
            madeFolders += missingFolders(folder, clean, it.folder, knownFolders);
            archive_entry_set_perm(e, it.folder ? 0755 : 0644);
            if (it.folder) {
                archive_entry_set_pathname_utf8(e, clean.toUtf8().constData());
                if (archive_write_header(out.get(), e) < ARCHIVE_WARN) {
                    noteFailure(res, QStringLiteral("创建文件出错。") + it.path + QStringLiteral(": ") +
                                         errorText(out.get()));
                    continue;
                }
                archive_write_finish_entry(out.get());
                ++res.done;
                if (it.standIns)
                    res.standIns.append(clean);
                continue;
            }
            QString why;
            if (!writer.begin(e, clean, why)) {
                noteFailure(res, why);
                stop = true;
                continue;
            }
        } else if (it.folder) {
            ++res.done;
            continue;
        }
        bool entryOk = true;
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        qint64 done = 0;
        // The CRC-32 of the data as it comes (a gap between blocks is zeros).
        uLong crc = crc32(0L, nullptr, 0);
        qint64 crcAt = 0;
        auto crcZeros = [&](qint64 upTo) {
            static const QByteArray zeros(qsizetype(kReadBlock), '\0');
            for (; crcAt < upTo; crcAt += std::min<qint64>(upTo - crcAt, zeros.size()))
                crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()),
                            uInt(std::min<qint64>(upTo - crcAt, zeros.size())));
        };
        int rr;
        while ((rr = archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
            if (it.hasCrc) {
                crcZeros(offset);
                if (size > 0)  // zlib answers 0 for no bytes (a null block)
                    crc = crc32(crc, static_cast<const Bytef*>(buf), uInt(size));
                crcAt = std::max<qint64>(crcAt, offset + qint64(size));
            }
            done += qint64(size);
            total += qint64(size);
            if (total > limit) {
                noteFailure(res, extractLimitText(limit, archiveName));
                overLimit = true;
                entryOk = false;
                stop = true;
                break;
            }
            QString why;
            if (target.memory) {
                target.memory->append(static_cast<const char*>(buf), qsizetype(size));
            } else if (writer.active() && !writer.write(buf, size, offset, why)) {
                noteFailure(res, why);
                entryOk = false;
                stop = true;
                break;
            }
            if (ask.progress && !ask.progress(done, it.size)) {
                noteFailure(res, QStringLiteral("已取消。"));
                entryOk = false;
                stop = true;
                break;
            }
        }
        if (entryOk && rr != ARCHIVE_EOF) {
            entryOk = false;
            if (pass.refused)
                noteFailure(res, QStringLiteral("没有密码或密码错误，已停止: ") + it.path);
            else
                noteFailure(res, it.path + QStringLiteral(": ") + readerReason(a.get(), walk.format));
            // A refused password or a fatal read ends the walk; a damaged entry leaves the others.
            if (pass.refused || rr == ARCHIVE_FATAL)
                stop = true;
        }
        if (entryOk && it.hasCrc) {
            crcZeros(it.size);
            if (quint32(crc) != it.crc) {
                // The data is not what was stored: nothing of it is kept; a rar walk stops at that entry.
                entryOk = false;
                if (walk.format == ArchiveFormat::Rar) {
                    // The rar table's text alone; the entry is named beside it.
                    if (res.why.isEmpty())
                        res.failedEntry = it.path;
                    noteFailure(res, QStringLiteral("CRC错误"));
                    stop = true;
                } else {
                    noteFailure(res, it.path + QStringLiteral(": CRC错误"));
                }
            }
        }
        if (writer.active()) {
            QString why;
            if (!entryOk) {
                writer.discard();  // no half-written file stays behind
            } else if (!writer.commit(done, why)) {
                noteFailure(res, why);
                entryOk = false;
                stop = true;
            } else {
                madeFiles.append(full);
                res.lastFile = full;
                if (it.standIns)
                    res.standIns.append(clean);
            }
        }
        if (!entryOk) {
            if (target.memory)
                target.memory->clear();
            res.lastFile.clear();
        } else {
            ++res.done;
        }
    }
    writer.discard();
    if (out)
        archive_write_close(out.get());
    res.truncated = match.truncated();
    if (overLimit) {
        // An archive that unpacks to more than the limit leaves nothing of this walk behind.
        for (const QString& f : madeFiles)
            QFile::remove(f);
        for (auto d = madeFolders.crbegin(); d != madeFolders.crend(); ++d)
            QDir().rmdir(*d);
        if (target.memory)
            target.memory->clear();
        res.lastFile.clear();
        res.done = 0;
        res.standIns.clear();
    }
    return res;
}

int listArchiveBytes(const QByteArray& bytes, ArchiveFormat format)
{
    ensureUtf8Ctype();
    ReadPtr a(archive_read_new());
    if (!a)
        return 0;
    supportFormat(a.get(), format);
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        return 0;
    int n = 0;
    archive_entry* e = nullptr;
    while (n < 100000) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF || r < ARCHIVE_WARN)
            break;
        const char* raw = archive_entry_pathname(e);
        const ArchiveItem it = itemOf(a.get(), e, archiveNameText(QByteArray(raw ? raw : "")));
        QString folder, name;
        splitFolderAndName(it.path, folder, name);
        ++n;
    }
    return n;
}

QString archiveLibraryVersion()
{
    const char* v = archive_version_string();
    return v ? QString::fromLatin1(v) : QString();
}

QString nextRarVolume(const QString& last)
{
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression old(QStringLiteral("^(.*\\.)(rar|[r-z]\\d\\d)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = part.match(last);
    if (m.hasMatch()) {
        const QString digits = m.captured(2);
        return m.captured(1) + QStringLiteral("%1").arg(digits.toInt() + 1, int(digits.size()), 10, QLatin1Char('0')) +
               m.captured(3);
    }
    m = old.match(last);
    if (m.hasMatch()) {
        const QString ext = m.captured(2);
        const bool upper = ext.at(0).isUpper();
        QString next;
        if (ext.compare(QLatin1String("rar"), Qt::CaseInsensitive) == 0) {
            next = QStringLiteral("r00");
        } else {
            int n = ext.mid(1).toInt() + 1;
            QChar letter = ext.at(0).toLower();
            if (n > 99) {
                n = 0;
                letter = QChar(letter.unicode() + 1);
                if (letter > QLatin1Char('z'))
                    return {};
            }
            next = letter + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        }
        return m.captured(1) + (upper ? next.toUpper() : next);
    }
    return {};
}

QStringList rarVolumes(const QString& file, const std::function<bool(const QString&)>& acceptVolume)
{
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString first = file;
    const QRegularExpressionMatch m = part.match(file);
    bool numbered = m.hasMatch();
    if (numbered) {
        const QString digits = m.captured(2);
        const QString one = m.captured(1) + QStringLiteral("%1").arg(1, int(digits.size()), 10, QLatin1Char('0')) +
                            m.captured(3);
        if (QFileInfo::exists(one))
            first = one;
    } else if (!file.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive)) {
        return {file};
    }
    QStringList out{first};
    // A lone "x.rar" is split only when "x.r00" lies beside it; "x.part1.rar" when "x.part2.rar" does.
    for (QString next = nextRarVolume(first); !next.isEmpty() && QFileInfo(next).isFile();
         next = nextRarVolume(next)) {
        if (acceptVolume && !acceptVolume(next))
            break;
        out.append(next);
    }
    return out;
}

}  // namespace coffrel::archives
