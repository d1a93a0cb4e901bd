#include "archives/cAsyncDownload.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "common/Clock.h"
#include "common/Fail.h"
#include "common/TextCodec.h"

namespace coffrel::archives {

namespace {
bool webScheme(const QUrl& u)
{
    const QString s = u.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

constexpr int kMaxRedirects = 20;
constexpr int kMaxAuthTries = 3;
// The reply holds at most this much unread body (see the header).
constexpr qint64 kReadBuffer = 256 << 10;
}  // namespace

cAsyncDownload::cAsyncDownload(QObject* parent) : QObject(parent), m_net(std::make_unique<QNetworkAccessManager>())
{
    m_net->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(m_net.get(), &QNetworkAccessManager::authenticationRequired, this, &cAsyncDownload::onAuthentication);
}

cAsyncDownload::~cAsyncDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
    if (m_file)
        m_file->cancelWriting();
}

QString cAsyncDownload::requestHeaderText(const QString& optionalHeader, bool hasPostData)
{
    QString h = optionalHeader;
    if (hasPostData && !h.contains(QLatin1String("Content-Type:"), Qt::CaseInsensitive))
        h = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n") + h;
    if (!h.endsWith(QLatin1String("\r\n")))
        h += QLatin1String("\r\n");
    return h;
}

bool cAsyncDownload::start(const QString& Url, int DownloadType, const QString& Filename, const QString& Method,
                           const QString& OptionalHeader, const QString& PostData, const QString& UserName,
                           const QString& Password)
{
    if (Downloading()) {
        logFailure(QStringLiteral("AsyncDownload"),
                   QStringLiteral("A download operation is still running. Cannot start a new one."));
        return false;
    }
    if (DownloadType != PushStream && DownloadType != File)
        return false;
    m_way = DownloadType;
    m_aborted = m_writeFailed = m_responded = m_redirectRefused = false;
    m_authTries = m_redirects = 0;
    m_startMs = m_lastEventMs = -1;
    m_received = 0;
    m_result = QVariant();
    m_user = UserName;
    m_password = Password;
    m_target = Filename;
    if (m_way == PushStream)
        m_data.clear();

    // A URL we do not fetch ends at once, after the caller has returned, with its code.
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    qint32 refused = inet::ok;
    if (!url.isValid() || url.scheme().isEmpty())
        refused = inet::invalidUrl;
    else if (!webScheme(url))
        refused = inet::unknownProtocol;
    else if (url.host().isEmpty())
        refused = inet::invalidUrl;
    if (refused == inet::ok && m_way == File) {
        m_file = std::make_unique<QSaveFile>(Filename);
        m_file->setDirectWriteFallback(false);
        if (Filename.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
            m_file.reset();
            refused = inet::downloadFailure;
        }
    }
    if (refused != inet::ok) {
        m_starting = true;
        QMetaObject::invokeMethod(this, [this, refused] { finish(refused); }, Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setMaximumRedirectsAllowed(kMaxRedirects + 1);
    req.setTransferTimeout(m_stallMs);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Coffrel"));
    const QByteArray post = PostData.isEmpty() ? QByteArray() : toGB(PostData);
    const QString headers = requestHeaderText(OptionalHeader, !post.isEmpty());
    for (const QString& line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            req.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    QByteArray verb = Method.toUpper().toLatin1();
    if (verb.isEmpty())
        verb = "GET";
    if (verb == "GET" && post.isEmpty())
        m_reply = m_net->get(req);
    else
        m_reply = m_net->sendCustomRequest(req, verb, post);

    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::readyRead, this, &cAsyncDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &cAsyncDownload::onProgress);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &cAsyncDownload::onMetaData);
    connect(m_reply, &QNetworkReply::finished, this, &cAsyncDownload::onFinished);
    // Redirects stay on the web and never step down from https to http.
    QNetworkReply* r = m_reply;
    connect(m_reply, &QNetworkReply::redirected, this, [this, r](const QUrl& to) {
        const QUrl next = r->url().resolved(to);
        if (++m_redirects <= kMaxRedirects && webScheme(next) &&
            !(r->url().scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http"))) {
            emit r->redirectAllowed();
            return;
        }
        m_redirectRefused = true;
        r->abort();
    });
    emit StartingDownload();
    return true;
}

QVariant cAsyncDownload::Download(const QString& Url, int DownloadType, const QString& Filename, const QString& Method,
                                  const QString& OptionalHeader, const QString& PostData, const QString& UserName,
                                  const QString& Password)
{
    if (Downloading())
        return {};
    QEventLoop loop;
    QPointer<cAsyncDownload> self(this);
    bool done = false;
    const auto c = connect(this, &cAsyncDownload::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (!start(Url, DownloadType, Filename, Method, OptionalHeader, PostData, UserName, Password)) {
        disconnect(c);
        return {};
    }
    if (!done)
        loop.exec();
    if (!self)
        return {};
    disconnect(c);
    return m_result;
}

void cAsyncDownload::AbortDownload()
{
    if (!m_reply)
        return;
    m_aborted = true;
    m_reply->abort();
}

bool cAsyncDownload::writeChunk(const QByteArray& chunk)
{
    if (m_way == File) {
        if (!m_file || m_file->write(chunk) != chunk.size())
            return false;
    } else {
        m_data += chunk;
    }
    return true;
}

void cAsyncDownload::onReadyRead()
{
    if (!m_reply)
        return;
    // The body of an error response is not the file asked for.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty() || status >= 300 || m_writeFailed)
        return;
    m_received += chunk.size();
    if (!writeChunk(chunk)) {
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    emit DataAvailable(chunk);
}

void cAsyncDownload::onProgress(qint64 received, qint64 total)
{
    const qint64 now = appClock().monotonicMs();
    if (m_startMs < 0)
        m_startMs = now;
    if (received <= 0 || (m_lastEventMs >= 0 && now - m_lastEventMs <= 100))
        return;
    const qint64 elapsed = now - m_startMs;
    if (elapsed <= 0)
        return;
    m_lastEventMs = now;
    if (total <= 0)
        return;
    const float speed = float(double(received) / double(elapsed) * 1000.0 / 1024.0);
    const float percent = float(double(received) * 100.0 / double(total));
    emit Progress(percent, speed, received >= total ? bindstatus::endDownloadData : bindstatus::downloadingData,
                  m_reply ? m_reply->url().toString() : QString());
}

void cAsyncDownload::onMetaData()
{
    if (!m_reply || m_responded)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
        return;
    m_responded = true;
    emit HTTPResponse(status.toInt(), QueryInfo(22));
}

QString cAsyncDownload::QueryInfo(qint32 Info) const
{
    if (!m_reply)
        return {};
    switch (Info) {
    case 1:
        return QString::fromLatin1(m_reply->rawHeader("Content-Type"));
    case 5:
        return QString::fromLatin1(m_reply->rawHeader("Content-Length"));
    case 19: {
        const QVariant s = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return s.isValid() ? QString::number(s.toInt()) : QString();
    }
    case 22: {
        QString all;
        for (const auto& pair : m_reply->rawHeaderPairs())
            all += QString::fromLatin1(pair.first) + QStringLiteral(": ") + QString::fromLatin1(pair.second) +
                   QStringLiteral("\r\n");
        return all;
    }
    default:
        return {};
    }
}

void cAsyncDownload::onAuthentication(QNetworkReply* reply, QAuthenticator* auth)
{
    if (reply != m_reply || ++m_authTries > kMaxAuthTries)
        return;
    QString user = m_user, password = m_password;
    emit Authenticate(user, password);
    if (user.isEmpty())
        return;  // no credentials: the transfer ends as needing them
    auth->setUser(user);
    auth->setPassword(password);
}

qint32 cAsyncDownload::codeOfReply() const
{
    if (m_redirectRefused)
        return inet::redirectFailed;
    if (m_aborted)
        return inet::aborted;
    if (m_writeFailed)
        return inet::downloadFailure;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (m_reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return inet::cannotConnect;
    case QNetworkReply::RemoteHostClosedError:
        return m_responded ? inet::downloadFailure : inet::cannotConnect;
    case QNetworkReply::HostNotFoundError:
        return inet::resourceNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return inet::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return m_reply->error() == QNetworkReply::SslHandshakeFailedError ? inet::securityProblem
                                                                          : inet::redirectFailed;
    case QNetworkReply::TooManyRedirectsError:
        return inet::redirectFailed;
    case QNetworkReply::ProtocolUnknownError:
        return inet::unknownProtocol;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return inet::authenticationRequired;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return inet::objectNotFound;
    case QNetworkReply::ProtocolInvalidOperationError:
        return inet::invalidRequest;
    default:
        if (status == 0)
            return inet::downloadFailure;
        break;
    }
    if ((status >= 300 && status < 400) || (status < 200 && m_redirects > 0))
        return inet::redirectFailed;  // a redirect not followed, or a chain that ended in no answer
    if (status == 401 || status == 407)
        return inet::authenticationRequired;
    if (status == 404 || status == 410)
        return inet::objectNotFound;
    if (status == 400)
        return inet::invalidRequest;
    if (status < 200 || status >= 400 || m_reply->error() != QNetworkReply::NoError)
        return inet::downloadFailure;
    return inet::ok;
}

void cAsyncDownload::onFinished()
{
    if (!m_reply)
        return;
    qint32 code = codeOfReply();
    // A body cut short is a failure, whatever the connection's end looked like.
    bool lengthOk = false;
    const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthOk);
    if (code == inet::ok && lengthOk && !m_reply->hasRawHeader("Content-Encoding") && m_received != length)
        code = inet::downloadFailure;
    if (m_file) {
        if (code == inet::ok && !m_file->commit())
            code = inet::downloadFailure;
        if (code != inet::ok)
            m_file->cancelWriting();
        m_file.reset();  // an uncommitted file is removed here
    }
    finish(code);
}

void cAsyncDownload::finish(qint32 code)
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_lastResult = code;
    m_result = m_way == File ? QVariant(code == inet::ok) : QVariant();
    m_user.clear();
    m_password.clear();
    emit DownloadComplete(code);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_starting = false;
    emit finished(m_result);
}

}  // namespace coffrel::archives
