#pragma once
// The names of a library file's fields, indexes and table properties, as the file stores them.
// Used as `F::bt` after `namespace F = coffrel::fields;`.
#include <QString>

namespace coffrel::fields {

// Tree table: one record per folder ("path" true) or entry.
inline const QString id = QStringLiteral("id");
inline const QString pid = QStringLiteral("pid");
inline const QString bt = QStringLiteral("bt");  // the title
inline const QString path = QStringLiteral("path");
inline const QString size = QStringLiteral("size");
inline const QString attr = QStringLiteral("attr");
inline const QString dt = QStringLiteral("dt");
inline const QString readed = QStringLiteral("readed");
// Content table: one row per entry (a folder's row holds its password hash).
inline const QString zed = QStringLiteral("zed");  // the stored bytes are compressed
inline const QString nr = QStringLiteral("nr");    // the stored bytes
inline const QString gs = QStringLiteral("gs");    // the format
inline const QString crc = QStringLiteral("crc");  // CRC-32 of the plain bytes
// Note table.
inline const QString link1 = QStringLiteral("link1");
inline const QString link2 = QStringLiteral("link2");
inline const QString link3 = QStringLiteral("link3");
// The link fields by number 1..3.
inline const QString& link(int n)
{
    return n == 1 ? link1 : n == 2 ? link2 : link3;
}
inline const QString note1 = QStringLiteral("Note1");
inline const QString note2 = QStringLiteral("Note2");
inline const QString pycode = QStringLiteral("pycode");
// Bookmark table.
inline const QString bookmarkName = QStringLiteral("bookmarkName");
inline const QString bookID = QStringLiteral("bookID");
inline const QString bookPos = QStringLiteral("bookPos");
// File table: media files kept outside the library.
inline const QString fileName = QStringLiteral("fileName");
inline const QString codedFileName = QStringLiteral("codedFileName");
inline const QString flag = QStringLiteral("flag");
inline const QString note = QStringLiteral("note");

// Indexes.
inline const QString primaryKey = QStringLiteral("primaryKey");  // +id
inline const QString byParent = QStringLiteral("pid");           // +pid;+id
inline const QString byBookmarkName = QStringLiteral("bookmarkName");

// Table properties.
inline const QString libId = QStringLiteral("TamselLibID");  // 2018 tree, 3018 content, 4018 note, ...
inline const QString libDate = QStringLiteral("TamselLibDT");
inline const QString vornUser = QStringLiteral("VORNuser");
inline const QString vornPassword = QStringLiteral("VORNpassword");
inline const QString tableType = QStringLiteral("VORNtableType");
inline const QString encodeType = QStringLiteral("VORNEncodeType");  // content table
inline const QString bookType = QStringLiteral("bookType");          // tree table

}  // namespace coffrel::fields
