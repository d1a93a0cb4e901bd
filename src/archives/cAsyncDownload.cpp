#include "archives/cAsyncDownload.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QSaveFile>
#include <algorithm>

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

cAsyncDownload::cAsyncDownload(QObject* parent) : QObject(parent), m_client(makeWebClient()) {}

cAsyncDownload::~cAsyncDownload()
{
    m_reply.reset();  // aborted without events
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
    else if (!m_client)
        refused = inet::downloadFailure;  // the transfers' module is not there (logged when it was looked for)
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

    WebRequest req;
    req.url = url;
    req.maxRedirects = kMaxRedirects + 1;
    req.timeoutMs = m_stallMs;
    req.readBuffer = kReadBuffer;
    req.headers.append({QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Coffrel")});
    req.body = PostData.isEmpty() ? QByteArray() : toGB(PostData);
    const QString headers = requestHeaderText(OptionalHeader, !req.body.isEmpty());
    for (const QString& line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            req.headers.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    req.verb = Method.toUpper().toLatin1();
    if (req.verb.isEmpty())
        req.verb = "GET";
    m_reply = m_client->start(req, *this);
    emit StartingDownload();
    return true;
}

bool cAsyncDownload::transferRedirect(const QUrl& next)
{
    // Redirects stay on the web and never step down from https to http.
    if (m_reply && ++m_redirects <= kMaxRedirects && webScheme(next) &&
        !(m_reply->url().scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http")))
        return true;
    m_redirectRefused = true;
    return false;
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

void cAsyncDownload::transferReadyRead()
{
    if (!m_reply)
        return;
    // The body of an error response is not the file asked for.
    const int status = m_reply->httpStatus();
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

void cAsyncDownload::transferProgress(qint64 received, qint64 total)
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

void cAsyncDownload::transferMetaData()
{
    if (!m_reply || m_responded)
        return;
    const int status = m_reply->httpStatus();
    if (status < 0 || (status >= 300 && status < 400))
        return;
    m_responded = true;
    emit HTTPResponse(status, QueryInfo(22));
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
        const int s = m_reply->httpStatus();
        return s >= 0 ? QString::number(s) : QString();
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

bool cAsyncDownload::transferAuthenticate(QString& user, QString& password)
{
    if (!m_reply || ++m_authTries > kMaxAuthTries)
        return false;
    user = m_user;
    password = m_password;
    emit Authenticate(user, password);
    return !user.isEmpty();  // no credentials: the transfer ends as needing them
}

qint32 cAsyncDownload::codeOfReply() const
{
    if (m_redirectRefused)
        return inet::redirectFailed;
    if (m_aborted)
        return inet::aborted;
    if (m_writeFailed)
        return inet::downloadFailure;
    const int status = std::max(0, m_reply->httpStatus());
    const WebError error = m_reply->error();
    switch (error) {
    case WebError::None:
        break;
    case WebError::ConnectionRefused:
        return inet::cannotConnect;
    case WebError::RemoteHostClosed:
        return m_responded ? inet::downloadFailure : inet::cannotConnect;
    case WebError::HostNotFound:
        return inet::resourceNotFound;
    case WebError::Timeout:
        return inet::connectionTimeout;
    case WebError::SslHandshakeFailed:
        return inet::securityProblem;
    case WebError::InsecureRedirect:
    case WebError::TooManyRedirects:
        return inet::redirectFailed;
    case WebError::ProtocolUnknown:
        return inet::unknownProtocol;
    case WebError::AuthenticationRequired:
        return inet::authenticationRequired;
    case WebError::ContentNotFound:
        return inet::objectNotFound;
    case WebError::ProtocolInvalidOperation:
        return inet::invalidRequest;
    case WebError::Other:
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
    if (status < 200 || status >= 400 || error != WebError::None)
        return inet::downloadFailure;
    return inet::ok;
}

void cAsyncDownload::transferFinished()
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
    m_reply.reset();
    m_starting = false;
    emit finished(m_result);
}

}  // namespace coffrel::archives
