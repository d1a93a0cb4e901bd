// The 3D window's first open in a program: from the command that opens it (the reading window's "立方体显示" on a
// folder of photographs, a 4000 x 3000 JPEG selected) to its first picture drawn on screen, beside a bare Qt
// OpenGL first frame of the same picture: a window of the same size, a QOpenGLContext on a QOffscreenSurface
// (the same compatibility format), the JPEG decoded and uploaded as a texture, one frame drawn into a
// framebuffer object, read back and painted. The first open is the first of a process (the OpenGL driver, its
// shaders, the program's fonts and menus all come the first time), so each turn is a process of its own: the
// bench program started again as a child, timing its own run from the command to the first paint that shows the
// picture and printing "first <ms> <shown>". Baseline and program take turns. The goal: within 1.5 times the
// bare first frame. The program's side paints its framed picture (and copies the decoded picture in) in row
// bands on the pool's threads, the baseline runs on one: the row's label says so. With COFFREL_BENCH_STEPS set,
// the bare frame's steps are printed with their times. "same" is 1 when both showed the picture in the middle
// of their window in every turn (the two draw it differently: the program frames it, turns it in the scene);
// that the program's faster paints give its own pixels exactly is for the tests of the 3D folder.
//
// OpenGL needs a display: without one the program runs itself again under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <GL/gl.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPaintEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "drawing/pixels/SurfaceBands.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "gl3d/widgets/Install.h"
#include "common/Provided.h"
#include "support/Compare.h"
#include "support/PhotoLike.h"
#include "workspace/WorkspaceHooks.h"

namespace {

constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kPhotos = 6;
QString g_self;

// ---- the children -------------------------------------------------------------------------------------------

QElapsedTimer g_since;

// With COFFREL_BENCH_STEPS set, the bare frame's steps with their times on stderr.
void step(const char* what)
{
    static const bool on = qEnvironmentVariableIsSet("COFFREL_BENCH_STEPS");
    if (on)
        std::fprintf(stderr, "%8.1f %s\n", double(g_since.nsecsElapsed()) / 1e6, what);
}

void sayFirst(bool shown)
{
    std::printf("first %.1f %d\n", double(g_since.nsecsElapsed()) / 1e6, shown ? 1 : 0);
    std::fflush(stdout);
}

// The bare first frame: the window, the context, the picture decoded and uploaded, one frame drawn and read back,
// the read-back frame painted.
class BareFrame : public QWidget {
public:
    explicit BareFrame(const QString& file) : m_file(file)
    {
        if (QScreen* s = QApplication::primaryScreen())
            setGeometry(s->availableGeometry());
    }
    bool drawOnce()
    {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setVersion(2, 1);
        format.setAlphaBufferSize(8);
        format.setDepthBufferSize(16);
        QOffscreenSurface surface;
        surface.setFormat(format);
        surface.create();
        QOpenGLContext context;
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        step("context");
        QImageReader reader(m_file);
        QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return false;
        step("decoded");
        const int w = width(), h = height();
        {
            QOpenGLFramebufferObjectFormat f;
            f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
            f.setInternalTextureFormat(GL_RGBA8);
            QOpenGLFramebufferObject fbo(w, h, f);
            if (!fbo.isValid() || !fbo.bind())
                return false;
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         picture.constBits());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            step("uploaded");
            glViewport(0, 0, w, h);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnable(GL_TEXTURE_2D);
            // The picture fitted into the frame, kept in proportion.
            const double k = std::min(double(w) / picture.width(), double(h) / picture.height());
            const float sx = float(picture.width() * k / w), sy = float(picture.height() * k / h);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1);
            glVertex2f(-sx, -sy);
            glTexCoord2f(1, 1);
            glVertex2f(sx, -sy);
            glTexCoord2f(1, 0);
            glVertex2f(sx, sy);
            glTexCoord2f(0, 0);
            glVertex2f(-sx, sy);
            glEnd();
            m_frame = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, m_frame.bits());
            m_frame.mirror();
            step("drawn and read back");
            glDeleteTextures(1, &tex);
            fbo.release();
        }
        context.doneCurrent();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        step("paint");
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!m_frame.isNull())
            p.drawImage(0, 0, m_frame);
        if (!m_said) {
            m_said = true;
            QTimer::singleShot(0, this, [this] {
                sayFirst(!m_frame.isNull() && qAlpha(m_frame.pixel(m_frame.width() / 2, m_frame.height() / 2)) > 200);
                close();
                QCoreApplication::quit();
            });
        }
    }

private:
    QString m_file;
    QImage m_frame;
    bool m_said = false;
};

// The window the command is given from, shown and painted before the clock starts (the display's connection,
// the style and the fonts are up, as in a program a person uses).
std::unique_ptr<QMainWindow> showLauncher()
{
    auto w = std::make_unique<QMainWindow>();
    w->setCentralWidget(new QLabel(QStringLiteral("图片立体浏览 Coffrel")));
    w->resize(983, 587);
    w->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return w;
}

int bareChild(int argc, char** argv, const QString& file)
{
    QApplication app(argc, argv);
    const std::unique_ptr<QMainWindow> launcher = showLauncher();
    QTimer::singleShot(0, [&] {
        g_since.start();
        auto* w = new BareFrame(file);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->drawOnce())
            std::fprintf(stderr, "no OpenGL frame\n");
        w->show();
    });
    return app.exec();
}

// The program's first open: the first paint of the 3D window's canvas that shows the picture; then the window
// closes.
class FirstPictureWatch : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && qobject_cast<ucCanvas*>(o)) {
            auto* form = qobject_cast<coffrel::gl3d::FormOpenGL*>(static_cast<QWidget*>(o)->window());
            const SurfacePtr base = form ? form->window().canvas().baseSurface() : SurfacePtr();
            if (base && form->window().canvas().visible()) {
                base->flush();
                const bool shown = (base->pixel(base->width() / 2, base->height() / 2) >> 24) > 200;
                if (shown) {
                    m_seen = true;
                    QTimer::singleShot(0, form, [form] {
                        sayFirst(true);
                        form->close();
                    });
                }
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

int programChild(int argc, char** argv, const QString& file)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("COFFREL_HOME", QFile::encodeName(home.path() + QStringLiteral("/")));
    coffrel::installHooks();
    if (!coffrel::startUp({}))
        return 2;
    coffrel::gl3d::install();
    const std::unique_ptr<QMainWindow> launcher = showLauncher();
    FirstPictureWatch watch;
    app.installEventFilter(&watch);
    QTimer::singleShot(0, [&] {
        g_since.start();
        auto* cube = coffrel::provided<coffrel::workspace::CubeWindow>();
        if (cube)
            cube->open(nullptr, QFileInfo(file).path(), file);
        app.quit();
    });
    const int rc = app.exec();
    coffrel::shutDown();
    return rc;
}

// ---- the turns ----------------------------------------------------------------------------------------------

struct First {
    double ms = -1;
    bool shown = false;
};

First runChild(const QString& mode, const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(g_self, {QStringLiteral("--first-open-child"), mode, file});
    First f;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return f;
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("first ")) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 3) {
                f.ms = parts[1].toDouble();
                f.shown = parts[2].toInt() == 1;
            }
        }
    return f;
}

void BM_FirstOpenToFirstPicture(benchmark::State& state)
{
    QTemporaryDir dir;
    for (int i = 0; i < kPhotos; ++i)
        if (!benchsupport::savePhotoLike(dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1)), kPhotoW, kPhotoH,
                                         quint32(i + 7))) {
            state.SkipWithError("the photographs could not be written");
            return;
        }
    const QString first = dir.filePath(QStringLiteral("photo1.jpg"));
    benchpair::MedianTimes base, own;
    bool same = true;
    for (auto _ : state) {
        const First b = runChild(QStringLiteral("bare"), first);
        const First o = runChild(QStringLiteral("program"), first);
        if (b.ms < 0 || o.ms < 0) {
            state.SkipWithError("a child never drew its first picture");
            return;
        }
        same = same && b.shown && o.shown;
        base.ms.push_back(b.ms);
        own.ms.push_back(o.ms);
        std::fprintf(stderr, "turn: bare %.0f ms, program %.0f ms\n", b.ms, o.ms);
        state.SetIterationTime(o.ms / 1000.0);
    }
    state.counters["ms"] = own.median();
    state.counters["base_ms"] = base.median();
    state.counters["x_base"] = own.median() > 0 ? base.median() / own.median() : 0;
    state.counters["x_goal"] = base.median() > 0 ? own.median() / base.median() : 0;  // at most 1.5
    benchpair::sameResults(state, same);
    benchpair::gainIsParallelism(state, coffrel::spx::bandThreads());
}

}  // namespace

BENCHMARK(BM_FirstOpenToFirstPicture)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--first-open-child") == 0) {
        const QString file = QString::fromLocal8Bit(argv[3]);
        return std::strcmp(argv[2], "bare") == 0 ? bareChild(argc, argv, file) : programChild(argc, argv, file);
    }
    // No display (the benchmark runner runs offscreen): again under a virtual X server with Mesa.
    if (qEnvironmentVariableIsEmpty("COFFREL_BENCH_XVFB") &&
        (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))) {
        setenv("COFFREL_BENCH_XVFB", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1600x1000x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
    }
    QApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
