/*
 * Carries bytes between a pseudo-terminal and a simulated device, with the pacer between them in
 * both directions. open() sets up master, slave and link before it starts the pacer session and
 * the notifier. From then on readFromHost() feeds the device, and deviceSend() writes its answers
 * to the master. Failures in open() end in fail(), which closes what was opened, so m_master alone
 * tells whether the port is open.
 */
#include "simptyport.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

SimPtyPort::SimPtyPort(Clock &clock, QObject *parent) : QObject(parent), m_pacer(clock)
{
    // Replaces the pacer's own default of 1042 microseconds a character with the time for m_baud.
    setBaudRate(m_baud);
}

SimPtyPort::~SimPtyPort()
{
    close();
    if (!m_linkPath.isEmpty() && !m_devicePath.isEmpty()) {
        const QFileInfo link(m_linkPath);
        // The link may have been pointed elsewhere since, and is then left alone. m_devicePath
        // outlives close(), which makes this comparison possible.
        if (link.isSymLink() && link.symLinkTarget() == m_devicePath)
            QFile::remove(m_linkPath);
    }
}

void SimPtyPort::setBaudRate(int baud)
{
    if (baud <= 0)
        return;
    m_baud = baud;
    // Ten bit times in microseconds, rounded to nearest: 2400 baud gives 10'001'200 / 2400 = 4167.
    m_pacer.setCharTime((10'000'000 + baud / 2) / baud);
}

bool SimPtyPort::fail(const QString &what)
{
    // The text is taken before close(), whose system calls may change errno.
    m_error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    close();
    return false;
}

bool SimPtyPort::open()
{
    close();
    m_error.clear();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(QStringLiteral("posix_openpt"));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(QStringLiteral("grantpt/unlockpt"));
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail(QStringLiteral("ptsname"));
    m_devicePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Raw mode on the slave side (the terminal settings live there): no echo
    // by the terminal driver, no line editing, no CR/LF translation. The far
    // end sets its own line settings when it opens the port.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail(QStringLiteral("open %1").arg(m_devicePath));
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0)
        return fail(QStringLiteral("tcgetattr"));
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B2400);
    ::cfsetospeed(&t, B2400);
    if (::tcsetattr(m_slave, TCSANOW, &t) != 0)
        return fail(QStringLiteral("tcsetattr"));

    if (!m_linkPath.isEmpty() && !pointLinkAtDevice())
        return false;

    m_pacer.newSession();
    // Otherwise characters dropped with the last session would still keep both directions busy
    // until their due times.
    m_pacer.idleFrom(m_pacer.clock().now());
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimPtyPort::readFromHost);
    return true;
}

bool SimPtyPort::pointLinkAtDevice()
{
    const QFileInfo link(m_linkPath);
    // Asked before exists(), which follows the link: one left dangling by an earlier
    // pseudo-terminal would count as absent, and symlink() would then fail on it.
    if (link.isSymLink()) {
        if (!QFile::remove(m_linkPath))
            return fail(QStringLiteral("remove %1").arg(m_linkPath));
    } else if (link.exists()) {
        // No system call failed here, so errno is set for the text that fail() appends.
        errno = EEXIST;
        return fail(QStringLiteral("%1 is not a symbolic link").arg(m_linkPath));
    }
    if (::symlink(m_devicePath.toLocal8Bit().constData(), m_linkPath.toLocal8Bit().constData()) !=
        0)
        return fail(QStringLiteral("symlink %1").arg(m_linkPath));
    return true;
}

void SimPtyPort::close()
{
    m_pacer.newSession();
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimPtyPort::readFromHost()
{
    char buffer[512];
    // Reads until the buffer is empty; the master is non-blocking, so the last read returns EAGAIN
    // instead of stalling the event loop.
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // The slave side is gone for good (it cannot be while we hold
            // it); stop listening rather than spin on the notifier.
            m_error = QStringLiteral("pseudo-terminal closed");
            m_notifier->setEnabled(false);
            return;
        }
        m_pacer.toDevice(this, QByteArray(buffer, static_cast<qsizetype>(n)), [this](char c) {
            if (!m_device)
                return;
            ++m_fromHost;
            m_device->receiveByte(c);
        });
    }
}

void SimPtyPort::deviceSend(const QByteArray &data, Clock::Micros delay)
{
    if (!isOpen())
        return;
    m_pacer.toHost(this, data, delay, [this](char c) {
        if (m_master < 0)
            return;
        // A full buffer (nobody reading for a long time) drops the
        // character, as a line with no listener would.
        if (::write(m_master, &c, 1) == 1)
            ++m_toHost;
    });
}
