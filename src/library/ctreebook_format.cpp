// The library file format: the five tables with their fields, indexes and properties; creating,
// recognising and converting library files; table properties of the open library.
#include <QFile>
#include <QFileInfo>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "library/LibraryFields.h"
#include "library/LibraryFormat.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

using coffrel::dao::Database;
using coffrel::dao::Field;
using coffrel::dao::FieldType;
using coffrel::dao::PropType;
using coffrel::dao::TableDef;

bool ctreebook::createBookMDB(const QString& dbName, const QString& xtreetab, const QString& xnrtab)
{
    // An empty name falls back to the table name m_tables holds.
    const QString treeTab = xtreetab.isEmpty() ? m_tables.treeTab() : xtreetab;
    const QString nrTab = xnrtab.isEmpty() ? m_tables.nrTab() : xnrtab;
    if (QFileInfo::exists(dbName)) {
        // Checked before the question, so a file in use is neither offered for overwriting nor
        // removed.
        if (LibraryFileLock::inUse(dbName))
            return fail(QStringLiteral("createBookMDB"), LibraryFileLock::inUseText());
        int answer = coffrel::Dialogs::msgBox(dbName + QStringLiteral(" 存在. 要覆盖吗?"),
                                              coffrel::vbYesNo | coffrel::vbQuestion, appTitle);
        if (answer != coffrel::vbYes)
            return false;
        if (!QFile::remove(dbName))
            return false;
        // SQLite keeps its log and shared memory under these names; left behind, they could be
        // taken for those of the new file. Their absence is normal, so the results are not tested.
        QFile::remove(dbName + QStringLiteral("-wal"));
        QFile::remove(dbName + QStringLiteral("-shm"));
    }
    std::unique_ptr<Database> db = createDatabaseFile(dbName);
    if (!db)
        return false;
    // The chain stops at the first table that fails; the file is closed either way before the
    // result goes back.
    bool ok = createTreeTable(db.get(), treeTab, m_tables.titleSize()) && createContentTable(db.get(), nrTab) &&
              createNoteTable(db.get(), QStringLiteral("note"));
    db->close();
    return ok;
}

bool ctreebook::isVORNFile(const QString& FName)
{
    if (!QFileInfo(FName).isFile())
        return false;
    auto db = Database::open(FName);
    if (!db)
        return false;
    QVariant t = db->property(m_tables.treeTab(), F::libId);
    QVariant n = db->property(m_tables.nrTab(), F::libId);
    // Both tables must carry their own id, 2018 for the tree and 3018 for the content;
    // convertToNewVer writes the same pair, so the numbers must change together.
    return t.isValid() && n.isValid() && t.toInt() == 2018 && n.toInt() == 3018;
}

bool ctreebook::convertToNewVer(const QString& libname)
{
    // False here means there was nothing to convert, not a failure.
    if (isVORNFile(libname))
        return false;
    auto db = Database::open(libname);
    if (!db || !tableExists(db.get(), m_tables.treeTab()) || !tableExists(db.get(), m_tables.nrTab()))
        return false;
    if (!tableExists(db.get(), QStringLiteral("note")))
        createNoteTable(db.get(), QStringLiteral("note"));
    // Looked up again rather than taken from createNoteTable; a missing note table does not stop
    // the markers from being written, but makes the final answer false.
    const bool haveNote = tableExists(db.get(), QStringLiteral("note"));
    auto markers = [&](const QString& tab, qint32 id) {
        return db->createProperty(tab, F::libId, PropType::Long, id) &&
               db->createProperty(tab, F::libDate, PropType::Date, Database::now()) &&
               db->createProperty(tab, F::vornUser, PropType::Text, QStringLiteral("vornUser")) &&
               db->createProperty(tab, F::vornPassword, PropType::Text, QStringLiteral("zuqeHiddenTx"));
    };
    // The content table is marked first; if that fails, the tree table gets no markers. On a file
    // that had none, isVORNFile then still answers false.
    if (!markers(m_tables.nrTab(), 3018) || !markers(m_tables.treeTab(), 2018))
        return false;
    return haveNote;
}

bool ctreebook::setTabProperty(const QString& tabname, const QString& pname, qint32 v)
{
    return m_tables.setIntProperty(tabname, pname, v);
}

qint32 ctreebook::getTabProperty(const QString& tabname, const QString& pname)
{
    return m_tables.intProperty(tabname, pname);
}
