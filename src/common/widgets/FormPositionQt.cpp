/*
 * Converts window places between pixels and twips, 1440 to the inch, so that the settings object
 * can keep them. Both directions take their factors from screenTwipsFor(). Loading hands the
 * present place, the screen and the minimums to cInifile, which answers whether to move or
 * maximize the window.
 */
#include "common/widgets/FormPositionQt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace coffrel {

static QScreen* screenOf(const QWidget* w)
{
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

ScreenTwips screenTwipsFor(const QWidget* w)
{
    ScreenTwips t;
    QScreen* s = screenOf(w);
    // Without a screen or a positive DPI, 96 is used: 1440 / 96 = 15 twips per pixel, so the 1024
    // by 768 stand-by area becomes 15360 by 11520 twips.
    const double dpiX = s && s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() : 96.0;
    const double dpiY = s && s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    t.twipsPerPixelX = 1440.0 / dpiX;
    t.twipsPerPixelY = 1440.0 / dpiY;
    const QRect g = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    t.width = qint64(std::llround(g.width() * t.twipsPerPixelX));
    t.height = qint64(std::llround(g.height() * t.twipsPerPixelY));
    return t;
}

FormPosition formPositionOf(const QWidget* w)
{
    FormPosition p;
    const ScreenTwips t = screenTwipsFor(w);
    p.minimized = w->isMinimized();
    p.maximized = w->isMaximized();
    const QRect g = w->geometry();
    p.left = qint64(std::llround(g.x() * t.twipsPerPixelX));
    p.top = qint64(std::llround(g.y() * t.twipsPerPixelY));
    p.width = qint64(std::llround(g.width() * t.twipsPerPixelX));
    p.height = qint64(std::llround(g.height() * t.twipsPerPixelY));
    return p;
}

void saveFormPosition(cInifile& ini, const QWidget* w)
{
    if (!w)
        return;
    ini.SaveFormPosition(formPositionOf(w));
}

void loadFormPosition(cInifile& ini, QWidget* w, qint64 minW, qint64 minH)
{
    if (!w)
        return;
    const ScreenTwips t = screenTwipsFor(w);
    const FormPlacement p = ini.LoadFormPosition(formPositionOf(w), t, minW, minH);
    if (p.move)
        w->setGeometry(int(std::lround(p.left / t.twipsPerPixelX)), int(std::lround(p.top / t.twipsPerPixelY)),
                       int(std::lround(p.width / t.twipsPerPixelX)), int(std::lround(p.height / t.twipsPerPixelY)));
    // Comes after setGeometry(), so that the restored place is already set when the window is
    // maximized.
    if (p.maximize)
        w->showMaximized();
}

}  // namespace coffrel
