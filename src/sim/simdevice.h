#pragma once

#include "platform/clock.h"
#include "platform/serialline.h"

#include <QByteArray>

// The device's end of a simulated serial line: what a simulated device
// (instrument, multimeter, pressure reference) talks into. SimSerialLine is
// one (the program or a test on the same clock at the other end); SimPtyPort
// is another (a real program at the far end of a pseudo-terminal). Both pace
// the characters at the line's baud rate on their clock, so a device is
// written once and serves either way.
class SimDevice;

class SimDevicePort
{
public:
    // The device is told that it is on no line any more.
    virtual ~SimDevicePort();

    // Puts a device at the far end (nullptr: none). A device is on one line
    // at a time: it leaves the line it was on.
    void setDevice(SimDevice *device);
    SimDevice *device() const { return m_device; }
    // The device is going away: forget it (nothing more is delivered).
    void detachDevice(SimDevice *device)
    {
        if (m_device == device)
            m_device = nullptr;
    }

    // Queues characters to the host, starting delay microseconds from now (or
    // after what is already on its way, whichever is later), one character
    // time each.
    virtual void deviceSend(const QByteArray &data, Clock::Micros delay = 0) = 0;
    // Raises a port event at the host, as the driver would. A pseudo-terminal
    // has no way to carry one and ignores it.
    virtual void raiseEvent(SerialLine::Event what) = 0;
    // The clock the line is paced on, and the time of one character on it
    // (ten bit times: about 4.2 ms at 2400 baud).
    virtual Clock &clock() const = 0;
    virtual Clock::Micros charTime() const = 0;

protected:
    SimDevice *m_device = nullptr;
};

// A device at the far end of a simulated serial line. The port hands it each
// character once the character has fully crossed the wire; the device answers
// through line()->deviceSend().
class SimDevice
{
public:
    SimDevice() = default;
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;
    // A device may go before its port, or the port before the device.
    virtual ~SimDevice()
    {
        if (m_line)
            m_line->detachDevice(this);
    }
    virtual void receiveByte(char byte) = 0;
    // The host opened or closed the line (a device may reset its input on
    // either). A pseudo-terminal cannot tell, and never calls these.
    virtual void lineOpened() {}
    virtual void lineClosed() {}

    void attachLine(SimDevicePort *line) { m_line = line; }
    SimDevicePort *line() const { return m_line; }

private:
    SimDevicePort *m_line = nullptr;
};

inline SimDevicePort::~SimDevicePort()
{
    if (m_device)
        m_device->attachLine(nullptr);
}

inline void SimDevicePort::setDevice(SimDevice *device)
{
    if (m_device)
        m_device->attachLine(nullptr);
    m_device = device;
    if (m_device && m_device->line() && m_device->line() != this)
        m_device->line()->detachDevice(m_device);
    if (m_device)
        m_device->attachLine(this);
}
