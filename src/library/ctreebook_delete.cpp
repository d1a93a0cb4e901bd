// Taking entries and folders out of a library. Every operation runs in one transaction; a folder is never
// left half deleted, no child is orphaned, and links of other entries to a deleted id are cleared so that
// the id can be handed out again later without pointing old links at a new entry. A kept-outside media
// file gets its true head back before its entry (the only copy of that head) goes.
#include "library/LibraryFields.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

// The rows one deletion takes out, and the lock rule every deletion keeps.
struct ctreebook::Deletion : Steps {
    using Steps::Steps;
    // The entry's rows (content, file row, note, bookmarks) and the links of others to it; a media file kept
    // outside gets its head back first.
    bool deleteEntryRows(qint32 id);
    bool deleteTreeRow(qint32 id);
    bool deleteSubtree(qint32 id);
    bool refuseDelete(qint32 id, const QString& op);
};

bool ctreebook::Deletion::deleteEntryRows(qint32 id)
{
    QString why;
    if (!m_media.giveHeadBack(id, &why))
        return cb.fail(QStringLiteral("删除 "), why);
    m_media.forget(id);
    if (!cb.deleteNRByID(id))
        return false;
    if (m_tables.fileOK() && !cb.deleteFileRowByID(id))
        return false;
    if (m_tables.noteOK() && !cb.deleteNoteByID(id))
        return false;
    if (m_tables.bookmarkOK() && !cb.deleteBookmarksByID(id))
        return false;
    if (m_tables.noteOK() && !cb.clearLinksTo(id))
        return false;
    return true;
}

bool ctreebook::Deletion::deleteTreeRow(qint32 id)
{
    if (!m_tables.tree() || !m_tables.tree()->setIndex(F::primaryKey) ||
        !m_tables.tree()->seek(QStringLiteral("="), id))
        return false;
    return m_tables.tree()->noMatch() || m_tables.tree()->deleteRow();
}

bool ctreebook::Deletion::deleteSubtree(qint32 id)
{
    // The whole subtree is collected first, every record once (parent ids that form a loop end the walk),
    // then deleted from the bottom up.
    const QString sql = QStringLiteral("SELECT id, path FROM \"%1\" WHERE pid = ?1 AND id <> ?1 ORDER BY id")
                            .arg(m_tables.tree()->name());
    QList<qint32> order{id};
    QList<qint32> todo{id};
    QSet<qint32> seen{id};
    while (!todo.isEmpty()) {
        const qint32 f = todo.takeLast();
        auto q = m_tables.db()->openQuery(sql, {f});
        if (!q)
            return false;
        while (q->next()) {
            const qint32 kid = q->value(0).toInt();
            if (seen.contains(kid))
                continue;
            seen.insert(kid);
            order.append(kid);
            if (q->value(1).toBool())
                todo.append(kid);
        }
        if (!q->error().isEmpty())
            return false;
    }
    for (qsizetype i = order.size() - 1; i >= 0; --i)
        if (!deleteEntryRows(order[i]) || !deleteTreeRow(order[i]))
            return false;
    return true;
}

// Nothing locked is deleted: not an entry of a locked folder, not a locked folder, not a folder holding one.
bool ctreebook::Deletion::refuseDelete(qint32 id, const QString& op)
{
    if (cb.closed(id, op))
        return true;
    if (m_tables.isFolder(id) && cb.holdsLocked(id)) {
        cb.fail(op, QStringLiteral("目录已加密"));
        return true;
    }
    return false;
}

bool ctreebook::deleteNRRecWithBT(qint32 id)
{
    Deletion steps(*this);
    if (!m_tables.isOpen() || !m_tables.db() || steps.refuseDelete(id, QStringLiteral("deleteNRRecWithBT")))
        return false;
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return false;
    // A folder with children keeps them reachable: everything below goes with it.
    const qint32 kids = countPid(id, false, false);
    if (kids < 0)
        return false;
    const bool ok = kids > 0 ? steps.deleteSubtree(id) : steps.deleteEntryRows(id) && steps.deleteTreeRow(id);
    return ok && tx.commit();
}

bool ctreebook::deleteRecPid(qint32 id)
{
    Deletion steps(*this);
    if (!m_tables.isOpen() || !m_tables.db() || steps.refuseDelete(id, QStringLiteral("deleteRecPid")))
        return false;
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return false;
    // A folder that still has children stays whole: its password row and its bit stay together.
    if (countPid(id, true, false) != 0)
        return false;
    return steps.deleteEntryRows(id) && steps.deleteTreeRow(id) && tx.commit();
}

bool ctreebook::deletePath(qint32 id)
{
    if (!m_tables.isOpen() || !m_tables.db() || Deletion(*this).refuseDelete(id, QStringLiteral("deletePath")))
        return false;
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return false;
    return Deletion(*this).deleteSubtree(id) && tx.commit();
}

bool ctreebook::deleteRec(qint32 pid, const QString& bt, const QString& gs)
{
    if (!m_tables.isOpen() || !m_tables.db())
        return false;
    const qint32 id = findPidBT(pid, bt, gs);
    if (id == 0 || Deletion(*this).refuseDelete(id, QStringLiteral("deleteRec")))
        return false;
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return false;
    return Deletion(*this).deleteSubtree(id) && tx.commit();
}
