#include "simpacer.h"

void SimPacer::toDevice(QObject *context, const QByteArray &data, std::function<void(char)> deliver)
{
    const quint64 session = m_session;
    Clock::Micros t = std::max(m_clock.now(), m_toDeviceFree);
    for (char c : data) {
        t += m_charTime;
        m_toDeviceQueue.push_back(Pending{t, c, deliver});
        m_clock.callAt(t, context, [this, session, t] {
            if (session == m_session)
                deliverToDevice(t);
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
        m_toHostQueue.push_back(Pending{t, c, deliver});
        m_clock.callAt(t, context, [this, session, t] {
            if (session == m_session)
                deliverToHost(t);
        });
    }
    m_toHostFree = t;
}

void SimPacer::deliverToDevice(Clock::Micros by)
{
    // A device's answer (toHost) counts from the due time of the character
    // it answers.
    while (!m_toDeviceQueue.empty() && m_toDeviceQueue.front().due <= by) {
        const Pending p = std::move(m_toDeviceQueue.front());
        m_toDeviceQueue.pop_front();
        const quint64 session = m_session;
        m_deliveredAt = p.due;
        p.deliver(p.c);
        m_deliveredAt.reset();
        if (session != m_session)
            return; // the line was closed or opened again meanwhile
    }
}

void SimPacer::deliverToHost(Clock::Micros by)
{
    while (!m_toHostQueue.empty() && m_toHostQueue.front().due <= by) {
        const Pending p = std::move(m_toHostQueue.front());
        m_toHostQueue.pop_front();
        p.deliver(p.c);
        // The line falls idle after this character: the host waits for it,
        // so whatever it is late counts against the device.
        if (p.due == m_toHostFree)
            m_sendLateness += std::max<Clock::Micros>(0, m_clock.now() - p.due);
    }
}
