#pragma once
// A small DAO-like database layer over SQLite's C API. A database is one SQLite file; its table definitions
// (fields with type, size, default and zero-length flag, indexes) and the user-defined table properties are
// kept in three catalogue tables of the file, so everything survives a reopen exactly as it was defined.
//
// Value types: Long -> int (32-bit), Yes/No -> bool, Date/Time -> QDateTime (stored as ISO text that sorts and
// reads back to the millisecond), Text and Memo -> QString, Long binary -> QByteArray. Null is an invalid
// QVariant. Text fields are cut to their size in characters (UTF-16 units) when a row is written.
//
// Nothing here throws: operations answer false / empty and leave the reason in lastError().
//
// One concern a file: the connection (DaoDatabase.cpp), definitions and properties (DaoCatalogue.cpp), statements
// and queries (DaoQuery.cpp), transactions (DaoTransactions.cpp), values and dates (DaoFields.cpp), the table
// cursor (DaoRecordset.cpp) and its edits (DaoRecordsetEdit.cpp), LIKE (DaoLike.cpp).
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <future>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace coffrel::dao {

enum class FieldType { Boolean, Long, Date, Text, LongBinary, Memo };

struct Field {
    QString name;
    FieldType type = FieldType::Long;
    int size = 0;          // characters, for Text fields
    QString defaultValue;  // DAO default value text: "0", "Now()", ...; empty: none
    bool allowZeroLength = false;
    bool autoIncrement = false;
};

struct Index {
    QString name;
    QString fields;  // "+pid;+id"
    bool primary = false;
    bool unique = false;
    // Field names without the +/- marks.
    QStringList columns() const;
};

enum class PropType { Long, Date, Text };

class TableDef {
public:
    TableDef() = default;
    explicit TableDef(const QString& name) : m_name(name) {}
    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

    Field& createField(const QString& name, FieldType type, int size = 0);
    Index& createIndex(const QString& name, const QString& fields, bool primary, bool unique);
    const QList<Field>& fields() const { return m_fields; }
    QList<Field>& fields() { return m_fields; }
    const QList<Index>& indexes() const { return m_indexes; }
    // Field or index by name, without regard to case; null when missing.
    const Field* field(const QString& name) const;
    const Index* index(const QString& name) const;
    int fieldPos(const QString& name) const;

private:
    QString m_name;
    QList<Field> m_fields;
    QList<Index> m_indexes;
};

class Database;

// The statements of finished queries of one connection, by their SQL, kept for the same SQL again: a look-up
// repeated for every file of an import is prepared once (a prepare costs more than a seek; about 200 ms of the
// 1.3 s a 2,000-file folder import took). Finalized when the connection closes; a query that outlives its
// connection finalizes its own.
struct IdleStatements {
    static constexpr int kMax = 32;
    QHash<QByteArray, sqlite3_stmt*> bySql;
};

// A read-only result of a SELECT, read row by row.
// A result column's value as Query::value reads it: by the column's declared type where it comes straight from
// a table (`kind` from columnKind), else by what the row holds.
qint8 columnKind(sqlite3_stmt* st, int col);
QVariant looseColumn(sqlite3_stmt* st, int col, qint8 kind);

class Query {
public:
    ~Query();
    bool next();  // false at the end or on error (see error())
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    // The same as value(i).toInt(), .toLongLong(), .toBool() and .toString(), read without a QVariant where the
    // column holds what its declared type says: for loops over many rows (a 100,000-row read of the duplicate
    // finder took 120 ms through value(), 60 ms through these).
    int intValue(int i) const;
    qint64 int64Value(int i) const;
    bool boolValue(int i) const;
    QString textValue(int i) const;
    QString error() const { return m_error; }

private:
    friend class Database;
    Query() = default;
    sqlite3_stmt* m_stmt = nullptr;
    std::weak_ptr<IdleStatements> m_home;  // where the statement goes back to, reset, when the query ends
    QByteArray m_sql;
    QString m_error;
    bool m_done = false;
    mutable QList<qint8> m_kinds;  // declared column types, read with the first value
    // A Long or Boolean column's integer where it is one (kind 3 in range, kind 1 any integer); false when
    // value() must decide.
    bool plainInteger(int i, qint64& v) const;
    qint8 kindOf(int i) const;
};

class Recordset;

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new database file; fails when a file of that name exists.
    static std::unique_ptr<Database> create(const QString& path, QString* error = nullptr);
    // An existing database file, shared and read-write. Fails for a missing, truncated or foreign file.
    static std::unique_ptr<Database> open(const QString& path, QString* error = nullptr);
    // An existing database file for reading only (a data file the program never changes).
    static std::unique_ptr<Database> openReadOnly(const QString& path, QString* error = nullptr);

    QString path() const { return m_path; }
    QString lastError() const { return m_error; }
    sqlite3* handle() const { return m_db; }
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Table definitions.
    QStringList tableNames();
    bool tableExists(const QString& name);
    std::optional<TableDef> tableDef(const QString& name);
    bool appendTable(const TableDef& def);
    bool appendField(const QString& table, const Field& f);
    bool deleteTable(const QString& name);

    // User-defined table properties.
    bool propertyExists(const QString& table, const QString& name);
    // The value; invalid when the property (or table) is missing. A connection's property reads share one kept
    // statement.
    QVariant property(const QString& table, const QString& name);
    // Appends a new property: fails when the table is missing or the property exists already.
    bool createProperty(const QString& table, const QString& name, PropType type, const QVariant& value);
    // Sets an existing property's value, or creates it with the given type.
    bool setProperty(const QString& table, const QString& name, PropType type, const QVariant& value);

    // A table cursor on the table, positioned on its first row in the order of `index`.
    std::unique_ptr<Recordset> openTable(const QString& table, const QString& index = QString());
    // A SELECT with its parameters bound by position (?1, ?2, ... or ?); null on error. A QDateTime parameter
    // binds in the form Date/Time fields are stored in, so it compares with them in date order.
    std::unique_ptr<Query> openQuery(const QString& sql, const QVariantList& params = {});
    // Any statement with parameters; false on error.
    bool execute(const QString& sql, const QVariantList& params = {});

    // Transactions nest (savepoints). commit/rollback close the innermost one. The outermost one of a writer
    // holds the database's write lock from its start; a reader's (write false) takes it only when it writes.
    bool beginTrans(bool write = true);
    bool commitTrans();
    bool rollback();
    int transactionDepth() const { return m_depth; }

    // A gathered transaction: a long writer's many small writes (the files of a folder import) committed
    // together now and then instead of one by one; each commit writes every page it changed to the log and
    // takes the locks again (an import of 2,000 files of 100 bytes: 185 ms file by file, 52 ms gathered; load
    // 20). Begun only where no
    // transaction is open; the writer's own transactions inside it are savepoints. It holds nobody up:
    // close() commits it first, and so does a write of another connection of this thread that meets its lock
    // (the writer may be letting events run in the middle of it).
    bool beginGathered();
    // Commits the gathered transaction; true when none is open (also when another write committed it). A
    // commit that fails rolls the gathered writes back and answers false with the reason in lastError().
    bool commitGathered();
    bool gathered() const { return m_gathered; }
    // A number of its own for each gathered transaction begun on the connection. While one stays open nothing is
    // written but through this connection, which counts the rows it wrote (totalChanges()): a writer that saw both
    // unchanged knows the file unchanged since (what it read then holds).
    quint64 gatheredSerial() const { return m_gatheredSerial; }
    qint64 totalChanges() const;
    // Nobody but this connection wrote since it had written `changes` rows inside its gathered transaction
    // `serial`, which is still open.
    bool quietSince(quint64 serial, qint64 changes) const
    {
        return m_gathered && m_gatheredSerial == serial && totalChanges() == changes;
    }

    // Writes a compacted copy of the whole database to `target` (which must not exist).
    bool vacuumInto(const QString& target);
    // Copies the log of written pages into the database file on a connection of its own, in the background, so
    // that the next small write does not copy it first (after a 2,000-file import the first write afterwards
    // took 80 ms for it). The copy waits for no reader or writer (SQLite's passive checkpoint); close() waits
    // for it to end. One at a time: while one runs, another call does nothing.
    void checkpointInBackground();

    // The time "Now()" defaults store: the program clock's (coffrel::appClock()).
    static QDateTime now();

    // Internal helpers shared with the cursors.
    sqlite3_stmt* prepare(const QByteArray& sql);
    void setError(const QString& e) { m_error = e; }
    void setErrorFromDb(const QString& where);
    static QString sqlType(FieldType t);

private:
    friend class Recordset;
    Database() = default;
    // What open and openReadOnly share: the checks, the connection and the catalogue.
    static std::unique_ptr<Database> openExisting(const QString& path, bool readOnly, QString* error);
    bool initCatalogue();
    bool readCatalogue();
    QString realName(const QString& table);
    void forget(Recordset* rs);
    // SQLite's busy handler of every connection: the gathered transactions of this thread's other
    // connections are committed at the first wait, then it waits as a 3 s busy timeout would.
    static int waitForLock(void* self, int count);
    void endGathered();
    // A transaction statement (of the savepoint of that depth), prepared once for the connection: an import
    // takes a savepoint a file (prepared each time: 7 ms of a 52 ms import of 2,000 files of 100 bytes, load 20).
    enum class Control { Begin, BeginRead, Commit, Rollback, Savepoint, RollbackTo, Release };
    bool control(Control kind, int depth);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_error;
    int m_depth = 0;
    bool m_gathered = false;  // the outermost transaction is a gathered one
    quint64 m_gatheredSerial = 0;
    QList<TableDef> m_defs;  // cached definitions, names as stored
    QList<Recordset*> m_cursors;
    sqlite3_stmt* m_propertyRead = nullptr;  // property's statement, kept until close
    QHash<int, sqlite3_stmt*> m_control;     // the transaction statements (begin, commit, savepoints), kept
    std::shared_ptr<IdleStatements> m_idle;  // openQuery's statements not in use
    std::future<void> m_checkpoint;          // checkpointInBackground's copy
};

// A table-type cursor: rows in the order of its current index, Seek on that index, edits in a buffer.
class Recordset {
public:
    enum EditMode { EditNone, EditInProgress, EditAdd };
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    const TableDef& def() const { return m_def; }
    QString name() const { return m_def.name(); }
    QString index() const { return m_index; }
    bool setIndex(const QString& name);
    QString lastError() const { return m_error; }

    // op is "=", ">=", ">" (also "<", "<="); fewer keys than the index has fields match on a prefix.
    bool seek(const QString& op, const QVariantList& keys);
    bool seek(const QString& op, const QVariant& key) { return seek(op, QVariantList{key}); }
    bool noMatch() const { return m_noMatch; }
    bool eof() const { return m_state == AtEOF || m_state == Empty; }
    bool bof() const { return m_state == AtBOF || m_state == Empty; }
    bool hasCurrent() const { return m_state == OnRow; }

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();

    bool addNew();
    bool edit();
    bool update();
    void cancelUpdate();
    bool deleteRow();  // deletes the current row; no current row afterwards
    EditMode editMode() const { return m_edit; }

    qint64 recordCount();
    qint64 bookmark() const { return m_state == OnRow ? m_rowid : 0; }
    bool setBookmark(qint64 bm);
    qint64 lastModified() const { return m_lastModified; }

    // Field access by name without regard to case: the edit buffer while editing, else the current row.
    QVariant value(const QString& field);
    // A long binary field of the current row read straight into `out` (not kept with the row, so the caller
    // owns the only copy); false without a current row or such a field.
    bool readBinary(const QString& field, QByteArray& out);
    bool setValue(const QString& field, const QVariant& v);
    // Declared size of a field (characters of a Text field), 0 when unknown.
    int fieldSize(const QString& field) const;
    bool hasField(const QString& field) const { return m_def.fieldPos(field) >= 0; }

    void close();
    bool isOpen() const { return m_db != nullptr; }

private:
    bool moveStep(bool forward);
    friend class Database;
    Recordset() = default;
    enum State { Empty, AtBOF, OnRow, AtEOF, NoCurrent, Deleted };
    struct Plan;
    bool fail(const QString& where);
    bool runPositioning(sqlite3_stmt* st);
    void loadRow(sqlite3_stmt* st);
    QVariant loadLazy(int col);
    bool fetchLazy(int col, QByteArray* out);
    bool repositionTo(qint64 rowid);
    // The row update() left the cursor on, read now if it was not yet.
    void readWritten();
    // The statement kept in `slot`, reset; made from sql() the first time (its text is built only then: a seek
    // or a step built it every time).
    template <class MakeSql>
    sqlite3_stmt* stmt(int slot, MakeSql&& sql);
    void finalizeAll();
    void detach();
    QVariant defaultFor(const Field& f) const;
    // A clock default ("Now()", "Date()") read when a row is added; every other default the same each time.
    static bool clockDefault(const Field& f);

    Database* m_db = nullptr;
    TableDef m_def;
    QString m_quotedName;
    QString m_index;
    QStringList m_order;           // ordering columns (index fields, then rowid when not unique)
    QList<int> m_orderCols;        // their field positions (-1: rowid)
    QByteArray m_soundRows = "1";  // SQL condition: the row's key values have their fields' types
    QList<bool> m_lazy;            // columns read on demand (long binary, and the fields stored behind them)
    QList<int> m_trailing;         // of those, the fields that are no long binary
    int m_rowidCol = -1;           // the field that is the row id itself, -1: none
    QByteArray m_selectList;       // "rowid, c1, c2, ..." with lazy columns as NULL
    State m_state = Empty;
    bool m_unread = false;  // the current row (m_rowid) was written and not read back yet
    bool m_noMatch = false;
    qint64 m_rowid = 0;
    QVariantList m_row;
    QList<bool> m_loaded;
    QVariantList m_buffer;
    QVariantList m_defaults;  // an added row's values, read once (a clock default: read at each addNew)
    QList<int> m_clockDefaults;
    QList<bool> m_dirty;
    EditMode m_edit = EditNone;
    qint64 m_lastModified = 0;
    QString m_error;
    QList<sqlite3_stmt*> m_stmts;                   // slots, prepared on first use for the current index
    QHash<QByteArray, sqlite3_stmt*> m_writeStmts;  // INSERT / UPDATE statements by kind and the fields written
};

// A table or field name quoted for SQL statements (a double quote inside is doubled).
QString quotedName(const QString& name);

// Jet's LIKE pattern match: * any text, ? one character, # one digit, [abc] [a-z] [!abc] a set; no regard to
// case. Answers false for a malformed pattern (an unclosed "[").
bool jetLike(const QString& text, const QString& pattern);

// Transaction guard: commits when told to, else rolls back when it leaves scope.
class Transaction {
public:
    enum Kind { Write, Read };
    explicit Transaction(Database* db, Kind kind = Write) : m_db(db) { m_ok = db && db->beginTrans(kind == Write); }
    ~Transaction()
    {
        if (m_ok && !m_done)
            m_db->rollback();
    }
    bool ok() const { return m_ok; }
    bool commit()
    {
        if (!m_ok || m_done)
            return false;
        m_done = true;
        return m_db->commitTrans();
    }

private:
    Database* m_db;
    bool m_ok = false;
    bool m_done = false;
};

}  // namespace coffrel::dao
