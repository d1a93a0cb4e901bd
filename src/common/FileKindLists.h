#pragma once
// The nine file-kind extension lists and their keys in the settings file. Each list is ";"-separated
// extensions without dots, indexed by kind 1 to 9 (1 text, 2 picture, 3 office document, 4 media-player
// media, 5 Flash, 6 streaming-player media, 7 PDF, 8 web page, 9 link). The classifier reads them once.
#include <QString>
#include <array>

class cInifile;

namespace coffrel {

inline constexpr int fileKindCount = 9;

// Lists by kind; entry 0 is unused.
std::array<QString, fileKindCount + 1>& fileKindLists();
// Settings key names by kind; entry 0 is unused.
const std::array<QString, fileKindCount + 1>& fileKindKeys();
// The default list of one kind (1 to 9); empty for any other number.
QString defaultFileKindList(int kind);
// Puts every list back to its default.
void resetFileKindLists();
// Trimmed, lower case, "*" and "." removed, blanks and commas turned into ";", ";;" collapsed.
QString normalizeTypeList(const QString& list);
// For each kind, a non-empty value of its key in section "系统设置" replaces the list (normalised).
void loadFileKindSettings(cInifile& ini);

}  // namespace coffrel
