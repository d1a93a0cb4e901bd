#pragma once
// CRC-32 of entry content: the zlib/PNG CRC (reflected 0xEDB88320, start all ones, result complemented),
// returned with the same bits as a signed 32-bit value, as the content table stores it.
#include <QByteArray>
#include <QtGlobal>

qint32 getCRC32(const QByteArray& b);
qint32 getCRC32(const char* data, qsizetype len);
