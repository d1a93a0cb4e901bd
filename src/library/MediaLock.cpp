// Media files kept outside the library: locking, restoring, and the checks that only the imported file is
// written.
#include "library/MediaLock.h"

#include <QFile>
#include <QFileInfo>

#include "common/Random.h"
#include "library/ContentCodec.h"
#include "library/LibraryFields.h"
#include "library/LibraryTables.h"

namespace F = coffrel::fields;

namespace coffrel::library {

bool MediaLock::lock(qint32 id)
{
    if (id == 0 || !m_tables.isOpen() || !m_tables.tree() || !m_tables.file())
        return false;
    // Only the file that was imported (same path and length) is written, never past its end.
    qint64 size = 0;
    const QString path = checkedPath(id, &size);
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 n = qMin<qint64>(4096, qMin<qint64>(size, f.size()));
    if (n <= 0)
        return false;
    QByteArray junk(n, Qt::Uninitialized);
    junk[0] = 0;
    for (qint64 i = 1; i < n; ++i)
        junk[i] = char(coffrel::appRandom().generate() & 0xFF);
    bool ok = f.seek(0) && f.write(junk) == n && f.flush();
    f.close();
    return ok;
}

void MediaLock::relockQueued()
{
    const QList<qint32> queue = m_queue;
    m_queue.clear();
    for (qint32 id : queue)
        if (id != 0)
            lock(id);
}

qint32 MediaLock::entryOfFile(const QString& FName)
{
    if (!m_tables.isOpen() || !m_tables.fileOK() || !m_tables.file() || !m_tables.db() || FName.isEmpty())
        return 0;
    const QString abs = QFileInfo(FName).absoluteFilePath();
    auto q =
        m_tables.db()->openQuery(QStringLiteral("SELECT f.id FROM \"%1\" f JOIN \"%2\" t ON t.id = f.id "
                                                "WHERE (f.fileName = ?1 OR f.fileName = ?2) AND (t.attr & 1024) <> 0")
                                     .arg(m_tables.file()->name(), m_tables.tree()->name()),
                                 {abs, FName});
    if (!q || !q->next())
        return 0;
    return q->value(0).toInt();
}

QString MediaLock::fileName(qint32 id)
{
    if (!m_tables.seekFile(id))
        return QString();
    const QVariant v = m_tables.file()->value(F::fileName);
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString MediaLock::checkedPath(qint32 id, qint64* size)
{
    if (id == 0 || !m_tables.seekTree(id) || (m_tables.tree()->value(F::attr).toInt() & 0x400) == 0 ||
        m_tables.tree()->value(F::path).toBool())
        return QString();
    if (!m_tables.seekFile(id))
        return QString();
    const QString path = m_tables.file()->value(F::fileName).toString().trimmed();
    const qint64 recorded = m_tables.file()->value(F::size).toLongLong();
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

bool MediaLock::writeHead(qint32 id, QString* pathOut)
{
    qint64 fsize = 0;
    const QString path = checkedPath(id, &fsize);
    if (path.isEmpty())
        return false;
    QByteArray head;
    const qint32 n = m_codec.readRow(id, head);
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

QString MediaLock::restore(qint32 id, bool noAgain)
{
    relockQueued();
    QString path;
    if (!writeHead(id, &path))
        return QString();
    if (!noAgain)
        queue(id);
    return path;
}

qint32 MediaLock::fileSize(qint32 id)
{
    if (!m_tables.seekFile(id))
        return 0;
    qint32 sz = m_tables.file()->value(F::size).toInt();
    if (sz != 0)
        return sz;
    QFileInfo fi(fieldText(m_tables.file()->value(F::fileName)));
    if (!fi.exists() || !fi.isFile())
        return 0;
    sz = qint32(qMin<qint64>(fi.size(), 0x7FFFFFFF));
    if (m_tables.file()->edit() && m_tables.file()->setValue(F::size, sz))
        m_tables.file()->update();
    else
        m_tables.file()->cancelUpdate();
    return sz;
}

bool MediaLock::releaseBeforeDelete(qint32 id)
{
    m_queue.removeAll(id);
    if (checkedPath(id).isEmpty())
        return true;  // not a kept-outside entry, or its file is gone or replaced: nothing to give back
    return writeHead(id, nullptr);
}

}  // namespace coffrel::library
