#include "meterlink.h"

#include "meterreply.h"
#include "platform/clock.h"
#include "platform/prompts.h"

namespace {
const QString kSilentMeter = QStringLiteral("Multimeter has stopped responding, try again");
const QString kMeterPortLost =
    QStringLiteral("The meter port has been lost. Check the multimeter's connection and choose "
                   "the METER PORT again.");
} // namespace

MeterLink::MeterLink(Clock &clock, SerialLine &port, ClockTimer &timer5, Prompts &prompts,
                     const Utils &utils, QObject *parent)
    : QObject(parent), m_clock(clock), m_port(port), m_timer5(timer5), m_prompts(prompts),
      m_utils(utils)
{
    m_timer5.setInterval(5000);
    connect(&m_port, &SerialLine::received, this, &MeterLink::MSComm2_OnComm);
    connect(&m_port, &SerialLine::portEvent, this, &MeterLink::MSComm2_PortEvent);
    connect(&m_timer5, &ClockTimer::timeout, this, &MeterLink::Timer5_Timer);
}

void MeterLink::request()
{
    m_port.write(QByteArrayLiteral("T"));
}

std::optional<double> MeterLink::ReadMeter(const std::function<bool()> &giveUp)
{
    m_port.discardInput();
    MeterBuffer.clear();
    request();
    m_timer5.start();
    MeterWaiting = true;
    std::optional<double> reading;
    while (!reading) {
        m_clock.waitUntil([&] { return giveUp() || !MeterWaiting; }, Clock::Forever);
        if (giveUp() || MeterWaiting)
            break;
        reading = MeterReply::readingOf(m_utils, MeterBuffer);
        if (!reading) {
            // Not a reading: wait on for the next line (the watchdog asks
            // again if none comes).
            MeterBuffer.clear();
            MeterWaiting = true;
        }
    }
    m_timer5.stop();
    MeterWaiting = false;
    return reading;
}

void MeterLink::MSComm2_OnComm()
{
    const QByteArray data = m_port.readAll();
    if (!MeterWaiting)
        return; // nobody asked; the next request discards the input anyway
    if (MeterReply::takeReceived(MeterBuffer, data, MaxLine))
        MeterWaiting = false;
}

void MeterLink::MSComm2_PortEvent(SerialLine::Event what)
{
    // Line errors are ignored (a garbled line is used as it stands); only the
    // loss of the port is told, once: the serial line has closed it.
    if (what == SerialLine::Event::PortLost) {
        m_prompts.tell(kMeterPortLost);
        emit portLost();
    }
}

void MeterLink::Timer5_Timer()
{
    if (m_reminderOpen)
        return; // one reminder at a time
    m_reminderOpen = true;
    emit stillSilent();
    m_prompts.tell(kSilentMeter);
    m_reminderOpen = false;
    if (MeterWaiting && m_timer5.isActive())
        request();
}
