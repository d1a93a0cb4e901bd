/*
 * Holds the canvas control points of a picture and moves data between them, the parameter record
 * and the drawing coordinates. The caller supplies the canvas and a key for each point; the slots
 * are QPointers, so a point deleted elsewhere reads as null and is passed over. Places are read
 * from the live points, so they follow a drag at once, and reach the record only through
 * resetPositions with toMPM set. The free functions at the end turn coordinates about the
 * picture's centre, one in each direction.
 */
#include "composer/PicturePoints.h"

#include <cmath>

#include "drawing/cCairo.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel {

namespace {
constexpr qint32 kCentreColour = 0xFF00FF;
const QString kTag = QStringLiteral("mcc");
}  // namespace

cControlPoint* PicturePoints::at(int pos) const
{
    return pos >= 0 && pos <= 4 ? m_points[size_t(pos)].data() : nullptr;
}

int PicturePoints::indexOf(const cControlPoint* p) const
{
    // A null p must not enter the loop: an empty slot compares equal to null and would be reported
    // as a match.
    for (int i = 0; p && i < 5; ++i)
        if (m_points[size_t(i)] == p)
            return i;
    return -1;
}

double PicturePoints::x(int n) const
{
    cControlPoint* p = at(n);
    return p ? p->x() : 0;
}

double PicturePoints::y(int n) const
{
    cControlPoint* p = at(n);
    return p ? p->y() : 0;
}

Corners PicturePoints::corners() const
{
    Corners c;
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            c[size_t(i)] = QPointF(p->x(), p->y());
    return c;
}

void PicturePoints::setCorners(const Corners& c)
{
    for (int i = 0; i < 4; ++i)
        if (cControlPoint* p = m_points[size_t(i)])
            p->setPosition(c[size_t(i)].x(), c[size_t(i)].y());
}

QPointF PicturePoints::centre() const
{
    cControlPoint* p = m_points[4];
    return p ? QPointF(p->x(), p->y()) : QPointF();
}

void PicturePoints::turnCorners(double scale, double angle)
{
    Corners c = corners();
    turnAbout(c, centre(), scale, angle);
    setCorners(c);
}

void PicturePoints::create(ucCanvasModel* canvas, const KeyOf& key, const PictureParams& p, bool removeit)
{
    if (!canvas)
        return;
    cControlPoints* cps = canvas->controlPoints();
    cps->remove(key(4));
    m_points[4] = cps->add(key(4), 0, 0, kCentreColour, 50, 0, true);
    if (m_points[4])
        m_points[4]->setTag(kTag);
    for (int i = 0; i < 4; ++i) {
        cps->remove(key(i));
        m_points[size_t(i)] = nullptr;
        // The slot is already cleared, so a corner left out here counts as missing, and a later
        // place() makes it anew.
        if (removeit)
            continue;
        m_points[size_t(i)] = cps->add(key(i), 0, 0, p.CPColor, p.CPRedius, p.CPAlpha, true);
        if (m_points[size_t(i)])
            m_points[size_t(i)]->setTag(kTag);
    }
}

void PicturePoints::place(ucCanvasModel* canvas, const KeyOf& key, int pid, double x, double y)
{
    if (pid < 0 || pid > 4 || !canvas)
        return;
    cControlPoint* p = m_points[size_t(pid)];
    if (!p) {
        // A point made here gets this fixed look, not the parameters' one; applyLook gives the
        // corners theirs.
        p = canvas->controlPoints()->add(key(pid), x, y, 0xFF00, 10, 0.25, true);
        m_points[size_t(pid)] = p;
    }
    if (p)
        p->setPosition(x, y);
}

void PicturePoints::resetPositions(ucCanvasModel* canvas, const KeyOf& key, PictureParams& p, bool toMPM)
{
    if (!canvas)
        return;
    for (int i = 0; i < 5; ++i) {
        if (toMPM) {
            // A missing point leaves its saved place as it was.
            if (cControlPoint* cp = m_points[size_t(i)])
                p.points[size_t(i)] = {float(cp->x()), float(cp->y())};
        } else {
            place(canvas, key, i, p.points[size_t(i)].x, p.points[size_t(i)].y);
        }
    }
}

void PicturePoints::moveTo(ucCanvasModel* canvas, int pullMode, int pid, double& x, double& y, const Reaction& react,
                           bool redraw)
{
    if (!canvas)
        return;
    const double W = canvas->canvasWidth(), H = canvas->canvasHeight();
    if (x > W)
        x = W;
    // Written as a negation so that a NaN, which passes the upper check, becomes 0 too. On a
    // canvas 800 wide, 900 becomes 800 and -5 becomes 0.
    if (!(x >= 0))
        x = 0;
    if (y > H)
        y = H;
    if (!(y >= 0))
        y = 0;
    cControlPoint* p = at(pid);
    if (pullMode == 2) {
        if (p)
            p->setPosition(x, y);
    } else if (p) {
        // The reaction may remove or remake points, so the slot is read again afterwards instead
        // of using p.
        react(pid, x, y);
        // As after a drag, the point itself ends where it was sent.
        if (m_points[size_t(pid)])
            m_points[size_t(pid)]->setPosition(x, y);
    }
    if (redraw)
        canvas->redraw(false);
}

void PicturePoints::removeAll(ucCanvasModel* canvas, const KeyOf& key)
{
    if (!canvas)
        return;
    for (int i = 0; i < 5; ++i) {
        canvas->controlPoints()->remove(key(i));
        m_points[size_t(i)] = nullptr;
    }
}

void PicturePoints::applyLook(const PictureParams& p)
{
    // The centre, point 4, is left out and keeps its own colour and size.
    for (int i = 0; i < 4; ++i) {
        if (cControlPoint* cp = m_points[size_t(i)]) {
            cp->setAlpha(p.CPAlpha);
            cp->setColor(p.CPColor);
            cp->setRadius(p.CPRedius);
        }
    }
}

double carriedX(QPointF centre, double rscale, double angle, double& dx, double& dy)
{
    cCairoMatrix m;
    // The steps act on the point in reverse order: scaled, turned, then moved. With centre (100,
    // 50), scale 2 and angle 0, (3, 4) becomes (106, 58).
    m.translate(centre.x(), centre.y());
    m.rotate(angle);
    m.scale(rscale, rscale);
    m.transformPoint(dx, dy);
    return std::isfinite(dx) ? dx : 0;
}

bool deviceToPicture(ucCanvasModel* canvas, QPointF centre, double angle, double& x, double& y)
{
    if (!canvas)
        return false;
    ContextPtr cc = canvas->sceneContext();
    if (!cc)
        return false;
    // The scene context is shared, so the turn is set only between save and restore. deviceToUser
    // applies the inverse of the whole transform, including what the context already carried.
    cc->save();
    cc->translate(centre.x(), centre.y());
    cc->rotate(angle);
    cc->deviceToUser(x, y);
    cc->restore();
    return true;
}

}  // namespace coffrel
