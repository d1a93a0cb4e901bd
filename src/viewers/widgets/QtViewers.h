#pragma once
// The real viewers of the content viewer host, over Qt widgets: the container, the text pane (QTextEdit), the
// picture canvas (ucCanvas), PDF (QtPdf), audio and video (QtMultimedia), web pages (QtWebEngine where the
// display offers a GPU path, else QTextBrowser; neither runs scripts or reaches the network) and office
// documents (converted to PDF by LibreOffice when it is installed).
#include "viewers/ViewerControls.h"

namespace coffrel {

class QtViewerFactory : public ViewerFactory {
public:
    bool offers(ViewerKind kind) const override;
    std::unique_ptr<ContainerViewer> makeContainer(QObject* host, const QString& name) override;
    std::unique_ptr<ViewerControl> makeViewer(ViewerKind kind, ContainerViewer& container, const QString& name,
                                              const ViewerReport& report) override;
};

// The one factory of real viewers.
QtViewerFactory* qtViewerFactory();

// Whether web pages are shown by QtWebEngine here (a display with a GPU path), or by QTextBrowser (offscreen
// and minimal platforms, or COFFREL_NO_WEBENGINE set).
bool webEngineUsable();

// To call in main() before the application object exists: what the browser engine needs of the process then (its
// sandbox off when running as root, where Chromium refuses to start with it). The OpenGL context its pages share
// is made the first time the engines' module is loaded, not with the application object.
void prepareViewerPlatform();

}  // namespace coffrel
