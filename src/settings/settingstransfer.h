#pragma once

#include "settingsmodel.h"
#include "writerefusals.h"

#include <QList>

#include <QString>

#include <functional>
#include <optional>

class Transport;
class Instrument;
struct Utils;

// The instrument side of "Read from Tx" and "Write to Tx": the exchanges in
// their fixed order and what each does to the settings model. No widget is
// touched here; the first tab passes callbacks for its progress bars and
// check box and does the gating and the filling of the controls itself.
class SettingsTransfer
{
public:
    SettingsTransfer(Transport &transport, Instrument &instrument, Utils &utils,
                     SettingsModel &model);

    enum class ReadEnd {
        Complete, // all 32 exchanges answered
        Failed,   // an exchange failed (the user has been told)
        Tsq,      // "!VE 33" answered "TSQ...": the rest is not read
    };

    // The 32 parameter exchanges. After each one that was answered,
    // stepDone() runs; after the auto-zero bit, autoZeroRead() runs (the
    // model's AutoZeroFitted is set by then). A failed exchange ends the
    // sequence at once.
    ReadEnd readParameters(const std::function<void()> &stepDone,
                           const std::function<void()> &autoZeroRead);

    // The most times the read is started again after its unit identity
    // query failed; after that it gives up like any lost exchange.
    static constexpr int MaxUnitIdRestarts = 3;

    struct ReadOutcome
    {
        ReadEnd end = ReadEnd::Failed;
        // The replies to "!VE 40" and "!VE 41" were read (all 32 exchanges).
        bool haveHexReplies = false;
    };
    // The exchanges of "Read from Tx": readParameters(), then the
    // identification and the unit identity; unitIdShown() gets the unit
    // identity each time it is asked (empty: "Not Available"). A unit
    // identity query that failed without the lost-instrument message starts
    // the exchanges again, at most MaxUnitIdRestarts times. The read is
    // good when fFailRx is clear and OperationRunning still set afterwards.
    ReadOutcome
    readSettings(const std::function<void()> &stepDone, const std::function<void()> &autoZeroRead,
                 const std::function<void(const std::optional<QString> &)> &unitIdShown);

    // The writes of the fixed order that are due, each followed by
    // advanced() and the clearing of its condition; lists() gives the list
    // selections at the time of each row. False at the first failed write
    // (the rest are not sent). A write the instrument refused ("Error") is
    // a completed exchange: it is added to refused (when given) with the
    // values it sent, and the writes go on.
    bool writeDue(const std::function<void()> &advanced,
                  const std::function<WriteListIndexes()> &lists,
                  QList<RefusedWrite> *refused = nullptr);

private:
    Transport &m_transport;
    Instrument &m_instrument;
    Utils &m_utils;
    SettingsModel &m_model;
};
