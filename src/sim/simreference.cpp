/*
 * Answers pressure requests in the chosen model's format, with the source's value plus an offset.
 * Bytes gather in m_incoming until they end in the model's request, which is then recorded and
 * answered with a line built at that moment.
 */
#include "simreference.h"

#include "siminstrument.h"

#include <cmath>

SimReference::SimReference(QObject *parent) : QObject(parent) {}

void SimReference::followInstrument(const SimInstrument &instrument)
{
    // Holds a reference, so the instrument must outlive this source.
    m_source = [&instrument] { return instrument.pressure() / instrument.pascalPerUnit(0); };
}

double SimReference::reading() const
{
    return (m_source ? m_source() : 0.0) + m_offset;
}

QByteArray SimReference::fitted(double value, int width)
{
    if (!std::isfinite(value))
        value = 0;
    // Starts with room for one digit and the point, then drops decimals until the text fits:
    // 1013.25 in width 7 goes from five decimals (ten characters) down to two, "1013.25".
    for (int decimals = width - 2; decimals >= 0; --decimals) {
        QByteArray text = QByteArray::number(value, 'f', decimals);
        if (text.size() <= width)
            return text.rightJustified(width, ' ');
    }
    return QByteArray(width, '9'); // beyond the display
}

QByteArray SimReference::replyLine() const
{
    switch (m_model) {
    case Model::Mrx2x1:
        return fitted(reading(), 10) + " MRX2\r\n";
    case Model::Mrx2x10:
        return fitted(reading() / 10, 10) + " MRX2\r\n";
    case Model::Ktr9:
        return "KTR9 READING=" + fitted(reading(), 7) + " U\r\n";
    case Model::Dmx7:
        break;
    }
    return "DMX7 0001 P= " + fitted(reading(), 7) + " U\r\n";
}

void SimReference::lineOpened()
{
    m_incoming.clear();
    if (m_onOpen)
        m_onOpen(*this);
}

void SimReference::receiveByte(char byte)
{
    if (m_silent)
        return;
    m_incoming.append(byte);
    // Keeps the last two bytes, the length of a request, so trimming cannot cut one apart.
    if (m_incoming.size() > 64)
        m_incoming.remove(0, m_incoming.size() - 2);
    const bool mrx = m_model == Model::Mrx2x1 || m_model == Model::Mrx2x10;
    const QByteArray want = mrx ? QByteArray("\x1bP") : QByteArray("!T");
    if (!m_incoming.endsWith(want))
        return;
    m_incoming.clear();
    m_requests.append(want);
    if (line())
        line()->deviceSend(replyLine());
}
