// Layout-file reader: any bytes either split into two blocks that rebuild the same file, or are refused.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "drawing/LayoutFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray pic, canvas;
    if (modCairo::parseLayoutBytes(file, pic, canvas)) {
        if (modCairo::buildLayoutBytes(pic, canvas) != file)
            std::abort();
    }
    return 0;
}
