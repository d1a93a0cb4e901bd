/*
 * Paints a small borderless window frame by frame on the base layer of a canvas model. Form_Load
 * creates the pixel engine, starts the timer and paints the first frame; later frames come from
 * timer steps and from the canvas's draw requests, both through paintStep. The flag m_inTick is
 * shared by all of these: while it is set, new steps and draw requests are ignored and release()
 * puts off the deletion. m_process is set from Form_Load until closeEvent, so draw requests
 * outside that span paint nothing.
 */
#include "drawing/widgets/FormSplash.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/cCairo.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

// paintStep picks an index from 0 to 11, so a change of length must also change the factor and the
// clamp there.
const int FormLoad::titleFillIds[12] = {348, 57, 82, 86, 139, 145, 337, 339, 347, 422, 486, 416};

namespace {

// The window's size and where its texts stand (sizes in points).
constexpr int kWidth = 505, kHeight = 287;
constexpr double kTitleSize = 38, kTitleX = 80, kTitleY = 100;
constexpr double kMessageSize = 24, kMessageTop = 130, kMessageEchoTop = 132;
constexpr double kClockSize = 14, kClockTop = 204;
constexpr int kSplashPart = 18;  // "启动窗口"

// Caps the sum of a random part and an offset: 0.9 * 255 + 60 = 289.5 becomes 255. There is no
// lower bound, so callers must pass values that are not negative.
int component(double v)
{
    return std::min(255, int(std::nearbyint(v)));
}

// Red lies in the lowest byte: rgb(192, 192, 255) gives 0xFFC0C0. Parts above 255 would spill into
// the next colour, hence component() for computed ones.
qint32 rgb(int r, int g, int b)
{
    return qint32(r | g << 8 | b << 16);
}

// The built-in picture as its bytes decode: the installed file "res/<id>.png" or ".jpg", else the built-in one.
QImage builtin(int id)
{
    return coffrel::builtinPictureDecoded(id);
}
}  // namespace

FormLoad::FormLoad(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), ucCanvas1(new ucCanvas(this))
{
    resize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FormLoad::Timer1_Timer);
    ucCanvasModel* m = ucCanvas1->model();
    m->setBackColor(rgb(192, 192, 255));
    m->setBackFillColor(rgb(192, 192, 255));
    modCairo::answerSkinPictureRequests(*m);
    // The canvas covers the window and its handlers take the key and double-click events, so
    // closing is wired to the model's signals as well as to this window's own handlers.
    connect(m, &ucCanvasModel::keyPressed, this, [this](int, int) { close(); });
    connect(m, &ucCanvasModel::doubleClicked, this, [this] { close(); });
    connect(m, &ucCanvasModel::drawRequest, this, [this](cCairoContext*) {
        if (!m_inTick && m_process)
            paintStep();
    });
    ucCanvas1->setGeometry(rect());
}

FormLoad::~FormLoad() = default;

namespace {
// The QPointer turns null when the window is destroyed by other means, so defaultInstance() then
// makes a new one instead of returning a dangling pointer.
QPointer<FormLoad>& sharedInstance()
{
    static QPointer<FormLoad> inst;
    return inst;
}
}  // namespace

FormLoad* FormLoad::defaultInstance()
{
    QPointer<FormLoad>& inst = sharedInstance();
    if (!inst)
        inst = new FormLoad;
    return inst;
}

void FormLoad::release()
{
    QPointer<FormLoad>& inst = sharedInstance();
    FormLoad* f = inst.data();
    if (!f)
        return;
    // Cleared before close(), so a call to defaultInstance() from here on no longer finds the
    // window being closed.
    inst.clear();
    f->close();
    // With the flag set, one of this object's methods is still on the call stack and will touch
    // its members again, so the deletion must wait for the event loop.
    if (f->m_inTick)
        f->deleteLater();
    else
        delete f;
}

ucCanvasModel* FormLoad::canvas() const
{
    return ucCanvas1->model();
}

QImage FormLoad::frame() const
{
    return canvas()->canvasPicture();
}

double FormLoad::rnd()
{
    return coffrel::appRandom().next();
}

QByteArray FormLoad::pictureData(int id)
{
    return canvas()->providers().pictureData(id);
}

void FormLoad::Form_Load()
{
    m_process = std::make_unique<cSurfaceProcess>();
    m_clock = coffrel::appClock().now().toString(QStringLiteral("HH:mm:ss"));
    m_timer.start();
    ucCanvasModel* m = canvas();
    // The canvas asks for a frame at each step of its set-up; the one painted at the end stands for them all.
    m_inTick = true;
    modCairo::setupCanvasBack(m, kSplashPart, 1.0);
    // Example: a 1920 by 1080 screen at the origin has its centre at (959, 539), so the 505 by 287
    // window goes to (707, 396).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
    ucCanvas1->setGeometry(0, 0, width(), height());
    // A hidden widget gets its resize event only when shown, so the model is sized directly,
    // before the background is applied.
    m->resize(width(), height());
    m->setBackFillKind(ucCanvasModel::FillTile);
    m->setBackTileId(viewSettings[kSplashPart].wallpaperId);
    m->applyBackSettings(false);
    show();
    m_inTick = false;
    paintStep();
}

void FormLoad::Timer1_Timer()
{
    if (m_inTick)
        return;
    m_inTick = true;
    // processEvents() may run code that deletes this window; the guard is therefore lowered only
    // if the object still exists. A timer event arriving in there returns at once because the
    // guard is set.
    QPointer<FormLoad> self(this);
    m_clock = coffrel::appClock().now().toString(QStringLiteral("HH:mm:ss"));
    paintStep();
    QCoreApplication::processEvents();
    if (self)
        m_inTick = false;
}

void FormLoad::paintStep()
{
    ucCanvasModel* m = canvas();
    // Called from Timer1_Timer this is true, and the guard stays up through processEvents();
    // called from Form_Load or a draw request it is false, and the guard drops after the frame.
    const bool drawing = m_inTick;
    m_inTick = true;  // the canvas's own redraw requests wait until this frame is done
    const int W = m->canvasWidth(), H = m->canvasHeight();
    m->clearLayer(ucCanvasModel::BaseLayer);
    ContextPtr cc = m->baseContext();
    auto frameDone = [&] {
        // The redraw comes before the flag is restored, so a draw request it raises can't start
        // another frame.
        m->redraw();
        m_inTick = drawing;
    };
    if (!cc) {
        m_inTick = drawing;
        return;
    }
    // Border: a band cut from a random skin picture, else a plain line.
    qint32 any = 0;
    QByteArray border;
    const qint32 borderSize = loadWallPaperData(any, border, false);
    cc->save();
    cc->rectangle(4, 4, W - 8, H - 8);
    cc->setLineCap(1);
    cc->setLineJoin(1);
    // The band needs the wallpaper setting, some bytes and a successful decode; if one is lacking,
    // band is null and the plain line is drawn.
    SurfacePtr band = viewSettings[kSplashPart].useWallpaper && borderSize > 0 ? cCairoSurface::fromBytes(border)
                                                                                : nullptr;
    if (band) {
        cc->setLineWidth(15);
        cc->setSourceColor(rgb(200, 160, 200), 1);
        cc->stroke(false, band->createPattern(1));
    } else {
        cc->setLineWidth(12);
        cc->setSourceColor(rgb(200, 160, 200), 1);
        cc->stroke();
    }
    cc->restore();

    // The two built-in pictures.
    if (!m->drawPicture(builtin(220), 18, 10, 100, 100) || !m->drawPicture(builtin(221), W - 114, H - 114, 90, 90))
        return frameDone();

    // Title filled from one of the title pictures.
    const int fillId = titleFillIds[std::clamp(int(std::nearbyint(rnd() * 11)), 0, 11)];
    const QByteArray fill = pictureData(fillId);
    if (m_process)
        m_process->drawArtString3(cc, appTitle, kTitleSize, kTitleX, kTitleY, 0, 0, fill.isEmpty() ? QVariant() : QVariant(fill));

    // Message with a shadow, in colours that change at every paint.
    double r[6];
    // Drawn before the message test, so each frame that gets this far takes six numbers here, with
    // or without a message.
    for (double& v : r)
        v = rnd();
    if (!m_message.isEmpty()) {
        const qint32 first = rgb(component(r[0] * 255 + 30), component(r[1] * 255), component(r[2] * 255 + 20)),
                     second = rgb(component(r[3] * 255), component(r[4] * 255 + 30), component(r[5] * 255 + 60));
        m->drawText(m_message, W / 2.0, kMessageTop, first, false, kMessageSize);
        // The second colour goes over the first, two pixels lower, so the first shows as an edge
        // above it.
        m->drawText(m_message, W / 2.0, kMessageEchoTop, second, false, kMessageSize);
    }

    // Clock box and clock.
    cc->rectangle(W / 2.0 - 41, 202, 90, 26);
    cc->setLineWidth(0.2);
    // The path has to outlive this stroke, because the fill below uses the same rectangle.
    cc->stroke(true);
    cc->setSourceColor(rgb(220, 220, 220), 0.48);
    cc->fill();
    m->drawText(m_clock, W / 2.0, kClockTop, rgb(0, 0, 255), true, kClockSize);
    frameDone();
}

void FormLoad::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ucCanvas1->setGeometry(rect());
}

void FormLoad::keyPressEvent(QKeyEvent*)
{
    close();
}

void FormLoad::mouseDoubleClickEvent(QMouseEvent*)
{
    close();
}

void FormLoad::closeEvent(QCloseEvent* e)
{
    // Ends the painting but keeps the object and its message; Form_Load sets up the engine and
    // timer again if the window is reopened.
    m_timer.stop();
    m_process.reset();
    e->accept();
}
