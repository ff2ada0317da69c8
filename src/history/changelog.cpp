/*
 * Follows each exchange on the instrument link from command to settled reply and turns those that
 * change the instrument into history entries. onCommandSent() begins an exchange, onExchange() or
 * onLateReply() ends it, and both endings lead to settle(), which completes the entry and then
 * updates the open calibration record and the known values. The values learned there supply the
 * before text of later entries and the as-found and as-left values of records. Entries and records
 * are handed to the sink under keys, and an exchange with key 0 has no entry to complete. Once
 * finish() has set m_finished, the handlers ignore further traffic.
 */
#include "changelog.h"

#include "changerules.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link/utils.h"
#include "localhistory.h"
#include "platform/clock.h"
#include "platform/osuser.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <algorithm>

namespace {
constexpr int RetryMs = 10000;
constexpr int RecentReadings = 200;

QString withoutCr(QString text)
{
    return text.remove(QLatin1Char('\r'));
}
} // namespace

// The tests run from the most specific to the most general, so their order decides the name. An
// empty set would pass the first within() test and be called a linearisation table; closeRecord()
// does not meet that case, because opening a record also puts the written parameters into
// m_touched.
QString operationForParameters(const QSet<int> &touched)
{
    const auto within = [&](int first, int last) {
        return std::all_of(touched.begin(), touched.end(),
                           [&](int n) { return n >= first && n <= last; });
    };
    if (touched.size() >= 30)
        return QStringLiteral("Calibration block written from a data file");
    if (touched.contains(40) || touched.contains(41))
        return QStringLiteral("High-pressure range configuration");
    // "Calibrate Point" of the re-linearising tool writes one breakpoint:
    // its correction bits (X) and, five parameters on, its applied bits (Y).
    if (touched.size() == 2 && within(43, 62)) {
        // The lower number must be a correction parameter, 43 to 47 or 53 to 57, and its partner
        // exactly five higher. {43, 48} is a breakpoint; {48, 53} is also five apart but starts at
        // 48, so it falls through to the linearisation table.
        const int x = *std::min_element(touched.begin(), touched.end());
        if ((x <= 47 || (x >= 53 && x <= 57)) && touched.contains(x + 5))
            return QStringLiteral("Breakpoint calibrated against the reference");
    }
    if (within(43, 62))
        return QStringLiteral("Linearisation table");
    // "TWEAK GAIN" writes the gain alone; the "Calibration" tab writes the
    // output levels first.
    if (touched == QSet<int>{30})
        return QStringLiteral("Gain tweak");
    if (within(26, 27))
        return QStringLiteral("Output calibration (zero and full-scale counts)");
    // Reached by mixtures such as {26, 30}: 26 and 27 alone and 30 alone have returned above. A
    // set with any other number, such as {26, 28}, gets the general name below.
    if (std::all_of(touched.begin(), touched.end(),
                    [](int n) { return n == 26 || n == 27 || n == 30; }))
        return QStringLiteral("Gain and output levels");
    return QStringLiteral("Calibration change");
}

ChangeLog::ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
                     HistoryStore &store, QObject *parent)
    : ChangeLog(clock, transport, prompts, utils, std::make_unique<LocalHistory>(store.path()),
                parent)
{
}

ChangeLog::ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
                     std::unique_ptr<HistorySink> sink, QObject *parent)
    : QObject(parent), m_clock(clock), m_transport(transport), m_prompts(prompts), m_utils(utils),
      m_sink(std::move(sink)), m_systemUser(operatingSystemUser())
{
    // Both defaults are evaluated at each call, so an entry names the port in use when its command
    // starts, not the one at construction.
    m_portName = [this] { return QString::number(m_transport.port().portNumber()); };
    m_idle = [this] { return !m_transport.Timer1.isActive() && !m_utils.WaitInProgress; };
    connect(&transport, &Transport::commandSent, this, &ChangeLog::onCommandSent);
    connect(&transport, &Transport::exchangeFinished, this, &ChangeLog::onExchange);
    connect(&transport, &Transport::lateReplyTaken, this, &ChangeLog::onLateReply);
    connect(m_sink.get(), &HistorySink::progressed, this, &ChangeLog::onProgress);
    connect(m_sink.get(), &HistorySink::recordWritten, this, &ChangeLog::recordClosed);
}

ChangeLog::~ChangeLog()
{
    // An earlier finish() keeps this silent: the caller then has the result and can show
    // unwrittenText() itself. The prompts and the transport are held by reference and must outlive
    // the log.
    if (!m_finished && !finish())
        m_prompts.tell(unwrittenText(), Prompts::Icon::Warning);
}

QString ChangeLog::currentUser() const
{
    return m_user.isEmpty() ? m_systemUser : m_user;
}

// Wall-clock time for the stamps in entries, records and readings. The quiet time of a record is
// measured with m_clock instead.
qint64 ChangeLog::nowUtcMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::optional<QString> ChangeLog::knownValue(int n) const
{
    const auto it = m_values.constFind(n);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

// Clearing the last level and mask as well makes the next test level or relay mask command count
// as new, so it gets an entry even when its text is the same as before.
void ChangeLog::forgetValues()
{
    m_values.clear();
    m_lastLevel.clear();
    m_lastMask.clear();
}

void ChangeLog::checkPort()
{
    // Another port is another instrument as far as the log can tell.
    const int port = m_transport.port().portNumber();
    if (port != m_port) {
        m_port = port;
        forgetValues();
    }
}

// The whole command is compared, so a different level after the same prefix is a change. After a
// failed exchange the remembered text is empty and matches nothing, which gets the next attempt
// its own entry.
bool ChangeLog::repeatsTestLevel(const QString &command) const
{
    if (command.startsWith(QLatin1String(Commands::TestLevel)))
        return command == m_lastLevel;
    if (command.startsWith(QLatin1String(Commands::RelayMask)))
        return command == m_lastMask;
    return false;
}

ChangeLog::Exchange ChangeLog::startExchange(const QString &command)
{
    // Must come before the known values are read below, or the entry and a new record would show
    // values from the instrument on the previous port.
    checkPort();
    Exchange x;
    x.command = command;
    if (!ChangeRules::isChange(command) || repeatsTestLevel(command))
        return x;
    // The record is opened before the entry begins, because opening it sets the m_recordKey that
    // the entry is filed under. The write that opens a record thus belongs to it.
    openRecordFor(command);
    ChangeEntry &e = x.entry;
    e.utcMs = nowUtcMs();
    e.user = currentUser();
    e.port = m_portName ? m_portName() : QString();
    e.unitId = m_unitId;
    e.firmware = m_firmware;
    e.command = command;
    e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.bench = m_origin.bench;
    e.site = m_origin.site;
    e.outcome = ChangeEntry::Outcome::Interrupted; // until its exchange ends
    // One text per parameter written, in order, with "?" for a value not known. A write of two
    // values from parameter 26, with 26 known as 100 and 27 unknown, gives "100 ?". A write parsed
    // without values still counts as one parameter.
    if (const auto w = ChangeRules::parseWrite(command)) {
        QStringList before;
        for (int i = 0; i < std::max<qsizetype>(1, w->values.size()); ++i)
            before << knownValue(w->first + i).value_or(QStringLiteral("?"));
        e.before = before.join(QLatin1Char(' '));
    }
    x.key = m_sink->begin(e, m_recordKey);
    return x;
}

void ChangeLog::onCommandSent(const QString &command)
{
    if (m_finished)
        return;
    if (!m_exchanges.isEmpty() && m_exchanges.last().command == command)
        return;                // another try of the same exchange
    settleAwaiting(QString()); // its late reply was not asked for
    m_exchanges.append(startExchange(command));
}

void ChangeLog::onExchange(const QString &command, const QString &reply, bool ok)
{
    if (m_finished)
        return;
    settleAwaiting(QString());
    std::optional<Exchange> x;
    // Searched from the back because waits nest: when the same command is open twice, the inner
    // exchange ends first.
    for (qsizetype i = m_exchanges.size() - 1; i >= 0; --i) {
        if (m_exchanges.at(i).command == command) {
            x = m_exchanges.takeAt(i);
            break;
        }
    }
    if (!x)
        x = startExchange(command); // nothing went out (the port could not be used)
    if (ok && reply.isEmpty()) {
        // No reply line: what the instrument said may still be asked for.
        m_awaitingLate = std::move(*x);
        // A delay of 0 leaves the code that ran the exchange time to ask for the late reply before
        // control returns to the event loop. If it does, onLateReply() has already settled the
        // exchange and this call finds nothing waiting.
        m_clock.callAfter(0, this, [this] { settleAwaiting(QString()); });
        return;
    }
    settle(std::move(*x), reply, ok);
}

void ChangeLog::onLateReply(const QString &line)
{
    if (!m_finished && m_awaitingLate)
        settleAwaiting(line);
}

void ChangeLog::settleAwaiting(const QString &lateReply)
{
    if (!m_awaitingLate)
        return;
    // The exchange is taken out before settle() runs, since settle() emits entryLogged and a slot
    // that led back here would otherwise settle the same exchange twice. Only exchanges that ended
    // well are parked, hence the fixed true.
    Exchange x = std::move(*m_awaitingLate);
    m_awaitingLate.reset();
    settle(std::move(x), lateReply, true);
}

void ChangeLog::settle(Exchange x, const QString &reply, bool ok)
{
    const ChangeEntry::Outcome outcome = !ok ? ChangeEntry::Outcome::Failed
                                         : Transport::isRefusal(reply)
                                             ? ChangeEntry::Outcome::Refused
                                             : ChangeEntry::Outcome::Ok;
    // Reads and repeated test levels have key 0 and skip the entry, but still pass through the
    // steps below: a read supplies values, and its failure can close a record.
    if (x.key != 0) {
        x.entry.reply = withoutCr(reply);
        x.entry.outcome = outcome;
        m_sink->complete(x.key, x.entry);
        emit entryLogged(x.entry);
        m_sink->writeSoon();
    }
    // The level the instrument was last seen to take (a failed exchange
    // leaves it unknown).
    const bool through = outcome != ChangeEntry::Outcome::Failed;
    if (x.command.startsWith(QLatin1String(Commands::TestLevel)))
        m_lastLevel = through ? x.command : QString();
    else if (x.command.startsWith(QLatin1String(Commands::RelayMask)))
        m_lastMask = through ? x.command : QString();
    trackRecord(x.command, reply, ok);
    learn(x.command, reply, ok);
}

// Takes knowledge only from exchanges that ended well. A changed unit identity or firmware issue
// drops the known values, while the first one seen keeps what was read before it.
void ChangeLog::learn(const QString &command, const QString &reply, bool ok)
{
    if (!ok)
        return;
    if (command == QLatin1String("!U")) {
        // The carriage return is removed after the cut, so a short answer such as "Error" followed
        // by CR is still recognised as no identity and leaves the known unit in place.
        QString id = reply.left(8);
        id.remove(QLatin1Char('\r'));
        if (id == QLatin1String("OK") || id == QLatin1String("Error"))
            return;
        if (id != m_unitId && !m_unitId.isEmpty())
            forgetValues();
        m_unitId = id;
    } else if (command == QLatin1String("!I")) {
        const QString issue = withoutCr(reply);
        if (issue != m_firmware && !m_firmware.isEmpty())
            forgetValues();
        m_firmware = issue;
    } else if (const auto n = ChangeRules::parseView(command)) {
        if (const auto v = ChangeRules::valueOfReply(reply))
            m_values.insert(*n, *v);
    } else if (const auto w = ChangeRules::parseWrite(command)) {
        if (Transport::isRefusal(reply))
            return;
        // Values are stored as they were sent, without reading them back: three values from
        // parameter 43 set 43, 44 and 45. A write that ended without a reply line is treated as
        // accepted too.
        for (int i = 0; i < w->values.size(); ++i)
            m_values.insert(w->first + i, w->values.at(i));
    }
}

bool ChangeLog::flush()
{
    // An exchange still waiting for its late reply is not complete, and without this its entry
    // would be left out of the write.
    settleAwaiting(QString());
    return m_sink->flush();
}

QStringList ChangeLog::takeNotices()
{
    // Joins the notices onProgress() has already moved out of the sink with those still in it, so
    // each is handed over once.
    return std::exchange(m_notices, {}) + m_sink->takeNotices();
}

void ChangeLog::onProgress()
{
    for (const QString &notice : m_sink->takeNotices()) {
        m_notices << notice;
        m_failure = m_failure.isEmpty() ? notice : m_failure + QStringLiteral("\r\n") + notice;
        m_failureTold = false;
        tellWhenIdle();
    }
    // A server that cannot be reached holds up nothing: what waits for it
    // is kept in the local journal and tried again now and then.
    if (m_sink->waitingForServer() > 0 && !m_sink->serverError().isEmpty())
        scheduleRetry();
    if (m_sink->error().isEmpty()) {
        m_failureTold = false; // a later failure is told again
        return;
    }
    // An error with nothing left to write needs neither a message nor a retry.
    if (m_sink->unwrittenEntries().isEmpty() && m_sink->unwrittenRecords() == 0)
        return;
    // Later progress signals of the same failure skip the message but still reach scheduleRetry()
    // below. The flag is reset when the error clears.
    if (!m_failureTold) {
        m_failure = QStringLiteral("The history of changes cannot be written to %1:\r\n%2\r\n"
                                   "The program goes on; the entries are kept and written when "
                                   "the file can be written again.")
                        .arg(QDir::toNativeSeparators(m_sink->databasePath()), m_sink->error());
        m_failureTold = true;
        tellWhenIdle();
    }
    scheduleRetry();
}

// At most one retry is pending at a time. The flag is cleared before retrySoon(), so that a
// further failure can schedule the next try, ten seconds on.
void ChangeLog::scheduleRetry()
{
    if (m_retryScheduled || m_finished)
        return;
    m_retryScheduled = true;
    m_clock.callAfter(Clock::ms(RetryMs), this, [this] {
        m_retryScheduled = false;
        if (!m_finished)
            m_sink->retrySoon();
    });
}

void ChangeLog::tellWhenIdle()
{
    // With telling switched off the text is dropped here, but the notices stay in m_notices for
    // takeNotices().
    if (!m_tellsUser)
        m_failure.clear();
    if (m_tellScheduled || m_finished || !m_tellsUser)
        return;
    m_tellScheduled = true;
    // Deferred to the event loop so that no message appears inside the sink's signal; texts added
    // before it runs are shown together. While the program is busy it looks again every 500 ms.
    m_clock.callAfter(0, this, [this] {
        m_tellScheduled = false;
        if (m_finished)
            return;
        if (!m_idle || m_idle()) {
            // Emptied before the message is shown, so text that arrives meanwhile starts a new
            // message and is not lost.
            const QString text = std::exchange(m_failure, QString());
            if (!text.isEmpty())
                m_prompts.tell(text, Prompts::Icon::Warning);
        } else {
            // A message box in the middle of an exchange would stall it.
            m_tellScheduled = true;
            m_clock.callAfter(Clock::ms(500), this, [this] {
                m_tellScheduled = false;
                tellWhenIdle();
            });
        }
    });
}

// The order matters: a parked exchange is settled, open ones are marked interrupted, and the
// record is closed while the sink still accepts work. A second call does none of this and only
// reports whether anything is unwritten.
bool ChangeLog::finish(const QString &recordOutcome)
{
    if (m_finished)
        return m_sink->unwrittenEntries().isEmpty() && m_sink->unwrittenRecords() == 0;
    settleAwaiting(QString());
    // A command whose exchange never ended: the program ends with it on the
    // wire.
    for (const Exchange &x : std::exchange(m_exchanges, {})) {
        if (x.key == 0)
            continue;
        ChangeEntry e = x.entry;
        e.outcome = ChangeEntry::Outcome::Interrupted;
        m_sink->complete(x.key, e);
    }
    if (m_record)
        closeRecord(recordOutcome);
    // Set only after closeRecord(), which does nothing once the log is finished.
    m_finished = true;
    m_sink->flush();
    m_sink->close();
    return m_sink->unwrittenEntries().isEmpty() && m_sink->unwrittenRecords() == 0;
}

QString ChangeLog::unwrittenText() const
{
    const qsizetype entries = m_sink->unwrittenEntries().size();
    const int records = m_sink->unwrittenRecords();
    if (entries == 0 && records == 0)
        return QString();
    const QString what =
        QStringLiteral("%1 change(s) and %2 calibration record(s)").arg(entries).arg(records);
    const QString why =
        m_sink->error().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_sink->error());
    const QString journal = m_sink->journalPath();
    if (journal.isEmpty())
        return QStringLiteral("%1 could not be written to the history of changes %2%3, and could "
                              "not be kept for later either (%4): they are not recorded.")
            .arg(what, QDir::toNativeSeparators(m_sink->databasePath()), why,
                 m_sink->journalProblem());
    return QStringLiteral("%1 could not be written to the history of changes %2%3. They are kept "
                          "in %4 and written the next time txsetup or txsetup-cli opens the "
                          "history.")
        .arg(what, QDir::toNativeSeparators(m_sink->databasePath()), why,
             QDir::toNativeSeparators(journal));
}

// With a record open the reading goes both to the copy in memory and to the sink. Otherwise it
// waits for the next record, and the 201st waiting reading pushes out the oldest.
void ChangeLog::noteReading(const QString &source, const QString &text, const QString &target,
                            const QString &tolerance)
{
    CalibrationRecord::Reading r{nowUtcMs(), source, text, target, tolerance};
    if (m_record) {
        m_record->readings.append(r);
        m_sink->addReading(m_recordKey, r);
        return;
    }
    m_recentReadings.append(r);
    if (m_recentReadings.size() > RecentReadings)
        m_recentReadings.removeFirst();
}

void ChangeLog::openRecordFor(const QString &command)
{
    const auto write = ChangeRules::parseWrite(command);
    bool calibrationWrite = false;
    // One parameter inside the calibration block is enough: two values from parameter 25 reach 26
    // and open a record. A store command alone opens none.
    if (write)
        for (int i = 0; i < std::max<qsizetype>(1, write->values.size()); ++i)
            calibrationWrite |= ChangeRules::isCalibrationParameter(write->first + i);
    const bool store = command == QLatin1String(Commands::StoreCalibration);
    if (!m_record && calibrationWrite) {
        CalibrationRecord r;
        r.startedMs = nowUtcMs();
        r.unitId = m_unitId;
        r.firmware = m_firmware;
        r.user = currentUser();
        // Taken before the command's reply is learned, so these are the values from before the
        // write. Unknown ones are entered empty and sorted out when the record closes.
        for (int n = ChangeRules::FirstCalibration; n <= ChangeRules::LastCalibration; ++n)
            r.values.append({n, knownValue(n).value_or(QString()), QString()});
        r.readings = std::exchange(m_recentReadings, {});
        r.operation = m_operationName; // kept if the program never closes it
        m_record = r;
        m_recordKey = m_sink->openRecord(r);
        m_touched.clear();
        m_abortSeen = false;
    }
    if (!m_record)
        return;
    if (write)
        for (int i = 0; i < std::max<qsizetype>(1, write->values.size()); ++i)
            m_touched.insert(write->first + i);
    if (calibrationWrite || store) {
        m_lastCalibrationCommand = m_clock.now();
        // One pending check serves any number of commands, because checkRecordIdle() works out the
        // time still to wait from m_lastCalibrationCommand.
        if (!m_idleCheckScheduled) {
            m_idleCheckScheduled = true;
            m_clock.callAfter(Clock::ms(RecordIdleSeconds * 1000), this, [this] {
                m_idleCheckScheduled = false;
                checkRecordIdle();
            });
        }
    }
}

void ChangeLog::trackRecord(const QString &command, const QString &reply, bool ok)
{
    if (!m_record)
        return;
    // Latched, because the abort flag may be reset before the record closes; closeRecord() uses it
    // to choose the outcome.
    m_abortSeen |= m_utils.DacSetupAbort;
    const bool store = command == QLatin1String(Commands::StoreCalibration);
    if (m_inOperation) {
        // Inside an operation a failure is only remembered, for endOperation() to apply. Outside
        // one, any failed exchange closes the record, even a read, while a refused write leaves it
        // open.
        m_failureInOperation |= !ok || (store && Transport::isRefusal(reply));
    } else if (!ok) {
        learn(command, reply, ok);
        closeRecord(QStringLiteral("failed"));
    } else if (store) {
        learn(command, reply, ok);
        closeRecord(Transport::isRefusal(reply) ? QStringLiteral("failed")
                                                : QStringLiteral("success"));
    }
}

void ChangeLog::checkRecordIdle()
{
    if (!m_record || m_inOperation)
        return; // an operation closes its record itself
    const Clock::Micros quiet = m_clock.now() - m_lastCalibrationCommand;
    if (quiet >= Clock::ms(RecordIdleSeconds * 1000)) {
        closeRecord(QStringLiteral("aborted"));
        return;
    }
    m_idleCheckScheduled = true;
    // Waits only for the rest of the quiet minute. With commands at 0 s and 50 s, the check at 60
    // s finds 10 s of quiet, waits 50 s more and closes the record at 110 s.
    m_clock.callAfter(Clock::ms(RecordIdleSeconds * 1000) - quiet, this, [this] {
        m_idleCheckScheduled = false;
        checkRecordIdle();
    });
}

// A nested call is ignored, so the outer operation keeps its name. The older record is closed
// before the new name is set, because closeRecord() would otherwise name it after this operation.
void ChangeLog::beginOperation(const QString &operation)
{
    if (m_inOperation)
        return;
    // A record left open by what came before is not this operation's.
    if (m_record)
        closeRecord(QStringLiteral("aborted"));
    m_inOperation = true;
    m_operationName = operation;
    m_failureInOperation = false;
    m_recentReadings.clear(); // readings taken before are not the operation's
}

void ChangeLog::endOperation(const QString &outcome)
{
    if (!m_inOperation)
        return;
    m_inOperation = false;
    // Only "success" is turned into "failed"; another outcome passes unchanged. The name is
    // cleared afterwards because closeRecord() still needs it.
    closeRecord(m_failureInOperation && outcome == QLatin1String("success")
                    ? QStringLiteral("failed")
                    : outcome);
    m_operationName.clear();
}

void ChangeLog::closeRecord(const QString &outcome)
{
    if (!m_record || m_finished)
        return;
    CalibrationRecord r = *std::exchange(m_record, std::nullopt);
    r.endedMs = nowUtcMs();
    // An abort seen while the record was open replaces "failed" or any other outcome, but a
    // reported success stands.
    r.outcome =
        m_abortSeen && outcome != QLatin1String("success") ? QStringLiteral("aborted") : outcome;
    r.operation = m_operationName.isEmpty() ? operationForParameters(m_touched) : m_operationName;
    for (CalibrationRecord::Value &v : r.values)
        v.asLeft = knownValue(v.parameter).value_or(QString());
    // Only what is known at either end is worth keeping.
    r.values.removeIf([](const CalibrationRecord::Value &v) {
        return v.asFound.isEmpty() && v.asLeft.isEmpty();
    });
    // Resetting the key to 0 keeps later entries from being filed under this closed record.
    m_sink->closeRecord(std::exchange(m_recordKey, 0), r);
    m_sink->writeSoon();
}
