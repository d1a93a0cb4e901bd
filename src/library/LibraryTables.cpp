// The tables and cursors of one open library: opening with what older files lack, the look-ups by id and the
// reads of single tree and content fields.
#include "library/LibraryTables.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "common/ClsGSType.h"

#include "library/FolderPasswords.h"
#include "library/LibraryFields.h"
#include "library/LibraryFormat.h"

namespace F = coffrel::fields;

namespace coffrel::library {

namespace {
// The row of `id` by the primary key; the index is set only when the cursor is on another one, since setting it
// again would cost a fresh positioning on every look-up.
bool seekPrimary(dao::Recordset* rs, qint32 id)
{
    if (!rs)
        return false;
    if (rs->index().compare(F::primaryKey, Qt::CaseInsensitive) != 0 && !rs->setIndex(F::primaryKey))
        return false;
    return rs->seek(QStringLiteral("="), id) && !rs->noMatch();
}
}  // namespace

QString pathFrom(qint32 start, const TreeFetch& fetch, bool& looped)
{
    looped = false;
    TreeFacts f;
    if (start == 1)
        return fetch(1, f) ? f.title : QString();
    QString text;
    QSet<qint32> seen;
    for (qint32 cur = start; cur > 1; cur = f.pid) {
        if (seen.contains(cur)) {
            looped = true;
            return {};
        }
        if (!fetch(cur, f))
            break;
        seen.insert(cur);
        text.prepend(f.title + QLatin1Char('/'));
    }
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

bool formatLike(const QString& gs, const QString& gsType)
{
    if (gsType.isEmpty())
        return true;
    if (gs.isEmpty())
        return false;
    return coffrel::fileKinds().gsIsLiked(gs, gsType);
}

bool idsAreRowIds(dao::Database* db, const QString& table)
{
    auto q = db ? db->openQuery(QStringLiteral("PRAGMA table_info(%1)").arg(dao::quotedName(table))) : nullptr;
    int keys = 0;
    bool idKey = false;
    while (q && q->next()) {
        if (q->value(5).toInt() <= 0)
            continue;
        ++keys;
        idKey = q->value(1).toString().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 &&
                q->value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    }
    return keys == 1 && idKey;
}

bool setCurrentField(dao::Recordset* rs, const QString& field, const QVariant& v)
{
    if (rs->edit() && rs->setValue(field, v) && rs->update())
        return true;
    rs->cancelUpdate();
    return false;
}

bool eachFolderOnce(qint32 start, const std::function<bool(qint32 folder, QList<qint32>& more)>& visit)
{
    QList<qint32> stack{start};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 f = stack.takeLast();
        if (seen.contains(f))
            continue;
        seen.insert(f);
        if (!visit(f, stack))
            return false;
    }
    return true;
}

QString fieldText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

QString LibraryTables::open(std::unique_ptr<Database> opened)
{
    ++m_openSerial;
    m_side.reset();
    forgetListings();
    m_lastId = 0;
    m_lastIdGathered = 0;
    m_open = false;
    m_noteOK = m_bookmarkOK = m_fileOK = false;
    m_nrStart = 0;

    // One process at a time: a second program on one library would lose imports to its lock errors.
    if (QString why = m_fileLock.acquire(m_dbName); !why.isEmpty())
        return why;
    QString err;
    m_db = opened && opened->isOpen() ? std::move(opened) : Database::open(m_dbName, &err);
    if (!m_db) {
        m_fileLock.release();
        return err;
    }
    auto fail = [this](const QString& why) {
        forgetListings();
        m_tree.reset();
        m_nr.reset();
        m_db.reset();
        m_fileLock.release();
        return why;
    };
    // A compaction killed half way leaves its full copy (locked folders included) beside the library; no
    // compaction runs while the file is ours, so such a copy is stale.
    QFile::remove(m_dbName + QStringLiteral(".compact~"));
    if (!tableExists(m_db.get(), m_treeTab) || !tableExists(m_db.get(), m_nrTab))
        return fail(QStringLiteral("没有主表或数据表"));
    // An older note table gets its pinyin field.
    ensureNoteField(m_db.get(), m_noteTab, F::pycode, true);

    m_tree = m_db->openTable(m_treeTab, F::primaryKey);
    if (!m_tree || m_tree->fieldSize(F::bt) <= 0)
        return fail(m_db->lastError());
    m_titleSize = m_tree->fieldSize(F::bt);
    if (!m_tree->hasCurrent()) {  // an empty tree (the cursor stands on its first row otherwise)
        // Looked at again under the write lock: the root is added once.
        QString why;
        {
            dao::Transaction tx(m_db.get());
            if (!tx.ok()) {
                why = m_db->lastError();
            } else if (!m_tree->moveFirst() && !m_tree->hasCurrent()) {
                QString title = QFileInfo(m_dbName).completeBaseName().left(m_titleSize);
                if (m_tree->addNew() && m_tree->setValue(F::id, 1) && m_tree->setValue(F::pid, 0) &&
                    m_tree->setValue(F::bt, title) && m_tree->setValue(F::path, true) && m_tree->update())
                    m_lastId = 1;
                else
                    why = m_tree->lastError().isEmpty() ? QStringLiteral("无法写入根目录") : m_tree->lastError();
            }
            if (why.isEmpty() && !tx.commit())
                why = m_db->lastError();
        }
        if (!why.isEmpty())
            return fail(why);
    }
    m_nr = m_db->openTable(m_nrTab, F::primaryKey);
    if (!m_nr)
        return fail(m_db->lastError());
    if (m_nr->hasCurrent())
        m_nrStart = m_nr->bookmark();

    auto openSide = [&](const QString& name, const QString& index, bool (*make)(Database*, const QString&),
                        std::unique_ptr<Recordset>& rs, bool& okFlag) {
        if (!tableExists(m_db.get(), name) && !make(m_db.get(), name))
            return;
        rs = m_db->openTable(name, index);
        okFlag = rs != nullptr;
    };
    openSide(m_noteTab, F::primaryKey, &createNoteTable, m_note, m_noteOK);
    openSide(m_bookmarkTab, F::byBookmarkName, &createBookmarkTable, m_bookmark, m_bookmarkOK);
    openSide(m_fileTab, F::primaryKey, &createFileTable, m_file, m_fileOK);
    m_open = true;
    return QString();
}

void LibraryTables::close()
{
    forgetListings();
    m_side.reset();
    m_file.reset();
    m_bookmark.reset();
    m_note.reset();
    m_tree.reset();
    m_nr.reset();
    m_db.reset();
    m_fileLock.release();
    m_noteOK = m_bookmarkOK = m_fileOK = false;
    m_open = false;
}

SideReads* LibraryTables::keptSideReads()
{
    if (!m_db || !m_open) {
        m_side.reset();
        return nullptr;
    }
    if (!m_side)
        m_side = std::make_unique<SideReads>(m_db.get());
    else
        m_side->renew(m_db.get());
    return m_side.get();
}

std::unique_ptr<LibraryTables::ClosedConnection> LibraryTables::closeKeepingConnection()
{
    forgetListings();
    m_side.reset();
    // A gathered import's files are kept now, not when the connection is torn down.
    if (m_db)
        m_db->commitGathered();
    std::unique_ptr<ClosedConnection> c;
    if (m_db || m_fileLock.held()) {
        c = std::make_unique<ClosedConnection>();
        c->file = std::move(m_file);
        c->bookmark = std::move(m_bookmark);
        c->note = std::move(m_note);
        c->tree = std::move(m_tree);
        c->nr = std::move(m_nr);
        c->db = std::move(m_db);
        c->lock.takeFrom(m_fileLock);
    }
    close();  // what is left: the flags
    return c;
}

void LibraryTables::setTree(std::unique_ptr<Recordset> rs)
{
    forgetListings();
    m_tree = std::move(rs);
    m_open = true;
}

void LibraryTables::setNr(std::unique_ptr<Recordset> rs)
{
    forgetListings();
    m_nr = std::move(rs);
    m_open = true;
}

void LibraryTables::setLastId(qint32 id)
{
    m_lastId = id;
    m_lastIdGathered = m_db && m_db->gathered() ? m_db->gatheredSerial() : 0;
    m_lastIdChanges = m_db ? m_db->totalChanges() : -1;
}

qint32 LibraryTables::newId()
{
    if (!m_open || !m_db || !m_tree)
        return 0;
    // Nothing written since the last id's row was: it is still the largest.
    if (m_lastIdGathered != 0 && m_lastId > 0 && m_lastId < 0x7FFFFFFF &&
        m_db->quietSince(m_lastIdGathered, m_lastIdChanges))
        return m_lastId + 1;
    auto q = m_db->openQuery(QStringLiteral("SELECT MAX(id) FROM \"%1\"").arg(m_tree->name()));
    if (!q || !q->next())
        return 0;
    const qint64 top = qMax<qint64>(m_lastId, q->value(0).toLongLong());
    if (top >= 0x7FFFFFFF)
        return 0;
    return qint32(top + 1);
}

bool LibraryTables::seekTree(qint32 id)
{
    return m_open && seekPrimary(m_tree.get(), id);
}

bool LibraryTables::seekNr(qint32 id)
{
    return m_open && seekPrimary(m_nr.get(), id);
}

bool LibraryTables::seekFile(qint32 id)
{
    return m_open && m_fileOK && seekPrimary(m_file.get(), id);
}

bool LibraryTables::seekNote(qint32 id)
{
    return m_noteOK && m_note && m_note->setIndex(F::primaryKey) && m_note->seek(QStringLiteral("="), id) &&
           !m_note->noMatch();
}

QString LibraryTables::title(qint32 id)
{
    return seekTree(id) ? fieldText(m_tree->value(F::bt)) : QString();
}

qint32 LibraryTables::parent(qint32 id)
{
    return seekTree(id) ? m_tree->value(F::pid).toInt() : 0;
}

bool LibraryTables::isFolder(qint32 id)
{
    return seekTree(id) && m_tree->value(F::path).toBool();
}

qint32 LibraryTables::attr(qint32 id)
{
    return seekTree(id) ? m_tree->value(F::attr).toInt() : 0;
}


QString LibraryTables::format(qint32 id)
{
    return seekNr(id) ? fieldText(m_nr->value(F::gs)).toLower() : QString();
}

qint32 LibraryTables::contentSize(qint32 id)
{
    return seekNr(id) ? m_nr->value(F::size).toInt() : 0;
}

bool LibraryTables::children(qint32 pid, QList<qint32>* folders, QList<qint32>* entries, QList<qint32>* all)
{
    QList<ChildRow> rows;
    if (!childRows(pid, rows))
        return false;
    for (const ChildRow& r : std::as_const(rows)) {
        if (all)
            all->append(r.id);
        if (r.path && r.id > 0) {
            if (folders)
                folders->append(r.id);
        } else if (entries && !r.path) {
            entries->append(r.id);
        }
    }
    return true;
}

bool LibraryTables::listable(qint32 pid) const
{
    if (!m_open || !m_db || !m_tree || (m_lockRule && m_lockRule->isLocked(pid)))
        return false;
    // The listing reads the order of the tree's parent index: a catalogue whose index names fields the table
    // lacks is damage, and the walks end there as the cursor's would.
    const dao::Index* byParent = m_tree->def().index(F::byParent);
    if (!byParent)
        return false;
    for (const QString& c : byParent->columns())
        if (!m_tree->hasField(c))
            return false;
    return true;
}

namespace {
// Column values read as the typed fields read them: a number field that holds no 32-bit integer is Null (0), a
// Yes/No field is set when it holds a number other than 0.
qint32 longColumn(sqlite3_stmt* st, int c)
{
    if (sqlite3_column_type(st, c) != SQLITE_INTEGER)
        return 0;
    const sqlite3_int64 x = sqlite3_column_int64(st, c);
    return x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max() ? 0 : qint32(x);
}
bool boolColumn(sqlite3_stmt* st, int c)
{
    return sqlite3_column_type(st, c) != SQLITE_NULL && sqlite3_column_int64(st, c) != 0;
}
// Column values exactly as the query layer's values read them (dao::looseColumn), the usual kinds without a
// QVariant: a Long field (kind 3), a Yes/No field (kind 1), a text. Each column's value is taken once
// (sqlite3_column_value) and read by the value calls, which take no lock: the caller holds the connection
// (HeldConnection), as SQLite asks of a value read that way.
qint32 intAt(sqlite3_stmt* st, int c, qint8 kind)
{
    if (kind != 3)
        return coffrel::dao::looseColumn(st, c, kind).toInt();
    sqlite3_value* v = sqlite3_column_value(st, c);
    if (sqlite3_value_type(v) != SQLITE_INTEGER)
        return 0;
    const sqlite3_int64 x = sqlite3_value_int64(v);
    return x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max() ? 0 : qint32(x);
}
bool boolAt(sqlite3_stmt* st, int c, qint8 kind)
{
    if (kind != 1)
        return coffrel::dao::looseColumn(st, c, kind).toBool();
    sqlite3_value* v = sqlite3_column_value(st, c);
    return sqlite3_value_type(v) != SQLITE_NULL && sqlite3_value_int64(v) != 0;
}
QString textAt(sqlite3_stmt* st, int c, qint8 kind)
{
    if (kind == 0) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        if (sqlite3_value_type(v) == SQLITE_TEXT)
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v))
                .trimmed();
    }
    return fieldText(coffrel::dao::looseColumn(st, c, kind));
}

// The connection's lock held over a statement's reads (it is recursive: the statement's own calls take it again).
class HeldConnection {
public:
    explicit HeldConnection(sqlite3_stmt* st) : m_mutex(sqlite3_db_mutex(sqlite3_db_handle(st)))
    {
        sqlite3_mutex_enter(m_mutex);
    }
    ~HeldConnection() { sqlite3_mutex_leave(m_mutex); }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

// A content row's format (lower case, no blanks) as the last row's when its stored bytes are the same: the
// entries of a folder share a few formats, and a shared text is made once instead of once a row.
class FormatMemo {
public:
    QString at(sqlite3_stmt* st, int c, qint8 kind)
    {
        sqlite3_value* v = kind == 0 ? sqlite3_column_value(st, c) : nullptr;
        if (!v || sqlite3_value_type(v) != SQLITE_TEXT)
            return textAt(st, c, kind).remove(QLatin1Char(' ')).toLower();
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (!m_known || n != m_raw.size() || std::memcmp(p, m_raw.constData(), size_t(n)) != 0) {
            m_raw = QByteArray(p, n);
            m_text = QString::fromUtf8(m_raw).trimmed().remove(QLatin1Char(' ')).toLower();
            m_known = true;
        }
        return m_text;
    }

private:
    bool m_known = false;
    QByteArray m_raw;
    QString m_text;
};
}  // namespace

void LibraryTables::forgetListings()
{
    for (KeptListing& k : m_listings) {
        if (k.stmt)
            sqlite3_finalize(k.stmt);
        k = KeptListing();
    }
    if (m_facts.stmt)
        sqlite3_finalize(m_facts.stmt);
    m_facts = KeptListing();
    m_factsFailed = false;
}

bool LibraryTables::facts(qint32 id, TreeFacts& out)
{
    if (!m_open || !m_db || !m_tree)
        return false;
    if (!m_facts.stmt && !m_factsFailed) {
        // The row the primary key's seek finds: a key that is no 32-bit integer is no row of it.
        const QString sql = QStringLiteral("SELECT pid, attr, path, bt FROM %1 WHERE id = ?1 AND typeof(id) = 'integer'"
                                           " AND +id BETWEEN -2147483648 AND 2147483647 ORDER BY id, rowid LIMIT 1")
                                .arg(dao::quotedName(m_tree->name()));
        m_facts.stmt = m_db->prepare(sql.toUtf8());
        m_factsFailed = !m_facts.stmt;
        if (m_facts.stmt)
            for (int c = 0; c < sqlite3_column_count(m_facts.stmt); ++c)
                m_facts.kinds.append(dao::columnKind(m_facts.stmt, c));
    }
    if (sqlite3_stmt* st = m_facts.stmt) {
        const QList<qint8>& kinds = m_facts.kinds;
        HeldConnection held(st);
        sqlite3_bind_int(st, 1, id);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            out.pid = intAt(st, 0, kinds[0]);
            out.attr = intAt(st, 1, kinds[1]);
            out.path = boolAt(st, 2, kinds[2]);
            out.title = textAt(st, 3, kinds[3]);
        }
        sqlite3_reset(st);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc == SQLITE_ROW;
    }
    // A table without one of those fields (or a failed read): the cursor's own look-up.
    if (!seekTree(id))
        return false;
    out.pid = m_tree->value(F::pid).toInt();
    out.attr = m_tree->value(F::attr).toInt();
    out.path = m_tree->value(F::path).toBool();
    out.title = fieldText(m_tree->value(F::bt));
    return true;
}

TreeFetch LibraryTables::cachedFacts()
{
    auto read = std::make_shared<QHash<qint32, std::optional<TreeFacts>>>();
    return [this, read](qint32 id, TreeFacts& f) {
        auto it = read->find(id);
        if (it == read->end()) {
            TreeFacts got;
            it = read->insert(id, facts(id, got) ? std::optional<TreeFacts>(got) : std::nullopt);
        }
        if (!*it)
            return false;
        f = **it;
        return true;
    };
}

bool LibraryTables::childRows(qint32 pid, QList<ChildRow>& out, int columns)
{
    out.clear();
    if (!listable(pid))
        return false;
    const bool content = (columns & ChildContent) && m_nr;
    const bool dates = columns & ChildDates;
    const bool lean = columns & ChildEntryFields;
    // One statement a column set, prepared on the first listing of this opening and kept for the next ones.
    KeptListing& kept = m_listings[lean ? (content ? 5 : 4) : (content ? 1 : 0) | (dates ? 2 : 0)];
    if (!kept.stmt) {
        QString sql = lean ? QStringLiteral("SELECT t.id, t.bt, t.path, t.attr")
                           : QStringLiteral("SELECT t.id, t.bt, t.path, t.attr, t.size, t.readed");
        if (dates && !lean)
            sql += QStringLiteral(", t.dt");
        if (content)
            sql += lean ? QStringLiteral(", n.gs, n.size") : QStringLiteral(", n.gs, n.size, n.zed");
        sql += QStringLiteral(" FROM %1 t").arg(dao::quotedName(m_tree->name()));
        // The content row of each child (the content table's key is unique).
        if (content)
            sql += QStringLiteral(" LEFT JOIN %1 n ON n.id = t.id").arg(dao::quotedName(m_nr->name()));
        // Ids are 32-bit: a row with a larger id (or one that is no number) is damage, no child. Row ids are
        // numbers, so where the ids are the row ids only their size is asked.
        sql += QStringLiteral(" WHERE t.pid = ?1 AND t.id IS NOT ?1");
        if (!idsAreRowIds(m_db.get(), m_tree->name()))
            sql += QStringLiteral(" AND typeof(t.id) = 'integer'");
        sql += QStringLiteral(" AND +t.id BETWEEN -2147483648 AND 2147483647 ORDER BY t.id, t.rowid");
        kept.stmt = m_db->prepare(sql.toUtf8());
        if (!kept.stmt)
            return false;
        kept.kinds.clear();
        for (int c = 0; c < sqlite3_column_count(kept.stmt); ++c)
            kept.kinds.append(dao::columnKind(kept.stmt, c));
    }
    sqlite3_stmt* st = kept.stmt;
    const QList<qint8>& kinds = kept.kinds;
    HeldConnection held(st);
    FormatMemo formats;
    sqlite3_bind_int(st, 1, pid);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ChildRow r;
        r.id = intAt(st, 0, kinds[0]);
        r.pid = pid;
        r.title = textAt(st, 1, kinds[1]);
        r.path = boolAt(st, 2, kinds[2]);
        r.attr = intAt(st, 3, kinds[3]);
        int c = 4;
        if (!lean) {
            r.size = intAt(st, c, kinds[c]);
            ++c;
            r.readed = boolAt(st, c, kinds[c]);
            ++c;
            if (dates) {
                r.dt = dao::looseColumn(st, c, kinds[c]).toDateTime();
                ++c;
            }
        }
        if (content) {
            r.format = formats.at(st, c, kinds[c]);
            ++c;
            r.contentSize = intAt(st, c, kinds[c]);
            ++c;
            if (!lean)
                r.zed = boolAt(st, c, kinds[c]);
        }
        out.append(std::move(r));
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

bool LibraryTables::childSizes(qint32 pid, QList<ChildSize>& out)
{
    out.clear();
    if (!listable(pid))
        return false;
    // The content row's size comes before its bytes in the row, so they are never read.
    QString sql = QStringLiteral("SELECT t.id, t.path, t.attr%1 FROM %2 t")
                      .arg(m_nr ? QStringLiteral(", n.size") : QString(), dao::quotedName(m_tree->name()));
    if (m_nr)
        sql += QStringLiteral(" LEFT JOIN %1 n ON n.id = t.id").arg(dao::quotedName(m_nr->name()));
    sql += QStringLiteral(" WHERE t.pid = ?1 AND t.id IS NOT ?1 AND typeof(t.id) = 'integer'"
                          " AND +t.id BETWEEN -2147483648 AND 2147483647 ORDER BY t.id, t.rowid");
    sqlite3_stmt* st = m_db->prepare(sql.toUtf8());
    if (!st)
        return false;
    sqlite3_bind_int(st, 1, pid);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.append({qint32(sqlite3_column_int64(st, 0)), boolColumn(st, 1), longColumn(st, 2),
                    m_nr ? longColumn(st, 3) : 0});
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

qint32 LibraryTables::intProperty(const QString& tab, const QString& name)
{
    if (!m_open || !m_db)
        return 0;
    QVariant v = m_db->property(tab, name);
    return v.isValid() ? v.toInt() : 0;
}

bool LibraryTables::setIntProperty(const QString& tab, const QString& name, qint32 v)
{
    return m_open && m_db && m_db->setProperty(tab, name, dao::PropType::Long, v);
}

}  // namespace coffrel::library
