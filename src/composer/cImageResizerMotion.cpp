// The motion modes: one small move of the points, the reference diagonal or the opacity per frame of the owner's
// frame timer, then a redraw.
#include <cmath>

#include "composer/cImageResizer.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/ucCanvasModel.h"

namespace {
// A step whose position went past a limit turns round: upper limit first, then the lower one, so the lower wins
// when both hold. The new step has the magnitude computed from the current speed.
void reverse(float& step, double pos, double lower, double upper, float magnitude)
{
    if (pos > upper)
        step = -magnitude;
    if (pos < lower)
        step = magnitude;
}
}  // namespace

void cImageResizer::RenderCurrentState()
{
    if (!m_isLoaded || !m_canvas || !m_picSurface)
        return;
    const double sp = m_loopSpeed;
    const double W = m_canvas->canvasWidth(), H = m_canvas->canvasHeight();
    MotionState& m = m_motion;
    auto point = [this](int i) { return m_points[size_t(i)].data(); };
    for (int i = 0; i < 5; ++i)
        if (!point(i))
            return;

    switch (m_showMode) {
        case 1: {  // wander: corner 0 follows a moving target, the picture turning and scaling about the centre
            const float mx = float(sp / 5 + 1), my = float(sp / 5 + 0.9);
            if (m.s1x == 0)
                m.s1x = mx;
            if (m.s1y == 0)
                m.s1y = my;
            if (m.x1 == 0)
                m.x1 = point(0)->x();
            if (m.y1 == 0)
                m.y1 = point(0)->y();
            m.x1 += m.s1x;
            m.y1 += m.s1y;
            reverse(m.s1x, m.x1, 100, 0.9 * W, mx);
            reverse(m.s1y, m.y1, 100, 0.9 * H, my);
            ReactToOuterPointChange(point(0), m.x1, m.y1);
            break;
        }
        case 2: {  // pulse: the reference diagonal swings, so the drawn size swings the other way
            const double D0 = std::hypot(double(m_picSurface->width()), double(m_picSurface->height()));
            const float mag = float(sp / 3 + 5);
            if (m.s2 == 0)
                m.s2 = -mag;
            m_picDiagonal += m.s2;
            reverse(m.s2, m_picDiagonal, D0 / 2, 2 * D0, mag);
            break;
        }
        case 3:  // spin
            AdjustDependentControlPoints(1, float(sp / 600 + 0.009));
            break;
        case 4: {  // horizontal drift of the centre
            const float mag = float(sp / 10 + 2);
            if (m.s4 == 0)
                m.s4 = mag;
            if (m.x4 == 0)
                m.x4 = point(4)->x();
            m.x4 += m.s4;
            reverse(m.s4, m.x4, 0, W, mag);
            point(4)->setX(m.x4);
            break;
        }
        case 5: {  // vertical drift of the centre
            const float mag = float(sp / 10 + 2);
            if (m.s5 == 0)
                m.s5 = mag;
            if (m.y5 == 0)
                m.y5 = point(4)->y();
            m.y5 += m.s5;
            reverse(m.s5, m.y5, 0, H, mag);
            point(4)->setY(m.y5);
            break;
        }
        case 6: {  // diagonal drift of the centre
            const float mx = float(sp / 10 + 2), my = float(sp / 10 + 1);
            if (m.s6x == 0)
                m.s6x = mx;
            if (m.s6y == 0)
                m.s6y = my;
            if (m.x6 == 0)
                m.x6 = point(4)->x();
            if (m.y6 == 0)
                m.y6 = point(4)->y();
            m.x6 += m.s6x;
            m.y6 += m.s6y;
            reverse(m.s6x, m.x6, 0, W, mx);
            reverse(m.s6y, m.y6, 0, H, my);
            point(4)->setPosition(m.x6, m.y6);
            break;
        }
        case 7: {  // top edge slides: corner 0 moves across, corner 1 keeps its distance from it
            const float mag = float(sp / 10 + 2);
            if (m.s7 == 0)
                m.s7 = mag;
            if (m.x7 == 0)
                m.x7 = point(0)->x();
            m.x7 += m.s7;
            reverse(m.s7, m.x7, 0, (W - 10) / 2, mag);
            point(1)->setX(point(1)->x() - point(0)->x() + m.x7);
            point(0)->setX(m.x7);
            break;
        }
        case 8: {  // left edge slides: corner 0 moves down, corner 3 keeps its distance from it
            const float mag = float(sp / 10 + 2);
            if (m.s8 == 0)
                m.s8 = mag;
            if (m.y8 == 0)
                m.y8 = point(0)->y();
            m.y8 += m.s8;
            reverse(m.s8, m.y8, 0, (H - 10) / 2, mag);
            point(3)->setY(point(3)->y() - point(0)->y() + m.y8);
            point(0)->setY(m.y8);
            break;
        }
        case 9:
            if (m.s9 == 0)
                m.s9 = float(sp / 10 + 2);
            return;
        case 10:
            if (m.s10 == 0)
                m.s10 = float(sp / 10 + 2);
            return;
        case 11: {  // fade: the opacity cut swings between 0 and 1
            const float mag = float(sp / 600 + 0.009);
            if (m.s11 == 0)
                m.s11 = mag;
            if (m.c11 == 0)
                m.c11 = m_dragAlphaCut;
            m.c11 += m.s11;
            reverse(m.s11, m.c11, 0, 1, mag);
            m_dragAlphaCut = m.c11;
            m_cutByHold = false;
            break;
        }
        default:
            return;
    }
    draw(m_canvas->baseContext(), true, true);
    m_canvas->redraw();
}
