/*
 * Each call builds a fresh converter, so no state passes from one call to the next. Where Qt
 * offers no GB18030 converter, both directions use the system's local 8-bit encoding, and gbLength
 * counts whatever toGB gives.
 */
#include "common/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace coffrel {

QByteArray toGB(const QString& s)
{
    if (s.isEmpty())
        return {};
    QStringEncoder enc("GB18030");
    if (!enc.isValid())
        return s.toLocal8Bit();
    return enc.encode(s);
}

QString fromGB(const char* data, qsizetype len)
{
    if (len <= 0)
        return {};
    QStringDecoder dec("GB18030");
    if (!dec.isValid())
        return QString::fromLocal8Bit(data, len);
    return dec.decode(QByteArrayView(data, len));
}

QString fromGB(const QByteArray& b)
{
    return fromGB(b.constData(), b.size());
}

qsizetype gbLength(const QString& s)
{
    return toGB(s).size();
}

}  // namespace coffrel
