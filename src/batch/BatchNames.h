#pragma once
// The name rules of the batch tools: type filters, the parts of a file name, digit runs and their widths,
// Chinese numerals between two marks, cuts at a mark, prefix keys, titles taken from a text and made safe as
// file names, running numbers in front of or behind titles. Pure functions over text; nothing here touches a
// library or the disk.
#include <QString>
#include <QStringList>
#include <optional>

namespace coffrel::batch {

// Trimmed, empty -> "*", only what follows the first "." kept, lower case (" *.TXT " -> "txt", "a.b.c" -> "b.c").
QString normalizeTypeFilter(const QString& text);
// The number a box holds: the numeric value at the start of its text (0 when none), rounded half to even.
qint32 numberAtStart(const QString& text);

// A file's path in parts, split at its last "/" ("\\" is a character of a name, never a separator). The extension
// is what follows the last "." of the name, unless that dot starts the name ("README" and ".profile" have none);
// the title is the name without it, other dots kept.
struct FileNameParts {
    QString folder;  // with its trailing "/", empty for a bare name
    QString title;
    QString ext;     // as the file has it, without the dot
};
FileNameParts splitFileName(const QString& path);
// Why a file or folder may not take the new name: "新名称以“.”开头，文件会被隐藏" when the name starts with "." and
// the old one did not (every listing of the program leaves such names out, so the file would seem lost). Empty
// when it may.
QString hidingNameProblem(const QString& oldName, const QString& newName);
// folder + title, and "." + ext only when the file has an extension.
QString joinFileName(const QString& folder, const QString& title, const QString& ext);

// The three parts of a name around its last digit run ("0"-"9" only); no digits: the whole name as head.
struct DigitSplit {
    QString head, run, tail;
};
DigitSplit splitLastDigitRun(const QString& name);
// The run's value (32-bit) with at least width digits; nullopt when it does not fit 32 bits.
std::optional<QString> writeRunAtWidth(const QString& run, qint32 width);
// The title with its last (first) digit run written at width; unchanged without digits; nullopt on overflow.
std::optional<QString> padLastDigitRun(const QString& title, qint32 width);
std::optional<QString> padFirstDigitRun(const QString& title, qint32 width);

// The Chinese numerals between the first `before` and the first `after` turned into digits, then the last digit
// run of the whole name padded to width. nullopt when the name does not qualify (a mark missing, nothing between
// them, no digits after the conversion). A name without numerals between its marks is read in place and the new
// name is made once, as one string: 10,000 titles in 10 million instructions instead of 62 million (nine strings
// a title), some 15 ms less.
std::optional<QString> chineseNumberName(const QString& name, const QString& before, const QString& after,
                                         qint32 width);

// Cut at the first occurrence of mark: mode 1 keeps what follows (with the mark when !withMark), mode 2 what
// precedes (with the mark when !withMark). nullopt without a mark or for a result shorter than two characters.
std::optional<QString> cutAtMark(const QString& title, const QString& mark, int mode, bool withMark);
// Every occurrence replaced, case-sensitive; an empty find text changes nothing.
QString replaceInName(const QString& title, const QString& find, const QString& rep);
// The text without its trailing run of "0"-"9".
QString stripTrailingDigits(const QString& text);

// A title taken from content made fit to be a file name: line breaks, tabs and control characters dropped,
// "/" and "\" become "_", blanks and leading dots trimmed, cut so that the name with ".ext" stays within 255 bytes. nullopt for
// what is no name at all (empty, ".", "..").
std::optional<QString> safeFileTitle(const QString& title, const QString& ext);

// Titles from a text: the n-th non-blank line (or the first n joined by " "); the text before / after the first
// occurrence of a marker; each cut to limit characters when limit > 0.
QString titleFromLines(const QString& text, qint32 n, bool join, qint32 limit);
QString titleAtMark(const QString& text, const QString& marker, bool after, qint32 limit);

// Running numbers on a table's titles. state is "", "qsx" (numbers in front) or "hsx" (behind); index 0 adds in
// front, 1 behind, 2 removes. Returns the status text to show, empty when the titles changed.
QString applySequenceMark(QStringList& titles, QString& state, int index);

// The blank-line rule of library texts: split at CR LF, blank lines of at most 14 characters dropped, the
// others each followed by CR LF, then every CR LF CR LF replaced by one CR LF.
QString dropBlankLinesLibraryRule(const QString& text);
// A line holding only " ", "　" and NUL (the empty line too).
bool isBlankLine(const QString& line);

}  // namespace coffrel::batch
