// Media files kept outside the library: importing them (their head moves into the library and is replaced
// on disk by a lock block), their file-table row, and restoring them.
#include <QFile>
#include <QFileInfo>

#include "common/clsFilePath.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

qint32 ctreebook::mediaEntryOfFile(const QString& FName)
{
    if (!m_openOK || !m_fileOK || !m_fileRS || !m_db || FName.isEmpty())
        return 0;
    const QString abs = QFileInfo(FName).absoluteFilePath();
    auto q = m_db->openQuery(QStringLiteral("SELECT f.id FROM \"%1\" f JOIN \"%2\" t ON t.id = f.id "
                                            "WHERE (f.fileName = ?1 OR f.fileName = ?2) AND (t.attr & 1024) <> 0")
                                 .arg(m_fileRS->name(), m_treeRS->name()),
                             {abs, FName});
    if (!q || !q->next())
        return 0;
    return q->value(0).toInt();
}

QString ctreebook::mediaFileName(qint32 id)
{
    if (!seekFile(id))
        return QString();
    const QVariant v = m_fileRS->value(F::fileName);
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString ctreebook::checkedMediaPath(qint32 id, qint64* size)
{
    if (id == 0 || !seekTree(id) || (m_treeRS->value(F::attr).toInt() & 0x400) == 0 ||
        m_treeRS->value(F::path).toBool())
        return QString();
    if (!seekFile(id))
        return QString();
    const QString path = m_fileRS->value(F::fileName).toString().trimmed();
    const qint64 recorded = m_fileRS->value(F::size).toLongLong();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isFile())
        return QString();
    // Another file now at that path is left alone.
    if (recorded > 0 && fi.size() != recorded)
        return QString();
    if (size)
        *size = fi.size();
    return path;
}

bool ctreebook::writeMediaHead(qint32 id, QString* pathOut)
{
    qint64 fsize = 0;
    const QString path = checkedMediaPath(id, &fsize);
    if (path.isEmpty())
        return false;
    QByteArray head;
    const qint32 n = getNR(id, head);
    if (n <= 0 || head.size() != n || n > fsize)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const bool ok = f.seek(0) && f.write(head) == n && f.flush();
    f.close();
    if (ok && pathOut)
        *pathOut = path;
    return ok;
}

qint32 ctreebook::saveAMediaFileName(qint32 id, const QString& bt, const QString& FName)
{
    if (id == 0 || !m_openOK || !m_fileOK || !m_fileRS)
        return 0;
    if (!m_fileRS->setIndex(F::primaryKey) || !m_fileRS->seek(QStringLiteral("="), id))
        return 0;
    bool ok =
        m_fileRS->noMatch() ? m_fileRS->addNew() && m_fileRS->setValue(F::id, id) : m_fileRS->edit();
    if (ok && !bt.isEmpty())
        ok = m_fileRS->setValue(F::bt, bt.left(40));
    if (ok && !FName.isEmpty()) {
        clsFilePath* f = fp();
        const QFileInfo fi(FName);
        const QString coded =
            f->Encode(f->getFileTitleName(FName, false)) + QLatin1Char('.') + f->getFileExtName(FName);
        ok = m_fileRS->setValue(F::fileName, fi.absoluteFilePath()) &&
             m_fileRS->setValue(F::codedFileName, coded) &&
             m_fileRS->setValue(F::size, qint32(qMin<qint64>(fi.size(), 0x7FFFFFFF)));
    }
    ok = ok && m_fileRS->update();
    if (!ok)
        m_fileRS->cancelUpdate();
    return ok ? 1 : 0;
}

qint32 ctreebook::insertAMediaFile(qint32 pid, const QString& FName, const QString& bta)
{
    if (!m_openOK || !m_db)
        return 0;
    // A file this library keeps locked: its head on disk is the lock block.
    if (mediaEntryOfFile(FName) != 0)
        return 0;
    clsFilePath* f = fp();
    const QFileInfo fi(FName);
    if (!fi.isFile())
        return 0;
    const QString gs = f->getFileExtName(FName).toLower();
    QByteArray head;
    const qint64 n64 = f->loadBinFileSegment(FName, head, 1, 4096);
    if (n64 < 2)
        return 0;
    qint32 n = qint32(n64);
    const QString title = bta.isEmpty() ? f->getFileTitleName(FName, false) : bta;
    qint32 id = 0;
    {
        coffrel::dao::Transaction tx(m_db.get());
        if (!tx.ok())
            return 0;
        id = insertOrUpdateBin(pid, title, head, n, gs, 0x420);
        if (id == 0 || saveAMediaFileName(id, title, FName) == 0 || !tx.commit())
            return 0;
    }
    // The rows are safely stored before the head on disk is overwritten.
    return encodeAmediaFile(id) ? id : 0;
}

qint32 ctreebook::insertAMediaDir(qint32 pid, const QString& path)
{
    if (pid == 0 || !m_openOK)
        return 0;
    clsFilePath* f = fp();
    const QString dir = f->justPath(path);
    if (path.isEmpty() || dir.isEmpty()) {
        raiseShowMsg(QStringLiteral("请选择目录."));
        return 0;
    }
    QStringList files;
    const qint32 nf = f->getAllFnameInPath(dir, QStringLiteral("*"), files, true);
    if (nf <= 0)
        return 0;
    f->sortfnamesByStr(files, nf);
    const qint32 folder = insertPathBT(f->GetFileName(dir), pid, 0);
    if (folder == 0 || addAttr(folder, 0x400) == 0)
        return 0;
    qint32 count = 0;
    for (qint32 i = 1; i <= nf && i < files.size(); ++i) {
        raiseShowMsg(QStringLiteral("正在导入文件<") + files.at(i) + QStringLiteral(">......"));
        if (insertAMediaFile(folder, files.at(i), QString()) != 0)
            ++count;
        if (!m_openOK)
            return count;
    }
    QStringList subs;
    const qint32 ns = f->getAllPathInPath(dir, subs, true);
    for (qint32 i = 1; i <= ns && i < subs.size(); ++i)
        count += insertAMediaDir(folder, f->justPath(subs.at(i)));
    return count;
}

QString ctreebook::restoreAMedia(qint32 id, bool noAgain)
{
    relockQueuedMedia();
    QString path;
    if (!writeMediaHead(id, &path))
        return QString();
    if (!noAgain)
        queueMediaRelock(id);
    return path;
}
