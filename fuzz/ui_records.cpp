// Layout files embed whole view-settings and font records; reading a damaged file must never crash or
// read past its end.
#include <cstddef>
#include <cstdint>

#include "ui/FontRecord.h"
#include "ui/ViewSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray b(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype pos = 0;
    ViewSettings v;
    while (coffrel::viewSettingsFromBytes(b, pos, v)) {
        if (coffrel::viewSettingsToBytes(v).isEmpty())
            __builtin_trap();
    }
    pos = 0;
    FontRecord f;
    while (coffrel::fontRecordFromBytes(b, pos, f)) {
    }
    return 0;
}
