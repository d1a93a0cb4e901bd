#pragma once
// Saving and restoring a window's place through the settings object, in twips as the file keeps them.
#include "common/cInifile.h"

class QWidget;

namespace coffrel {
ScreenTwips screenTwipsFor(const QWidget* w);
FormPosition formPositionOf(const QWidget* w);
// Writes the window's place into the current section of `ini`.
void saveFormPosition(cInifile& ini, const QWidget* w);
// Reads the window's place from the current section of `ini` and applies it; minimums in twips.
void loadFormPosition(cInifile& ini, QWidget* w, qint64 minWidthTwips = 3000, qint64 minHeightTwips = 3000);
}  // namespace coffrel
