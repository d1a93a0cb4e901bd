/*
 * Reads entry and comment headers of zip and rar archives straight from their bytes, without
 * unpacking anything. The parsers fetch their bytes through PieceReader, whose empty answer for an
 * impossible range serves them as the sign of a short or damaged file. The zip side finds the end
 * record at the file's tail and walks the central directory from there; the rar side hops from
 * block to block, volume after volume, in either the RAR 4 or the RAR 5 layout. ArchiveFacts is
 * filled along the way, so a walk that stops early still returns the entries and states gathered
 * until then.
 */
#include "archives/ArchiveHeaders.h"

#include <zlib.h>

#include <QFile>
#include <algorithm>

namespace coffrel::archives {

namespace {

// The bytes pass through quint8 first because char may be signed: 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the upper bits.
quint32 le16(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}
quint32 le32(const char* p)
{
    return le16(p) | (le16(p + 2) << 16);
}
quint64 le64(const char* p)
{
    return quint64(le32(p)) | (quint64(le32(p + 4)) << 32);
}
quint32 crcOf(const char* p, qsizetype n)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(p), uInt(n)));
}

// Reads pieces of one file (or of bytes in memory) through a window of 64 KB (headers of small entries share
// a window).
class PieceReader {
public:
    // A file that cannot be opened gets size 0, so every later read answers empty and callers need
    // no separate error path.
    explicit PieceReader(const QString& file) : m_file(file)
    {
        m_ok = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_size = m_ok ? m_file.size() : 0;
    }
    // The whole array is the window, starting at offset 0, so read never has to refill it.
    explicit PieceReader(const QByteArray& bytes) : m_ok(true), m_size(bytes.size()), m_win(bytes), m_memory(true) {}
    bool ok() const { return m_ok; }
    qint64 size() const { return m_size; }
    // `n` bytes at `at`, or an empty array when they are not all in the file.
    QByteArray read(qint64 at, qint64 n)
    {
        // The end is tested as `at > m_size - n`, not `at + n > m_size`, so a huge offset from a
        // damaged header cannot overflow. Testing `n > m_size` first keeps the difference from
        // going negative.
        if (!m_ok || at < 0 || n <= 0 || n > m_size || at > m_size - n)
            return {};
        if (!m_memory && (at < m_winAt || at + n > m_winAt + m_win.size())) {
            // The window starts at the wanted offset, which suits walks that go forward; a step
            // back before m_winAt reads again. A piece larger than 64 KB makes the window grow to
            // its size.
            const qint64 want = std::max<qint64>(n, kWindow);
            if (!m_file.seek(at))
                return {};
            // The length is cut to what the file still holds. m_winAt is set even after a short
            // read, so the window and its offset keep belonging together.
            m_win = m_file.read(std::min(want, m_size - at));
            m_winAt = at;
            if (m_win.size() < n)
                return {};
        }
        return m_win.mid(qsizetype(at - m_winAt), qsizetype(n));
    }

private:
    static constexpr qint64 kWindow = 64 * 1024;
    QFile m_file;
    bool m_ok = false;
    qint64 m_size = 0;
    QByteArray m_win;
    qint64 m_winAt = 0;
    bool m_memory = false;
};

// ---- zip ----------------------------------------------------------------------------------------------

// One central-directory record at `h` (`len` bytes available); false when it is none or runs past them.
bool zipRecord(const char* h, qint64 len, HeaderFacts& f, qint64& recordLen)
{
    // 46 bytes is the fixed part of a record; name, extra fields and comment follow it in that
    // order, their lengths held inside it.
    if (len < 46 || le32(h) != 0x02014b50u)
        return false;
    const quint32 nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
    // The caller steps by this length: a name of 8 bytes, 36 of extra fields and no comment give
    // 46 + 8 + 36 = 90.
    recordLen = 46 + qint64(nameLen) + extraLen + commentLen;
    if (recordLen > len)
        return false;
    f.flags = le16(h + 8);
    f.method = int(le16(h + 10));
    f.crc = le32(h + 16);
    f.packed = le32(h + 20);
    f.unpacked = le32(h + 24);
    f.attributes = le32(h + 38);
    f.localOffset = le32(h + 42);
    f.name = QByteArray(h + 46, qsizetype(nameLen));
    f.utf8 = (f.flags & 0x800) != 0;
    f.encrypted = (f.flags & 0x1) != 0;
    // The high byte tells which system wrote the entry. Only for these three values is bit 0x10 of
    // the attributes read as the folder bit; for others a trailing separator in the name decides
    // alone.
    const quint32 madeBy = le16(h + 4) >> 8;
    f.folder = f.name.endsWith('/') || f.name.endsWith('\\') ||
               ((madeBy == 0 || madeBy == 11 || madeBy == 14) && (f.attributes & 0x10));
    int aesVersion = 0;
    const char* x = h + 46 + nameLen;
    // Each extra field is a 2-byte id, a 2-byte size and its data. One that claims more than is
    // left ends the loop, and what earlier fields gave stays.
    for (quint32 i = 0; i + 4 <= extraLen;) {
        const quint32 id = le16(x + i), size = le16(x + i + 2);
        if (i + 4 + size > extraLen)
            break;
        const char* d = x + i + 4;
        if (id == 0x0001) {
            // ZIP64: in order, only the values whose 32-bit fields are all ones.
            quint32 pos = 0;
            // A value missing from a short field leaves the 32-bit one in place. With unpacked
            // size and offset all ones and a packed size of 1000, the unpacked size comes from
            // bytes 0 to 7, the offset from bytes 8 to 15, and 1000 stays.
            auto take = [&](qint64& v) {
                if (pos + 8 <= size)
                    v = qint64(le64(d + pos));
                pos += 8;
            };
            if (le32(h + 24) == 0xFFFFFFFFu)
                take(f.unpacked);
            if (le32(h + 20) == 0xFFFFFFFFu)
                take(f.packed);
            if (le32(h + 42) == 0xFFFFFFFFu)
                take(f.localOffset);
        } else if (id == 0x9901 && size >= 7) {
            // For WinZip AES the record's own method field only says "AES"; the compression really
            // used stands at byte 5 of this field and replaces it.
            aesVersion = int(le16(d));
            f.method = int(le16(d + 5));
            f.encrypted = true;
        }
        i += 4 + size;
    }
    // An AES-2 entry stores no CRC (its authentication code stands for it).
    f.hasCrc = !f.folder && !(aesVersion == 2 || (aesVersion != 0 && f.crc == 0));
    return true;
}

}  // namespace

namespace {
// Sets openState to 0 once an end record is found and `complete` only after the directory walk, so
// a zip with an unreadable directory still counts as opened, with its comment.
ArchiveFacts zipDirectory(PieceReader& r, bool commentOnly)
{
    ArchiveFacts out;
    const qint64 size = r.size();
    if (!r.ok() || size < 22)
        return out;
    // The comment's length is a 16-bit number, so the end record starts at most 22 + 65535 = 65557
    // bytes before the file's end.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    const QByteArray tail = r.read(size - tailSize, tailSize);
    // The last end record whose comment fits the file.
    qsizetype end = tail.size() - 22;
    // A signature whose comment would run past the file is passed over, and the search goes on one
    // byte to its left. The loop condition also keeps a negative position away from lastIndexOf,
    // which would count it from the end.
    for (; end >= 0; --end) {
        end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4), end);
        if (end < 0)
            break;
        if (end + 22 + qsizetype(le16(tail.constData() + end + 20)) <= tail.size())
            break;
    }
    if (end < 0)
        return out;
    out.openState = 0;
    const char* e = tail.constData() + end;
    out.comment = tail.mid(end + 22, qsizetype(le16(e + 20)));
    out.commentState = out.comment.isEmpty() ? 0 : 1;
    if (commentOnly)
        return out;
    quint64 cdSize = le32(e + 12), cdOffset = le32(e + 16), count = le16(e + 10);
    // The ZIP64 locator is the 20 bytes right before the end record and holds, at its byte 8, the
    // offset of the ZIP64 end record. Without a matching signature the small values stand, as for
    // an archive that simply has 65,535 entries.
    if ((cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu || count == 0xFFFF) && end >= 20 &&
        tail.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        const quint64 at = le64(tail.constData() + end - 20 + 8);
        const QByteArray z = at < quint64(size) ? r.read(qint64(at), 56) : QByteArray();
        if (z.size() == 56 && z.startsWith(QByteArray("PK\x06\x06", 4))) {
            count = le64(z.constData() + 32);
            cdSize = le64(z.constData() + 40);
            cdOffset = le64(z.constData() + 48);
        }
    }
    constexpr quint64 kMaxDirectory = 64ull * 1024 * 1024;
    // The offset is checked before it is subtracted, as these are unsigned numbers. With a file of
    // 1000 bytes, an offset of 900 and a size of 200, 200 > 100 ends the reading. The 64 MB limit
    // bounds the memory taken below.
    if (cdSize > kMaxDirectory || cdOffset > quint64(size) || cdSize > quint64(size) - cdOffset)
        return out;
    const QByteArray cd = r.read(qint64(cdOffset), qint64(cdSize));
    // An empty archive passes here with 0 bytes; the loop then does not run and the result is
    // complete without entries.
    if (cd.size() != qsizetype(cdSize))
        return out;
    qsizetype at = 0;
    while (at < cd.size()) {
        if (out.entries.size() >= kMaxHeaderEntries)
            return out;
        HeaderFacts f;
        qint64 len = 0;
        // This breaks instead of returning, so that a directory followed by other data can still
        // count as complete below when the number of records is right.
        if (!zipRecord(cd.constData() + at, cd.size() - at, f, len))
            break;
        // The absolute offset, which readZipRecordAt takes to read this one record again.
        f.at = qint64(cdOffset) + at;
        out.entries.append(std::move(f));
        at += qsizetype(len);
    }
    out.complete = at == cd.size() || quint64(out.entries.size()) == count;
    return out;
}
}  // namespace

ArchiveFacts readZipDirectory(const QString& file, bool commentOnly)
{
    PieceReader r(file);
    return zipDirectory(r, commentOnly);
}

// Reads the fixed 46 bytes first to learn the record's full length, then the whole record. On
// failure the result has no entry and openState is left as it was created.
ArchiveFacts readZipRecordAt(const QString& file, qint64 at)
{
    ArchiveFacts out;
    PieceReader r(file);
    const QByteArray head = r.read(at, 46);
    if (head.size() != 46 || le32(head.constData()) != 0x02014b50u)
        return out;
    const qint64 len = 46 + qint64(le16(head.constData() + 28)) + le16(head.constData() + 30) + le16(head.constData() + 32);
    const QByteArray rec = r.read(at, len);
    HeaderFacts f;
    qint64 used = 0;
    if (rec.size() != len || !zipRecord(rec.constData(), len, f, used))
        return out;
    f.at = at;
    out.openState = 0;
    out.entries.append(std::move(f));
    out.complete = true;
    return out;
}

// ---- rar ----------------------------------------------------------------------------------------------

namespace {

// The signatures contain NUL bytes, so they are compared with explicit lengths, 7 and 8. They
// differ in the seventh byte, so no file matches both.
constexpr char kRar4[] = "Rar!\x1a\x07\x00";
constexpr char kRar5[] = "Rar!\x1a\x07\x01\x00";

// A rar comment as stored (the data of a "CMT" service header, or of an old comment block).
void takeComment(ArchiveFacts& out, PieceReader& r, qint64 at, qint64 packed, qint64 unpacked, bool stored,
                 bool hasCrc, quint32 crc, bool crc16)
{
    // The first comment met decides, even when it could not be taken: any state but 0 keeps later
    // blocks from replacing it.
    if (out.commentState != 0)
        return;
    if (!stored) {
        out.commentState = 14;
        return;
    }
    if (unpacked > kMaxCommentBytes || packed > kMaxCommentBytes) {
        out.commentState = 20;
        return;
    }
    // An empty comment needs no read and passes the size test with 0 bytes. A negative size from a
    // damaged header fails that test.
    const QByteArray data = packed > 0 ? r.read(at, packed) : QByteArray();
    if (data.size() != packed) {
        out.commentState = 12;
        return;
    }
    const quint32 got = crcOf(data.constData(), data.size());
    // Old comment blocks keep only the low 16 bits of the CRC: a computed 0x12345678 matches a
    // stored 0x5678. The check runs over all the data, before the text is cut at its first NUL.
    if (hasCrc && (crc16 ? (got & 0xFFFF) != (crc & 0xFFFF) : got != crc)) {
        out.commentState = 12;
        return;
    }
    out.comment = data;
    const qsizetype nul = out.comment.indexOf('\0');
    if (nul >= 0)
        out.comment.truncate(nul);
    out.commentState = 1;
}

// A file header continuing the entry before it (the next part of a split file) joins it.
void addFile(ArchiveFacts& out, HeaderFacts f, bool continues, bool continuesAfter, quint32 crc, bool hasCrc)
{
    // Parts of 100 and 40 bytes become one entry with 140 packed bytes, while offset and unpacked
    // size stay those of the first part. A continuation whose beginning was not read becomes an
    // entry of its own.
    if (continues && !out.entries.isEmpty() && out.entries.last().name == f.name) {
        HeaderFacts& last = out.entries.last();
        last.packed += f.packed;
        last.crc = crc;
        // The CRC counts only once the last part has come; until then hasCrc stays false.
        last.hasCrc = hasCrc && !continuesAfter && !last.folder && !last.encrypted;
        return;
    }
    f.crc = crc;
    f.hasCrc = hasCrc && !continuesAfter && !f.folder && !f.encrypted;
    out.entries.append(std::move(f));
}

// The RAR 4 blocks of one volume from `pos` on. True when the volume's end block asks for the next volume;
// `done` when the reading ends here (the archive's end, a damaged block or a limit).
bool rar4Volume(PieceReader& r, qint64 pos, bool firstVolume, ArchiveFacts& out, int maxEntries, bool commentOnly,
                bool& done)
{
    // Set first, so that each early return below ends the whole reading; only the file's end or an
    // end block asking for more clears it.
    done = true;
    // Only a first volume must show its archive header before other blocks. A walk starting in the
    // middle of a file comes in as "not first" for the same reason.
    bool sawMain = !firstVolume;
    for (int blocks = 0; blocks < 4 * kMaxHeaderEntries; ++blocks) {
        if (pos == r.size()) {
            // A volume without an end block: the next one, when there is one. Without a single file header
            // before it the archive was cut short.
            if (out.entries.isEmpty())
                out.truncated = true;
            out.complete = true;
            done = false;
            return true;
        }
        // Each block begins with 7 bytes: a 16-bit CRC, the type, the flags and the header's size.
        // A size below 7 could not even cover these and is refused.
        const QByteArray b = r.read(pos, 7);
        if (b.size() != 7) {
            out.truncated = pos + 7 > r.size();
            return false;
        }
        const quint32 type = quint8(b[2]), flags = le16(b.constData() + 3), size = le16(b.constData() + 5);
        if (size < 7)
            return false;
        const QByteArray h = r.read(pos, size);
        if (h.size() != qsizetype(size)) {
            out.truncated = pos + qint64(size) > r.size();
            return false;
        }
        const bool crcOk = (crcOf(h.constData() + 2, h.size() - 2) & 0xFFFF) == le16(h.constData());
        // The length of the data behind the header, needed to find the next block. File and
        // service headers replace it below with their full 64-bit size.
        quint64 add = (flags & 0x8000) && size >= 11 ? le32(h.constData() + 7) : 0;
        if (type == 0x73) {
            // The archive header: damaged, the archive does not open; encrypted headers are not read.
            if (!crcOk && !(flags & 0x0002)) {
                // Damage in a later volume only ends the walk: the archive already counts as
                // opened and its entries stay.
                if (firstVolume)
                    out.openState = 12;
                return false;
            }
            if (firstVolume)
                out.openState = 0;
            sawMain = true;
            if (flags & 0x0080)
                return false;
            if ((flags & 0x0002) && size >= 13 + 13) {
                // An old comment block inside the archive header.
                const char* c = h.constData() + 13;
                const quint32 csize = le16(c + 5);
                // The old block has a 13-byte header of its own behind the 13 bytes of the archive
                // header, so the text starts at pos + 26. A csize of 33 means 20 bytes of text.
                if (quint8(c[2]) == 0x75 && csize >= 13 && 13 + csize <= size)
                    takeComment(out, r, pos + 13 + 13, csize - 13, le16(c + 7), quint8(c[10]) == 0x30, true,
                                le16(c + 11), true);
            }
            add = 0;
        } else if (!sawMain) {
            if (firstVolume)
                out.openState = 12;
            return false;
        } else if (type == 0x74 || type == 0x7a) {
            if (!crcOk || size < 32)
                return false;
            const char* p = h.constData();
            const bool large = flags & 0x100;
            // Large entries carry the high halves of both sizes in 8 extra bytes before the name.
            // A high half of 1 with a low half of 0 is 4294967296.
            const qint64 nameAt = large ? 40 : 32;
            const quint32 nameSize = le16(p + 26);
            if (nameAt + nameSize > size)
                return false;
            HeaderFacts f;
            f.packed = qint64(le32(p + 7)) | (large ? qint64(le32(p + 32)) << 32 : 0);
            f.unpacked = qint64(le32(p + 11)) | (large ? qint64(le32(p + 36)) << 32 : 0);
            const quint32 crc = le32(p + 16);
            f.unpackVersion = quint8(p[24]);
            f.method = quint8(p[25]);
            f.attributes = le32(p + 28);
            f.name = QByteArray(p + nameAt, qsizetype(nameSize));
            if (flags & 0x200) {
                // A Unicode name follows the single-byte one after a NUL.
                const qsizetype nul = f.name.indexOf('\0');
                if (nul >= 0)
                    f.name.truncate(nul);
                else
                    f.utf8 = true;  // the whole field is UTF-8
                // With a NUL only the single-byte form was kept, as the encoded Unicode form is
                // not decoded here; nameKnown tells the caller so.
                f.nameKnown = nul < 0;
            }
            // These three bits form one field, and only all of them set means a folder, so testing
            // a single bit would mistake files for folders.
            f.folder = (flags & 0xE0) == 0xE0;
            f.encrypted = flags & 0x04;
            f.at = pos;
            add = quint64(f.packed);
            if (type == 0x7a) {
                if (f.name == "CMT")
                    takeComment(out, r, pos + size, f.packed, f.unpacked, f.method == 0x30, true, crc, false);
            } else {
                if (commentOnly)
                    return false;
                // The limit counts entries, not parts: a continuation of the last entry is still
                // let through to be joined.
                if (out.entries.size() >= maxEntries && !((flags & 0x01) && !out.entries.isEmpty() &&
                                                          out.entries.last().name == f.name))
                    return false;
                addFile(out, f, flags & 0x01, flags & 0x02, crc, true);
            }
        } else if (type == 0x7b) {
            out.complete = true;
            done = !(flags & 0x0001);
            return !done;
        }
        // Checked before pos moves, again by subtraction. In a file of 1000 bytes, a block at 900
        // with a header of 50 and data of 60 gives 950 > 940 and is cut short.
        if (add > quint64(r.size()) || pos + qint64(size) > r.size() - qint64(add)) {
            out.truncated = true;  // the block's data runs past the file's end
            return false;
        }
        pos += qint64(size) + qint64(add);
    }
    return false;
}

// A RAR 5 variable-length integer at `at` of `b`; false when it runs past `end` or beyond 64 bits.
bool vint(const QByteArray& b, qsizetype& at, qsizetype end, quint64& v)
{
    v = 0;
    // Each byte gives seven bits, lowest first, and its top bit says that more follow: 0x96 0x01
    // is 22 + (1 << 7) = 150.
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= end)
            return false;
        const quint8 c = quint8(b[at++]);
        v |= quint64(c & 0x7F) << shift;
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// Works under the same contract as rar4Volume. Each block here is a CRC32, the header's size as a
// variable-length integer, the header itself and then its data.
bool rar5Volume(PieceReader& r, qint64 pos, bool firstVolume, ArchiveFacts& out, int maxEntries, bool commentOnly,
                bool& done)
{
    done = true;
    for (int blocks = 0; blocks < 4 * kMaxHeaderEntries; ++blocks) {
        if (pos == r.size()) {
            // Every RAR 5 volume ends with an end block: one that ends without it was cut short.
            out.truncated = true;
            out.complete = true;
            done = false;
            return true;
        }
        // Four bytes of CRC and up to three of size, which is enough for the largest header
        // allowed. Near the file's end fewer are read, so that a cut can be told from damage.
        const QByteArray head = r.read(pos, std::min<qint64>(7, r.size() - pos));
        qsizetype at = 4;
        quint64 hsize = 0;
        // A header is at most 2 MB.
        if (head.size() < 5 || !vint(head, at, head.size(), hsize) || hsize == 0 || hsize > 2 * 1024 * 1024) {
            if (firstVolume && out.openState != 0)
                out.openState = 12;
            out.truncated = head.size() < 7;
            return false;
        }
        // The size counts from behind its own field: a one-byte size of 10 leaves `at` at 5 and
        // gives a total of 15. The CRC covers all but its own four bytes, the size field included.
        const qint64 total = qint64(at) + qint64(hsize);
        const QByteArray h = r.read(pos, total);
        if (h.size() != total || crcOf(h.constData() + 4, h.size() - 4) != le32(h.constData())) {
            if (firstVolume && out.openState != 0)
                out.openState = 12;
            out.truncated = pos + total > r.size();
            return false;
        }
        const qsizetype end = h.size();
        quint64 type = 0, flags = 0, extra = 0, data = 0;
        // The two lengths are present only when their flags are set, and they must be read in this
        // order. Limiting `extra` to the header's size keeps the start of the extra area, counted
        // back from `end`, inside the array.
        if (!vint(h, at, end, type) || !vint(h, at, end, flags) || ((flags & 1) && !vint(h, at, end, extra)) ||
            ((flags & 2) && !vint(h, at, end, data)) || extra > quint64(end))
            return false;
        if (firstVolume && out.openState != 0) {
            // Encrypted headers come before the archive header: the archive opens, its headers are not read.
            if (type == 4) {
                out.openState = 0;
                return false;
            }
            if (type != 1) {
                out.openState = 12;
                return false;
            }
            out.openState = 0;
        }
        if (type == 4)
            return false;  // encrypted headers
        if (type == 2 || type == 3) {
            quint64 fileFlags = 0, unpacked = 0, attr = 0, comp = 0, host = 0, nameLen = 0;
            quint32 crc = 0;
            if (!vint(h, at, end, fileFlags) || !vint(h, at, end, unpacked) || !vint(h, at, end, attr))
                return false;
            // The time is skipped unread. Should the skip pass `end`, the next field's own bounds
            // test fails.
            if (fileFlags & 0x2)
                at += 4;
            if (fileFlags & 0x4) {
                if (at + 4 > end)
                    return false;
                crc = le32(h.constData() + at);
                at += 4;
            }
            if (!vint(h, at, end, comp) || !vint(h, at, end, host) || !vint(h, at, end, nameLen) ||
                nameLen > quint64(end - at))
                return false;
            HeaderFacts f;
            f.name = h.mid(at, qsizetype(nameLen));
            f.utf8 = true;
            at += qsizetype(nameLen);
            f.unpacked = qint64(unpacked);
            f.packed = qint64(data);
            f.attributes = quint32(attr);
            // Bits 7 to 9 hold the method; adding 0x30 gives RAR 4's numbering, so 0x30 means
            // stored in both formats. A value of 0x180 gives 0x33.
            f.method = 0x30 + int((comp >> 7) & 7);
            f.unpackVersion = (comp & 0x3F) == 0 ? 50 : 70;
            f.folder = fileFlags & 0x1;
            f.at = pos;
            // The extra area: an encryption record marks the data encrypted.
            for (qsizetype x = end - qsizetype(extra); x < end;) {
                quint64 rsize = 0, rtype = 0;
                qsizetype y = x;
                if (!vint(h, y, end, rsize) || rsize == 0 || rsize > quint64(end - y))
                    break;
                // The record's size counts from behind the size field, so `next` is right whatever
                // the record holds, and unknown types are stepped over.
                const qsizetype next = y + qsizetype(rsize);
                if (vint(h, y, next, rtype) && rtype == 1)
                    f.encrypted = true;
                x = next;
            }
            const qint64 dataAt = pos + total;
            if (type == 3) {
                if (f.name == "CMT") {
                    takeComment(out, r, dataAt, f.packed, f.unpacked, f.method == 0x30, fileFlags & 0x4, crc, false);
                    // Set whatever takeComment decided; commentState tells whether there is a
                    // text.
                    out.commentUtf8 = true;
                }
            } else {
                if (commentOnly)
                    return false;
                const bool continues = flags & 0x8;
                if (out.entries.size() >= maxEntries &&
                    !(continues && !out.entries.isEmpty() && out.entries.last().name == f.name))
                    return false;
                addFile(out, f, continues, flags & 0x10, crc, fileFlags & 0x4);
            }
        } else if (type == 5) {
            quint64 endFlags = 0;
            // An end block without flags leaves endFlags at 0, which means no further volume.
            vint(h, at, end, endFlags);
            out.complete = true;
            done = !(endFlags & 1);
            return !done;
        }
        if (data > quint64(r.size()) || pos + total > r.size() - qint64(data)) {
            out.truncated = true;  // the block's data runs past the file's end
            return false;
        }
        pos += total + qint64(data);
    }
    return false;
}

// One volume (index v); true when the next one is to be read.
bool rarVolume(PieceReader& r, qsizetype v, qint64 from, int maxEntries, bool commentOnly, ArchiveFacts& out)
{
    const QByteArray sig = r.read(0, std::min<qint64>(8, r.size()));
    // Returning before `complete` is cleared lets the verdict of the volume before stand when the
    // next one cannot be opened.
    if (!r.ok())
        return false;
    bool done = true, more = false;
    out.complete = false;
    if (sig.startsWith(QByteArray(kRar4, 7)))
        more = rar4Volume(r, v == 0 && from > 0 ? from : 7, v == 0 && from <= 0, out, maxEntries, commentOnly, done);
    else if (sig == QByteArray(kRar5, 8))
        more = rar5Volume(r, 8, v == 0, out, maxEntries, commentOnly, done);
    return more && !done;
}

ArchiveFacts readRar(const QStringList& volumes, qint64 from, int maxEntries, bool commentOnly)
{
    ArchiveFacts out;
    for (qsizetype v = 0; v < volumes.size(); ++v) {
        PieceReader r(volumes[v]);
        if (!rarVolume(r, v, from, maxEntries, commentOnly, out))
            break;
    }
    // A walk from an offset never passes the archive header that sets openState, so a header read
    // there stands as the proof that the archive opens.
    if (from > 0 && !out.entries.isEmpty())
        out.openState = 0;
    return out;
}

}  // namespace

ArchiveFacts readRarHeaders(const QStringList& volumes, bool commentOnly)
{
    return readRar(volumes, 0, kMaxHeaderEntries, commentOnly);
}

// Runs the same parsers over bytes in memory. For rar they count as a single volume, so a wish for
// the next one is dropped.
ArchiveFacts readHeaderBytes(const QByteArray& bytes, bool rar)
{
    PieceReader r(bytes);
    if (!rar)
        return zipDirectory(r, false);
    ArchiveFacts out;
    rarVolume(r, 0, 0, kMaxHeaderEntries, false, out);
    return out;
}

ArchiveFacts readRarHeaderAt(const QString& file, qint64 at)
{
    // The first block follows the 7-byte signature and is the archive header, so no entry can
    // start at or before offset 7.
    if (at <= 7)
        return {};
    return readRar({file}, at, 1, false);
}

QString zipMethodText(int method, quint32 flags)
{
    switch (method) {
    case 0: return QStringLiteral("Stored");
    case 1: return QStringLiteral("Shrunk");
    // Methods 2 to 5 become Reduce1 to Reduce4.
    case 2: case 3: case 4: case 5: return QStringLiteral("Reduce%1").arg(method - 1);
    case 6: return QStringLiteral("Implode");
    case 7: return QStringLiteral("Token");
    // Bits 1 and 2 of the flags pick the letter: flags of 0 give "Defl:N", 0x2 gives "Defl:X".
    case 8: return QStringLiteral("Defl:") + QLatin1Char("NXFS"[(flags >> 1) & 3]);
    case 9: return QStringLiteral("Def64");
    case 10: return QStringLiteral("ImplDCL");
    case 12: return QStringLiteral("BZip2");
    case 14: return QStringLiteral("LZMA");
    case 18: return QStringLiteral("Terse");
    case 19: return QStringLiteral("IBMLZ77");
    case 93: return QStringLiteral("Zstd");
    case 95: return QStringLiteral("XZ");
    case 97: return QStringLiteral("WavPack");
    case 98: return QStringLiteral("PPMd");
    default: return QStringLiteral("Unk:%1").arg(method, 3, 10, QLatin1Char('0'));
    }
}

// The saving in tenths of a percent: 1000 bytes packed to 250 give 750. An entry that grew from
// 100 to 150 gives -500, and an empty one gives 0 instead of a division by zero.
qint32 zipCompressionFactor(qint64 unpacked, qint64 packed)
{
    if (unpacked <= 0)
        return 0;
    const double saved = 1000.0 * double(unpacked - packed) / double(unpacked);
    // A tiny entry with a large packed size is cut off: 1 byte packed to 10,000 would be
    // -9,999,000 and becomes -1,000,000.
    return qint32(std::clamp(std::llround(saved), -1000000ll, 1000ll));
}

}  // namespace coffrel::archives
