/*
 * Answers a polled multimeter's requests and, separately, parses the text that names an
 * instrument's output stage. A request is recorded and signalled first, then answered with the
 * front of the queue or, when that is empty, with a line from the source; the port does the
 * waiting. The parser shares no state with the meter.
 */
#include "simmeter.h"

#include <cmath>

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
    // Emitted before the answer is chosen, so a directly connected slot can still queue the text
    // for this request.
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

std::optional<SimOutputSetup> simOutputFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    SimOutputSetup out;
    if (parts.value(0) == QLatin1String("mA")) {
        if (parts.size() > 2)
            return std::nullopt;
        out.stage = SimInstrument::currentLoop();
    } else if (parts.value(0) == QLatin1String("3") || parts.value(0) == QLatin1String("4")) {
        if (parts.size() < 3 || parts.size() > 4)
            return std::nullopt;
        bool okLow = false, okHigh = false;
        const double low = parts[1].toDouble(&okLow);
        const double high = parts[2].toDouble(&okHigh);
        if (!okLow || !okHigh || !std::isfinite(low) || !std::isfinite(high) || !(high > low))
            return std::nullopt; // "inf" reads as a number, but names no output
        out.stage = parts[0] == QLatin1String("3") ? SimInstrument::threeWire(low, high)
                                                   : SimInstrument::fourWire(low, high);
    } else {
        return std::nullopt;
    }
    // The pot's place depends on the stage: "mA:0.5" has it at index 1, "3:0:10:0.5" at index 3.
    const qsizetype potAt = parts[0] == QLatin1String("mA") ? 1 : 3;
    if (parts.size() > potAt) {
        bool ok = false;
        out.potFactor = parts[potAt].toDouble(&ok);
        // Negating the comparison refuses NaN too.
        if (!ok || !(out.potFactor > 0) || out.potFactor > 10)
            return std::nullopt;
    }
    return out;
}
