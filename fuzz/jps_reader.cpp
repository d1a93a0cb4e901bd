// jps reader: any bytes are refused or give a picture of the declared size; nothing is read past the end.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "composition/JpsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    coffrel::jps::Header h;
    const bool headerOk = coffrel::jps::readHeader(file, h);
    const QImage img = coffrel::jps::decode(file);
    if (!img.isNull() && (!headerOk || img.width() != h.width || img.height() != h.height))
        std::abort();
    return 0;
}
