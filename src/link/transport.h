#pragma once

#include "platform/clock.h"
#include "platform/serialline.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Prompts;
struct Utils;

// The command/response exchange with the instrument on the instrument port.
//
// One ASCII command at a time: the input is flushed, the command and a CR are
// written, the instrument echoes the whole line, then (for most commands)
// sends one reply line ended by CR. Each line must arrive within 500 ms
// (Timer1). A failed try is repeated up to five times with the retry
// indicator and a half-second pause; the final failure tells the user and
// resets the current tab. Every wait goes through the clock, so the window
// stays live and a silent instrument costs no CPU.
//
// A port that is not open (it did not open, or went away) is not tried at
// all: the exchange fails at once and the user is told which device and why,
// not that the instrument stopped responding. A hang-up during an exchange
// is told once, by its "comms error" box, and ends the exchange.
class Transport : public QObject
{
    Q_OBJECT
public:
    Transport(Clock &clock, SerialLine &port, Prompts &prompts, Utils &utils,
              QObject *parent = nullptr);

    // One exchange with echo check and one reply line into Buffer, up to
    // five tries (two while DacSetupAbort is set). True on success; on
    // failure the user has been told and the current tab reset.
    bool SendNRecieve(const QString &TXdata);
    // The same exchange for callers that need only its reply: the reply
    // line (up to and including its CR; Buffer holds it too) when the
    // exchange went through, nothing when it failed (the user has been told
    // and the current tab reset).
    std::optional<QString> replyTo(const QString &TXdata);
    // A command that needs no reply line: echo check only, up to five tries,
    // a 0.3 s pause after each try.
    bool SendCommandOnly(const QString &text);
    // One try: flush the input, send text + CR, read the echo, compare.
    bool SendCommandEcho(const QString &text);
    // One try of an exchange with a reply line and no message (the unit
    // identity query): true when the echo and the reply came.
    bool ExchangeOnce(const QString &text);
    // Reads one line into Buffer within the 500 ms limit; sets fFailRx when
    // it does not come.
    void ReadReplyLine();
    // Tells the user the instrument is lost and resets the current tab.
    void ReportDeviceLost();
    // A pause during which the window stays live.
    void WaitSeconds(double seconds);

    // The last line received, up to and including its CR.
    QString Buffer;
    // Whether a reply line is the instrument's refusal of a command ("Error"
    // and its CR). A refused write is a completed exchange, not a failed one:
    // the callers that write values ask this of Buffer and tell the user.
    static bool isRefusal(const QString &reply);
    bool lastReplyRefused() const { return isRefusal(Buffer); }
    // After SendCommandOnly: the line the instrument sent after the echo,
    // during the pause, up to and including its CR (empty when none came
    // whole). It is taken from the input, which the next command's flush
    // would discard anyway, so the wire is the same; ask once per command.
    // Callers that write with SendCommandOnly test it with isRefusal().
    QString takeLateReply();
    // The current or last exchange failed.
    bool fFailRx = false;
    // The 500 ms line timer; its tick only sets fFailRx.
    ClockTimer Timer1;

    SerialLine &port() const { return m_port; }
    Clock &clock() const { return m_clock; }

    // What resets the current tab after a lost instrument (set by the main
    // window, which owns the table of resets).
    void setTabReset(std::function<void()> reset) { m_tabReset = std::move(reset); }

    // The retry indicator's state (shown in the main window's CommsErrorBx).
    QString indicatorText() const { return m_indicatorText; }
    bool indicatorVisible() const { return m_indicatorVisible; }

    // What went wrong with a try, for watchers of the line (the line
    // monitor); the user is told as before, this changes nothing.
    enum class Fault {
        Retry,   // a try is about to be repeated (attempt: its number)
        BadEcho, // the echo line differed from the command
        Timeout, // no whole line within the 500 ms limit
    };
    Q_ENUM(Fault)

signals:
    void indicatorChanged(const QString &text, bool visible);
    // An exchange has ended, successfully or not: the command as sent
    // (without its CR), the reply line (for a command without one, the line
    // the instrument sent in the pause after the echo; empty when none came)
    // and whether it succeeded. Emitted from the one place
    // where commands go out, after the last try; listeners (the change log)
    // must be cheap, as the caller's next command waits for them.
    void exchangeFinished(const QString &command, const QString &reply, bool ok);
    // A command has gone out (written to the port, without its CR), once per
    // try; emitted from the same one place, after the write, so the wire and
    // its timing are those without a listener. Listeners (the change log)
    // must be cheap: the echo is already on its way.
    void commandSent(const QString &command);
    // takeLateReply() was asked: the line it returned (empty when none came
    // whole). For a command without a reply line this is where a refusal
    // shows, after exchangeFinished.
    void lateReplyTaken(const QString &line);
    // See Fault; attempt is the try's number (1 to 5), 0 outside a retry loop.
    void exchangeFault(Transport::Fault what, int attempt);

private:
    void showIndicator(const QString &text);
    void hideIndicator();
    void MSComm1_OnComm(SerialLine::Event what);
    bool retryLoop(const QString &text, bool readReply);
    // "Port 1 (/dev/ttyS0)": the port number and the device behind it.
    QString portName() const;
    // An exchange on a port that is not open (it did not open, or went
    // away): the user is told which device and why (unless the loss was
    // told during this exchange), and the current tab is reset.
    void reportPortUnusable();
    // The first whole line waiting in the input (taken from it), or empty.
    QString waitingLine();

    Clock &m_clock;
    SerialLine &m_port;
    Prompts &m_prompts;
    Utils &m_utils;
    std::function<void()> m_tabReset;
    QString m_indicatorText;
    bool m_indicatorVisible = false;
    int m_attempt = 0;         // the try of the retry loop in progress, 0 outside one
    bool m_exchanging = false; // a retry loop runs
    bool m_lossTold = false;   // the port was lost during it, and that was told
    QString m_lateReply;       // taken at the end of a command without a reply line
};
