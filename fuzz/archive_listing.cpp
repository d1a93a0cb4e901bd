// The archive readers' listing on arbitrary bytes: the first byte picks zip or rar, the rest is the archive.
// Listing must never crash, hang or read outside what it was given.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "archives/ArchiveAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto format = (data[0] & 1) ? coffrel::archives::ArchiveFormat::Rar : coffrel::archives::ArchiveFormat::Zip;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    coffrel::archives::listArchiveBytes(bytes, format);
    return 0;
}
