// The table cursor: opened on a table with its reading plan (long binary fields and those stored behind them
// read on demand), ordered by an index, positioned by first, last, step and seek on prepared statements kept in
// slots, and the current row's fields read.
#include "library/DaoRecordsetParts.h"

#include <QSet>
#include <cstring>

namespace coffrel::dao {

std::unique_ptr<Recordset> Database::openTable(const QString& table, const QString& index)
{
    auto def = tableDef(table);
    if (!def)
        return nullptr;
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_db = this;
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
        const Field& f = def->fields()[i];
        const bool binary = f.type == FieldType::LongBinary;
        const bool trailing = !binary && behindBinary && !indexed.contains(f.name.toLower());
        rs->m_lazy[i] = binary || trailing;
        if (trailing)
            rs->m_trailing.append(i);
        behindBinary = behindBinary || binary;
        sel << (rs->m_lazy[i] ? QStringLiteral("NULL") : quotedName(f.name));
    }
    rs->m_selectList = sel.join(QLatin1String(", ")).toUtf8();
    for (const Index& ix : def->indexes())
        if (ix.primary && ix.columns().size() == 1) {
            int c = def->fieldPos(ix.columns().first());
            if (c >= 0 && def->fields()[c].type == FieldType::Long)
                rs->m_rowidCol = c;
        }
    m_cursors.append(rs.get());
    if (!rs->setIndex(index)) {
        m_error = rs->m_error;
        return nullptr;
    }
    return rs;
}

Recordset::~Recordset()
{
    close();
}

void Recordset::close()
{
    finalizeAll();
    if (m_db)
        m_db->forget(this);
    m_db = nullptr;
    m_state = Empty;
    m_unread = false;
}

void Recordset::detach()
{
    finalizeAll();
    m_db = nullptr;
    m_state = Empty;
    m_unread = false;
}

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

bool Recordset::fail(const QString& where)
{
    m_error = where + QStringLiteral(": ") +
              (m_db && m_db->m_db ? QString::fromUtf8(sqlite3_errmsg(m_db->m_db)) : QStringLiteral("数据库未打开"));
    if (m_db)
        m_db->m_error = m_error;
    return false;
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
    const bool binary = !m_trailing.contains(col);
    QList<int> cols;
    if (binary)
        cols << col;
    cols << m_trailing;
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
        if (!binary || i > 0 || !m_loaded.value(c)) {
            m_row[c] = found ? readTyped(st, i, m_def.fields()[c].type) : QVariant();
            m_loaded[c] = true;
        }
    }
    sqlite3_reset(st);
    return found;
}

bool Recordset::readBinary(const QString& field, QByteArray& out)
{
    const int c = m_def.fieldPos(field);
    if (c < 0) {
        m_error = QStringLiteral("找不到字段 ") + field;
        return false;
    }
    readWritten();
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
    m_unread = false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        loadRow(st);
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
    if (m_state == (forward ? AtBOF : AtEOF))
        return forward ? moveFirst() : moveLast();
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
    const QList<qint64> before = integerKeys();
    const qint64 fromRow = m_rowid;
    if ((sameKey && runPositioning(sameKey)) || runPositioning(st)) {
        const QList<qint64> after = integerKeys();
        const bool whole = before.size() == m_orderCols.size();
        const bool onward = m_rowid != fromRow && (forward ? (whole ? after > before : after >= before)
                                                           : (whole ? after < before : after <= before));
        if (onward)
            return true;
        m_error = QStringLiteral("数据表已损坏: ") + m_def.name();
    }
    m_state = forward ? AtEOF : AtBOF;
    return false;
}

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
    if (opi < 0 || m_index.isEmpty() || k < 1 || k > indexCols || k > kMaxKeys) {
        m_error = QStringLiteral("Seek 参数无效");
        m_state = NoCurrent;
        return false;
    }
    sqlite3_stmt* st = stmt(SSeekBase + opi * (kMaxKeys + 1) + k, [&] {
        const QByteArray kc = m_order.mid(0, k).join(QLatin1String(", ")).toUtf8();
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

void Recordset::readWritten()
{
    if (m_unread && m_db && m_state == OnRow)
        repositionTo(m_rowid);
    m_unread = false;
}

QVariant Recordset::value(const QString& field)
{
    int c = m_def.fieldPos(field);
    if (c < 0) {
        m_error = QStringLiteral("找不到字段 ") + field;
        return QVariant();
    }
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

}  // namespace coffrel::dao
