// Fields of many records at once: the batch tools read and retitle thousands of entries in one go.
#include <sqlite3.h>

#include <QHash>

#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

namespace {
// One statement of a bulk pass, finalized when the pass ends.
class Prepared {
public:
    Prepared(coffrel::dao::Database* db, const QString& sql) : m_st(db ? db->prepare(sql.toUtf8()) : nullptr)
    {
        if (m_st)
            for (int c = 0; c < sqlite3_column_count(m_st); ++c)
                m_kinds.append(coffrel::dao::columnKind(m_st, c));
    }
    ~Prepared()
    {
        if (m_st)
            sqlite3_finalize(m_st);
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    sqlite3_stmt* get() const { return m_st; }
    QVariant value(int c) const { return coffrel::dao::looseColumn(m_st, c, m_kinds.value(c)); }

private:
    sqlite3_stmt* m_st = nullptr;
    QList<qint8> m_kinds;
};

// The first row of the primary key's seek: a 32-bit integer key, lowest row id first.
QString rowOfId(const QString& table, const QString& param)
{
    return QStringLiteral("SELECT rowid FROM %1 WHERE id = %2 AND typeof(id) = 'integer' ORDER BY id, rowid LIMIT 1")
        .arg(coffrel::dao::quotedName(table), param);
}
}  // namespace

// One prepared UPDATE instead of a cursor seek, edit and update a row; the locks of a folder's chain are looked up
// once. With parents, a record still there and without a password of its own is written by that one update, kept
// to its listed parent in its WHERE clause, and the lock rule is that parent's chain (read once a parent); any
// other record is read and checked first. 10,000 titles (bench/batch_rename.cpp): 1,171 ms one by one; here 290
// million instructions with two reads of each record, 141 million with the listed parents; 91 million now that the
// update finds its row by the id itself where ids are the row ids (no nested look-up), asks the two fields by
// plain comparisons and binds the title's bytes without a copy: about what plain SQL's own updates of the same
// rows take.
qint32 ctreebook::changeBTs(const QList<qint32>& ids, QStringList& titles, QList<bool>* stored,
                            const QList<qint32>& parents)
{
    if (stored)
        *stored = QList<bool>(ids.size(), false);
    if (!m_tables.isOpen() || !m_tables.db() || titles.size() < ids.size())
        return 0;
    coffrel::dao::Database* db = m_tables.db();
    const QString tab = m_tables.treeTab();
    // The record's row: the row of that id where ids are the row ids (every library this program makes), else
    // the first row of the primary key's seek.
    const QString row = idsAreRowIds(db, tab)
                            ? QStringLiteral("%1 = ?2").arg(coffrel::dao::quotedName(F::id))
                            : QStringLiteral("rowid = (%1)").arg(rowOfId(tab, QStringLiteral("?2")));
    Prepared update(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3")
                            .arg(coffrel::dao::quotedName(tab), coffrel::dao::quotedName(F::bt), row));
    if (!update.get())
        return 0;
    // The same update kept to a record still under the parent it was listed in and without a password of its own:
    // the lock rule then rests on that parent's chain alone. The two comparisons hold only where the lock rule
    // reads that parent and a clear bit too: a parent equal to a 32-bit number is that number as the rule reads
    // it (a number field keeps an integer as an integer), and a mark that is no number (read as 0) or lacks the
    // bit passes, while one SQL reads with the bit, or a Null, goes the whole way below.
    Prepared guarded(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 AND %4 = ?3 AND (%5 & %6) = 0")
                             .arg(coffrel::dao::quotedName(tab), coffrel::dao::quotedName(F::bt), row,
                                  coffrel::dao::quotedName(F::pid), coffrel::dao::quotedName(F::attr))
                             .arg(FolderPasswords::kPasswdBit));
    // The facts of the folders met on the way up, read once for all the ids below them.
    const TreeFetch fetch = m_tables.cachedFacts();
    coffrel::dao::Transaction t(db);
    if (!t.ok())
        return 0;
    // Whether the chain from a listed parent up is open, looked up once a parent (the last one's answer taken
    // again without a look-up: a chunk's entries mostly share their parent).
    QHash<qint32, bool> openBelow;
    qint32 lastParent = 0;
    bool lastOpen = false;
    // One update: the rows it wrote, -1 when the statement failed. The title's bytes are bound without a copy:
    // they live until the statement has run and been reset.
    auto write = [&](sqlite3_stmt* st, const QByteArray& text, qint32 id, qint32 parent) {
        sqlite3_bind_text(st, 1, text.constData() ? text.constData() : "", int(text.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, id);
        if (parent)
            sqlite3_bind_int(st, 3, parent);
        const int rc = sqlite3_step(st);
        const int changed = sqlite3_changes(db->handle());
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? changed : -1;
    };
    QList<bool> done(ids.size(), false);
    qint32 n = 0;
    const qint32 size = m_tables.titleSize();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const qint32 id = ids[i];
        QString& bt = titles[i];
        bt = cleanFileTitle(bt);
        const QByteArray text = bt.left(size).toUtf8();
        const qint32 parent = parents.value(i);
        int written = 0;
        if (guarded.get() && parent > 0 && id != 1) {
            if (parent != lastParent) {
                auto open = openBelow.constFind(parent);
                if (open == openBelow.constEnd())
                    open = openBelow.insert(parent, !m_passwords.lockedFrom(parent, fetch));
                lastParent = parent;
                lastOpen = *open;
            }
            if (lastOpen)
                written = write(guarded.get(), text, id, parent);
        }
        if (written == 0) {
            // The whole rule: the record's own facts, then id a locked folder or below one.
            TreeFacts own;
            if (!m_tables.facts(id, own))
                continue;
            if (m_passwords.lockedFrom(id, fetch)) {
                fail(QStringLiteral("changeBT"), QStringLiteral("目录已加密"));
                continue;
            }
            written = write(update.get(), text, id, 0);
        }
        if (written < 0) {
            db->setErrorFromDb(QStringLiteral("changeBTs"));
            return 0;  // the transaction rolls back: nothing written
        }
        if (written == 1) {
            done[i] = true;
            ++n;
        }
    }
    if (!t.commit())
        return 0;
    // The tree cursor may stand on a row written here: it reads that row again.
    if (coffrel::dao::Recordset* tree = m_tables.tree(); tree && tree->hasCurrent())
        tree->setBookmark(tree->bookmark());
    if (stored)
        *stored = done;
    return n;
}

// Read through prepared statements with the locks of a folder's chain looked up once.
QList<ctreebook::EntryFields> ctreebook::entryFields(const QList<qint32>& ids)
{
    QList<EntryFields> out;
    out.reserve(ids.size());
    coffrel::dao::Database* db = m_tables.isOpen() ? m_tables.db() : nullptr;
    // The plain entries' size and format from the content row the primary key's seek finds.
    std::optional<Prepared> content;
    if (db)
        content.emplace(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = (%4)")
                                .arg(coffrel::dao::quotedName(F::size), coffrel::dao::quotedName(F::gs),
                                     coffrel::dao::quotedName(m_tables.nrTab()),
                                     rowOfId(m_tables.nrTab(), QStringLiteral("?1"))));
    const TreeFetch fetch = m_tables.cachedFacts();
    for (qint32 id : ids) {
        EntryFields e;
        e.id = id;
        TreeFacts own;
        const bool found = db && m_tables.facts(id, own);
        // Folders, media kept outside, records without a tree row and a failed statement: the single reads.
        if (!found || own.path || (own.attr & 0x400) || !content || !content->get()) {
            e.pid = pidByID(id);
            e.title = BTByID(id);
            e.size = sizeByid(id);
            e.gs = gsByid(id);
            out.append(std::move(e));
            continue;
        }
        // hidden(): a folder above id is locked.
        if (id != 1 && m_passwords.lockedFrom(own.pid > 0 ? own.pid : -1, fetch)) {
            out.append(std::move(e));
            continue;
        }
        e.pid = own.pid;
        e.title = own.title;
        sqlite3_stmt* st = content->get();
        sqlite3_bind_int(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW) {
            e.size = content->value(0).toInt();
            e.gs = fieldText(content->value(1)).remove(QLatin1Char(' ')).toLower();
        }
        sqlite3_reset(st);
        out.append(std::move(e));
    }
    return out;
}

// Read by the one child listing joined with the content rows.
QList<ctreebook::EntryFields> ctreebook::entryFieldsIn(qint32 pid, const QString& gsType)
{
    QList<EntryFields> out;
    QList<ChildRow> rows;
    // The listing refuses a locked folder: what it lists is not hidden.
    if (!m_tables.isOpen() || !m_tables.childRows(pid, rows, ChildContent | ChildEntryFields))
        return out;
    out.reserve(rows.size());
    // The filter's answer a format, asked once: a folder's entries share a few formats (the last one's answer
    // is taken again without a look-up).
    QHash<QString, bool> liked;
    QString lastFormat;
    bool lastLiked = false, anyAsked = false;
    for (ChildRow& r : rows) {
        if (r.path)
            continue;
        if (!anyAsked || r.format != lastFormat) {
            auto like = liked.constFind(r.format);
            if (like == liked.constEnd())
                like = liked.insert(r.format, formatLike(r.format, gsType));
            lastFormat = r.format;
            lastLiked = *like;
            anyAsked = true;
        }
        if (!lastLiked)
            continue;
        // A medium kept on disk: its size is the file's.
        if (r.attr & 0x400) {
            out << entryFields({r.id});
            continue;
        }
        EntryFields e;
        e.id = r.id;
        e.pid = pid;
        e.size = r.contentSize;
        e.title = std::move(r.title);
        e.gs = std::move(r.format);
        out.append(std::move(e));
    }
    return out;
}
