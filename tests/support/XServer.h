#pragma once
// An X server of a test's or benchmark's own (Xvfb), for a program started as a person's desktop starts it: on
// the first free display number from 93, 1600x1000 (or the size asked for) in true colour, no TCP. Stopped when
// the object goes. start() is false where Xvfb is not installed or does not come up.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace coffrel::test {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { stop(); }

    bool start(const QString& size = QStringLiteral("1600x1000"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        for (int n = 93; n < 140; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFileInfo::exists(socket))
                continue;
            m_server.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                  size + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                return false;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000 && m_server.state() == QProcess::Running) {
                // The socket may be another server's, started on the same number a moment before this one (which
                // then gives up): the number is this server's only when its lock file names this server.
                if (QFileInfo::exists(socket) && lockHolder(n) == m_server.processId()) {
                    m_display = QStringLiteral(":%1").arg(n);
                    return true;
                }
                QThread::msleep(20);
            }
            // Another server took the number meanwhile, or this one failed: the next number.
            stop();
        }
        return false;
    }

    // The process id written in display n's lock file; 0 when there is none.
    static qint64 lockHolder(int n)
    {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readAll().trimmed().toLongLong();
    }

    void stop()
    {
        m_display.clear();
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }

    // ":93" and so on; empty while no server runs.
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

}  // namespace coffrel::test
