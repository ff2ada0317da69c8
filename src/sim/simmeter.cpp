#include "simmeter.h"

SimMeter::SimMeter(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

QByteArray SimMeter::lineFor(double reading)
{
    return QByteArrayLiteral("DC,AUTO,") + QByteArray::number(reading, 'f', 4) + '\r';
}

void SimMeter::receiveByte(char byte)
{
    if (m_silent || byte != 'T')
        return;
    m_requests << m_clock.now();
    emit requested();
    SimDevicePort *port = line();
    if (!port)
        return;
    QByteArray answer;
    if (!m_queued.empty()) {
        answer = m_queued.front();
        m_queued.pop_front();
    } else {
        answer = lineFor(m_source ? m_source() : 0.0);
    }
    port->deviceSend(answer, m_measuringTime);
}
