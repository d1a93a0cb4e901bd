#pragma once
// What the data layer's source files share (not for other code): a value bound and read as its field type
// stores it, the stored date form (DaoFields.cpp), and the LIKE function every connection is given
// (DaoLike.cpp).
#include <sqlite3.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "library/DaoEngine.h"

namespace coffrel::dao {

// A date in the stored form "yyyy-MM-dd HH:mm:ss.zzz", and such a text read back (also ISO 8601 with
// milliseconds); an invalid QDateTime for a text in neither form.
QString dateText(const QDateTime& dt);
QDateTime parseDate(const QString& s);

// Binds one value as its field type wants it stored; false when the value does not fit the type.
bool bindTyped(sqlite3_stmt* st, int i, const QVariant& v, FieldType t, int size, QString* err);
// Binds a query parameter by its own type.
bool bindLoose(sqlite3_stmt* st, int i, const QVariant& v);
// A column's value read as a field of type `t` stores it: Null for SQL NULL, and for a Long that is no 32-bit
// integer.
QVariant readTyped(sqlite3_stmt* st, int col, FieldType t);
// The declared type of a result column that comes straight from a table: 1 Boolean, 2 Date, 3 Long, 0 other.
qint8 declaredKind(sqlite3_stmt* st, int col);
// A result column's value by its declared type (declaredKind) where the column comes straight from a table.
QVariant readLoose(sqlite3_stmt* st, int col, qint8 kind);

// SQL LIKE with Jet's pattern rules (defined with the matcher, DaoLike.cpp).
void jetLikeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv);

}  // namespace coffrel::dao
