#pragma once

#include <QByteArray>

class SimSerialLine;

// A device at the far end of a simulated serial line: the instrument, a
// multimeter or a pressure reference. The line hands it each character once
// the character has fully crossed the wire; the device answers through
// SimSerialLine::deviceSend().
class SimDevice
{
public:
    virtual ~SimDevice() = default;
    virtual void receiveByte(char byte) = 0;
    // The line opened or closed (a device may reset its input on either).
    virtual void lineOpened() {}
    virtual void lineClosed() {}

    void attachLine(SimSerialLine *line) { m_line = line; }
    SimSerialLine *line() const { return m_line; }

private:
    SimSerialLine *m_line = nullptr;
};
