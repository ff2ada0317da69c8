/*
 * Turns the traffic of watched serial lines and the faults of one transport into log entries.
 * Bytes read gather per line until a CR or LF ends them; a write, a discard or a fault on that
 * line first flushes what has gathered, so the log keeps the order of events. Each watched line
 * has its own state, which carries over from one traffic signal to the next. Everything ends in
 * add(), which appends to the log and then signals.
 */
#include "linerecorder.h"

LineRecorder::LineRecorder(Clock &clock, MonitorLog &log, std::function<QDateTime()> wallClock,
                           QObject *parent)
    : QObject(parent), m_clock(clock), m_log(log), m_wallClock(std::move(wallClock)),
      m_start(clock.now())
{
    if (!m_wallClock)
        m_wallClock = [] { return QDateTime::currentDateTime(); };
}

// Unwatching logs lines read in part, so the log must still exist here.
LineRecorder::~LineRecorder()
{
    unwatchAll();
}

// Each record is allocated on its own, so the pointer held by the two lambdas stays valid while
// m_lines grows. It is freed by unwatchAll() or when the line is destroyed, whichever comes first.
void LineRecorder::watch(SerialLine &line, Source source)
{
    for (const Watched *w : std::as_const(m_lines))
        if (w->line == &line)
            return;
    auto *w = new Watched{&line, source, {}, {}, 0, false, false, -1};
    w->connection = connect(
        &line, &SerialLine::traffic, this,
        [this, w](SerialLine::Traffic way, const QByteArray &data) { onTraffic(*w, way, data); });
    connect(&line, &QObject::destroyed, this, [this, w] {
        m_lines.removeOne(w);
        delete w;
    });
    m_lines.append(w);
}

void LineRecorder::watch(Transport &transport)
{
    if (m_transport == &transport)
        return;
    disconnect(m_faultConnection);
    m_transport = &transport;
    m_faultConnection =
        connect(&transport, &Transport::exchangeFault, this, &LineRecorder::onFault);
}

void LineRecorder::unwatchAll()
{
    for (Watched *w : std::as_const(m_lines)) {
        if (w->line) {
            flushPartial(*w);
            disconnect(w->connection);
            // Without this, a line destroyed later would delete its record a second time.
            disconnect(w->line, &QObject::destroyed, this, nullptr);
        }
        delete w;
    }
    m_lines.clear();
    disconnect(m_faultConnection);
    m_transport = nullptr;
}

MonitorEntry::Kind LineRecorder::lineKind(Watched &w)
{
    switch (w.source) {
    case Source::Meter:
        return MonitorEntry::Kind::Meter;
    case Source::Reference:
        return MonitorEntry::Kind::Reference;
    case Source::Instrument:
        break;
    }
    return w.echoDue ? MonitorEntry::Kind::Echo : MonitorEntry::Kind::Reply;
}

void LineRecorder::add(Watched *w, int port, MonitorEntry::Kind kind, QByteArray bytes, int attempt,
                       Clock::Micros at)
{
    MonitorEntry e;
    e.at = at;
    e.wallClock = m_wallClock();
    e.port = port;
    e.kind = kind;
    e.bytes = std::move(bytes);
    e.attempt = attempt;
    m_log.append(std::move(e));
    // The log sets the number on its own copy, so it is read back from there.
    const MonitorEntry &added = *m_log.last();
    if (w)
        w->lastNumber = added.number;
    emit entryAdded(added);
}

void LineRecorder::note(int port, const QString &text)
{
    add(nullptr, port, MonitorEntry::Kind::Note, text.toUtf8(), 0, elapsed());
}

// The first line after a command on the instrument port is logged as Echo and clears echoDue, so
// the next is a Reply. An empty partial returns before that and does not use up the echo.
void LineRecorder::flushPartial(Watched &w)
{
    if (w.partial.isEmpty())
        return;
    const MonitorEntry::Kind kind = lineKind(w);
    if (kind == MonitorEntry::Kind::Echo)
        w.echoDue = false;
    add(&w, w.line ? w.line->portNumber() : 0, kind, std::exchange(w.partial, {}), 0, w.partialAt);
    w.lastEndedWithCr = false;
}

void LineRecorder::onTraffic(Watched &w, SerialLine::Traffic way, const QByteArray &data)
{
    const int port = w.line ? w.line->portNumber() : 0;
    switch (way) {
    case SerialLine::Traffic::Written:
        flushPartial(w);
        add(&w, port, MonitorEntry::Kind::Sent, data, 0, elapsed());
        w.echoDue = w.source == Source::Instrument;
        w.lastEndedWithCr = false;
        return;
    case SerialLine::Traffic::Discarded:
        flushPartial(w);
        add(&w, port, MonitorEntry::Kind::Discarded, data, 0, elapsed());
        w.lastEndedWithCr = false;
        return;
    case SerialLine::Traffic::Read:
        break;
    }
    // For A, CR, LF, B the CR logs A, the LF joins that entry and B starts a new one, even when
    // the bytes come in separate reads.
    for (const char c : data) {
        if (c == '\n' && w.partial.isEmpty() && w.lastEndedWithCr) {
            // CR LF ends one line: the LF joins the entry its CR ended.
            w.lastEndedWithCr = false;
            MonitorEntry *last = m_log.last();
            // Another line's entry or a fault may have come in between; the LF then falls through
            // and becomes an entry of its own.
            if (last && last->number == w.lastNumber) {
                last->bytes += c;
                emit lastEntryChanged(*last);
                continue;
            }
        }
        if (w.partial.isEmpty())
            w.partialAt = elapsed();
        w.partial += c;
        if (c == '\r' || c == '\n') {
            flushPartial(w);
            // Set after the flush, which clears it.
            w.lastEndedWithCr = c == '\r';
        }
    }
}

// A fault is logged even when its line is not watched. Any fault other than BadEcho and Timeout is
// logged as a retry.
void LineRecorder::onFault(Transport::Fault what, int attempt)
{
    if (!m_transport)
        return;
    SerialLine &line = m_transport->port();
    Watched *w = nullptr;
    for (Watched *candidate : std::as_const(m_lines))
        if (candidate->line == &line)
            w = candidate;
    if (w)
        flushPartial(*w); // a line cut short by the time limit shows as it came
    MonitorEntry::Kind kind = MonitorEntry::Kind::Retry;
    if (what == Transport::Fault::BadEcho)
        kind = MonitorEntry::Kind::BadEcho;
    else if (what == Transport::Fault::Timeout)
        kind = MonitorEntry::Kind::Timeout;
    add(nullptr, line.portNumber(), kind, {}, attempt, elapsed());
}
