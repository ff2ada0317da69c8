/*
 * Keeps the list of lines and the transport to watch, and switches the recorder on and off for all
 * of them together. The log and the list survive a stop, so a later start goes on where it left
 * off, with times still counted from the first start.
 */
#include "monitorsession.h"

#include "platform/qtserialline.h"

MonitorSession::MonitorSession(Clock &clock, qsizetype capacity, QObject *parent)
    : QObject(parent), m_log(capacity), m_recorder(clock, m_log)
{
}

MonitorSession::~MonitorSession()
{
    m_recorder.unwatchAll();
}

void MonitorSession::addLine(SerialLine &line, LineRecorder::Source source)
{
    // A second registration would also connect the low-latency note twice.
    if (hasLine(line))
        return;
    m_lines.append(LineToWatch{&line, source});
    if (auto *real = qobject_cast<QtSerialLine *>(&line))
        connect(real, &QtSerialLine::lowLatencyChecked, this,
                [this, real](const LowLatencyOutcome &outcome) {
                    addNote(real->portNumber(), outcome.text());
                });
    if (m_watching)
        m_recorder.watch(line, source);
}

bool MonitorSession::hasLine(const SerialLine &line) const
{
    for (const LineToWatch &l : m_lines)
        if (l.line == &line)
            return true;
    return false;
}

void MonitorSession::addNote(int port, const QString &text)
{
    // Before the first start every note restarts the time, so each is logged at about 0 ms.
    if (!m_everWatched)
        m_recorder.restartTime(); // times count from the first opening
    m_recorder.note(port, text);
}

void MonitorSession::startWatching()
{
    if (!m_everWatched) {
        m_everWatched = true;
        m_recorder.restartTime();
    }
    // From here on addLine() watches new lines at once.
    m_watching = true;
    for (const LineToWatch &l : std::as_const(m_lines))
        if (l.line)
            m_recorder.watch(*l.line, l.source);
    if (m_transport)
        m_recorder.watch(*m_transport);
}

void MonitorSession::stopWatching()
{
    m_watching = false;
    m_recorder.unwatchAll();
}
