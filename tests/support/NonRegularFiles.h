#pragma once
// Files that are no regular files, for the readers that must skip them: a FIFO and a listening Unix socket.
// Should a reader open the FIFO anyway (and wait there for a writer), a watchdog opens it for writing and closes
// it again after a while, so the test fails on its checks instead of hanging.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace coffrel::test {

class TestFifo {
public:
    explicit TestFifo(const QString& path, std::chrono::milliseconds release = std::chrono::seconds(20))
        : m_path(path)
    {
        m_ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_ok)
            return;
        m_watchdog = std::thread([this, release] {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_for(lock, release, [this] { return m_done; }))
                return;
            // O_RDWR never waits on a FIFO: a reader held in its open goes on and then reads the end.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            m_released = true;
        });
    }
    ~TestFifo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
        QFile::remove(m_path);
    }
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;
    bool ok() const { return m_ok; }
    // True when a reader had to be let go by the watchdog.
    bool released() const { return m_released; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_done = false;
    bool m_released = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_watchdog;
};

// Runs work on a thread of its own and answers whether it finished within the bound. A reader that never ends
// (on /dev/zero, a FIFO without a writer) cannot be stopped from outside: past the bound the test process ends at
// once, failing, named by `what`, rather than run on. work must own what it uses (capture by value).
inline bool finishesWithin(std::chrono::milliseconds bound, std::function<void()> work, const char* what)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    if (f.wait_for(bound) == std::future_status::ready)
        return true;
    std::fprintf(stderr, "%s: still running after %lld ms, the test process ends here\n", what,
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

// A listening Unix socket at path (closed and removed with the object).
class TestSocket {
public:
    explicit TestSocket(const QString& path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (m_fd < 0 || p.size() >= qsizetype(sizeof(a.sun_path)))
            return;
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(m_fd, 1) == 0;
    }
    ~TestSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        QFile::remove(m_path);
    }
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_ok = false;
};

}  // namespace coffrel::test
