#pragma once
// How the rows of a list are ordered by one column (text, date or number), and two small services of the
// batch library editor: a text without its blank lines and an entry stored back that way.
//
// The comparisons are one total order per column type, so any sort is well defined: equal texts are equal;
// two dates (or numbers) compare by value, equal values by their texts; a cell that is no date (no number)
// comes after every cell that is one, and such cells compare by text. Descending is ascending reversed. A
// cell takes part with at most its first 512 bytes in code page 936.
#include <QString>

class ctreebook;

namespace coffrel::workspace {

enum class CompareType { Text = 1, Date = 2, Number = 3 };
enum class SortOrder { Ascending = 0, Descending = 1 };

// The column type of a header tag: "str", "date", "num"; nullopt-like false for any other tag.
bool compareTypeOfTag(const QString& tag, CompareType& type);

// The part of a cell that comparisons see: its first 512 bytes in code page 936 (a character cut in half
// is dropped).
QString comparedCellText(const QString& cell);

// -1, 0 or 1: the first cell before, with, or after the second in that order.
int compareStrings(const QString& a, const QString& b, SortOrder order);
int compareDates(const QString& a, const QString& b, SortOrder order);
int compareNumbers(const QString& a, const QString& b, SortOrder order);
int compareCells(const QString& a, const QString& b, CompareType type, SortOrder order);

// Reading a cell as a number (decimal, exact) or as a date and time; false when it is none.
bool cellNumber(const QString& cell, QString& canonical);
bool cellDate(const QString& cell, qint64& msecs);

// The text without its blank lines: lines of at most 14 characters holding only blanks, ideographic blanks
// or NUL go; the rest is joined with CR LF.
QString dropBlankLines(const QString& text);
// Stores an entry's text back without its blank lines; false when it cannot be read or written.
bool replaceEntryText(ctreebook& book, qint32 id);
// Lets the user pick an entry of the library in the library list window (the `LibraryListWindow`
// a later folder provides), the entry `id` selected first; the id picked, 0 when none, when the window is not
// there or the library is not open.
qint32 selectFromLibraryList(ctreebook* book, qint32 id);

}  // namespace coffrel::workspace
