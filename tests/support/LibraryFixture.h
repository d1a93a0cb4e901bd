#pragma once
// A fresh library for one test: created and opened in its own folder below the test's program folder, with
// cheap password hashes. Rows can be written straight through the cursors (add, addContent) and read back
// decoded (read) or as stored (stored).
//
//     coffrel::test::TestLibrary lib(QStringLiteral("walks"));
//     lib.add(2, 1, "folder", true);
//     lib.add(3, 2, "entry", false, "text");
//     EXPECT_EQ(lib.read(3), QByteArray("text"));
#include <QByteArray>
#include <QString>

#include "library/ctreebook.h"

namespace coffrel::test {

class TestLibrary {
public:
    // encodeType >= 0 is set as the library's content encode type.
    explicit TestLibrary(const QString& name, qint32 encodeType = -1);

    // A file in the library's folder with these bytes; its full path.
    QString writeFile(const QString& name, const QByteArray& bytes);
    // A tree row (attr 0: 16 for a folder, 32 for an entry; size: the content's), and for an entry its content
    // row encoded as the library stores it.
    qint32 add(qint32 id, qint32 pid, const QString& bt, bool path, const QByteArray& content = {},
               const QString& gs = QStringLiteral("txt"), qint32 attr = 0);
    // A content row only.
    void addContent(qint32 id, const QByteArray& content, const QString& gs);
    // The decoded content of id ("<missing>" without a row, "<undecodable>" when it fails its check).
    QByteArray read(qint32 id) { return readFrom(book, id); }
    static QByteArray readFrom(ctreebook& book, qint32 id);
    // The content row's bytes as stored; empty without a row.
    QByteArray stored(qint32 id);

    ctreebook book;
    QString dir;   // the library's folder, ends with "/"
    QString path;  // the library file
};

}  // namespace coffrel::test
