#include "archives/cAsyncDownload.h"

#include <zlib.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStorageInfo>
#include <algorithm>
#include <functional>

#include "archives/DownloadNames.h"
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

// The bytes free on the file system that holds `folder`; -1 when it cannot be told.
qint64 freeSpace(const QString& folder)
{
    const QStorageInfo st(folder);
    return st.isValid() && st.isReady() ? st.bytesAvailable() : -1;
}

// A URL as a failure names it: never with its user name or password.
QString shownUrl(const QString& text)
{
    const QUrl u(text, QUrl::TolerantMode);
    const QString shown = u.isValid() ? u.toDisplayString(QUrl::RemoveUserInfo) : QString();
    return shown.isEmpty() ? (u.userInfo().isEmpty() ? text : QStringLiteral("?")) : shown;
}

// The network layer's text with the URL's user name and password taken out.
QString withoutUserInfo(QString text, const QUrl& url)
{
    if (url.userInfo().isEmpty())
        return text;
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        text.replace(form, shown);
    for (const QString& part : {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded)})
        if (!part.isEmpty())
            text.replace(part, QStringLiteral("***"));
    return text;
}
}  // namespace

// A body sent with Content-Encoding gzip or deflate, decoded here as it comes (the network layer is asked
// not to): a stream that is damaged, or that ends before its own end, is a failure with its reason.
struct BodyDecoder {
    z_stream z{};
    bool ready = false;
    bool ended = false;  // the stream's end was reached (a gzip body may hold several members)
    bool tried = false;  // bytes were fed: a "deflate" body without its zlib header is no longer retried raw
    bool deflate = false;

    explicit BodyDecoder(bool deflateCoding) : deflate(deflateCoding)
    {
        // gzip, or zlib for "deflate" (15 + 32 reads either).
        ready = inflateInit2(&z, 15 + 32) == Z_OK;
    }
    ~BodyDecoder()
    {
        if (ready)
            inflateEnd(&z);
    }
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes `in`, handing every decoded piece to `keep` (false stops); false with `why` when the data is
    // damaged.
    bool feed(const QByteArray& in, const std::function<bool(const QByteArray&)>& keep, QString& why)
    {
        if (!ready) {
            why = QStringLiteral("内存不足，无法解压");
            return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        QByteArray out(256 << 10, Qt::Uninitialized);
        while (z.avail_in > 0) {
            if (ended) {
                // Another gzip member follows.
                if (inflateReset(&z) != Z_OK)
                    return damaged(why);
                ended = false;
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && deflate && !tried && z.total_out == 0) {
                // A "deflate" body sent as raw deflate, without the zlib header the name promises.
                tried = true;
                inflateEnd(&z);
                z = z_stream{};
                ready = inflateInit2(&z, -15) == Z_OK;
                return ready ? feed(in, keep, why) : damaged(why);
            }
            tried = true;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return damaged(why);
            const qsizetype made = out.size() - qsizetype(z.avail_out);
            if (made > 0 && !keep(out.left(made)))
                return true;  // stopped by the owner, who said why
            if (rc == Z_STREAM_END)
                ended = true;
            else if (rc == Z_BUF_ERROR && z.avail_out != 0)
                break;  // all input taken, more to come
        }
        return true;
    }
    bool damaged(QString& why)
    {
        why = QStringLiteral("下载失败：服务器发来的压缩数据已损坏，无法解压") +
              (z.msg ? QStringLiteral("(") + QString::fromLatin1(z.msg) + QStringLiteral(")") : QString());
        return false;
    }
};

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
    m_aborted = m_writeFailed = m_responded = m_redirectRefused = m_stopped = false;
    clearError();
    m_why.clear();
    m_shownUrl = shownUrl(Url.trimmed());
    m_room = m_way == PushStream && m_pushLimit > 0 ? m_pushLimit : -1;
    m_authTries = m_redirects = 0;
    m_startMs = m_lastEventMs = -1;
    m_received = m_rawReceived = 0;
    m_decoder.reset();
    m_result = QVariant();
    m_user = UserName;
    m_password = Password;
    m_target = Filename;
    if (m_way == PushStream)
        m_data.clear();

    // A URL we do not fetch ends at once, after the caller has returned, with its code.
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    qint32 refused = inet::ok;
    if (!url.isValid() || url.scheme().isEmpty()) {
        refused = inet::invalidUrl;
        m_why = errorDescription(refused) +
                (url.isValid() ? QStringLiteral("：没有协议名") : QStringLiteral("：") + url.errorString());
    } else if (!webScheme(url)) {
        refused = inet::unknownProtocol;
        m_why = errorDescription(refused) + QStringLiteral("：只下载 http 和 https 网址，不下载 ") + url.scheme();
    } else if (url.host().isEmpty()) {
        refused = inet::invalidUrl;
        m_why = errorDescription(refused) + QStringLiteral("：没有主机名");
    } else if (!m_client) {
        refused = inet::downloadFailure;  // the transfers' module is not there (logged when it was looked for)
        m_why = QStringLiteral("下载模块无法载入");
    }
    if (refused == inet::ok && m_way == File) {
        m_file = std::make_unique<QSaveFile>(Filename);
        m_file->setDirectWriteFallback(false);
        if (Filename.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
            m_why = Filename.isEmpty() ? QStringLiteral("没有给出保存的文件名")
                                       : QStringLiteral("无法创建文件 ") + Filename + QStringLiteral("：") +
                                             m_file->errorString();
            m_file.reset();
            refused = inet::downloadFailure;
        } else {
            m_room = freeSpace(QFileInfo(Filename).absolutePath());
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
    // A compressed body is decoded here, so that one cut short or damaged is told (the network layer, which
    // decodes only what it asked for itself, would hand on what it could).
    if (!OptionalHeader.contains(QLatin1String("Accept-Encoding:"), Qt::CaseInsensitive))
        req.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip, deflate")});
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
    if (!m_reply)
        return false;
    const QString to = next.toDisplayString(QUrl::RemoveUserInfo);
    if (++m_redirects > kMaxRedirects)
        m_why = QStringLiteral("：超过 %1 次重定向，最后到 ").arg(kMaxRedirects) + to;
    else if (!webScheme(next))
        m_why = QStringLiteral("：重定向到的不是 http 或 https 网址：") + to;
    else if (m_reply->url().scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http"))
        m_why = QStringLiteral("：不从 https 重定向到 http 网址 ") + to;
    else
        return true;
    m_why.prepend(errorDescription(inet::redirectFailed));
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

void cAsyncDownload::AbortDownload(const QString& why)
{
    if (!m_reply)
        return;
    m_aborted = true;
    m_why = QStringLiteral("下载已取消") + (why.isEmpty() ? QString() : QStringLiteral("：") + why);
    m_reply->abort();
}

void cAsyncDownload::stop(const QString& why)
{
    m_stopped = true;
    m_why = why;
    if (m_reply)
        m_reply->abort();  // ends the transfer at once (transferFinished)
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

QList<QByteArray> cAsyncDownload::contentLengths() const
{
    // Every Content-Length header, and every value of one header that joins several with ",".
    QList<QByteArray> out;
    if (!m_reply)
        return out;
    for (const auto& [name, value] : m_reply->rawHeaderPairs())
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            for (const QByteArray& v : value.split(','))
                out.append(v.trimmed());
    return out;
}

qint64 cAsyncDownload::declaredLength() const
{
    // The length counts the bytes as sent (a coded body before it is decoded).
    if (!m_reply)
        return -1;
    const QList<QByteArray> lengths = contentLengths();
    if (lengths.isEmpty() || lengths.count(lengths.first()) != lengths.size())
        return -1;  // none, or lengths that differ (the response is refused)
    bool ok = false;
    const qint64 n = lengths.first().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

QString cAsyncDownload::noRoomFor(qint64 more)
{
    const qint64 total = m_received + more;
    if (m_room < 0 || total <= m_room)
        return {};
    const QString folder = QFileInfo(m_target).absolutePath();
    if (m_way == File) {
        // Room may have been made meanwhile; what this transfer wrote is part of its room.
        const qint64 now = freeSpace(folder);
        if (now >= 0)
            m_room = std::max(m_room, now + m_received);
        if (total <= m_room)
            return {};
        return QStringLiteral("磁盘空间不足：要写入 %1 字节，%2 所在的磁盘只有 %3 字节可用")
            .arg(total)
            .arg(folder)
            .arg(m_room);
    }
    return QStringLiteral("数据太大：要收下 %1 字节，内存中最多只收 %2 字节").arg(total).arg(m_room);
}

void cAsyncDownload::transferReadyRead()
{
    if (!m_reply)
        return;
    // The body of an error response is not the file asked for.
    const int status = m_reply->httpStatus();
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty() || status >= 300 || m_stopped)
        return;
    const qint64 declared = declaredLength();
    if (declared >= 0 && m_rawReceived + chunk.size() > declared) {
        stop(QStringLiteral("下载失败：收到的数据超过声明的长度 %1 字节").arg(declared));
        return;
    }
    m_rawReceived += chunk.size();
    if (!m_decoder) {
        keep(chunk);
        return;
    }
    QString why;
    const auto keepPiece = [this](const QByteArray& piece) { return keep(piece); };
    if (!m_decoder->feed(chunk, keepPiece, why) && !m_stopped)
        stop(why);
}

bool cAsyncDownload::keep(const QByteArray& piece)
{
    if (m_stopped || !m_reply)
        return false;
    if (const QString why = noRoomFor(piece.size()); !why.isEmpty()) {
        stop(why);
        return false;
    }
    m_received += piece.size();
    if (!writeChunk(piece)) {
        m_writeFailed = true;
        stop(QStringLiteral("无法写入文件 ") + m_target + QStringLiteral("：") +
             (m_file ? m_file->errorString() : QString()));
        return false;
    }
    emit DataAvailable(piece);
    return m_reply && !m_stopped;  // the owner may have ended it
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
    if (!m_responded) {
        m_responded = true;
        emit HTTPResponse(status, QueryInfo(22));
        if (!m_reply)
            return;  // the owner ended it
    }
    // A response that declares two lengths of its body cannot be told from one cut or stuffed: it is refused.
    const QList<QByteArray> lengths = contentLengths();
    if (status >= 200 && status < 300 && !m_stopped && lengths.count(lengths.value(0)) != lengths.size()) {
        stop(QStringLiteral("下载失败：服务器给出了不同的数据长度 Content-Length: ") +
             QString::fromLatin1(lengths.join(", ")));
        return;
    }
    if (status < 200 || status >= 300 || m_stopped)
        return;
    // A coded body is decoded here; a coding we cannot decode is refused before a byte of it is kept.
    const QByteArray coding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
        m_decoder = std::make_unique<BodyDecoder>(coding == "deflate");
        return;  // how long it decodes to is not known before it comes
    }
    if (!coding.isEmpty() && coding != "identity") {
        stop(QStringLiteral("下载失败：服务器用了不能解压的压缩方式 ") + QString::fromLatin1(coding));
        return;
    }
    // A body that cannot fit is refused before a byte of it is kept.
    const qint64 declared = declaredLength();
    if (declared > m_received)
        if (const QString why = noRoomFor(declared - m_received); !why.isEmpty())
            stop(why);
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
    if (m_writeFailed || m_stopped)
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
    if (code != inet::ok && m_why.isEmpty())
        m_why = reasonOfReply(code);
    // A body cut short is a failure, whatever the connection's end looked like.
    const qint64 length = declaredLength();
    if (code == inet::ok && length >= 0 && m_rawReceived != length) {
        code = inet::downloadFailure;
        m_why = QStringLiteral("下载失败：只收到 %1 字节，声明的长度是 %2 字节").arg(m_rawReceived).arg(length);
    }
    // A compressed body that stops before its stream's end is no whole file either.
    if (code == inet::ok && m_decoder && m_rawReceived > 0 && !m_decoder->ended) {
        code = inet::downloadFailure;
        m_why = QStringLiteral("下载失败：服务器发来的压缩数据不完整，无法解压");
    }
    if (m_file) {
        if (code == inet::ok && !m_file->commit()) {
            code = inet::downloadFailure;
            m_why = QStringLiteral("无法保存文件 ") + m_target + QStringLiteral("：") + m_file->errorString();
        }
        if (code != inet::ok)
            m_file->cancelWriting();
        m_file.reset();  // an uncommitted file is removed here
    }
    finish(code);
}

QString cAsyncDownload::reasonOfReply(qint32 code) const
{
    QString why = errorDescription(code);
    if (why.isEmpty())
        why = QStringLiteral("下载失败");
    const QString layer = m_reply ? withoutUserInfo(m_reply->errorString(), m_reply->url()) : QString();
    if (!layer.isEmpty())
        return why + QStringLiteral("：") + layer;
    if (code == inet::redirectFailed && m_reply)
        return why + QStringLiteral("：%1 次重定向后没有得到文件，最后到 ").arg(m_redirects) +
               m_reply->url().toDisplayString(QUrl::RemoveUserInfo);
    const int status = m_reply ? m_reply->httpStatus() : -1;
    return status > 0 ? why + QStringLiteral("：服务器答 HTTP ") + QString::number(status) : why;
}

void cAsyncDownload::finish(qint32 code)
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_lastResult = code;
    m_result = m_way == File ? QVariant(code == inet::ok) : QVariant();
    if (code != inet::ok)
        fail(QStringLiteral("下载 ") + m_shownUrl,
             m_why.isEmpty() ? QStringLiteral("结果代码 ") + QString::number(quint32(code), 16).toUpper() : m_why);
    m_user.clear();
    m_password.clear();
    emit DownloadComplete(code);
    m_reply.reset();
    m_starting = false;
    emit finished(m_result);
}

}  // namespace coffrel::archives
