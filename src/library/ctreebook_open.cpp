// The library object's life cycle (opening, closing) and its cursor wrappers.
#include "library/LibraryFields.h"
#include "library/LibraryHooks.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

using coffrel::dao::Database;
using coffrel::dao::Recordset;

namespace {
void beep()
{
    // The sound is a hook; where none is set the call does nothing.
    if (const auto& b = coffrel::libraryHooks().beep)
        b();
}

// Opens the tables of the library file named in tables (with the file the library check opened, when given);
// the reason of a failure goes into msg.
bool openTables(LibraryTables& tables, QString& msg, std::unique_ptr<Database> checked)
{
    // open() answers with an empty text on success, and msg is then left as it was. The connection
    // is moved in, so the caller no longer holds it afterwards.
    const QString err = tables.open(std::move(checked));
    if (!err.isEmpty()) {
        msg = err;
        return false;
    }
    return true;
}
}  // namespace

bool ctreebook::openDB(const QString& dbName, const QString& treetabname, const QString& nrtabname)
{
    return openDB(dbName, treetabname, nrtabname, nullptr);
}

bool ctreebook::openDB(const QString& dbName, const QString& treetabname, const QString& nrtabname,
                       std::unique_ptr<Database> checked)
{
    // Restored media files are locked again before the library they belong to goes away.
    m_media.relockQueued();
    // Both are tested because a database can be held while the library does not count as open; it
    // has to be closed as well before the name changes.
    if (m_tables.isOpen() || m_tables.db())
        m_tables.close();
    // What was noted about passwords for the former library must not carry over to the next one,
    // where the same ids are other folders.
    m_passwords.forget();
    m_tables.setDbName(dbName);
    // An empty table name keeps the one already set in m_tables.
    if (!treetabname.isEmpty())
        m_tables.setTreeTab(treetabname);
    if (!nrtabname.isEmpty())
        m_tables.setNrTab(nrtabname);
    return openTables(m_tables, m_msg, std::move(checked));
}

// Opens again with the file and table names m_tables already holds.
bool ctreebook::Initialize()
{
    if (m_tables.isOpen() || m_tables.db())
        closeDB();  // runs the re-lock queue while the library is still there
    else
        m_media.relockQueued();
    return openTables(m_tables, m_msg, nullptr);
}

void ctreebook::closeDB()
{
    // The queue must run first, while the tables are still open and the password state is still
    // there.
    m_media.relockQueued();
    m_passwords.forget();
    m_tables.close();
}

// Same order as closeDB(), but the connection is handed to the caller, who then owns it.
std::unique_ptr<LibraryTables::ClosedConnection> ctreebook::closeDBKeepingConnection()
{
    m_media.relockQueued();
    m_passwords.forget();
    return m_tables.closeKeepingConnection();
}

// ---- Cursor wrappers ---------------------------------------------------------------------------------

static bool clampedNext(Recordset* rs)
{
    if (!rs)
        return false;
    if (!rs->eof())
        rs->moveNext();
    // Past the end the cursor is put back on the last row. With 3 rows and the cursor on the
    // third, the call beeps, stays on the third and returns true. True therefore does not mean
    // that it moved, and a loop waiting for false would not end.
    if (rs->eof() && rs->recordCount() > 0) {
        beep();
        return rs->moveLast();
    }
    // In an empty table there is no row to return to, so the result is false without a beep.
    return rs->hasCurrent();
}

static bool clampedPrevious(Recordset* rs)
{
    if (!rs)
        return false;
    if (!rs->bof())
        rs->movePrevious();
    // The same rule at the other end: before the first row it beeps and returns to the first.
    if (rs->bof() && rs->recordCount() > 0) {
        beep();
        return rs->moveFirst();
    }
    return rs->hasCurrent();
}

bool ctreebook::AddNew()
{
    // Only begins a row; Update() stores it and Cancel() drops it.
    return m_tables.tree() && m_tables.tree()->addNew();
}
bool ctreebook::AddNew2()
{
    return m_tables.nr() && m_tables.nr()->addNew();
}
bool ctreebook::Delete()
{
    // The cursor leaves the deleted row at once. The result of that move is ignored, since after
    // the last remaining row is deleted there is nothing to move to.
    return m_tables.tree() && m_tables.tree()->deleteRow() && (MoveNext(), true);
}
bool ctreebook::Delete2()
{
    return m_tables.nr() && m_tables.nr()->deleteRow() && (MoveNext2(), true);
}
bool ctreebook::Requery()
{
    // Goes back to the first row, just as MoveFirst() does; no query is run again here.
    return m_tables.tree() && m_tables.tree()->moveFirst();
}
bool ctreebook::Update()
{
    return m_tables.tree() && m_tables.tree()->update();
}
bool ctreebook::Update2()
{
    return m_tables.nr() && m_tables.nr()->update();
}
void ctreebook::Cancel()
{
    if (m_tables.tree())
        m_tables.tree()->cancelUpdate();
}
void ctreebook::Cancel2()
{
    if (m_tables.nr())
        m_tables.nr()->cancelUpdate();
}
bool ctreebook::MoveFirst()
{
    return m_tables.tree() && m_tables.tree()->moveFirst();
}
bool ctreebook::MoveFirst2()
{
    return m_tables.nr() && m_tables.nr()->moveFirst();
}
bool ctreebook::MoveLast()
{
    return m_tables.tree() && m_tables.tree()->moveLast();
}
bool ctreebook::MoveLast2()
{
    return m_tables.nr() && m_tables.nr()->moveLast();
}
bool ctreebook::MoveNext()
{
    return clampedNext(m_tables.tree());
}
bool ctreebook::MoveNext2()
{
    return clampedNext(m_tables.nr());
}
bool ctreebook::MovePrevious()
{
    return clampedPrevious(m_tables.tree());
}
bool ctreebook::MovePrevious2()
{
    return clampedPrevious(m_tables.nr());
}
