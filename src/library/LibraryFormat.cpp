// The library file format: the five tables with their fields, indexes and marker properties.
#include "library/LibraryFormat.h"

#include <QFileInfo>

#include "library/LibraryFields.h"

namespace F = coffrel::fields;

namespace coffrel::library {

using dao::Database;
using dao::Field;
using dao::FieldType;
using dao::PropType;
using dao::TableDef;

namespace {
// Two quote characters, so the stored default is itself an expression for empty text, as "Now()"
// is for the date field; fields without a default pass a null QString instead.
const char* const kEmpty = "\"\"";

// One field as the layout tables give it.
void addField(TableDef& def, const QString& name, FieldType type, int size, const QString& dflt, bool zeroLen)
{
    // Must stay a reference: the default and the zero-length flag are set on the field inside def,
    // and a copy would lose both.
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
    // Zero length has to be allowed here, because the default value is itself an empty text.
    addField(def, name, FieldType::Text, size, QString::fromLatin1(kEmpty), true);
}
void addMemo(TableDef& def, const QString& name)
{
    addField(def, name, FieldType::Memo, 0, QString::fromLatin1(kEmpty), true);
}
}  // namespace

bool tableExists(Database* db, const QString& tabname)
{
    return db && db->tableExists(tabname);
}

// Appends a table and its properties as one step: a table never exists without its markers.
static bool appendTableWithProps(Database* db, const TableDef& def, qint32 libId, qint32 tableType, bool withEncodeType)
{
    // Each create function passes its db on unchecked, so this test is what makes them answer
    // false for a null database.
    if (!db)
        return false;
    coffrel::dao::Transaction t(db);
    if (!t.ok() || !db->appendTable(def))
        return false;
    const QString n = def.name();
    // The chain stops at the first property that fails; ok is then false and the commit below is
    // not reached, so the table just appended is not committed without its markers.
    bool ok = db->createProperty(n, F::libId, PropType::Long, libId) &&
              db->createProperty(n, F::libDate, PropType::Date, Database::now()) &&
              db->createProperty(n, F::vornUser, PropType::Text, QStringLiteral("vornUser")) &&
              db->createProperty(n, F::vornPassword, PropType::Text, QStringLiteral("zuqeHiddenTx")) &&
              db->createProperty(n, F::tableType, PropType::Long, tableType);
    if (ok && withEncodeType)
        ok = db->createProperty(n, F::encodeType, PropType::Long, 4);
    return ok && t.commit();
}

// The table types run 1 to 5 beside the library ids 2018 to 6018 (tree, content, note, bookmark,
// file), each pair given in the last line of its create function.
bool createTreeTable(Database* db, const QString& tabname, qint32 titleSize)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addLong(def, F::pid);
    // A titleSize of 0 or less means 70 characters; 120 is taken as it is.
    addText(def, F::bt, titleSize > 0 ? titleSize : 70);
    addField(def, F::path, FieldType::Boolean, 0, QString(), false);
    addLong(def, F::size);
    addLong(def, F::attr);
    addField(def, F::dt, FieldType::Date, 0, QStringLiteral("Now()"), false);
    addField(def, F::readed, FieldType::Boolean, 0, QString(), false);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    // With pid first and id second, the children of one parent lie next to each other in this
    // index, in id order.
    def.createIndex(F::byParent, QStringLiteral("+pid;+id"), false, false);
    return appendTableWithProps(db, def, 2018, 1, false);
}

bool createContentTable(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    addField(def, F::zed, FieldType::Boolean, 0, QString(), false);
    addLong(def, F::size);
    addField(def, F::nr, FieldType::LongBinary, 0, QString(), false);
    addText(def, F::gs, 6);
    addLong(def, F::crc);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    // Only the content table asks for the encode type property, hence the true here.
    return appendTableWithProps(db, def, 3018, 2, true);
}

bool createNoteTable(Database* db, const QString& tabname)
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

bool createBookmarkTable(Database* db, const QString& tabname)
{
    TableDef def(tabname);
    addLong(def, F::id);
    // This changes whichever field was added last, so it has to follow the id line directly; a
    // field added between them would become the counting one.
    def.fields().last().autoIncrement = true;
    addText(def, F::bookmarkName, 20);
    addLong(def, F::bookID);
    addLong(def, F::bookPos);
    def.createIndex(F::primaryKey, QStringLiteral("+id"), true, true);
    def.createIndex(F::byBookmarkName, QStringLiteral("+bookmarkName"), false, true);
    return appendTableWithProps(db, def, 5018, 4, false);
}

bool createFileTable(Database* db, const QString& tabname)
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

// Answers true for any field the table already has, but adds no field other than pycode: another
// missing name gives false even with createIt. A null database or an unknown table gives false
// too.
bool ensureNoteField(Database* db, const QString& noteTab, const QString& fieldName, bool createIt)
{
    if (!db)
        return false;
    auto def = db->tableDef(noteTab);
    if (!def)
        return false;
    if (def->field(fieldName))
        return true;
    if (!createIt || fieldName.compare(F::pycode, Qt::CaseInsensitive) != 0)
        return false;
    // Has to match the pycode field of createNoteTable (text of 10, zero length allowed, empty
    // default), so that a table given the field here has the same layout as one created with it.
    Field f;
    // The name is the constant and not the argument: the test above ignores case, so a request for
    // "PyCode" still creates "pycode".
    f.name = F::pycode;
    f.type = FieldType::Text;
    f.size = 10;
    f.allowZeroLength = true;
    f.defaultValue = QString::fromLatin1(kEmpty);
    return db->appendField(noteTab, f);
}

std::unique_ptr<Database> createDatabaseFile(const QString& fileName)
{
    // An existing file is refused before Database::create sees its name, so a caller has to treat
    // null as no database made.
    if (QFileInfo::exists(fileName))
        return nullptr;
    return Database::create(fileName);
}

}  // namespace coffrel::library
