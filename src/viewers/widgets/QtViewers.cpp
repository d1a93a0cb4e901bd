/*
 * Makes the viewers of the content host out of Qt widgets and decides which kinds this machine can
 * show. The factory builds the container first and then puts viewers inside its widget; text,
 * canvas and the simple web browser are made directly, while PDF, media, office and the web engine
 * go through viewerEngines(). That function loads a separate module on its first call and
 * remembers the outcome for the rest of the process. offers() answers without loading the module,
 * so it can promise a viewer that makeViewer() then fails to make, and callers must still test for
 * null.
 */
#include "viewers/widgets/QtViewers.h"

#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include "common/Fail.h"
#include "common/ShiftState.h"
#include "common/widgets/PlainText.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/OfficeConverter.h"
#include "viewers/widgets/ViewerEngines.h"
#include "viewers/widgets/WebViewers.h"
#include "viewers/widgets/WidgetViewer.h"

// No public Qt header declares these two functions, so they are declared by hand. The namespace
// macros keep the names right for a Qt built inside a namespace of its own.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace coffrel {

namespace {

// Gets the key presses its child widgets ignored, reports them to onKey as a virtual key and a
// shift state, then lets QWidget handle them as usual, which passes unused keys on to the parent.
class ContainerWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(int, int)> onKey;

protected:
    // Keys the viewers inside do not take come here too.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (onKey)
            onKey(MSubclass::virtualKeyOf(e->key()), coffrel::shiftState(e->modifiers()));
        QWidget::keyPressEvent(e);
    }
};

class QtContainer : public WidgetViewer<ContainerViewer> {
public:
    QtContainer(QWidget* host, const QString& name) : WidgetViewer(new ContainerWidget(host), name), m_host(host)
    {
        m_w->setAutoFillBackground(true);
        QPalette pal = m_w->palette();
        pal.setColor(QPalette::Window, Qt::black);
        m_w->setPalette(pal);
        m_w->setFocusPolicy(Qt::StrongFocus);
    }
    // Measures the host, not the container itself. Once the host is gone the answer is QSize(),
    // which is -1 by -1 and not 0 by 0.
    QSize hostSize() const override { return m_host ? m_host->contentsRect().size() : QSize(); }
    void setKeyHandler(std::function<void(int, int)> handler) override
    {
        if (auto* c = static_cast<ContainerWidget*>(m_w.data()))
            c->onKey = std::move(handler);
    }
    void clearPicture() override
    {
        if (m_w)
            setWidgetPicture(m_w, QImage());
    }
    void paintPartBack(int part) override
    {
        if (m_w)
            drawPartBack(m_w, part);
    }

private:
    QPointer<QWidget> m_host;
};

class QtText : public WidgetViewer<TextViewer> {
public:
    QtText(QWidget* parent, const QString& name) : WidgetViewer(new QTextEdit(parent), name)
    {
        edit()->setAcceptRichText(false);
        // Its tooltip is the dictionary's answer for a word of the text shown.
        coffrel::keepToolTipsPlain(edit());
    }
    void setText(const QString& text) override
    {
        if (edit())
            edit()->setPlainText(text);
    }
    QString text() const override { return m_w ? static_cast<QTextEdit*>(m_w.data())->toPlainText() : QString(); }
    void select(int start, int length) override
    {
        if (!edit())
            return;
        QTextCursor c(edit()->document());
        // characterCount() includes the closing paragraph separator, so the last cursor position
        // is one less. For "hello" it is 6 and end is 5: select(3, 10) anchors at 3, clamps 13 to
        // 5 and marks "lo"; select(-2, 4) marks "he".
        const int end = edit()->document()->characterCount() - 1;
        c.setPosition(std::clamp(start, 0, end));
        c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }

private:
    QTextEdit* edit() const { return static_cast<QTextEdit*>(m_w.data()); }
};

class QtCanvas : public WidgetViewer<CanvasViewer> {
public:
    QtCanvas(QWidget* parent, const QString& name) : WidgetViewer(new ucCanvas(parent), name) {}
    ucCanvasModel* canvas() override { return m_w ? static_cast<ucCanvas*>(m_w.data())->model() : nullptr; }
};

class QtPdf : public WidgetViewer<PdfViewer> {
public:
    QtPdf(ViewerEngines& e, QWidget* parent, const QString& name) : WidgetViewer(e.makePdfPane(parent), name), m_e(e)
    {
    }
    bool loadFile(const QString& path) override { return m_w && m_e.loadPdf(m_w, path); }
    int pageCount() const override { return m_w ? m_e.pdfPageCount(m_w) : 0; }

private:
    ViewerEngines& m_e;
};

// Shows an office document by way of a PDF: open() hands the file to the converter, and the view
// is filled when converted() arrives. A failed conversion or a PDF that will not load is told
// through m_report, if one was given.
class QtOffice : public WidgetViewer<OfficeViewer> {
public:
    QtOffice(ViewerEngines& e, QWidget* parent, const QString& name, ViewerReport report)
        : WidgetViewer(e.makePdfView(parent), name), m_e(e), m_report(std::move(report))
    {
        // The view is the converter's parent, so both go together and a test of m_w also covers
        // m_converter. With m_w as their context, the two connections below end with the view as
        // well.
        m_converter = new OfficeConverter(m_w);
        QObject::connect(m_converter, &OfficeConverter::converted, m_w, [this](const QString& pdf) {
            if (!m_e.loadPdf(m_w, pdf)) {
                if (m_report)
                    m_report(QStringLiteral("Office 文档 ") + m_file + QStringLiteral(" 不能显示。"));
                return;
            }
            // Applied after each successful load, since setZoomPercent() only stores the number: a
            // zoom set while a document is showing takes effect with the next one.
            m_e.setPdfZoom(m_w, m_zoom);
        });
        QObject::connect(m_converter, &OfficeConverter::failed, m_w, [this](const QString& why) {
            if (m_report)
                m_report(QStringLiteral("Office 文档 ") + m_file + QStringLiteral(" 不能显示: ") + why);
        });
    }
    bool open(const QString& path, bool) override
    {
        if (!m_w)
            return false;
        // The previous document is closed first, so it does not stay on view during the
        // conversion. The result returned is convert()'s and does not yet say that the document
        // can be shown.
        m_e.closePdf(m_w);
        m_file = QFileInfo(path).fileName();
        return m_converter->convert(path);
    }
    void close() override
    {
        if (!m_w)
            return;
        m_converter->cancel();
        m_e.closePdf(m_w);
    }
    void activate() override
    {
        if (m_w && m_w->isVisible())
            m_w->setFocus();
    }
    void setMenuShow(bool) override {}
    // A negative value becomes 0, which fits the pages to the view's width.
    void setZoomPercent(int percent) override { m_zoom = std::max(percent, 0); }

private:
    ViewerEngines& m_e;
    OfficeConverter* m_converter = nullptr;
    int m_zoom = 0;
    ViewerReport m_report;
    QString m_file;
};

}  // namespace

std::unique_ptr<ContainerViewer> QtViewerFactory::makeContainer(QObject* host, const QString& name)
{
    // A null host or one that is not a widget gives no container.
    auto* w = qobject_cast<QWidget*>(host);
    if (!w)
        return nullptr;
    return std::make_unique<QtContainer>(w, name);
}

// Null means that the kind cannot be shown here. Only media and office viewers are given the
// report callback; a container is made by makeContainer() and not here.
std::unique_ptr<ViewerControl> QtViewerFactory::makeViewer(ViewerKind kind, ContainerViewer& container,
                                                           const QString& name, const ViewerReport& report)
{
    auto* parent = qobject_cast<QWidget*>(container.object());
    if (!parent)
        return nullptr;
    switch (kind) {
        case ViewerKind::Container:
        case ViewerKind::Flash:
            return nullptr;  // no Flash player exists here
        case ViewerKind::RichText:
            return std::make_unique<QtText>(parent, name);
        case ViewerKind::Canvas:
            return std::make_unique<QtCanvas>(parent, name);
        case ViewerKind::Pdf:
            if (ViewerEngines* e = viewerEngines())
                return std::make_unique<QtPdf>(*e, parent, name);
            return nullptr;
        case ViewerKind::Media:
        case ViewerKind::RealMedia:
            if (ViewerEngines* e = viewerEngines())
                return e->makeMedia(parent, name, kind, report);
            return nullptr;
        case ViewerKind::Web:
            // On a platform without the engine the module is not even loaded. If it is wanted but
            // cannot be loaded, control falls through to the simple browser, so a missing module
            // alone does not leave web pages without a viewer.
            if (webEngineUsable())
                if (ViewerEngines* e = viewerEngines())
                    return e->makeEngineWeb(parent, name);
            return makeWebViewer(parent, name);
        case ViewerKind::Office:
            // Tested before viewerEngines(), so the module is not loaded for a conversion that
            // cannot take place.
            if (!OfficeConverter().available())
                return nullptr;
            if (ViewerEngines* e = viewerEngines())
                return std::make_unique<QtOffice>(*e, parent, name, report);
            return nullptr;
    }
    return nullptr;
}

namespace {
const QString& enginesModuleName()
{
    static const QString name = QStringLiteral("libcoffrel_viewer_engines.so");
    return name;
}

// Where the engines module may be: beside the program, where it is installed, else where the build put it.
QStringList enginesModulePaths()
{
    // For a program in /opt/app/bin the places are /opt/app/bin, then /opt/app/bin/../lib/coffrel,
    // then the path fixed at build time; viewerEngines() tries them in this order. The application
    // object must exist, as applicationDirPath() depends on it.
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QLatin1Char('/') + enginesModuleName(),
            dir + QStringLiteral("/../lib/coffrel/") + enginesModuleName(),
            QStringLiteral(COFFREL_VIEWER_ENGINES_MODULE)};
}

// Whether the engines module is on disk, told without loading it (loading it maps QtPdf, QtMultimedia and
// QtWebEngine).
bool enginesModuleThere()
{
    // Looked up once: a module added or removed while the program runs does not change the answer.
    static const bool there = [] {
        for (const QString& path : enginesModulePaths())
            if (QFileInfo::exists(path))
                return true;
        return false;
    }();
    return there;
}
}  // namespace

bool QtViewerFactory::offers(ViewerKind kind) const
{
    switch (kind) {
        case ViewerKind::Container:
        case ViewerKind::RichText:
        case ViewerKind::Canvas:
            return true;
        case ViewerKind::Flash:
            return false;
        case ViewerKind::Pdf:
        case ViewerKind::Media:
        case ViewerKind::RealMedia:
            return enginesModuleThere();
        case ViewerKind::Web:
            return true;  // QTextBrowser where the engine is not used or not there
        case ViewerKind::Office:
            // Both halves are needed, the converter to make the PDF and the module to show it.
            return OfficeConverter().available() && enginesModuleThere();
    }
    return false;
}

namespace {
// The browser engine draws with OpenGL contexts that share their resources with one context of the process, Qt's
// global share context. Asked for before the application object (Qt::AA_ShareOpenGLContexts), Qt makes it with
// that object: on a display that loads the OpenGL driver before the main window shows (some 100 ms and 60 MB with
// Mesa's software driver, for pages most runs never show). It is made here instead, as the engine makes it
// itself, before the engines' module is loaded: the engine looks for it as its library loads. Kept until the
// application object goes.
void shareOpenGLContexts()
{
    // A share context that already exists is kept, whoever made it; a second one would replace it
    // under those already sharing with it.
    if (!webEngineUsable() || qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    // A post routine is a plain function and cannot capture the context, so it asks Qt for it. The
    // global pointer is cleared before the delete, so nobody can pick up a context that is being
    // destroyed.
    qAddPostRoutine([] {
        QOpenGLContext* shared = qt_gl_global_share_context();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}
}  // namespace

ViewerEngines* viewerEngines()
{
    // The initialiser of a local static runs once, so a failure is remembered too: later calls
    // return null without trying or logging again.
    static ViewerEngines* const engines = []() -> ViewerEngines* {
        // Has to come before lib.load(), because the engine looks for the share context while its
        // library loads.
        shareOpenGLContexts();
        const QString name = enginesModuleName();
        QStringList why;
        for (const QString& path : enginesModulePaths()) {
            if (!QFileInfo::exists(path))
                continue;
            QLibrary lib(path);  // never unloaded: the engines stay until the process ends
            using Entry = ViewerEngines* (*)();
            // The symbol is found by its plain name because the entry point is declared extern
            // "C". A file that exists but does not load, or lacks the symbol, adds its error to
            // why, and the next place is tried.
            if (auto entry = lib.load() ? reinterpret_cast<Entry>(lib.resolve("coffrel_viewer_engines")) : nullptr)
                return entry();
            why << lib.errorString();
        }
        logFailure(QStringLiteral("viewerEngines"),
                   QStringLiteral("PDF、媒体与网页的查看模块无法载入：") +
                       (why.isEmpty() ? name + QStringLiteral(" 不存在") : why.join(QStringLiteral("；"))));
        return nullptr;
    }();
    return engines;
}

QtViewerFactory* qtViewerFactory()
{
    // Owned by this function: callers share the one object and must not delete it.
    static QtViewerFactory f;
    return &f;
}

bool webEngineUsable()
{
    // Any non-empty value turns the engine off, even "0"; an empty one counts as not set.
    if (!qEnvironmentVariableIsEmpty("COFFREL_NO_WEBENGINE"))
        return false;
    const QString p = QGuiApplication::platformName();
    // The platform name is empty until the QGuiApplication exists, so a call made before that
    // answers false.
    return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

void prepareViewerPlatform()
{
    // Changes the environment only for effective user 0, and leaves a value that is already set as
    // it is.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace coffrel
