#include "viewers/widgets/WebViewers.h"

#include <QFileInfo>
#include <QImage>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>

#include "common/FileOps.h"
#include "common/PictureReader.h"
#include "common/widgets/PlainText.h"
#include "viewers/WebAccess.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

// The most a page or one of its style sheets may take: a page is read whole before it is shown.
constexpr qint64 kMaxPageBytes = qint64(64) << 20;

// What the page may load, read here and never by Qt's own loaders: those open whatever a name names (a FIFO
// would hold the viewer for ever, /dev/zero never ends) and decode a picture without a bound, and the document
// reads a file itself when the browser gives it nothing. So every answer is a value, an empty one for what is
// refused: a file only as a regular file within the bounds, a picture through the picture reader. A picture
// that is not shown is answered with a placeholder: for a null one Qt opens the name itself.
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
        const bool picture = type == QTextDocument::ImageResource;
        const QUrl u = document()->baseUrl().resolved(name);
        if (!m_access.allows(u)) {
            ++refused;
            return nothing(picture);
        }
        QByteArray bytes;
        if (u.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            bytes = dataUrlPayload(u);
        else if (!u.isLocalFile())
            return nothing(picture);
        else if (picture)
            return shown(readPicture(u.toLocalFile()));
        else if (!fileops::readRegularFile(u.toLocalFile(), bytes, nullptr, kMaxPageBytes))
            return nothing(picture);
        return picture ? shown(readPicture(bytes)) : QVariant(bytes);
    }

private:
    static QVariant nothing(bool picture) { return picture ? QVariant(unshownPicture()) : QVariant(QByteArray()); }
    static QVariant shown(const QImage& img) { return img.isNull() ? unshownPicture() : img; }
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
        QByteArray raw;
        fileops::readRegularFile(target, raw, nullptr, kMaxPageBytes);  // nothing shown when refused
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
