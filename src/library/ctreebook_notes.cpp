// Notes, links and stored pinyin codes (one note row per entry), and counting and navigation over the
// content rows.
#include <algorithm>

#include "common/Random.h"
#include "library/LibraryFields.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

// Where the navigation over content rows and the bookmark operations may stop.
struct ctreebook::Navigation : Steps {
    using Steps::Steps;
    bool openContentRow();
    bool stepContentRow(bool forward);
    // On success the bookmark cursor stands on the found row, and the callers read, edit or delete
    // that row directly.
    bool openBookmark(const QString& bname, const QString& op);
};

using coffrel::dao::Recordset;

namespace {
// Gives 0 to n - 1. n must lie between 1 and 0x7fffffff because it is cast to a signed number;
// both callers see to that.
quint32 drawBelow(quint32 n)
{
    return quint32(coffrel::appRandom().bounded(qint32(n)));
}
}  // namespace

// Writes one field of the note row of id, adding the row when missing.
static bool writeNoteFields(Recordset* rs, qint32 id, const QList<QPair<QString, QVariant>>& values)
{
    // A seek that returns false has failed, while noMatch() after a good seek means the row is
    // missing. Only the second case may lead to a new row.
    if (!rs || !rs->setIndex(F::primaryKey) || !rs->seek(QStringLiteral("="), id))
        return false;
    bool ok = rs->noMatch() ? (rs->addNew() && rs->setValue(F::id, id)) : rs->edit();
    // After the first failure ok stays false and the remaining fields are skipped. A table that
    // lacks one of the columns makes the whole write fail instead of storing part of it.
    for (const auto& v : values)
        ok = ok && rs->hasField(v.first) && rs->setValue(v.first, v.second);
    ok = ok && rs->update();
    // Drops the pending add or edit, so that no half-filled row stays open on the shared cursor.
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

static bool seekNote(Recordset* rs, qint32 id)
{
    // Unlike writeNoteFields(), a missing row is a failure here. On success the cursor is on the
    // note row, ready for value().
    return rs && rs->setIndex(F::primaryKey) && rs->seek(QStringLiteral("="), id) && !rs->noMatch();
}

bool ctreebook::insertNode1(qint32 id, const QByteArray& note1, const QString& gs)
{
    // A format longer than 6 characters is refused, not cut. Format and note then go into the row
    // in one update, so they cannot get out of step.
    if (!m_tables.noteOK() || gs.size() > 6 || closed(id, QStringLiteral("insertNode1")))
        return false;
    return writeNoteFields(m_tables.note(), id, {{F::gs, gs}, {F::note1, note1}});
}

bool ctreebook::insertNode2(qint32 id, const QString& note2)
{
    return m_tables.noteOK() && !closed(id, QStringLiteral("insertNode2")) &&
           writeNoteFields(m_tables.note(), id, {{F::note2, note2}});
}

bool ctreebook::insertPYCode(qint32 id, const QString& pycode)
{
    // The code is stored in lower case and cut to 10 characters: "ABCDEFGHIJKL" becomes
    // "abcdefghij".
    return m_tables.noteOK() && !closed(id, QStringLiteral("insertPYCode")) &&
           writeNoteFields(m_tables.note(), id, {{F::pycode, pycode.toLower().left(10)}});
}

bool ctreebook::insertBookLink(qint32 id, qint32 linkid, qint16 idIndex)
{
    // An entry has three link slots, numbered 1 to 3, each with its own field. Both ends of the
    // link must be open, not just the entry that holds it.
    if (!m_tables.noteOK() || idIndex < 1 || idIndex > 3 || closed(id, QStringLiteral("insertBookLink")) ||
        closed(linkid, QStringLiteral("insertBookLink")))
        return false;
    return writeNoteFields(m_tables.note(), id, {{F::link(idIndex), linkid}});
}

// 0 stands for every kind of "no link": a bad slot number, a locked entry, no note row, an empty
// field, or a target that is hidden at present.
qint32 ctreebook::getBookLink(qint32 id, qint16 idIndex)
{
    if (!m_tables.noteOK() || idIndex < 1 || idIndex > 3 || closed(id, QStringLiteral("getBookLink")) ||
        !seekNote(m_tables.note(), id))
        return 0;
    const qint32 link = m_tables.note()->value(F::link(idIndex)).toInt();
    return hidden(link) ? 0 : link;
}

QString ctreebook::getNode2(qint32 id)
{
    if (!m_tables.noteOK() || closed(id, QStringLiteral("getNode2")) || !seekNote(m_tables.note(), id))
        return {};
    const QVariant v = m_tables.note()->value(F::note2);
    return v.isNull() ? QString() : v.toString();
}

qint32 ctreebook::getNode1(qint32 id, QByteArray& b, QString& gs)
{
    // Both results are emptied before the first test, so a failing call does not leave the caller
    // with data from an earlier entry.
    b.clear();
    gs.clear();
    if (!m_tables.noteOK() || closed(id, QStringLiteral("getNode1")) || !seekNote(m_tables.note(), id))
        return 0;
    const QVariant g = m_tables.note()->value(F::gs);
    gs = g.isNull() ? QString() : g.toString().trimmed();
    b = m_tables.note()->value(F::note1).toByteArray();
    // The return value is the size of the note in bytes, so 0 can mean an empty note as well as a
    // failure.
    return qint32(b.size());
}

// ---- Counting and navigation ---------------------------------------------------------------------------

qint32 ctreebook::countNR(const QString& gs)
{
    if (!m_tables.isOpen() || !m_tables.nr())
        return 0;
    // Accepts patterns as well as bare formats: "*.TXT" becomes "txt", while "*.*" becomes empty
    // and counts all rows.
    QString key = gs.toLower();
    key.remove(QLatin1Char('*'));
    key.remove(QLatin1Char('.'));
    if (key.isEmpty())
        return qint32(m_tables.nr()->recordCount());
    // The table name cannot be a bound parameter, so it is quoted into the text; the format is
    // bound. This is a plain row count, including rows the navigation below skips.
    auto q = m_tables.db()->openQuery(QStringLiteral("SELECT count(*) FROM %1 WHERE lower(trim(gs)) = ?1")
                                          .arg(coffrel::dao::quotedName(m_tables.nrTab())),
                                      {key});
    return q && q->next() ? q->value(0).toInt() : 0;
}

// Whether the navigation may stop on the content row under the cursor: an entry the user may open (not a
// folder's password row, nothing of a locked folder). The cursor stays where it is.
bool ctreebook::Navigation::openContentRow()
{
    if (!m_tables.nr()->hasCurrent())
        return false;
    // The folder and lock lookups may move the cursor, so its place is kept here and restored
    // before returning. If it cannot be restored, the row is refused too, since the caller would
    // otherwise go on from the wrong place.
    const qint64 here = m_tables.nr()->bookmark();
    const qint32 id = m_tables.nr()->value(F::id).toInt();
    const bool ok = !m_tables.isFolder(id) && !m_passwords.isLocked(id);
    return m_tables.nr()->setBookmark(here) && ok;
}

// One step over the content rows the navigation may stop on; false at either end.
bool ctreebook::Navigation::stepContentRow(bool forward)
{
    // Moves before it tests, so the row the cursor starts on is not returned again. At either end
    // the cursor is left beyond the rows and not on the last good one.
    do {
        if (!(forward ? m_tables.nr()->moveNext() : m_tables.nr()->movePrevious()) ||
            (forward ? m_tables.nr()->eof() : m_tables.nr()->bof()))
            return false;
    } while (!openContentRow());
    return true;
}

// The index counts from 0 and only over rows the navigation may stop on, in primary key order.
// With rows 5, 7 and 9, where 5 belongs to a folder, index 0 gives 7, index 1 gives 9 and index 2
// gives 0.
qint32 ctreebook::bidByIndex(qint32 idx)
{
    if (!m_tables.isOpen() || !m_tables.nr() || idx < 0 || !m_tables.nr()->setIndex(F::primaryKey))
        return 0;
    // From the first row at opening when it is still there, else from the present first row.
    if (!(m_tables.nrStart() && m_tables.nr()->setBookmark(m_tables.nrStart())) && !m_tables.nr()->moveFirst())
        return 0;
    Navigation nav(*this);
    if (!nav.openContentRow() && !nav.stepContentRow(true))
        return 0;
    for (qint32 i = 0; i < idx; ++i)
        if (!nav.stepContentRow(true))
            return 0;
    return m_tables.nr()->hasCurrent() ? m_tables.nr()->value(F::id).toInt() : 0;
}

qint32 ctreebook::indexByBid(qint32 bid)
{
    m_tables.seekNr(bid);
    return 0;
}

// Returns the id of an entry, not an index, and 0 when there is nothing to draw from.
qint32 ctreebook::randomIdx(const QString& gs)
{
    if (!m_tables.isOpen() || !m_tables.nr())
        return 0;
    const qint64 n = m_tables.nr()->recordCount();
    if (n <= 0)
        return 0;
    if (!gs.isEmpty()) {
        // Only the rows of that format take part; a draw among them is as uniform as 300 tries and never
        // misses an existing row.
        auto q = m_tables.db()->openQuery(
            QStringLiteral("SELECT id FROM %1 WHERE gs = ?1").arg(coffrel::dao::quotedName(m_tables.nrTab())), {gs});
        QList<qint32> ids;
        // A query that could not be opened leaves the list empty and so ends in 0.
        while (q && q->next())
            ids.append(q->value(0).toInt());
        // The query is released before the filter below runs its own lookups in the library.
        q.reset();
        ids.removeIf([this](qint32 id) { return m_tables.isFolder(id) || m_passwords.isLocked(id); });
        // The draw comes after the filter, so each remaining id has the same chance; with 5 ids
        // the position is 0 to 4. The empty list must be caught first, as drawBelow() needs at
        // least 1.
        return ids.isEmpty() ? 0 : ids[qsizetype(drawBelow(quint32(ids.size())))];
    }
    // The cap keeps the count within the signed 32-bit range that drawBelow() and bidByIndex()
    // work with.
    return bidByIndex(qint32(drawBelow(quint32(qMin<qint64>(n, 0x7fffffff)))));
}

qint32 ctreebook::nrNextId(qint32 id, qint32 n)
{
    if (!m_tables.isOpen() || !m_tables.nr())
        return 0;
    // An id of 0 or less means "go on from where the cursor stands"; a positive id must exist in
    // the content table.
    if (id > 0 && !m_tables.seekNr(id))
        return 0;
    Navigation nav(*this);
    // The sign of n is the direction: 3 goes three rows forward, -2 runs only the second loop,
    // twice. 0 counts as one step forward. If too few rows remain the result is 0, not the last
    // row reached.
    qint32 steps = n == 0 ? 1 : n;
    while (steps > 0) {
        if (!nav.stepContentRow(true))
            return 0;
        --steps;
    }
    while (steps < 0) {
        if (!nav.stepContentRow(false))
            return 0;
        ++steps;
    }
    return m_tables.nr()->hasCurrent() ? m_tables.nr()->value(F::id).toInt() : 0;
}

qint32 ctreebook::nrPrevId(qint32 id, qint32 n)
{
    // 0 has to become -1 here, because nrNextId() would take a plain 0 as one step forward.
    return nrNextId(id, n == 0 ? -1 : -n);
}

qint32 ctreebook::nrFirstId()
{
    if (!m_tables.isOpen() || !m_tables.nr() || !m_tables.nr()->setIndex(F::primaryKey) || !m_tables.nr()->moveFirst())
        return 0;
    // The very first row may be one the navigation must not stop on; then the next permitted row
    // after it is taken.
    if (Navigation nav(*this); !nav.openContentRow() && !nav.stepContentRow(true))
        return 0;
    return m_tables.nr()->hasCurrent() ? m_tables.nr()->value(F::id).toInt() : 0;
}

qint32 ctreebook::nrLastId()
{
    if (!m_tables.isOpen() || !m_tables.nr() || !m_tables.nr()->setIndex(F::primaryKey) || !m_tables.nr()->moveLast())
        return 0;
    // Mirror of nrFirstId(): from the last row the search for a permitted row goes backwards.
    if (Navigation nav(*this); !nav.openContentRow() && !nav.stepContentRow(false))
        return 0;
    return m_tables.nr()->hasCurrent() ? m_tables.nr()->value(F::id).toInt() : 0;
}

// ---- Bookmarks -----------------------------------------------------------------------------------------

// Bookmark names compare without regard to case.
static bool seekBookmark(Recordset* rs, const QString& name)
{
    if (!rs || !rs->setIndex(F::byBookmarkName))
        return false;
    // The quick index lookup comes first, and the table is walked only when it finds nothing, for
    // instance when "home" is asked for and "Home" is stored. Either way the cursor stays on the
    // match.
    if (rs->seek(QStringLiteral("="), name) && !rs->noMatch())
        return true;
    if (!rs->moveFirst())
        return false;
    while (!rs->eof()) {
        if (rs->value(F::bookmarkName).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        if (!rs->moveNext())
            break;
    }
    return false;
}

// The bookmark of that name when it points at something the user may open.
bool ctreebook::Navigation::openBookmark(const QString& bname, const QString& op)
{
    if (!m_tables.bookmarkOK() || !seekBookmark(m_tables.bookmark(), bname))
        return false;
    // The lock tests may move the bookmark cursor, so the row is remembered and set again for the
    // caller.
    const qint64 here = m_tables.bookmark()->bookmark();
    const qint32 book = m_tables.bookmark()->value(F::bookID).toInt();
    if (cb.hidden(book) && cb.closed(book, op))
        return false;
    return m_tables.bookmark()->setBookmark(here);
}

qint32 ctreebook::IDByBookmark(const QString& bname)
{
    return Navigation(*this).openBookmark(bname, QStringLiteral("IDByBookmark"))
               ? m_tables.bookmark()->value(F::bookID).toInt()
               : 0;
}

// A result of 0 does not tell a missing bookmark from one at position 0.
qint32 ctreebook::posByBookmark(const QString& bname)
{
    return Navigation(*this).openBookmark(bname, QStringLiteral("posByBookmark"))
               ? m_tables.bookmark()->value(F::bookPos).toInt()
               : 0;
}

bool ctreebook::renameBookmark(const QString& oldbname, const QString& newbname)
{
    // A new name must have 1 to 20 characters; a longer one is refused here, whereas addBookmark()
    // cuts it.
    if (!m_tables.bookmarkOK() || newbname.isEmpty() || newbname.size() > 20)
        return false;
    Recordset* rs = m_tables.bookmark();
    // When only the case changes, as from "home" to "Home", the search would find the bookmark
    // itself and report it as taken, so it is left out.
    if (newbname.compare(oldbname, Qt::CaseInsensitive) != 0 && seekBookmark(rs, newbname))
        return false;  // another bookmark has that name
    // Must follow the search for the new name, which moves the same cursor; the write below goes
    // to the current row.
    if (!Navigation(*this).openBookmark(oldbname, QStringLiteral("renameBookmark")))
        return false;
    return setCurrentField(rs, F::bookmarkName, newbname);
}

bool ctreebook::delBookmark(const QString& bname)
{
    // deleteRow() removes the current row, so it may run only after openBookmark() has placed the
    // cursor.
    return Navigation(*this).openBookmark(bname, QStringLiteral("delBookmark")) && m_tables.bookmark()->deleteRow();
}

bool ctreebook::addBookmark(qint32 bid, qint32 Pos, const QString& bname, bool updateit)
{
    if (!m_tables.bookmarkOK() || bname.isEmpty() || closed(bid, QStringLiteral("addBookmark")))
        return false;
    Recordset* rs = m_tables.bookmark();
    bool ok;
    if (seekBookmark(rs, bname)) {
        // An existing bookmark is changed only on request, and only if its present target is open
        // to the user as well as the new one; otherwise a bookmark into a locked folder could be
        // overwritten.
        if (!updateit || !Navigation(*this).openBookmark(bname, QStringLiteral("addBookmark")))
            return false;
        ok = rs->edit();
    } else {
        // Names are stored with at most 20 characters, so a longer name must also be compared in
        // its cut form before a row is added.
        if (seekBookmark(rs, bname.left(20)))
            return false;  // the cut name is taken
        ok = rs->addNew() && rs->setValue(F::bookmarkName, bname.left(20));
    }
    ok = ok && rs->setValue(F::bookID, bid) && rs->setValue(F::bookPos, Pos) && rs->update();
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

qint32 ctreebook::bookmarkToLVW(ListView& lvw)
{
    // Emptied and tagged before the first test, so that even a failing call leaves a valid, empty
    // bookmark list.
    lvw.items.clear();
    lvw.tag = QStringLiteral("bookmark");
    if (!m_tables.bookmarkOK())
        return 0;
    Recordset* rs = m_tables.bookmark();
    struct Mark {
        qint32 id, book, pos;
        QString name;
    };
    // The rows are copied out before any lookups are made, because hidden(), getPPathName() and
    // the format lookup could disturb a cursor that is still walking the table.
    QList<Mark> marks;
    if (!rs->setIndex(F::byBookmarkName) || !rs->moveFirst())
        return 0;
    while (!rs->eof() && rs->hasCurrent()) {
        marks.append({rs->value(F::id).toInt(), rs->value(F::bookID).toInt(), rs->value(F::bookPos).toInt(),
                      rs->value(F::bookmarkName).toString()});
        if (!rs->moveNext())
            break;
    }
    qint32 n = 0;
    for (const Mark& m : marks) {
        // Bookmarks into a folder the user has not unlocked are not listed: their names are mostly the titles.
        if (hidden(m.book))
            continue;
        ListRow r;
        // The key is built from the bookmark's own id, so bookmark 12 gets "12id"; the tag carries
        // the id of the entry it points to. Two bookmarks on one entry therefore keep different
        // keys.
        r.key = QString::number(m.id) + QStringLiteral("id");
        r.text = m.name;
        r.tag = QString::number(m.book);
        r.sub1 = getPPathName(m.book, true);
        r.sub2 = QString::number(m.pos);
        r.toolTip = m.name;
        const bool folder = m_tables.isFolder(m.book);
        r.smallIcon = r.largeIcon = folder ? QStringLiteral("path") : m_tables.format(m.book);
        lvw.items.append(r);
        ++n;
    }
    // The list is put in order by name without regard to case, so it does not depend on how the
    // index orders upper and lower case.
    std::sort(lvw.items.begin(), lvw.items.end(),
              [](const ListRow& a, const ListRow& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    return n;
}
