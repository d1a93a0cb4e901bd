#pragma once
// Bulk reads of a library file through a memory map: a content row spread over hundreds of database pages, or a
// scan over a whole table, is then copied out of the map instead of being read page by page. The map is
// SQLite's own memory-mapped I/O; once set up it stays with the open library (closing it gives the map up), so
// later bulk reads find it ready. Before each one the pages that are in memory already are entered into the map
// in one step (much cheaper than a fault per page); nothing is read from disk for that. Small reads, and reads
// of a small share of a large library, go page by page.
#include <QtGlobal>

#include "library/DaoEngine.h"

namespace coffrel::library {

// Sets the map up for a read of about bytesToRead bytes of the file, when that is worth it.
void mapForBulkRead(dao::Database* db, qint64 bytesToRead);
// The size of the open database file in bytes (0 when unknown).
qint64 databaseFileBytes(dao::Database* db);

}  // namespace coffrel::library
