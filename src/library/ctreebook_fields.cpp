// Single fields of one record by id, the library's kind, and the attribute bits, title, size and format of
// one node changed in place.
#include <QFileInfo>

#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

// The fields of a record inside a locked folder read as nothing; a locked folder's own fields show as its
// parent's listing shows them. Changes of anything locked fail with the message.

bool ctreebook::readedByID(qint32 id)
{
    // The order of the tests matters: a hidden id is refused first, then seekTree puts the shared
    // tree cursor on the record, and only then is a field read from it. Without a successful seek
    // the value could come from another row.
    return !hidden(id) && m_tables.seekTree(id) && m_tables.tree()->value(F::readed).toBool();
}

QString ctreebook::BTByID(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) ? fieldText(m_tables.tree()->value(F::bt)) : QString();
}

qint32 ctreebook::pidByID(qint32 id)
{
    // Zero stands for hidden and missing alike; lxnameByid relies on it to stop before its walk.
    return !hidden(id) && m_tables.seekTree(id) ? m_tables.tree()->value(F::pid).toInt() : 0;
}

QDateTime ctreebook::dateByid(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) ? m_tables.tree()->value(F::dt).toDateTime() : QDateTime();
}

QString ctreebook::gsByid(qint32 id)
{
    // Spaces go and case is folded, so a stored "TXT " reads as "txt".
    return !hidden(id) && m_tables.seekNr(id)
               ? fieldText(m_tables.nr()->value(F::gs)).remove(QLatin1Char(' ')).toLower()
               : QString();
}

qint32 ctreebook::sizeByidNR(qint32 id)
{
    if (hidden(id))
        return 0;
    if (bookISAMedia(id))
        return m_media.fileSize(id);
    return m_tables.seekNr(id) ? m_tables.nr()->value(F::size).toInt() : 0;
}

qint32 ctreebook::sizeByid(qint32 id)
{
    if (hidden(id) || !m_tables.seekTree(id))
        return 0;
    // One seek serves both tests: attributes and folder flag come from the same row. A folder
    // answers with its own tree row's size; other entries go on to the content row.
    const qint32 attr = m_tables.tree()->value(F::attr).toInt();
    if (attr & 0x400)
        return m_media.fileSize(id);
    if (m_tables.tree()->value(F::path).toBool())
        return m_tables.tree()->value(F::size).toInt();
    return sizeByidNR(id);
}

qint32 ctreebook::crcByid(qint32 id)
{
    return !hidden(id) && m_tables.seekNr(id) ? m_tables.nr()->value(F::crc).toInt() : 0;
}

bool ctreebook::pathByid(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) && m_tables.tree()->value(F::path).toBool();
}

qint32 ctreebook::attrByid(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) ? m_tables.tree()->value(F::attr).toInt() : 0;
}

bool ctreebook::bookISAMedia(qint32 id)
{
    return (attrByid(id) & 0x400) != 0;
}

bool ctreebook::ispath(qint32 id)
{
    return pathByid(id);
}

// Builds the folder path from the nearest parent upwards, and the titles are not reversed: an
// entry in B, itself in A below record 1, gives "B/A/" followed by the title of record 1.
QString ctreebook::lxnameByid(qint32 id)
{
    qint32 p = pidByID(id);
    if (p <= 0)
        return QString();
    // Every folder once: a parent chain that loops ends the walk with the empty text, as the other walks do.
    QStringList titles;
    QSet<qint32> seen;
    while (p >= 2) {
        if (seen.contains(p)) {
            setMSG(QStringLiteral("父类关系出现循环"));
            return QString();
        }
        seen.insert(p);
        // A parent that has no record ends the walk with p still 2 or more, so the titles gathered
        // so far are returned without that of record 1.
        if (!m_tables.seekTree(p))
            break;
        titles.append(fieldText(m_tables.tree()->value(F::bt)));
        p = m_tables.tree()->value(F::pid).toInt();
    }
    if (p == 1)
        titles.append(m_tables.title(1));
    return titles.join(QLatin1Char('/'));
}

bool ctreebook::setLibraryType(qint32 tp)
{
    return setTabProperty(m_tables.treeTab(), F::bookType, tp);
}

bool ctreebook::isTestPaperLibrary(qint32 flag)
{
    return getTabProperty(m_tables.treeTab(), F::bookType) == (flag == 0 ? 8192 : flag);
}

bool ctreebook::isTestPaperLibrary2()
{
    return getTabProperty(m_tables.treeTab(), F::bookType) == -32768;
}

bool ctreebook::isDictionaryLibrary()
{
    return getTabProperty(m_tables.treeTab(), F::bookType) == 16384;
}

bool ctreebook::attrExist(qint32 id, qint32 atr)
{
    // One common bit is enough: with attributes 0x20, asking for 0x30 answers true.
    return (attrByid(id) & atr) != 0;
}

void ctreebook::selected(qint32 id, bool ft)
{
    // -65537 is ~0x10000; being negative, it makes changeAttr mask the old bits, so only 0x10000
    // is cleared.
    changeAttr(id, ft ? 0x10000 : -65537);
}

bool ctreebook::clearAttrByID(qint32 id, qint32 a)
{
    if (closed(id, QStringLiteral("clearAttrByID")) || !m_tables.seekTree(id))
        return false;
    const qint32 old = m_tables.tree()->value(F::attr).toInt();
    // False also when none of the bits was set, and then nothing is written.
    if ((old & a) == 0)
        return false;
    return setCurrentField(m_tables.tree(), F::attr, old & ~a);
}

namespace {
enum class BitOp { Or, Xor, Change };
}

static qint32 applyBits(qint32 old, qint32 ar, BitOp op)
{
    switch (op) {
        case BitOp::Or:
            return old | ar;
        case BitOp::Xor:
            return old ^ ar;
        case BitOp::Change:
            // The sign picks the operation: 0x20 with 0x10000 gives 0x10020, and 0x10020 with
            // -65537 gives 0x20 again.
            return ar < 0 ? (old & ar) : (old | ar);
    }
    return old;
}

// The attributes are read back after the write; a result of 0 means either failure or a record
// left with no bits. The method's name is also passed as text to closed.
#define CTREEBOOK_BITS(name, op)                                                                           \
    qint32 ctreebook::name(qint32 id, qint32 ar)                                                           \
    {                                                                                                      \
        if (closed(id, QStringLiteral(#name)) || !m_tables.seekTree(id))                                   \
            return 0;                                                                                      \
        const qint32 v = applyBits(m_tables.tree()->value(F::attr).toInt(), ar, op);                       \
        return setCurrentField(m_tables.tree(), F::attr, v) ? m_tables.tree()->value(F::attr).toInt() : 0; \
    }
CTREEBOOK_BITS(addAttr, BitOp::Or)
CTREEBOOK_BITS(removeAttr, BitOp::Xor)
CTREEBOOK_BITS(changeAttr, BitOp::Change)
#undef CTREEBOOK_BITS

bool ctreebook::changeBT(qint32 id, QString& bt)
{
    // The caller's string receives the cleaned title even when the change is then refused; the cut
    // to the title size applies only to what is stored.
    bt = cleanFileTitle(bt);
    if (closed(id, QStringLiteral("changeBT")) || !m_tables.seekTree(id))
        return false;
    return setCurrentField(m_tables.tree(), F::bt, bt.left(m_tables.titleSize()));
}

bool ctreebook::changeBT(qint32 id, const QString& bt)
{
    QString t = bt;
    return changeBT(id, t);
}

bool ctreebook::changeSize(qint32 id, qint32 Size)
{
    if (closed(id, QStringLiteral("changeSize")) || !m_tables.seekTree(id))
        return false;
    return setCurrentField(m_tables.tree(), F::size, Size);
}

bool ctreebook::changeGS(qint32 id, const QString& gs)
{
    if (closed(id, QStringLiteral("changeGS")) || m_tables.isFolder(id) || !m_tables.seekNr(id))
        return false;
    // At most six characters are stored: " Markdown" becomes "markdo".
    return setCurrentField(m_tables.nr(), F::gs, gs.trimmed().toLower().left(6));
}

qint32 ctreebook::changeToSubPath(qint32 id, const QString& subpath)
{
    if (closed(id, QStringLiteral("changeToSubPath")))
        return 0;
    qint32 found = findPidPath(id, subpath);
    // insertPathBT takes the title first and the parent second, the reverse of findPidPath;
    // attribute 0 has it use 16.
    return found ? found : insertPathBT(subpath, id, 0);
}
