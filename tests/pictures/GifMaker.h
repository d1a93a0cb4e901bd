#pragma once
// Writes small GIF89a pictures for the tests: frames of one colour each (from a four-colour table) with their
// delays in hundredths of a second, an optional loop count, and a mark in each frame's top-left corner. A frame
// covers the whole logical screen unless it gives its own rectangle (w, h not 0). The
// pixels are coded with the LZW table cleared every two codes, so every code stays three bits wide: large, but
// any decoder reads it. makeGifOfRects writes frames that hold no pixels at all, of any size in a few bytes.
#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QVector>

namespace coffrel::test {

struct GifFrame {
    int colour;                      // 0-3: black, red, green, blue
    int delay;                       // hundredths of a second
    int x = 0, y = 0, w = 0, h = 0;  // the frame's rectangle on the screen; w, h 0: the whole screen
    int disposal = 1;                // 1 kept, 2 cleared to the background, 3 restored to what was before
};

inline QByteArray makeGif(int screenW, int screenH, const QVector<GifFrame>& frames, int loops = -1)
{
    QByteArray out("GIF89a");
    const auto le16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(screenW);
    le16(screenH);
    out.append(char(0x91));  // a global table of 4 colours
    out.append(char(0));
    out.append(char(0));
    const unsigned char table[] = {0, 0, 0, 255, 0, 0, 0, 200, 0, 0, 0, 255};
    out.append(reinterpret_cast<const char*>(table), sizeof table);
    if (loops >= 0) {
        out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01", 16);
        le16(loops);
        out.append(char(0));
    }
    for (const GifFrame& f : frames) {
        out.append("\x21\xF9\x04", 3);
        out.append(char((f.disposal & 7) << 2));
        le16(f.delay);
        out.append(char(0));
        out.append(char(0));
        const int w = f.w ? f.w : screenW, h = f.h ? f.h : screenH;
        out.append(char(0x2C));
        le16(f.x);
        le16(f.y);
        le16(w);
        le16(h);
        out.append(char(0));
        out.append(char(2));  // minimum code size: codes 0-3 colours, 4 clear, 5 end
        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        const auto put = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (n % 2 == 0)
                    put(4);
                const bool mark = x < w / 4 && y < h / 4;
                put(mark ? (f.colour + 1) % 4 : f.colour);
                ++n;
            }
        put(5);
        if (bits > 0)
            data.append(char(acc & 0xFF));
        for (int i = 0; i < data.size(); i += 255) {
            const int len = std::min<int>(255, int(data.size()) - i);
            out.append(char(len));
            out.append(data.mid(i, len));
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

// A GIF of the screen and frame rectangles given, without a colour table, whose frames hold no pixels: each
// frame's image data is the clear code and the end code alone, so a frame of any size takes 14 bytes.
inline QByteArray makeGifOfRects(int screenW, int screenH, const QVector<QRect>& frames)
{
    QByteArray out("GIF89a");
    const auto le16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(screenW);
    le16(screenH);
    out.append(3, char(0));  // no global table, background 0, no aspect ratio
    for (const QRect& r : frames) {
        out.append(char(0x2C));
        le16(r.x());
        le16(r.y());
        le16(r.width());
        le16(r.height());
        out.append(char(0));
        out.append("\x02\x01\x2C\x00", 4);  // code size 2; one byte of data: clear (4), end (5); terminator
    }
    out.append(char(0x3B));
    return out;
}

}  // namespace coffrel::test
