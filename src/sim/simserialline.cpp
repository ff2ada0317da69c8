/*
 * Joins the host's serial interface to a simulated device through a pacer. Written characters
 * reach the device one character time apart; its answers gather in m_input, with received()
 * emitted for each character, until readData() takes them. open() and close() both start a new
 * pacer session.
 */
#include "simserialline.h"

#include "simdevice.h"

SimSerialLine::SimSerialLine(Clock &clock, QObject *parent) : SerialLine(parent), m_pacer(clock) {}

void SimSerialLine::setLineSettings(const QString &settings)
{
    m_settings = settings;
    bool ok = false;
    // Only the first field sets the pace: "9600,N,8,1" gives 10'000'000 / 9600 = 1041
    // microseconds. Without a positive number there, the old pace stays.
    const int baud = settings.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
    if (ok && baud > 0)
        m_pacer.setCharTime(10'000'000 / baud);
}

bool SimSerialLine::deviceConnected() const
{
    return m_open && m_device && (m_devicePort == 0 || m_devicePort == m_number);
}

bool SimSerialLine::open()
{
    if (m_open) {
        m_error = QStringLiteral("port already open");
        return false;
    }
    if (!m_available.contains(m_number)) {
        m_error = QStringLiteral("no such port");
        return false;
    }
    m_open = true;
    m_pacer.newSession();
    m_input.clear();
    m_error.clear();
    // Comes last because the device may send from lineOpened(): deviceSend() needs m_open, and a
    // later newSession() would drop the characters.
    if (deviceConnected())
        m_device->lineOpened();
    return true;
}

void SimSerialLine::close()
{
    if (!m_open)
        return;
    // Asked first, since deviceConnected() is false once m_open is cleared.
    const bool wasConnected = deviceConnected();
    m_open = false;
    m_pacer.newSession();
    m_input.clear();
    if (wasConnected)
        m_device->lineClosed();
}

QByteArray SimSerialLine::readData(int maxBytes)
{
    if (!m_open)
        return {};
    const qsizetype n =
        maxBytes < 0 ? m_input.size() : std::min<qsizetype>(maxBytes, m_input.size());
    QByteArray out = m_input.left(n);
    m_input.remove(0, n);
    return out;
}

bool SimSerialLine::writeData(const QByteArray &data)
{
    if (!m_open)
        return false;
    m_pacer.toDevice(this, data, [this](char c) {
        // Checked on arrival, as the device's port may change while the character is crossing.
        if (deviceConnected())
            m_device->receiveByte(c);
    });
    return true;
}

void SimSerialLine::deviceSend(const QByteArray &data, Clock::Micros delay)
{
    if (!deviceConnected())
        return;
    m_pacer.toHost(this, data, delay, [this](char c) {
        if (!m_open)
            return;
        m_input.append(c);
        emit received();
    });
}

void SimSerialLine::raiseEvent(Event what)
{
    if (m_open)
        emit portEvent(what);
}

void SimSerialLine::hangUp()
{
    if (!m_open)
        return;
    close();
    m_error = QStringLiteral("the device hung up");
    // Emitted last, so a directly connected slot finds the port closed and the error set.
    emit portEvent(Event::PortLost);
}
