#pragma once
// Text files that the batch tools change in place keep what they were: the encoding they were read in (UTF-16
// of either byte order with its mark, UTF-8 with or without a mark, else the local code page GB18030), their
// byte-order mark and their line ends. Nothing is added per run, so running an operation twice gives the same
// bytes as running it once when the text does not change. Files are replaced whole (written beside, renamed
// over), so a failed write leaves the old file.
#include <QByteArray>
#include <QString>
#include <optional>

namespace coffrel::batch {

enum class TextEncoding { Local, Utf8, Utf8Bom, Utf16LE, Utf16BE };

struct TextFile {
    QString text;
    TextEncoding encoding = TextEncoding::Local;
};

// How the bytes are encoded: a UTF-16 mark, valid UTF-8 (a mark or not; pure ASCII counts as local text), else
// the local code page.
TextEncoding detectEncoding(const QByteArray& bytes);
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QByteArray encodeText(const QString& text, TextEncoding encoding);

// nullopt when the file cannot be read.
std::optional<TextFile> readTextFile(const QString& path);
// The text written in the file's encoding; false when it cannot be written.
bool writeTextFile(const QString& path, const TextFile& file);

// The line end the text uses most: CR LF, else LF when it has any, else CR LF.
QString lineEndOf(const QString& text);
// The text without its blank lines (only " ", "　" and NUL), its own line ends kept, a final line end kept when
// the text had one. Empty when every line is blank.
QString dropBlankLines(const QString& text);

}  // namespace coffrel::batch
