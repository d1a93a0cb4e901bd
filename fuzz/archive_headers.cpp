// The archives' own header readers (a zip's central directory, RAR 4 and RAR 5 block headers) on arbitrary
// bytes: the first byte picks zip or rar, the rest is the archive. Reading must never crash, hang or read
// outside what it was given, and keeps at most its bound of entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "archives/ArchiveHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const coffrel::archives::ArchiveFacts f = coffrel::archives::readHeaderBytes(bytes, (data[0] & 1) != 0);
    for (const coffrel::archives::HeaderFacts& e : f.entries)
        if (e.name.size() > bytes.size() || e.at < 0 || e.at >= bytes.size())
            std::abort();
    if (f.entries.size() > coffrel::archives::kMaxHeaderEntries || f.comment.size() > 65535)
        std::abort();
    return 0;
}
