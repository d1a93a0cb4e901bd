// Entry content: reading it decoded with its facts, writing new content into an existing row, looking up
// children by title, the record buffer that carries rows into another library, and re-encoding a library.
#include <QCoreApplication>

#include "common/TextCodec.h"
#include "library/Modcrc32.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

namespace {
QString fieldText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}
}  // namespace

qint32 ctreebook::getNRfull(qint32 id, QByteArray& b, QString& gs, bool& readed, QDateTime& dt, qint32& pid,
                            qint32& crc)
{
    qint32 result = -1;
    if (!m_openOK)
        return result;
    if (seekNr(id)) {
        result = m_nrRS->value(F::size).toInt();
        gs = fieldText(m_nrRS->value(F::gs));
        crc = m_nrRS->value(F::crc).toInt();
        if (result > 0) {
            b = m_nrRS->value(F::nr).toByteArray();
            decodeData(b, result, m_nrRS->value(F::zed).toBool());
        }
    }
    if (seekTree(id)) {
        pid = m_treeRS->value(F::pid).toInt();
        dt = m_treeRS->value(F::dt).toDateTime();
        readed = m_treeRS->value(F::readed).toBool();
    }
    return result;
}

qint32 ctreebook::getNR(qint32 id, QByteArray& b)
{
    if (!seekNr(id))
        return 0;
    const qint32 n = m_nrRS->value(F::size).toInt();
    b = m_nrRS->value(F::nr).toByteArray();
    if (!b.isEmpty())
        decodeData(b, n, m_nrRS->value(F::zed).toBool());
    return n;
}

QByteArray ctreebook::nrByid(qint32 id)
{
    QByteArray b;
    getNR(id, b);
    return b;
}

bool ctreebook::updateTxtNR(qint32 id, const QByteArray& b, qint32 n)
{
    if (!m_openOK || n <= 0 || n > b.size() || !m_db)
        return false;
    if (!seekNr(id))
        return false;
    QByteArray enc = b.left(n);
    const qint32 crc = getCRC32(enc);
    bool zed = m_nrRS->value(F::zed).toBool();
    encodeData(enc, n, zed);
    // Content row and the tree record's size together.
    coffrel::dao::Transaction tx(m_db.get());
    if (!tx.ok() || !seekNr(id))
        return false;
    if (!m_nrRS->edit() || !m_nrRS->setValue(F::crc, crc) ||
        !m_nrRS->setValue(F::size, n) || !m_nrRS->setValue(F::zed, zed) ||
        !m_nrRS->setValue(F::nr, enc) || !m_nrRS->update()) {
        m_nrRS->cancelUpdate();
        return false;
    }
    if (seekTree(id) && !m_treeRS->value(F::path).toBool()) {
        if (!m_treeRS->edit() || !m_treeRS->setValue(F::size, n) || !m_treeRS->update()) {
            m_treeRS->cancelUpdate();
            return false;
        }
    }
    return tx.commit();
}

qint32 ctreebook::getLinkNR(qint32 id, QByteArray& b)
{
    const QString gs = gsByid(id);
    if (gs != QLatin1String("link") && gs != QLatin1String("lnk"))
        return 0;
    QByteArray c;
    if (getNR(id, c) == 0)
        return 0;
    QString target = coffrel::fromGB(c);
    const qsizetype nul = target.indexOf(QChar(0));
    if (nul >= 0)
        target.truncate(nul);
    return loadLinkedFile(target.trimmed(), b);
}

// ---- Look-ups by parent and title -------------------------------------------------------------------------

namespace {
enum class Find { AnyLater, Entry, Either, Folder };
}

static qint32 findChildRow(ctreebook::Recordset* rs, qint32 pid, const QString& bt, const QString& gs, int kind,
                           const std::function<QString(qint32)>& gsOf)
{
    if (!rs || !rs->setIndex(F::byParent))
        return 0;
    if (!rs->seek(QStringLiteral(">="), QVariantList{pid}) || rs->noMatch())
        return 0;
    const Find k = Find(kind);
    while (!rs->eof()) {
        const qint32 p = rs->value(F::pid).toInt();
        if (k == Find::AnyLater ? p < pid : p != pid)
            break;
        const QVariant t = rs->value(F::bt);
        if (!t.isNull() && t.toString() == bt) {
            const bool isPath = rs->value(F::path).toBool();
            const qint32 id = rs->value(F::id).toInt();
            bool ok = false;
            switch (k) {
                case Find::AnyLater:
                    ok = true;
                    break;
                case Find::Folder:
                    ok = isPath;
                    break;
                case Find::Entry:
                    ok = !isPath && (gs.isEmpty() || gsOf(id) == gs);
                    break;
                case Find::Either:
                    ok = isPath || gs.isEmpty() || gsOf(id) == gs;
                    break;
            }
            if (ok)
                return id;
        }
        if (!rs->moveNext())
            break;
    }
    return 0;
}

qint32 ctreebook::findbtlx2(qint32 pid, const QString& bt)
{
    if (!m_openOK)
        return 0;
    return findChildRow(m_treeRS.get(), pid, bt, QString(), int(Find::AnyLater), nullptr);
}

qint32 ctreebook::findNrBT(qint32 pid, const QString& bt, const QString& gs)
{
    if (!m_openOK)
        return 0;
    return findChildRow(m_treeRS.get(), pid, bt, gs, int(Find::Entry), [this](qint32 id) { return gsByid(id); });
}

qint32 ctreebook::findPidBT(qint32 pid, const QString& bt, const QString& gs)
{
    if (!m_openOK)
        return 0;
    return findChildRow(m_treeRS.get(), pid, bt, gs, int(Find::Either), [this](qint32 id) { return gsByid(id); });
}

qint32 ctreebook::findPidPath(qint32 pid, const QString& bt)
{
    if (!m_openOK)
        return 0;
    return findChildRow(m_treeRS.get(), pid, bt, QString(), int(Find::Folder), nullptr);
}

qint32 ctreebook::getSize(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::size).toInt() : 0;
}

// ---- The current content row -------------------------------------------------------------------------------

qint32 ctreebook::getCurrNR(QByteArray& b)
{
    if (!m_openOK || !m_nrRS || !m_nrRS->hasCurrent())
        return 0;
    const qint32 n = m_nrRS->value(F::size).toInt();
    b = m_nrRS->value(F::nr).toByteArray();
    if (!b.isEmpty())
        decodeData(b, n, m_nrRS->value(F::zed).toBool());
    return n;
}

QString ctreebook::getCurr格式()
{
    if (!m_openOK || !m_nrRS || !m_nrRS->hasCurrent())
        return QString();
    return fieldText(m_nrRS->value(F::gs));
}

qint32 ctreebook::getCurrCRC()
{
    if (!m_openOK || !m_nrRS || !m_nrRS->hasCurrent())
        return 0;
    return m_nrRS->value(F::crc).toInt();
}

qint32 ctreebook::getCurr长度()
{
    if (!m_openOK || !m_nrRS || !m_nrRS->hasCurrent())
        return 0;
    return m_nrRS->value(F::size).toInt();
}

// ---- The record buffer -------------------------------------------------------------------------------------

bool ctreebook::getCurrRec()
{
    if (!m_openOK || !m_treeRS)
        return false;
    if (!m_treeRS->hasCurrent())
        return true;
    // A Null text field reads as the empty text (a folder's password row has no format).
    if (!m_treeRS->hasField(F::bt))
        return false;
    const QVariant bt = m_treeRS->value(F::bt);
    m_treeBuf.id = m_treeRS->value(F::id).toInt();
    m_treeBuf.bt = bt.isNull() ? QString() : bt.toString();
    m_treeBuf.attr = m_treeRS->value(F::attr).toInt();
    m_treeBuf.dt = m_treeRS->value(F::dt).toDateTime();
    m_treeBuf.path = m_treeRS->value(F::path).toBool();
    m_treeBuf.pid = m_treeRS->value(F::pid).toInt();
    m_treeBuf.readed = m_treeRS->value(F::readed).toBool();
    m_treeBuf.size = m_treeRS->value(F::size).toInt();
    return true;
}

bool ctreebook::getCurrRec2()
{
    if (!m_openOK || !m_nrRS)
        return false;
    m_nrBuf.encodeType = getEncodeType();
    if (!m_nrRS->hasCurrent())
        return true;
    if (!m_nrRS->hasField(F::gs))
        return false;
    const QVariant gs = m_nrRS->value(F::gs);
    m_nrBuf.id = m_nrRS->value(F::id).toInt();
    m_nrBuf.crc = m_nrRS->value(F::crc).toInt();
    m_nrBuf.gs = gs.isNull() ? QString() : gs.toString();
    m_nrBuf.size = m_nrRS->value(F::size).toInt();
    m_nrBuf.zed = m_nrRS->value(F::zed).toBool();
    m_nrBuf.nr = m_nrRS->value(F::nr).toByteArray();
    return true;
}

bool ctreebook::getRec(qint32 pid, const QString& bt, const QString& gs)
{
    return m_openOK && findPidBT(pid, bt, gs) != 0 && getCurrRec();
}

bool ctreebook::getRecByID(qint32 id)
{
    return seekTree(id) && getCurrRec();
}

bool ctreebook::getRecByID2(qint32 id)
{
    return seekNr(id) && getCurrRec2();
}

bool ctreebook::saveRec(Recordset* rs)
{
    if (!rs || !rs->setIndex(F::primaryKey))
        return false;
    if (m_treeBuf.id != 0) {
        if (!rs->seek(QStringLiteral("="), m_treeBuf.id))
            return false;
        if (rs->noMatch()) {
            if (!rs->addNew() || !rs->setValue(F::id, m_treeBuf.id))
                return false;
        } else if (!rs->edit()) {
            return false;
        }
    } else {
        if (!rs->moveLast() || !rs->hasCurrent())
            return false;
        const qint32 top = rs->value(F::id).toInt();
        if (top >= 0x7FFFFFFF || !rs->addNew() || !rs->setValue(F::id, top + 1))
            return false;
        m_treeBuf.id = top + 1;
    }
    bool ok =
        rs->setValue(F::bt, m_treeBuf.bt) && rs->setValue(F::attr, m_treeBuf.attr) &&
        rs->setValue(F::readed, m_treeBuf.readed) &&
        rs->setValue(F::dt, m_treeBuf.dt.isValid() ? QVariant(m_treeBuf.dt) : QVariant()) &&
        rs->setValue(F::path, m_treeBuf.path) && rs->setValue(F::pid, m_treeBuf.pid) &&
        rs->setValue(F::size, m_treeBuf.size) && rs->update();
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

bool ctreebook::saveRec2(Recordset* rs, qint32 entype)
{
    if (!rs || !rs->setIndex(F::primaryKey) || !rs->seek(QStringLiteral("="), m_nrBuf.id))
        return false;
    QByteArray bytes = m_nrBuf.nr;
    bool zed = m_nrBuf.zed;
    if (entype != -1 && entype != m_nrBuf.encodeType && m_nrBuf.size > 0) {
        if (!decodeData(bytes, m_nrBuf.size, zed, m_nrBuf.encodeType))
            return false;
        bytes.truncate(m_nrBuf.size);
        if (!encodeData(bytes, m_nrBuf.size, zed, entype))
            return false;
    }
    if (rs->noMatch()) {
        if (!rs->addNew() || !rs->setValue(F::id, m_nrBuf.id))
            return false;
    } else if (!rs->edit()) {
        return false;
    }
    bool ok = rs->setValue(F::crc, m_nrBuf.crc) && rs->setValue(F::size, m_nrBuf.size) &&
              rs->setValue(F::gs, m_nrBuf.gs) && rs->setValue(F::nr, bytes) &&
              rs->setValue(F::zed, zed) && rs->update();
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

bool ctreebook::saveAllRecToRS(Recordset* rs, QIODevice* fd)
{
    if (!m_openOK || !m_treeRS || !m_treeRS->setIndex(F::primaryKey) || !m_treeRS->moveFirst() ||
        !m_treeRS->hasCurrent())
        return false;
    while (m_treeRS->hasCurrent()) {
        raiseShowMsg(QStringLiteral("正在保存主表: ") + fieldText(m_treeRS->value(F::bt)));
        if (fd)
            fd->write(QByteArray("   ") + QByteArray::number(m_treeRS->value(F::id).toInt()) + "\r\n");
        if (!getCurrRec())
            return false;  // a row that cannot be read is a failed copy
        const qint64 here = m_treeRS->bookmark();
        if (!saveRec(rs))
            return false;
        if (rs == m_treeRS.get() || !m_treeRS->setBookmark(here) || !m_treeRS->moveNext())
            break;
        QCoreApplication::processEvents();
    }
    return true;
}

bool ctreebook::saveAllRecToRS2(Recordset* rs, QIODevice* fd)
{
    if (!m_openOK || !m_nrRS || !m_nrRS->setIndex(F::primaryKey) || !m_nrRS->moveFirst() ||
        !m_nrRS->hasCurrent())
        return false;
    while (m_nrRS->hasCurrent()) {
        const qint32 id = m_nrRS->value(F::id).toInt();
        const qint64 here = m_nrRS->bookmark();
        raiseShowMsg(QStringLiteral("正在保存数据表: ") + BTByID(id));
        if (fd)
            fd->write(QByteArray("    ") + QByteArray::number(id) + "\r\n");
        if (!m_nrRS->setBookmark(here) || !getCurrRec2())
            return false;  // a row that cannot be read is a failed copy
        const bool ok = saveRec2(rs, -1);
        m_nrBuf.nr.clear();
        if (!ok)
            return false;
        if (rs == m_nrRS.get() || !m_nrRS->setBookmark(here) || !m_nrRS->moveNext())
            break;
        QCoreApplication::processEvents();
    }
    return true;
}

// ---- Re-encoding a whole library ---------------------------------------------------------------------------

bool ctreebook::changeALLEnCodeType(qint32 entype)
{
    if (!m_openOK || !m_db || !m_nrRS)
        return false;
    const qint32 cur = getEncodeType();
    if (cur == entype) {
        raiseShowMsg(QStringLiteral("新编码与原编码相同，不需要修改。"));
        return false;
    }
    if (entype < 0 || entype > 4) {
        raiseShowMsg(QStringLiteral("修改编码出错：") + QStringLiteral("无效的编码类型 ") + QString::number(entype));
        return false;
    }
    // Collect first: the walk rewrites rows of the table it reads.
    QList<qint32> ids;
    {
        auto q = m_db->openQuery(QStringLiteral("SELECT id FROM \"%1\" ORDER BY id").arg(m_nrRS->name()));
        if (!q) {
            raiseShowMsg(QStringLiteral("修改编码出错：") + m_db->lastError());
            return false;
        }
        while (q->next())
            ids.append(q->value(0).toInt());
    }
    coffrel::dao::Transaction tx(m_db.get());
    if (!tx.ok()) {
        raiseShowMsg(QStringLiteral("修改编码出错：") + m_db->lastError());
        return false;
    }
    for (qint32 id : ids) {
        raiseShowMsg(QStringLiteral("正在修改...") + BTByID(id));
        // A folder's row holds its password, stored without the content encoding: it keeps its bytes.
        if (pathByid(id))
            continue;
        if (!seekNr(id)) {
            raiseShowMsg(QStringLiteral("修改编码出错：") + m_nrRS->lastError());
            return false;
        }
        const qint32 n = m_nrRS->value(F::size).toInt();
        if (n <= 0)
            continue;  // nothing stored
        bool zed = m_nrRS->value(F::zed).toBool();
        const qint32 crc = m_nrRS->value(F::crc).toInt();
        QByteArray b = m_nrRS->value(F::nr).toByteArray();
        if (!decodeDataChecked(b, n, zed, crc, cur)) {
            raiseShowMsg(QStringLiteral("修改编码出错：") + QStringLiteral("记录 %1 的内容无法解码").arg(id));
            return false;
        }
        encodeData(b, n, zed, entype);
        if (!m_nrRS->edit() || !m_nrRS->setValue(F::nr, b) ||
            !m_nrRS->setValue(F::zed, zed) || !m_nrRS->update()) {
            m_nrRS->cancelUpdate();
            raiseShowMsg(QStringLiteral("修改编码出错：") + m_nrRS->lastError());
            return false;
        }
    }
    if (!setEncodeType(entype) || !tx.commit()) {
        raiseShowMsg(QStringLiteral("修改编码出错：") + m_db->lastError());
        return false;
    }
    raiseShowMsg(QStringLiteral("修改编码完成。"));
    return true;
}
