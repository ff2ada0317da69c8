/*
 * Stores monitor entries in a bounded ring and turns them into text for the table and the export.
 * Running numbers go on counting when old entries are overwritten, so the difference between the
 * next number and the size gives both the oldest number held and the count dropped. The export
 * builds each line from the same text functions the table uses, so both read alike.
 */
#include "monitorlog.h"

#include "platform/savefile.h"


// The switch names every Kind and has no default, so a compiler can warn when a new one is
// missing.
QString directionText(MonitorEntry::Kind kind)
{
    switch (kind) {
    case MonitorEntry::Kind::Sent:
        return QStringLiteral("sent");
    case MonitorEntry::Kind::Echo:
        return QStringLiteral("echo");
    case MonitorEntry::Kind::Reply:
        return QStringLiteral("reply");
    case MonitorEntry::Kind::Meter:
        return QStringLiteral("meter");
    case MonitorEntry::Kind::Reference:
        return QStringLiteral("reference");
    case MonitorEntry::Kind::Discarded:
        return QStringLiteral("discarded");
    case MonitorEntry::Kind::Retry:
        return QStringLiteral("retry");
    case MonitorEntry::Kind::BadEcho:
        return QStringLiteral("bad echo");
    case MonitorEntry::Kind::Timeout:
        return QStringLiteral("timeout");
    case MonitorEntry::Kind::Note:
        return QStringLiteral("note");
    }
    return QString();
}

QString visibleText(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, and a byte such as 0xe9 would then compare as negative.
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r')
            out += QChar(0x23CE); // ⏎
        else if (b < 32 || b >= 127)
            out += QStringLiteral("<0x%1>").arg(b, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

QString entryText(const MonitorEntry &entry)
{
    switch (entry.kind) {
    case MonitorEntry::Kind::Retry:
        return QStringLiteral("try %1").arg(entry.attempt);
    case MonitorEntry::Kind::BadEcho:
        return QStringLiteral("the echo differed from the command");
    case MonitorEntry::Kind::Timeout:
        return QStringLiteral("no whole line within 500 ms");
    case MonitorEntry::Kind::Note:
        return QString::fromUtf8(entry.bytes);
    default:
        return visibleText(entry.bytes);
    }
}

// 12449 microseconds give 124 tenths, "12.4"; 12450 give 125, "12.5".
QString millisecondsText(Clock::Micros at)
{
    // Tenths of a millisecond, rounded, without floating point.
    const qint64 tenths = (at + 50) / 100;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// The entry's text is filled in last, because each arg() call searches the whole string again and
// a "%1" among the bytes would be taken for a place marker. Width 10 aligns the time to the right,
// -10 the direction to the left.
QString exportLine(const MonitorEntry &entry)
{
    return QStringLiteral("%1 %2  port %3  %4 %5")
        .arg(entry.highlighted() ? QStringLiteral("**") : QStringLiteral("  "))
        .arg(millisecondsText(entry.at), 10)
        .arg(entry.port)
        .arg(directionText(entry.kind), -10)
        .arg(entryText(entry));
}

// At least 1, since the ring's index arithmetic divides by the capacity.
MonitorLog::MonitorLog(qsizetype capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

void MonitorLog::append(MonitorEntry entry)
{
    entry.number = m_next++;
    if (m_size < m_capacity) {
        // Grows up to the capacity, so a short session holds only what it saw.
        m_ring.push_back(std::move(entry));
        ++m_size;
        return;
    }
    // When full, the slot of the oldest entry is reused and the head moves on. With capacity 3
    // holding 0, 1 and 2, entry 3 goes into slot 0 and the head becomes 1, so at(0) is entry 1.
    m_ring[static_cast<size_t>(m_head)] = std::move(entry);
    m_head = (m_head + 1) % m_capacity;
}

// The head must return to 0, because append() fills the ring from the front again.
void MonitorLog::clear()
{
    m_ring.clear();
    m_head = 0;
    m_size = 0;
    m_next = 0;
}

const MonitorEntry &MonitorLog::at(qsizetype i) const
{
    return m_ring[static_cast<size_t>((m_head + i) % m_capacity)];
}

// The pointer holds only until the next append() or clear(), as a growing vector may move its
// entries.
MonitorEntry *MonitorLog::last()
{
    if (m_size == 0)
        return nullptr;
    return &m_ring[static_cast<size_t>((m_head + m_size - 1) % m_capacity)];
}

QString MonitorLog::exportText() const
{
    QString out;
    if (dropped() > 0)
        out += QStringLiteral("(%1 older lines dropped)\n").arg(dropped());
    for (qsizetype i = 0; i < m_size; ++i) {
        out += exportLine(at(i));
        out += QLatin1Char('\n');
    }
    return out;
}

std::optional<QString> writeMonitorTextAt(const QString &path, const QString &text)
{
    return saveFileAt(path, text.toUtf8());
}

QString monitorFileName(const MonitorLog &log, const QDateTime &now)
{
    // The empty test comes first, so at(0) is not reached without an entry.
    const QDateTime from =
        log.isEmpty() || !log.at(0).wallClock.isValid() ? now : log.at(0).wallClock;
    return QStringLiteral("LineMonitor_") + from.toString(QStringLiteral("ddMMyyyy_HHmmss")) +
           QStringLiteral(".txt");
}
