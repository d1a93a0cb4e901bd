// The library object's life cycle: opening (with what it adds to older files), closing, the cursors.
#include <QFileInfo>

#include "library/LibraryHooks.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

using coffrel::dao::Database;
using coffrel::dao::Recordset;

namespace {
void beep()
{
    if (const auto& b = coffrel::libraryHooks().beep)
        b();
}
}  // namespace

bool ctreebook::openDB(const QString& dbName, const QString& treetabname, const QString& nrtabname)
{
    // Restored media files are locked again before the library they belong to goes away.
    relockQueuedMedia();
    if (m_openOK || m_db) {
        m_treeRS.reset();
        m_nrRS.reset();
        m_noteRS.reset();
        m_bookmarkRS.reset();
        m_fileRS.reset();
        m_db.reset();
        m_openOK = false;
    }
    m_verified.clear();
    m_verifiedValid = true;
    m_dbName = dbName;
    if (!treetabname.isEmpty())
        m_treeTab = treetabname;
    if (!nrtabname.isEmpty())
        m_nrTab = nrtabname;
    return Initialize();
}

bool ctreebook::Initialize()
{
    m_lastId = 0;
    if (m_openOK || m_db)
        closeDB();  // runs the re-lock queue while the library is still there
    else
        relockQueuedMedia();
    m_openOK = false;
    m_noteOK = m_bookmarkOK = m_fileOK = false;
    m_nrStart = 0;

    QString err;
    m_db = Database::open(m_dbName, &err);
    if (!m_db) {
        m_msg = err;
        return false;
    }
    if (!tabExist(m_db.get(), m_treeTab) || !tabExist(m_db.get(), m_nrTab)) {
        m_msg = QStringLiteral("没有主表或数据表");
        m_db.reset();
        return false;
    }
    // An older note table gets its pinyin field.
    addNoteField(F::pycode, true);

    m_treeRS = m_db->openTable(m_treeTab, F::primaryKey);
    if (!m_treeRS || m_treeRS->fieldSize(F::bt) <= 0) {
        m_msg = m_db->lastError();
        m_treeRS.reset();
        m_db.reset();
        return false;
    }
    m_titleSize = m_treeRS->fieldSize(F::bt);
    if (!m_treeRS->hasCurrent()) {  // an empty tree (the cursor stands on its first row otherwise)
        QString title = QFileInfo(m_dbName).completeBaseName().left(m_titleSize);
        bool ok = m_treeRS->addNew() && m_treeRS->setValue(F::id, 1) &&
                  m_treeRS->setValue(F::pid, 0) && m_treeRS->setValue(F::bt, title) &&
                  m_treeRS->setValue(F::path, true) && m_treeRS->update();
        if (!ok) {
            m_msg = m_treeRS->lastError();
            m_treeRS.reset();
            m_db.reset();
            return false;
        }
        m_lastId = 1;
    }
    m_nrRS = m_db->openTable(m_nrTab, F::primaryKey);
    if (!m_nrRS) {
        m_msg = m_db->lastError();
        m_treeRS.reset();
        m_db.reset();
        return false;
    }
    if (m_nrRS->hasCurrent())
        m_nrStart = m_nrRS->bookmark();

    auto openSide = [&](const QString& name, const QString& index, bool (ctreebook::*make)(Database*, const QString&),
                        std::unique_ptr<Recordset>& rs, bool& okFlag) {
        if (!tabExist(m_db.get(), name) && !(this->*make)(m_db.get(), name))
            return;
        rs = m_db->openTable(name, index);
        okFlag = rs != nullptr;
    };
    openSide(m_noteTab, F::primaryKey, &ctreebook::createNoteTab, m_noteRS, m_noteOK);
    openSide(m_bookmarkTab, F::byBookmarkName, &ctreebook::createBookmarkTab, m_bookmarkRS, m_bookmarkOK);
    openSide(m_fileTab, F::primaryKey, &ctreebook::createFileTab, m_fileRS, m_fileOK);
    m_openOK = true;
    return true;
}

void ctreebook::closeDB()
{
    relockQueuedMedia();
    m_verified.clear();
    m_verifiedValid = false;
    m_fileRS.reset();
    m_bookmarkRS.reset();
    m_noteRS.reset();
    m_treeRS.reset();
    m_nrRS.reset();
    m_db.reset();
    m_noteOK = m_bookmarkOK = m_fileOK = false;
    m_openOK = false;
}

void ctreebook::setMyRS(std::unique_ptr<Recordset> rs)
{
    m_treeRS = std::move(rs);
    m_openOK = true;
}

void ctreebook::setNrRS(std::unique_ptr<Recordset> rs)
{
    m_nrRS = std::move(rs);
    m_openOK = true;
}

// ---- Cursor wrappers ---------------------------------------------------------------------------------

static bool clampedNext(Recordset* rs)
{
    if (!rs)
        return false;
    if (!rs->eof())
        rs->moveNext();
    if (rs->eof() && rs->recordCount() > 0) {
        beep();
        return rs->moveLast();
    }
    return rs->hasCurrent();
}

static bool clampedPrevious(Recordset* rs)
{
    if (!rs)
        return false;
    if (!rs->bof())
        rs->movePrevious();
    if (rs->bof() && rs->recordCount() > 0) {
        beep();
        return rs->moveFirst();
    }
    return rs->hasCurrent();
}

bool ctreebook::AddNew()
{
    return m_treeRS && m_treeRS->addNew();
}
bool ctreebook::AddNew2()
{
    return m_nrRS && m_nrRS->addNew();
}
bool ctreebook::Delete()
{
    return m_treeRS && m_treeRS->deleteRow() && (MoveNext(), true);
}
bool ctreebook::Delete2()
{
    return m_nrRS && m_nrRS->deleteRow() && (MoveNext2(), true);
}
bool ctreebook::Requery()
{
    return m_treeRS && m_treeRS->moveFirst();
}
bool ctreebook::Update()
{
    return m_treeRS && m_treeRS->update();
}
bool ctreebook::Update2()
{
    return m_nrRS && m_nrRS->update();
}
void ctreebook::Cancel()
{
    if (m_treeRS)
        m_treeRS->cancelUpdate();
}
void ctreebook::Cancel2()
{
    if (m_nrRS)
        m_nrRS->cancelUpdate();
}
bool ctreebook::MoveFirst()
{
    return m_treeRS && m_treeRS->moveFirst();
}
bool ctreebook::MoveFirst2()
{
    return m_nrRS && m_nrRS->moveFirst();
}
bool ctreebook::MoveLast()
{
    return m_treeRS && m_treeRS->moveLast();
}
bool ctreebook::MoveLast2()
{
    return m_nrRS && m_nrRS->moveLast();
}
bool ctreebook::MoveNext()
{
    return clampedNext(m_treeRS.get());
}
bool ctreebook::MoveNext2()
{
    return clampedNext(m_nrRS.get());
}
bool ctreebook::MovePrevious()
{
    return clampedPrevious(m_treeRS.get());
}
bool ctreebook::MovePrevious2()
{
    return clampedPrevious(m_nrRS.get());
}
