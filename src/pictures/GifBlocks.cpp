#include "pictures/GifBlocks.h"

#include <cstring>

namespace coffrel::pictures {

namespace {

// A cursor over the bytes; every read checks the length first.
class Cursor {
public:
    explicit Cursor(const QByteArray& b) : m_p(reinterpret_cast<const uchar*>(b.constData())), m_n(b.size()) {}
    bool has(qint64 n) const { return n >= 0 && m_n - m_at >= n; }
    int u8() { return m_p[m_at++]; }
    int u16()
    {
        const int v = m_p[m_at] | (m_p[m_at + 1] << 8);
        m_at += 2;
        return v;
    }
    void skip(qint64 n) { m_at += n; }
    const uchar* here() const { return m_p + m_at; }
    // Steps over a chain of sub-blocks up to and with its terminator; false when the bytes end first.
    bool skipSubBlocks()
    {
        while (has(1)) {
            const int len = u8();
            if (len == 0)
                return true;
            if (!has(len))
                return false;
            skip(len);
        }
        return false;
    }

private:
    const uchar* m_p;
    qint64 m_n;
    qint64 m_at = 0;
};

// 3 x 2^(n+1) bytes of colour table when the flag bit 7 of a packed field is set.
qint64 colourTableBytes(int packed)
{
    return (packed & 0x80) ? 3 * (qint64(1) << ((packed & 7) + 1)) : 0;
}

QString screenTooLarge(qint32 w, qint32 h)
{
    return QStringLiteral("GIF 动画的画面 %1×%2 超过 %3 像素，不播放动画")
        .arg(w)
        .arg(h)
        .arg(GifBlocks::kMostScreenPixels);
}

// Frame n counts from 1.
QString frameTooLarge(qint32 n, qint32 w, qint32 h)
{
    return QStringLiteral("GIF 动画的第 %1 帧 %2×%3 超过 %4 像素，不播放动画")
        .arg(n)
        .arg(w)
        .arg(h)
        .arg(GifBlocks::kMostScreenPixels);
}

}  // namespace

GifBlocks readGifBlocks(const QByteArray& bytes)
{
    GifBlocks g;
    Cursor c(bytes);
    if (!c.has(13) || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return g;
    c.skip(6);
    g.width = c.u16();
    g.height = c.u16();
    const int packed = c.u8();
    c.skip(2);  // background colour index, aspect ratio
    g.isGif = true;
    if (qint64(g.width) * g.height > GifBlocks::kMostScreenPixels) {
        g.error = screenTooLarge(g.width, g.height);
        return g;
    }
    const qint64 table = colourTableBytes(packed);
    if (!c.has(table))
        return g;
    c.skip(table);

    qint32 delay = 0;  // of the control extension that comes before the next frame
    while (c.has(1)) {
        const int introducer = c.u8();
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            if (!c.has(1))
                break;
            const int label = c.u8();
            if (label == 0xF9 && c.has(6) && c.here()[0] == 4) {
                c.skip(2);  // length 4, disposal and flags
                delay = c.u16();
                c.skip(1);  // transparent colour index; the terminator follows in the chain
            } else if (label == 0xFF && c.has(12) && c.here()[0] == 11 &&
                       (std::memcmp(c.here() + 1, "NETSCAPE2.0", 11) == 0 ||
                        std::memcmp(c.here() + 1, "ANIMEXTS1.0", 11) == 0)) {
                c.skip(12);
                if (c.has(4) && c.here()[0] == 3 && c.here()[1] == 1) {
                    c.skip(2);
                    g.loopCount = c.u16();
                    g.hasLoopCount = true;
                }
            }
            if (!c.skipSubBlocks())
                break;
            continue;
        }
        if (introducer != 0x2C || !c.has(9))
            break;  // not a block a GIF has, or cut short: the frames so far stand
        const int x = c.u16(), y = c.u16(), w = c.u16(), h = c.u16();
        if (qint64(w) * h > GifBlocks::kMostScreenPixels) {
            g.error = frameTooLarge(g.frameCount() + 1, w, h);
            return g;
        }
        // A side of the screen given as 0 is the first frame's reach on it.
        if (g.delaysMs.isEmpty() && (g.width == 0 || g.height == 0)) {
            const qint32 canvasW = g.width ? g.width : x + w, canvasH = g.height ? g.height : y + h;
            if (qint64(canvasW) * canvasH > GifBlocks::kMostScreenPixels) {
                g.error = screenTooLarge(canvasW, canvasH);
                return g;
            }
        }
        const qint64 local = colourTableBytes(c.u8());
        if (!c.has(local + 1))
            break;
        c.skip(local + 1);  // the table and the LZW minimum code size
        if (!c.skipSubBlocks())
            break;
        if (g.delaysMs.size() >= GifBlocks::kMostFrames) {
            g.error = QStringLiteral("GIF 动画的帧数超过 %1 帧，不播放动画").arg(GifBlocks::kMostFrames);
            return g;
        }
        g.delaysMs.append(delay * 10);
        g.frameRects.append(QRect(x, y, w, h));
        delay = 0;
    }
    return g;
}

}  // namespace coffrel::pictures
