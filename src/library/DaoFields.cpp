// A field's value between Qt and SQLite: bound as its field type stores it (a text cut to its size, a date in
// the stored form, a Long checked to fit), read back by the field's type or, in a query's result, by the
// column's declared type; and the clock Now() defaults read.
#include "common/Clock.h"
#include "library/DaoParts.h"

#include <limits>

namespace coffrel::dao {

namespace {

const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss.zzz";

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
    const int v[7] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    static constexpr int kWidth[7] = {4, 2, 2, 2, 2, 2, 3};
    static constexpr char kAfter[7] = {'-', '-', ' ', ':', ':', '.', 0};
    int n = 0;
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
// The stored form "yyyy-MM-dd HH:mm:ss.zzz" read by hand; an invalid QDateTime when `s` is not in it.
QDateTime parseStoredDate(const QString& s)
{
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
    if (!dt.isValid() || dt.date() != d || dt.time() != t)
        return {};  // a local time the clock skips: Qt's parser decides
    return dt;
}

}  // namespace

QString dateText(const QDateTime& dt)
{
    char b[32];
    if (const int n = dateChars(dt, b))
        return QString::fromLatin1(b, n);
    return dt.toString(QLatin1String(kDateFormat));
}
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

bool bindTyped(sqlite3_stmt* st, int i, const QVariant& v, FieldType t, int size, QString* err)
{
    if (!v.isValid() || v.isNull()) {
        if (t == FieldType::LongBinary && v.isValid() && v.metaType().id() == QMetaType::QByteArray)
            return sqlite3_bind_zeroblob(st, i, 0) == SQLITE_OK;
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    }
    switch (t) {
        case FieldType::Boolean:
            return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0) == SQLITE_OK;
        case FieldType::Long: {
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
            QString s = v.toString();
            if (t == FieldType::Text && size > 0 && s.size() > size)
                s.truncate(size);
            QByteArray b = s.toUtf8();
            return sqlite3_bind_text(st, i, b.constData() ? b.constData() : "", int(b.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        case FieldType::LongBinary: {
            QByteArray b = v.toByteArray();
            if (b.isEmpty())
                return sqlite3_bind_zeroblob(st, i, 0) == SQLITE_OK;
            return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
    }
    return false;
}

bool bindLoose(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i) == SQLITE_OK;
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
            return QVariant(n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray(""));
        }
    }
    return QVariant();
}

qint8 declaredKind(sqlite3_stmt* st, int col)
{
    const char* decl = sqlite3_column_decltype(st, col);
    const QByteArray d = decl ? QByteArray(decl).toUpper() : QByteArray();
    return d == "BOOLINT" ? 1 : d == "DATETEXT" ? 2 : d == "INTEGER" ? 3 : 0;
}

QVariant readLoose(sqlite3_stmt* st, int col, qint8 kind)
{
    if (kind == 1)
        return readTyped(st, col, FieldType::Boolean);
    if (kind == 2)
        return readTyped(st, col, FieldType::Date);
    if (kind == 3)
        return readTyped(st, col, FieldType::Long);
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

qint8 columnKind(sqlite3_stmt* st, int col)
{
    return declaredKind(st, col);
}

QVariant looseColumn(sqlite3_stmt* st, int col, qint8 kind)
{
    return readLoose(st, col, kind);
}

QDateTime Database::now()
{
    return coffrel::appClock().now();
}

}  // namespace coffrel::dao
