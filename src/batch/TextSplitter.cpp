/*
 * Cuts large text files into numbered pieces at line breaks without holding a whole file in
 * memory. splitFolder chooses the files and splitTextFile joins the parts for each:
 * LocalTextStream delivers the text chunk by chunk, cutStream decides where to cut, and a
 * PieceSink writes through one PieceFile at a time. To cutStream a read error looks like the end
 * of the text, so the sink and splitTextFile ask the stream's failed() themselves. The source is
 * deleted last, after every check has passed. cutPieces applies the same cutting rule to bytes
 * already in memory.
 */
#include "batch/TextSplitter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <memory>

#include "batch/BatchItems.h"
#include "common/FileOps.h"
#include "common/TextCodec.h"
#include "common/TextSniff.h"
#include "common/clsFilePath.h"

namespace coffrel::batch {

// With limit 8, "line1\nline2\nend" gives "line1" (break at 5), "line2" (break at 11) and "end",
// because 12 + 8 is past the 15 bytes.
QList<QByteArray> cutPieces(const QByteArray& bytes, qint64 limit)
{
    QList<QByteArray> pieces;
    const qint64 len = bytes.size();
    qint64 start = 0;
    if (limit <= 0)
        limit = len > 0 ? len : 1;
    while (start < len) {
        if (start + limit > len) {
            pieces << bytes.mid(start);
            break;
        }
        qint64 cut = -1;
        // Searched backwards, so a piece is as long as the limit allows. Cutting by bytes splits
        // no character: CR and LF never occur inside a multi-byte GB18030 character.
        for (qint64 i = start + limit - 1; i >= start; --i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                cut = i;
                break;
            }
        }
        // No break in the window, or one only at its first byte, which would give an empty piece:
        // the whole rest becomes one piece, whatever its length.
        if (cut <= start) {
            pieces << bytes.mid(start);
            break;
        }
        pieces << bytes.mid(start, cut - start);
        // The break byte itself goes into no piece.
        start = cut + 1;
    }
    return pieces;
}

// Folder "/a", title "book", number 7 and "txt" give "/a/book_007.txt". Three digits are the
// minimum: 1000 gives "_1000".
QString pieceName(const QString& folder, const QString& title, qint32 number, const QString& ext)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + title + QLatin1Char('_') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
           (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

namespace {
constexpr qint64 kChunk = qint64(1) << 20;

// The file's text in the local code page, a chunk at a time: UTF-16 (by its mark, or told without one) and UTF-8
// are turned into GB18030 on the way, whole characters only in each chunk; anything else is passed on as it is.
class LocalTextStream {
public:
    enum class Code { Utf16LE, Utf16BE, Utf8, Local };

    // Settles the encoding before any text is handed out, then goes back to the start; next() may
    // be called only after this returned true.
    bool open(const QString& path, QString* why)
    {
        if (!m_in.open(path, why))
            return false;
        QByteArray head(qsizetype(std::min<qint64>(m_in.size(), 64 * 1024)), Qt::Uninitialized);
        if (!readAll(head, why))
            return false;
        const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
        m_skip = 0;
        if (head.size() >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
            m_code = Code::Utf16LE;
            m_skip = 2;
        } else if (head.size() >= 2 && h[0] == 0xFE && h[1] == 0xFF) {
            // Both UTF-16 marks are two bytes long, and m_skip keeps them out of the converted
            // text.
            m_code = Code::Utf16BE;
            m_skip = 2;
        } else if (const text::Utf16Order o = text::utf16WithoutMark(head); o != text::Utf16Order::None) {
            m_code = o == text::Utf16Order::LittleEndian ? Code::Utf16LE : Code::Utf16BE;
        } else {
            // UTF-8 only when the whole file is: one pass to tell, then the text.
            m_code = Code::Local;
            if (m_in.size() > 0) {
                const bool bom = head.startsWith("\xEF\xBB\xBF");
                text::Utf8Check check;
                // The head has already been read from m_in, so it is fed first and the loop below
                // goes on behind it. The mark is left out of the check.
                bool ok = check.feed(QByteArrayView(head).sliced(bom ? 3 : 0));
                QByteArray buf(kChunk, Qt::Uninitialized);
                // Stops at the first invalid byte, so a file in the local code page is usually not
                // read through here.
                for (qint64 n; ok && (n = m_in.read(buf.data(), kChunk, why)) != 0;) {
                    if (n < 0)
                        return false;
                    ok = check.feed(QByteArrayView(buf.constData(), qsizetype(n)));
                }
                if (ok && check.valid()) {
                    m_code = Code::Utf8;
                    m_skip = bom ? 3 : 0;
                }
            }
        }
        // The checks above have moved the read position; without going back, the text would start
        // behind the head.
        if (!m_in.rewind()) {
            if (why)
                *why = path + QStringLiteral(" 读取出错");
            return false;
        }
        m_first = true;
        m_ended = false;
        m_carry.clear();
        m_read = 0;
        m_endedAtZero = -1;
        return true;
    }

    // The next converted bytes (never empty); false at the end, or on a read error (why set).
    bool next(QByteArray& out, QString* why)
    {
        out.clear();
        // Repeats because a chunk can convert to nothing, for example when all its bytes have to
        // wait for the next one; an empty result would look like the end.
        while (out.isEmpty() && !m_ended) {
            QByteArray raw(m_carry);
            const qsizetype had = raw.size();
            // The new bytes go directly behind those carried over, so a character split between
            // two reads is whole again.
            raw.resize(had + kChunk);
            const qint64 n = m_in.read(raw.data() + had, kChunk, why);
            if (n < 0) {
                m_failed = true;
                return false;
            }
            raw.truncate(had + qsizetype(n));
            m_read += n;
            m_carry.clear();
            // The end shows only as a read of 0 bytes, so the last call to convert() gets just the
            // carried bytes.
            const bool last = n == 0;
            if (m_first) {
                // The mark stands only at the start of the file, so it is removed from the first
                // chunk alone.
                raw.remove(0, std::min<qsizetype>(m_skip, raw.size()));
                m_first = false;
            }
            if (last)
                m_ended = true;
            out = convert(raw, last);
        }
        return !out.isEmpty();
    }

    bool failed() const { return m_failed; }
    // Where a UTF-8 text ended at a zero byte (the offset in the file), -1 when it did not.
    qint64 endedAtZero() const { return m_endedAtZero; }

private:
    // One read may give fewer bytes than asked for, hence the loop; a file that ends early leaves
    // b shorter.
    bool readAll(QByteArray& b, QString* why)
    {
        qsizetype got = 0;
        while (got < b.size()) {
            const qint64 n = m_in.read(b.data() + got, b.size() - got, why);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += qsizetype(n);
        }
        b.truncate(got);
        return true;
    }

    // Converts what is complete in raw and leaves the remainder in m_carry for the next call; with
    // last set nothing more will come, so nothing is held back.
    QByteArray convert(QByteArray& raw, bool last)
    {
        switch (m_code) {
            case Code::Local:
                return raw;
            case Code::Utf8: {
                // The text ends at its first zero byte, as the file utility's conversion ends it.
                if (const qsizetype nul = raw.indexOf('\0'); nul >= 0) {
                    // Counted back from the end of raw, which is file position m_read; carried
                    // bytes and a removed mark then do not matter. A mark, "ab", a zero byte and
                    // "c" give 7 - (4 - 2) = 5.
                    m_endedAtZero = m_read - (raw.size() - nul);
                    raw.truncate(nul);
                    m_ended = true;
                    // The text before the zero byte is final, so no bytes at its end may wait for
                    // a next chunk.
                    last = true;
                }
                qsizetype cut = raw.size();
                if (!last) {
                    // An incomplete sequence at the chunk's end waits for the rest.
                    qsizetype lead = raw.size();
                    // Steps back over continuation bytes (10xxxxxx) to the byte that starts the
                    // last character.
                    while (lead > 0 && raw.size() - lead < 4 && (uchar(raw[lead - 1]) & 0xC0) == 0x80)
                        --lead;
                    if (lead > 0) {
                        const uchar c = uchar(raw[lead - 1]);
                        // The lead byte tells the length. A chunk ending in E4 B8 has a lead for 3
                        // bytes but only 2 present, so the cut falls before E4 and both bytes are
                        // carried.
                        const qsizetype len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                        if (lead - 1 + len > raw.size())
                            cut = lead - 1;
                    }
                }
                m_carry = raw.mid(cut);
                return coffrel::toGB(QString::fromUtf8(QByteArrayView(raw).first(cut)));
            }
            case Code::Utf16LE:
            case Code::Utf16BE: {
                const bool be = m_code == Code::Utf16BE;
                qsizetype units = raw.size() / 2;
                QString s(units, Qt::Uninitialized);
                for (qsizetype i = 0; i < units; ++i) {
                    const char* p = raw.constData() + i * 2;
                    s[i] = QChar(be ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p));
                }
                qsizetype keep = units * 2;  // an odd last byte is no character
                if (!last && units > 0 && s[units - 1].isHighSurrogate()) {
                    s.chop(1);  // its low half comes with the next chunk
                    keep -= 2;
                }
                // Carries an odd byte, a high surrogate or both. Converting half a surrogate pair
                // on its own would lose the character.
                m_carry = last ? QByteArray() : raw.mid(keep);
                return coffrel::toGB(s);
            }
        }
        return {};
    }

    coffrel::fileops::RegularFileReader m_in;
    Code m_code = Code::Local;
    qsizetype m_skip = 0;
    // Raw file bytes, not converted ones, since they are joined with the next read before
    // conversion.
    QByteArray m_carry;
    bool m_first = true;
    bool m_ended = false;
    bool m_failed = false;
    qint64 m_read = 0;  // bytes of the file read so far
    qint64 m_endedAtZero = -1;
};

// One piece under its final name: written beside it and renamed over it at the end, CR LF after its bytes.
class PieceFile {
public:
    explicit PieceFile(const QString& name) : m_file(name) {}
    // A folder of the same name is refused here, before any text is written for the piece.
    bool open() { return !QFileInfo(m_file.fileName()).isDir() && m_file.open(QIODevice::WriteOnly); }
    bool write(QByteArrayView b) { return b.isEmpty() || m_file.write(b.data(), b.size()) == b.size(); }
    // QSaveFile puts the file under its name only in its own commit(), so after a failure a file
    // already there is unchanged.
    bool commit()
    {
        if (m_file.write("\r\n", 2) != 2) {
            m_file.cancelWriting();
            return false;
        }
        return m_file.commit();
    }
    void cancel() { m_file.cancelWriting(); }

private:
    QSaveFile m_file;
};
}  // namespace

// limit must be above 0, since with 0 fill() reads nothing and the text would seem empty. Each
// successful sink.begin() is followed by exactly one sink.end(), also when a write failed. True
// for an empty source, without any piece.
bool cutStream(const std::function<bool(QByteArray&)>& next, qint64 limit, const PieceSink& sink)
{
    QByteArray buf;
    bool ended = false;
    QByteArray chunk;
    // After this, buf holds at least limit bytes or the source has ended, so a shorter buf is
    // known to be the last of the text.
    auto fill = [&] {
        while (!ended && buf.size() < limit) {
            if (!next(chunk))
                ended = true;
            else
                buf += chunk;
        }
    };
    for (;;) {
        fill();
        if (buf.isEmpty())
            return true;
        qint64 cut = -1;
        // Only the first limit bytes are searched, though buf may hold more after a large chunk.
        if (buf.size() >= limit) {
            for (qint64 i = limit - 1; i >= 0; --i) {
                const char c = buf[qsizetype(i)];
                if (c == '\r' || c == '\n') {
                    cut = i;
                    break;
                }
            }
        }
        // Also taken when the only break is at index 0, where cutting would give an empty piece.
        if (cut <= 0) {
            // The last piece: everything from here to the end, passed on as it comes.
            if (!sink.begin())
                return false;
            bool ok = sink.write(buf);
            buf.clear();
            // Asks next() again even after fill() has seen the end, so a source must go on
            // answering false once it is finished.
            while (ok && next(chunk))
                ok = sink.write(chunk);
            return sink.end(ok);
        }
        if (!sink.begin())
            return false;
        const bool ok = sink.write(QByteArrayView(buf).first(qsizetype(cut)));
        if (!sink.end(ok))
            return false;
        // The + 1 drops the break the piece ended at; what follows stays for the next round.
        buf.remove(0, qsizetype(cut) + 1);
    }
}

// Returns the pieces that were completed, also when the run broke off, so a list with entries does
// not mean the whole file was split.
QStringList TextSplitter::splitTextFile(const QString& path)
{
    say(QStringLiteral("分解文件  ...... ") + path);
    clsFilePath& fp = fileUtility();
    // A size below 50 is replaced by 500, not raised to 50: a setting of 20 cuts pieces of 500K.
    qint32 pieceK = m_settings.pieceK < 50 ? 500 : m_settings.pieceK;
    if (pieceK > maxPieceK) {
        pieceK = maxPieceK;
        say(QStringLiteral("每个分解大小最大 %1K，按 %1K 分解 ...... ").arg(maxPieceK) + path);
    }
    const QString title = fp.getFileTitleName(path).trimmed();
    const QString ext = fp.getFileExtName(path).toLower();
    QString out = QFileInfo(path).absolutePath();
    if (m_settings.ownFolders) {
        out += QLatin1Char('/') + title;
        if (!QDir().mkpath(out)) {
            problem(QStringLiteral("不能建立目录 ") + out + QStringLiteral("，") + path + QStringLiteral(" 未分解。"));
            return {};
        }
    }
    LocalTextStream text;
    QString why;
    if (!text.open(path, &why)) {
        problem(why + QStringLiteral("，不能分解。"));
        return {};  // unreadable: no piece, and the file stays
    }
    QStringList written;
    std::unique_ptr<PieceFile> piece;
    QString pieceName_;
    PieceSink sink;
    sink.begin = [&] {
        // Asked before each piece, so a stop falls between pieces and leaves none half written.
        if (keepGoing && !keepGoing()) {
            problem(QStringLiteral("已中止，") + path + QStringLiteral(" 未分解完。"));
            return false;
        }
        // The number follows the pieces already committed, so the names run from _001 without
        // gaps.
        pieceName_ = pieceName(out, title, qint32(written.size()) + 1, ext);
        say(QStringLiteral("分解文件  ...... ") + pieceName_);
        piece = std::make_unique<PieceFile>(pieceName_);
        if (piece->open())
            return true;
        problem(QStringLiteral("不能写入 ") + pieceName_);
        return false;
    };
    sink.write = [&](QByteArrayView b) { return piece->write(b); };
    sink.end = [&](bool ok) {
        // The read state is checked before the commit; otherwise a piece cut short by a read error
        // would be stored as if complete.
        if (ok && !text.failed() && piece->commit()) {
            written << pieceName_;
            return true;
        }
        piece->cancel();
        // A read error is reported once, with its reason, after cutStream returns.
        if (!text.failed())
            problem(QStringLiteral("不能写入 ") + pieceName_);
        return false;
    };
    const bool whole = cutStream([&](QByteArray& b) { return text.next(b, &why); }, qint64(pieceK) * 1024, sink);
    // Checked before whole, because cutStream returns true when the read fails while its buffer is
    // empty.
    if (text.failed()) {
        problem(why + QStringLiteral("，") + path + QStringLiteral(" 未分解完。"));
        return written;  // the pieces so far stay; the source is kept
    }
    // A stop or a failed write; begin or end has already reported it.
    if (!whole)
        return written;
    if (written.isEmpty()) {
        problem(QStringLiteral("文件 ") + path + QStringLiteral(" 没有可分解的内容。"));
        return {};
    }
    if (text.endedAtZero() >= 0) {
        // What follows the zero byte is in no piece: the file stays.
        problem(QStringLiteral("文件 ") + path +
                QStringLiteral(" 的文字在第 %1 字节的空字符处结束，其后的内容未分解。").arg(text.endedAtZero() + 1));
        return written;
    }
    // Reached only when the text was read to its end, every piece was committed and no zero byte
    // cut it short.
    if (m_settings.deleteAfter)
        fp.delFile(path, false);
    return written;
}

// Kept in the list as well as said, so problems can still be looked up after the progress messages
// have passed.
void TextSplitter::problem(const QString& text)
{
    m_problems << text;
    say(text);
}

QStringList TextSplitter::filesToSplit(const QString& folder) const
{
    const qint32 threshold = m_settings.thresholdK < 50 ? 50 : m_settings.thresholdK;
    QStringList out;
    for (const QString& f : filesOf(folder, QStringLiteral("txt"), m_settings.withSubs)) {
        // Whole K are compared after rounding, with halves going to the even number by default. At
        // a threshold of 50, a file of 51,712 bytes (50.5K) rounds to 50 and is left, while 51,713
        // bytes round to 51 and are split.
        const double k = std::nearbyint(double(QFileInfo(f).size()) / 1024.0);
        if (k > threshold)
            out << f;
    }
    return out;
}

// Counts the files that gave at least one piece, including those broken off partway.
qint32 TextSplitter::splitFolder(const QString& folder)
{
    qint32 n = 0;
    // The list is complete before the first piece is written, so new pieces in the same folder are
    // not split again in this run.
    for (const QString& f : filesToSplit(folder)) {
        say(QStringLiteral("处理文件 ... ") + f);
        if (!splitTextFile(f).isEmpty())
            ++n;
        // Asked after the file is counted, so pieces finished before a stop still show in the
        // result.
        if (keepGoing && !keepGoing())
            break;
    }
    return n;
}

}  // namespace coffrel::batch
