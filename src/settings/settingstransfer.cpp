/*
 * Runs the exchanges behind the settings read and write, moving replies into the shared settings
 * model and due model values out to the instrument. A read goes through readParameters() first,
 * then the identification and the unit identity, and can loop back to the start. Failure shows in
 * two places, the returned value and the transport's fFailRx, so a caller of readSettings() needs
 * both. Writing walks a fixed table of rows and stops at the first lost exchange.
 */
#include "settingstransfer.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"

SettingsTransfer::SettingsTransfer(Transport &transport, Instrument &instrument, Utils &utils,
                                   SettingsModel &model)
    : m_transport(transport), m_instrument(instrument), m_utils(utils), m_model(model)
{
}

SettingsTransfer::ReadEnd
SettingsTransfer::readParameters(const std::function<void()> &stepDone,
                                 const std::function<void()> &autoZeroRead)
{
    for (const int param : ReadOrder) {
        if (param == 22) {
            // Bit 0 clear: the option is fitted.
            const bool bitSet = m_instrument.ParamFlag(22, 0);
            // ParamFlag() returns a plain bool, which cannot say that the exchange failed, so
            // fFailRx is tested before the bit reaches the model.
            if (m_transport.fFailRx)
                return ReadEnd::Failed;
            m_model.AutoZeroFitted = !bitSet;
            if (autoZeroRead)
                autoZeroRead();
        } else {
            const std::optional<QString> reply =
                m_transport.replyTo(Commands::viewCommand(param, Commands::NumberForm::TwoDigit));
            if (!reply)
                return ReadEnd::Failed;
            // Tested before storing, so this reply never reaches the model, and stepDone() does
            // not run for it.
            if (param == 33 && reply->startsWith(QLatin1String("TSQ")))
                return ReadEnd::Tsq;
            storeReadReply(m_model, m_utils, param, *reply);
        }
        if (stepDone)
            stepDone();
    }
    return ReadEnd::Complete;
}

SettingsTransfer::ReadOutcome SettingsTransfer::readSettings(
    const std::function<void()> &stepDone, const std::function<void()> &autoZeroRead,
    const std::function<void(const std::optional<QString> &)> &unitIdShown)
{
    ReadOutcome outcome;
    // The first pass plus MaxUnitIdRestarts (3) gives at most four passes. Each one reads the
    // parameters again, so stepDone() can run more than 32 times.
    for (int restarts = 0;; ++restarts) {
        outcome.end = readParameters(stepDone, autoZeroRead);
        if (outcome.end != ReadEnd::Complete) {
            // Failed, or "TSQ": the rest of the parameters, the
            // identification and the unit identity are not read.
            break;
        }
        // Stays true if a later pass fails part way, because outcome outlives the pass.
        outcome.haveHexReplies = true;
        m_instrument.IdentifyInstrument();
        // Leaves end at Complete although the read failed; only fFailRx tells the caller.
        if (m_transport.fFailRx)
            break;
        const std::optional<QString> unitId = m_instrument.ShowUnitId();
        if (unitIdShown)
            unitIdShown(unitId);
        // Only a failure with the operation still running leads to another pass.
        if (!m_transport.fFailRx || !m_utils.OperationRunning)
            break;
        if (restarts == MaxUnitIdRestarts) {
            // The instrument keeps failing the unit identity: give up as on
            // any lost exchange (message, blank tab).
            m_transport.ReportDeviceLost();
            break;
        }
    }
    return outcome;
}

bool SettingsTransfer::writeDue(const std::function<void()> &advanced,
                                const std::function<WriteListIndexes()> &lists,
                                QList<RefusedWrite> *refused)
{
    for (const WriteRow &row : WriteOrder) {
        // Each row is looked at when its turn comes: the other controls
        // stay usable while the writes run.
        if (!writeRowDue(m_model, row))
            continue;
        // Taken once for each row, so the command and a refusal record carry the same selections.
        const WriteListIndexes indexes = lists ? lists() : WriteListIndexes{};
        if (!m_transport.SendNRecieve(writeCommand(m_model, row, indexes)))
            return false;
        // Recorded before clearWriteRow() changes the model, so the record holds the values as
        // sent.
        if (refused && m_transport.lastReplyRefused())
            refused->append(RefusedWrite{row, indexes, m_model});
        if (advanced)
            advanced();
        // Reached for a refused write too, while a failed exchange returns earlier and leaves its
        // row due.
        clearWriteRow(m_model, row);
    }
    return true;
}
