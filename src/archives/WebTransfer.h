#pragma once
// The HTTP transfers the URL downloader (cAsyncDownload.h) drives, made by a module of their own,
// "coffrel_web_transfers", the one part of the program linked with Qt Network. The module is loaded the first
// time a downloader is made: the program starts without Qt Network and the Kerberos, proxy and resolver
// libraries it brings, which the dynamic loader would otherwise map and relocate before main() (about 1.2 MB
// resident at the main window's first paint). Every call and every event is on the owner's thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

namespace coffrel::archives {

// What went wrong with a transfer, as the network layer tells it.
enum class WebError {
    None,
    ConnectionRefused,
    RemoteHostClosed,
    HostNotFound,
    Timeout,  // no byte for the request's timeout, or the operation cancelled by the network layer
    SslHandshakeFailed,
    InsecureRedirect,
    TooManyRedirects,
    ProtocolUnknown,
    AuthenticationRequired,  // by the server or by a proxy
    ContentNotFound,         // 404 or 410
    ProtocolInvalidOperation,
    Other,
};

struct WebRequest {
    QUrl url;
    QByteArray verb = "GET";
    QByteArray body;  // sent with any verb but a plain GET
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 30000;  // without a byte
    int maxRedirects = 21;  // asked of the network layer; each one is offered to transferRedirect()
    qint64 readBuffer = 0;  // the most unread body the reply keeps; 0 for no bound
};

// What a transfer tells its owner. A transfer ends with exactly one transferFinished(), also after abort(); none after
// the transfer object is gone.
class WebTransferEvents {
public:
    virtual ~WebTransferEvents() = default;
    virtual void transferReadyRead() = 0;
    virtual void transferProgress(qint64 received, qint64 total) = 0;
    virtual void transferMetaData() = 0;
    virtual void transferFinished() = 0;
    // A redirect from the reply's URL to `next` (already resolved against it): true follows it, false refuses
    // it (the owner then aborts).
    virtual bool transferRedirect(const QUrl& next) = 0;
    // The server asks for a user name and password: false leaves them unset and the transfer ends as needing
    // them.
    virtual bool transferAuthenticate(QString& user, QString& password) = 0;
};

class WebTransfer {
public:
    // A transfer still running is aborted without events.
    virtual ~WebTransfer() = default;
    virtual void abort() = 0;
    virtual QByteArray readAll() = 0;
    // The HTTP status; -1 before the response's head has come.
    virtual int httpStatus() const = 0;
    virtual QByteArray rawHeader(const QByteArray& name) const = 0;
    virtual bool hasRawHeader(const QByteArray& name) const = 0;
    virtual QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const = 0;
    virtual QUrl url() const = 0;
    virtual WebError error() const = 0;
    // The network layer's own words for the error (empty without one).
    virtual QString errorString() const = 0;
};

// The headers of the response that came last. Qt keeps one header list a reply: when it follows a redirect
// it empties the list for the next response, but the redirect's own head may be applied again after that, and
// the next response's headers are then joined onto its values with ", " ("Content-Length: 0, 50000").
// `stale` is the list as it stood after such a late head: each of its values is taken off the front of the
// header's value, and a header only it gave is dropped.
inline QList<QPair<QByteArray, QByteArray>> headersOfLastResponse(const QList<QPair<QByteArray, QByteArray>>& now,
                                                                  const QList<QPair<QByteArray, QByteArray>>& stale)
{
    if (stale.isEmpty())
        return now;
    QList<QPair<QByteArray, QByteArray>> out;
    for (const auto& [name, value] : now) {
        const QByteArray* before = nullptr;
        for (const auto& s : stale)
            if (s.first.compare(name, Qt::CaseInsensitive) == 0)
                before = &s.second;
        if (!before) {
            out.append({name, value});
        } else if (value.size() > before->size() + 2 && value.startsWith(*before) &&
                   value.mid(before->size(), 2) == ", ") {
            out.append({name, value.mid(before->size() + 2)});
        } else if (value != *before) {
            out.append({name, value});
        }
    }
    return out;
}

// One connection pool: a downloader keeps one for its transfers.
class WebClient {
public:
    virtual ~WebClient() = default;
    virtual std::unique_ptr<WebTransfer> start(const WebRequest& request, WebTransferEvents& events) = 0;
};

// A new client from the module, loaded on the first call; null when the module cannot be loaded (the reason is
// logged once).
std::unique_ptr<WebClient> makeWebClient();

}  // namespace coffrel::archives

// The module's one entry point.
extern "C" coffrel::archives::WebClient* coffrel_make_web_client();
