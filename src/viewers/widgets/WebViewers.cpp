#include "viewers/widgets/WebViewers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>

#include "viewers/WebAccess.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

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

std::unique_ptr<ViewerControl> makeWebViewer(QWidget* parent, const QString& name)
{
    return std::make_unique<BrowserWeb>(parent, name);
}

}  // namespace coffrel
