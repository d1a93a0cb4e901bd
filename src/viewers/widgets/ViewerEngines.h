#pragma once
// The viewers over the large Qt engines (QtPdf, QtMultimedia, QtWebEngine) are built into a module of their
// own, "coffrel_viewer_engines", loaded the first time one of them is made: a run that shows no PDF, medium or
// web page never loads the engines, and the program starts without them. Every call is on the program's
// thread.
#include <QString>
#include <memory>

#include "viewers/ViewerControls.h"

class QWidget;

namespace coffrel {

class ViewerEngines {
public:
    virtual ~ViewerEngines() = default;
    // A PDF view of every page, fitted to its width, with a document of its own.
    virtual QWidget* makePdfView(QWidget* parent) = 0;
    // The same view under a bar of page and zoom controls (page number and count, previous and next, zoom out,
    // the zoom in per cent and zoom in, fit width, fit page) with the keys PgUp/PgDn, Home/End, Ctrl+plus/minus
    // and Ctrl+0 (fit width). The other calls take either.
    virtual QWidget* makePdfPane(QWidget* parent) = 0;
    // Closes the view's document, then loads the file; an empty path only closes.
    virtual bool loadPdf(QWidget* view, const QString& path) = 0;
    virtual void closePdf(QWidget* view) = 0;
    // The view's zoom in per cent of the pages' size; 0 fits the pages to the view's width.
    virtual void setPdfZoom(QWidget* view, int percent) = 0;
    virtual int pdfPageCount(QWidget* view) const = 0;
    // Audio and video (QtMultimedia) with a transport bar (play/pause, title, position and time, mute,
    // volume; a click on the position's groove goes there) and the keys Space, Left and Right; sound shows its
    // cover or its title. A medium that cannot play is reported once.
    virtual std::unique_ptr<MediaViewer> makeMedia(QWidget* parent, const QString& name, ViewerKind kind,
                                                   ViewerReport report) = 0;
    // Web pages in QtWebEngine: no scripts, nothing outside the page's own folder.
    virtual std::unique_ptr<WebViewer> makeEngineWeb(QWidget* parent, const QString& name) = 0;
};

// The module's engines, loaded on the first call; null when the module cannot be loaded (the reason is
// logged once).
ViewerEngines* viewerEngines();

}  // namespace coffrel

// The module's one entry point.
extern "C" coffrel::ViewerEngines* coffrel_viewer_engines();
