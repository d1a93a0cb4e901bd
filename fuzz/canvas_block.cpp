// Feeds arbitrary bytes to the canvas's settings-block reader, as a damaged layout file would.
#include <QBuffer>
#include <QCoreApplication>

#include "drawing/ucCanvasModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static ucCanvasModel canvas;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A valid header in front half of the time, so the fields behind it are reached.
    if (size > 0 && (data[0] & 1)) {
        QByteArray head;
        QBuffer hb(&head);
        hb.open(QIODevice::WriteOnly);
        canvas.writeBlock(hb);
        bytes.prepend(head.left(8));
    }
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    if (canvas.readBlock(buf) > 0)
        canvas.applyBackSettings(false);
    return 0;
}
