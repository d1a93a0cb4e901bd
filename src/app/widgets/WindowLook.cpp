/*
 * Puts the fonts, colours and wallpaper of the settings onto controls and the status bar.
 * makeStatusBar builds a bar and then runs the same two functions that refresh its font and
 * background later.
 */
#include "app/widgets/WindowLook.h"

#include <QPalette>
#include <QWidget>

#include "app/SystemSettings.h"
#include "ui/BackPicture.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel {
namespace {
constexpr int kStatusBarRecord = 15;  // "状态栏"
}

void applyFontRecord(QWidget* w, const FontRecord& rec)
{
    if (!w || rec.name.isEmpty())
        return;
    QFont f = w->font();
    setObjFont(f, rec);
    w->setFont(f);
}

void applyTextColour(QWidget* w, qint32 colour)
{
    if (!w || colour == noFontColour)
        return;
    QPalette pal = w->palette();
    // Entry widgets draw with the Text role and labels with WindowText, so both are set.
    pal.setColor(QPalette::Text, colorFromOle(colour));
    pal.setColor(QPalette::WindowText, colorFromOle(colour));
    w->setPalette(pal);
}

std::unique_ptr<Cstatusbar> makeStatusBar(QWidget* window, QWidget* strip, int panels)
{
    auto bar = std::make_unique<Cstatusbar>();
    bar->setWpid(viewSettings[kStatusBarRecord].wallpaperId);
    bar->setBcolor(statusBarBackColor);
    // The count is narrowed to 16 bits: `panels` must not exceed 32767.
    bar->init(window, strip, qint16(panels));
    applyStatusBarFont(bar.get());
    paintStatusBarBack(bar.get());
    return bar;
}

void paintStatusBarBack(Cstatusbar* bar)
{
    if (!bar)
        return;
    const ViewSettings& v = viewSettings[kStatusBarRecord];
    bar->setBcolor(statusBarBackColor);
    // The first argument has two meanings: a wallpaper id when the flag is true, else a colour.
    bar->drawback(v.useWallpaper ? v.wallpaperId : statusBarBackColor, v.useWallpaper != 0);
}

void applyStatusBarFont(Cstatusbar* bar)
{
    if (!bar || !bar->bar())
        return;
    const FontRecord& sf = systemSettings().statusBarFont;
    QFont f = bar->bar()->font();
    if (!sf.name.isEmpty())
        setObjFont(f, sf);
    // A record without a name keeps the bar's font but still sets the colour; noFontColour becomes
    // 0, which is black.
    bar->setfont(0, f, sf.colour == noFontColour ? 0 : sf.colour);
}
}  // namespace coffrel
