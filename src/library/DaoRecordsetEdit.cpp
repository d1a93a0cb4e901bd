// The table cursor's edit buffer: a row added (with its fields' defaults) or edited, written by one kept
// statement for what it writes, and the current row deleted.
#include "library/DaoRecordsetParts.h"

#include <QVarLengthArray>

namespace coffrel::dao {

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
            m_defaults.append(fields[i].autoIncrement || clock ? QVariant() : defaultFor(fields[i]));
            if (clock)
                m_clockDefaults.append(i);
        }
    }
    m_buffer = m_defaults;
    for (int i : m_clockDefaults)
        m_buffer[i] = defaultFor(fields[i]);
    m_dirty.fill(true, n);
    m_edit = EditAdd;
    return true;
}

bool Recordset::edit()
{
    readWritten();
    if (!m_db || m_state != OnRow) {
        m_error = QStringLiteral("没有当前记录");
        return false;
    }
    int n = int(m_def.fields().size());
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
    mark.append(m_edit == EditAdd ? 'I' : 'U');
    for (int i = 0; i < fields.size(); ++i) {
        const bool written = m_dirty[i] && !(m_edit == EditAdd && fields[i].autoIncrement && !m_buffer[i].isValid());
        mark.append(written ? '1' : '0');
        if (written)
            cols.append(i);
    }
    if (m_edit != EditAdd && cols.isEmpty()) {
        cancelUpdate();
        return true;
    }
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
    if (m_edit == EditInProgress)
        sqlite3_bind_int64(st, p, m_rowid);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("Update"));
        sqlite3_reset(st);
        return false;
    }
    sqlite3_reset(st);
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
    sqlite3_bind_int64(st, 1, m_rowid);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("Delete"));
    // No current row now, but MoveNext/MovePrevious go on from where the deleted row stood.
    m_state = Deleted;
    return true;
}

}  // namespace coffrel::dao
