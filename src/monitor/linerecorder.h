#pragma once

#include "monitorlog.h"

#include "link/transport.h"
#include "platform/clock.h"
#include "platform/serialline.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Turns what crosses the watched serial lines into monitor entries: the
// bytes written, the lines read (each up to its CR, a LF right after the CR
// belonging to it), the bytes the input flush threw away, and the faults
// the transport names. It listens at the serial-line seam and at the
// transport's signals only, so it sees exactly what goes on the wire and
// changes nothing; while it watches nothing, the lines pay nothing for it.
//
// On the instrument port the first line after a command is its echo and the
// lines after that its reply; on the meter and reference ports every line
// read is the device's.
class LineRecorder : public QObject
{
    Q_OBJECT
public:
    enum class Source { Instrument, Meter, Reference };

    // wallClock gives the computer's time for each entry (the current local
    // time when left empty).
    LineRecorder(Clock &clock, MonitorLog &log, std::function<QDateTime()> wallClock = {},
                 QObject *parent = nullptr);
    ~LineRecorder() override;

    // Watches a line (again: nothing changes). The line must outlive the
    // watch or be unwatched first; a line that is destroyed drops out.
    void watch(SerialLine &line, Source source);
    // Watches the transport's faults; they are told on its line's port.
    void watch(Transport &transport);
    // Stops watching everything.
    void unwatchAll();
    bool watching() const { return !m_lines.isEmpty() || m_transport; }

    // Adds a note about a port (what the program asked of it, say) as an
    // entry of its own, whether or not the port is watched.
    void note(int port, const QString &text);

    // Times are taken from here (the time the monitor was opened).
    void restartTime() { m_start = m_clock.now(); }

signals:
    // An entry was added to the log (after the log's append).
    void entryAdded(const MonitorEntry &entry);
    // The newest entry got more bytes (a LF after its CR).
    void lastEntryChanged(const MonitorEntry &entry);

private:
    struct Watched
    {
        QPointer<SerialLine> line;
        Source source;
        QMetaObject::Connection connection;
        QByteArray partial;          // a line read in part
        Clock::Micros partialAt = 0; // when its first byte was read
        bool echoDue = false;        // the next line read is the echo
        bool lastEndedWithCr = false;
        qint64 lastNumber = -1; // running number of this line's last entry
    };

    void onTraffic(Watched &w, SerialLine::Traffic way, const QByteArray &data);
    void onFault(Transport::Fault what, int attempt);
    void flushPartial(Watched &w);
    void add(Watched *w, int port, MonitorEntry::Kind kind, QByteArray bytes, int attempt,
             Clock::Micros at);
    MonitorEntry::Kind lineKind(Watched &w);
    Clock::Micros elapsed() const { return m_clock.now() - m_start; }

    Clock &m_clock;
    MonitorLog &m_log;
    std::function<QDateTime()> m_wallClock;
    Clock::Micros m_start = 0;
    QList<Watched *> m_lines;
    QPointer<Transport> m_transport;
    QMetaObject::Connection m_faultConnection;
};
