#pragma once
// Pinyin initials of a text: one character out per character in, lower case. Chinese characters of code
// page 936 become the first letter of their reading; every other character is kept.
#include <QString>

QString getPYCode(const QString& text);
