#pragma once
// The viewer controls of the content viewer host, one adapter per kind of content. The host (CMediaShow) only
// talks to these interfaces; the widget side (viewers/widgets/QtViewers.h) makes them over real Qt widgets and
// the tests make fakes. Every control but the container lives inside the container.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class ucCanvasModel;

namespace coffrel {

enum class ViewerKind { Container, RichText, Canvas, Pdf, Flash, Media, Web, RealMedia, Office };

// Text a viewer reports on its own (a medium the back end cannot play, a conversion that failed).
using ViewerReport = std::function<void(const QString& text)>;

class ViewerControl {
public:
    virtual ~ViewerControl() = default;
    virtual ViewerKind kind() const = 0;
    // The name the control was created under (prefix + the host's instance number).
    virtual QString name() const = 0;
    // The control itself, for hosts that drive it directly (a QWidget on the widget side).
    virtual QObject* object() = 0;
    virtual void setVisible(bool on) = 0;
    virtual bool isVisible() const = 0;
    // Brings the control in front of its siblings.
    virtual void raise() = 0;
    virtual void setGeometry(const QRect& r) = 0;
    virtual QRect geometry() const = 0;
};

// The container every other viewer lives in, placed on the host window.
class ContainerViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::Container; }
    // The host window's inner size.
    virtual QSize hostSize() const = 0;
    // Keys pressed on the container: Windows virtual key code and shift bits (1 shift, 2 control, 4 alt).
    virtual void setKeyHandler(std::function<void(int keyCode, int shift)> handler) = 0;
    // Removes the container's own picture.
    virtual void clearPicture() = 0;
    // Paints the container's background as the view-settings record of that screen part says.
    virtual void paintPartBack(int part) = 0;
};

class TextViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::RichText; }
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    virtual void select(int start, int length) = 0;
};

class CanvasViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::Canvas; }
    virtual ucCanvasModel* canvas() = 0;
};

class PdfViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::Pdf; }
    // Shows a PDF file; an empty path closes the document shown. False when the file is no PDF it can read.
    virtual bool loadFile(const QString& path) = 0;
    virtual int pageCount() const = 0;
};

// Audio and video; the media-player and the streaming kinds each have one.
class MediaViewer : public ViewerControl {
public:
    explicit MediaViewer(ViewerKind k = ViewerKind::Media) : m_kind(k) {}
    ViewerKind kind() const override { return m_kind; }
    // Starts playing the file; false when it cannot even be opened. Later trouble goes out as a report.
    // `title` is the name the user knows the medium by, shown when it carries no title of its own (empty: the
    // file's own name).
    virtual bool play(const QString& path, const QString& title) = 0;
    // Stops and lets go of the medium.
    virtual void close() = 0;
    virtual bool isPlaying() const = 0;

private:
    ViewerKind m_kind;
};

// Web pages: no scripts run and nothing but the page itself is loaded (never the network).
class WebViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::Web; }
    // A local file path or "about:blank".
    virtual void navigate(const QString& target) = 0;
    // "QtWebEngine" or "QTextBrowser": which engine shows the pages.
    virtual QString engineName() const = 0;
    // Requests of the pages shown that were refused.
    virtual int refusedRequests() const = 0;
};

// Office documents: converted to PDF by the office converter and shown like a PDF.
class OfficeViewer : public ViewerControl {
public:
    ViewerKind kind() const override { return ViewerKind::Office; }
    // Starts showing the document; false when that could not even start. The conversion runs in the
    // background; its failure goes out as a report.
    virtual bool open(const QString& path, bool readOnly) = 0;
    // Stops a running conversion and closes the document shown.
    virtual void close() = 0;
    virtual void activate() = 0;
    virtual void setMenuShow(bool on) = 0;
    // The zoom the next document opens at, in per cent of its page size; 0 fits its pages to the width.
    virtual void setZoomPercent(int percent) = 0;
};

// Makes the viewers of one host. A viewer it cannot make comes back null.
class ViewerFactory {
public:
    virtual ~ViewerFactory() = default;
    // Whether a viewer of the kind can be made here, answered without making one (nor loading its engine): the
    // host makes the optional viewers the first time content of their kind is shown.
    virtual bool offers(ViewerKind kind) const = 0;
    // The container, on the host window `host`.
    virtual std::unique_ptr<ContainerViewer> makeContainer(QObject* host, const QString& name) = 0;
    // Any other viewer, inside the container.
    virtual std::unique_ptr<ViewerControl> makeViewer(ViewerKind kind, ContainerViewer& container, const QString& name,
                                                      const ViewerReport& report) = 0;
};

}  // namespace coffrel
