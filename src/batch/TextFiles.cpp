/*
 * Reads a text file, remembers how it was encoded and writes changed text back the same way.
 * detectEncoding picks the encoding from the bytes, decodeText strips the byte-order mark and
 * encodeText puts it back, so the three must agree on every TextEncoding value. The encoding
 * travels with the text in TextFile from readTextFile to writeTextFile. The line functions work on
 * decoded text alone and touch no file.
 */
#include "batch/TextFiles.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "batch/BatchNames.h"
#include "common/FileOps.h"
#include "common/TextCodec.h"

namespace coffrel::batch {

namespace {
bool validUtf8(const QByteArray& b, qsizetype from)
{
    // Stateless makes a sequence cut off at the end an error too, so bytes that stop in the middle
    // of a character do not pass as UTF-8.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = d.decode(QByteArrayView(b).sliced(from));  // decoding happens here
    (void)decoded;
    return !d.hasError();
}

bool pureAscii(const QByteArray& b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
}  // namespace

// The marks are tested before the content, as a marked file needs no guess. Pure ASCII reads the
// same either way and is taken as Local, so Chinese text added to such a file is written in
// GB18030.
TextEncoding detectEncoding(const QByteArray& b)
{
    if (b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE)
        return TextEncoding::Utf16LE;
    if (b.size() >= 2 && uchar(b[0]) == 0xFE && uchar(b[1]) == 0xFF)
        return TextEncoding::Utf16BE;
    if (b.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (!pureAscii(b) && validUtf8(b, 0))
        return TextEncoding::Utf8;
    return TextEncoding::Local;
}

// e must come from detectEncoding on the same bytes: sliced() requires that the two or three bytes
// of the mark are really there.
QString decodeText(const QByteArray& b, TextEncoding e)
{
    switch (e) {
    case TextEncoding::Utf16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(b).sliced(2));
    }
    case TextEncoding::Utf16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(b).sliced(2));
    }
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(QByteArrayView(b).sliced(3));
    case TextEncoding::Utf8:
        return QString::fromUtf8(b);
    case TextEncoding::Local:
        break;
    }
    return coffrel::fromGB(b);
}

// QStringEncoder writes no mark by default, so it is added by hand, exactly the one decodeText cut
// off.
QByteArray encodeText(const QString& text, TextEncoding e)
{
    switch (e) {
    case TextEncoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(enc.encode(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF", 2) + QByteArray(enc.encode(text));
    }
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Local:
        break;
    }
    return coffrel::toGB(text);
}

std::optional<TextFile> readTextFile(const QString& path)
{
    QByteArray b;
    if (!coffrel::fileops::readRegularFile(path, b))
        return std::nullopt;
    TextFile f;
    f.encoding = detectEncoding(b);
    f.text = decodeText(b, f.encoding);
    return f;
}

bool writeTextFile(const QString& path, const TextFile& file)
{
    return coffrel::fileops::writeAtomic(path, encodeText(file.text, file.encoding));
}

// A single CR LF anywhere decides for CR LF, even among bare LFs; a text without any LF gets CR LF
// as well.
QString lineEndOf(const QString& text)
{
    if (text.contains(QStringLiteral("\r\n")) || !text.contains(QLatin1Char('\n')))
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}

QString dropBlankLines(const QString& text)
{
    const QString eol = lineEndOf(text);
    QStringList lines = text.split(eol);
    const bool endsWithEol = text.endsWith(eol);
    // A final line end makes split() return an empty last item that is no line. "a\r\n\r\nb\r\n"
    // gives "a", "", "b", "" and ends up as "a\r\nb\r\n".
    if (endsWithEol)
        lines.removeLast();
    QStringList kept;
    for (const QString& l : lines) {
        QString bare = l;
        // With LF as the line end the text holds no CR LF, so only a last line without LF can end
        // in CR. The CR is left out of the blank test only; a kept line is stored unchanged.
        if (eol == QLatin1String("\n") && bare.endsWith(QLatin1Char('\r')))
            bare.chop(1);
        if (!isBlankLine(bare))
            kept << l;
    }
    // Without this, a text of blank lines that ends with a line end would come back as one lone
    // line end instead of empty.
    if (kept.isEmpty())
        return {};
    QString out = kept.join(eol);
    if (endsWithEol)
        out += eol;
    return out;
}

}  // namespace coffrel::batch
