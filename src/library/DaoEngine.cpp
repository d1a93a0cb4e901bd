/*
 * Puts a Jet-style layer of typed tables, named indexes, cursors, properties and nested
 * transactions on top of an SQLite file. A Database owns the connection and caches the definitions
 * read from its catalogue tables; a definition change writes the real table and its catalogue rows
 * in one transaction and touches the cache after the commit. A Query reads one SQL statement
 * forward, while a Recordset holds no open read: a step or seek is a new one-row SELECT starting
 * from a key. Row writes run addNew() or edit(), then setValue(), then update(). Closing the
 * Database detaches its cursors before the connection goes.
 */
#include "library/DaoEngine.h"

#include "common/Clock.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace coffrel::dao {

namespace {

// Marks a file made by this layer (PRAGMA application_id).
constexpr int kApplicationId = 0x43464B4C;  // "CFKL"
// Fixed width with the largest unit first, so comparing stored dates as text also puts them in
// time order, which an index on a Date field depends on. dateChars() and kShape in
// parseStoredDate() spell out the same form by hand; the three must change together.
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// These codes are stored in MSysDaoFields.type, so the numeric values of FieldType are part of the
// file format: renumbering them would change the meaning of tables already on disk.
int typeCode(FieldType t)
{
    return static_cast<int>(t);
}
// A code outside the known range becomes Long instead of an error. Memo has to stay the highest
// value of FieldType, or the range test would turn a type added after it into Long.
FieldType typeFromCode(int c)
{
    if (c < 0 || c > static_cast<int>(FieldType::Memo))
        return FieldType::Long;
    return static_cast<FieldType>(c);
}

// Dates in the stored form are written and read by hand: Qt's format parser took about 45 us a date, 0.45 s of
// a 10,000-entry copy between libraries (every copied entry reads and writes its date). Anything else (years
// outside 1..9999, other forms, a local time the clock skips) goes through Qt as before.
// The stored form of a date of the years 1..9999 into b; its length, or 0 for any other date.
int dateChars(const QDateTime& dt, char (&b)[32])
{
    if (!dt.isValid())
        return 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1 || d.year() > 9999)
        return 0;
    // The parts are taken as the date shows them, and the text carries no time zone.
    // parseStoredDate() builds a local time from the same digits.
    const int v[7] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    static constexpr int kWidth[7] = {4, 2, 2, 2, 2, 2, 3};
    static constexpr char kAfter[7] = {'-', '-', ' ', ':', ':', '.', 0};
    int n = 0;
    // Digits are filled in from the right of each part, which gives the leading zeros: month 7 has
    // width 2, so '7' goes to b[n+1] and '0' to b[n]. A full date takes 23 characters, well inside
    // the 32 of the buffer. No terminating zero is written, so callers must use the returned
    // length.
    for (int f = 0; f < 7; ++f) {
        int x = v[f];
        for (int k = kWidth[f] - 1; k >= 0; --k, x /= 10)
            b[n + k] = char('0' + x % 10);
        n += kWidth[f];
        if (kAfter[f])
            b[n++] = kAfter[f];
    }
    return n;
}
QString dateText(const QDateTime& dt)
{
    char b[32];
    if (const int n = dateChars(dt, b))
        return QString::fromLatin1(b, n);
    return dt.toString(QLatin1String(kDateFormat));
}
// The stored form "yyyy-MM-dd HH:mm:ss.zzz" read by hand; an invalid QDateTime when `s` is not in it.
QDateTime parseStoredDate(const QString& s)
{
    // A 'd' stands for a digit and any other character must match exactly. A separator moves on to
    // the next of the seven parts, so "2024-03-05 07:08:09.010" gives 2024, 3, 5, 7, 8, 9, 10.
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (s.size() != int(sizeof kShape) - 1)
        return {};
    int v[7] = {};
    int field = 0;
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (kShape[i] == 'd') {
            if (c < u'0' || c > u'9')
                return {};
            v[field] = v[field] * 10 + (c - u'0');
        } else if (c != char16_t(kShape[i])) {
            return {};
        } else {
            ++field;
        }
    }
    const QDate d(v[0], v[1], v[2]);
    const QTime t(v[3], v[4], v[5], v[6]);
    if (!d.isValid() || !t.isValid() || v[0] < 1)
        return {};
    QDateTime dt(d, t);
    // Around a daylight saving change Qt may shift a local time that does not exist, for example
    // 02:30 to 03:30. Comparing the parts with what was read catches this, so that a shifted time
    // is not returned as if it had been stored.
    if (!dt.isValid() || dt.date() != d || dt.time() != t)
        return {};  // a local time the clock skips: Qt's parser decides
    return dt;
}
// Tries the fast hand-written reader, then Qt with the same format, then ISO text such as
// "2024-03-05T07:08:09". If all three fail the result is an invalid QDateTime, which bindTyped()
// stores as Null.
QDateTime parseDate(const QString& s)
{
    QDateTime dt = parseStoredDate(s);
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(s, QLatin1String(kDateFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt;
}

// Binds one value as its field type wants it stored; false when the value does not fit the type.
bool bindTyped(sqlite3_stmt* st, int i, const QVariant& v, FieldType t, int size, QString* err)
{
    // Null is stored as Null whatever the field type, with one exception: a null value that is
    // still typed as a QByteArray goes into a long binary field as a blob of length zero. Empty
    // and Null thus stay apart in the file.
    if (!v.isValid() || v.isNull()) {
        if (t == FieldType::LongBinary && v.isValid() && v.metaType().id() == QMetaType::QByteArray)
            return sqlite3_bind_zeroblob(st, i, 0) == SQLITE_OK;
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    }
    switch (t) {
        case FieldType::Boolean:
            return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0) == SQLITE_OK;
        case FieldType::Long: {
            // A Long field holds 32 bits although SQLite would take 64. A value such as
            // 2147483648, or a text that is no number, fails here with a message, so update() and
            // seek() stop instead of storing or looking up a different number.
            bool ok = true;
            qlonglong x = 0;
            if (v.metaType().id() == QMetaType::Int)
                x = v.value<int>();  // the common case, without the conversion machinery
            else
                x = v.toLongLong(&ok);
            if (!ok && v.metaType().id() == QMetaType::Double)
                x = qlonglong(v.toDouble()), ok = true;
            if (!ok || x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max()) {
                if (err)
                    *err = QStringLiteral("数值溢出");
                return false;
            }
            return sqlite3_bind_int64(st, i, x) == SQLITE_OK;
        }
        case FieldType::Date: {
            // Text is accepted as a date if parseDate() can read it. A value that gives no valid
            // date is stored as Null and counts as success, so the caller gets no error for it.
            QDateTime dt = v.metaType().id() == QMetaType::QString ? parseDate(v.toString()) : v.toDateTime();
            if (!dt.isValid())
                return sqlite3_bind_null(st, i) == SQLITE_OK;
            char chars[32];
            if (const int n = dateChars(dt, chars))
                return sqlite3_bind_text(st, i, chars, n, SQLITE_TRANSIENT) == SQLITE_OK;
            QByteArray b = dateText(dt).toUtf8();
            return sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        case FieldType::Text:
        case FieldType::Memo: {
            // The field size counts UTF-16 units and is applied before the conversion to UTF-8. A
            // longer text is cut without an error, which value() mirrors while an edit is open. A
            // size of 0 means no limit; cursor keys are bound that way, so a long key is compared
            // whole.
            QString s = v.toString();
            if (t == FieldType::Text && size > 0 && s.size() > size)
                s.truncate(size);
            QByteArray b = s.toUtf8();
            // SQLite binds Null when it is given a null text pointer, hence the "" for a text
            // without data. SQLITE_TRANSIENT makes SQLite take its own copy, needed because the
            // byte array dies at the end of this block.
            return sqlite3_bind_text(st, i, b.constData() ? b.constData() : "", int(b.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        case FieldType::LongBinary: {
            QByteArray b = v.toByteArray();
            // A blob bound from a null pointer would become Null, so an empty value is bound as a
            // zero-length blob instead.
            if (b.isEmpty())
                return sqlite3_bind_zeroblob(st, i, 0) == SQLITE_OK;
            return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
    }
    return false;
}

// Binds a query parameter by its own type.
bool bindLoose(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    // A query parameter belongs to no field, so the type of the QVariant alone decides the storage
    // class. Integers keep their 64 bits here, unlike in bindTyped(), and dates take the stored
    // text form so that they compare correctly with Date fields.
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0) == SQLITE_OK;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            QByteArray b = dateText(v.toDateTime()).toUtf8();
            return sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        case QMetaType::QByteArray: {
            QByteArray b = v.toByteArray();
            if (b.isEmpty())
                return sqlite3_bind_zeroblob(st, i, 0) == SQLITE_OK;
            return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        default: {
            QByteArray b = v.toString().toUtf8();
            return sqlite3_bind_text(st, i, b.constData() ? b.constData() : "", int(b.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
    }
}

QVariant readTyped(sqlite3_stmt* st, int col, FieldType t)
{
    // The storage class is asked for before the value is fetched, because fetching a column as
    // text can convert it, after which the reported class no longer describes what the file holds.
    int ct = sqlite3_column_type(st, col);
    if (ct == SQLITE_NULL)
        return QVariant();
    switch (t) {
        case FieldType::Boolean:
            return QVariant(sqlite3_column_int64(st, col) != 0);
        case FieldType::Long: {
            // A value that is no 32-bit integer (a damaged or foreign file) reads as Null, never as another
            // number: a cut-down id would name another row.
            const sqlite3_int64 x = sqlite3_column_int64(st, col);
            if (ct != SQLITE_INTEGER || x < std::numeric_limits<qint32>::min() ||
                x > std::numeric_limits<qint32>::max())
                return QVariant();
            return QVariant(qint32(x));
        }
        case FieldType::Date: {
            // The text pointer is fetched before the byte count: the first call may convert the
            // value, and the count has to describe the converted text. The same order is kept for
            // texts and blobs below.
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return QVariant(parseDate(QString::fromUtf8(p, sqlite3_column_bytes(st, col))));
        }
        case FieldType::Text:
        case FieldType::Memo: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, col)));
        }
        case FieldType::LongBinary: {
            const void* p = sqlite3_column_blob(st, col);
            int n = sqlite3_column_bytes(st, col);
            // SQLite gives no usable pointer for a blob of length zero. An empty but non-null
            // array is returned for it, so a caller can still tell it from Null.
            return QVariant(n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray(""));
        }
    }
    return QVariant();
}

// The declared type of a result column that comes straight from a table: 1 Boolean, 2 Date, 3 Long, 0 other.
qint8 declaredKind(sqlite3_stmt* st, int col)
{
    // An expression such as count(*) has no declared type, so it gets kind 0 and is read by its
    // storage class. The names compared here are those sqlType() writes; renaming one there
    // without this line would make dates come back as plain text or booleans as numbers.
    const char* decl = sqlite3_column_decltype(st, col);
    const QByteArray d = decl ? QByteArray(decl).toUpper() : QByteArray();
    return d == "BOOLINT" ? 1 : d == "DATETEXT" ? 2 : d == "INTEGER" ? 3 : 0;
}

// A result column's value by its declared type (declaredKind) where the column comes straight from a table.
QVariant readLoose(sqlite3_stmt* st, int col, qint8 kind)
{
    if (kind == 1)
        return readTyped(st, col, FieldType::Boolean);
    if (kind == 2)
        return readTyped(st, col, FieldType::Date);
    if (kind == 3)
        return readTyped(st, col, FieldType::Long);
    // Without a declared type the storage class of the current row decides, so the same column may
    // give a number in one row and a text in the next. An integer comes back with its full 64 bits
    // here, while a column declared INTEGER is held to 32.
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(st, col)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, col));
        case SQLITE_BLOB:
            return readTyped(st, col, FieldType::LongBinary);
        default:
            return readTyped(st, col, FieldType::Text);
    }
}

// SQL LIKE with Jet's pattern rules (defined with the matcher below).
void jetLikeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// Header check: a file whose header promises more pages than it holds has been cut short.
bool headerLooksWhole(const QString& path, QString* err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *err = QStringLiteral("无法打开文件 ") + path;
        return false;
    }
    QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *err = QStringLiteral("不是可识别的数据库文件");
        return false;
    }
    // The numbers in the header are big-endian whatever machine wrote the file, so they are
    // converted before use. The page size has only 16 bits, so 65536 is written as 1.
    auto be32 = [&](int off) { return qFromBigEndian<quint32>(h.constData() + off); };
    quint32 pageSize = qFromBigEndian<quint16>(h.constData() + 16);
    if (pageSize == 1)
        pageSize = 65536;
    quint32 pages = be32(28);
    // The page count can be relied on only if the two change counters agree; an older writer may
    // have left it stale. With a "-wal" file beside the database the newest pages may still be in
    // the log, so a short main file proves nothing. Otherwise 10 pages of 4096 bytes need at least
    // 40960 bytes.
    bool valid = pages != 0 && be32(24) == be32(92);
    if (valid && !QFileInfo::exists(path + QStringLiteral("-wal")) && qint64(pages) * qint64(pageSize) > f.size()) {
        *err = QStringLiteral("数据库文件不完整");
        return false;
    }
    return true;
}

}  // namespace

// The kind does not depend on the row, so a caller stepping a statement itself can ask once per
// column and hand the result to looseColumn() for the rows.
qint8 columnKind(sqlite3_stmt* st, int col)
{
    return declaredKind(st, col);
}

QVariant looseColumn(sqlite3_stmt* st, int col, qint8 kind)
{
    return readLoose(st, col, kind);
}

// Doubles the quotes inside the name, so a"b becomes "a""b". Table and field names cannot be bound
// as parameters, so they have to pass through here before they go into SQL text.
QString quotedName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------------------
// Definitions

QStringList Index::columns() const
{
    // Turns "+Author;-Year" into Author and Year. The sign for the direction is dropped, so an
    // index built from this list is ascending in its fields. Empty parts and surrounding blanks
    // are skipped.
    QStringList out;
    for (QString part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-')))
            part.remove(0, 1);
        if (!part.isEmpty())
            out << part;
    }
    return out;
}

// A Text field without a positive size gets 255; the other types keep the size as given. The
// returned reference points into the field list and may go stale when the next field is added, so
// finish with one field before creating another.
Field& TableDef::createField(const QString& name, FieldType type, int size)
{
    Field f;
    f.name = name;
    f.type = type;
    f.size = type == FieldType::Text ? (size > 0 ? size : 255) : size;
    m_fields.append(f);
    return m_fields.last();
}

// A primary index is marked unique too, which the cursors rely on when they decide whether the
// order needs the rowid as a tie-breaker. As with createField(), the reference may not survive the
// next call.
Index& TableDef::createIndex(const QString& name, const QString& fields, bool primary, bool unique)
{
    Index ix;
    ix.name = name;
    ix.fields = fields;
    ix.primary = primary;
    ix.unique = unique || primary;
    m_indexes.append(ix);
    return m_indexes.last();
}

const Field* TableDef::field(const QString& name) const
{
    int p = fieldPos(name);
    return p < 0 ? nullptr : &m_fields[p];
}

// An exact match wins over one that differs in case, so if a table has both "id" and "ID" each can
// still be reached. Returns -1 for an unknown name.
int TableDef::fieldPos(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Index* TableDef::index(const QString& name) const
{
    for (const Index& ix : m_indexes)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Query

Query::~Query()
{
    if (!m_stmt)
        return;
    // Hands the statement back to its connection, so the next openQuery() with the same text need
    // not prepare it again. It is finalized instead when the store is full, when it already holds
    // a statement of this text (two such queries were alive at once), or when the connection was
    // closed, which leaves m_home empty. The reset also ends the read, which would otherwise go on
    // holding its snapshot of the file.
    const std::shared_ptr<IdleStatements> home = m_home.lock();
    if (home && home->bySql.size() < IdleStatements::kMax && !home->bySql.contains(m_sql)) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        home->bySql.insert(m_sql, m_stmt);
        return;
    }
    sqlite3_finalize(m_stmt);
}

bool Query::next()
{
    if (!m_stmt || m_done)
        return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The end is remembered because stepping a finished SQLite statement would start it over from
    // the first row. Both the end and a failure return false, so a caller who must tell them apart
    // has to look at error() afterwards.
    m_done = true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    return false;
}

int Query::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Query::columnName(int i) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, i)) : QString();
}

QVariant Query::value(int i) const
{
    // Before the first next() there is no row to read; after the last one m_done makes this give
    // an invalid QVariant, the same as for Null or a column number out of range.
    if (!m_stmt || m_done || i < 0 || i >= columnCount())
        return QVariant();
    // The declared types are looked up once per statement, not for every row.
    if (m_kinds.isEmpty())
        for (int c = 0; c < columnCount(); ++c)
            m_kinds.append(declaredKind(m_stmt, c));
    return readLoose(m_stmt, i, m_kinds.value(i));
}

// Fills the kinds of all columns on the first call. A column number past the end gives 0, the kind
// of an undeclared column, so callers still check the range themselves.
qint8 Query::kindOf(int i) const
{
    if (m_kinds.isEmpty())
        for (int c = 0; c < columnCount(); ++c)
            m_kinds.append(declaredKind(m_stmt, c));
    return m_kinds.value(i);
}

bool Query::plainInteger(int i, qint64& v) const
{
    // Reads a column declared Boolean or Long without building a QVariant. False means the column
    // is of another kind or there is no row, and the caller must take the general way through
    // value(); Null gives true with 0, the same number value().toInt() would have led to.
    if (!m_stmt || m_done || i < 0)
        return false;
    const qint8 kind = kindOf(i);
    if (i >= m_kinds.size() || (kind != 1 && kind != 3))
        return false;
    const int ct = sqlite3_column_type(m_stmt, i);
    if (ct == SQLITE_NULL) {
        v = 0;
        return true;
    }
    if (kind == 1) {
        v = sqlite3_column_int64(m_stmt, i) != 0;
        return true;
    }
    v = sqlite3_column_int64(m_stmt, i);
    if (ct != SQLITE_INTEGER || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        v = 0;  // read as Null (see readTyped)
    return true;
}

int Query::intValue(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? int(v) : value(i).toInt();
}

// A column declared INTEGER goes through plainInteger() and gives 0 for a number beyond 32 bits.
// An expression such as count(*) or sum(x) has no declared type, takes the value() branch and
// keeps 64 bits.
qint64 Query::int64Value(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? v : value(i).toLongLong();
}

bool Query::boolValue(int i) const
{
    qint64 v = 0;
    return plainInteger(i, v) ? v != 0 : value(i).toBool();
}

QString Query::textValue(int i) const
{
    // The short way serves undeclared kinds whose row really holds text. Dates, numbers and blobs
    // go through value(), so that they are converted by the rules of their type.
    if (m_stmt && !m_done && i >= 0 && kindOf(i) == 0 && i < m_kinds.size()) {
        const int ct = sqlite3_column_type(m_stmt, i);
        if (ct == SQLITE_NULL)
            return {};
        if (ct == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
        }
    }
    return value(i).toString();
}

// Compares the names column by column on each call and takes the first that matches. In a loop
// over many rows the column number is the cheaper choice. An unknown name looks the same as Null.
QVariant Query::value(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return value(i);
    return QVariant();
}

// ---------------------------------------------------------------------------------------------------------
// Database

QDateTime Database::now()
{
    return coffrel::appClock().now();
}

// The names do two jobs. SQLite derives the column's affinity from them (INT inside BOOLINT, TEXT
// inside DATETEXT and MEMOTEXT), and declaredKind() recognizes the field type by them. Long must
// be exactly INTEGER, because only that spelling lets a primary key become the row id.
QString Database::sqlType(FieldType t)
{
    switch (t) {
        case FieldType::Boolean:
            return QStringLiteral("BOOLINT");
        case FieldType::Long:
            return QStringLiteral("INTEGER");
        case FieldType::Date:
            return QStringLiteral("DATETEXT");
        case FieldType::Text:
            return QStringLiteral("TEXT");
        case FieldType::Memo:
            return QStringLiteral("MEMOTEXT");
        case FieldType::LongBinary:
            return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

Database::~Database()
{
    close();
}

void Database::checkpointInBackground()
{
    if (!m_db)
        return;
    // At most one copy runs at a time: if the last one is still working this call does nothing. A
    // finished one is collected first, since assigning over a running std::async future would
    // block until it ends.
    if (m_checkpoint.valid()) {
        if (m_checkpoint.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        m_checkpoint.get();
    }
    const QByteArray file = m_path.toUtf8();
    // The work happens on a connection of its own, so this object's connection is not used from a
    // second thread. The passive mode waits for neither readers nor writers and copies what it
    // can. The path is captured by value because the task runs apart from this call.
    m_checkpoint = std::async(std::launch::async, [file] {
        sqlite3* db = nullptr;
        // A read first: a connection finds the log only when it first reads the file.
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (db)
            sqlite3_close_v2(db);
    });
}

void Database::close()
{
    // What a gathered transaction holds was done and reported by its writer: it is kept, without the work of
    // a savepoint still open inside it (closing ends that as it ends any open transaction).
    if (m_gathered && m_db) {
        // commitGathered() refuses to commit unless the depth is exactly 1. Rolling back to dao_2,
        // the first savepoint inside the outer transaction, undoes the nested levels whatever
        // their number; the COMMIT then ends that savepoint as well.
        if (m_depth > 1 && execute(QStringLiteral("ROLLBACK TO dao_2")))
            m_depth = 1;
        commitGathered();
    }
    // A copy of the log running in the background ends first: this connection is then the last and takes
    // the log with it.
    if (m_checkpoint.valid())
        m_checkpoint.get();
    // The cursors are detached, not closed: close() would call forget() and change m_cursors while
    // this loop runs over it. A detached cursor can still be destroyed later, but no longer
    // touches this object.
    for (Recordset* rs : m_cursors)
        rs->detach();
    m_cursors.clear();
    if (m_propertyRead) {
        sqlite3_finalize(m_propertyRead);
        m_propertyRead = nullptr;
    }
    for (sqlite3_stmt* st : std::as_const(m_control))
        sqlite3_finalize(st);
    m_control.clear();
    // Dropping m_idle also tells queries that are still alive that their home is gone, so their
    // destructors finalize the statement instead of storing it here.
    if (m_idle) {
        for (sqlite3_stmt* st : std::as_const(m_idle->bySql))
            sqlite3_finalize(st);
        m_idle.reset();
    }
    if (m_db) {
        // The v2 form lets the connection linger until its last statement is finalized, which a
        // Query outliving this object needs.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
    endGathered();
}

void Database::forget(Recordset* rs)
{
    m_cursors.removeAll(rs);
}

void Database::setErrorFromDb(const QString& where)
{
    m_error = where + QStringLiteral(": ") + (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString());
}

// Opens the file and sets what both create() and openExisting() need. On failure SQLite may still
// hand back a handle, which carries the message and has to be closed as well.
static sqlite3* openConnection(const QString& path, int flags, QString* err)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (err)
            *err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("无法打开数据库");
        if (db)
            sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // create() and openExisting() install waitForLock() as busy handler right after this, which
    // replaces the timeout. SQLite keeps one of the two at a time.
    sqlite3_busy_timeout(db, 3000);
    // Replaces the LIKE operator with two operands on this connection, so SQL run through it uses
    // the Jet wildcards * ? # and [ ]. The form with ESCAPE takes three arguments and is not
    // replaced.
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetLikeFn, nullptr, nullptr,
                               nullptr);
    return db;
}

std::unique_ptr<Database> Database::create(const QString& path, QString* error)
{
    // An existing file is refused, not overwritten. That is also what permits the removal further
    // down: the file deleted after a failure is one this call has made.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("文件已存在: ") + path;
        return nullptr;
    }
    QString err;
    sqlite3* h = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &err);
    if (!h) {
        if (error)
            *error = err;
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database);
    db->m_db = h;
    db->m_path = path;
    sqlite3_busy_handler(h, &Database::waitForLock, db.get());
    if (!db->initCatalogue()) {
        if (error)
            *error = db->m_error;
        // Closed before the removal, so the file is no longer open when it is deleted. The error
        // text has been copied out by then.
        db->close();
        QFile::remove(path);
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> Database::openExisting(const QString& path, bool readOnly, QString* error)
{
    QString err;
    // Reports the reason and returns null. Once a Database object exists, leaving through here
    // destroys it, which closes the connection.
    auto fail = [&](const QString& e) -> std::unique_ptr<Database> {
        if (error)
            *error = e;
        return nullptr;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在: ") + path);
    if (!headerLooksWhole(path, &err))
        return fail(err);
    sqlite3* h = openConnection(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, &err);
    if (!h)
        return fail(err);
    std::unique_ptr<Database> db(new Database);
    db->m_db = h;
    db->m_path = path;
    sqlite3_busy_handler(h, &Database::waitForLock, db.get());
    // The catalogue is checked before the journal mode is set below, because switching to WAL
    // writes to the file. A file that belongs to another program is thus turned away unchanged.
    if (!db->readCatalogue())
        return fail(db->m_error);
    if (!readOnly) {
        // WAL: a killed writer never leaves a half transaction, and readers do not block the writer.
        db->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString& path, QString* error)
{
    return openExisting(path, true, error);
}

std::unique_ptr<Database> Database::open(const QString& path, QString* error)
{
    return openExisting(path, false, error);
}

bool Database::initCatalogue()
{
    const char* sql =
        "PRAGMA application_id=1128680268;"
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "BEGIN;"
        "CREATE TABLE MSysDaoFields(tab TEXT NOT NULL COLLATE NOCASE, ord INTEGER, name TEXT COLLATE NOCASE,"
        " type INTEGER, size INTEGER, dflt TEXT, zlen INTEGER, autoinc INTEGER);"
        "CREATE TABLE MSysDaoIndexes(tab TEXT NOT NULL COLLATE NOCASE, name TEXT COLLATE NOCASE, fields TEXT,"
        " prim INTEGER, uniq INTEGER);"
        "CREATE TABLE MSysDaoProps(tab TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
        " type INTEGER, value, PRIMARY KEY(tab, name));"
        "COMMIT;";
    static_assert(kApplicationId == 1128680268);
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        m_error = QString::fromUtf8(msg ? msg : "");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Fills m_defs from the file, once at opening and again after a rollback. A table enters the cache
// through its rows in MSysDaoFields: one without such rows is passed over and cannot be opened as
// a table, even though SQL can still reach it. Cursors already open keep their own copy of the
// definition.
bool Database::readCatalogue()
{
    // A foreign, corrupt or junk file fails here: the first read of the schema checks the file.
    auto q = openQuery(QStringLiteral("PRAGMA application_id"));
    if (!q || !q->next()) {
        m_error =
            (q && !q->error().isEmpty()) ? q->error() : (m_error.isEmpty() ? QStringLiteral("不是数据库") : m_error);
        return false;
    }
    if (q->value(0).toLongLong() != kApplicationId) {
        m_error = QStringLiteral("不是本程序的库文件");
        return false;
    }
    q.reset();
    m_defs.clear();
    auto tabs = openQuery(
        QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type='table' AND m.name NOT LIKE 'MSysDao%' "
                       "AND m.name NOT LIKE 'sqlite[_]%' ORDER BY m.rowid"));
    if (!tabs) {
        return false;
    }
    // The names are collected first and the error checked afterwards, since next() also returns
    // false when the read breaks off. Only then are the queries for the single tables run.
    QStringList names;
    while (tabs->next())
        names << tabs->value(0).toString();
    if (!tabs->error().isEmpty()) {
        m_error = tabs->error();
        return false;
    }
    for (const QString& n : names) {
        TableDef def(n);
        auto f = openQuery(
            QStringLiteral("SELECT name, type, size, dflt, zlen, autoinc FROM MSysDaoFields WHERE tab=?1 ORDER BY ord"),
            {n});
        if (!f)
            return false;
        while (f->next()) {
            Field fd;
            fd.name = f->value(0).toString();
            fd.type = typeFromCode(f->value(1).toInt());
            fd.size = f->value(2).toInt();
            fd.defaultValue = f->value(3).toString();
            fd.allowZeroLength = f->value(4).toInt() != 0;
            fd.autoIncrement = f->value(5).toInt() != 0;
            def.fields().append(fd);
        }
        auto ix = openQuery(
            QStringLiteral("SELECT name, fields, prim, uniq FROM MSysDaoIndexes WHERE tab=?1 ORDER BY rowid"), {n});
        if (!ix)
            return false;
        while (ix->next())
            def.createIndex(ix->value(0).toString(), ix->value(1).toString(), ix->value(2).toInt() != 0,
                            ix->value(3).toInt() != 0);
        if (def.fields().isEmpty())
            continue;  // not a table of this layer
        m_defs.append(def);
    }
    return true;
}

// Looks the name up in the cache and returns it in the spelling of the definition, or an empty
// string. The callers use that spelling for SQL and for comparing with names of open cursors.
QString Database::realName(const QString& table)
{
    for (const TableDef& d : m_defs)
        if (d.name().compare(table, Qt::CaseInsensitive) == 0)
            return d.name();
    return QString();
}

QStringList Database::tableNames()
{
    QStringList out;
    for (const TableDef& d : m_defs)
        out << d.name();
    return out;
}

bool Database::tableExists(const QString& name)
{
    return m_db && !realName(name).isEmpty();
}

// Gives a copy, so the caller's definition stays as it is when the cache is rebuilt or changed
// later.
std::optional<TableDef> Database::tableDef(const QString& name)
{
    for (const TableDef& d : m_defs)
        if (d.name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    m_error = QStringLiteral("找不到表 ") + name;
    return std::nullopt;
}

// The caller owns the statement and must finalize it before the connection can go. The persistent
// flag tells SQLite that it will be kept for long, which is true for the cursors, the control
// statements and the idle queries.
sqlite3_stmt* Database::prepare(const QByteArray& sql)
{
    if (!m_db) {
        m_error = QStringLiteral("数据库未打开");
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK) {
        setErrorFromDb(QStringLiteral("prepare"));
        if (st)
            sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

std::unique_ptr<Query> Database::openQuery(const QString& sql, const QVariantList& params)
{
    QByteArray text = sql.toUtf8();
    if (!m_db) {
        m_error = QStringLiteral("数据库未打开");
        return nullptr;
    }
    if (!m_idle)
        m_idle = std::make_shared<IdleStatements>();
    // The statement is taken out of the store, not just looked up, so two queries with the same
    // text that are alive together get a statement each and do not step on each other's rows.
    sqlite3_stmt* st = m_idle->bySql.take(text);
    if (!st)
        st = prepare(text);
    if (!st)
        return nullptr;
    // SQLite counts parameters from 1. Parameters beyond the given list stay Null, because an idle
    // statement had its bindings cleared before it was stored.
    for (int i = 0; i < params.size(); ++i) {
        if (!bindLoose(st, i + 1, params[i])) {
            setErrorFromDb(QStringLiteral("bind"));
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    std::unique_ptr<Query> q(new Query);
    q->m_stmt = st;
    q->m_home = m_idle;
    q->m_sql = std::move(text);
    return q;
}

bool Database::execute(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = prepare(sql.toUtf8());
    if (!st)
        return false;
    bool ok = true;
    for (int i = 0; i < params.size() && ok; ++i)
        ok = bindLoose(st, i + 1, params[i]);
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
    }
    if (!ok)
        setErrorFromDb(QStringLiteral("execute"));
    sqlite3_finalize(st);
    return ok;
}

bool Database::control(Control kind, int depth)
{
    // One prepared statement is kept per kind and depth. Multiplying by 8 leaves room for eight
    // kinds; with more, two depths would share a key and a savepoint of the wrong level would be
    // used.
    const int key = depth * 8 + int(kind);
    sqlite3_stmt* st = m_control.value(key);
    if (!st) {
        const QByteArray n = QByteArray::number(depth);
        const QByteArray sql = kind == Control::Begin        ? QByteArray("BEGIN IMMEDIATE")
                               : kind == Control::BeginRead  ? QByteArray("BEGIN")
                               : kind == Control::Commit     ? QByteArray("COMMIT")
                               : kind == Control::Rollback   ? QByteArray("ROLLBACK")
                               : kind == Control::Savepoint  ? "SAVEPOINT dao_" + n
                               : kind == Control::RollbackTo ? "ROLLBACK TO dao_" + n
                                                             : "RELEASE dao_" + n;
        if (!(st = prepare(sql)))
            return false;
        m_control.insert(key, st);
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE)
        setErrorFromDb(QStringLiteral("execute"));
    // Resetting at once leaves the statement ready for the next call and, after a failure, frees
    // it from the failed step. The message has been saved before that.
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

// The depth counts open levels: 0 to 1 runs BEGIN, 1 to 2 runs SAVEPOINT dao_2, 2 to 3 runs
// SAVEPOINT dao_3. Commit and rollback use the current depth as the number, so they hit the
// savepoint opened last. The argument `write` matters at the outermost level only.
bool Database::beginTrans(bool write)
{
    // The outermost transaction of a writer takes the write lock at once: what it reads (the highest id, a row
    // it is about to change) cannot change under it, and it never fails later on a lock another connection
    // took in between. Inner ones are savepoints.
    if (!(m_depth > 0 ? control(Control::Savepoint, m_depth + 1)
                      : control(write ? Control::Begin : Control::BeginRead, 0)))
        return false;
    ++m_depth;
    return true;
}

bool Database::commitTrans()
{
    if (m_depth <= 0)
        return false;
    // Releasing an inner savepoint makes nothing permanent; its work becomes part of the level
    // around it. If the statement fails the depth stays as it is, and the caller still has a
    // transaction to roll back.
    if (!(m_depth == 1 ? control(Control::Commit, 0) : control(Control::Release, m_depth)))
        return false;
    if (--m_depth == 0)
        endGathered();
    return true;
}

namespace {
// The connections of this thread with a gathered transaction open.
thread_local QList<Database*> t_gathered;
}  // namespace

// Opens an outermost write transaction that stays open over several writers' calls, until
// commitGathered() or close() ends it. It is refused when a transaction is open already. Joining
// the thread's list lets waitForLock() commit it when another connection of the same thread needs
// the write lock.
bool Database::beginGathered()
{
    if (!m_db || m_depth > 0 || !beginTrans(true))
        return false;
    m_gathered = true;
    ++m_gatheredSerial;
    t_gathered.append(this);
    return true;
}

// A count over the life of the connection: if two calls give the same number, no row was inserted,
// updated or deleted through it in between. A closed database gives -1, which no real count can
// be.
qint64 Database::totalChanges() const
{
    return m_db ? qint64(sqlite3_total_changes64(m_db)) : -1;
}

// Takes the connection off the thread's list. It runs whenever the depth falls back to 0, so it
// must do no harm when no gathered transaction was open.
void Database::endGathered()
{
    if (!m_gathered)
        return;
    m_gathered = false;
    t_gathered.removeAll(this);
}

bool Database::commitGathered()
{
    if (!m_gathered)
        return true;
    // Inside a savepoint of someone else's (run from events inside it) nothing is committed under them.
    if (m_depth != 1)
        return false;
    // True is also the answer when nothing is gathered, so callers may ask without checking first.
    // On success commitTrans() has brought the depth to 0 and ended the gathering.
    if (commitTrans())
        return true;
    const QString why = m_error;
    // After a failed commit SQLite may have rolled back by itself or may still have the
    // transaction open; the autocommit flag tells which. Either way the depth returns to 0 so that
    // a new transaction can begin, and the first error is restored because the ROLLBACK may have
    // overwritten it.
    if (!sqlite3_get_autocommit(m_db))
        execute(QStringLiteral("ROLLBACK"));
    m_depth = 0;
    endGathered();
    m_error = why;
    return false;
}

int Database::waitForLock(void* self, int count)
{
    // On the first wait the other gathered transactions of this thread are committed. The lock may
    // be held by one of them, and as this thread is busy waiting here, nobody else would ever end
    // it. The list is copied because a commit removes its entry.
    if (count == 0) {
        const QList<Database*> open = t_gathered;
        for (Database* db : open)
            if (db != self)
                db->commitGathered();
    }
    // SQLite's own busy timeout of 3 s: short waits first, then 100 ms ones.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = int(sizeof kDelays / sizeof kDelays[0]);
    constexpr int kTimeoutMs = 3000;
    // SQLite passes the number of waits so far, so the time spent is added up again from the
    // table. The twelve steps give 328 ms and 26 more of 100 ms give 2928 ms; the next wait is cut
    // to 72 ms, and the call after it returns 0, which makes SQLite report the file as busy.
    int waited = 0;
    for (int i = 0; i < count; ++i)
        waited += i < kSteps ? kDelays[i] : kDelays[kSteps - 1];
    if (waited >= kTimeoutMs)
        return 0;
    const int delay = qMin(count < kSteps ? kDelays[count] : kDelays[kSteps - 1], kTimeoutMs - waited);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}

bool Database::rollback()
{
    if (m_depth <= 0)
        return false;
    bool ok;
    if (m_depth == 1) {
        // Some errors, a full disk for example, make SQLite roll back by itself. ROLLBACK then
        // fails although the work is already undone, and the autocommit flag shows that case to be
        // a success.
        ok = control(Control::Rollback, 0) || sqlite3_get_autocommit(m_db);
    } else {
        // ROLLBACK TO undoes the work but leaves the savepoint in place, so it has to be released
        // as well. The release is tried even when the first statement failed, since the depth goes
        // down in either case.
        ok = control(Control::RollbackTo, m_depth);
        ok = control(Control::Release, m_depth) && ok;
    }
    if (--m_depth == 0)
        endGathered();
    if (ok) {
        QString err = m_error;
        readCatalogue();  // a rolled-back definition must vanish from the cache too
        m_error = err;
    }
    return ok;
}

bool Database::appendTable(const TableDef& def)
{
    if (!m_db) {
        m_error = QStringLiteral("数据库未打开");
        return false;
    }
    if (def.name().trimmed().isEmpty() || def.fields().isEmpty()) {
        m_error = QStringLiteral("表定义不完整");
        return false;
    }
    // The prefix is kept for the catalogue tables, which live in the same file; a user table of
    // that name could clash with them.
    if (tableExists(def.name()) || def.name().startsWith(QLatin1String("MSysDao"), Qt::CaseInsensitive)) {
        m_error = QStringLiteral("表已存在: ") + def.name();
        return false;
    }
    // Checked before the transaction begins, so a wrong index definition is reported by the name
    // of its field.
    for (const Index& ix : def.indexes())
        for (const QString& c : ix.columns())
            if (def.fieldPos(c) < 0) {
                m_error = QStringLiteral("索引字段不存在: ") + c;
                return false;
            }
    // A primary index on one Long field becomes the row id itself: seeks on it are direct look-ups.
    QString rowidField;
    for (const Index& ix : def.indexes())
        if (ix.primary && ix.columns().size() == 1) {
            const Field* f = def.field(ix.columns().first());
            if (f && f->type == FieldType::Long)
                rowidField = f->name;
        }
    QStringList cols;
    for (const Field& f : def.fields()) {
        // For an auto-numbered Long field Id this gives "Id" INTEGER PRIMARY KEY AUTOINCREMENT.
        // AUTOINCREMENT makes SQLite avoid ids it has used before, even after the highest row was
        // deleted; without it a freed highest id could come back.
        QString c = quotedName(f.name) + QLatin1Char(' ') + sqlType(f.type);
        if (f.name.compare(rowidField, Qt::CaseInsensitive) == 0)
            c += f.autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
        cols << c;
    }
    // The table, its indexes and its catalogue rows are written together. A table without
    // catalogue rows would be invisible to readCatalogue().
    Transaction t(this);
    if (!t.ok())
        return false;
    if (!execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(def.name()), cols.join(QLatin1String(", ")))))
        return false;
    for (const Index& ix : def.indexes()) {
        // This index is the row id itself, so a second one in SQLite would only cost space and
        // time. It still gets its catalogue row below, since cursors and setIndex() find it by
        // name there.
        if (ix.primary && ix.columns().size() == 1 &&
            ix.columns().first().compare(rowidField, Qt::CaseInsensitive) == 0)
            ;
        else {
            QStringList ic;
            for (const QString& c : ix.columns())
                ic << quotedName(c);
            // SQLite keeps one set of index names for the whole file, while here each table names
            // its own. The table name in front keeps them apart: index Name of table Books becomes
            // "Books__Name".
            if (!execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                             .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                  quotedName(def.name() + QStringLiteral("__") + ix.name), quotedName(def.name()),
                                  ic.join(QLatin1String(", ")))))
                return false;
        }
        if (!execute(QStringLiteral("INSERT INTO MSysDaoIndexes(tab, name, fields, prim, uniq) VALUES(?1,?2,?3,?4,?5)"),
                     {def.name(), ix.name, ix.fields, ix.primary ? 1 : 0, ix.unique ? 1 : 0}))
            return false;
    }
    // The ordinal preserves the order of the definition. readCatalogue() sorts by it, and cursors
    // pair result columns with fields by position.
    int ord = 0;
    for (const Field& f : def.fields())
        if (!execute(QStringLiteral("INSERT INTO MSysDaoFields(tab, ord, name, type, size, dflt, zlen, autoinc) "
                                    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)"),
                     {def.name(), ord++, f.name, typeCode(f.type), f.size, f.defaultValue, f.allowZeroLength ? 1 : 0,
                      f.autoIncrement ? 1 : 0}))
            return false;
    if (!t.commit())
        return false;
    // The cache follows after the commit. If this was an inner level and the outer one is rolled
    // back later, rollback() reads the catalogue again and the entry disappears.
    m_defs.append(def);
    return true;
}

bool Database::appendField(const QString& table, const Field& f)
{
    QString real = realName(table);
    if (real.isEmpty()) {
        m_error = QStringLiteral("找不到表 ") + table;
        return false;
    }
    // Points into m_defs, so nothing between here and the append at the end may rebuild or reorder
    // that list.
    TableDef* def = nullptr;
    for (TableDef& d : m_defs)
        if (d.name() == real)
            def = &d;
    if (def->fieldPos(f.name) >= 0) {
        m_error = QStringLiteral("字段已存在: ") + f.name;
        return false;
    }
    Field fd = f;
    if (fd.type == FieldType::Text && fd.size <= 0)
        fd.size = 255;
    Transaction t(this);
    if (!t.ok())
        return false;
    if (!execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(quotedName(real), quotedName(fd.name), sqlType(fd.type))))
        return false;
    // The new field takes the next free position: with three fields numbered 0 to 2 it gets 3.
    // Rows that exist already read as Null in it.
    if (!execute(QStringLiteral("INSERT INTO MSysDaoFields(tab, ord, name, type, size, dflt, zlen, autoinc) "
                                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)"),
                 {real, int(def->fields().size()), fd.name, typeCode(fd.type), fd.size, fd.defaultValue,
                  fd.allowZeroLength ? 1 : 0, 0}))
        return false;
    if (!t.commit())
        return false;
    def->fields().append(fd);
    return true;
}

bool Database::deleteTable(const QString& name)
{
    QString real = realName(name);
    if (real.isEmpty()) {
        m_error = QStringLiteral("找不到表 ") + name;
        return false;
    }
    // SQLite refuses to drop a table while a statement is still reading it, so the statements of
    // cursors on this table are let go first.
    for (Recordset* rs : m_cursors)
        if (rs->name() == real)
            rs->finalizeAll();
    Transaction t(this);
    if (!t.ok() || !execute(QStringLiteral("DROP TABLE %1").arg(quotedName(real))) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoFields WHERE tab=?1"), {real}) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoIndexes WHERE tab=?1"), {real}) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoProps WHERE tab=?1"), {real}) || !t.commit())
        return false;
    // Stepping i back after a removal keeps the entry that slides into its place from being
    // skipped.
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name() == real)
            m_defs.removeAt(i--);
    return true;
}

bool Database::propertyExists(const QString& table, const QString& name)
{
    return property(table, name).isValid();
}

// An invalid result stands for "not there", and propertyExists() builds on that. The reason is
// left in the error text, so a mere check for existence changes that text too.
QVariant Database::property(const QString& table, const QString& name)
{
    QString real = realName(table);
    if (real.isEmpty()) {
        m_error = QStringLiteral("找不到表 ") + table;
        return QVariant();
    }
    // One statement for every property read of the connection (a library's opening reads several).
    if (!m_propertyRead && !(m_propertyRead = prepare("SELECT type, value FROM MSysDaoProps WHERE tab=?1 AND name=?2")))
        return QVariant();
    sqlite3_stmt* st = m_propertyRead;
    QVariant out;
    if (!bindLoose(st, 1, real) || !bindLoose(st, 2, name)) {
        setErrorFromDb(QStringLiteral("bind"));
    } else if (sqlite3_step(st) != SQLITE_ROW) {
        m_error = QStringLiteral("找不到属性 ") + name;
    } else {
        // Column 1 is declared without a type, so its value comes back by storage class and is
        // then turned into the type named by column 0. A date is stored as text and parsed here.
        const QVariant value = readLoose(st, 1, declaredKind(st, 1));
        switch (static_cast<PropType>(readLoose(st, 0, declaredKind(st, 0)).toInt())) {
            case PropType::Long:
                out = QVariant(value.toInt());
                break;
            case PropType::Date:
                out = QVariant(parseDate(value.toString()));
                break;
            case PropType::Text:
                out = QVariant(value.toString());
                break;
        }
    }
    // The statement is shared by later calls. Left on its row it would keep a read open on the
    // file, so it is reset whether a row was found or not.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out;
}

// Gives the form that property() expects to read back: a whole number, the stored date text or
// plain text.
static QVariant propStoreValue(PropType type, const QVariant& v)
{
    switch (type) {
        case PropType::Long:
            return QVariant(qlonglong(qint32(v.toLongLong())));
        case PropType::Date:
            return QVariant(dateText(v.toDateTime()));
        case PropType::Text:
            return QVariant(v.toString());
    }
    return v;
}

bool Database::createProperty(const QString& table, const QString& name, PropType type, const QVariant& value)
{
    QString real = realName(table);
    if (real.isEmpty()) {
        m_error = QStringLiteral("找不到表 ") + table;
        return false;
    }
    if (name.isEmpty()) {
        m_error = QStringLiteral("属性名为空");
        return false;
    }
    // An existing property is an error here; setProperty() is the call that replaces a value. The
    // check also gives a clear message instead of the one about the violated primary key.
    if (propertyExists(real, name)) {
        m_error = QStringLiteral("属性已存在: ") + name;
        return false;
    }
    return execute(QStringLiteral("INSERT INTO MSysDaoProps(tab, name, type, value) VALUES(?1,?2,?3,?4)"),
                   {real, name, static_cast<int>(type), propStoreValue(type, value)});
}

bool Database::setProperty(const QString& table, const QString& name, PropType type, const QVariant& value)
{
    QString real = realName(table);
    if (real.isEmpty()) {
        m_error = QStringLiteral("找不到表 ") + table;
        return false;
    }
    auto q = openQuery(QStringLiteral("SELECT type FROM MSysDaoProps WHERE tab=?1 AND name=?2"), {real, name});
    if (q && q->next()) {
        PropType have = static_cast<PropType>(q->value(0).toInt());
        // The property keeps the type it was created with, and the new value is converted to it;
        // the type passed in counts only when the property is new. The query is dropped before the
        // write, which ends its read of the same table.
        q.reset();
        return execute(QStringLiteral("UPDATE MSysDaoProps SET value=?3 WHERE tab=?1 AND name=?2"),
                       {real, name, propStoreValue(have, value)});
    }
    q.reset();
    return createProperty(real, name, type, value);
}

bool Database::vacuumInto(const QString& target)
{
    // Refused up front so that a file which is already there is left alone. VACUUM cannot run
    // inside a transaction, so call this with none open, a gathered one included.
    if (QFileInfo::exists(target)) {
        m_error = QStringLiteral("文件已存在: ") + target;
        return false;
    }
    return execute(QStringLiteral("VACUUM INTO ?1"), {target});
}

std::unique_ptr<Recordset> Database::openTable(const QString& table, const QString& index)
{
    auto def = tableDef(table);
    if (!def)
        return nullptr;
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_db = this;
    // The cursor works on its own copy of the definition. A field added to the table later is
    // unknown to it until the table is opened again.
    rs->m_def = *def;
    rs->m_quotedName = quotedName(def->name());
    int n = int(def->fields().size());
    rs->m_lazy.resize(n);
    rs->m_trailing.clear();
    // A field stored after a long binary one lies at the end of a long row, behind its chain of overflow pages:
    // reading it walks the whole chain. Such fields (unless an index orders by them) are read on demand too,
    // all together and, when the long binary is read, in the same pass.
    QSet<QString> indexed;
    for (const Index& ix : def->indexes())
        for (const QString& c : ix.columns())
            indexed.insert(c.toLower());
    bool behindBinary = false;
    QStringList sel{QStringLiteral("rowid")};
    for (int i = 0; i < n; ++i) {
        // With the fields Id, Cover (long binary), Note and Title, and an index on Title, Cover
        // and Note are read on demand: Note because it lies behind Cover. Title is read with the
        // row in spite of its place, since a step needs the key values of the current row.
        const Field& f = def->fields()[i];
        const bool binary = f.type == FieldType::LongBinary;
        const bool trailing = !binary && behindBinary && !indexed.contains(f.name.toLower());
        rs->m_lazy[i] = binary || trailing;
        if (trailing)
            rs->m_trailing.append(i);
        behindBinary = behindBinary || binary;
        // A field left out still gets a column, filled with NULL, so that field i is always result
        // column i + 1 behind the rowid. loadRow() depends on that.
        sel << (rs->m_lazy[i] ? QStringLiteral("NULL") : quotedName(f.name));
    }
    rs->m_selectList = sel.join(QLatin1String(", ")).toUtf8();
    // Finds the field that appendTable() turned into the row id. update() needs it, because
    // changing that field moves the row to another rowid.
    for (const Index& ix : def->indexes())
        if (ix.primary && ix.columns().size() == 1) {
            int c = def->fieldPos(ix.columns().first());
            if (c >= 0 && def->fields()[c].type == FieldType::Long)
                rs->m_rowidCol = c;
        }
    // Registered before the index is set, so that Database::close() can reach the cursor. If
    // setIndex() fails the cursor is destroyed on return and takes itself off the list again.
    m_cursors.append(rs.get());
    // An empty table is no failure: setIndex() ignores what moveFirst() finds and returns false
    // only when the cursor is closed or the index is unknown or damaged. An empty index name gives
    // the order of the row ids.
    if (!rs->setIndex(index)) {
        m_error = rs->m_error;
        return nullptr;
    }
    return rs;
}

// ---------------------------------------------------------------------------------------------------------
// Recordset

namespace {
// Statement slots of a cursor.
enum Slot {
    // Slots below kLazyBase depend on the current order and are thrown away when the index
    // changes, apart from SRowid, SCount and SDelete, which address rows without it.
    SFirst = 0,
    SLast,
    SNext,
    SPrev,
    SRowid,
    SCount,
    SDelete,
    SNextTie,  // the rows of the same key after the current rowid
    SPrevTie,
    SSeekBase  // + op * 9 + keyCount
};
constexpr int kMaxKeys = 8;
constexpr int kOps = 5;
// Seeks take one slot per operator and key count: ">=" (operator 1) with two keys is 9 + 1 * 9 + 2
// = 20. The on-demand reads start behind them at 9 + 5 * 9 = 54, plus the field's position.
constexpr int kLazyBase = SSeekBase + kOps * (kMaxKeys + 1);
}  // namespace

Recordset::~Recordset()
{
    close();
}

// May be called more than once; the destructor calls it again after an explicit close, and by then
// m_db is null. The statements go first, while the connection is still there.
void Recordset::close()
{
    finalizeAll();
    if (m_db)
        m_db->forget(this);
    m_db = nullptr;
    m_state = Empty;
    m_unread = false;
}

// The half of close() that Database::close() uses. It does not call forget(), because the Database
// is walking its cursor list at that moment.
void Recordset::detach()
{
    finalizeAll();
    m_db = nullptr;
    m_state = Empty;
    m_unread = false;
}

// Lets go of the prepared statements but leaves position and row values alone. The slots become
// null, so stmt() prepares a statement again when it is next needed.
void Recordset::finalizeAll()
{
    for (sqlite3_stmt*& st : m_stmts)
        if (st) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    for (sqlite3_stmt* st : std::as_const(m_writeStmts))
        sqlite3_finalize(st);
    m_writeStmts.clear();
}

// Returns false so that callers can write "return fail(...)". It has to run before the failed
// statement is reset or another one is run, because the connection keeps just the latest message.
// The text is copied to the Database as well.
bool Recordset::fail(const QString& where)
{
    m_error = where + QStringLiteral(": ") +
              (m_db && m_db->m_db ? QString::fromUtf8(sqlite3_errmsg(m_db->m_db)) : QStringLiteral("数据库未打开"));
    if (m_db)
        m_db->m_error = m_error;
    return false;
}

// Returns the statement of a slot ready for binding. The function that builds the SQL is called
// only when the slot is empty, so repeated steps and seeks build no text. The slot number alone
// identifies the statement: whatever changes the text for a slot must finalize the old statement
// first, as setIndex() does.
template <class MakeSql>
sqlite3_stmt* Recordset::stmt(int slot, MakeSql&& sql)
{
    if (!m_db || !m_db->m_db)
        return nullptr;
    if (slot >= m_stmts.size())
        m_stmts.resize(slot + 1, nullptr);
    sqlite3_stmt*& st = m_stmts[slot];
    if (!st)
        st = m_db->prepare(sql());
    else
        sqlite3_reset(st), sqlite3_clear_bindings(st);
    return st;
}

bool Recordset::setIndex(const QString& name)
{
    if (!m_db) {
        m_error = QStringLiteral("记录集已关闭");
        return false;
    }
    if (!name.isEmpty() && !m_index.isEmpty() && !m_order.isEmpty() &&
        m_index.compare(name, Qt::CaseInsensitive) == 0) {
        // The index already current: its order and its prepared statements stay (a seek that sets its index
        // first does not prepare them again each time: about 140 ms of the 1.3 s a 2,000-file folder import
        // took); Jet still leaves the cursor on its first row.
        m_noMatch = false;
        moveFirst();
        return true;
    }
    // Without an index name the order stays empty here, and the rowid added further down becomes
    // the whole order.
    QStringList order;
    bool unique = false;
    if (!name.isEmpty()) {
        const Index* ix = m_def.index(name);
        if (!ix) {
            m_error = QStringLiteral("找不到索引 ") + name;
            return false;
        }
        order = ix->columns();
        unique = ix->unique;
        m_index = ix->name;
    } else {
        m_index.clear();
    }
    // Keep only the positioning statements of another index out: they would order by the old one.
    for (int i = 0; i < qMin<int>(kLazyBase, int(m_stmts.size())); ++i)
        if (m_stmts[i] && i != SRowid && i != SCount && i != SDelete) {
            sqlite3_finalize(m_stmts[i]);
            m_stmts[i] = nullptr;
        }
    // The catalogue is part of the file: an index naming a field the table lacks is damage, not a position.
    QList<int> cols;
    for (const QString& c : order) {
        const int pos = m_def.fieldPos(c);
        if (pos < 0 || pos >= m_def.fields().size()) {
            m_error = QStringLiteral("索引 ") + name + QStringLiteral(" 的字段无效: ") + c;
            m_index.clear();
            m_order.clear();
            m_orderCols.clear();
            m_soundRows = "1";
            m_state = Empty;
            return false;
        }
        cols << pos;
    }
    m_order.clear();
    m_orderCols.clear();
    // These conditions also leave out rows with Null in an index field, as typeof() then gives
    // 'null'. Such rows are not met while walking or seeking with this index, although
    // recordCount() counts them and a bookmark reaches them.
    QStringList sound;
    for (int pos : cols) {
        const Field& f = m_def.fields()[pos];
        const QString q = quotedName(f.name);
        m_order << q;
        m_orderCols << pos;
        // Only rows whose key values have the field's own type take part in the order: a key that reads back
        // as another value (an id beyond 32 bits, a text in a number field) would make a step land on the
        // same row again and a walk never end.
        // The range is written on `+field`, which SQLite never takes as an index bound: taken as one, it would
        // start every step and seek at the index's first row instead of at the key looked for.
        switch (f.type) {
            case FieldType::Long:
                sound << QStringLiteral("(typeof(%1)='integer' AND +%1 BETWEEN -2147483648 AND 2147483647)").arg(q);
                break;
            case FieldType::Boolean:
                sound << QStringLiteral("typeof(%1)='integer'").arg(q);
                break;
            case FieldType::Text:
            case FieldType::Memo:
            case FieldType::Date:
                sound << QStringLiteral("typeof(%1)='text'").arg(q);
                break;
            case FieldType::LongBinary:
                break;
        }
    }
    m_soundRows = sound.isEmpty() ? QByteArray("1") : sound.join(QLatin1String(" AND ")).toUtf8();
    // Rows may share a key in such an index, so the rowid is added to give them a fixed order. The
    // -1 marks it as not being a field, and moveStep() recognizes by it that ties are possible.
    if (!unique) {
        m_order << QStringLiteral("rowid");
        m_orderCols << -1;
    }
    // Jet leaves a table cursor on its first row after the index changes.
    m_noMatch = false;
    moveFirst();
    return true;
}

void Recordset::loadRow(sqlite3_stmt* st)
{
    // Copies the row out of the statement, so it can be reset straight away. Column 0 is the rowid
    // and field i sits in column i + 1. Fields read on demand are marked as not loaded, which also
    // drops values left from the row before.
    int n = int(m_def.fields().size());
    m_rowid = sqlite3_column_int64(st, 0);
    m_row.resize(n);
    m_loaded.resize(n);
    for (int i = 0; i < n; ++i) {
        if (m_lazy[i]) {
            m_row[i] = QVariant();
            m_loaded[i] = false;
        } else if (m_def.fields()[i].type == FieldType::Date && sqlite3_column_type(st, i + 1) != SQLITE_NULL) {
            // Dates are parsed when asked for; most reads never look at them.
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i + 1));
            // The raw text is kept, so a Date entry of m_row may hold a string. value() replaces
            // it by the parsed date at the first look, and bindTyped() accepts both forms when a
            // step uses it as a key.
            m_row[i] = QVariant(QString::fromLatin1(p, sqlite3_column_bytes(st, i + 1)));
            m_loaded[i] = true;
        } else {
            m_row[i] = readTyped(st, i + 1, m_def.fields()[i].type);
            m_loaded[i] = true;
        }
    }
}

QVariant Recordset::loadLazy(int col)
{
    if (!m_loaded.value(col))
        fetchLazy(col, nullptr);
    return m_row.value(col);
}

// Reads a field left out of the positioning read, with the trailing fields not read yet, in one statement (the
// long binary first: the trailing fields then come from its last page). A long binary goes into `out` when
// given (and is not kept with the row), else into the row.
bool Recordset::fetchLazy(int col, QByteArray* out)
{
    // A field asked for is either one of the trailing ones or a long binary. For a trailing one
    // the long binary is left out of the statement, so that its data is not read for nothing.
    const bool binary = !m_trailing.contains(col);
    QList<int> cols;
    if (binary)
        cols << col;
    cols << m_trailing;
    // The statement with a long binary uses the slot of that field, the one with trailing fields
    // alone uses the slot behind the last field. With four fields and Cover at position 1 these
    // are slots 55 and 58.
    sqlite3_stmt* st = stmt(kLazyBase + (binary ? col : int(m_def.fields().size())), [&] {
        QStringList names;
        for (int c : std::as_const(cols))
            names << quotedName(m_def.fields()[c].name);
        return "SELECT " + names.join(QLatin1String(", ")).toUtf8() + " FROM " + m_quotedName.toUtf8() +
               " WHERE rowid=?1";
    });
    if (!st)
        return false;
    sqlite3_bind_int64(st, 1, m_rowid);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        if (binary && i == 0 && out) {
            // -1 stands for Null or a row that no longer exists and gives a null array, while a
            // length of 0 gives an empty one that is not null. The bytes are copied before the
            // reset below, after which SQLite's pointer is no longer valid.
            const int n = found && sqlite3_column_type(st, 0) != SQLITE_NULL ? sqlite3_column_bytes(st, 0) : -1;
            if (n < 0) {
                *out = QByteArray();
            } else {
                out->resize(n);
                if (n > 0)
                    memcpy(out->data(), sqlite3_column_blob(st, 0), size_t(n));
                else
                    *out = QByteArray("");
            }
            continue;
        }
        // A long binary already held by the row is left alone, while the trailing fields are
        // refreshed. If the row is gone they become Null and count as loaded, so they are not
        // asked for again.
        if (!binary || i > 0 || !m_loaded.value(c)) {
            m_row[c] = found ? readTyped(st, i, m_def.fields()[c].type) : QVariant();
            m_loaded[c] = true;
        }
    }
    sqlite3_reset(st);
    return found;
}

// Fetches a long binary straight into the caller's array without keeping it in the row, so a large
// value is not held twice. Reading it again therefore runs the query again.
bool Recordset::readBinary(const QString& field, QByteArray& out)
{
    const int c = m_def.fieldPos(field);
    if (c < 0) {
        m_error = QStringLiteral("找不到字段 ") + field;
        return false;
    }
    // The row just written may not have been read yet. This comes first because the tests below
    // look at m_loaded, which still describes the row before it.
    readWritten();
    // Values set during an edit, values already loaded and fields that are not long binaries are
    // served by value(). The rest comes from the file, even during an edit, as long as the field
    // itself was not changed.
    if ((m_edit != EditNone && (m_edit == EditAdd || m_dirty.value(c))) || !m_lazy[c] || m_trailing.contains(c) ||
        m_loaded.value(c)) {
        out = value(field).toByteArray();
        return true;
    }
    if (m_state != OnRow) {
        m_error = QStringLiteral("没有当前记录");
        return false;
    }
    return fetchLazy(c, &out);
}

// Steps a positioning statement: on a row it becomes current; false when none was found.
bool Recordset::runPositioning(sqlite3_stmt* st)
{
    // Cleared first, because whatever this statement finds replaces the row that was waiting to be
    // read. It also keeps readWritten() from starting the same read twice.
    m_unread = false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        loadRow(st);
        // Reset as soon as the row is copied, so the cursor holds no read open between two steps
        // and does not stand in the way of writers or of the log being copied back.
        sqlite3_reset(st);
        m_state = OnRow;
        return true;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("读取记录"));
    return false;
}

bool Recordset::moveFirst()
{
    // Moving gives up an edit in progress without an error; changes not passed to update() before
    // are lost.
    if (m_edit != EditNone)
        cancelUpdate();
    sqlite3_stmt* st = stmt(SFirst, [&] {
        return "SELECT " + m_selectList + " FROM " + m_quotedName.toUtf8() + " WHERE " + m_soundRows + " ORDER BY " +
               m_order.join(QLatin1String(", ")).toUtf8() + " LIMIT 1";
    });
    if (!st)
        return fail(QStringLiteral("MoveFirst"));
    if (runPositioning(st))
        return true;
    m_state = Empty;
    return false;
}

bool Recordset::moveLast()
{
    if (m_edit != EditNone)
        cancelUpdate();
    sqlite3_stmt* st = stmt(SLast, [&] {
        // The direction is reversed on each column of the order, the rowid included, so the last
        // row comes out first and LIMIT 1 ends the search there.
        QStringList desc;
        for (const QString& c : m_order)
            desc << c + QStringLiteral(" DESC");
        return "SELECT " + m_selectList + " FROM " + m_quotedName.toUtf8() + " WHERE " + m_soundRows + " ORDER BY " +
               desc.join(QLatin1String(", ")).toUtf8() + " LIMIT 1";
    });
    if (!st)
        return fail(QStringLiteral("MoveLast"));
    if (runPositioning(st))
        return true;
    m_state = Empty;
    return false;
}

// placeholders(3) gives "?1, ?2, ?3". The explicit numbers let moveStep() put the rowid behind the
// keys as number keyCount + 1.
static QByteArray placeholders(int n, int from = 1)
{
    QByteArray s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ", ";
        s += "?" + QByteArray::number(from + i);
    }
    return s;
}

bool Recordset::moveNext()
{
    return moveStep(true);
}

bool Recordset::movePrevious()
{
    return moveStep(false);
}

// One row on in the cursor's order (forward) or one row back: the first row past the current row's order key.
bool Recordset::moveStep(bool forward)
{
    if (m_edit != EditNone)
        cancelUpdate();
    readWritten();
    // Stepping back in from beyond an end lands on the row at that end: moveNext() before the
    // first row is moveFirst(), and movePrevious() after the last is moveLast(). Going further out
    // is an error.
    if (m_state == (forward ? AtBOF : AtEOF))
        return forward ? moveFirst() : moveLast();
    // The state Deleted is not refused: the key and rowid of the deleted row are still in memory,
    // and the search needs nothing more.
    if (m_state == Empty || m_state == (forward ? AtEOF : AtBOF) || m_state == NoCurrent || m_row.isEmpty()) {
        m_error = QStringLiteral("没有当前记录");
        return false;
    }
    // SQLite seeks by a row value over the index's own fields, but not by a trailing rowid: a step of a
    // non-unique index is the next row of the same key past the current rowid, else the first row of the next
    // key, each one index search.
    const bool tie = !m_orderCols.isEmpty() && m_orderCols.last() < 0;
    const int keyCount = int(m_orderCols.size()) - (tie ? 1 : 0);
    const QByteArray cmp = forward ? " > " : " < ";
    auto keys = [&] { return m_order.mid(0, keyCount).join(QLatin1String(", ")).toUtf8(); };
    auto tail = [&] {
        QByteArray orderBy = m_order.join(QLatin1String(", ")).toUtf8();
        if (!forward) {
            QStringList desc;
            for (const QString& c : m_order)
                desc << c + QStringLiteral(" DESC");
            orderBy = desc.join(QLatin1String(", ")).toUtf8();
        }
        return " AND " + m_soundRows + " ORDER BY " + orderBy + " LIMIT 1";
    };
    auto from = [&] { return "SELECT " + m_selectList + " FROM " + m_quotedName.toUtf8() + " WHERE "; };
    auto bindKeys = [this](sqlite3_stmt* st, int n) {
        for (int i = 0; i < n; ++i)
            bindTyped(st, i + 1, m_row[m_orderCols[i]], m_def.fields()[m_orderCols[i]].type, 0, nullptr);
    };
    sqlite3_stmt* sameKey = nullptr;
    sqlite3_stmt* st = nullptr;
    // Example: the current row has the key 'Smith' and rowid 7. The first statement looks for
    // 'Smith' with a rowid above 7, the second for a key above 'Smith'. The second runs only if
    // the first finds nothing.
    if (tie && keyCount > 0) {
        sameKey = stmt(forward ? SNextTie : SPrevTie, [&] {
            return from() + "(" + keys() + ") = (" + placeholders(keyCount) + ") AND rowid" + cmp + "?" +
                   QByteArray::number(keyCount + 1) + tail();
        });
        if (!sameKey)
            return fail(forward ? QStringLiteral("MoveNext") : QStringLiteral("MovePrevious"));
        bindKeys(sameKey, keyCount);
        sqlite3_bind_int64(sameKey, keyCount + 1, m_rowid);
    }
    // Both statements are prepared and bound before either is run, because running one replaces
    // m_row and m_rowid, from which the keys are taken. With the rowid as the whole order there is
    // a single statement and no tie to look for.
    st = stmt(forward ? SNext : SPrev, [&] {
        return keyCount > 0 ? from() + "(" + keys() + ")" + cmp + "(" + placeholders(keyCount) + ")" + tail()
                            : from() + "rowid" + cmp + "?1" + tail();
    });
    if (!st)
        return fail(forward ? QStringLiteral("MoveNext") : QStringLiteral("MovePrevious"));
    if (keyCount > 0)
        bindKeys(st, keyCount);
    else
        sqlite3_bind_int64(st, 1, m_rowid);
    // The integer keys the step starts from: a damaged b-tree or catalogue can hand back the same row again or
    // one that is not further along the order (and a walk would go round for ever), so such a step ends the
    // walk as damage.
    auto integerKeys = [this] {
        QList<qint64> k;
        for (int c : m_orderCols) {
            if (c >= 0 && m_def.fields()[c].type != FieldType::Long && m_def.fields()[c].type != FieldType::Boolean)
                break;
            k << (c < 0 ? m_rowid : m_row[c].toLongLong());
        }
        return k;
    };
    // Taken before the step overwrites the row. The list stops at the first field that is neither
    // Long nor Boolean, so for an index on a text it is empty and just the change of rowid is
    // tested.
    const QList<qint64> before = integerKeys();
    const qint64 fromRow = m_rowid;
    if ((sameKey && runPositioning(sameKey)) || runPositioning(st)) {
        const QList<qint64> after = integerKeys();
        // If the integers cover the whole order they must move strictly: from (4, 17) the step may
        // go to (4, 20) or (5, 2), but not to (4, 17). If they are only its beginning, equal
        // values are allowed, as a later text key may have moved instead.
        const bool whole = before.size() == m_orderCols.size();
        const bool onward = m_rowid != fromRow && (forward ? (whole ? after > before : after >= before)
                                                           : (whole ? after < before : after <= before));
        if (onward)
            return true;
        m_error = QStringLiteral("数据表已损坏: ") + m_def.name();
    }
    // The end of the table, a read error and a step that went nowhere all leave the cursor beyond
    // the end, so a loop on moveNext() stops in each case.
    m_state = forward ? AtEOF : AtBOF;
    return false;
}

// Returns true also when no row fits, with m_noMatch set and no current row; false means wrong
// arguments or a failed read. A caller must look at the no-match flag before using the row.
// m_noMatch starts as true, so the early returns leave it set.
bool Recordset::seek(const QString& op, const QVariantList& keys)
{
    if (m_edit != EditNone)
        cancelUpdate();
    m_noMatch = true;
    m_error.clear();
    static const char* const ops[kOps] = {"=", ">=", ">", "<=", "<"};
    int opi = -1;
    for (int i = 0; i < kOps; ++i)
        if (op.trimmed() == QLatin1String(ops[i]))
            opi = i;
    int indexCols = 0;
    for (int c : m_orderCols)
        if (c >= 0)
            ++indexCols;
    int k = int(keys.size());
    // There must be a current index, and fewer keys than index fields are allowed: "=" with the
    // first of two keys finds the first row that begins with it.
    if (opi < 0 || m_index.isEmpty() || k < 1 || k > indexCols || k > kMaxKeys) {
        m_error = QStringLiteral("Seek 参数无效");
        m_state = NoCurrent;
        return false;
    }
    sqlite3_stmt* st = stmt(SSeekBase + opi * (kMaxKeys + 1) + k, [&] {
        const QByteArray kc = m_order.mid(0, k).join(QLatin1String(", ")).toUtf8();
        // "<=" and "<" search downwards, so that the row nearest to the key comes first. With the
        // keys 10, 20 and 30, "<=" 25 finds 20 and ">=" 25 finds 30; in rising order "<=" would
        // always give 10.
        const bool desc = opi >= 3;
        QStringList ord;
        for (const QString& c : m_order)
            ord << (desc ? c + QStringLiteral(" DESC") : c);
        return "SELECT " + m_selectList + " FROM " + m_quotedName.toUtf8() + " WHERE (" + kc + ") " +
               QByteArray(ops[opi]) + " (" + placeholders(k) + ") AND " + m_soundRows + " ORDER BY " +
               ord.join(QLatin1String(", ")).toUtf8() + " LIMIT 1";
    });
    if (!st)
        return fail(QStringLiteral("Seek"));
    for (int i = 0; i < k; ++i) {
        const Field& f = m_def.fields()[m_orderCols[i]];
        // Keys are converted by the types of the index fields and not cut to the field size. A
        // number too large for a Long makes the seek fail instead of matching another id.
        if (!bindTyped(st, i + 1, keys[i], f.type, 0, &m_error)) {
            m_state = NoCurrent;
            return false;
        }
    }
    if (runPositioning(st)) {
        m_noMatch = false;
        return true;
    }
    m_state = NoCurrent;
    return m_error.isEmpty();
}

// Finds the row by its rowid, outside the order of the index and its conditions on the keys. Later
// steps go on from that row's place in the current index.
bool Recordset::repositionTo(qint64 rowid)
{
    sqlite3_stmt* st =
        stmt(SRowid, [&] { return "SELECT " + m_selectList + " FROM " + m_quotedName.toUtf8() + " WHERE rowid=?1"; });
    if (!st)
        return fail(QStringLiteral("Bookmark"));
    sqlite3_bind_int64(st, 1, rowid);
    if (runPositioning(st))
        return true;
    m_state = NoCurrent;
    m_error = QStringLiteral("书签无效");
    return false;
}

bool Recordset::setBookmark(qint64 bm)
{
    if (m_edit != EditNone)
        cancelUpdate();
    return repositionTo(bm);
}

// Counts the rows of the table, whatever the index or position, and leaves the current row alone.
// SQLite walks the table or an index for it, so on a large table it is better kept out of loops.
qint64 Recordset::recordCount()
{
    sqlite3_stmt* st = stmt(SCount, [&] { return "SELECT count(*) FROM " + m_quotedName.toUtf8(); });
    if (!st)
        return 0;
    qint64 n = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return n;
}

// Turns the default text of a field into a value. Without a default the result is an invalid
// QVariant, which is stored as Null; a Boolean gives false instead.
QVariant Recordset::defaultFor(const Field& f) const
{
    QString d = f.defaultValue.trimmed();
    if (f.type == FieldType::Boolean) {
        if (d.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            d.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 || d == QLatin1String("-1") ||
            d == QLatin1String("1"))
            return QVariant(true);
        return QVariant(false);  // a Yes/No field is never Null
    }
    if (d.isEmpty())
        return QVariant();
    if (d.compare(QLatin1String("Now()"), Qt::CaseInsensitive) == 0)
        return QVariant(Database::now());
    if (d.compare(QLatin1String("Date()"), Qt::CaseInsensitive) == 0)
        return QVariant(QDateTime(Database::now().date(), QTime(0, 0)));
    // The quotes are taken off here, so a default of "" means an empty text, which differs from
    // having no default at all.
    if (d.size() >= 2 && d.startsWith(QLatin1Char('"')) && d.endsWith(QLatin1Char('"')))
        d = d.mid(1, d.size() - 2);
    switch (f.type) {
        case FieldType::Long: {
            bool ok = false;
            int v = d.toInt(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        case FieldType::Text:
        case FieldType::Memo:
            return QVariant(d);
        case FieldType::Date:
            return QVariant(parseDate(d));
        default:
            return QVariant();
    }
}

// Tells which defaults depend on the time of day. It has to recognize the same words as
// defaultFor(), or addNew() would keep one moment and give it to rows added later.
bool Recordset::clockDefault(const Field& f)
{
    const QString d = f.defaultValue.trimmed();
    return f.type != FieldType::Boolean && (d.compare(QLatin1String("Now()"), Qt::CaseInsensitive) == 0 ||
                                            d.compare(QLatin1String("Date()"), Qt::CaseInsensitive) == 0);
}

bool Recordset::addNew()
{
    if (!m_db)
        return fail(QStringLiteral("AddNew"));
    const QList<Field>& fields = m_def.fields();
    const int n = int(fields.size());
    // The defaults are read from the field definitions once (parsing them at each row: 5 ms of a 52 ms import of
    // 2,000 files of 100 bytes, load 20).
    if (m_defaults.size() != n) {
        m_defaults.clear();
        m_clockDefaults.clear();
        for (int i = 0; i < n; ++i) {
            const bool clock = !fields[i].autoIncrement && clockDefault(fields[i]);
            // An auto-numbered field stays invalid. update() then leaves it out of the INSERT and
            // SQLite chooses the number.
            m_defaults.append(fields[i].autoIncrement || clock ? QVariant() : defaultFor(fields[i]));
            if (clock)
                m_clockDefaults.append(i);
        }
    }
    m_buffer = m_defaults;
    for (int i : m_clockDefaults)
        m_buffer[i] = defaultFor(fields[i]);
    // Every field of a new row counts as set, so its defaults are written too. The current row and
    // its rowid are not touched: cancelling the addition leaves the cursor where it stood.
    m_dirty.fill(true, n);
    m_edit = EditAdd;
    return true;
}

void Recordset::readWritten()
{
    // The row is read by its rowid, so values are seen as stored, for instance a text cut to its
    // size or a number chosen by SQLite. If it has vanished, repositionTo() leaves the cursor
    // without a current row.
    if (m_unread && m_db && m_state == OnRow)
        repositionTo(m_rowid);
    m_unread = false;
}

bool Recordset::edit()
{
    readWritten();
    if (!m_db || m_state != OnRow) {
        m_error = QStringLiteral("没有当前记录");
        return false;
    }
    int n = int(m_def.fields().size());
    // Fields read on demand may be missing from this copy. That does no harm, as update() writes
    // and value() takes from the buffer just what setValue() has marked.
    m_buffer = m_row;
    m_dirty.fill(false, n);
    m_edit = EditInProgress;
    return true;
}

void Recordset::cancelUpdate()
{
    m_edit = EditNone;
    m_buffer.clear();
    m_dirty.clear();
}

bool Recordset::setValue(const QString& field, const QVariant& v)
{
    // The value is held as given; conversion, range check and cutting happen in update(). An
    // overflow thus shows up there and not here.
    int c = m_def.fieldPos(field);
    if (c < 0) {
        m_error = QStringLiteral("找不到字段 ") + field;
        return false;
    }
    if (m_edit == EditNone) {
        m_error = QStringLiteral("没有使用 AddNew 或 Edit");
        return false;
    }
    m_buffer[c] = v;
    m_dirty[c] = true;
    return true;
}

QVariant Recordset::value(const QString& field)
{
    int c = m_def.fieldPos(field);
    if (c < 0) {
        m_error = QStringLiteral("找不到字段 ") + field;
        return QVariant();
    }
    // During an edit a changed field shows its new value and an untouched one the stored value. A
    // text too long for its field is shown already cut, as it will read after update().
    if (m_edit != EditNone && (m_edit == EditAdd || m_dirty.value(c))) {
        QVariant v = m_buffer[c];
        const Field& f = m_def.fields()[c];
        if (f.type == FieldType::Text && f.size > 0 && v.isValid() && v.toString().size() > f.size)
            return QVariant(v.toString().left(f.size));
        return v;
    }
    readWritten();
    if (m_state != OnRow) {
        m_error = QStringLiteral("没有当前记录");
        return QVariant();
    }
    if (m_lazy[c])
        return loadLazy(c);
    // A reference, so that the date parsed from the stored text replaces it in the row and is not
    // parsed again at the next look.
    QVariant& v = m_row[c];
    if (m_def.fields()[c].type == FieldType::Date && v.metaType().id() == QMetaType::QString)
        v = QVariant(parseDate(v.toString()));
    return v;
}

int Recordset::fieldSize(const QString& field) const
{
    const Field* f = m_def.field(field);
    return f ? f->size : 0;
}

// Writes the buffer and makes the written row current. If binding or the write itself fails, the
// edit stays open with its values, so the caller can correct them and call again or give up with
// cancelUpdate().
bool Recordset::update()
{
    if (!m_db || m_edit == EditNone) {
        m_error = QStringLiteral("没有使用 AddNew 或 Edit");
        return false;
    }
    const QList<Field>& fields = m_def.fields();
    // The statement is kept by what it writes (insert or update, and which fields): its text is made once.
    QVarLengthArray<char, 64> mark;
    QVarLengthArray<int, 32> cols;
    // In a table with the fields Id (auto-numbered) and Name, a new row gives the mark "I01" and
    // INSERT with Name alone; a changed Name gives "U01" and UPDATE ... SET "Name"=?1 WHERE
    // rowid=?2.
    mark.append(m_edit == EditAdd ? 'I' : 'U');
    for (int i = 0; i < fields.size(); ++i) {
        const bool written = m_dirty[i] && !(m_edit == EditAdd && fields[i].autoIncrement && !m_buffer[i].isValid());
        mark.append(written ? '1' : '0');
        if (written)
            cols.append(i);
    }
    // An edit in which nothing was set ends without touching the file and counts as success. The
    // last modified row stays the one of the write before.
    if (m_edit != EditAdd && cols.isEmpty()) {
        cancelUpdate();
        return true;
    }
    // The key borrows the memory of `mark`, which is enough for the look-up. The entry stored in
    // the map further down needs a copy of its own, since `mark` ends with this call.
    const QByteArray key = QByteArray::fromRawData(mark.constData(), mark.size());
    sqlite3_stmt* st = m_writeStmts.value(key);
    if (st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    } else {
        QByteArray sql;
        if (m_edit == EditAdd) {
            QStringList names;
            for (int c : cols)
                names << quotedName(fields[c].name);
            sql = cols.isEmpty()
                      ? "INSERT INTO " + m_quotedName.toUtf8() + " DEFAULT VALUES"
                      : "INSERT INTO " + m_quotedName.toUtf8() + " (" + names.join(QLatin1String(", ")).toUtf8() +
                            ") VALUES (" + placeholders(int(cols.size())) + ")";
        } else {
            QStringList sets;
            int p = 1;
            for (int c : cols)
                sets << quotedName(fields[c].name) + QStringLiteral("=?") + QString::number(p++);
            sql = "UPDATE " + m_quotedName.toUtf8() + " SET " + sets.join(QLatin1String(", ")).toUtf8() +
                  " WHERE rowid=?" + QByteArray::number(p);
        }
        st = m_db->prepare(sql);
        if (!st)
            return fail(QStringLiteral("Update"));
        m_writeStmts.insert(QByteArray(mark.constData(), mark.size()), st);
    }
    int p = 1;
    for (int c : cols) {
        if (!bindTyped(st, p++, m_buffer[c], fields[c].type, fields[c].size, &m_error)) {
            sqlite3_reset(st);
            m_error = fields[c].name + QStringLiteral(": ") + m_error;
            m_db->m_error = m_error;
            return false;
        }
    }
    // The row to change comes behind the field values, so p must have moved past the last of them.
    // An INSERT has no such parameter.
    if (m_edit == EditInProgress)
        sqlite3_bind_int64(st, p, m_rowid);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("Update"));
        sqlite3_reset(st);
        return false;
    }
    sqlite3_reset(st);
    // Asked for directly after the INSERT, as the connection remembers just its latest one. For an
    // UPDATE the rowid stays, unless the field that is the row id was itself changed.
    qint64 rowid = m_edit == EditAdd ? sqlite3_last_insert_rowid(m_db->m_db) : m_rowid;
    if (m_edit == EditInProgress && m_rowidCol >= 0 && m_dirty[m_rowidCol])
        rowid = m_buffer[m_rowidCol].toLongLong();  // the key is the row id itself
    m_lastModified = rowid;
    cancelUpdate();
    // The cursor stands on the row just written, read when it is first looked at: a writer of many rows (an
    // import's two a file) mostly never looks, and the read cost as much as the write of a small row (7 ms of a
    // 52 ms import of 2,000 files of 100 bytes, load 20).
    m_rowid = rowid;
    m_state = OnRow;
    m_unread = true;
    return true;
}

bool Recordset::deleteRow()
{
    if (m_edit != EditNone)
        cancelUpdate();
    if (!m_db || m_state != OnRow) {
        m_error = QStringLiteral("没有当前记录");
        return false;
    }
    sqlite3_stmt* st = stmt(SDelete, [&] { return "DELETE FROM " + m_quotedName.toUtf8() + " WHERE rowid=?1"; });
    if (!st)
        return fail(QStringLiteral("Delete"));
    // The rowid is enough to delete the row, so a row just written need not be read first.
    sqlite3_bind_int64(st, 1, m_rowid);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("Delete"));
    // No current row now, but MoveNext/MovePrevious go on from where the deleted row stood.
    m_state = Deleted;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Jet LIKE

namespace {
struct Tok {
    // Star takes any number of characters, Any and Digit take one each, Lit takes one fixed
    // character and Set one out of a list.
    enum Kind { Star, Any, Digit, Lit, Set } kind;
    QString set;  // for Set: expanded characters and ranges "a-z" kept as triples
    bool negate = false;
    QChar ch;
};

// Splits a pattern into tokens, with literals and sets case-folded to fit the folded text.
// Neighbouring stars become one token, so "**" is the same as "*". False means a bracket was left
// open, and such a pattern matches nothing.
bool parsePattern(const QString& p, QList<Tok>& out)
{
    for (int i = 0; i < p.size(); ++i) {
        QChar c = p[i];
        Tok t{Tok::Lit, {}, false, c};
        if (c == QLatin1Char('*')) {
            if (!out.isEmpty() && out.last().kind == Tok::Star)
                continue;
            t.kind = Tok::Star;
        } else if (c == QLatin1Char('?')) {
            t.kind = Tok::Any;
        } else if (c == QLatin1Char('#')) {
            t.kind = Tok::Digit;
        } else if (c == QLatin1Char('[')) {
            int j = i + 1;
            t.kind = Tok::Set;
            if (j < p.size() && p[j] == QLatin1Char('!')) {
                t.negate = true;
                ++j;
            }
            // A ']' directly after the opening, or after '!', belongs to the set: "[]a]" accepts
            // ']' and 'a'. A character that is special elsewhere becomes literal in brackets, so
            // "[*]" finds a star.
            int start = j;
            while (j < p.size() && (p[j] != QLatin1Char(']') || j == start))
                ++j;
            if (j >= p.size())
                return false;  // unclosed set
            t.set = p.mid(start, j - start).toCaseFolded();
            i = j;
        } else {
            t.ch = c.toCaseFolded();
        }
        out.append(t);
    }
    return true;
}

bool tokMatches(const Tok& t, QChar c)
{
    switch (t.kind) {
        case Tok::Any:
            return true;
        case Tok::Digit:
            // Only the ASCII digits count, not the digits of other scripts.
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        case Tok::Lit:
            return t.ch == c;
        case Tok::Set: {
            bool in = false;
            const QString& s = t.set;
            for (int i = 0; i < s.size() && !in; ++i) {
                // A '-' between two characters makes a range, so "a-cx" accepts a, b, c and x. At
                // the start or end of the set there is no such triple and the '-' stands for
                // itself.
                if (i + 2 < s.size() && s[i + 1] == QLatin1Char('-')) {
                    in = c >= s[i] && c <= s[i + 2];
                    i += 2;
                } else {
                    in = s[i] == c;
                }
            }
            return in != t.negate;
        }
        case Tok::Star:
            return false;
    }
    return false;
}

bool matchTokens(const QList<Tok>& toks, const QString& text)
{
    const QString s = text.toCaseFolded();
    // Every token but * takes exactly one character, so the classic star back-tracking is enough.
    int si = 0, ti = 0, starTok = -1, starPos = 0;
    while (si < s.size()) {
        // Example: "*bc" on "abbc". The star first takes nothing, 'b' fails on 'a' and the star
        // grows by one. Then 'b' fits but 'c' fails on the second 'b', so the search goes back to
        // just after the star and lets it take "ab"; now "bc" fits to the end.
        if (ti < toks.size() && toks[ti].kind != Tok::Star && tokMatches(toks[ti], s[si])) {
            ++si;
            ++ti;
        } else if (ti < toks.size() && toks[ti].kind == Tok::Star) {
            starTok = ti++;
            starPos = si;
        } else if (starTok >= 0) {
            ti = starTok + 1;
            si = ++starPos;
        } else {
            return false;
        }
    }
    // When the text is used up, stars left over may stand for nothing, while any other token left
    // means no match. This is how an empty text matches "*" but not "?".
    while (ti < toks.size() && toks[ti].kind == Tok::Star)
        ++ti;
    return ti == toks.size();
}
}  // namespace

// The same rules as LIKE in SQL, for text already in memory. It parses the pattern anew at each
// call, and a malformed pattern gives false.
bool jetLike(const QString& text, const QString& pattern)
{
    QList<Tok> toks;
    return parsePattern(pattern, toks) && matchTokens(toks, text);
}

namespace {
// Characters that no other character folds to and that fold to themselves: a run of them in a folded key
// stands byte for byte in any text that matches, so the raw UTF-8 can be searched for it before decoding.
bool foldsOnlyFromItself(char16_t c)
{
    // ASCII letters are left out because other characters fold to them: the Kelvin sign folds to
    // 'k', so a text may match without containing the byte 'k'. The remaining ranges, kana and
    // Chinese characters among them, have no case.
    if (c < 0x80)
        return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// A pattern parsed once per statement. A pattern of the form *text* (the searches' form) is answered by a
// substring test on the folded text, with two short cuts that give the same answer without decoding: the
// raw bytes must hold the key's longest run of self-folding characters, and a pure ASCII text folds by
// lower-casing its letters.
struct LikePlan {
    bool valid = false;
    QList<Tok> toks;
    bool any = false;       // "*": every text
    bool contains = false;  // "*text*"
    QString lit;            // folded, as the matcher compares it
    bool litAscii = true;
    QByteArray litBytes;  // lit as bytes when it is ASCII
    QByteArray anchor;    // UTF-8 bytes every matching text holds
};

// The caller owns the plan. A pattern other than "*" or "*text*" keeps its tokens and is answered
// by matchTokens(), and a malformed one stays invalid and matches nothing.
LikePlan* makePlan(const QString& pattern)
{
    auto* p = new LikePlan;
    p->valid = parsePattern(pattern, p->toks);
    if (!p->valid)
        return p;
    const auto& t = p->toks;
    if (t.size() == 1 && t[0].kind == Tok::Star) {
        p->any = true;
        return p;
    }
    // Three tokens are the least for star, text, star, so the literal is not empty once `contains`
    // is set. A wildcard between the stars leaves the plan without `contains`.
    if (t.size() < 3 || t.first().kind != Tok::Star || t.last().kind != Tok::Star)
        return p;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Tok::Lit)
            return p;
        p->lit += t[i].ch;
    }
    p->contains = true;
    for (QChar c : std::as_const(p->lit))
        if (c.unicode() >= 0x80)
            p->litAscii = false;
    if (p->litAscii)
        p->litBytes = p->lit.toLatin1();
    qsizetype best = 0, bestLen = 0;
    // Finds the longest run of characters that stand unchanged in a matching text. For "*ab-12*"
    // it is "-12"; for "*abc*" there is none, and the empty anchor means that this short cut is
    // not used. Of two runs equally long the first is kept.
    for (qsizetype i = 0; i < p->lit.size();) {
        qsizetype j = i;
        while (j < p->lit.size() && foldsOnlyFromItself(p->lit[j].unicode()))
            ++j;
        if (j - i > bestLen) {
            best = i;
            bestLen = j - i;
        }
        i = j + 1;
    }
    p->anchor = p->lit.mid(best, bestLen).toUtf8();
    return p;
}

// Searches without converting or copying the text. Only the text is lowered here: the literal was
// folded when the pattern was parsed, so upper case in it would never be found.
bool asciiFoldedContains(const char* s, int n, const QByteArray& lit)
{
    const int m = int(lit.size());
    const char* l = lit.constData();
    for (int i = 0; i + m <= n; ++i) {
        int k = 0;
        while (k < m) {
            char c = s[i + k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != l[k])
                break;
            ++k;
        }
        if (k == m)
            return true;
    }
    return false;
}

bool planMatches(const LikePlan& p, const char* s, int n)
{
    if (!p.valid)
        return false;
    if (p.any)
        return true;
    if (!p.contains)
        return matchTokens(p.toks, QString::fromUtf8(s, n));
    // The cheap test comes first: a text without the anchor's bytes cannot match, whatever its
    // other characters. Finding them proves nothing yet, so the tests below still decide.
    if (!p.anchor.isEmpty() && !memmem(s, size_t(n), p.anchor.constData(), size_t(p.anchor.size())))
        return false;
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(s[i]) < 0x80;
    // Folding an ASCII text gives ASCII again, so a literal with other characters cannot be in it.
    // Any other text is decoded and folded as a whole, since characters such as the Kelvin sign
    // may match an ASCII literal.
    if (ascii)
        return p.litAscii && asciiFoldedContains(s, n, p.litBytes);
    return QString::fromUtf8(s, n).toCaseFolded().contains(p.lit);
}

void jetLikeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Null on either side gives Null, as SQL comparisons do; in a WHERE clause such a row is left
    // out, with NOT LIKE as well.
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // X LIKE Y calls like(Y, X): the pattern comes first. SQLite keeps the plan while the pattern is the same.
    auto* plan = static_cast<LikePlan*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePlan> fresh;
    if (!plan) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        fresh.reset(makePlan(QString::fromUtf8(p, sqlite3_value_bytes(argv[0]))));
        plan = fresh.get();
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, planMatches(*plan, t, sqlite3_value_bytes(argv[1])) ? 1 : 0);
    // Handed over last, because SQLite may delete the plan during this very call and it must not
    // be used afterwards. release() passes the ownership on; on the paths before this the
    // unique_ptr would free it.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* d) { delete static_cast<LikePlan*>(d); });
}
}  // namespace

}  // namespace coffrel::dao
