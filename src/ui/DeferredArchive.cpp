/*
 * Gives the program libarchive's reading and disk-writing functions under their own names and
 * signatures, so callers include the ordinary headers and call them as if the library were linked
 * in. The lines themselves convert and check nothing: handles, buffers and result codes follow
 * libarchive's own rules. The order of calls is therefore the callers' duty: a reader is created,
 * given its formats, filters, options and passphrases, opened by file name, memory or callbacks,
 * then stepped through headers and data and at last freed. The disk writer runs beside it, taking
 * a header, the data blocks and a finish for an entry.
 */
#include <archive.h>
#include <archive_entry.h>

#include "common/DeferredLibrary.h"

// libarchive's functions the program calls, forwarded to the library loaded on the first call (see
// common/DeferredLibrary.h): only the archive import and extraction use it.

namespace {
// The name carries the ABI number because the bare "libarchive.so" is usually a link that only
// development packages install, so a user's machine may lack it. The number also ties the loaded
// library to the signatures below: they are compiled against the headers, while the library is
// chosen by this string at run time, so the compiler can't notice when the two drift apart. Change
// the number only together with headers of the same ABI. The unnamed namespace keeps the constant
// private to this file.
constexpr const char* kArchive = "libarchive.so.13";
}

// The arguments are the library, the return type, the function's name, its parameter list and the
// names handed on. Both lists stand in parentheses so that their commas don't split them into
// further macro arguments; a function without parameters, such as archive_read_new, gives two
// empty pairs. The last list must repeat the parameters in the same order. In
// archive_write_data_block, size and offset are both integers, so swapping them would still
// compile, and a block of 4096 bytes at offset 0 would arrive as 0 bytes at offset 4096. A
// libarchive function newly called elsewhere needs its own line here.
COFFREL_DEFERRED(kArchive, mode_t, archive_entry_filetype, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, const char*, archive_entry_hardlink, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, const char*, archive_entry_pathname, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, const char*, archive_entry_pathname_utf8, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, void, archive_entry_set_pathname_utf8, (struct archive_entry* entry, const char* path),
                 (entry, path))
COFFREL_DEFERRED(kArchive, void, archive_entry_set_perm, (struct archive_entry* entry, mode_t perm), (entry, perm))
COFFREL_DEFERRED(kArchive, la_int64_t, archive_entry_size, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, void, archive_entry_unset_size, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, const char*, archive_entry_symlink, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, int, archive_read_add_passphrase, (struct archive* a, const char* passphrase),
                 (a, passphrase))
COFFREL_DEFERRED(kArchive, int, archive_read_data_block,
                 (struct archive* a, const void** buff, size_t* size, la_int64_t* offset), (a, buff, size, offset))
COFFREL_DEFERRED(kArchive, int, archive_read_free, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, struct archive*, archive_read_new, (), ())
COFFREL_DEFERRED(kArchive, int, archive_read_next_header, (struct archive* a, struct archive_entry** entry),
                 (a, entry))
COFFREL_DEFERRED(kArchive, int, archive_read_open_filename, (struct archive* a, const char* filename, size_t block),
                 (a, filename, block))
COFFREL_DEFERRED(kArchive, int, archive_read_support_filter_all, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_support_format_all, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_write_close, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, la_ssize_t, archive_write_data_block,
                 (struct archive* a, const void* buff, size_t size, la_int64_t offset), (a, buff, size, offset))
COFFREL_DEFERRED(kArchive, struct archive*, archive_write_disk_new, (), ())
COFFREL_DEFERRED(kArchive, int, archive_write_disk_set_options, (struct archive* a, int flags), (a, flags))
COFFREL_DEFERRED(kArchive, int, archive_write_disk_set_standard_lookup, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_write_finish_entry, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_write_free, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_write_header, (struct archive* a, struct archive_entry* entry), (a, entry))
// The archive readers of the archives folder: listing, testing and extracting zip and rar entries.
COFFREL_DEFERRED(kArchive, const char*, archive_error_string, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_errno, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, const char*, archive_format_name, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, const char*, archive_version_string, (), ())
COFFREL_DEFERRED(kArchive, int, archive_entry_is_data_encrypted, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, time_t, archive_entry_mtime, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, int, archive_entry_size_is_set, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, la_ssize_t, archive_read_data, (struct archive* a, void* buff, size_t size), (a, buff, size))
COFFREL_DEFERRED(kArchive, int, archive_read_data_skip, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_format_capabilities, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_open_filenames, (struct archive* a, const char** filenames, size_t block),
                 (a, filenames, block))
COFFREL_DEFERRED(kArchive, int, archive_read_open_memory, (struct archive* a, const void* buff, size_t size),
                 (a, buff, size))
COFFREL_DEFERRED(kArchive, int, archive_read_set_options, (struct archive* a, const char* options), (a, options))
COFFREL_DEFERRED(kArchive, int, archive_read_set_passphrase_callback,
                 (struct archive* a, void* client, archive_passphrase_callback* cb), (a, client, cb))
COFFREL_DEFERRED(kArchive, int, archive_read_support_format_rar, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_support_format_rar5, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_support_format_zip, (struct archive* a), (a))
// An entry read from where the listing found it (archives/ArchiveAccess.cpp): the listing's header positions
// and a reader over the archive's bytes from that entry on.
COFFREL_DEFERRED(kArchive, la_int64_t, archive_read_header_position, (struct archive* a), (a))
COFFREL_DEFERRED(kArchive, int, archive_read_set_callback_data, (struct archive* a, void* data), (a, data))
COFFREL_DEFERRED(kArchive, int, archive_read_set_read_callback, (struct archive* a, archive_read_callback* f), (a, f))
COFFREL_DEFERRED(kArchive, int, archive_read_set_seek_callback, (struct archive* a, archive_seek_callback* f), (a, f))
COFFREL_DEFERRED(kArchive, int, archive_read_set_skip_callback, (struct archive* a, archive_skip_callback* f), (a, f))
COFFREL_DEFERRED(kArchive, int, archive_read_open1, (struct archive* a), (a))
// A file written without the disk writer (ui/ArchiveExtract.cpp) takes the entry's times itself.
COFFREL_DEFERRED(kArchive, int, archive_entry_atime_is_set, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, time_t, archive_entry_atime, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, long, archive_entry_atime_nsec, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, int, archive_entry_mtime_is_set, (struct archive_entry* entry), (entry))
COFFREL_DEFERRED(kArchive, long, archive_entry_mtime_nsec, (struct archive_entry* entry), (entry))
