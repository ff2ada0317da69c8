#pragma once

#include "livereading.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class Transport;
struct Utils;

// What the live loop shows, as plain callbacks; any of them may be left
// empty.
struct LiveLoopCalls
{
    // An "!L" is about to go out (the plot is redrawn while it is on the wire).
    std::function<void()> exchangeStarting;
    // A reply to show: the text as the display shows it (without its CR),
    // and the reading for the plot at the seconds since the run began, when
    // the exchange went through and the text is a number.
    struct Shown
    {
        QString text;
        std::optional<double> value;
        int decimals = 0;
        double seconds = 0;
    };
    std::function<void(const Shown &)> showReading;
    // A zero has been sent and its pause is over (the zeroing window goes).
    std::function<void()> zeroDone;
};

// The live reading of the "View Display" tab, without a widget: "!L" and its
// reply again and again, 0.1 s apart, while Utils::OperationRunning stays
// set and the instrument answers, and the "!Z" of "Zero Tx", which waits for
// the end of an "!L" exchange on the wire so that the two never interleave
// on the port.
class LiveLoop
{
public:
    LiveLoop(Clock &clock, Transport &transport, Utils &utils, LiveLoopCalls calls = {});

    void setCalls(LiveLoopCalls calls) { m_calls = std::move(calls); }

    // Sets OperationRunning and runs until it is cleared or an exchange
    // fails (the transport has told the user then). A zero asked for
    // during an exchange is sent once that exchange is over, also after a
    // failed one.
    void run();

    // "Zero Tx": "!Z" with its pause at once, or, while an "!L" is on the
    // wire, right after that exchange. True when it was sent at once.
    bool zero();

    // While an "!L" exchange is on the wire, queues work that talks to the
    // instrument to run as soon as the exchange is over, and returns true;
    // otherwise returns false.
    bool runAfterExchange(std::function<void()> work);

    const LiveLoopState &state() const { return m_state; }

private:
    void zeroNow();

    Clock &m_clock;
    Transport &m_transport;
    Utils &m_utils;
    LiveLoopCalls m_calls;
    LiveLoopState m_state;
    QList<std::function<void()>> m_afterExchange;
};
