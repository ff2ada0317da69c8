#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// The requests from outside to end the program: Ctrl-C (SIGINT) and the
// request of the system or a supervisor to end (SIGTERM); on Windows the
// console's Ctrl-C (an interrupt), Ctrl-Break and close events (a
// termination).
//
// While an object of this class exists these requests no longer end the
// process at once: each arrives in the event loop as stopRequested(), so
// the program ends the exchange on the wire, stops between two exchanges,
// records what it did and exits. On POSIX the handler only
// writes a byte to a self-pipe (a socket pair) whose reading end a
// QSocketNotifier watches, so a wait in progress wakes at once; on Windows
// the console handler's thread queues the request to this object. The
// destructor puts back the handling there was before.
//
// One object at a time: the handlers are the process's.
class StopSignals final : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Interrupt, // SIGINT, Ctrl-C
        Terminate, // SIGTERM; Ctrl-Break or closing the console on Windows
    };
    Q_ENUM(Kind)

    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Whether the handlers are in place. False when the system refused
    // them (or another object holds them): the requests end the process as
    // before.
    bool isActive() const { return m_active; }

    // "SIGINT" or "SIGTERM".
    static QString name(Kind kind);

signals:
    // Each request as it comes, from the event loop (never from the
    // signal handler itself).
    void stopRequested(StopSignals::Kind kind);

private:
    void readPipe();

    bool m_active = false;
    QSocketNotifier *m_notifier = nullptr;
};
