/*
 * Carries signals out of the asynchronous handler into Qt's event loop over a socket pair kept in
 * file globals. The constructor makes the pair and the notifier before it installs the handlers;
 * the destructor restores the default actions but leaves the pair open for a later object.
 */
#include "app/widgets/QuitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coffrel {
namespace {
int g_fds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int keep = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (g_fds[0] >= 0)
        (void)!::write(g_fds[0], &b, 1);
    errno = keep;
}
}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), m_onSignal(std::move(handler))
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        return;
    }
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

QuitSignals::~QuitSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

void QuitSignals::readSignal()
{
    unsigned char b = 0;
    // Only the write end is non-blocking, so a second read here could hang the UI thread; bytes
    // still waiting activate the notifier again.
    while (::read(g_fds[1], &b, 1) == 1) {
        ++m_received;
        if (m_onSignal)
            m_onSignal(int(b));
        // One byte at a time: the handler may close windows and let events run.
        break;
    }
}
}  // namespace coffrel
