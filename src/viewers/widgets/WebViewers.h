#pragma once
// The web viewer where the display offers no GPU path (or the engines' module is missing): QTextBrowser, every
// request outside the page's own folder refused. QtWebEngine's, which refuses the same with scripts off and an
// off-the-record profile, is in the engines' module (ViewerEngines.h).
#include <memory>

#include "viewers/ViewerControls.h"

class QWidget;

namespace coffrel {
std::unique_ptr<ViewerControl> makeWebViewer(QWidget* parent, const QString& name);
}  // namespace coffrel
