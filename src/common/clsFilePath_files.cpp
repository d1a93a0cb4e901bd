// Numbered backups, binary and text file reading and writing, and the encoding conversions.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "common/FileOps.h"
#include "common/Random.h"
#include "common/TextCodec.h"
#include "common/TextSniff.h"
#include "common/clsFilePath.h"

namespace {

// Strict UTF-8 (common/TextSniff.h); a sequence cut off by the end of the buffer is accepted when a complete
// multi-byte sequence came before it.
bool validUtf8(const unsigned char* p, qsizetype n)
{
    coffrel::text::Utf8Check check;
    return check.feed(QByteArrayView(p, n)) && check.valid();
}

bool hasUtf8Bom(const QByteArray& b)
{
    return b.startsWith("\xEF\xBB\xBF");
}

QStringList splitLines(const QString& text)
{
    // CR LF stands first among the choices, so a pair counts as one line end and not two; a lone
    // CR or LF ends a line as well. "a\r\nb" gives two entries, and an empty text gives one empty
    // entry.
    static const QRegularExpression eol(QStringLiteral("\r\n|\r|\n"));
    return text.split(eol);
}

QString decodeHtml(const QByteArray& raw)
{
    // The clues are tried from strongest to weakest: a byte order mark, then the charset the page
    // names, then whether the bytes are valid UTF-8, and GB18030 when none of these decides.
    if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF") || hasUtf8Bom(raw)) {
        auto enc = QStringConverter::encodingForData(raw);
        if (enc) {
            QStringDecoder d(*enc);
            return d.decode(raw);
        }
    }
    // The search runs before the encoding is known, so the first 4096 bytes are read as Latin-1,
    // which gives one character for each byte and leaves ASCII names readable. The quote is
    // optional, matching both charset=gbk and charset="gbk".
    static const QRegularExpression cs(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = cs.match(QString::fromLatin1(raw.left(4096)));
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
            return QString::fromUtf8(raw);
        // Names starting with "gb" and cp936 go straight to the GB decoder. A name that
        // QStringDecoder does not know ends there too, without the UTF-8 test below being tried.
        if (!name.startsWith(QLatin1String("gb")) && name != QLatin1String("cp936")) {
            QStringDecoder d(name.toLatin1().constData());
            if (d.isValid())
                return d.decode(raw);
        }
        return coffrel::fromGB(raw);
    }
    if (validUtf8(reinterpret_cast<const unsigned char*>(raw.constData()), raw.size()))
        return QString::fromUtf8(raw);
    return coffrel::fromGB(raw);
}

// A page read for its text only: nothing it names is loaded. QTextDocument would read a style sheet or a
// background picture the page names from the disk as it parses (a FIFO would hold it for ever, /dev/zero never
// ends) and decode the picture without a bound; an empty value, unlike none, keeps it from trying.
class TextOfPage : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        return type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QByteArray());
    }
};

}  // namespace

QString clsFilePath::backupFile(const QString& FName)
{
    if (!fileExist(FName))
        return {};
    const QString folder = getFilePathName(FName);
    // The number prefix is left out of the backup's name: "/a/12_x.txt" is copied to "/a/x01.bak",
    // then "/a/x02.bak". Past 99 the number simply grows to three digits or more.
    QString title = getFileTitleName(FName, true);
    // A name such as "12_.txt" has nothing left once its number is taken off, so the title is
    // taken again with the number, giving "12_01.bak".
    if (title.isEmpty())
        title = getFileTitleName(FName, false);
    for (int n = 1; n <= 32767; ++n) {
        const QString candidate =
            folder + title + QString::number(n).rightJustified(2, QLatin1Char('0')) + QStringLiteral(".bak");
        // exists() follows links and answers false for a link whose target is gone. The isSymLink
        // test makes such a link count as a taken number too.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // Never onto an existing backup: the copy fails rather than replace one made meanwhile.
        return coffrel::fileops::copyFile(FName, candidate, false) ? candidate : QString();
    }
    return {};
}

qint64 clsFilePath::loadBinFile(const QString& FName, QByteArray& b)
{
    // Only a regular file is read, up to the size it has when opened: a FIFO or a device is skipped, named.
    QByteArray data;
    if (FName.isEmpty())
        return 0;
    if (const QString kind = coffrel::fileops::notRegularKind(FName); !kind.isEmpty())
        return fail(QStringLiteral("读取文件"), FName + QStringLiteral(" 不是普通文件 (") + kind +
                                                    QStringLiteral("), 已跳过"));
    if (!coffrel::fileops::readRegularFile(FName, data) || data.isEmpty())
        return 0;
    // The caller's array is assigned last, so a failed read or an empty file leaves it as it was.
    // Callers must look at the returned size, not at b.
    b = std::move(data);
    return b.size();
}

qint64 clsFilePath::loadBinFileLong(const QString& FName, QVector<qint32>& b)
{
    QByteArray raw;
    const qint64 n = loadBinFile(FName, raw);
    if (n <= 0)
        return 0;
    const qint64 words = n / 4;
    // There is one element more than the returned count, holding the bytes left over after the
    // last whole word, filled up with zeros. A file of 6 bytes returns 1, with out[0] from bytes 0
    // to 3 and out[1] from bytes 4 and 5.
    QVector<qint32> out(words + 1, 0);
    // The loop reads four bytes at words * 4, which is at or near the end of the data; the padding
    // keeps that last read inside the buffer.
    raw.append(QByteArray(4, '\0'));
    for (qint64 i = 0; i <= words; ++i)
        out[i] = qFromLittleEndian<qint32>(raw.constData() + i * 4);
    if (n % 4 == 0)
        out[words] = 0;
    b = std::move(out);
    return words;
}

qint64 clsFilePath::loadBinFileSegment(const QString& FName, QByteArray& b, qint64 spos, qint64 l)
{
    // Positions count from 1, so spos 1 is the first byte, and anything lower is taken as 1.
    if (spos < 1)
        spos = 1;
    QFile f(FName);
    // isFile is asked before open, because opening a FIFO for reading can wait until somebody
    // writes to it.
    if (FName.isEmpty() || l <= 0 || !QFileInfo(FName).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = f.size();
    // Any start inside the file reads, the last byte included.
    if (spos > size || !f.seek(spos - 1))
        return 0;
    // The length is cut at the end of the file: with size 10, spos 8 and l 5, three bytes are
    // read. If fewer than count arrive, the result is 0 and b keeps its old content.
    const qint64 count = qMin(l, size - spos + 1);
    QByteArray data = f.read(count);
    if (data.size() != count)
        return 0;
    b = std::move(data);
    return count;
}

void clsFilePath::rndBinData(QByteArray& b, qint64 nn)
{
    // Zero or a negative nn means the whole array, and a larger nn is cut to its size. The bytes
    // are overwritten in place and the array never grows.
    const qint64 count = nn <= 0 ? b.size() : qMin<qint64>(nn, b.size());
    char* p = b.data();
    for (qint64 i = 0; i < count; ++i)
        p[i] = char(int(std::nearbyint(coffrel::appRandom().next() * 255.0)));
}

int clsFilePath::saveBinFileSegment(const QString& FName, const QByteArray& nr, qint64 spos)
{
    if (spos < 1)
        spos = 1;
    if (FName.isEmpty() || nr.isEmpty())
        return 0;
    QFile f(FName);
    // ReadWrite creates a missing file and keeps the bytes of an existing one, where WriteOnly
    // alone would empty it. The segment is written in place, unlike saveBinFile, which hands the
    // whole content to writeAtomic.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(spos - 1))
        return 0;
    // write may only fill Qt's buffer; flush brings an error such as a full disk to light while it
    // can still be reported.
    if (f.write(nr) != nr.size() || !f.flush())
        return 0;
    return 1;
}

int clsFilePath::saveBinFile(const QString& FName, const QByteArray& nr)
{
    // Empty data is refused, so an existing file is not replaced by an empty one.
    if (nr.isEmpty())
        return 0;
    return coffrel::fileops::writeAtomic(FName, nr) ? 1 : 0;
}

QString clsFilePath::loadHtmToTxt(const QString& FName)
{
    QByteArray raw;
    if (loadBinFile(FName, raw) <= 0)
        return {};
    TextOfPage doc;
    doc.setHtml(decodeHtml(raw));
    return doc.toPlainText();
}

QString clsFilePath::loadTxtFileWithConv(const QString& FName)
{
    if (!fileExist(FName))
        return {};
    QByteArray b;
    qint64 n = loadBinFile(FName, b);
    if (n <= 0)
        return {};
    // Both conversions leave GB bytes in b, so a single decoder serves all three cases. Bytes that
    // pass neither test are taken as GB already.
    if (binIsUnicode(b))
        n = unicode2ANSI(b);
    else if (binIsUTF8(b))
        n = UTF82ANSI(b);
    return n > 0 ? coffrel::fromGB(b) : QString();
}

QString clsFilePath::loadTxtFile(const QString& FName)
{
    if (!fileExist(FName))
        return {};
    QByteArray b;
    if (loadBinFile(FName, b) <= 0)
        return {};
    return coffrel::fromGB(b);
}

qint32 clsFilePath::loadTxtListFile(const QString& FName, QStringList& s)
{
    if (!fileExist(FName))
        return 0;
    QByteArray b;
    // The result needs no test: after a failed read b is still empty, which splits into one blank
    // line that is dropped, so the count is 0.
    loadBinFile(FName, b);
    QStringList found;
    for (const QString& line : splitLines(coffrel::fromGB(b))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            found.append(t);
    }
    // The list counts from 1, with an empty text at index 0. When no line is found, s keeps its
    // former content and the returned 0 is the sign of it.
    if (!found.isEmpty()) {
        s.clear();
        s.append(QString());
        s.append(found);
    }
    return qint32(found.size());
}

int clsFilePath::saveTxtListFile(const QString& FName, const QStringList& s, qint32 ns)
{
    if (ns > 0 && s.size() <= ns)
        return 0;  // fewer lines than asked for: the file is left as it was
    QString text;
    for (qint32 i = 1; i <= ns; ++i)
        text += s[i] + QStringLiteral("\r\n");
    return coffrel::fileops::writeAtomic(FName, coffrel::toGB(text)) ? 1 : 0;
}

int clsFilePath::saveTxtFile(const QString& FName, const QString& s)
{
    return coffrel::fileops::writeAtomic(FName, coffrel::toGB(s + QStringLiteral("\r\n"))) ? 1 : 0;
}

bool clsFilePath::binIsUTF8(const QByteArray& b)
{
    if (b.isEmpty())
        return false;
    const qsizetype start = hasUtf8Bom(b) ? 3 : 0;
    return validUtf8(reinterpret_cast<const unsigned char*>(b.constData()) + start, b.size() - start);
}

bool clsFilePath::binIsUTF8_3(const QByteArray& b)
{
    return hasUtf8Bom(b);
}

QByteArray clsFilePath::EncodeToBytes(const QString& sData)
{
    return sData.toUtf8();
}

QByteArray clsFilePath::DecodeToBytes(const QByteArray& sData)
{
    const qsizetype nul = sData.indexOf('\0');
    const QString s = QString::fromUtf8(nul < 0 ? sData : sData.left(nul));
    // The text up to the first NUL becomes UTF-16 little-endian with one zero byte after it: "AB"
    // gives the five bytes 41 00 42 00 00.
    QByteArray out(s.size() * 2 + 1, '\0');
    for (qsizetype i = 0; i < s.size(); ++i)
        qToLittleEndian<quint16>(s[i].unicode(), out.data() + i * 2);
    return out;
}

qint64 clsFilePath::UTF82ANSI(QByteArray& b)
{
    // The view trims the byte order mark and everything from the first NUL on without copying. It
    // points into b, so b must not change until the view has been used.
    QByteArrayView v(b);
    if (hasUtf8Bom(b))
        v = v.sliced(3);
    const qsizetype nul = v.indexOf('\0');
    if (nul >= 0)
        v = v.first(nul);
    // ASCII is the same bytes in GB18030: converting 1,000 ASCII texts of 1 to 16 KB (a folder import of the
    // library_import bench) takes 2-3 ms instead of 13-22 ms.
    if (std::all_of(v.begin(), v.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; })) {
        // With nothing trimmed, b is already the result. Otherwise toByteArray makes its own copy
        // before b, which the view points into, is replaced.
        if (v.size() != b.size())
            b = v.toByteArray();
        return b.size();
    }
    b = coffrel::toGB(QString::fromUtf8(v));
    return b.size();
}

bool clsFilePath::binIsUnicode(const QByteArray& b)
{
    if (b.size() < 2)
        return false;
    const bool le = b.startsWith("\xFF\xFE"), be = b.startsWith("\xFE\xFF");
    if (!le && !be)
        return false;
    // Surrogates must come in pairs; anything else is not UTF-16 text.
    bool wantLow = false;
    for (qsizetype i = 2; i + 1 < b.size(); i += 2) {
        const quint16 u =
            le ? qFromLittleEndian<quint16>(b.constData() + i) : qFromBigEndian<quint16>(b.constData() + i);
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        // This one test catches both faults: a high surrogate not followed by a low one, and a low
        // one with no high before it.
        if (wantLow != low)
            return false;
        wantLow = high;
    }
    // A text that ends right after a high surrogate is refused as well.
    return !wantLow;
}

qint64 clsFilePath::unicode2ANSI(QByteArray& b)
{
    const bool be = b.startsWith("\xFE\xFF");
    // Without a byte order mark the data is read as little-endian from its first byte. An odd last
    // byte is dropped by the division below.
    const qsizetype start = (be || b.startsWith("\xFF\xFE")) ? 2 : 0;
    const qsizetype units = (b.size() - start) / 2;
    QString s(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) {
        const char* p = b.constData() + start + i * 2;
        s[i] = QChar(be ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p));
    }
    b = coffrel::toGB(s);
    return b.size();
}

qint64 clsFilePath::ddStrlen(const QString& tstr)
{
    return coffrel::gbLength(tstr);
}

QString clsFilePath::ddStrLeft(const QString& str5, qint64 len5)
{
    if (len5 <= 0)
        return {};
    // The length counts GB bytes, not characters: "中文ab" is six bytes long, so 4 gives "中文", and
    // ddStrRight with 2 gives "ab".
    return coffrel::fromGB(coffrel::toGB(str5).left(len5));
}

QString clsFilePath::ddStrRight(const QString& str5, qint64 len5)
{
    if (len5 <= 0)
        return {};
    return coffrel::fromGB(coffrel::toGB(str5).right(len5));
}
