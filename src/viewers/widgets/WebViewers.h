#pragma once
// The web viewer: QtWebEngine with scripts off, an off-the-record profile and every request outside the page's
// own folder refused; or, where the display offers no GPU path, QTextBrowser refusing the same.
#include <memory>

#include "viewers/ViewerControls.h"

class QWidget;

namespace coffrel {
std::unique_ptr<ViewerControl> makeWebViewer(QWidget* parent, const QString& name, bool useWebEngine);
}  // namespace coffrel
