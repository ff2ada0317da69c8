#include "stopsignals.h"

#include <QSocketNotifier>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::atomic<StopSignals *> g_owner{nullptr};

#ifdef Q_OS_WIN

BOOL WINAPI onConsoleEvent(DWORD event)
{
    StopSignals *owner = g_owner.load();
    if (!owner)
        return FALSE;
    const StopSignals::Kind kind =
        event == CTRL_C_EVENT ? StopSignals::Kind::Interrupt : StopSignals::Kind::Terminate;
    QMetaObject::invokeMethod(
        owner, [owner, kind] { emit owner->stopRequested(kind); }, Qt::QueuedConnection);
    // Windows ends the process as soon as the handler of a close, log-off
    // or shut-down event returns (and after a few seconds in any case):
    // this thread waits, so the program gets that time to end its exchange
    // and exits by itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

#else

int g_pipe[2] = {-1, -1};
struct sigaction g_oldInterrupt
{
};
struct sigaction g_oldTerminate
{
};

// Only what is safe in a signal handler: one byte into the pipe.
void onSignal(int signal)
{
    const int saved = errno;
    const char c = signal == SIGINT ? 'i' : 't';
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

void closePipe()
{
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

#endif

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    StopSignals *none = nullptr;
    if (!g_owner.compare_exchange_strong(none, this))
        return;
#ifdef Q_OS_WIN
    m_active = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
#else
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        g_owner = nullptr;
        return;
    }
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC); // not inherited by programs started later
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);

    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // a read or write in progress goes on
    m_active = ::sigaction(SIGINT, &sa, &g_oldInterrupt) == 0;
    if (m_active && ::sigaction(SIGTERM, &sa, &g_oldTerminate) != 0) {
        ::sigaction(SIGINT, &g_oldInterrupt, nullptr);
        m_active = false;
    }
    if (!m_active) {
        delete m_notifier;
        m_notifier = nullptr;
        closePipe();
    }
#endif
    if (!m_active)
        g_owner = nullptr;
}

StopSignals::~StopSignals()
{
    if (!m_active)
        return;
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
    ::sigaction(SIGINT, &g_oldInterrupt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerminate, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    closePipe();
#endif
    g_owner = nullptr;
}

void StopSignals::readPipe()
{
#ifndef Q_OS_WIN
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit stopRequested(bytes[i] == 'i' ? Kind::Interrupt : Kind::Terminate);
    }
#endif
}

QString StopSignals::name(Kind kind)
{
    return kind == Kind::Interrupt ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}
