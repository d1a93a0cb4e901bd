// Counts, title cleaning and the row deletions the entry and folder operations share.
#include <algorithm>

#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

QString ctreebook::cleanFileTitle(const QString& t)
{
    auto dropped = [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QLatin1Char('\t');
    };
    // A title with nothing to take out is answered as it is, nothing built (a batch retitles thousands).
    if (!t.isEmpty() && t.front() != QLatin1Char(' ') && t.back() != QLatin1Char(' ') &&
        std::none_of(t.cbegin(), t.cend(), dropped))
        return t;
    QString s;
    s.reserve(t.size());
    for (QChar c : t)
        if (!dropped(c))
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
    if (!m_tables.isOpen() || !m_tables.db() || closed(pid, QStringLiteral("countPid")))
        return -1;
    if (!m_tables.seekTree(pid))
        return 0;
    if (!m_tables.tree()->value(F::path).toBool())
        return 0;
    // One query per folder; every folder is counted once, so parent ids that form a loop end the walk.
    const QString sql =
        QStringLiteral("SELECT id, path FROM \"%1\" WHERE pid = ?1 AND id <> ?1").arg(m_tables.tree()->name());
    qint32 n = 0;
    QList<qint32> todo{pid};
    QSet<qint32> seen{pid};
    while (!todo.isEmpty()) {
        const qint32 f = todo.takeLast();
        auto q = m_tables.db()->openQuery(sql, {f});
        if (!q)
            return -1;
        while (q->next()) {
            if (q->value(0).isNull())
                continue;  // a damaged row (its id is no 32-bit number) is no child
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
    if (!m_tables.isOpen() || !m_tables.nr() || closed(id, QStringLiteral("deleteNRByID")))
        return false;
    if (!m_tables.nr()->setIndex(F::primaryKey) || !m_tables.nr()->seek(QStringLiteral("="), id))
        return false;
    return m_tables.nr()->noMatch() || m_tables.nr()->deleteRow();
}

bool ctreebook::deleteNoteByID(qint32 id)
{
    if (!m_tables.isOpen() || !m_tables.noteOK() || !m_tables.note() || closed(id, QStringLiteral("deleteNoteByID")))
        return false;
    if (!m_tables.note()->setIndex(F::primaryKey) || !m_tables.note()->seek(QStringLiteral("="), id))
        return false;
    return m_tables.note()->noMatch() || m_tables.note()->deleteRow();
}

bool ctreebook::deleteFileRowByID(qint32 id)
{
    if (!m_tables.isOpen() || !m_tables.fileOK() || !m_tables.file() || closed(id, QStringLiteral("deleteFileRowByID")))
        return false;
    if (!m_tables.file()->setIndex(F::primaryKey) || !m_tables.file()->seek(QStringLiteral("="), id))
        return false;
    return m_tables.file()->noMatch() || m_tables.file()->deleteRow();
}

bool ctreebook::deleteBookmarksByID(qint32 id)
{
    if (!m_tables.isOpen() || !m_tables.bookmarkOK() || !m_tables.bookmark() || !m_tables.db() ||
        closed(id, QStringLiteral("deleteBookmarksByID")))
        return false;
    bool ok = m_tables.db()->execute(
        QStringLiteral("DELETE FROM \"%1\" WHERE bookID = ?1").arg(m_tables.bookmark()->name()), {id});
    // The cursor's row may be gone: put it back on a valid position.
    m_tables.bookmark()->moveFirst();
    return ok;
}

bool ctreebook::clearLinksTo(qint32 id)
{
    if (!m_tables.isOpen() || !m_tables.noteOK() || !m_tables.note() || !m_tables.db() ||
        closed(id, QStringLiteral("clearLinksTo")))
        return false;
    bool ok = true;
    for (int l = 1; l <= 3; ++l) {
        const QString& f = F::link(l);
        if (!m_tables.note()->hasField(f))
            continue;
        ok = m_tables.db()->execute(
                 QStringLiteral("UPDATE \"%1\" SET %2 = 0 WHERE %2 = ?1").arg(m_tables.note()->name(), f), {id}) &&
             ok;
    }
    m_tables.note()->moveFirst();
    return ok;
}
