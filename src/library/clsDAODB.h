#pragma once
// The library checker: whether a file is a library of this program, and compaction of library files.
// Compaction writes a compacted copy beside the file and renames it over the file only once the copy is
// complete, so a failure at any point leaves the library as it was.
#include <QString>

class ctreebook;

class clsDAODB {
public:
    bool dbContainTab(const QString& FName, const QString& tabname);
    bool isVORNFile(const QString& FName);
    bool isTreeBookDB(const QString& FName);
    bool isDualLXBookDB(const QString& FName);
    // The result text for the user; empty when the file does not exist.
    QString compactDB(const QString& dbName);
    bool compactDB2(const QString& dbName);

private:
    // Compacts in place; false with the reason in `err`, `empty` set when the copy came out empty.
    bool compactInPlace(const QString& dbName, QString& err, bool& empty);
};

namespace coffrel {
// The process-wide checker.
clsDAODB* daoDB();
// The library kind word used in the checker's texts ("机密库" unless start-up sets another).
QString libraryKindWord();
void setLibraryKindWord(const QString& k);
}  // namespace coffrel

// Compacts the file of an open library object in place and reopens it; the text of compactDB.
QString compactOpenDB(ctreebook* cb);
