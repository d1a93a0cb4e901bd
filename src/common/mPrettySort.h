#pragma once
// Natural-order sort of a range of texts: digit runs compare by their value (file9 before file10), texts
// are grouped by extension (or by name first), and texts that differ only in letter case keep a fixed
// order among themselves. Keys are built once; only an index is sorted and the texts move once at the end.
// Texts compare under the Chinese collation (ICU's collator); a range whose keys are all printable ASCII is put in
// that same order by a table of the collator's weights for those characters, so the collator is loaded only for
// the first text outside them: the main window's first listings (a home folder's names) no longer load it,
// which kept some 2 MB of ICU's tables in memory from the start-up on.
#include <QString>
#include <QStringList>

namespace mPrettySort {

// Rearranges positions lo..hi of `texts` (clamped to the list's bounds) in natural order. With
// `binaryAscending` false, spellings that differ only in case keep descending code order (lower case
// first); with `nameFirst` true, names are compared before extensions. Returns false when nothing was
// sorted (empty range, or a part with more than 256 digit runs), leaving the list unchanged.
bool prettySort(QStringList& texts, qsizetype lo, qsizetype hi, bool binaryAscending = false, bool nameFirst = false);

// 0 = binary comparison, 1 = text comparison (case-insensitive, Chinese by pinyin).
qint32 getCompareMode();
void setCompareMode(qint32 mode);
// 1 = ascending, -1 = descending; 0 reads as 1.
qint32 getSortOrder();
void setSortOrder(qint32 order);

}  // namespace mPrettySort
