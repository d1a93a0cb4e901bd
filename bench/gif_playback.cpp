// The GIF player opening an 800 x 600 GIF of 60 photo-like frames (shapes under noise, dithered to a 252-colour
// table, as a GIF made from a film looks) and stepping through it, beside Qt's QMovie doing the same in the same
// run, turn about (QMovie, player, QMovie, player …):
//   - the first frame: from the bytes to the first frame in the picture shown (the player: its load and its
//     first frame drawn on a canvas of the picture's size and the canvas composed; QMovie: its frame 0 and that
//     frame painted on an image of the same size);
//   - a step: the interface thread's work at a tick of the frame timer (the player: the frame drawn and the next
//     one selected, as its timer's tick does; QMovie: the next frame decoded and painted), the GIF's own delay of
//     40 ms let pass between one side's ticks as the frame timer lets it pass.
// QMovie decodes on the interface thread; the player reads its first frame on a pool thread while it reads the
// GIF's blocks, and each next frame on a pool thread while the one before is shown (the rows say so). Each in the
// picture's own size and fitted into a 1600 x 1000 window. The shown pixels of both must be the same after the
// first frame and after the last step: in the picture's own size to the bit, fitted (each side samples
// bilinearly in its own way) within a mean of 2 per channel.
// Medians and the slowest turns are printed beside each other with the machine's load. The goals: a first frame
// within 1.5 times QMovie's, a step within 1.2 times, at the median.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drawing/ucCanvasModel.h"
#include "pictures/cGif.h"
#include "support/Compare.h"
#include "support/Surfaces.h"

namespace {

constexpr int W = 800, H = 600, kFrames = 60;
constexpr int kTurns = 30;
constexpr double kFirstGoal = 1.5, kStepGoal = 1.2;
constexpr int kDelayMs = 40;  // every frame's delay

// A table of 6 x 7 x 6 colours; a colour's index from its levels.
int levelOf(int v, int levels)
{
    return std::clamp((v * (levels - 1) + 127) / 255, 0, levels - 1);
}

// GIF LZW of 8-bit indices, with the table cleared when it fills.
QByteArray lzw(const std::vector<uchar>& px)
{
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    int codeSize = 9;
    const auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += codeSize;
        while (bits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    std::vector<quint16> tree(4096 * 256, 0);
    int maxCode = 257;
    put(256);
    int cur = px[0];
    for (size_t i = 1; i < px.size(); ++i) {
        const int v = px[i];
        quint16& next = tree[size_t(cur) * 256 + size_t(v)];
        if (next) {
            cur = next;
            continue;
        }
        put(cur);
        next = quint16(++maxCode);
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        if (maxCode == 4095) {
            put(256);
            std::fill(tree.begin(), tree.end(), 0);
            codeSize = 9;
            maxCode = 257;
        }
        cur = v;
    }
    put(cur);
    put(256);
    codeSize = 9;
    put(257);
    if (bits > 0)
        out.append(char(acc & 0xFF));
    return out;
}

// The frames: a gradient with moving shapes, noise over them, ordered dither into the table.
const QByteArray& gifBytes()
{
    static const QByteArray bytes = [] {
        QByteArray out("GIF89a");
        const auto le16 = [&out](int v) {
            out.append(char(v & 0xFF));
            out.append(char((v >> 8) & 0xFF));
        };
        le16(W);
        le16(H);
        out.append(char(0xF7));  // a global table of 256 colours
        out.append(char(0));
        out.append(char(0));
        for (int i = 0; i < 256; ++i) {
            const int r = i / 42, g = (i / 6) % 7, b = i % 6;
            const bool used = i < 252;
            out.append(char(used ? r * 255 / 5 : 0));
            out.append(char(used ? g * 255 / 6 : 0));
            out.append(char(used ? b * 255 / 5 : 0));
        }
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // for ever
        static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        QRandomGenerator rnd(7);
        QImage img(W, H, QImage::Format_RGB32);
        std::vector<uchar> px(size_t(W) * H);
        for (int f = 0; f < kFrames; ++f) {
            QPainter p(&img);
            QLinearGradient grad(0, 0, W, H);
            grad.setColorAt(0, QColor::fromHsv((f * 3) % 360, 160, 220));
            grad.setColorAt(1, QColor::fromHsv((f * 3 + 200) % 360, 200, 70));
            p.fillRect(img.rect(), grad);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            for (int k = 0; k < 24; ++k) {
                p.setBrush(QColor::fromHsv((k * 47) % 360, 200, 240, 200));
                const int x = (k * 131 + f * (k % 5 + 2)) % W, y = (k * 71 + f * (k % 3 + 1)) % H;
                if (k % 2)
                    p.drawEllipse(QRect(x - 40, y - 30, 40 + k * 5, 30 + k * 4));
                else
                    p.drawRect(QRect(x - 30, y - 20, 60 + k * 3, 25 + k * 2));
            }
            p.end();
            for (int y = 0; y < H; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < W; ++x) {
                    const int d = (bayer[y & 3][x & 3] - 8) * 3;
                    const auto c = [&](int v) { return std::clamp(v + d + int(rnd.bounded(25)) - 12, 0, 255); };
                    px[size_t(y) * W + size_t(x)] =
                        uchar(levelOf(c(qRed(line[x])), 6) * 42 + levelOf(c(qGreen(line[x])), 7) * 6 +
                              levelOf(c(qBlue(line[x])), 6));
                }
            }
            out.append("\x21\xF9\x04\x04\x04\x00\x00\x00", 8);  // kept, 40 ms
            out.append(char(0x2C));
            le16(0);
            le16(0);
            le16(W);
            le16(H);
            out.append(char(0));
            out.append(char(8));
            const QByteArray data = lzw(px);
            for (qsizetype i = 0; i < data.size(); i += 255) {
                const qsizetype len = std::min<qsizetype>(255, data.size() - i);
                out.append(char(len));
                out.append(data.mid(i, len));
            }
            out.append(char(0));
        }
        out.append(char(0x3B));
        return out;
    }();
    return bytes;
}

quint64 hashImage(const QImage& img)
{
    quint64 h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y)
        h = benchpair::hashBytes(img.constScanLine(y), size_t(img.width()) * 4, h);
    return h;
}

// Where the frames go: the picture's own size, or fitted into a larger window (the canvas of a viewer at
// 1600 x 1000: the picture drawn 1333 x 1000, centred).
struct Target {
    int w, h;
    bool fitted;
    QRectF rect() const
    {
        if (!fitted)
            return QRectF(0, 0, W, H);
        const double fw = double(h) * W / H;
        return QRectF((w - fw) / 2, 0, fw, h);
    }
};
constexpr Target kTargets[] = {{W, H, false}, {1600, 1000, true}};

// QMovie's side: the movie over the bytes and the image its frames are painted on (bilinear when fitted).
struct MovieSide {
    Target target;
    QByteArray bytes = gifBytes();
    QBuffer buf{&bytes};
    std::unique_ptr<QMovie> movie;
    QImage shown;
    explicit MovieSide(Target t) : target(t), shown(t.w, t.h, QImage::Format_ARGB32_Premultiplied)
    {
        shown.fill(Qt::transparent);
    }
    void paint()
    {
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(target.rect(), movie->currentImage());
    }
    void open()
    {
        movie = std::make_unique<QMovie>();
        movie->setCacheMode(QMovie::CacheNone);
        buf.close();
        movie->setDevice(&buf);
        movie->jumpToFrame(0);
        paint();
    }
    void step()
    {
        if (!movie->jumpToNextFrame())
            movie->jumpToFrame(0);
        paint();
    }
};

// The player's side: the player on a canvas of the target's size.
struct PlayerSide {
    Target target;
    ucCanvasModel canvas;
    std::unique_ptr<cGif> gif;
    explicit PlayerSide(Target t) : target(t) { canvas.resize(t.w, t.h); }
    void open()
    {
        gif = std::make_unique<cGif>();
        gif->init(&canvas, target.w, target.h, target.fitted);
        gif->LoadFromData(gifBytes());
        gif->DrawFrameGIF();
    }
    // The player's tick draws the frame it decoded on the tick before and decodes the next: the same work.
    void step()
    {
        gif->NextActiveFrame();
        gif->DrawFrameGIF();
    }
    QImage shown() { return canvas.composedImage(); }
};

// The mean difference per channel inside the picture's place (the fitted picture is sampled bilinearly by
// both sides, each in its own way).
double meanDifference(const QImage& a, const QImage& b, const QRect& r)
{
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            n += 3;
        }
    return n ? double(sum) / double(n) : 0;
}

void report(benchmark::State& state, const QString& what, const benchpair::Turns& turns, const QImage& baseShown,
            const QImage& ownShown, const Target& t, double goal)
{
    bool same;
    if (t.fitted) {
        const double d = meanDifference(baseShown, ownShown, t.rect().toRect().adjusted(2, 2, -2, -2));
        state.counters["mean_diff"] = d;
        same = d < 2.0;
    } else {
        same = hashImage(baseShown) == hashImage(ownShown);
    }
    benchpair::sameResults(state, same);
    state.SetLabel("QMovie on the interface thread; the player reads frames ahead on a pool thread");
    std::printf(
        "%s: player %.2f ms (slowest %.2f), QMovie %.2f ms (slowest %.2f), %.2fx, goal %.1fx, %zu turns, "
        "load %.2f\n",
        qPrintable(what), turns.ownMs, turns.ownWorstMs, turns.baseMs, turns.baseWorstMs, turns.ownMs / turns.baseMs,
        goal, turns.ownTurns.size(), benchpair::loadAverage());
    if (turns.ownMs > goal * turns.baseMs)
        std::printf("missed: %s: the player takes %.2f times QMovie's time (goal %.1f)\n", qPrintable(what),
                    turns.ownMs / turns.baseMs, goal);
}

QString targetName(const Target& t)
{
    return t.fitted ? QStringLiteral("fitted into %1 x %2").arg(t.w).arg(t.h) : QStringLiteral("own size");
}

void BM_GifFirstFrame(benchmark::State& state)
{
    benchsupport::offscreenApp();
    gifBytes();
    const Target t = kTargets[state.range(0)];
    QImage baseShown, ownShown;
    const benchpair::Turns turns = benchpair::turnAbout(
        state, QStringLiteral("gif first %1").arg(state.range(0)),
        [&](benchpair::Lap& lap) {
            MovieSide m(t);
            lap.start();
            m.open();
            lap.stop();
            baseShown = m.shown;
        },
        [&](benchpair::Lap& lap) {
            PlayerSide p(t);
            lap.start();
            p.open();
            lap.stop();
            ownShown = p.shown().copy();
        });  // the player let go of (its frame read ahead finished) before the next turn
    report(state, QStringLiteral("first frame, ") + targetName(t), turns, baseShown, ownShown, t, kFirstGoal);
}
BENCHMARK(BM_GifFirstFrame)->Arg(0)->Arg(1)->Iterations(kTurns)->Unit(benchmark::kMillisecond)->UseManualTime();

// Two passes over every frame, a tick of each side in turn, the frame's delay let pass after each pair.
void BM_GifFrameStep(benchmark::State& state)
{
    benchsupport::offscreenApp();
    const Target t = kTargets[state.range(0)];
    MovieSide m(t);
    PlayerSide p(t);
    m.open();
    p.open();
    const benchpair::Turns turns = benchpair::turnAbout(
        state, QStringLiteral("gif step %1").arg(state.range(0)),
        [&](benchpair::Lap& lap) {
            lap.start();
            m.step();
            lap.stop();
        },
        [&](benchpair::Lap& lap) {
            lap.start();
            p.step();
            lap.stop();
            QThread::msleep(kDelayMs);
        });
    report(state, QStringLiteral("frame step, ") + targetName(t), turns, m.shown, p.shown(), t, kStepGoal);
}
BENCHMARK(BM_GifFrameStep)->Arg(0)->Arg(1)->Iterations(2 * kFrames)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::offscreenApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
