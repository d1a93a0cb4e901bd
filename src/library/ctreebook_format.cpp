// The library file format: the five tables with their fields, indexes and properties; creating,
// recognising and converting library files; table properties of the open library.
#include <QFile>
#include <QFileInfo>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

using coffrel::dao::Database;
using coffrel::dao::Field;
using coffrel::dao::FieldType;
using coffrel::dao::PropType;
using coffrel::dao::TableDef;

namespace {
const char* const kEmpty = "\"\"";

// One field as the layout tables give it.
void addField(TableDef& def, const QString& name, FieldType type, int size, const QString& dflt, bool zeroLen)
{
    Field& f = def.createField(name, type, size);
    f.defaultValue = dflt;
    f.allowZeroLength = zeroLen;
}

void addLong(TableDef& def, const QString& name)
{
    addField(def, name, FieldType::Long, 0, QStringLiteral("0"), false);
}
void addText(TableDef& def, const QString& name, int size)
{
    addField(def, name, FieldType::Text, size, QString::fromLatin1(kEmpty), true);
}
void addMemo(TableDef& def, const QString& name)
{
    addField(def, name, FieldType::Memo, 0, QString::fromLatin1(kEmpty), true);
}
}  // namespace

bool ctreebook::fieldExist(const TableDef& def, const QString& fieldName)
{
    return def.field(fieldName) != nullptr;
}

bool ctreebook::tabExist(Database* db, const QString& tabname)
{
    return db && db->tableExists(tabname);
}

// Appends a table and its properties as one step: a table never exists without its markers.
bool ctreebook::appendTableWithProps(Database* db, const TableDef& def, qint32 libId, qint32 tableType,
                                     bool withEncodeType)
{
    if (!db)
        return false;
    coffrel::dao::Transaction t(db);
    if (!t.ok() || !db->appendTable(def))
        return false;
    const QString n = def.name();
    bool ok = db->createProperty(n, F::libId, PropType::Long, libId) &&
              db->createProperty(n, F::libDate, PropType::Date, Database::now()) &&
              db->createProperty(n, F::vornUser, PropType::Text, QStringLiteral("vornUser")) &&
              db->createProperty(n, F::vornPassword, PropType::Text, QStringLiteral("zuqeHiddenTx")) &&
              db->createProperty(n, F::tableType, PropType::Long, tableType);
    if (ok && withEncodeType)
        ok = db->createProperty(n, F::encodeType, PropType::Long, 4);
    return ok && t.commit();
}

bool ctreebook::createTreeTab(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addLong(def, F::pid);
    addText(def, F::bt, m_titleSize > 0 ? m_titleSize : 70);
    addField(def, F::path, FieldType::Boolean, 0, QString(), false);
    addLong(def, F::size);
    addLong(def, F::attr);
    addField(def, F::dt, FieldType::Date, 0, QStringLiteral("Now()"), false);
    addField(def, F::readed, FieldType::Boolean, 0, QString(), false);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    def.createIndex(F::byParent, QStringLiteral("+pid;+id"), false, false);
    return appendTableWithProps(db, def, 2018, 1, false);
}

bool ctreebook::createNRTab(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addField(def, F::zed, FieldType::Boolean, 0, QString(), false);
    addLong(def, F::size);
    addField(def, F::nr, FieldType::LongBinary, 0, QString(), false);
    addText(def, F::gs, 6);
    addLong(def, F::crc);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    return appendTableWithProps(db, def, 3018, 2, true);
}

bool ctreebook::createNoteTab(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addLong(def, F::link1);
    addLong(def, F::link2);
    addLong(def, F::link3);
    addField(def, F::note1, FieldType::LongBinary, 0, QString(), false);
    addText(def, F::gs, 6);
    addMemo(def, F::note2);
    addText(def, F::pycode, 10);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    return appendTableWithProps(db, def, 4018, 3, false);
}

bool ctreebook::createBookmarkTab(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    def.fields().last().autoIncrement = true;
    addText(def, F::bookmarkName, 20);
    addLong(def, F::bookID);
    addLong(def, F::bookPos);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    def.createIndex(F::byBookmarkName, QStringLiteral("+bookmarkName"), false, true);
    return appendTableWithProps(db, def, 5018, 4, false);
}

bool ctreebook::createFileTab(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addText(def, F::bt, 40);
    addMemo(def, F::fileName);
    addMemo(def, F::codedFileName);
    addLong(def, F::size);
    addLong(def, F::flag);
    addMemo(def, F::note);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    return appendTableWithProps(db, def, 6018, 5, false);
}

bool ctreebook::addNoteField(const QString& fieldName, bool createIt)
{
    if (!m_db)
        return false;
    auto def = m_db->tableDef(m_noteTab);
    if (!def)
        return false;
    if (fieldExist(*def, fieldName))
        return true;
    if (!createIt || fieldName.compare(F::pycode, Qt::CaseInsensitive) != 0)
        return false;
    Field f;
    f.name = F::pycode;
    f.type = FieldType::Text;
    f.size = 10;
    f.allowZeroLength = true;
    f.defaultValue = QString::fromLatin1(kEmpty);
    return m_db->appendField(m_noteTab, f);
}

std::unique_ptr<Database> ctreebook::createMDB(const QString& fileName)
{
    if (QFileInfo::exists(fileName))
        return nullptr;
    return Database::create(fileName);
}

bool ctreebook::createBookMDB(const QString& dbName, const QString& xtreetab, const QString& xnrtab)
{
    const QString treeTab = xtreetab.isEmpty() ? m_treeTab : xtreetab;
    const QString nrTab = xnrtab.isEmpty() ? m_nrTab : xnrtab;
    if (QFileInfo::exists(dbName)) {
        int answer = coffrel::Dialogs::msgBox(dbName + QStringLiteral(" 存在. 要覆盖吗?"),
                                              coffrel::vbYesNo | coffrel::vbQuestion, appTitle);
        if (answer != coffrel::vbYes)
            return false;
        if (!QFile::remove(dbName))
            return false;
        QFile::remove(dbName + QStringLiteral("-wal"));
        QFile::remove(dbName + QStringLiteral("-shm"));
    }
    std::unique_ptr<Database> db = createMDB(dbName);
    if (!db)
        return false;
    bool ok = createTreeTab(db.get(), treeTab) && createNRTab(db.get(), nrTab) &&
              createNoteTab(db.get(), QStringLiteral("note"));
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
    QVariant t = db->property(m_treeTab, F::libId);
    QVariant n = db->property(m_nrTab, F::libId);
    return t.isValid() && n.isValid() && t.toInt() == 2018 && n.toInt() == 3018;
}

bool ctreebook::convertToNewVer(const QString& libname)
{
    if (isVORNFile(libname))
        return false;
    auto db = Database::open(libname);
    if (!db || !tabExist(db.get(), m_treeTab) || !tabExist(db.get(), m_nrTab))
        return false;
    if (!tabExist(db.get(), QStringLiteral("note")))
        createNoteTab(db.get(), QStringLiteral("note"));
    const bool haveNote = tabExist(db.get(), QStringLiteral("note"));
    auto markers = [&](const QString& tab, qint32 id) {
        return db->createProperty(tab, F::libId, PropType::Long, id) &&
               db->createProperty(tab, F::libDate, PropType::Date, Database::now()) &&
               db->createProperty(tab, F::vornUser, PropType::Text, QStringLiteral("vornUser")) &&
               db->createProperty(tab, F::vornPassword, PropType::Text, QStringLiteral("zuqeHiddenTx"));
    };
    if (!markers(m_nrTab, 3018) || !markers(m_treeTab, 2018))
        return false;
    return haveNote;
}

bool ctreebook::tabPropertyExists(const QString& tabname, const QString& pname)
{
    return m_db && m_db->propertyExists(tabname, pname);
}

bool ctreebook::setTabProperty(const QString& tabname, const QString& pname, qint32 v)
{
    if (!m_openOK || !m_db)
        return false;
    return m_db->setProperty(tabname, pname, PropType::Long, v);
}

qint32 ctreebook::getTabProperty(const QString& tabname, const QString& pname)
{
    if (!m_openOK || !m_db)
        return 0;
    QVariant v = m_db->property(tabname, pname);
    return v.isValid() ? v.toInt() : 0;
}
