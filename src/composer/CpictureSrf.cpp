// The framed picture object's state, defaults, properties, set-up and picture-state block.
#include "composer/CpictureSrf.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "common/Random.h"
#include "composer/PictureState.h"
#include "drawing/ColorPack.h"
#include "drawing/SurfaceProcess.h"

namespace {
using namespace coffrel::pictureState;
constexpr qint64 kMaxBlockBytes = maxBytes;
const QString kLoadOp = loadOp();
}  // namespace

CpictureSrf::CpictureSrf(QObject* parent) : QObject(parent)
{
    // The object's address in the prefix keeps the keys of two objects alive at the same time
    // apart.
    m_keyPrefix = QStringLiteral("imge881") + QString::number(quintptr(this));
    connect(m_cSrfOp.get(), &cSurfaceProcessEvents::showMsg, this, &CpictureSrf::showMsg);
    resetMPMToZero();
}

CpictureSrf::~CpictureSrf()
{
    CloseAll();
}

std::array<PictureParams::Point, 5> CpictureSrf::defaultPoints() const
{
    if (!m_canvas)
        return {{{30, 30}, {500, 30}, {500, 500}, {30, 500}, {250, 250}}};
    // On a 1000 by 800 canvas corner 2 lands at (600, 480). The fifth point is the middle of the
    // canvas, (500, 400), not the middle of the four corners, (315, 255).
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    const float w6 = float(0.6 * W), h6 = float(0.6 * H);
    return {{{30, 30}, {w6, 30}, {w6, h6}, {30, h6}, {float(W / 2), float(H / 2)}}};
}

void CpictureSrf::resetMPMToZero()
{
    m_p.CPColor = coffrel::rgbColor(0, 0, 255);
    coffrel::pictureState::resetSharedDefaults(m_p);
    m_p.points = defaultPoints();
    m_border->resetMPMToZero();
    m_borderBack->resetMPMToZero();
    m_font = QFont(QStringLiteral("微软雅黑"));
    m_font.setPointSizeF(16);
    m_font.setBold(false);
    // Set after the layer's own reset above, so this colour is the one that stays.
    m_borderBack->setColor(coffrel::rgbColor(20, 80, 200));
    createControlPoints(false);
    resetControlPointsPos(false);
}

void CpictureSrf::CloseAll()
{
    m_points.removeAll(m_canvas, [this](int n) { return pointKey(n); });
}

QVariant CpictureSrf::bookmarkPic(const QString& FName, const QString& gs)
{
    // The request goes out as a signal only; the returned QVariant is always invalid.
    emit decoratorPic(FName, gs);
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

void CpictureSrf::setUseMaskPicOP(qint32 code)
{
    m_p.useMaskPicOP = code;
    applyColourOperation(false);
}

// Each run starts again from m_prepared, so changing the code never stacks one operation on
// another. Code 0 shows m_prepared itself, and if the copy fails the picture shown before stays.
void CpictureSrf::applyColourOperation(bool wait)
{
    if (!m_prepared)
        return;
    if (m_p.useMaskPicOP == 0) {
        m_picSurface = m_prepared;
        return;
    }
    SurfacePtr s = m_prepared->copy();
    if (!s)
        return;
    coffrel::WaitCursor hourglass(wait);
    m_cSrfOp->changeSrfColor(s, m_p.maskPicOP, m_p.useMaskPicOP);
    m_picSurface = s;
}

void CpictureSrf::setStretch(bool v)
{
    // True is stored as -1. Switching on does not compute a scale here; preparePicture does that
    // for the next picture.
    m_p.stretch = v ? -1 : 0;
    if (!v)
        m_fitScale = 1;
}

void CpictureSrf::setPullMode(qint32 mode)
{
    if (mode >= std::numeric_limits<qint16>::min() && mode <= std::numeric_limits<qint16>::max())
        m_p.pullMode = qint16(mode);
}

void CpictureSrf::setCanvas(ucCanvasModel* canvas)
{
    attachCanvas(this, canvas, &CpictureSrf::onPointChanging, &CpictureSrf::onDragEnded);
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up

void CpictureSrf::init(ucCanvasModel* uc, const PictureSource& FName, const QString& gss)
{
    // Stays false until preparePicture has finished, so a failed load leaves the object marked as
    // not ready.
    m_picReady = false;
    if (!m_canvas)
        m_canvas = uc;
    const bool isFile = modCairo::pictureSourceKind(FName) == modCairo::SourceFile;
    if (isFile)
        m_p.srcFname = std::get<QString>(FName.value);
    QString type = gss;
    // A type given by the caller wins; the file suffix, lower-cased, is used only when there is
    // none.
    if (type.isEmpty() && isFile)
        type = QFileInfo(std::get<QString>(FName.value)).suffix().toLower();
    m_isPng = type == QLatin1String("jpng") || type == QLatin1String("png");

    SurfacePtr s = loadPicture(FName, type);
    if (!s) {
        m_prepared.reset();
        m_picSurface.reset();
        return;
    }
    if (!m_canvas)
        m_canvas = uc;
    preparePicture(s, true);
}

void CpictureSrf::init2(ucCanvasModel*, const SurfacePtr& psrf, bool ispng)
{
    m_picReady = false;
    m_isPng = ispng;
    // Dropped before any check, so a null or too small surface leaves no picture rather than the
    // old one.
    m_prepared.reset();
    m_picSurface.reset();
    if (!psrf)
        return;
    // Without a combined result the surface is used as it came. Either side under 10 pixels is
    // then refused, so 9 by 200 is too small.
    SurfacePtr s = combineWithBackPicture(psrf);
    if (!s)
        s = psrf;
    if (s->width() < 10 || s->height() < 10)
        return;
    preparePicture(s, false);
}

void CpictureSrf::preparePicture(const SurfacePtr& loaded, bool fromSource)
{
    const int w = loaded->width(), h = loaded->height();
    emit reportSize(w, h);
    SurfacePtr pic = loaded;
    // Edges fade only for values above 0 and up to 0.5. If the copy for the fade cannot be made,
    // the picture is used unfaded.
    if (m_p.picBorderHideOut > 0 && m_p.picBorderHideOut <= 0.5f) {
        const double r = coffrel::appRandom().next();
        // A surface handed in by the caller stays as it came.
        if (!fromSource)
            pic = loaded->copy();
        if (pic) {
            fadeEdges(pic, r);
        } else {
            pic = loaded;
        }
    }
    m_prepared = pic;
    m_picSurface = pic;
    if (m_p.useMaskPicOP != 0)
        applyColourOperation(fromSource);

    const double W = m_canvas ? m_canvas->canvasWidth() : 0, H = m_canvas ? m_canvas->canvasHeight() : 0;
    // The smaller ratio makes the whole picture fit: 2000 by 1000 on a 1000 by 800 canvas gives
    // min(0.5, 0.8) = 0.5.
    m_fitScale = stretch() ? std::min(W / w, H / h) : 1.0;
    if (!fromSource && m_fitScale == 0)
        m_fitScale = 1;
    // Half the shorter side, at most 40, so a 60 by 200 picture gets 30.
    if (m_points[4])
        m_points[4]->setRadius(std::min({w / 2.0, h / 2.0, 40.0}));
    m_refDiagonal = std::hypot(double(w), double(h));
    m_picReady = true;
    // With a fixed size the corners stay where they are, though the picture is already marked
    // ready.
    if (fixSize())
        return;
    // Takes half the width and height: 2000 by 1000 at scale 0.5 gives 500 and 250.
    placeCornersAroundCentre(w * m_fitScale / 2, h * m_fitScale / 2);
    double x = m_p.points[0].x, y = m_p.points[0].y;
    PositionTo(0, x, y);
}

// ---------------------------------------------------------------------------------------------------------------
// The picture-state block

bool CpictureSrf::loadFile(QIODevice& file)
{
    // Either frame layer that cannot be read is reported as the frame layer.
    const coffrel::StagedRead read = stageStateBlock(file, defaultPoints(), false, QStringLiteral("相框层无法读取"));
    // A failed stage ends the load here, before read() or takeLoadedRecord() has run.
    if (!read)
        return false;
    read();
    takeLoadedRecord();
    return true;
}

bool CpictureSrf::loadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxBlockBytes)
        return fail(kLoadOp, QString());
    if (!readMagic(f))
        return fail(kLoadOp, QString());
    return loadFile(f);
}

// Copies by saving to memory and loading that again. Owner and canvas are set directly, the canvas
// before the load because loadFile calls defaultPoints(), which depends on it. If saving fails,
// the caller still gets an object, with its default state.
std::unique_ptr<CpictureSrf> CpictureSrf::clony()
{
    auto copy = std::make_unique<CpictureSrf>();
    copy->setOwner(m_owner);
    copy->setCanvas(m_canvas);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    if (SaveFile(buf)) {
        // Saving leaves the buffer at its end, so it is rewound before reading.
        buf.seek(0);
        copy->loadFile(buf);
    }
    return copy;
}
