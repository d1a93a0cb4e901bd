// Media files kept outside the library: importing them (their head moves into the library and is replaced
// on disk by a lock block), their file-table row, and restoring them.
#include <QFile>
#include <QFileInfo>

#include "common/clsFilePath.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

qint32 ctreebook::saveAMediaFileName(qint32 id, const QString& bt, const QString& FName)
{
    if (id == 0 || !m_tables.isOpen() || !m_tables.fileOK() || !m_tables.file() ||
        closed(id, QStringLiteral("saveAMediaFileName")))
        return 0;
    if (!m_tables.file()->setIndex(F::primaryKey) || !m_tables.file()->seek(QStringLiteral("="), id))
        return 0;
    bool ok = m_tables.file()->noMatch() ? m_tables.file()->addNew() && m_tables.file()->setValue(F::id, id)
                                         : m_tables.file()->edit();
    if (ok && !bt.isEmpty())
        ok = m_tables.file()->setValue(F::bt, bt.left(40));
    if (ok && !FName.isEmpty()) {
        clsFilePath* f = fp();
        const QFileInfo fi(FName);
        const QString coded =
            f->Encode(f->getFileTitleName(FName, false)) + QLatin1Char('.') + f->getFileExtName(FName);
        ok = m_tables.file()->setValue(F::fileName, fi.absoluteFilePath()) &&
             m_tables.file()->setValue(F::codedFileName, coded) &&
             m_tables.file()->setValue(F::size, qint32(qMin<qint64>(fi.size(), 0x7FFFFFFF)));
    }
    ok = ok && m_tables.file()->update();
    if (!ok)
        m_tables.file()->cancelUpdate();
    return ok ? 1 : 0;
}

qint32 ctreebook::insertAMediaFile(qint32 pid, const QString& FName, const QString& bta)
{
    if (!m_tables.isOpen() || !m_tables.db() || closed(pid, QStringLiteral("insertAMediaFile")))
        return 0;
    // A file kept locked (by this library or another import of this user): its head on disk is a lock block.
    if (m_media.entryOfFile(FName) != 0 || MediaLock::isLockedFile(FName))
        return fail(QStringLiteral("导入 "), QStringLiteral("媒体文件已被锁定: ") + FName);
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
        coffrel::dao::Transaction tx(m_tables.db());
        if (!tx.ok())
            return 0;
        id = insertOrUpdateBin(pid, title, head, n, gs, 0x420);
        if (id == 0 || saveAMediaFileName(id, title, FName) == 0 || !tx.commit())
            return 0;
    }
    // The rows are safely stored before the head on disk is overwritten.
    QString why;
    if (!m_media.lockImported(id, FName, &why))
        return why.isEmpty() ? 0 : fail(QStringLiteral("导入 "), why);
    return id;
}

qint32 ctreebook::insertAMediaDir(qint32 pid, const QString& path)
{
    if (pid == 0 || !m_tables.isOpen() || closed(pid, QStringLiteral("insertAMediaDir")))
        return 0;
    clsFilePath* f = fp();
    const QString dir = f->justPath(path);
    if (path.isEmpty() || dir.isEmpty()) {
        return fail(QString(), QStringLiteral("请选择目录."));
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
        // A link is never locked: the lock block would go into whatever file it points to.
        if (QFileInfo(files.at(i)).isSymLink())
            fail(QStringLiteral("导入文件失败: "), files.at(i));
        else if (insertAMediaFile(folder, files.at(i), QString()) != 0)
            ++count;
        else
            fail(QStringLiteral("导入文件失败: "), files.at(i));
        if (!m_tables.isOpen())
            return count;
    }
    // Links to folders are not followed: they lead out of the tree or round in a circle.
    QStringList subs;
    const qint32 ns = f->getAllPathInPath(dir, subs, true);
    for (qint32 i = 1; i <= ns && i < subs.size(); ++i)
        if (!QFileInfo(subs.at(i)).isSymLink())
            count += insertAMediaDir(folder, f->justPath(subs.at(i)));
    return count;
}
