#pragma once

#include "platform/clock.h"
#include "simdevice.h"
#include "simpacer.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// Serves a simulated device on a pseudo-terminal (POSIX only), so that a
// program at the far end talks to it through its real serial port code.
//
// The program opens the slave side (devicePath(), or the symbolic link set
// with setLinkPath(), which every open() points at the newest slave); this
// object holds the master side. A pseudo-terminal moves bytes at once, so the
// port paces both directions itself on its clock at the set baud rate, one
// character time (ten bit times) a character, as a real line would: the
// device hears a character one character time after the one before, and its
// answers leave at that pace.
//
// The port keeps a slave descriptor of its own open, so the far end may close
// and reopen its side as often as it likes. close() drops the master: the far
// end sees the line hang up, as when an adapter is unplugged; open() then makes
// a new pseudo-terminal (with a new device path; the link follows it).
class SimPtyPort final : public QObject, public SimDevicePort
{
    Q_OBJECT
public:
    explicit SimPtyPort(Clock &clock, QObject *parent = nullptr);
    ~SimPtyPort() override; // closes, and removes the link if it is still ours

    // Pacing of both directions; 2400 unless set.
    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }
    // A symbolic link that open() points at the slave device. An existing
    // file that is not a symbolic link is never replaced.
    void setLinkPath(const QString &path) { m_linkPath = path; }
    QString linkPath() const { return m_linkPath; }

    // Makes a new pseudo-terminal in raw mode; false with errorString() when
    // the system refuses. Opening an open port closes it first.
    bool open();
    // Hangs up: the master side closes and pending characters are dropped.
    void close();
    bool isOpen() const { return m_master >= 0; }
    // The slave device of the last open(), "/dev/pts/N" on Linux.
    QString devicePath() const { return m_devicePath; }
    QString errorString() const { return m_error; }

    // Characters moved so far, both directions.
    quint64 charsFromHost() const { return m_fromHost; }
    quint64 charsToHost() const { return m_toHost; }
    // The pacer's delay beyond the line's pace in the device's sends, in
    // microseconds so far (SimPacer::sendLateness).
    Clock::Micros sendLateness() const { return m_pacer.sendLateness(); }

    // SimDevicePort
    void deviceSend(const QByteArray &data, Clock::Micros delay = 0) override;
    void raiseEvent(SerialLine::Event) override {} // a pseudo-terminal carries no events
    Clock &clock() const override { return m_pacer.clock(); }
    Clock::Micros charTime() const override { return m_pacer.charTime(); }

private:
    void readFromHost();
    bool pointLinkAtDevice();
    bool fail(const QString &what);

    SimPacer m_pacer;
    int m_baud = 2400;
    QString m_linkPath;
    QString m_devicePath;
    QString m_error;
    int m_master = -1;
    int m_slave = -1; // held open so that the far end may close and reopen
    QSocketNotifier *m_notifier = nullptr;
    quint64 m_fromHost = 0;
    quint64 m_toHost = 0;
};
