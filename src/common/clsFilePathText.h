#pragma once
// The text, number, date and small file operations of the file utility object, and its password text
// encoding. A mixin without data: the file utility object inherits it.
// Text files here are in the stored code page (GB18030) with CR LF line ends.
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/ComboItems.h"

class clsFilePathText {
public:
    // Every character is " ", "　" or NUL (true for the empty text).
    bool isNullLine(const QString& ss) const;
    // The file's non-blank lines, each followed by CR LF; empty when it cannot be read.
    QString delAllSpaceLines(const QString& FName);
    // Appends ss and CR LF, creating the file when missing.
    bool appendToTxtFile(const QString& FName, const QString& ss);
    bool add2TxtFile(const QString& FName, const QString& ss) { return appendToTxtFile(FName, ss); }
    // The whole file as text; a missing file is created empty.
    QString getFromTxtFile(const QString& FName);

    // Sizes rounded up to whole kilobytes / megabytes: "0K", "1K" for 1..1024, "2K" for 1025.
    QString lenKstrDbl(double n, bool onlyNum) const;
    QString lenKstr(qint32 n, bool onlyNum) const { return lenKstrDbl(double(n), onlyNum); }
    QString lenMstr(qint32 n, bool onlyNum) const;

    // Renames the file to the same folder and title with the new extension.
    bool changeFileExt(const QString& FName, const QString& newext);

    // Every run of Chinese numerals in ss turned into decimal digits ("第十五章" -> "第15章").
    QString replaceChineseNUm(const QString& ss) const;
    // Whether ss holds a character of a Chinese numeral (a numeral, a large unit, a zero): without one,
    // replaceChineseNUm answers ss as it is.
    static bool hasChineseNumeral(QStringView ss);
    // ss occurs within the numeral character set (the empty text included).
    bool isChineseNum(const QString& ss) const;
    // The value of a Chinese numeral as decimal text ("三百二十五" -> "325", "十万" -> "100000").
    QString ChineseNumToNum2(const QString& ss) const;
    // A formal amount as an arithmetic expression text ("壹仟贰佰元" -> "1*1000+2*100").
    QString ChineseNumToNum(const QString& ss) const;
    // A decimal number in Chinese numerals ("12345" -> "一万二千三百四十五", "10" -> "十", "3.14" ->
    // "三点一四"); empty for a text that is no number, and with a message for 10^16 or more.
    QString NumToChineseNum(const QString& number) const;

    // The path shortened with an ellipsis in the middle to fit widthTwips (15 twips a pixel) in the font.
    QString shortedFileName(const QFont& font, const QString& src, qint32 widthTwips) const;
    // "%xx" escapes read as bytes, then decoded as UTF-8.
    QString convHtmString2unicode(const QString& hs) const;
    // Three or more "%".
    bool isUTF8Str(const QString& ss) const;
    QString hzsFirstCode(const QString&) const { return {}; }
    // The word around position p (1-based); p is set to the word's start.
    QString getWordByPos(const QString& ss, qint32& p) const;

    qint32 uboundL(const QList<qint32>& ff) const { return ff.isEmpty() ? 0 : qint32(ff.size() - 1); }
    qint32 uboundB(const QByteArray& ff) const { return ff.isEmpty() ? 0 : qint32(ff.size() - 1); }
    qint32 uboundStr(const QStringList& ff) const { return ff.isEmpty() ? 0 : qint32(ff.size() - 1); }
    // XORs every element with the program's mask; twice restores the array.
    bool encodeL(QList<qint32>& a) const;

    // The folder and its whole tree, depth first, added to the box; the box's item count afterwards.
    qint32 lxToCombo2(coffrel::ComboItems& comb1, const QString& path);

    qint32 currYear() const;
    qint32 currMonth() const;
    qint32 currDay() const;
    // Of dt, or of the current time when dt is null or invalid.
    qint32 currHour(const QDateTime& dt = QDateTime()) const;
    qint32 currMinute(const QDateTime& dt = QDateTime()) const;
    qint32 currSecond(const QDateTime& dt = QDateTime()) const;

    // s1 ends with s2, ignoring case.
    bool instrR(const QString& s1, const QString& s2) const;
    // Full path of the first file named FName (case ignored) under the folder; empty when none.
    QString searchFileInPath(const QString& path, const QString& FName);
    // Where a stored path's file is now: itself, or the program folder's sub-folder fixpath, or found below
    // it; empty when nowhere.
    QString justToAppPath(const QString& FName, const QString& fixpath);

    // Password text: 8 decimal digits per stored byte; Decode(Encode(s)) == s.
    QString Encode(const QString& s) const;
    QString Decode(const QString& ss) const;
};
