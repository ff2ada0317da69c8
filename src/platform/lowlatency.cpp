/*
 * Chooses what to ask of an open serial port by the kind of device behind its path, asks through
 * the given LowLatencySystem and words the result. The path is resolved first, its last part
 * becomes the tty name, and that tty's bus settles the kind. A USB port gets two steps, the
 * driver's flag and then the timer, and a built-in port the flag alone. A refusal ends its own
 * step and is kept in the outcome.
 */
#include "lowlatency.h"

#include <QStringList>

namespace {

// Expects the resolved path: a link such as /tmp/tx1 would match neither test.
bool isPseudoTerminal(const QString &device)
{
    return device.startsWith(QLatin1String("/dev/pts/")) || device == QLatin1String("/dev/ptmx");
}

// A tty with a device in sysfs: on a USB adapter or a UART of the machine.
LowLatencyOutcome::Port kindOf(const QString &bus)
{
    using Port = LowLatencyOutcome::Port;
    // Without a bus the port stays Unknown, so neither the driver nor a timer is touched.
    if (bus.isEmpty())
        return Port::Unknown;
    // usb-serial: FTDI, PL2303, CP210x, CH341, ...; usb: CDC ACM adapters.
    if (bus == QLatin1String("usb-serial") || bus == QLatin1String("usb"))
        return Port::UsbSerial;
    return Port::BuiltIn;
}

// The flags are read first because they are written back as a whole: 64 becomes 64 | 8192 = 8256,
// which keeps the bits already set.
LowLatencyOutcome::Step askDriver(LowLatencySystem &system, int fd)
{
    using Step = LowLatencyOutcome::Step;
    int flags = 0;
    if (!system.getSerialFlags(fd, &flags))
        return Step::Refused;
    if (flags & kAsyncLowLatency)
        return Step::AlreadyLow;
    return system.setSerialFlags(fd, flags | kAsyncLowLatency) ? Step::Done : Step::Refused;
}

// Read after the driver was asked: some drivers (ftdi_sio) lower the timer
// themselves for a low-latency port.
LowLatencyOutcome::Step cutTimer(LowLatencySystem &system, const QString &tty, int *ms)
{
    using Step = LowLatencyOutcome::Step;
    *ms = system.readLatencyTimer(tty);
    if (*ms < 0)
        return Step::NotAsked;
    // A timer at 0 is left alone too, as writing 1 would raise it.
    if (*ms <= 1)
        return Step::AlreadyLow;
    // On refusal *ms keeps the value read, so the text still gives the timer in force, for example
    // 16 ms.
    if (!system.latencyTimerWritable(tty) || !system.writeLatencyTimer(tty, 1))
        return Step::Refused;
    *ms = 1;
    return Step::Done;
}

QString stepText(LowLatencyOutcome::Step step)
{
    switch (step) {
    case LowLatencyOutcome::Step::NotAsked:
        return QStringLiteral("not asked");
    case LowLatencyOutcome::Step::Done:
        return QStringLiteral("set");
    case LowLatencyOutcome::Step::AlreadyLow:
        return QStringLiteral("already low");
    case LowLatencyOutcome::Step::Refused:
        return QStringLiteral("refused");
    }
    return {};
}

} // namespace

LowLatencyOutcome requestLowLatency(LowLatencySystem &system, int fd, const QString &devicePath)
{
    LowLatencyOutcome out;
    out.device = system.canonicalPath(devicePath);
    // "/dev/ttyUSB0" gives "ttyUSB0"; an empty path gives an empty name, and the port stays
    // Unknown.
    const QString tty = out.device.section(QLatin1Char('/'), -1);
    if (isPseudoTerminal(out.device))
        out.port = LowLatencyOutcome::Port::PseudoTerminal;
    else if (!tty.isEmpty())
        out.port = kindOf(system.ttyBus(tty));
    switch (out.port) {
    case LowLatencyOutcome::Port::Unknown:
    case LowLatencyOutcome::Port::PseudoTerminal:
        break;
    case LowLatencyOutcome::Port::UsbSerial:
        out.driver = askDriver(system, fd);
        out.timer = cutTimer(system, tty, &out.timerMs);
        break;
    case LowLatencyOutcome::Port::BuiltIn:
        // No timer on a UART; the flag is the classic setserial knob.
        out.driver = askDriver(system, fd);
        break;
    }
    return out;
}

QString LowLatencyOutcome::text() const
{
    switch (port) {
    case Port::Unknown:
        return QStringLiteral("%1: no serial device found, low latency not asked").arg(device);
    case Port::PseudoTerminal:
        return QStringLiteral("%1: pseudo-terminal, no latency to cut").arg(device);
    case Port::BuiltIn:
        // Both texts go into one arg() call, so a "%2" within the device name is not taken for a
        // placeholder.
        return QStringLiteral("%1: built-in port, driver low latency %2")
            .arg(device, stepText(driver));
    case Port::UsbSerial:
        break;
    }
    QString line =
        QStringLiteral("%1: USB serial, driver low latency %2").arg(device, stepText(driver));
    if (timer == Step::NotAsked)
        return line + QStringLiteral(", no latency timer");
    return line + QStringLiteral(", latency timer %1 (%2 ms)").arg(stepText(timer)).arg(timerMs);
}
