#pragma once
// String rules of the classic run time that differ from Qt's own.
#include <QString>

namespace coffrel {
// Trim as the classic run time does it: only blanks (U+0020) are removed from both ends, tabs and line
// breaks stay.
inline QString vbTrim(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}
}  // namespace coffrel
