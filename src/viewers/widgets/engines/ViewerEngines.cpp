// The module of the viewers over QtPdf, QtMultimedia and QtWebEngine (see ViewerEngines.h). It is built apart
// from the program's libraries and uses none of their globals: only Qt, the viewer interfaces and the web
// viewer's access rule.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QUrl>
#include <QVideoWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>

#include "viewers/WebAccess.h"
#include "viewers/widgets/ViewerEngines.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

QPdfDocument* documentOf(QWidget* view)
{
    auto* v = qobject_cast<QPdfView*>(view);
    return v ? v->document() : nullptr;
}

// Media play through Qt's FFmpeg back end where it is installed, unless the user names a back end in
// QT_MEDIA_BACKEND. Qt 6.4's GStreamer back end deadlocks now and then when a new medium is set: the seek that
// ends setSource() waits for the decoder's thread while that thread, announcing the medium's streams, waits for
// the seek's lock, and the program freezes for good. Set once, before the first player or device query picks
// the back end.
void chooseMediaBackend()
{
    static const bool chosen = [] {
        const QString ffmpeg =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && QFileInfo::exists(ffmpeg))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

// The video widget is the first multimedia object: it already picks the back end.
QVideoWidget* newVideoWidget(QWidget* parent)
{
    chooseMediaBackend();
    return new QVideoWidget(parent);
}

class QtMedia : public WidgetViewer<MediaViewer> {
public:
    QtMedia(QWidget* parent, const QString& name, ViewerKind kind, ViewerReport report)
        : WidgetViewer(newVideoWidget(parent), name, kind), m_report(std::move(report))
    {
        m_player = new QMediaPlayer(m_w);
        m_player->setVideoOutput(static_cast<QVideoWidget*>(m_w.data()));
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_w,
                         [this](QMediaPlayer::Error e, const QString& why) {
                             if (e != QMediaPlayer::NoError)
                                 tell(why);
                         });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_w, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia)
                tell(QString());
        });
    }
    bool play(const QString& path) override
    {
        if (!m_w || !QFileInfo(path).isFile())
            return false;
        m_told = false;
        m_file = QFileInfo(path).fileName();
        // Sound goes to the machine's output once it has one; without any, the FFmpeg back end would write its
        // sound to a device that is not there and crash.
        if (!m_audio && !QMediaDevices::audioOutputs().isEmpty()) {
            m_audio = new QAudioOutput(m_w);
            m_player->setAudioOutput(m_audio);
        }
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_player->play();
        return true;
    }
    void close() override
    {
        if (!m_w)
            return;
        m_player->stop();
        m_player->setSource(QUrl());
    }
    bool isPlaying() const override { return m_w && m_player->playbackState() == QMediaPlayer::PlayingState; }

private:
    // One report per medium: the back end often says the same twice.
    void tell(const QString& why)
    {
        if (m_told || !m_report)
            return;
        m_told = true;
        m_report(QStringLiteral("媒体文件 ") + m_file + QStringLiteral(" 不能播放") +
                 (why.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + why));
    }

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    ViewerReport m_report;
    QString m_file;
    bool m_told = false;
};

class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestGuard(const WebAccess& access) : m_access(access) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!m_access.allows(info.requestUrl())) {
            info.block(true);
            ++refused;
        }
    }
    std::atomic<int> refused{0};

private:
    const WebAccess& m_access;
};

class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, const WebAccess& access) : QWebEnginePage(profile), m_access(access) {}
    int refusedNavigations = 0;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (m_access.allowsNavigation(url))
            return true;
        ++refusedNavigations;
        return false;
    }
    // Pages never open windows of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    const WebAccess& m_access;
};

class EngineWeb : public WidgetViewer<WebViewer> {
public:
    EngineWeb(QWidget* parent, const QString& name) : WidgetViewer(new QWebEngineView(parent), name)
    {
        // Off the record: nothing of a page is written to disk.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_guard = std::make_unique<RequestGuard>(m_access);
        m_profile->setUrlRequestInterceptor(m_guard.get());
        m_page = std::make_unique<GuardedPage>(m_profile.get(), m_access);
        QWebEngineSettings* s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        view()->setPage(m_page.get());
    }
    ~EngineWeb() override
    {
        // The view, then its page, then the profile the page belongs to.
        delete m_w.data();
        m_page.reset();
        m_profile.reset();
    }
    void navigate(const QString& target) override
    {
        if (!m_w)
            return;
        if (target == QLatin1String("about:blank")) {
            m_access.setPage(QString());
            m_page->setUrl(QUrl(target));
            return;
        }
        m_access.setPage(target);
        m_page->load(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }
    QString engineName() const override { return QStringLiteral("QtWebEngine"); }
    int refusedRequests() const override { return m_guard->refused + m_page->refusedNavigations; }

private:
    QWebEngineView* view() const { return static_cast<QWebEngineView*>(m_w.data()); }

    WebAccess m_access;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<RequestGuard> m_guard;
    std::unique_ptr<GuardedPage> m_page;
};

class Engines : public ViewerEngines {
public:
    QWidget* makePdfView(QWidget* parent) override
    {
        auto* view = new QPdfView(parent);
        view->setDocument(new QPdfDocument(view));
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        return view;
    }
    bool loadPdf(QWidget* view, const QString& path) override
    {
        QPdfDocument* doc = documentOf(view);
        if (!doc)
            return false;
        doc->close();
        return path.isEmpty() || doc->load(path) == QPdfDocument::Error::None;
    }
    void setPdfZoom(QWidget* view, int percent) override
    {
        auto* v = qobject_cast<QPdfView*>(view);
        if (!v)
            return;
        if (percent <= 0) {
            v->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            return;
        }
        v->setZoomMode(QPdfView::ZoomMode::Custom);
        v->setZoomFactor(percent / 100.0);
    }
    void closePdf(QWidget* view) override
    {
        if (QPdfDocument* doc = documentOf(view))
            doc->close();
    }
    int pdfPageCount(QWidget* view) const override
    {
        const QPdfDocument* doc = documentOf(view);
        return doc ? doc->pageCount() : 0;
    }
    std::unique_ptr<MediaViewer> makeMedia(QWidget* parent, const QString& name, ViewerKind kind,
                                           ViewerReport report) override
    {
        return std::make_unique<QtMedia>(parent, name, kind, std::move(report));
    }
    std::unique_ptr<WebViewer> makeEngineWeb(QWidget* parent, const QString& name) override
    {
        return std::make_unique<EngineWeb>(parent, name);
    }
};

}  // namespace

}  // namespace coffrel

extern "C" Q_DECL_EXPORT coffrel::ViewerEngines* coffrel_viewer_engines()
{
    static coffrel::Engines engines;
    return &engines;
}
