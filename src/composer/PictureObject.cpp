// What both picture objects share: properties, moves of the points by code, picture loading with the back
// picture, the edge fade and the head of the picture-state block.
#include "composer/PictureObject.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QSaveFile>
#include <cmath>
#include <limits>

#include "composer/FileUtility.h"
#include "composer/PictureState.h"
#include "composer/RecordIO.h"
#include "drawing/PictureBlends.h"
#include "drawing/PictureMemory.h"
#include "drawing/SurfaceProcess.h"
#include "ui/FontRecord.h"

namespace coffrel {

namespace {
// The test looks at what follows the last dot, in any letter case; a text without a dot is
// compared whole, so both "a.PNG" and "png" answer true.
bool backIsPng(const QString& back)
{
    const qsizetype dot = back.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? back : back.mid(dot + 1)).toLower() == QLatin1String("png");
}

// The three forms of the edge fade, the thresholds at the precision of the number drawn.
template <typename R>
void fadeEdgesBy(cSurfaceProcess& op, const SurfacePtr& s, float hideOut, R r)
{
    if (!s)
        return;
    // The fade width is a share of each side: 0.25 on an 800 x 600 surface gives 200 and 150
    // pixels.
    const qint32 bw = roundInt(double(hideOut) * s->width()), bh = roundInt(double(hideOut) * s->height());
    if (r < R(0.4))
        op.picBorderAreaHideOutA(s, bw, bh);
    else if (r < R(0.7))
        op.picBorderAreaHideOutX(s, bw, bh);
    else
        op.picBorderAreaHideOutY(s, bw, bh);
}
}  // namespace

int roundInt(double v)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested before the
    // cast because converting a double that does not fit an int is undefined.
    const double r = std::nearbyint(v);
    return std::isfinite(r) && std::abs(r) < 1.0e9 ? int(r) : 0;
}

PictureObject::PictureObject()
{
    keepPictureMemory();
    m_border = std::make_unique<CExtPicSrf>();
    m_border->setIsBorder(true);
    m_borderBack = std::make_unique<CExtPicSrf>();
    m_borderBack->setIsBorder(false);
    m_cSrfOp = std::make_unique<cSurfaceProcess>();
}

// Defined here because the header only forward-declares cSurfaceProcess, and the unique_ptr needs
// the complete type to delete it.
PictureObject::~PictureObject() = default;

// ---------------------------------------------------------------------------------------------------------------
// Properties

void PictureObject::setCPColor(qint32 c)
{
    m_p.CPColor = c;
    resetCPparam();
}

void PictureObject::setCPAlpha(double a)
{
    // Kept as a float, so CPAlpha() can differ from the value set in the last digits, as with 0.1.
    m_p.CPAlpha = float(a);
    resetCPparam();
}

void PictureObject::setCPRedius(double r)
{
    m_p.CPRedius = float(r);
    resetCPparam();
}

void PictureObject::setSrcFname(const QString& name)
{
    m_p.srcFname = name;
    // Before a picture is set up only the name is kept. Afterwards init runs again on the same
    // canvas, with an empty format so that the type comes from the file name.
    if (pictureReady()) {
        init(m_canvas, PictureSource(name), QString());
        refresh(false);
    }
}

void PictureObject::setBorderWidth(double w)
{
    const double r = std::nearbyint(w);
    // A width that is not finite or does not fit qint32 leaves the old width standing, where
    // roundInt would turn it into 0.
    if (std::isfinite(r) && r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max())
        m_border->setBorderWidth(qint32(r));
}

// ---------------------------------------------------------------------------------------------------------------
// Control points

void PictureObject::createControlPoints(bool removeit)
{
    // The keys are formed from m_keyPrefix at the moment of the call, so the prefix has to be set
    // before the points are made and must stay the same for the calls that look them up later.
    m_points.create(m_canvas, [this](int n) { return pointKey(n); }, m_p, removeit);
}

void PictureObject::resetControlPointsPos(bool toMPM)
{
    m_points.resetPositions(m_canvas, [this](int n) { return pointKey(n); }, m_p, toMPM);
}

void PictureObject::absPositionTo(int pid, double newx, double newy)
{
    m_points.place(m_canvas, [this](int n) { return pointKey(n); }, pid, newx, newy);
}

void PictureObject::PositionTo(int pid, double& newx, double& newy, bool redraw)
{
    m_points.moveTo(
        m_canvas, m_p.pullMode, pid, newx, newy,
        [this](int n, double x, double y) {
            // The same split as in pointChanging, so that a move by code and a drag by the user
            // end in the same reactions.
            if (n == 4)
                centreReaction(x, y);
            else
                cornerReaction(n, x, y);
        },
        redraw);
}

void PictureObject::setMcpPosX(int n, double x)
{
    // PositionTo needs both coordinates as variables it can write the clamped values to; the other
    // one is read from the live point, and the clamped results are dropped here.
    double y = mcpPosY(n);
    PositionTo(n, x, y);
}

void PictureObject::setMcpPosY(int n, double y)
{
    double x = mcpPosX(n);
    PositionTo(n, x, y);
}

void PictureObject::resetCPparam()
{
    m_points.applyLook(m_p);
}

void PictureObject::ReactToOuterPointChange(cControlPoint* p, double newx, double newy)
{
    if (!pictureReady() || !p)
        return;
    double scale = 1, angle = 0;
    // Scale and angle are measured from the point's present place to the new one, so this has to
    // come before the corners are turned.
    if (!scaleAndTurn(liveCentre(), QPointF(p->x(), p->y()), QPointF(newx, newy), scale, angle))
        return;
    AdjustDependentControlPoints(scale, angle);
    pointHeld(p);
}

void PictureObject::AdjustDependentControlPoints(double RadiusScale, double newAngleDelta)
{
    if (pictureReady())
        m_points.turnCorners(RadiusScale, newAngleDelta);
}

void PictureObject::pointChanging(cControlPoint* p, double& x, double& y)
{
    // A negative index means the point is not one of this object's five, and nothing reacts.
    const int n = pointIndex(p);
    if (n == 4)
        centreReaction(x, y);
    else if (n >= 0)
        cornerReaction(n, x, y);
}

void PictureObject::followCorner(int n, double newx, double newy)
{
    if (fixSize()) {
        // The parallelogram is completed from the dragged corner's new place (no slopes: upright edges are no
        // special case).
        Corners c = liveCorners();
        c[size_t(n)] = QPointF(newx, newy);
        // keepParallelogram changes one further corner in c and returns its number. That corner
        // and the new centre are what this branch writes to the record.
        const int done = keepParallelogram(c, n);
        setLiveCorners(c);
        const QPointF centre = cornersMean(c);
        if (m_points[4])
            m_points[4]->setPosition(centre.x(), centre.y());
        m_p.points[size_t(done)] = {float(c[size_t(done)].x()), float(c[size_t(done)].y())};
        m_p.points[4] = {float(centre.x()), float(centre.y())};
    } else {
        ReactToOuterPointChange(m_points[size_t(n)], newx, newy);
        // Read back from the live point after the reaction, so the record holds where the corner
        // really stands, also when the move was refused.
        if (cControlPoint* p = m_points[size_t(n)])
            m_p.points[size_t(n)] = {float(p->x()), float(p->y())};
    }
}

void PictureObject::carryCorners(double dx, double dy)
{
    // The offsets are added to the live places, so a caller passes only the movement since the
    // last call; the record is not touched here.
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            p->setPosition(p->x() + dx, p->y() + dy);
}

void PictureObject::placeCornersAroundCentre(double dx, double dy)
{
    const QPointF c = liveCentre();
    // Corners run 0 to 3 from the smallest x and y, along x first. A centre of (200, 150) with
    // half sizes 100 and 50 gives (100, 100), (300, 100), (300, 200) and (100, 200).
    setLiveCorners({QPointF(c.x() - dx, c.y() - dy), QPointF(c.x() + dx, c.y() - dy), QPointF(c.x() + dx, c.y() + dy),
                    QPointF(c.x() - dx, c.y() + dy)});
}

// ---------------------------------------------------------------------------------------------------------------
// The picture and its back picture

SurfacePtr PictureObject::loadPicture(const PictureSource& FName, const QString& type) const
{
    SurfacePtr s;
    const QString back = m_p.combinedBackPic.toString();
    // An operator of -1 means no back picture.
    if (m_p.combinedPicOP != -1 && modCairo::isLoadableSource(PictureSource(back))) {
        if (m_p.combinedPicOP == 999)
            s = modCairo::blendTwoPictures(FName, PictureSource(back), 1, 0, type);
        else
            s = modCairo::composeTwoPictures(FName, PictureSource(back), m_p.combinedPicOP, backIsPng(back), type);
    }
    // Reached without a back picture and also when combining gave nothing, so a failed combination
    // still shows the picture alone.
    if (!s) {
        QString ext = type;
        s = modCairo::pictureToSurface(FName, ext, false);
    }
    return s;
}

SurfacePtr PictureObject::combineWithBackPicture(const SurfacePtr& psrf) const
{
    const QString back = m_p.combinedBackPic.toString();
    // There is no fallback as in loadPicture: null comes back although psrf is ready, so the
    // caller has to keep its own surface for that case.
    if (m_p.combinedPicOP == -1 || !modCairo::isLoadableSource(PictureSource(back)))
        return nullptr;
    if (m_p.combinedPicOP == 999)
        return modCairo::mixPictureGrid(psrf, PictureSource(back), 1, 0, QString());
    return modCairo::composePictureOnSurface(psrf, PictureSource(back), m_p.combinedPicOP, backIsPng(back),
                                             QString());
}

void PictureObject::fadeEdges(const SurfacePtr& s, float r)
{
    fadeEdgesBy(*m_cSrfOp, s, m_p.picBorderHideOut, r);
}

void PictureObject::fadeEdges(const SurfacePtr& s, double r)
{
    fadeEdgesBy(*m_cSrfOp, s, m_p.picBorderHideOut, r);
}

// ---------------------------------------------------------------------------------------------------------------
// The picture-state block

bool PictureObject::writeBlock(QIODevice& file)
{
    const QString op = pictureState::saveOp();
    // Font and live point positions are copied into the record before it is written; otherwise the
    // block would carry the values of an earlier state. Saving therefore changes m_p. A failure
    // further down leaves the bytes already written in the device.
    fontToRec(m_p.font, m_font);
    resetControlPointsPos(true);
    if (const QString why = pictureState::writeRecord(file, m_p); !why.isEmpty())
        return fail(op, why);
    if (!m_border->SaveFile(file))
        return fail(op, QStringLiteral("相框层无法写入"));
    if (!m_borderBack->SaveFile(file))
        return fail(op, QStringLiteral("相框背景层无法写入"));
    return true;
}

bool PictureObject::SaveFile(QIODevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return fail(pictureState::saveOp(), QStringLiteral("文件没有打开写入"));
    return writeBlock(file);
}

bool PictureObject::SaveFile(const QString& fileName)
{
    const QString op = pictureState::saveOp();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return fail(op, f.errorString());
    // The magic goes in front of the block only in a file of its own; writeBlock does not write
    // it, so blocks can also be embedded in another stream.
    QByteArray magic;
    RecordWriter(magic).put<quint32>(pictureStateMagic);
    if (f.write(magic) != magic.size()) {
        f.cancelWriting();
        return fail(op, f.errorString());
    }
    // writeBlock has said why it failed.
    if (!writeBlock(f)) {
        f.cancelWriting();
        return false;
    }
    // The target file is replaced only here; each earlier exit leaves it alone.
    if (!f.commit())
        return fail(op, f.errorString());
    return true;
}

StagedRead PictureObject::stageStateBlock(QIODevice& file, const std::array<PictureParams::Point, 5>& defaults,
                                         bool wholeDevice, const QString& backFault,
                                         const std::vector<BlockLayer>& more)
{
    const QString op = pictureState::loadOp();
    qint64 start = 0;
    qsizetype pos = 0;
    // Shared, so that the record read here lives on in the returned closure until that is applied
    // or dropped.
    auto p = std::make_shared<PictureParams>();
    QString why;
    if (!pictureState::readRecord(file, defaults, *p, start, pos, why)) {
        fail(op, why);
        return {};
    }

    std::vector<BlockLayer> layers;
    layers.reserve(2 + more.size());
    // The order of this list is the order of the blocks in the device and has to match writeBlock,
    // with the additional layers after the two frame layers.
    layers.push_back({[this](QIODevice& f) { return m_border->stageLoad(f); }, QStringLiteral("相框层无法读取")});
    layers.push_back({[this](QIODevice& f) { return m_borderBack->stageLoad(f); }, backFault});
    layers.insert(layers.end(), more.begin(), more.end());

    // Every layer reads into scratch state of its own: nothing changes until the whole block has been read.
    std::vector<StagedRead> reads;
    reads.reserve(layers.size());
    QString failed;
    // pos counts from the start of the block: a block starting at byte 4 with a record of 300
    // bytes has its first layer at byte 304.
    if (!file.seek(start + pos))
        failed = QStringLiteral("参数记录不完整或已损坏");
    for (const BlockLayer& l : layers) {
        if (!failed.isEmpty())
            break;
        // Each stage leaves the device behind its own block, where the next one begins. The first
        // failure ends the loop, since the place of the following blocks is then unknown; an entry
        // without a stage function counts as a failure.
        StagedRead r = l.stage ? l.stage(file) : StagedRead();
        if (!r)
            failed = l.fault;
        else
            reads.push_back(std::move(r));
    }
    if (failed.isEmpty() && wholeDevice && !file.atEnd())
        failed = QStringLiteral("参数块后有多余数据");
    if (!failed.isEmpty()) {
        file.seek(start);
        fail(op, failed);
        return {};
    }
    // The closure holds this and moves the record out of p, so it is to be applied at most once
    // and while the object still lives.
    return [this, reads = std::move(reads), p] {
        for (const StagedRead& r : reads)
            r();
        // Set after the layers have taken their blocks, so each keeps its role whatever the blocks
        // brought.
        m_border->setIsBorder(true);
        m_borderBack->setIsBorder(false);
        m_p = std::move(*p);
        m_p.picVisible = -1;
    };
}

void PictureObject::takeLoadedRecord()
{
    // The names are rerooted first because the file check below and setSrcFname work with them.
    // The points are made before they are placed, and both happen before the picture is set up
    // again. When the file is not there, the name stays in the record and no new picture is
    // loaded.
    pictureState::rerootNames(m_p);
    createControlPoints(false);
    resetControlPointsPos(false);
    if (pictureState::sourceFileThere(m_p))
        setSrcFname(m_p.srcFname);
    recToFont(m_p.font, m_font);
}

}  // namespace coffrel
