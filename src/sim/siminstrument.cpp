#include "siminstrument.h"

#include "simserialline.h"

SimInstrument::SimInstrument(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void SimInstrument::receiveByte(char byte)
{
    m_incoming.append(byte);
    if (byte != '\r')
        return;
    const QString line = QString::fromLatin1(m_incoming.chopped(1));
    m_incoming.clear();
    m_received.append(Received{line, m_clock.now()});
    handleLine(line);
}

QStringList SimInstrument::receivedLines() const
{
    QStringList out;
    for (const Received &r : m_received)
        out << r.line;
    return out;
}

void SimInstrument::handleLine(const QString &line)
{
    if (!this->line())
        return;
    QByteArray out = line.toLatin1() + '\r';
    if (line.startsWith(QLatin1String("!VE "))) {
        bool ok = false;
        const int n = line.mid(4).trimmed().toInt(&ok);
        if (ok && n >= 0 && n < 64) {
            const int v = param(n);
            out += (v < 0 ? QByteArray("-") : QByteArray(" ")) +
                   QByteArray::number(std::abs(v)).rightJustified(5, '0') + '\r';
        } else {
            out += "Error\r";
        }
    } else if (line == QLatin1String("!I")) {
        out += m_issue.toLatin1() + '\r';
    } else if (line != QLatin1String("!Z")) {
        out += "Error\r";
    }
    this->line()->deviceSend(out);
}
