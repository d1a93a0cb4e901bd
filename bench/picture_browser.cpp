// The folder picture browser at 1920 x 1080, on an offscreen screen of that size (the offscreen platform's own
// is 800 x 800, and a window is kept within its screen): the next 12-megapixel photo shown (from the key press
// to the picture drawn on the canvas) beside Qt's own scaled decode of the same file to the canvas's size, turn
// about, within 1.25 times at the median, the photo upright and unframed and the canvas checked against Qt's
// decode pixel for pixel; and a folder of 10,000 pictures opened (the folder list and the picture list, the
// first picture shown) in under 200 ms. The window's and the canvas's sizes are printed with the figures. The
// photos and the folder are made by the benchmark itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "composer/CExtPicSrf.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"

using coffrel::pictures::Formtree图像浏览file;

namespace {

bool g_missed = false;
QTemporaryDir* g_dir = nullptr;
constexpr int kScreenW = 1920, kScreenH = 1080;
QString g_photos, g_many;
constexpr int kPhotos = 6;
constexpr int kMany = 10000;

void makeFixtures()
{
    g_dir = new QTemporaryDir;
    g_photos = g_dir->path() + QStringLiteral("/photos");
    g_many = g_dir->path() + QStringLiteral("/many");
    QDir().mkpath(g_photos);
    QDir().mkpath(g_many);
    for (int i = 0; i < kPhotos; ++i)
        benchsupport::savePhotoLike(g_photos + QStringLiteral("/photo%1.jpg").arg(i + 1), 4000, 3000, quint32(i));
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        small.save(&buf, "JPG", 80);
    }
    for (int i = 1; i <= kMany; ++i) {
        QFile f(g_many + QStringLiteral("/pic%1.jpg").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
}

void goal(benchmark::State& state, double ms, double limit, const char* what)
{
    state.counters["goal_ms"] = limit;
    state.counters["met"] = ms <= limit ? 1 : 0;
    if (ms > limit) {
        g_missed = true;
        std::fprintf(stderr, "missed: %s (%.1f ms, goal %.1f ms)\n", what, ms, limit);
    }
}

// The browser at 1920 x 1080, on the photo folder.
Formtree图像浏览file* browser()
{
    static Formtree图像浏览file* w = [] {
        auto* b = new Formtree图像浏览file(g_photos, g_photos, QString());
        b->resize(kScreenW, kScreenH);
        b->show();
        QCoreApplication::processEvents();
        // The plain look a photo browser is used with: no frame, the photo upright in the middle of the canvas
        // at its fitted size, so that what the canvas shows can be compared with Qt's decode pixel for pixel.
        cImageResizer& e = b->engine();
        e.border()->setStyle(3);
        const QSize c = b->canvas()->size();
        const QSize fitted = QSize(4000, 3000).scaled(c, Qt::KeepAspectRatio);
        const double l = (c.width() - fitted.width()) / 2.0, t = (c.height() - fitted.height()) / 2.0;
        const double r = l + fitted.width(), bt = t + fitted.height();
        e.absPositionTo(0, l, t);
        e.absPositionTo(1, r, t);
        e.absPositionTo(2, r, bt);
        e.absPositionTo(3, l, bt);
        e.absPositionTo(4, c.width() / 2.0, c.height() / 2.0);
        e.resetControlPointsPos(true);
        return b;
    }();
    return w;
}

QSize canvasSize()
{
    return browser()->canvas()->size();
}

// How far what the canvas shows lies from Qt's scaled decode of the file shown: the mean difference of the
// colour channels (0 to 255) over the picture's place in the middle of the canvas, its edge pixels left out.
double shownDifference(Formtree图像浏览file* w)
{
    QImageReader r(w->btId());
    r.setScaledSize(r.size().scaled(canvasSize(), Qt::KeepAspectRatio));
    const QImage want = r.read().convertToFormat(QImage::Format_RGB32);
    const QImage shown = w->canvas()->model()->composedImage().convertToFormat(QImage::Format_RGB32);
    if (want.isNull() || shown.width() < want.width() || shown.height() < want.height())
        return 255;
    const int x0 = (shown.width() - want.width()) / 2, y0 = (shown.height() - want.height()) / 2;
    double sum = 0;
    qint64 n = 0;
    for (int y = 2; y < want.height() - 2; ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y0 + y)) + x0;
        for (int x = 2; x < want.width() - 2; ++x) {
            sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                   std::abs(qBlue(a[x]) - qBlue(b[x]));
            n += 3;
        }
    }
    return n > 0 ? sum / double(n) : 255;
}

// Qt's scaled decode of a photo (the baseline) and the browser's step to the next photo, turn about.
void BM_FolderBrowserNextPhoto(benchmark::State& state)
{
    Formtree图像浏览file* w = browser();
    const QSize area = canvasSize();
    bool loaded = true;
    int i = 0;
    const benchpair::Turns t = benchpair::turnAbout(
        state, QStringLiteral("next"),
        [&](benchpair::Lap& lap) {
            const QString f = g_photos + QStringLiteral("/photo%1.jpg").arg(i++ % kPhotos + 1);
            lap.start();
            QImageReader r(f);
            r.setScaledSize(r.size().scaled(area, Qt::KeepAspectRatio));
            const QImage img = r.read();
            lap.stop();
            benchmark::DoNotOptimize(img.constBits());
        },
        [&](benchpair::Lap& lap) {
            const qint32 next = w->nextPictureIndex(1);
            lap.start();
            w->handleBrowserKey(39, 0);  // Right: the next photo
            if (w->currIndex() != next)
                w->goTo(next);  // from the last photo back to the first
            lap.stop();
            loaded = loaded && w->engine().isLoaded();
        });
    const double ms = t.ownMs;
    // The same picture at the same size on screen: what the canvas shows matches Qt's decode within a level.
    const double diff = shownDifference(w);
    state.counters["mean_diff"] = diff;
    const QSize screen = w->screen()->geometry().size(), window = w->frameGeometry().size();
    state.SetLabel(QStringLiteral("window %1 x %2 on a %3 x %4 screen, canvas %5 x %6")
                       .arg(window.width())
                       .arg(window.height())
                       .arg(screen.width())
                       .arg(screen.height())
                       .arg(area.width())
                       .arg(area.height())
                       .toStdString());
    std::fprintf(stderr,
                 "next photo: %.1f ms (slowest %.1f), Qt's scaled decode %.1f ms (slowest %.1f), %.2fx, goal 1.25x; "
                 "window %d x %d on a %d x %d screen, canvas %d x %d; mean difference from Qt's decode %.2f; %zu "
                 "turns, load %.2f\n",
                 ms, t.ownWorstMs, t.baseMs, t.baseWorstMs, t.baseMs > 0 ? ms / t.baseMs : 0, window.width(),
                 window.height(), screen.width(), screen.height(), area.width(), area.height(), diff, t.ownTurns.size(),
                 benchpair::loadAverage());
    benchpair::sameResults(state, loaded && diff <= 1.0);
    if (t.baseMs > 0)
        goal(state, ms, t.baseMs * 1.25, "the next photo shows too slowly beside Qt's scaled decode");
}

void BM_FolderOfTenThousandOpens(benchmark::State& state)
{
    benchpair::MedianTimes times;
    qint32 count = 0;
    for (auto _ : state) {
        times.start();
        Formtree图像浏览file w(g_many, g_many, QString());
        count = w.pictureCount();
        times.stop();
    }
    state.counters["ms"] = times.median();
    state.counters["worst_ms"] = times.worst();
    state.counters["pictures"] = count;
    std::fprintf(stderr,
                 "a folder of 10,000 pictures opens in %.1f ms (slowest %.1f), goal 200 ms; %zu turns, load %.2f\n",
                 times.median(), times.worst(), times.ms.size(), benchpair::loadAverage());
    if (count != kMany)
        state.SkipWithError("the folder's list is short");
    goal(state, times.median(), 200.0, "a folder of 10,000 pictures opens too slowly");
}

}  // namespace

BENCHMARK(BM_FolderBrowserNextPhoto)->Unit(benchmark::kMillisecond)->Iterations(12)->UseManualTime();
BENCHMARK(BM_FolderOfTenThousandOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // An offscreen screen of 1920 x 1080 (the platform's configuration file), so the window is not kept to 800 x 800.
    QTemporaryDir config;
    const QString screens = config.path() + QStringLiteral("/screens.json");
    {
        QFile f(screens);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": %1, "
                               "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(kScreenW)
                    .arg(kScreenH)
                    .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    QApplication app(argc, argv);
    coffrel::installHooks();
    if (!coffrel::startUp({}))
        return 2;
    makeFixtures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete browser();
    coffrel::shutDown();
    delete g_dir;
    return g_missed ? 1 : 0;
}
