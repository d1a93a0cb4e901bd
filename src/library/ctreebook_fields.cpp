// Single fields of one record by id, the library's kind, and the attribute bits, title, size and format of
// one node changed in place.
#include <QFileInfo>

#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

namespace {
QString fieldText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}
}  // namespace

bool ctreebook::readedByID(qint32 id)
{
    return seekTree(id) && m_treeRS->value(F::readed).toBool();
}

QString ctreebook::BTByID(qint32 id)
{
    return seekTree(id) ? fieldText(m_treeRS->value(F::bt)) : QString();
}

qint32 ctreebook::pidByID(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::pid).toInt() : 0;
}

QDateTime ctreebook::dateByid(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::dt).toDateTime() : QDateTime();
}

QString ctreebook::gsByid(qint32 id)
{
    return seekNr(id) ? fieldText(m_nrRS->value(F::gs)).remove(QLatin1Char(' ')).toLower() : QString();
}

qint32 ctreebook::mediaFileSize(qint32 id)
{
    if (!seekFile(id))
        return 0;
    qint32 sz = m_fileRS->value(F::size).toInt();
    if (sz != 0)
        return sz;
    QFileInfo fi(fieldText(m_fileRS->value(F::fileName)));
    if (!fi.exists() || !fi.isFile())
        return 0;
    sz = qint32(qMin<qint64>(fi.size(), 0x7FFFFFFF));
    if (m_fileRS->edit() && m_fileRS->setValue(F::size, sz))
        m_fileRS->update();
    else
        m_fileRS->cancelUpdate();
    return sz;
}

qint32 ctreebook::sizeByidNR(qint32 id)
{
    if (bookISAMedia(id))
        return mediaFileSize(id);
    return seekNr(id) ? m_nrRS->value(F::size).toInt() : 0;
}

qint32 ctreebook::sizeByid(qint32 id)
{
    if (!seekTree(id))
        return 0;
    const qint32 attr = m_treeRS->value(F::attr).toInt();
    if (attr & 0x400)
        return mediaFileSize(id);
    if (m_treeRS->value(F::path).toBool())
        return m_treeRS->value(F::size).toInt();
    return sizeByidNR(id);
}

qint32 ctreebook::crcByid(qint32 id)
{
    return seekNr(id) ? m_nrRS->value(F::crc).toInt() : 0;
}

bool ctreebook::pathByid(qint32 id)
{
    return seekTree(id) && m_treeRS->value(F::path).toBool();
}

qint32 ctreebook::attrByid(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::attr).toInt() : 0;
}

bool ctreebook::bookISAMedia(qint32 id)
{
    return (attrByid(id) & 0x400) != 0;
}

bool ctreebook::ispath(qint32 id)
{
    return pathByid(id);
}

QString ctreebook::lxnameByid(qint32 id)
{
    qint32 p = pidByID(id);
    if (p <= 0)
        return QString();
    QString s;
    int guard = 0;
    while (p >= 2 && guard++ < 100000) {
        if (!seekTree(p))
            break;
        s += fieldText(m_treeRS->value(F::bt)) + QLatin1Char('/');
        p = m_treeRS->value(F::pid).toInt();
    }
    if (p == 1)
        return s + BTByID(1);
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

qint32 ctreebook::readTabIntProperty(const QString& tab, const QString& name)
{
    return getTabProperty(tab, name);
}

bool ctreebook::setLibraryType(qint32 tp)
{
    return setTabProperty(m_treeTab, F::bookType, tp);
}

bool ctreebook::isTestPaperLibrary(qint32 flag)
{
    return readTabIntProperty(m_treeTab, F::bookType) == (flag == 0 ? 8192 : flag);
}

bool ctreebook::isTestPaperLibrary2()
{
    return readTabIntProperty(m_treeTab, F::bookType) == -32768;
}

bool ctreebook::isDictionaryLibrary()
{
    return readTabIntProperty(m_treeTab, F::bookType) == 16384;
}

bool ctreebook::attrExist(qint32 id, qint32 atr)
{
    return (attrByid(id) & atr) != 0;
}

void ctreebook::selected(qint32 id, bool ft)
{
    changeAttr(id, ft ? 0x10000 : -65537);
}

bool ctreebook::clearAttrByID(qint32 id, qint32 a)
{
    if (!seekTree(id))
        return false;
    const qint32 old = m_treeRS->value(F::attr).toInt();
    if ((old & a) == 0)
        return false;
    if (!m_treeRS->edit() || !m_treeRS->setValue(F::attr, old & ~a) || !m_treeRS->update()) {
        m_treeRS->cancelUpdate();
        return false;
    }
    return true;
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
            return ar < 0 ? (old & ar) : (old | ar);
    }
    return old;
}

#define CTREEBOOK_BITS(name, op)                                                                          \
    qint32 ctreebook::name(qint32 id, qint32 ar)                                                          \
    {                                                                                                     \
        if (!seekTree(id))                                                                                \
            return 0;                                                                                     \
        const qint32 v = applyBits(m_treeRS->value(F::attr).toInt(), ar, op);              \
        if (!m_treeRS->edit() || !m_treeRS->setValue(F::attr, v) || !m_treeRS->update()) { \
            m_treeRS->cancelUpdate();                                                                     \
            return 0;                                                                                     \
        }                                                                                                 \
        return m_treeRS->value(F::attr).toInt();                                           \
    }
CTREEBOOK_BITS(addAttr, BitOp::Or)
CTREEBOOK_BITS(removeAttr, BitOp::Xor)
CTREEBOOK_BITS(changeAttr, BitOp::Change)
#undef CTREEBOOK_BITS

bool ctreebook::changeBT(qint32 id, QString& bt)
{
    bt = cleanFileTitle(bt);
    if (!seekTree(id))
        return false;
    if (!m_treeRS->edit() || !m_treeRS->setValue(F::bt, bt.left(m_titleSize)) || !m_treeRS->update()) {
        m_treeRS->cancelUpdate();
        return false;
    }
    return true;
}

bool ctreebook::changeSize(qint32 id, qint32 Size)
{
    if (!seekTree(id))
        return false;
    if (!m_treeRS->edit() || !m_treeRS->setValue(F::size, Size) || !m_treeRS->update()) {
        m_treeRS->cancelUpdate();
        return false;
    }
    return true;
}

bool ctreebook::changeGS(qint32 id, const QString& gs)
{
    if (!seekNr(id))
        return false;
    if (!m_nrRS->edit() || !m_nrRS->setValue(F::gs, gs.trimmed().toLower().left(6)) ||
        !m_nrRS->update()) {
        m_nrRS->cancelUpdate();
        return false;
    }
    return true;
}

qint32 ctreebook::changeToSubPath(qint32 id, const QString& subpath)
{
    qint32 found = findPidPath(id, subpath);
    return found ? found : insertPathBT(subpath, id, 0);
}
