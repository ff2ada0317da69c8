#pragma once

#include "lintable.h"

#include <functional>

class Transport;

// The exchanges of the breakpoint table with the instrument, free of
// widgets: the read of parameters 43 to 62, 32 and 40, the write of the 20
// table parameters and "!SC", and the write of one calibrated breakpoint.
// Every exchange goes through the transport (which tells the user of a lost
// instrument); the callers tell the rest.
class LinTableLink
{
public:
    explicit LinTableLink(Transport &transport) : m_transport(transport) {}

    // Called before each exchange with the progress steps it is worth (1 for
    // a parameter, 2 for the final "!SC" of a write).
    using Step = std::function<void(int)>;

    enum class ReadOutcome {
        Complete,
        TableFailed,    // a table parameter failed: table holds new values up to it
        RangeFailed,    // "!VE 32" failed: range unchanged
        DecimalsFailed, // "!VE 40" failed: range holds the unscaled value of 32
    };
    struct ReadResult
    {
        ReadOutcome outcome = ReadOutcome::Complete;
        int failedParameter = 0; // the parameter that failed
    };
    // Reads into table and range as far as the instrument answers.
    ReadResult read(Lin::Table &table, double &range, const Step &step = {});

    enum class WriteOutcome {
        Done,
        ValueFailed,    // a "!SE" exchange failed
        ValueRefused,   // the instrument answered "Error" to a "!SE"
        ChecksumFailed, // "!SC" failed or was refused
    };
    struct WriteResult
    {
        WriteOutcome outcome = WriteOutcome::Done;
        int failedParameter = 0;
    };
    // "!SE 43 v" .. "!SE 62 v", then "!SC"; stops at the first value that
    // failed or was refused, and then sends no "!SC".
    WriteResult write(const Lin::Table &table, const Step &step = {});
    // One breakpoint of a side: "!SE <base + row> X", "!SE <base + 5 + row> Y",
    // "!SC". A refused or failed value stops there without "!SC".
    WriteResult writePoint(int polarity, int row, int x, int y);

private:
    WriteOutcome writeValue(int parameter, long long value);

    Transport &m_transport;
};
