// GIF block reader: any bytes give a GIF within the bounds or none (its screen as a reader fills a side of 0 from
// the first frame, and each frame); every frame has its delay and rectangle, and nothing is read past the end.
#include <QByteArray>
#include <QRect>
#include <cstdint>
#include <cstdlib>

#include "pictures/GifBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using coffrel::pictures::GifBlocks;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const GifBlocks g = coffrel::pictures::readGifBlocks(file);
    if (g.delaysMs.size() != g.frameRects.size() || g.frameCount() > GifBlocks::kMostFrames)
        std::abort();
    if (!g.isGif && g.frameCount() > 0)
        std::abort();
    if (g.error.isEmpty() && qint64(g.width) * g.height > GifBlocks::kMostScreenPixels)
        std::abort();
    const auto within = [](qint64 w, qint64 h) { return w * h <= GifBlocks::kMostScreenPixels; };
    if (g.error.isEmpty() && !g.frameRects.isEmpty()) {
        const QRect first = g.frameRects[0];
        if (!within(g.width ? g.width : first.x() + first.width(), g.height ? g.height : first.y() + first.height()))
            std::abort();
        for (const QRect& r : g.frameRects)
            if (!within(r.width(), r.height()))
                std::abort();
    }
    for (qint32 d : g.delaysMs)
        if (d < 0 || d > 655350)
            std::abort();
    return 0;
}
