/*
 * Prepares SQLite's memory map of the main database file ahead of a large read. The size comes
 * from SQLite's own file object, so no second descriptor is opened on the database. mapForBulkRead
 * weighs that size against the planned read, raises mmap_size if needed, then fetches from offset
 * 0 to learn the map's address for populateResident. A step that fails ends the preparation
 * quietly, since later reads work without the map.
 */
#include "library/MappedReads.h"

#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace coffrel::library {

namespace {
constexpr qint64 kMapSize = 0x7fff0000;  // SQLite's largest map
constexpr qint64 kMinBytes = 32 * 1024 * 1024;
#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
constexpr int kPopulateRead = 22;
#endif

void populateResident(char* p, size_t size)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const size_t page = size_t(pageSize);
    const size_t pages = (size + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (::mincore(p, size, resident.data()) != 0)
        return;
    // Neighbouring resident pages share one madvise call: with pages 0, 1 and 3 in memory, the
    // calls cover 0 to 1, then 3.
    for (size_t i = 0; i < pages;) {
        if (!(resident[i] & 1)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < pages && (resident[j] & 1))
            ++j;
        if (::madvise(p + i * page, (j - i) * page, kPopulateRead) != 0)
            return;  // a kernel without it: the pages come in one by one
        i = j;
    }
}

}  // namespace

qint64 databaseFileBytes(coffrel::dao::Database* db)
{
    sqlite3_file* f = nullptr;
    sqlite3_int64 size = 0;
    if (!db || !db->handle() ||
        sqlite3_file_control(db->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods || f->pMethods->xFileSize(f, &size) != SQLITE_OK || size <= 0)
        return 0;
    return size;
}

void mapForBulkRead(coffrel::dao::Database* db, qint64 bytesToRead)
{
    if (!db || !db->handle() || bytesToRead < kMinBytes)
        return;
    sqlite3_file* f = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->iVersion < 3 || !f->pMethods->xFetch || !f->pMethods->xUnfetch ||
        f->pMethods->xFileSize(f, &size) != SQLITE_OK || size <= 0)
        return;
    size = qMin<sqlite3_int64>(size, kMapSize);
    // A 40 MiB read qualifies for files up to 320 MiB. The size is capped first, so about 256 MiB
    // is enough for a file of any size.
    if (bytesToRead * 8 < size)
        return;  // filling the map would cost more than it saves
    qint64 current = 0;
    if (auto q = db->openQuery(QStringLiteral("PRAGMA mmap_size")); q && q->next())
        current = q->value(0).toLongLong();
    else
        return;
    if (current < kMapSize && !db->execute(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapSize)))
        return;
    void* p = nullptr;
    if (f->pMethods->xFetch(f, 0, int(size), &p) != SQLITE_OK || !p)
        return;
    populateResident(static_cast<char*>(p), size_t(size));
    // SQLite counts outstanding fetches and cannot remap while one is held, so the pointer must be
    // given back here.
    f->pMethods->xUnfetch(f, 0, p);
}

}  // namespace coffrel::library
