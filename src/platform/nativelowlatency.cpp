// The system's own calls behind LowLatencySystem: Linux ioctls and sysfs;
// elsewhere a system that knows no serial devices, so nothing is asked.
#include "lowlatency.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The header writes the bit out itself for builds without the Linux headers; here the compiler
// checks that both agree.
static_assert(ASYNC_LOW_LATENCY == kAsyncLowLatency);

// A tty name as it stands in /dev: no path of its own.
bool plainName(const QString &tty)
{
    // The name is put into a sysfs path, where a slash or ".." would lead out of the tty's own
    // directory.
    return !tty.isEmpty() && !tty.contains(QLatin1Char('/')) && tty != QLatin1String(".") &&
           tty != QLatin1String("..");
}

// Callers check plainName() first; the path is turned into bytes for open() and access().
QByteArray timerPath(const QString &tty)
{
    return QStringLiteral("/sys/class/tty/%1/device/latency_timer").arg(tty).toLocal8Bit();
}

// Keeps no state between calls. The fd given to the flag methods stays the caller's and is not
// closed here, while the timer methods open and close their own.
class LinuxLowLatency final : public LowLatencySystem
{
public:
    QString canonicalPath(const QString &path) const override
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // Qt gives an empty canonical path for a file that does not exist.
        return canonical.isEmpty() ? path : canonical;
    }

    QString ttyBus(const QString &tty) const override
    {
        if (!plainName(tty))
            return {};
        // "subsystem" is a link to the bus's directory, so the last part of its target is the bus
        // name: /sys/bus/usb-serial gives "usb-serial".
        const QString bus = QFileInfo(QStringLiteral("/sys/class/tty/%1/device/subsystem").arg(tty))
                                .canonicalFilePath();
        return bus.isEmpty() ? QString() : QFileInfo(bus).fileName();
    }

    bool getSerialFlags(int fd, int *flags) override
    {
        serial_struct ss{};
        if (::ioctl(fd, TIOCGSERIAL, &ss) != 0)
            return false;
        *flags = ss.flags;
        return true;
    }

    bool setSerialFlags(int fd, int flags) override
    {
        // TIOCSSERIAL takes the whole structure, so the current settings are fetched again and
        // only the flags replaced; otherwise the other fields would be sent as zeros.
        serial_struct ss{};
        if (::ioctl(fd, TIOCGSERIAL, &ss) != 0)
            return false;
        ss.flags = flags;
        return ::ioctl(fd, TIOCSSERIAL, &ss) == 0;
    }

    int readLatencyTimer(const QString &tty) const override
    {
        if (!plainName(tty))
            return -1;
        const int fd = ::open(timerPath(tty).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Zeroed and read one byte short of its size, so the text always ends in a zero for
        // strtol().
        char text[16] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            return -1;
        char *end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        // "16\n" gives 16, as strtol() stops at the newline. Text without leading digits, or a
        // number outside 0 to 255, counts as no timer.
        return end != text && ms >= 0 && ms <= 255 ? static_cast<int>(ms) : -1;
    }

    bool latencyTimerWritable(const QString &tty) const override
    {
        return plainName(tty) && ::access(timerPath(tty).constData(), W_OK) == 0;
    }

    bool writeLatencyTimer(const QString &tty, int ms) override
    {
        if (!plainName(tty))
            return false;
        const int fd = ::open(timerPath(tty).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[16];
        // For 1 this writes "1\n", length 2; the longest int with newline and final zero takes 13
        // of the 16 bytes.
        const int len = std::snprintf(text, sizeof text, "%d\n", ms);
        const bool ok = ::write(fd, text, static_cast<size_t>(len)) == len;
        // close() stands first so that the descriptor is closed even after a failed write; both
        // must succeed.
        return ::close(fd) == 0 && ok;
    }
};

} // namespace

std::unique_ptr<LowLatencySystem> LowLatencySystem::createNative()
{
    return std::make_unique<LinuxLowLatency>();
}

#else

namespace {

// The empty bus leaves a port Unknown in requestLowLatency(), so the refusing methods below are
// not reached from there.
class NoLowLatency final : public LowLatencySystem
{
public:
    QString canonicalPath(const QString &path) const override { return path; }
    QString ttyBus(const QString &) const override { return {}; }
    bool getSerialFlags(int, int *) override { return false; }
    bool setSerialFlags(int, int) override { return false; }
    int readLatencyTimer(const QString &) const override { return -1; }
    bool latencyTimerWritable(const QString &) const override { return false; }
    bool writeLatencyTimer(const QString &, int) override { return false; }
};

} // namespace

std::unique_ptr<LowLatencySystem> LowLatencySystem::createNative()
{
    return std::make_unique<NoLowLatency>();
}

#endif
