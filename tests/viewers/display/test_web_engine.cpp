// The browser engine behind the web viewer, on a real display (xvfb-run): a stored page shows, its script does
// not run and nothing it names is fetched from the network.
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "../HostFixture.h"
#include "../RealFiles.h"
#include "viewers/widgets/FormMedia.h"
#include "viewers/widgets/QtViewers.h"

using namespace coffrel;

namespace {
// What the engine needs of the process, before the test main makes the application object. Test machines
// often offer no user namespaces for Chromium's sandbox: the tests run without it (pages run no scripts here).
const bool g_prepared = (qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"), prepareViewerPlatform(), true);

QString plainText(QWebEnginePage* page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    waitUntil([&] { return done; }, 60000);
    return text;
}
}  // namespace

class WebEngine : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { ++connections; });
    }
    QTcpServer server;
    int connections = 0;
};

TEST_F(WebEngine, AStoredPageShowsWithoutItsScriptAndWithoutTheNetwork)
{
    ASSERT_TRUE(g_prepared);
    QWidget window;
    window.resize(800, 600);
    CMediaShow host(qtViewerFactory());
    host.initCls(&window, QString());
    host.SetRect(0, 0, 800, 600);
    host.visiable(true);
    window.show();
    auto* web = dynamic_cast<WebViewer*>(host.openControl("htm"));
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->engineName(), QStringLiteral("QtWebEngine"));
    auto* view = qobject_cast<QWebEngineView*>(web->object());
    ASSERT_NE(view, nullptr);

    bool loaded = false, ok = false;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&](bool r) {
        if (view->url().isLocalFile()) {
            loaded = true;
            ok = r;
        }
    });
    const QByteArray html = realfiles::page(server.serverPort());
    ASSERT_TRUE(host.showData(html, html.size(), "htm"));
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 60000));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(waitUntil([&] { return view->page()->title() == QStringLiteral("Stored page"); }, 60000));
    const QString text = plainText(view->page());
    EXPECT_TRUE(text.contains(QStringLiteral("Stored heading"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT RAN")));
    EXPECT_EQ(connections, 0) << "the remote picture and style sheet were never asked for";

    // A navigation away from the stored page is refused as well.
    const int before = web->refusedRequests();
    view->page()->load(QUrl(QStringLiteral("http://127.0.0.1:%1/elsewhere").arg(server.serverPort())));
    EXPECT_TRUE(waitUntil([&] { return web->refusedRequests() > before; }, 60000));
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(view->url().isLocalFile());
}

TEST_F(WebEngine, TheFullWindowViewerShowsAWebPage)
{
    const QString page = file("page.htm", realfiles::page(server.serverPort()));
    FormMedia fm;
    fm.setShowFileName(page);
    fm.setShowFileGS(QStringLiteral("htm"));
    fm.resize(900, 700);
    fm.show();
    ASSERT_TRUE(waitUntil([&] { return fm.cmedia()->getControl("con")->isVisible(); }, 60000));
    EXPECT_TRUE(fm.shownOk());
    auto* view = qobject_cast<QWebEngineView*>(fm.cmedia()->getControl("htm")->object());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->page()->title() == QStringLiteral("Stored page"); }, 60000));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(connections, 0);
}
