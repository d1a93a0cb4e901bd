/*
 * Compresses and decompresses whole buffers through zlib, with text carried as code page 936
 * bytes. The work goes into a separate buffer that replaces the caller's only on success. The two
 * size counters describe the latest call and are reset at its start. The plain size is not stored
 * with the stream, so the caller must keep it and pass it back to decompress.
 */
#include "library/CompressZIt.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "common/Dialogs.h"
#include "common/TextCodec.h"

QString CompressZIt::WinAPIError(qint32 lLastDLLError) const
{
    if (lLastDLLError == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(lLastDLLError)).left(256);
}

void CompressZIt::About() const
{
    coffrel::Dialogs::msgBox(QStringLiteral("CompressZIt: zlib ") + QString::fromLatin1(zlibVersion()),
                             coffrel::vbInformation);
}

qint32 CompressZIt::CompressData(QByteArray& TheData)
{
    m_original = m_compressed = 0;
    if (TheData.size() < 2)
        return 0;
    const qint64 L = TheData.size();
    m_original = qint32(L);
    // Work buffer: L * 1.01 + 12, and never below what zlib says the worst case needs.
    uLongf cap = uLongf(std::nearbyint(double(L) * 1.01 + 12.0));
    cap = qMax<uLongf>(cap, compressBound(uLong(L)));
    QByteArray work(qsizetype(cap), Qt::Uninitialized);
    // Goes in as the room available and comes out as the length written, hence the truncate below.
    uLongf outLen = cap;
    int rc = compress(reinterpret_cast<Bytef*>(work.data()), &outLen,
                      reinterpret_cast<const Bytef*>(TheData.constData()), uLong(L));
    if (rc == Z_OK) {
        work.truncate(qsizetype(outLen));
        TheData = work;
        m_compressed = qint32(outLen);
    }
    return rc;
}

qint32 CompressZIt::DecompressData(QByteArray& TheData, qint32 OrigSize)
{
    m_original = m_compressed = 0;
    if (TheData.size() < 2)
        return 0;
    if (OrigSize < 0)
        return Z_BUF_ERROR;
    m_compressed = qint32(TheData.size());
    // Never more room than the stream can fill: deflate expands at most 1032 to 1, so a declared size beyond
    // that (a damaged or hostile row) cannot make this allocate it.
    const qint64 most = qint64(TheData.size()) * 1032 + 1024;
    // A 10-byte stream gets at most 11345 bytes, whatever size is declared; the extra byte keeps
    // the buffer non-empty when OrigSize is 0.
    uLongf cap = uLongf(qMin<qint64>(OrigSize, most)) + 1;
    QByteArray work(qsizetype(cap), Qt::Uninitialized);
    uLongf outLen = cap;
    int rc = uncompress(reinterpret_cast<Bytef*>(work.data()), &outLen,
                        reinterpret_cast<const Bytef*>(TheData.constData()), uLong(TheData.size()));
    if (rc == Z_OK) {
        work.truncate(qsizetype(outLen));
        TheData = work;
        m_original = qint32(outLen);
    } else {
        m_original = m_compressed = 0;
    }
    return rc;
}

qint32 CompressZIt::CompressString(QString& TheString)
{
    QByteArray b = coffrel::toGB(TheString);
    qint32 rc = CompressData(b);
    // Latin-1 maps each byte to one character, so the string now carries bytes, not readable text.
    // Text of fewer than two bytes also gets here, uncompressed.
    if (rc == 0)
        TheString = QString::fromLatin1(b);
    return rc;
}

qint32 CompressZIt::DecompressString(QString& TheString, qint32 OrigSize)
{
    // Only characters up to U+00FF turn back into their byte, which holds for strings made by
    // CompressString.
    QByteArray b = TheString.toLatin1();
    qint32 rc = DecompressData(b, OrigSize);
    if (rc == 0)
        TheString = coffrel::fromGB(b);
    return rc;
}
