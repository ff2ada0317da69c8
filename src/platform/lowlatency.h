#pragma once

#include <QString>

#include <memory>

// The system calls with which a serial port is asked for low latency, behind
// a seam so that the decision below is tried without an adapter attached.
//
// A USB serial adapter (FTDI and alike) holds received bytes until its
// latency timer runs out (16 ms by default) before it passes them on; at
// 2400 baud that adds up to 16 ms to every echo and every reply. The driver
// is asked for low latency with TIOCGSERIAL / TIOCSSERIAL (ASYNC_LOW_LATENCY),
// and where the driver offers a latency_timer in sysfs that this user may
// write, it is set to 1 ms. Every call may be refused; the port then works as
// before.
class LowLatencySystem
{
public:
    virtual ~LowLatencySystem() = default;

    // The device a path names with all links followed ("/tmp/tx1" ->
    // "/dev/pts/5", "/dev/serial/by-id/..." -> "/dev/ttyUSB0"); the path
    // itself when it cannot be resolved.
    virtual QString canonicalPath(const QString &path) const = 0;
    // The bus the tty's device sits on, from sysfs: "usb-serial", "usb",
    // "platform", "pnp", "pci", ...; empty when the tty has no device there.
    virtual QString ttyBus(const QString &ttyName) const = 0;

    // TIOCGSERIAL on the open port: its ASYNC_* flags; false when refused.
    virtual bool getSerialFlags(int fd, int *flags) = 0;
    // TIOCSSERIAL on the open port with these flags (the rest of the port's
    // serial settings unchanged); false when refused.
    virtual bool setSerialFlags(int fd, int flags) = 0;

    // The tty device's sysfs latency_timer in ms; -1 when it has none or it
    // cannot be read.
    virtual int readLatencyTimer(const QString &ttyName) const = 0;
    virtual bool latencyTimerWritable(const QString &ttyName) const = 0;
    virtual bool writeLatencyTimer(const QString &ttyName, int ms) = 0;

    // The system's own calls (Linux); elsewhere one that knows no devices.
    static std::unique_ptr<LowLatencySystem> createNative();
};

// What was asked of one port and what came of it. Nothing of it is shown to
// the user; text() is a line for the line monitor.
struct LowLatencyOutcome
{
    enum class Port {
        Unknown,        // no serial device behind the path (or not looked at)
        PseudoTerminal, // no timer to cut: nothing asked
        UsbSerial,      // the driver asked, the latency timer set where there is one
        BuiltIn,        // a UART on the board or a card: the driver asked
    };
    enum class Step {
        NotAsked,
        Done,
        AlreadyLow,
        Refused,
    };

    QString device; // the device the path named
    Port port = Port::Unknown;
    Step driver = Step::NotAsked; // ASYNC_LOW_LATENCY
    Step timer = Step::NotAsked;  // the sysfs latency_timer
    int timerMs = -1;             // the latency timer afterwards; -1 when there is none

    QString text() const;
};

// The ASYNC_LOW_LATENCY bit of the serial flags (Linux's value everywhere,
// so the decision is the same on every build).
inline constexpr int kAsyncLowLatency = 1 << 13;

// Asks the open port (fd) behind devicePath for low latency as its kind of
// device allows; refusals are recorded in the outcome and otherwise ignored.
LowLatencyOutcome requestLowLatency(LowLatencySystem &system, int fd, const QString &devicePath);
