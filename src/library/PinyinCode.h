#pragma once
// Pinyin initials of a text: one character out per character in, lower case. Chinese characters of code
// page 936 become the first letter of their reading; every other character is kept.
#include <QString>
#include <QStringView>

QString getPYCode(const QString& text);
// The same initials written to out (room for text.size() units), without a string of their own; false when
// they are not one unit for each of the text's.
bool writePYCode(QStringView text, char16_t* out);
// Whether the initials hold key, as getPYCode(text).contains(key) answers, read unit by unit as they are made
// (stopping at the first match) with no string or room of their own: for the million titles of the first pinyin
// search of a large library, 0.20 G instructions against 0.45 G for the initials written out and searched with
// QStringView::contains.
bool containsPYCode(QStringView text, QStringView key);
