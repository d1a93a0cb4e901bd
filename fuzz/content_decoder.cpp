// The content decoder on arbitrary stored rows: the first bytes pick the type, the flags and the plain size;
// the rest is the stored content. Decoding must never crash, and whatever decodes must encode back to a
// value that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/ContentScramble.h"
#include "library/Modcrc32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int type = int(data[0] % 7) - 1;  // -1 .. 5: every type, and types outside the known ones
    const bool zed = data[1] & 1;
    qint32 n = 0;
    std::memcpy(&n, data + 2, 4);
    if (zed)
        n &= 0xFFFFF;  // a plain size the decompressor may allocate
    QByteArray stored(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
    QByteArray b = stored;
    if (!coffrel::decodeContent(b, n, zed, type))
        return 0;
    const qint32 crc = getCRC32(b);
    QByteArray again = b;
    bool z = zed;
    coffrel::encodeContent(again, n, z, type);
    QByteArray back = again;
    if (!coffrel::decodeContentChecked(back, n, z, crc, type) || back != b)
        __builtin_trap();
    return 0;
}
