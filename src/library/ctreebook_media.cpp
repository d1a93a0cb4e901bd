// Media files kept outside the library: locking them again (their first bytes overwritten with random
// bytes; the true bytes stay in the library's content row).
#include <QFile>

#include "common/Random.h"
#include "library/ctreebook.h"

bool ctreebook::encodeAmediaFile(qint32 id)
{
    if (id == 0 || !m_openOK || !m_treeRS || !m_fileRS)
        return false;
    // Only the file that was imported (same path and length) is written, never past its end.
    qint64 size = 0;
    const QString path = checkedMediaPath(id, &size);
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

void ctreebook::queueMediaRelock(qint32 id)
{
    m_relockQueue.append(id);
}

void ctreebook::relockQueuedMedia()
{
    const QList<qint32> queue = m_relockQueue;
    m_relockQueue.clear();
    for (qint32 id : queue)
        if (id != 0)
            encodeAmediaFile(id);
}
