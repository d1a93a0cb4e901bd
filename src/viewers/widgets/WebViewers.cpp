#include "viewers/widgets/WebViewers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>

#include "viewers/WebAccess.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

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

class GuardedBrowser : public QTextBrowser {
public:
    GuardedBrowser(QWidget* parent, const WebAccess& access) : QTextBrowser(parent), m_access(access)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    int refused = 0;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QUrl u = document()->baseUrl().resolved(name);
        if (!m_access.allows(u)) {
            ++refused;
            return {};
        }
        return QTextBrowser::loadResource(type, u);
    }

private:
    const WebAccess& m_access;
};

class BrowserWeb : public WidgetViewer<WebViewer> {
public:
    BrowserWeb(QWidget* parent, const QString& name) : WidgetViewer(new GuardedBrowser(parent, m_access), name) {}
    void navigate(const QString& target) override
    {
        if (!m_w)
            return;
        GuardedBrowser* b = browser();
        if (target == QLatin1String("about:blank")) {
            m_access.setPage(QString());
            b->clear();
            return;
        }
        QFile f(target);
        const QByteArray raw = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const auto enc = QStringConverter::encodingForHtml(raw);
        QStringDecoder dec(enc.value_or(QStringConverter::Utf8));
        m_access.setPage(target);
        b->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
        b->setHtml(dec.decode(raw));
    }
    QString engineName() const override { return QStringLiteral("QTextBrowser"); }
    int refusedRequests() const override { return m_w ? browser()->refused : 0; }

private:
    GuardedBrowser* browser() const { return static_cast<GuardedBrowser*>(m_w.data()); }
    WebAccess m_access;
};

}  // namespace

std::unique_ptr<ViewerControl> makeWebViewer(QWidget* parent, const QString& name, bool useWebEngine)
{
    if (useWebEngine)
        return std::make_unique<EngineWeb>(parent, name);
    return std::make_unique<BrowserWeb>(parent, name);
}

}  // namespace coffrel
