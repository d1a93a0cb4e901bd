#pragma once
// Per-format compression flags: whether the content of a format is stored compressed. The table holds the
// formats "txt", "doc", "exe", "pdf", "jpg", "rtf", "mp3", "rar", "zip", "7z" and "其它" (everything else);
// the settings loader fills it from section "文件类型压缩指定" and the saver writes it back.
#include <QString>
#include <QtGlobal>

class cInifile;

struct CompressTypeEntry {
    QString name;
    qint16 flag = 0;
};

// The table (slots 0-30) and the number of entries in use (11).
CompressTypeEntry* compressTypes();
qint16& compressTypeCount();

// The flag of the format (exact, case-sensitive match), -99 when the format has no entry.
qint16 findTypeCompress(const QString& format);
// Sets the flag of the format's entry; nothing when it has none.
void setTypeCompress(const QString& format, qint16 flag);
// Whether content of the format is stored compressed; a format without entry takes the flag of "其它".
bool isTypeCompressed(const QString& format);

// Each entry's flag from the number under its name in section "文件类型压缩指定" (0 when missing).
void loadCompressTypes(cInifile& ini);
void saveCompressTypes(cInifile& ini);
