/*
 * Wraps the table exchanges of LinTableLink with what the user sees and with a copy on disk. A
 * read decides whether the table is complete; write() depends on that flag, and keepTable() files
 * the last complete table before anything is sent. Link outcomes are turned into messages here, so
 * callers need not report a failed write again. The optional callbacks are tested before use, and
 * the busy state is given back on the paths that took it.
 */
#include "lintabletransfer.h"

#include "keptlintables.h"

#include "platform/prompts.h"

namespace LinTexts {

QString readFailed()
{
    return QStringLiteral("Unable to Get Linear values from instrument!");
}

QString writeFailed()
{
    return QStringLiteral("Unable to Write Linear values to D.P. instrument!");
}

QString checksumFailed()
{
    return QStringLiteral("Unable to write Calibration Checksum to D.P. instrument!");
}

QString pointFailed()
{
    return QStringLiteral("Unable to write the calibrated point to D.P. instrument!");
}

QString tableIncomplete(int failedParameter)
{
    return QStringLiteral("The table is incomplete: the read stopped at parameter %1. Read the "
                          "table again before writing it to the instrument.")
        .arg(failedParameter);
}

} // namespace LinTexts

LinTableTransfer::LinTableTransfer(Transport &transport, Prompts &prompts, SettingsStore &settings,
                                   LinTableTransferCalls calls)
    : m_transport(transport), m_prompts(prompts), m_settings(settings), m_calls(std::move(calls))
{
}

// Without a callback the identity is empty, and tables are both kept and looked up under that
// empty text.
QString LinTableTransfer::unitId() const
{
    return m_calls.unitId ? m_calls.unitId() : QString();
}

LinTableLink::ReadResult LinTableTransfer::read(Lin::Table &table, double &range)
{
    if (m_calls.setBusy)
        m_calls.setBusy(true);
    LinTableLink link(m_transport);
    const LinTableLink::ReadResult r = link.read(table, range, m_calls.step);
    // Only a failed table parameter is told here; a failure at the range or its decimals reaches
    // the caller through the result alone.
    if (r.outcome == LinTableLink::ReadOutcome::TableFailed)
        m_prompts.tell(LinTexts::readFailed(), Prompts::Icon::Warning);
    // Whatever came in of a read that stopped stands beside older values:
    // it must not go back to the instrument as a table.
    m_complete = r.outcome == LinTableLink::ReadOutcome::Complete;
    // A stopped read leaves the earlier complete table in place, so lastRead() may differ from the
    // table just passed in.
    if (m_complete)
        m_lastRead = table;
    if (m_calls.setBusy)
        m_calls.setBusy(false);
    return r;
}

// True means the caller may go on: the table was kept, the user agreed to go on without a copy, or
// the last read was not complete and nothing was filed.
bool LinTableTransfer::keepTable()
{
    if (!m_complete)
        return true;
    KeptLinTables kept(KeptLinTables::folderFrom(m_settings));
    // An empty result from keep() is the sign of failure; kept.error() then gives the reason shown
    // in the question.
    if (!kept.keep(unitId(), m_lastRead).isEmpty())
        return true;
    const Prompts::Answer a = m_prompts.message(
        {QStringLiteral("The table as read from the instrument could not be kept on disk (%1).\n"
                        "Change the instrument all the same?")
             .arg(kept.error()),
         Prompts::Buttons::YesNo, Prompts::Icon::Warning, QString()});
    return a == Prompts::Answer::Yes;
}

LinTableTransfer::WriteOutcome LinTableTransfer::write(const Lin::Table &table)
{
    // Returns before setBusy(true), so no busy state is left to undo.
    if (!m_complete)
        return WriteOutcome::NotComplete;
    if (m_calls.setBusy)
        m_calls.setBusy(true);
    // Stands if the user declines in keepTable(); the code then still falls through to
    // setBusy(false).
    WriteOutcome outcome = WriteOutcome::NotKept;
    if (keepTable()) {
        LinTableLink link(m_transport);
        const LinTableLink::WriteResult r = link.write(table, m_calls.step);
        switch (r.outcome) {
        case LinTableLink::WriteOutcome::Done:
            outcome = WriteOutcome::Done;
            break;
        case LinTableLink::WriteOutcome::ValueFailed:
        case LinTableLink::WriteOutcome::ValueRefused:
            m_prompts.tell(LinTexts::writeFailed(), Prompts::Icon::Warning);
            outcome = WriteOutcome::Failed;
            break;
        case LinTableLink::WriteOutcome::ChecksumFailed:
            m_prompts.tell(LinTexts::checksumFailed(), Prompts::Icon::Warning);
            outcome = WriteOutcome::Failed;
            break;
        }
    }
    if (m_calls.setBusy)
        m_calls.setBusy(false);
    return outcome;
}

// Neither setBusy nor step is called here, and a failed value, a refusal and a failed store end in
// one message.
LinTableTransfer::WriteOutcome LinTableTransfer::writePoint(int polarity, int row, int x, int y)
{
    if (!keepTable())
        return WriteOutcome::NotKept;
    LinTableLink link(m_transport);
    if (link.writePoint(polarity, row, x, y).outcome != LinTableLink::WriteOutcome::Done) {
        m_prompts.tell(LinTexts::pointFailed(), Prompts::Icon::Warning);
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Done;
}

bool LinTableTransfer::loadKept(Lin::Table &table)
{
    KeptLinTables kept(KeptLinTables::folderFrom(m_settings));
    const std::optional<KeptLinTables::Kept> k = kept.newest(unitId());
    if (!k) {
        m_prompts.tell(QStringLiteral("No kept table could be loaded: %1.").arg(kept.error()),
                       Prompts::Icon::Warning);
        return false;
    }
    // Filled before tableLoaded() runs, since that callback shows the table. The complete flag and
    // the last read table are left alone: a later write() still needs a complete read, and files
    // the table that was read, not the one loaded here.
    table = k->table;
    if (m_calls.tableLoaded)
        m_calls.tableLoaded();
    QString text = QStringLiteral("The table kept on %1 is in the grid. Write it to the "
                                  "instrument with \"Write Linear table to Txr\".")
                       .arg(k->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!kept.passedOver().isEmpty())
        text += QStringLiteral("\nNewer kept files could not be read and were passed over: %1.")
                    .arg(kept.passedOver().join(QStringLiteral(", ")));
    m_prompts.tell(text,
                   kept.passedOver().isEmpty() ? Prompts::Icon::None : Prompts::Icon::Warning);
    return true;
}
