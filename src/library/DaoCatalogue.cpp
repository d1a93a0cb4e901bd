// Table definitions and the catalogue that keeps them in the file: fields and indexes as defined, read when a
// database opens and written as tables and fields are appended or deleted; and the user-defined table
// properties, one kept statement reading them.
#include "library/DaoParts.h"

namespace coffrel::dao {

namespace {

// Marks a file made by this layer (PRAGMA application_id).
constexpr int kApplicationId = 0x43464B4C;  // "CFKL"

// The enumerator's number is what MSysDaoFields stores, so renumbering FieldType would change the
// meaning of existing files.
int typeCode(FieldType t)
{
    return static_cast<int>(t);
}
// A stored code below 0 or above that of Memo is read as Long, so a damaged row cannot produce a
// value outside that range.
FieldType typeFromCode(int c)
{
    if (c < 0 || c > static_cast<int>(FieldType::Memo))
        return FieldType::Long;
    return static_cast<FieldType>(c);
}

}  // namespace

// Table and column names cannot be bound as statement parameters, so they are pasted into the SQL
// in this form. Inner quotes are doubled: a"b becomes "a""b", which keeps the name one identifier.
QString quotedName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Splits the field list into bare column names: "+Name; -Day;" gives Name and Day. The sign is
// dropped only from the result; the fields text keeps it, and that text is what the catalogue
// stores.
QStringList Index::columns() const
{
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

// The reference points into the definition's own list, so finish setting the field up before the
// next createField, which may move the elements.
Field& TableDef::createField(const QString& name, FieldType type, int size)
{
    Field f;
    f.name = name;
    f.type = type;
    // A Text field without a positive size gets 255; the other types keep the size as given.
    f.size = type == FieldType::Text ? (size > 0 ? size : 255) : size;
    m_fields.append(f);
    return m_fields.last();
}

Index& TableDef::createIndex(const QString& name, const QString& fields, bool primary, bool unique)
{
    Index ix;
    ix.name = name;
    ix.fields = fields;
    ix.primary = primary;
    // A primary index is always unique as well, whatever the caller passed.
    ix.unique = unique || primary;
    m_indexes.append(ix);
    return m_indexes.last();
}

const Field* TableDef::field(const QString& name) const
{
    int p = fieldPos(name);
    return p < 0 ? nullptr : &m_fields[p];
}

// An exact match wins over one that differs only in case, so the second pass runs only when the
// first finds nothing. The result is a zero-based position, or -1 for an unknown name.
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

// SQLite derives a column's affinity from these words: INT inside BOOLINT gives integer, TEXT
// inside DATETEXT and MEMOTEXT gives text. Long must be spelled exactly INTEGER, because only
// INTEGER PRIMARY KEY makes a column the row id, which appendTable relies on.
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
    // The SQL text has to spell the number out, so this ties it to the constant that readCatalogue
    // compares with.
    static_assert(kApplicationId == 1128680268);
    char* msg = nullptr;
    // When this fails, create() closes the connection and removes the new file.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        m_error = QString::fromUtf8(msg ? msg : "");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool Database::readCatalogue()
{
    // A foreign, corrupt or junk file fails here: the first read of the schema checks the file.
    auto q = openQuery(QStringLiteral("PRAGMA application_id"));
    if (!q || !q->next()) {
        m_error =
            (q && !q->error().isEmpty()) ? q->error() : (m_error.isEmpty() ? QStringLiteral("不是数据库") : m_error);
        return false;
    }
    // SQLite reports 0 for a database whose application id was never set, so an ordinary SQLite
    // file is refused here.
    if (q->value(0).toLongLong() != kApplicationId) {
        m_error = QStringLiteral("不是本程序的库文件");
        return false;
    }
    q.reset();
    m_defs.clear();
    // LIKE runs jetLikeFn here, which openConnection registers in place of SQLite's own function.
    // The [_] in the second pattern depends on that: the built-in LIKE has no bracket sets.
    auto tabs = openQuery(
        QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type='table' AND m.name NOT LIKE 'MSysDao%' "
                       "AND m.name NOT LIKE 'sqlite[_]%' ORDER BY m.rowid"));
    if (!tabs) {
        return false;
    }
    QStringList names;
    while (tabs->next())
        names << tabs->value(0).toString();
    // The loop ends both at the last row and on a failed step, so the error text is what tells a
    // full list from a broken one.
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

// Finds a table without regard to case and returns the spelling it was defined with, or an empty
// string when it is unknown. Callers go on with that spelling, since later comparisons such as
// those in deleteTable are exact.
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

// close() leaves m_defs filled, so the connection is tested as well as the list.
bool Database::tableExists(const QString& name)
{
    return m_db && !realName(name).isEmpty();
}

// Hands out a copy: changing it alters neither the catalogue nor the table.
std::optional<TableDef> Database::tableDef(const QString& name)
{
    for (const TableDef& d : m_defs)
        if (d.name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    m_error = QStringLiteral("找不到表 ") + name;
    return std::nullopt;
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
    // Names starting with MSysDao are refused too, because readCatalogue skips them and such a
    // table would be gone from the list at the next opening.
    if (tableExists(def.name()) || def.name().startsWith(QLatin1String("MSysDao"), Qt::CaseInsensitive)) {
        m_error = QStringLiteral("表已存在: ") + def.name();
        return false;
    }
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
            // A primary index on two columns, or on a Text field, does not qualify and becomes a
            // separate unique index below. For "+ID" with ID a Long field, the column is declared
            // "ID" INTEGER PRIMARY KEY.
            if (f && f->type == FieldType::Long)
                rowidField = f->name;
        }
    QStringList cols;
    for (const Field& f : def.fields()) {
        QString c = quotedName(f.name) + QLatin1Char(' ') + sqlType(f.type);
        // With AUTOINCREMENT SQLite does not hand out the id of a deleted row again; a plain
        // PRIMARY KEY may reuse one. SQLite accepts the word only on an INTEGER PRIMARY KEY, so it
        // is added nowhere else.
        if (f.name.compare(rowidField, Qt::CaseInsensitive) == 0)
            c += f.autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
        cols << c;
    }
    Transaction t(this);
    if (!t.ok())
        return false;
    if (!execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(def.name()), cols.join(QLatin1String(", ")))))
        return false;
    for (const Index& ix : def.indexes()) {
        // The row id already serves this index, so no SQL index is made for it. Its catalogue row
        // is still written below, otherwise the definition read at the next opening would lack its
        // primary index.
        if (ix.primary && ix.columns().size() == 1 &&
            ix.columns().first().compare(rowidField, Qt::CaseInsensitive) == 0)
            ;
        else {
            QStringList ic;
            for (const QString& c : ix.columns())
                ic << quotedName(c);
            // Index names are shared by the whole SQLite database, so the table name goes in
            // front: index Key of table Book becomes Book__Key, and another table can have a Key
            // of its own.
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
    // The position is stored because readCatalogue sorts by it to restore the field order.
    int ord = 0;
    for (const Field& f : def.fields())
        if (!execute(QStringLiteral("INSERT INTO MSysDaoFields(tab, ord, name, type, size, dflt, zlen, autoinc) "
                                    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)"),
                     {def.name(), ord++, f.name, typeCode(f.type), f.size, f.defaultValue, f.allowZeroLength ? 1 : 0,
                      f.autoIncrement ? 1 : 0}))
            return false;
    if (!t.commit())
        return false;
    // The list in memory changes only after the commit, so a failed step does not leave a
    // definition the file does not have.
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
    // The search always succeeds, because real was taken from this same list. The pointer is used
    // until the end of the method, so m_defs must not gain or lose a table in between.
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
    // The column is added without a DEFAULT clause, so existing rows hold NULL in it; the field's
    // default value goes only into the catalogue row.
    if (!execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(quotedName(real), quotedName(fd.name), sqlType(fd.type))))
        return false;
    // Positions start at 0, so the present field count is the next free one: after fields 0, 1 and
    // 2 the new field gets 3.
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
    // SQLite refuses to drop a table that a statement of the same connection is still reading, so
    // cursors on it are finalized before the transaction starts.
    for (Recordset* rs : m_cursors)
        if (rs->name() == real)
            rs->finalizeAll();
    Transaction t(this);
    // The chain stops at the first failure. DROP TABLE takes the table's SQL indexes with it, but
    // the catalogue rows are ordinary data and have to be deleted one table at a time.
    if (!t.ok() || !execute(QStringLiteral("DROP TABLE %1").arg(quotedName(real))) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoFields WHERE tab=?1"), {real}) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoIndexes WHERE tab=?1"), {real}) ||
        !execute(QStringLiteral("DELETE FROM MSysDaoProps WHERE tab=?1"), {real}) || !t.commit())
        return false;
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name() == real)
            m_defs.removeAt(i--);
    return true;
}

// Asking for a missing property also leaves a message in m_error, although the answer is simply
// false.
bool Database::propertyExists(const QString& table, const QString& name)
{
    return property(table, name).isValid();
}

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
    // Stays invalid when the row is missing, a bind fails or the stored type is none of the three,
    // and propertyExists takes each of these as absent.
    QVariant out;
    if (!bindLoose(st, 1, real) || !bindLoose(st, 2, name)) {
        setErrorFromDb(QStringLiteral("bind"));
    } else if (sqlite3_step(st) != SQLITE_ROW) {
        m_error = QStringLiteral("找不到属性 ") + name;
    } else {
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
    // Each path after the statement is prepared comes through here. Without the reset the kept
    // statement would hold its read open, and SQLite would refuse the binds of the next call.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out;
}

// Brings a value into the form property() reads back. Long is cut to 32 bits, so 4294967295 is
// stored as -1; a date is stored as text and parsed again on reading.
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
    // An existing property is not overwritten here; setProperty is the call that replaces a value.
    if (propertyExists(real, name)) {
        m_error = QStringLiteral("属性已存在: ") + name;
        return false;
    }
    return execute(QStringLiteral("INSERT INTO MSysDaoProps(tab, name, type, value) VALUES(?1,?2,?3,?4)"),
                   {real, name, static_cast<int>(type), propStoreValue(type, value)});
}

// Updates the property or creates it when there is none. The type argument counts only for a new
// one: an existing Long property given the text "12" stores the number 12 and stays Long.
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
        q.reset();
        return execute(QStringLiteral("UPDATE MSysDaoProps SET value=?3 WHERE tab=?1 AND name=?2"),
                       {real, name, propStoreValue(have, value)});
    }
    q.reset();
    return createProperty(real, name, type, value);
}

}  // namespace coffrel::dao
