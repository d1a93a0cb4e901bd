// The module "coffrel_web_transfers": the downloader's transfers over Qt Network (archives/WebTransfer.h).
// It links Qt and nothing of the program.
#include <QAuthenticator>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <functional>

#include "archives/WebTransfer.h"

namespace coffrel::archives {
namespace {

// Folds Qt's finer error codes into the program's WebError, so several codes can share one answer.
// A 404 and a 410 reply both give ContentNotFound, and a code without a case of its own gives
// Other.
WebError errorOf(QNetworkReply::NetworkError e)
{
    switch (e) {
        case QNetworkReply::NoError:
            return WebError::None;
        case QNetworkReply::ConnectionRefusedError:
            return WebError::ConnectionRefused;
        case QNetworkReply::RemoteHostClosedError:
            return WebError::RemoteHostClosed;
        case QNetworkReply::HostNotFoundError:
            return WebError::HostNotFound;
        // Qt ends a reply whose transfer timeout ran out as a cancelled operation, so both codes
        // mean Timeout here. A reply ended through Transfer::abort() carries the same cancelled
        // code.
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return WebError::Timeout;
        case QNetworkReply::SslHandshakeFailedError:
            return WebError::SslHandshakeFailed;
        case QNetworkReply::InsecureRedirectError:
            return WebError::InsecureRedirect;
        case QNetworkReply::TooManyRedirectsError:
            return WebError::TooManyRedirects;
        case QNetworkReply::ProtocolUnknownError:
            return WebError::ProtocolUnknown;
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return WebError::AuthenticationRequired;
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentGoneError:
            return WebError::ContentNotFound;
        case QNetworkReply::ProtocolInvalidOperationError:
            return WebError::ProtocolInvalidOperation;
        default:
            return WebError::Other;
    }
}

// Holds one running reply for the caller. Destroying the object ends the transfer, and each
// accessor has a fallback for a reply that is already gone.
class Transfer : public WebTransfer {
public:
    Transfer(QNetworkReply* reply, std::function<void()> gone) : m_reply(reply), m_gone(std::move(gone)) {}
    // m_gone runs first and takes the reply out of the client's table, so the Client that made
    // this transfer must still exist here.
    ~Transfer() override
    {
        m_gone();
        if (!m_reply)
            return;
        // Disconnecting has to precede abort(), because abort() emits finished at once and the
        // events object would otherwise be called during this destruction.
        m_reply->disconnect();
        if (m_reply->isRunning())
            m_reply->abort();
        // The reply may be the one whose signal is being delivered.
        m_reply->deleteLater();
    }
    // Unlike the destructor, this leaves the signals connected, so the caller still gets
    // transferFinished for the aborted reply.
    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }
    QByteArray readAll() override { return m_reply ? m_reply->readAll() : QByteArray(); }
    int httpStatus() const override
    {
        // The attribute is invalid until an HTTP head has come. The caller then gets -1, which no
        // real status can be.
        const QVariant s = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        return s.isValid() ? s.toInt() : -1;
    }
    QByteArray rawHeader(const QByteArray& name) const override
    {
        // Searches the filtered list, not the reply itself, so a lookup agrees with
        // rawHeaderPairs(). Case is ignored and the first match wins. An empty result may be a
        // missing or an empty header; hasRawHeader() tells the two apart.
        for (const auto& [n, value] : rawHeaderPairs())
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasRawHeader(const QByteArray& name) const override
    {
        for (const auto& pair : rawHeaderPairs())
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override
    {
        return m_reply ? headersOfLastResponse(m_reply->rawHeaderPairs(), m_stale)
                       : QList<QPair<QByteArray, QByteArray>>();
    }
    // A redirect is followed: the next response's head starts a fresh list.
    void redirected()
    {
        // Pairs recorded for an earlier hop say nothing about the next response, so each followed
        // redirect starts with none.
        m_stale.clear();
        m_redirected = true;
    }
    // A head has come. A redirect's head after the redirect was followed is a late one (see headersOfLastResponse).
    void headArrived()
    {
        // Only a 3xx head that comes after a followed redirect is recorded. A first 302 is not,
        // since m_redirected is still false; a later 200 leaves m_stale as it was.
        const QVariant s = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        if (m_redirected && s.isValid() && s.toInt() >= 300 && s.toInt() < 400)
            m_stale = m_reply->rawHeaderPairs();
    }
    QUrl url() const override { return m_reply ? m_reply->url() : QUrl(); }
    WebError error() const override { return m_reply ? errorOf(m_reply->error()) : WebError::Other; }
    QString errorString() const override
    {
        // Qt has a generic text even for a reply without an error, so the text is passed on only
        // when there is one.
        return m_reply && m_reply->error() != QNetworkReply::NoError ? m_reply->errorString() : QString();
    }

private:
    // Becomes null by itself when the reply is destroyed elsewhere, for instance together with its
    // network manager.
    QPointer<QNetworkReply> m_reply;
    // Called once, from the destructor, to drop the client's table entry.
    std::function<void()> m_gone;
    QList<QPair<QByteArray, QByteArray>> m_stale;
    bool m_redirected = false;
};

// Starts transfers on one shared network manager. Authentication is signalled by the manager and
// not by the reply, so m_events is needed to find whose credentials to ask for.
class Client : public WebClient {
public:
    Client()
    {
        // With this policy Qt waits at each redirect until redirectAllowed is emitted, which lets
        // start() ask the caller first.
        m_net.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        QObject::connect(&m_net, &QNetworkAccessManager::authenticationRequired, &m_net,
                         [this](QNetworkReply* reply, QAuthenticator* auth) {
                             // A reply no longer in the table gives null, and the request then
                             // goes on without credentials.
                             WebTransferEvents* events = m_events.value(reply);
                             QString user, password;
                             if (!events || !events->transferAuthenticate(user, password) || user.isEmpty())
                                 return;
                             auth->setUser(user);
                             auth->setPassword(password);
                         });
    }

    // The lambdas keep a plain pointer to events, so the events object must live at least as long
    // as the returned transfer.
    std::unique_ptr<WebTransfer> start(const WebRequest& request, WebTransferEvents& events) override
    {
        QNetworkRequest req(request.url);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setMaximumRedirectsAllowed(request.maxRedirects);
        req.setTransferTimeout(request.timeoutMs);
        for (const auto& [name, value] : request.headers)
            req.setRawHeader(name, value);
        // get() as called here carries no body, so a GET with a body goes out as a custom request,
        // like any other verb.
        QNetworkReply* reply = request.verb == "GET" && request.body.isEmpty()
                                   ? m_net.get(req)
                                   : m_net.sendCustomRequest(req, request.verb, request.body);
        // A positive limit makes Qt hold back further data until readAll() empties the buffer.
        // Zero or less keeps Qt's unlimited default.
        if (request.readBuffer > 0)
            reply->setReadBufferSize(request.readBuffer);
        m_events.insert(reply, &events);
        WebTransferEvents* e = &events;
        // The transfer disconnects the reply before it goes: no signal reaches it afterwards.
        auto transfer = std::make_unique<Transfer>(reply, [this, reply] { m_events.remove(reply); });
        Transfer* t = transfer.get();
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [e] { e->transferReadyRead(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [e](qint64 received, qint64 total) { e->transferProgress(received, total); });
        // headArrived() comes first, so that headers read inside transferMetaData() already take
        // the recorded stale pairs into account.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [e, t] {
            t->headArrived();
            e->transferMetaData();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [e] { e->transferFinished(); });
        // The target may be relative, so it is resolved against the current address: from
        // "/x/y/a.zip", "../b.zip" becomes "/x/b.zip". The caller judges the full address.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [e, t, reply](const QUrl& to) {
            if (e->transferRedirect(reply->url().resolved(to))) {
                // The header state must be reset before Qt is allowed to go on, or the next head
                // would be judged by the old state.
                t->redirected();
                emit reply->redirectAllowed();
            } else
                reply->abort();
        });
        return transfer;
    }

private:
    QNetworkAccessManager m_net;
    QHash<QNetworkReply*, WebTransferEvents*> m_events;
};

}  // namespace
}  // namespace coffrel::archives

// The plain C name lets a loader find the function by name. The caller owns the returned client.
extern "C" Q_DECL_EXPORT coffrel::archives::WebClient* coffrel_make_web_client()
{
    return new coffrel::archives::Client;
}
