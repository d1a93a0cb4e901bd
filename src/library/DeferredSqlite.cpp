/*
 * Gives the program's database code definitions of the SQLite functions it uses, under their usual
 * names, so that callers such as the cursor's update() and the transactions' control() write
 * sqlite3_step or sqlite3_reset as they would with a directly linked library. Each entry holds
 * only a return type, a name, a parameter list and the arguments to hand on; the shared macro
 * turns that into a forwarder. sqlite3.h comes first because the entries are written in its types,
 * such as sqlite3_stmt and sqlite3_int64. The entries do not depend on each other's order, and a
 * newly used SQLite function needs an entry here to be deferred like the rest.
 */
#include <sqlite3.h>

#include "common/DeferredLibrary.h"

// SQLite's functions the program calls, forwarded to the library loaded on the first call (see
// common/DeferredLibrary.h): a start-up that opens no library file does not load it.

namespace {
// The name carries the ABI number 0, the file a system's runtime package installs; the bare
// libsqlite3.so usually comes only with the development package. Every entry below passes this one
// constant, and must: a connection opened through sqlite3_open_v2 goes on to sqlite3_prepare_v2,
// sqlite3_step and sqlite3_close_v2, and handles made by one copy of SQLite cannot be given to
// another. The name stays the same across SQLite 3 releases, so it does not tell which functions
// are present. A later addition to the API, such as sqlite3_total_changes64, has to exist in the
// installed library, not just in the header used for the build.
constexpr const char* kSqlite = "libsqlite3.so.0";
using Destructor = void (*)(void*);
using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalFunction = void (*)(sqlite3_context*);
using RowCallback = int (*)(void*, int, char**, char**);
}  // namespace

// The last list must repeat the parameter names in the order of the list before it. The compiler
// catches a swap only where the types differ: in sqlite3_bind_int both i and v are int, so with
// (s, v, i) a call meant to bind 7 to parameter 2 would bind 2 to parameter 7. The parentheses
// round each list keep its commas from splitting it into further macro arguments. Here n stays a
// sqlite3_uint64, as narrowing it would cut off large lengths, and d goes through untouched, since
// SQLite also accepts the special values SQLITE_STATIC and SQLITE_TRANSIENT there. A function with
// variable arguments, such as sqlite3_mprintf, does not fit this form.
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_blob64,
                 (sqlite3_stmt* s, int i, const void* data, sqlite3_uint64 n, Destructor d), (s, i, data, n, d))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_double, (sqlite3_stmt* s, int i, double v), (s, i, v))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_int, (sqlite3_stmt* s, int i, int v), (s, i, v))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_int64, (sqlite3_stmt* s, int i, sqlite3_int64 v), (s, i, v))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_null, (sqlite3_stmt* s, int i), (s, i))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_text, (sqlite3_stmt* s, int i, const char* text, int n, Destructor d),
                 (s, i, text, n, d))
COFFREL_DEFERRED(kSqlite, int, sqlite3_bind_zeroblob, (sqlite3_stmt* s, int i, int n), (s, i, n))
COFFREL_DEFERRED(kSqlite, int, sqlite3_blob_bytes, (sqlite3_blob* b), (b))
COFFREL_DEFERRED(kSqlite, int, sqlite3_blob_close, (sqlite3_blob* b), (b))
COFFREL_DEFERRED(kSqlite, int, sqlite3_blob_open,
                 (sqlite3* db, const char* zDb, const char* zTable, const char* zColumn, sqlite3_int64 iRow, int flags,
                  sqlite3_blob** ppBlob),
                 (db, zDb, zTable, zColumn, iRow, flags, ppBlob))
COFFREL_DEFERRED(kSqlite, int, sqlite3_blob_read, (sqlite3_blob* b, void* z, int n, int iOffset), (b, z, n, iOffset))
COFFREL_DEFERRED(kSqlite, int, sqlite3_blob_reopen, (sqlite3_blob* b, sqlite3_int64 iRow), (b, iRow))
COFFREL_DEFERRED(kSqlite, int, sqlite3_busy_handler, (sqlite3 * db, int (*handler)(void*, int), void* arg),
                 (db, handler, arg))
COFFREL_DEFERRED(kSqlite, int, sqlite3_busy_timeout, (sqlite3* db, int ms), (db, ms))
COFFREL_DEFERRED(kSqlite, int, sqlite3_clear_bindings, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, int, sqlite3_close_v2, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, int, sqlite3_changes, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, const void*, sqlite3_column_blob, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, int, sqlite3_column_bytes, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, int, sqlite3_column_count, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, const char*, sqlite3_column_decltype, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, double, sqlite3_column_double, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, const char*, sqlite3_column_name, (sqlite3_stmt* s, int n), (s, n))
COFFREL_DEFERRED(kSqlite, const unsigned char*, sqlite3_column_text, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, int, sqlite3_column_type, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, sqlite3_value*, sqlite3_column_value, (sqlite3_stmt* s, int iCol), (s, iCol))
COFFREL_DEFERRED(kSqlite, int, sqlite3_create_function_v2,
                 (sqlite3* db, const char* zFunctionName, int nArg, int eTextRep, void* pApp, ScalarFunction xFunc,
                  ScalarFunction xStep, FinalFunction xFinal, Destructor xDestroy),
                 (db, zFunctionName, nArg, eTextRep, pApp, xFunc, xStep, xFinal, xDestroy))
COFFREL_DEFERRED(kSqlite, sqlite3_filename, sqlite3_db_filename, (sqlite3* db, const char* zDbName), (db, zDbName))
COFFREL_DEFERRED(kSqlite, sqlite3*, sqlite3_db_handle, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, sqlite3_mutex*, sqlite3_db_mutex, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, int, sqlite3_errcode, (sqlite3 * db), (db))
COFFREL_DEFERRED(kSqlite, const char*, sqlite3_errmsg, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, int, sqlite3_exec, (sqlite3* db, const char* sql, RowCallback callback, void* arg, char** errmsg),
                 (db, sql, callback, arg, errmsg))
COFFREL_DEFERRED(kSqlite, int, sqlite3_extended_result_codes, (sqlite3* db, int onoff), (db, onoff))
COFFREL_DEFERRED(kSqlite, int, sqlite3_file_control, (sqlite3* db, const char* zDbName, int op, void* arg),
                 (db, zDbName, op, arg))
COFFREL_DEFERRED(kSqlite, int, sqlite3_finalize, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, void, sqlite3_free, (void* p), (p))
COFFREL_DEFERRED(kSqlite, int, sqlite3_get_autocommit, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, void*, sqlite3_get_auxdata, (sqlite3_context* c, int n), (c, n))
COFFREL_DEFERRED(kSqlite, sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, void, sqlite3_mutex_enter, (sqlite3_mutex* m), (m))
COFFREL_DEFERRED(kSqlite, void, sqlite3_mutex_leave, (sqlite3_mutex* m), (m))
COFFREL_DEFERRED(kSqlite, int, sqlite3_open_v2, (const char* filename, sqlite3** ppDb, int flags, const char* zVfs),
                 (filename, ppDb, flags, zVfs))
COFFREL_DEFERRED(kSqlite, int, sqlite3_prepare_v2,
                 (sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail),
                 (db, zSql, nByte, ppStmt, pzTail))
COFFREL_DEFERRED(kSqlite, int, sqlite3_prepare_v3,
                 (sqlite3* db, const char* zSql, int nByte, unsigned int prepFlags, sqlite3_stmt** ppStmt,
                  const char** pzTail),
                 (db, zSql, nByte, prepFlags, ppStmt, pzTail))
COFFREL_DEFERRED(kSqlite, int, sqlite3_reset, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, void, sqlite3_result_int, (sqlite3_context* c, int v), (c, v))
COFFREL_DEFERRED(kSqlite, void, sqlite3_result_null, (sqlite3_context* c), (c))
COFFREL_DEFERRED(kSqlite, void, sqlite3_set_auxdata, (sqlite3_context* c, int n, void* p, Destructor d), (c, n, p, d))
COFFREL_DEFERRED(kSqlite, int, sqlite3_step, (sqlite3_stmt* s), (s))
COFFREL_DEFERRED(kSqlite, int, sqlite3_wal_checkpoint_v2,
                 (sqlite3* db, const char* zDb, int eMode, int* pnLog, int* pnCkpt), (db, zDb, eMode, pnLog, pnCkpt))
COFFREL_DEFERRED(kSqlite, sqlite3_int64, sqlite3_total_changes64, (sqlite3* db), (db))
COFFREL_DEFERRED(kSqlite, int, sqlite3_txn_state, (sqlite3* db, const char* zSchema), (db, zSchema))
COFFREL_DEFERRED(kSqlite, void*, sqlite3_user_data, (sqlite3_context* c), (c))
COFFREL_DEFERRED(kSqlite, const void*, sqlite3_value_blob, (sqlite3_value* v), (v))
COFFREL_DEFERRED(kSqlite, int, sqlite3_value_bytes, (sqlite3_value* v), (v))
COFFREL_DEFERRED(kSqlite, sqlite3_int64, sqlite3_value_int64, (sqlite3_value* v), (v))
COFFREL_DEFERRED(kSqlite, const unsigned char*, sqlite3_value_text, (sqlite3_value* v), (v))
COFFREL_DEFERRED(kSqlite, int, sqlite3_value_type, (sqlite3_value* v), (v))
