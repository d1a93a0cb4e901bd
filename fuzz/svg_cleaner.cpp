// SVG cleaner: any bytes give nothing or well-formed SVG text in which no reference leads out of the document,
// and cleaning that text again changes nothing.
#include <QByteArray>
#include <QXmlStreamReader>
#include <cstdint>
#include <cstdlib>

#include "common/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray out = coffrel::svgWithoutReferences(in);
    if (out.isEmpty())
        return 0;
    QXmlStreamReader r(out);
    r.setNamespaceProcessing(false);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& a : r.attributes()) {
            const QString name = a.qualifiedName().toString();
            const QString local = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
            const QString v = a.value().toString();
            if (local.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0 && !v.startsWith(QLatin1Char('#')) &&
                !v.startsWith(QLatin1String("data:")))
                std::abort();
        }
    }
    if (r.hasError() || coffrel::svgWithoutReferences(out) != out)
        std::abort();
    return 0;
}
