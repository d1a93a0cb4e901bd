#pragma once
// The library file format: the five tables with their fields, indexes and marker properties.
#include <QString>

#include "library/DaoEngine.h"

namespace coffrel::library {

// Each appends one table with its marker properties, all or nothing.
bool createTreeTable(dao::Database* db, const QString& name, qint32 titleSize);
bool createContentTable(dao::Database* db, const QString& name);
bool createNoteTable(dao::Database* db, const QString& name);
bool createBookmarkTable(dao::Database* db, const QString& name);
bool createFileTable(dao::Database* db, const QString& name);
// A new empty database file; null when a file of that name exists.
std::unique_ptr<dao::Database> createDatabaseFile(const QString& fileName);
// Whether the note table has the field; a missing "pycode" is added when createIt.
bool ensureNoteField(dao::Database* db, const QString& noteTab, const QString& fieldName, bool createIt);
bool tableExists(dao::Database* db, const QString& name);

}  // namespace coffrel::library
