#pragma once
// Conversion between the program's text and the stored code page 936 bytes. Stored text uses GB18030,
// which equals code page 936 wherever that has the character and keeps every other character too.
#include <QByteArray>
#include <QString>

namespace coffrel {
QByteArray toGB(const QString& s);
QString fromGB(const QByteArray& b);
QString fromGB(const char* data, qsizetype len);
// Length of s in code page 936 bytes (what fixed-width binary records count).
qsizetype gbLength(const QString& s);
}  // namespace coffrel
