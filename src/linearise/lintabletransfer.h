#pragma once

#include "lintable.h"
#include "lintablelink.h"

#include <QString>

#include <functional>

class Prompts;
class SettingsStore;
class Transport;

// What the table transfers show, as plain callbacks; any of them may be
// left empty.
struct LinTableTransferCalls
{
    // true before a transfer's first exchange (the tool off, the progress
    // window up at 0 of 22 steps), false after its last (the window gone,
    // the tool back).
    std::function<void(bool busy)> setBusy;
    // The progress moves on by n steps, just before the exchange they stand for.
    std::function<void(int n)> step;
    // The unit identity the kept tables are filed under.
    std::function<QString()> unitId;
    // "Load Kept Table" has put a kept table into the tool's table: the
    // grid and chart show it before the message says so.
    std::function<void()> tableLoaded;
};

// The messages of the table transfers.
namespace LinTexts {
QString readFailed();     // "Unable to Get Linear values from instrument!"
QString writeFailed();    // "Unable to Write Linear values to D.P. instrument!"
QString checksumFailed(); // "Unable to write Calibration Checksum to D.P. instrument!"
QString pointFailed();    // a calibrated breakpoint not written
// Under the grid while the table does not come from one complete read.
QString tableIncomplete(int failedParameter);
} // namespace LinTexts

// The re-linearising tool's transfers of the breakpoint table, without a
// widget: "Read Linear table from Txr", "Write Linear table to Txr", the
// write of one calibrated breakpoint and "Load Kept Table". Every exchange
// goes through the transport (which tells the user of a lost instrument),
// every message and question through the prompts.
//
// A table that did not come from one complete read (a read that failed
// part-way leaves new values beside old ones) is never written as a table.
// Before a write or a calibrated point changes the instrument, the table as
// last read completely is kept on disk (KeptLinTables, folder from the
// stored settings); when that fails the user is asked whether to change the
// instrument all the same.
class LinTableTransfer
{
public:
    LinTableTransfer(Transport &transport, Prompts &prompts, SettingsStore &settings,
                     LinTableTransferCalls calls = {});

    void setCalls(LinTableTransferCalls calls) { m_calls = std::move(calls); }

    // Reads parameters 43 to 62 into table, then 32 and 40 into range, as
    // far as the instrument answers; a failed table parameter is told.
    LinTableLink::ReadResult read(Lin::Table &table, double &range);
    // The last read got all 22 values.
    bool complete() const { return m_complete; }
    // The table as last read completely.
    const Lin::Table &lastRead() const { return m_lastRead; }

    enum class WriteOutcome {
        Done,
        NotComplete, // no complete read before: nothing sent
        NotKept,     // the table could not be kept and the user chose not to go on
        Failed,      // told: a value failed or was refused, or "!SC" failed
    };
    // The 20 table parameters, then "!SC".
    WriteOutcome write(const Lin::Table &table);
    // One breakpoint of a side: its X and Y, then "!SC".
    WriteOutcome writePoint(int polarity, int row, int x, int y);

    // The newest kept table of the unit into table; told either way. False
    // (table unchanged) when none could be loaded.
    bool loadKept(Lin::Table &table);

private:
    bool keepTable();
    QString unitId() const;

    Transport &m_transport;
    Prompts &m_prompts;
    SettingsStore &m_settings;
    LinTableTransferCalls m_calls;
    bool m_complete = false;
    Lin::Table m_lastRead{};
};
