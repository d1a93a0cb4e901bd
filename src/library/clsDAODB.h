#pragma once
// The library checker: whether a file is a library of this program, and compaction of library files.
// Compaction writes a compacted copy beside the file and renames it over the file only once the copy is
// complete, so a failure at any point leaves the library as it was.
#include <QString>
#include <memory>

#include "common/Fail.h"
#include "library/DaoEngine.h"

class ctreebook;

class clsDAODB : public coffrel::FailReporter {
public:
    bool dbContainTab(const QString& FName, const QString& tabname);
    bool isVORNFile(const QString& FName);
    // The file opened when it is a library of this program (both tables there with their library marks), so
    // the library object can go on with this one opening (ctreebook::openDB); null when it is none.
    std::unique_ptr<coffrel::dao::Database> openLibraryFile(const QString& FName);
    bool isTreeBookDB(const QString& FName);
    bool isDualLXBookDB(const QString& FName);
    // The result text for the user; empty when the file does not exist.
    QString compactDB(const QString& dbName);
    bool compactDB2(const QString& dbName);

protected:
    // The checker has no window of its own: its failure texts are the answers of its operations (and logged).
    void reportFailure(const QString&) override {}

private:
    // Compacts in place; empty on success, else the reason (`empty` set when the copy came out empty).
    QString compactInPlace(const QString& dbName, bool& empty);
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
