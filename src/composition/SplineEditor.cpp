/*
 * Edits a closed curve through the control points it creates on the canvas. load turns spline text
 * into points, addPoint and removePoint work only at the end of the row, and result turns the
 * current positions back into text. m_points and m_flags run in parallel and must grow and shrink
 * together. Point i has the key made from i, which holds because only the last point is ever taken
 * away.
 */
#include "composition/SplineEditor.h"

#include <QRegularExpression>

#include "common/Random.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureLoading.h"
#include "drawing/ucCanvasModel.h"
#include "ui/SkinLibrary.h"

namespace coffrel::composition {

namespace {
QString pointKey(int i)
{
    return QStringLiteral("spcp") + QString::number(i);
}
// The skin picture the band is stroked with.
constexpr qint32 patternPicture = 8;
}  // namespace

// Trimming and joining runs of blanks avoids empty parts: " 1  2 " gives "1" and "2". Blank text
// gives no parts, where split alone would give one empty part.
QStringList splineParts(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(' '));
}

QString splineText(const std::vector<QPointF>& points)
{
    QString out;
    for (const QPointF& p : points)
        out += QLatin1Char(' ') + QString::number(p.x(), 'f', 2) + QLatin1Char(' ') + QString::number(p.y(), 'f', 2);
    return out.trimmed();
}

// The points live in the canvas's collection and would stay there after the editor, so the canvas
// must outlive it.
SplineEditor::~SplineEditor()
{
    if (cControlPoints* cps = m_canvas.controlPoints())
        for (int i = 0; i < count(); ++i)
            cps->remove(pointKey(i));
}

// Keys start at 0, so this expects an editor that has no points yet.
void SplineEditor::load(const QString& splineStr)
{
    cControlPoints* cps = m_canvas.controlPoints();
    if (!cps)
        return;
    const QStringList parts = splineParts(splineStr);
    const int n = int(parts.size() / 2);
    // Scattered first, from the program's one random source, then placed as the text says.
    for (int i = 0; i < n; ++i) {
        cControlPoint* p = cps->add(pointKey(i), i * 80 + 40, coffrel::appRandom().next() * 300 + 100, innerColour,
                                    10, 0.25);
        m_points.push_back(p);
        m_flags.push_back(true);
    }
    // Placing stops at the first pair that isn't two numbers. With "10 20 30 x 50 60" point 0 goes
    // to (10, 20), points 1 and 2 stay scattered, and no point is marked as last.
    bool complete = true;
    for (int i = 0; i < n && complete; ++i) {
        bool okX = false, okY = false;
        const double x = parts[2 * i].toDouble(&okX);
        const double y = parts[2 * i + 1].toDouble(&okY);
        complete = okX && okY;
        if (complete)
            m_points[size_t(i)]->setPosition(x, y);
    }
    if (n > 0) {
        if (complete)
            m_flags.back() = false;
        m_points.front()->setColor(endColour);
        m_points.back()->setColor(endColour);
    }
}

void SplineEditor::addPoint()
{
    cControlPoints* cps = m_canvas.controlPoints();
    if (!cps || m_points.empty())
        return;
    cControlPoint* last = m_points.back();
    cControlPoint* first = m_points.front();
    last->setColor(innerColour);
    // With the last point at (100, 0) and the first at (0, 50) the new one lands at (50, 25).
    cControlPoint* p = cps->add(pointKey(count()), (last->x() + first->x()) / 2, (last->y() + first->y()) / 2,
                                endColour, 10, 0.25);
    m_flags.back() = true;
    m_points.push_back(p);
    m_flags.push_back(false);
    // If there was one point before, it was first and last at once and has just been given the
    // inner colour; as the first it gets the end colour back.
    if (m_points.size() > 1)
        m_points.front()->setColor(endColour);
    draw();
}

void SplineEditor::removePoint()
{
    if (m_points.size() <= 1)
        return;
    if (cControlPoints* cps = m_canvas.controlPoints())
        cps->remove(pointKey(count() - 1));
    m_points.pop_back();
    m_flags.pop_back();
    // The point before the removed one takes over the mark and colour of the last.
    m_flags.back() = false;
    m_points.back()->setColor(endColour);
    draw();
}

std::vector<QPointF> SplineEditor::positions() const
{
    std::vector<QPointF> out;
    for (cControlPoint* p : m_points)
        out.emplace_back(p->x(), p->y());
    return out;
}

QString SplineEditor::result() const
{
    return splineText(positions());
}

void SplineEditor::draw()
{
    m_canvas.prepare();
    ContextPtr cc = m_canvas.baseContext();
    if (!cc)
        return;
    // Covers the whole layer, which wipes the previous curve.
    cc->setSourceColor(0xF0E6F0, 1);
    cc->paint();
    if (!m_points.empty()) {
        cc->save();
        cc->setStrokeSettings(0, 1, 1);
        std::vector<QPointF> pts = positions();
        cc->curveThrough(pts, true);
        cc->setSourceColor(innerColour, 1);
        cc->setLineWidth(20);
        // The pattern is fetched once and kept. Without it the band is drawn in innerColour, and
        // the next draw tries again.
        if (!m_pattern)
            if (SkinPictureStore* skins = skinLibrary())
                m_pattern = modGDIPlusResize::bytesToPictureSurface(skins->pictureBytes(patternPicture));
        if (m_pattern)
            cc->stroke(false, m_pattern->createPattern(1));
        else
            cc->stroke();
        cc->restore();
    }
    m_canvas.redraw(true);
}

}  // namespace coffrel::composition
