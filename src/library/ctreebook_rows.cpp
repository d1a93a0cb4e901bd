// Counts, title cleaning and the row deletions the entry and folder operations share.
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

namespace {
// The row of `id` by the primary key; the index is set only when the cursor is on another one, since setting it
// again would cost a fresh positioning on every look-up.
bool seekPrimary(coffrel::dao::Recordset* rs, qint32 id)
{
    if (!rs)
        return false;
    if (rs->index().compare(F::primaryKey, Qt::CaseInsensitive) != 0 &&
        !rs->setIndex(F::primaryKey))
        return false;
    return rs->seek(QStringLiteral("="), id) && !rs->noMatch();
}
}  // namespace

bool ctreebook::seekTree(qint32 id)
{
    return m_openOK && seekPrimary(m_treeRS.get(), id);
}

bool ctreebook::seekNr(qint32 id)
{
    return m_openOK && seekPrimary(m_nrRS.get(), id);
}

bool ctreebook::seekFile(qint32 id)
{
    return m_openOK && m_fileOK && seekPrimary(m_fileRS.get(), id);
}

QString ctreebook::cleanFileTitle(const QString& t)
{
    QString s;
    s.reserve(t.size());
    for (QChar c : t)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0) && c != QLatin1Char('\t'))
            s.append(c);
    qsizetype a = 0, e = s.size();
    while (a < e && s.at(a) == QLatin1Char(' '))
        ++a;
    while (e > a && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(a, e - a);
}

qint32 ctreebook::countPid(qint32 pid, bool dosubs, bool onlynr)
{
    if (pid <= 0)
        return 0;
    if (!m_openOK || !m_db)
        return -1;
    if (!seekTree(pid))
        return 0;
    if (!m_treeRS->value(F::path).toBool())
        return 0;
    // One query per folder; every folder is counted once, so parent ids that form a loop end the walk.
    const QString sql = QStringLiteral("SELECT id, path FROM \"%1\" WHERE pid = ?1 AND id <> ?1").arg(m_treeRS->name());
    qint32 n = 0;
    QList<qint32> todo{pid};
    QSet<qint32> seen{pid};
    while (!todo.isEmpty()) {
        const qint32 f = todo.takeLast();
        auto q = m_db->openQuery(sql, {f});
        if (!q)
            return -1;
        while (q->next()) {
            const bool isPath = q->value(1).toBool();
            const qint32 id = q->value(0).toInt();
            if (isPath && seen.contains(id))
                continue;  // a folder already counted: the chain loops back
            if (!onlynr || !isPath)
                ++n;
            if (isPath && dosubs) {
                seen.insert(id);
                todo.append(id);
            }
        }
        if (!q->error().isEmpty())
            return -1;
    }
    return n;
}

bool ctreebook::deleteNRByID(qint32 id)
{
    if (!m_openOK || !m_nrRS)
        return false;
    if (!m_nrRS->setIndex(F::primaryKey) || !m_nrRS->seek(QStringLiteral("="), id))
        return false;
    return m_nrRS->noMatch() || m_nrRS->deleteRow();
}

bool ctreebook::deleteNoteByID(qint32 id)
{
    if (!m_openOK || !m_noteOK || !m_noteRS)
        return false;
    if (!m_noteRS->setIndex(F::primaryKey) || !m_noteRS->seek(QStringLiteral("="), id))
        return false;
    return m_noteRS->noMatch() || m_noteRS->deleteRow();
}

bool ctreebook::deleteFileRowByID(qint32 id)
{
    if (!m_openOK || !m_fileOK || !m_fileRS)
        return false;
    if (!m_fileRS->setIndex(F::primaryKey) || !m_fileRS->seek(QStringLiteral("="), id))
        return false;
    return m_fileRS->noMatch() || m_fileRS->deleteRow();
}

bool ctreebook::deleteBookmarksByID(qint32 id)
{
    if (!m_openOK || !m_bookmarkOK || !m_bookmarkRS || !m_db)
        return false;
    bool ok = m_db->execute(QStringLiteral("DELETE FROM \"%1\" WHERE bookID = ?1").arg(m_bookmarkRS->name()), {id});
    // The cursor's row may be gone: put it back on a valid position.
    m_bookmarkRS->moveFirst();
    return ok;
}

bool ctreebook::clearLinksTo(qint32 id)
{
    if (!m_openOK || !m_noteOK || !m_noteRS || !m_db)
        return false;
    bool ok = true;
    for (int l = 1; l <= 3; ++l) {
        const QString& f = F::link(l);
        if (!m_noteRS->hasField(f))
            continue;
        ok = m_db->execute(QStringLiteral("UPDATE \"%1\" SET %2 = 0 WHERE %2 = ?1").arg(m_noteRS->name(), f), {id}) && ok;
    }
    m_noteRS->moveFirst();
    return ok;
}
