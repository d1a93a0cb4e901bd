#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the downloader's tests, run on the test's own event loop:
//   /files/<name>     200, a body of `fileBytes` deterministic bytes (Content-Length)
//   /redirect/<name>  302 to /files/<name>
//   /loop<n>          302 to /loop<n+1>, without end
//   /toftp            302 to an ftp URL
//   /missing          404 with a small error page
//   /slow             200, `slowBytes` bytes sent in 1 KB pieces every 100 ms
//   /drop             200, Content-Length 10000, 3000 bytes, then the connection closes
//   /auth             401 until the request carries user "u" with password "p"
//   /chunked          200, `fileBytes` bytes in 8 KB chunks (Transfer-Encoding: chunked, no Content-Length)
//   /huge/<n>         200, Content-Length <n>, 64 KB of it, then the connection stays open and silent
//   /twolengths       200 with two Content-Length headers that differ (10 and 20), 20 bytes
//   /gzip             200, Content-Encoding gzip, the `fileBytes` bytes of /files/ as one gzip stream
//   /cutgzip          the same stream's first half (its Content-Length the half's)
//   /badgzip          the same stream with bytes of its data overwritten
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "ArchiveFixture.h"

namespace coffrel::test {

inline QByteArray servedBody(int n)
{
    QByteArray b(n, '\0');
    quint32 x = 2463534242u;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// The bytes as one gzip stream.
inline QByteArray gzipped(const QByteArray& data) { return deflated(data, 16 + 15); }

class HttpServer : public QObject {
public:
    int fileBytes = 50000;
    int slowBytes = 8 * 1024;
    int requests = 0;

    HttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    void onRead(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        for (qsizetype end = buf.indexOf("\r\n\r\n"); end >= 0; end = buf.indexOf("\r\n\r\n")) {
            const QByteArray head = buf.left(end);
            buf.remove(0, end + 4);
            answer(s, head);
        }
    }
    void answer(QTcpSocket* s, const QByteArray& head)
    {
        ++requests;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QByteArray path = first.value(1);
        const bool authorised = head.contains("Authorization: Basic dTpw");  // u:p
        if (path.startsWith("/files/")) {
            reply(s, "200 OK", servedBody(fileBytes));
        } else if (path.startsWith("/redirect/")) {
            redirect(s, "/files/" + path.mid(10));
        } else if (path.startsWith("/loop")) {
            redirect(s, "/loop" + QByteArray::number(path.mid(5).toInt() + 1));
        } else if (path == "/toftp") {
            redirect(s, "ftp://127.0.0.1/x.jpg");
        } else if (path == "/missing") {
            reply(s, "404 Not Found", "<html>not here</html>");
        } else if (path == "/auth") {
            if (authorised)
                reply(s, "200 OK", servedBody(fileBytes));
            else
                reply(s, "401 Unauthorized", "no", "WWW-Authenticate: Basic realm=\"r\"\r\n");
        } else if (path == "/drop") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n");
            s->write(servedBody(3000));
            s->flush();
            QTimer::singleShot(50, s, [s] { s->disconnectFromHost(); });
        } else if (path == "/chunked") {
            const QByteArray body = servedBody(fileBytes);
            s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (qsizetype at = 0; at < body.size(); at += 8192) {
                const QByteArray piece = body.mid(at, 8192);
                s->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            }
            s->write("0\r\n\r\n");
        } else if (path == "/twolengths") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n");
            s->write(servedBody(20));
        } else if (path == "/gzip" || path == "/cutgzip" || path == "/badgzip") {
            QByteArray body = gzipped(servedBody(fileBytes));
            if (path == "/cutgzip")
                body.truncate(body.size() / 2);
            if (path == "/badgzip")
                for (qsizetype i = 20; i < 60; ++i)
                    body[i] = char(0xFF);
            s->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        } else if (path.startsWith("/huge/")) {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + path.mid(6) + "\r\n\r\n");
            s->write(servedBody(64 * 1024));
        } else if (path == "/slow") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(slowBytes) + "\r\n\r\n");
            auto* t = new QTimer(s);
            auto sent = std::make_shared<int>(0);
            const QByteArray body = servedBody(slowBytes);
            QObject::connect(t, &QTimer::timeout, s, [s, t, sent, body] {
                const int n = std::min<int>(1024, int(body.size()) - *sent);
                s->write(body.mid(*sent, n));
                *sent += n;
                if (*sent >= body.size())
                    t->stop();
            });
            t->start(100);
        } else {
            reply(s, "400 Bad Request", "");
        }
    }
    static void reply(QTcpSocket* s, const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
                 "\r\n" + body);
    }
    static void redirect(QTcpSocket* s, const QByteArray& to)
    {
        s->write("HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n");
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Runs events until the condition holds or the time is up; the condition's last answer.
inline bool waitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace coffrel::test
