/*
 * Moves the linearisation table between memory and the instrument, one command and one reply at a
 * time, stopping at the first exchange that fails. Written values go through writeValue(), which
 * tells a failed exchange from a refused one, and both write paths end with the store command.
 * Nothing is rolled back: values sent before a failure have already gone out.
 */
#include "lintablelink.h"

#include "link/commands.h"
#include "link/transport.h"

LinTableLink::ReadResult LinTableLink::read(Lin::Table &table, double &range, const Step &step)
{
    const auto advance = [&](int n) {
        if (step)
            step(n);
    };
    for (int k = 0; k < Lin::EntryCount; ++k) {
        const int p = Lin::FirstParameter + k;
        advance(1);
        const std::optional<QString> reply =
            m_transport.replyTo(Commands::viewCommand(p, Commands::NumberForm::Plain));
        if (!reply)
            return {ReadOutcome::TableFailed, p};
        table[static_cast<size_t>(k)] = Lin::entryFromReply(*reply);
    }
    advance(1);
    const std::optional<QString> reply32 = m_transport.replyTo(
        Commands::viewCommand(Lin::RangeParameter, Commands::NumberForm::Plain));
    if (!reply32)
        return {ReadOutcome::RangeFailed, Lin::RangeParameter};
    // Set before the last exchange, with "0" in place of the decimals reply, so that a failure
    // there still leaves a fresh value.
    range = Lin::rangeFromReplies(*reply32, QStringLiteral("0"));
    advance(1);
    const std::optional<QString> reply33 = m_transport.replyTo(
        Commands::viewCommand(Lin::DecimalsParameter, Commands::NumberForm::Plain));
    if (!reply33)
        return {ReadOutcome::DecimalsFailed, Lin::DecimalsParameter};
    range = Lin::rangeFromReplies(*reply32, *reply33);
    return {};
}

LinTableLink::WriteOutcome LinTableLink::writeValue(int parameter, long long value)
{
    if (!m_transport.SendNRecieve(
            Commands::setCommand(parameter, Commands::NumberForm::Plain, value)))
        return WriteOutcome::ValueFailed;
    // An exchange can succeed and still carry a refusal, so this is asked after it and before
    // another reply replaces the last one.
    if (m_transport.lastReplyRefused())
        return WriteOutcome::ValueRefused;
    return WriteOutcome::Done;
}

LinTableLink::WriteResult LinTableLink::write(const Lin::Table &table, const Step &step)
{
    for (int k = 0; k < Lin::EntryCount; ++k) {
        const int p = Lin::FirstParameter + k;
        if (step)
            step(1);
        const WriteOutcome o = writeValue(p, table[static_cast<size_t>(k)]);
        if (o != WriteOutcome::Done)
            return {o, p};
    }
    // Counted as two so that a write makes 20 + 2 = 22 steps, the same total as the 20 + 1 + 1 of
    // a read.
    if (step)
        step(2);
    if (!m_transport.SendNRecieve(QLatin1String(Commands::StoreCalibration)) ||
        m_transport.lastReplyRefused())
        return {WriteOutcome::ChecksumFailed, 0};
    return {};
}

LinTableLink::WriteResult LinTableLink::writePoint(int polarity, int row, int x, int y)
{
    const int base = Lin::polarityBase(polarity);
    // Y lies five parameters after X: row 2 writes base + 2, then base + 7.
    for (const auto &[p, v] : {std::pair{base + row, x}, std::pair{base + 5 + row, y}}) {
        const WriteOutcome o = writeValue(p, v);
        if (o != WriteOutcome::Done)
            return {o, p};
    }
    if (!m_transport.SendNRecieve(QLatin1String(Commands::StoreCalibration)) ||
        m_transport.lastReplyRefused())
        return {WriteOutcome::ChecksumFailed, 0};
    return {};
}
