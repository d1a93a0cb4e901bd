/*
 * Runs zlib's crc32 over the bytes; null or empty input gives 0.
 */
#include "library/Modcrc32.h"

#include <zlib.h>

qint32 getCRC32(const char* data, qsizetype len)
{
    if (!data || len <= 0)
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    while (len > 0) {
        // zlib takes the length as uInt, so longer data goes in pieces.
        uInt chunk = uInt(qMin<qsizetype>(len, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        len -= chunk;
    }
    return qint32(quint32(crc));
}

qint32 getCRC32(const QByteArray& b)
{
    return getCRC32(b.constData(), b.size());
}
