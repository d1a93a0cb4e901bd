#pragma once
// The look the settings give the program's windows. The status bar: the picture of the view-settings record
// "状态栏" when it is switched on, else the back colour "状态栏背景颜色", and the font "状态栏字体" with its
// colour on every panel. Controls: a font record and its colour.
#include <QtGlobal>
#include <memory>

class Cstatusbar;
class QWidget;
struct FontRecord;

namespace coffrel {
// The font record onto a control; a record without a name leaves the control's font.
void applyFontRecord(QWidget* w, const FontRecord& rec);
// The text colour onto a control; noFontColour leaves it.
void applyTextColour(QWidget* w, qint32 colour);

// A status bar of `panels` panels over `strip`, a child of `window`, in the settings' look.
std::unique_ptr<Cstatusbar> makeStatusBar(QWidget* window, QWidget* strip, int panels);
// Paints the bar's background again (after a resize or a settings change).
void paintStatusBarBack(Cstatusbar* bar);
// Gives every panel the status bar font and colour again.
void applyStatusBarFont(Cstatusbar* bar);
}  // namespace coffrel
