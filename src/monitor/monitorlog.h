#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One line of the line monitor: a command sent, an echo or reply received,
// bytes thrown away unread, or a fault of the exchange (a retry, an echo that
// differed, a line that did not come in time).
struct MonitorEntry
{
    enum class Kind {
        Sent,      // written by the program
        Echo,      // the instrument's echo of the last command
        Reply,     // the instrument's reply line(s) after the echo
        Meter,     // a line from the multimeter
        Reference, // a line from the pressure reference
        Discarded, // received but thrown away by the input flush before a command
        Retry,     // the transport repeats a try (attempt: its number)
        BadEcho,   // the echo differed from the command
        Timeout,   // no whole line within the line limit
        Note,      // what the program notes about a port (bytes: the text, UTF-8)
    };

    qint64 number = 0;    // running number since the log was made or cleared
    Clock::Micros at = 0; // since the monitor started
    QDateTime wallClock;  // when, by the computer's clock (shown on hover)
    int port = 0;         // the user's port number 1 to 8
    Kind kind = Kind::Sent;
    QByteArray bytes; // the bytes as they crossed the line (empty for faults)
    int attempt = 0;  // the try's number, for faults (0 when not known)

    // Faults stand out in the window and in the text.
    bool highlighted() const
    {
        return kind == Kind::Retry || kind == Kind::BadEcho || kind == Kind::Timeout;
    }
};

// The direction column: "sent", "echo", "reply", "meter", "reference",
// "discarded", "retry", "bad echo", "timeout", "note".
QString directionText(MonitorEntry::Kind kind);

// The bytes with control characters made visible: CR as "⏎", every other
// byte below 32, DEL and every byte from 128 up as "<0x1b>" (two lower-case
// hex digits); printable ASCII as it is.
QString visibleText(const QByteArray &bytes);

// The text column of an entry: the visible bytes, or for a fault what went
// wrong ("try 2", "the echo differed from the command", "no whole line
// within 500 ms"), or a note's text as it stands.
QString entryText(const MonitorEntry &entry);

// The milliseconds column: the time since the monitor started with one
// decimal ("1234.5").
QString millisecondsText(Clock::Micros at);

// One entry as a line of the text export (without a line end): a mark
// column ("**" for a fault, blanks otherwise), the milliseconds right-aligned,
// "port N", the direction and the text.
//
//   "       12.5  port 1  sent       !VE 05⏎"
//   "**    520.8  port 1  timeout    no whole line within 500 ms"
QString exportLine(const MonitorEntry &entry);

// A bounded log of monitor entries, oldest first: a ring that holds at most
// capacity entries and drops the oldest beyond that (counting them), so a
// monitor left running for days uses a fixed amount of memory.
class MonitorLog
{
public:
    static constexpr qsizetype DefaultCapacity = 100000;

    explicit MonitorLog(qsizetype capacity = DefaultCapacity);

    // Adds an entry (its number is set here); the oldest one goes when full.
    void append(MonitorEntry entry);
    void clear();

    qsizetype capacity() const { return m_capacity; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Entry i, 0 the oldest held.
    const MonitorEntry &at(qsizetype i) const;
    // The newest entry, to add bytes that belong to its line (a LF after its
    // CR); nullptr when empty.
    MonitorEntry *last();
    // Running numbers: of the oldest entry held and one past the newest.
    qint64 firstNumber() const { return m_next - m_size; }
    qint64 endNumber() const { return m_next; }
    // Entries dropped since the log was made or cleared.
    qint64 dropped() const { return m_next - m_size; }

    // The whole log as text, one exportLine() per entry, each ended by LF,
    // after a line telling how many older entries were dropped (when any).
    QString exportText() const;

private:
    qsizetype m_capacity;
    std::vector<MonitorEntry> m_ring;
    qsizetype m_head = 0; // index of the oldest entry in m_ring
    qsizetype m_size = 0;
    qint64 m_next = 0;
};

// The default name of the log's text: "LineMonitor_", the day (DDMMYYYY, as
// the setup report's name writes it) and time (HHmmss) of its oldest line by
// the computer's clock, "LineMonitor_25122020_101500.txt"; of now when the
// log is empty.
QString monitorFileName(const MonitorLog &log, const QDateTime &now);

// Writes text as UTF-8 to path through QSaveFile (an existing file stays
// whole until the new one is complete). Empty on success, else the reason.
std::optional<QString> writeMonitorTextAt(const QString &path, const QString &text);
