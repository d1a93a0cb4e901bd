/*
 * Keeps one process-wide table of formats and their compression flags, built with its names on
 * first use and shared by the functions here. Loading and saving walk the same entries through an
 * ini section, with the format's name as the key. A flag that was neither loaded nor set is 0,
 * which means not compressed.
 */
#include "library/CompressTypes.h"

#include "common/cInifile.h"

namespace {
const char* const kSection = "文件类型压缩指定";

struct Table {
    CompressTypeEntry entries[31];
    qint16 count = 0;
    Table()
    {
        const char* const names[] = {"txt", "doc", "exe", "pdf", "jpg", "rtf", "mp3", "rar", "zip", "7z", "其它"};
        for (const char* n : names)
            entries[count++].name = QString::fromUtf8(n);
    }
};

Table& table()
{
    static Table t;
    return t;
}
}  // namespace

CompressTypeEntry* compressTypes()
{
    return table().entries;
}
qint16& compressTypeCount()
{
    return table().count;
}

qint16 findTypeCompress(const QString& format)
{
    Table& t = table();
    // The count is handed out by reference and can change from outside, so the loop also stops at
    // the array's 31 slots.
    for (int i = 0; i < t.count && i < 31; ++i)
        if (t.entries[i].name == format)
            return t.entries[i].flag;
    return -99;
}

void setTypeCompress(const QString& format, qint16 flag)
{
    Table& t = table();
    for (int i = 0; i < t.count && i < 31; ++i)
        if (t.entries[i].name == format) {
            t.entries[i].flag = flag;
            return;
        }
}

bool isTypeCompressed(const QString& format)
{
    qint16 f = findTypeCompress(format);
    // "png" has no entry, for example, so the flag of "其它" decides for it.
    if (f == -99)
        f = findTypeCompress(QStringLiteral("其它"));
    return f != 0;
}

void loadCompressTypes(cInifile& ini)
{
    Table& t = table();
    for (int i = 0; i < t.count && i < 31; ++i)
        t.entries[i].flag = qint16(
            cInifile::CLngDefault(ini.read(QString::fromUtf8(kSection), t.entries[i].name, QStringLiteral("0")), 0));
}

void saveCompressTypes(cInifile& ini)
{
    Table& t = table();
    for (int i = 0; i < t.count && i < 31; ++i)
        ini.write(QString::fromUtf8(kSection), t.entries[i].name, QString::number(t.entries[i].flag));
}
