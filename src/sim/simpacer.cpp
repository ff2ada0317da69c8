#include "simpacer.h"

void SimPacer::toDevice(QObject *context, const QByteArray &data, std::function<void(char)> deliver)
{
    const quint64 session = m_session;
    Clock::Micros t = std::max(m_clock.now(), m_toDeviceFree);
    for (char c : data) {
        t += m_charTime;
        m_clock.callAt(t, context, [this, c, session, t, deliver] {
            if (session != m_session)
                return;
            m_deliveredAt = t;
            deliver(c);
            m_deliveredAt.reset();
        });
    }
    m_toDeviceFree = t;
}

void SimPacer::toHost(QObject *context, const QByteArray &data, Clock::Micros delay,
                      std::function<void(char)> deliver)
{
    const quint64 session = m_session;
    const Clock::Micros now = m_deliveredAt ? *m_deliveredAt : m_clock.now();
    Clock::Micros t = std::max(now + delay, m_toHostFree);
    for (char c : data) {
        t += m_charTime;
        m_clock.callAt(t, context, [this, c, session, deliver, t] {
            if (session != m_session)
                return;
            deliver(c);
            // The line falls idle after this character: the host waits for
            // it, so whatever it is late counts against the device.
            if (t == m_toHostFree)
                m_sendLateness += std::max<Clock::Micros>(0, m_clock.now() - t);
        });
    }
    m_toHostFree = t;
}
