// Media files kept outside the library: locking them again (their first bytes overwritten with random
// bytes; the true bytes stay in the library's content row).
#include <QFile>

#include "library/ctreebook.h"

bool ctreebook::encodeAmediaFile(qint32 id)
{
    if (id == 0 || !m_openOK || !m_treeRS || !m_fileRS)
        return false;
    if (!m_treeRS->setIndex(QStringLiteral("primaryKey")) || !m_treeRS->seek(QStringLiteral("="), id) ||
        m_treeRS->noMatch())
        return false;
    if ((m_treeRS->value(QStringLiteral("attr")).toInt() & 0x400) == 0)
        return false;
    if (!m_fileRS->seek(QStringLiteral("="), id) || m_fileRS->noMatch())
        return false;
    const QString path = m_fileRS->value(QStringLiteral("fileName")).toString().trimmed();
    QFile f(path);
    if (path.isEmpty() || !f.exists() || !f.open(QIODevice::ReadWrite))
        return false;
    const qint64 n = qMin<qint64>(4096, f.size());
    QByteArray junk(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        junk[i] = char(nextRandom() & 0xFF);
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
