#pragma once
// Small helpers the library's tests share: code page 936 bytes of a text, the files below a folder, and the
// entries of a large library written at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "../support/LibraryFixture.h"
#include "common/TextCodec.h"

namespace coffrel::test {

// The text in code page 936, as the library stores texts.
inline QByteArray gb(const char* utf8)
{
    return coffrel::toGB(QString::fromUtf8(utf8));
}

// Every file and folder below dir, hidden ones included, by name, as "sub/name" relative to dir.
inline QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDir d(dir);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        out << fi.fileName();
        if (fi.isDir())
            for (const QString& s : filesUnder(fi.absoluteFilePath()))
                out << fi.fileName() + QLatin1Char('/') + s;
    }
    return out;
}

// One entry of addEntriesAtOnce: the title's bytes as stored (null: NULL) and, with a format, a content row of
// the one byte "A" whose format is stored as the variant holds it (a text, a number, bytes; an invalid one NULL).
struct BulkEntry {
    qint32 id;
    QByteArray title;
    std::optional<QVariant> format = std::nullopt;
};

// Entries of one byte (attr 32) under the folder pid, written straight through the library's connection in one
// transaction: tens of thousands in a moment, where the cursors take minutes.
inline void addEntriesAtOnce(TestLibrary& lib, qint32 pid, const QList<BulkEntry>& entries)
{
    sqlite3* db = lib.book.myDB()->handle();
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* tree = nullptr;
    sqlite3_stmt* nr = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO tree(id, pid, bt, path, size, attr) VALUES (?1, ?2, ?3, 0, 1, 32)",
                                 -1, &tree, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO nr(id, zed, size, nr, gs, crc) VALUES (?1, 0, 1, x'41', ?2, 0)", -1,
                                 &nr, nullptr),
              SQLITE_OK);
    for (const BulkEntry& e : entries) {
        sqlite3_bind_int(tree, 1, e.id);
        sqlite3_bind_int(tree, 2, pid);
        if (e.title.isNull())
            sqlite3_bind_null(tree, 3);
        else
            sqlite3_bind_text(tree, 3, e.title.constData(), int(e.title.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(tree), SQLITE_DONE);
        sqlite3_reset(tree);
        if (!e.format)
            continue;
        sqlite3_bind_int(nr, 1, e.id);
        const QVariant& f = *e.format;
        if (!f.isValid()) {
            sqlite3_bind_null(nr, 2);
        } else if (f.typeId() == QMetaType::QByteArray) {
            const QByteArray b = f.toByteArray();
            sqlite3_bind_blob(nr, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (f.typeId() == QMetaType::Int) {
            sqlite3_bind_int(nr, 2, f.toInt());
        } else {
            const QByteArray t = f.toString().toUtf8();
            sqlite3_bind_text(nr, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        ASSERT_EQ(sqlite3_step(nr), SQLITE_DONE);
        sqlite3_reset(nr);
    }
    sqlite3_finalize(tree);
    sqlite3_finalize(nr);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

}  // namespace coffrel::test
