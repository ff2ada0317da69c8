/*
 * Asks the instrument for readings in turn, hands each to callbacks and holds other traffic back
 * while an exchange is on the wire. run() raises a flag around each exchange. A zero() or
 * runAfterExchange() called meanwhile leaves a request or a queued function, which run() handles
 * before its next exchange.
 */
#include "liveloop.h"

#include "link/commands.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"

#include <utility>

LiveLoop::LiveLoop(Clock &clock, Transport &transport, Utils &utils, LiveLoopCalls calls)
    : m_clock(clock), m_transport(transport), m_utils(utils), m_calls(std::move(calls))
{
}

void LiveLoop::run()
{
    m_utils.OperationRunning = true;
    const double start = m_clock.seconds();
    do {
        m_state.ReadingExchangeActive = true;
        if (m_calls.exchangeStarting)
            m_calls.exchangeStarting();
        m_transport.SendNRecieve(QLatin1String(Commands::LiveReading));
        if (!m_transport.Buffer.isEmpty()) {
            // Also after a failed exchange, with whatever the last try left.
            m_transport.Buffer = withReadingBlank(m_transport.Buffer);
            LiveLoopCalls::Shown shown;
            shown.text = displayTextOf(m_transport.Buffer);
            // After a failed exchange the text is still shown, but value stays empty, so there is
            // no number to plot.
            if (!m_transport.fFailRx) {
                shown.value = readingValue(shown.text);
                shown.decimals = readingDecimals(shown.text);
            }
            shown.seconds = m_clock.seconds() - start;
            if (m_calls.showReading)
                m_calls.showReading(shown);
        }
        const bool zero = m_state.LiveZeroRequested;
        m_state.ReadingExchangeActive = false;
        if (zero) {
            zeroNow();
            m_state.LiveZeroRequested = false;
        }
        // The member list is emptied before the first function runs, so nothing these functions do
        // can change the list being walked.
        for (const std::function<void()> &work : std::exchange(m_afterExchange, {}))
            work();
        // Tested only now, so that a waiting zero and queued work are still carried out after a
        // failed exchange.
        if (m_transport.fFailRx)
            break;
        m_transport.WaitSeconds(0.1);
    } while (m_utils.OperationRunning);
}

bool LiveLoop::zero()
{
    if (m_state.ReadingExchangeActive) {
        m_state.LiveZeroRequested = true; // the loop sends it after its exchange
        return false;
    }
    zeroNow();
    return true;
}

bool LiveLoop::runAfterExchange(std::function<void()> work)
{
    if (!m_state.ReadingExchangeActive)
        return false;
    m_afterExchange.append(std::move(work));
    return true;
}

void LiveLoop::zeroNow()
{
    m_transport.SendCommandOnly(QLatin1String(Commands::Zero));
    m_transport.WaitSeconds(0.2);
    if (m_calls.zeroDone)
        m_calls.zeroDone();
}
