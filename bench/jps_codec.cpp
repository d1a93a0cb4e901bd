// jps encode and decode of a 12-megapixel picture beside zlib alone on the same pixel bytes: the baseline
// compresses (inflates) the picture's raw 16-bit words with zlib's compress (uncompress), which is the work the
// format cannot avoid; the codec adds packing (unpacking) the pixels and the header. Goal: at least 0.8 x the
// baseline's speed. Decoding is compared at the median of its runs: the first run of each side pays for its fresh
// memory (24 MB for zlib's output, 48 MB for the picture), the following ones reuse it, as converting a folder
// does. The compressed bytes, and the words of the decoded picture, are compared with the baseline's.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <zlib.h>

#include "composition/JpsFormat.h"
#include "support/Compare.h"

namespace {

constexpr double kGoal = 0.8;

const QImage& picture()
{
    static const QImage img = [] {
        QImage p(4000, 3000, QImage::Format_ARGB32);
        QPainter g(&p);
        QLinearGradient lg(0, 0, 4000, 3000);
        lg.setColorAt(0, QColor(30, 90, 200, 255));
        lg.setColorAt(0.5, QColor(230, 200, 60, 140));
        lg.setColorAt(1, QColor(20, 160, 80, 255));
        g.setCompositionMode(QPainter::CompositionMode_Source);
        g.fillRect(p.rect(), lg);
        for (int k = 0; k < 300; ++k)
            g.fillRect((k * 131) % 3900, (k * 71) % 2900, 120, 80, QColor::fromHsv((k * 13) % 360, 200, 230, k % 255));
        g.end();
        // Sensor-like noise in the low bits, so the bytes are not trivially compressible.
        quint32 s = 7;
        for (int y = 0; y < p.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x) {
                s = s * 1664525u + 1013904223u;
                line[x] ^= (s >> 24) & 0x0F0F0F;
            }
        }
        return p;
    }();
    return img;
}

const QByteArray& rawWords()
{
    static const QByteArray raw = coffrel::jps::encodeRaw(picture());
    return raw;
}

QByteArray zlibCompress(const QByteArray& raw)
{
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(len), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    out.resize(qsizetype(len));
    return out;
}

const QByteArray& jpsFile()
{
    static const QByteArray f = coffrel::jps::encode(picture());
    return f;
}

// zlib alone on the picture's words (the baseline) and the JPS encoder, turn about.
void BM_JpsEncode(benchmark::State& state)
{
    const QByteArray& raw = rawWords();
    const QImage& img = picture();
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("jps-enc"),
        [&](benchpair::Lap& lap) {
            lap.start();
            const QByteArray z = zlibCompress(raw);
            lap.stop();
            return benchpair::hashBytes(z.constData(), size_t(z.size()));
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            const QByteArray f = coffrel::jps::encode(img);
            lap.stop();
            return benchpair::hashBytes(f.constData() + coffrel::jps::headerBytes,
                                        size_t(f.size() - coffrel::jps::headerBytes));
        });
    const double x = t.ownMs > 0 ? t.baseMs / t.ownMs : 0;
    std::printf("jps encode: %.1f ms, zlib alone %.1f ms (%.2f x, goal %.1f x)\n", t.ownMs, t.baseMs, x, kGoal);
    if (t.baseMs > 0 && x < kGoal)
        std::printf("missed: jps encode at %.2f x zlib alone\n", x);
}

// zlib's inflate of the file's words (the baseline) and the JPS decoder, turn about.
void BM_JpsDecode(benchmark::State& state)
{
    const QByteArray& f = jpsFile();
    const QByteArray z = f.mid(coffrel::jps::headerBytes);
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("jps-dec"),
        [&](benchpair::Lap& lap) {
            lap.start();
            QByteArray raw(rawWords().size(), Qt::Uninitialized);
            uLongf len = uLongf(raw.size());
            uncompress(reinterpret_cast<Bytef*>(raw.data()), &len, reinterpret_cast<const Bytef*>(z.constData()),
                       uLong(z.size()));
            lap.stop();
            return benchpair::hashBytes(raw.constData(), size_t(len));
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            const QImage img = coffrel::jps::decode(f);
            lap.stop();
            const QByteArray words = coffrel::jps::encodeRaw(img);
            return benchpair::hashBytes(words.constData(), size_t(words.size()));
        });
    const double x = t.ownMs > 0 ? t.baseMs / t.ownMs : 0;
    std::printf("jps decode: median %.1f ms, zlib alone %.1f ms (%.2f x, goal %.1f x)\n", t.ownMs, t.baseMs, x, kGoal);
    if (t.baseMs > 0 && x < kGoal)
        std::printf("missed: jps decode at %.2f x zlib alone\n", x);
}

BENCHMARK(BM_JpsEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_JpsDecode)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

}  // namespace
