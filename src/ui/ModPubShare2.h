#pragma once
// The shared layer over the settings file: one key of the current (or a named) section, string lists kept in
// a section of their own, font records, and the most-recent lists.
#include <QString>
#include <QStringList>

#include "ui/FontRecord.h"

class cInifile;

namespace coffrel {
// The settings object these helpers use: the one set here, else the global one.
cInifile* iniForShare();
void setIniForShare(cInifile* ini);
// VB's Val(): the number at the start of a text, blanks anywhere in it skipped; sign, decimal point and exponent
// allowed; "&H" and "&O" introduce hexadecimal and octal numbers. 0 when the text does not start with one.
double leadingNumber(const QString& s);
// A settings value read as a number: trimmed, C locale, finite; false (out untouched) otherwise.
bool settingNumber(const QString& text, double& out);
}  // namespace coffrel

// The section the key operations without a section argument use.
QString currentIniSection();
void setCurrentIniSection(const QString& section);

QString getIniValue(const QString& key);
// Reads the key into `var` converted to its type; a text that does not convert leaves `var` as it was.
void getIniVar(const QString& key, QString& var);
void getIniVar(const QString& key, qint32& var);
void getIniVar(const QString& key, qint16& var);
void getIniVar(const QString& key, double& var);
void getIniVar(const QString& key, float& var);
void getIniVar(const QString& key, bool& var);
template <typename T>
void getIniSectionVar(const QString& section, const QString& key, T& var)
{
    const QString keep = currentIniSection();
    setCurrentIniSection(section);
    getIniVar(key, var);
    setCurrentIniSection(keep);
}
void putIniValue(const QString& key, const QString& text);
void putIniSectionValue(const QString& section, const QString& key, const QString& text);
void putIniVar(const QString& key, qint64 value);
void putIniVar(const QString& key, double value);
void putIniVar(const QString& key, bool value);
void putIniVar(const QString& key, const QString& value);

// Font records in a section of their own (keys "名称", "大小", "粗体", "下划线", "斜体", "划去", "颜色");
// both make `section` the current section.
void loadFontRec(FontRecord& rec, const QString& section);
void saveFontRec(const FontRecord& rec, const QString& section);

// String lists: "串数" holds the count, "字符串1".. the strings. Both make `section` the current section.
int saveStringList(const QString& section, const QStringList& list, bool onlyExisting);
int loadStringList(const QString& section, QStringList& list, bool onlyExisting);

// Appends `text` to the most-recent list (dropping the oldest when full); 1 when added, else 0.
// With checkFile the text must name an existing file; it is kept as the absolute path in its own letter
// case (the file system tells cases apart) and is not added when an entry names the same file.
int addRecentItem(const QString& text, QStringList& list, int maxCount, bool checkFile);

// The history sections and their sizes.
inline constexpr const char* libraryHistorySection = "历史保密库表";
inline constexpr int libraryHistoryMax = 45;
inline constexpr const char* folderHistorySection = "历史浏览主目录";
inline constexpr const char* archiveHistorySection = "历史压缩浏览主目录";
inline constexpr int folderHistoryMax = 30;
