#pragma once

#include "linerecorder.h"
#include "monitorlog.h"

#include "platform/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

class SerialLine;
class Transport;

// What the line monitor has recorded and what it watches, kept while its
// window is closed (the window is made when opened and released when
// closed): the log, the recorder at the serial-line seam, the lines and the
// transport to watch while a window shows them, and the notes made about
// the ports. Nothing is watched, and the lines pay nothing for it, until
// startWatching().
class MonitorSession : public QObject
{
    Q_OBJECT
public:
    explicit MonitorSession(Clock &clock, qsizetype capacity = MonitorLog::DefaultCapacity,
                            QObject *parent = nullptr);
    ~MonitorSession() override;

    // A line to watch (added again: listed once). A real port's low-latency
    // outcome (see QtSerialLine) is noted on its port whenever it opens,
    // watched or not.
    void addLine(SerialLine &line, LineRecorder::Source source);
    bool hasLine(const SerialLine &line) const;
    void setTransport(Transport &transport) { m_transport = &transport; }
    // A note about a port; one made before the first startWatching() shows
    // at time 0.
    void addNote(int port, const QString &text);

    // A window shows the log: the lines and the transport are watched. Times
    // count from the first call.
    void startWatching();
    // No window shows it any more.
    void stopWatching();
    bool watching() const { return m_watching; }

    const MonitorLog &log() const { return m_log; }
    MonitorLog &log() { return m_log; }
    LineRecorder &recorder() { return m_recorder; }

private:
    struct LineToWatch
    {
        QPointer<SerialLine> line;
        LineRecorder::Source source;
    };

    MonitorLog m_log;
    LineRecorder m_recorder;
    QList<LineToWatch> m_lines;
    QPointer<Transport> m_transport;
    bool m_everWatched = false;
    bool m_watching = false;
};
