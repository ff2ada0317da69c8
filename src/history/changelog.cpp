#include "changelog.h"

#include "changerules.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <QDateTime>

#include <algorithm>

namespace {
constexpr int RetryMs = 10000;
constexpr int RecentReadings = 200;
} // namespace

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
    if (within(43, 62))
        return QStringLiteral("Linearisation table");
    if (within(26, 27))
        return QStringLiteral("Output calibration (zero and full-scale counts)");
    if (std::all_of(touched.begin(), touched.end(),
                    [](int n) { return n == 26 || n == 27 || n == 30; }))
        return QStringLiteral("Gain and output levels");
    return QStringLiteral("Calibration change");
}

ChangeLog::ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
                     HistoryStore &store, QObject *parent)
    : QObject(parent), m_clock(clock), m_transport(transport), m_prompts(prompts), m_utils(utils),
      m_store(store)
{
    m_portName = [this] { return QString::number(m_transport.port().portNumber()); };
    m_idle = [this] { return !m_transport.Timer1.isActive() && !m_utils.WaitInProgress; };
    connect(&transport, &Transport::exchangeFinished, this, &ChangeLog::onExchange);
}

ChangeLog::~ChangeLog()
{
    if (m_record)
        closeRecord(QStringLiteral("aborted"));
    flush();
}

QString ChangeLog::currentUser() const
{
    if (!m_user.isEmpty())
        return m_user;
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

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

void ChangeLog::forgetValues()
{
    m_values.clear();
}

void ChangeLog::onExchange(const QString &command, const QString &reply, bool ok)
{
    // Another port is another instrument as far as the log can tell.
    const int port = m_transport.port().portNumber();
    if (port != m_port) {
        m_port = port;
        forgetValues();
    }
    if (ChangeRules::isChange(command)) {
        ChangeEntry e;
        e.utcMs = nowUtcMs();
        e.user = currentUser();
        e.port = m_portName ? m_portName() : QString();
        e.unitId = m_unitId;
        e.firmware = m_firmware;
        e.command = command;
        e.reply = QString(reply).remove(QLatin1Char('\r'));
        e.ok = ok;
        if (const auto w = ChangeRules::parseWrite(command)) {
            QStringList before;
            for (int i = 0; i < std::max<qsizetype>(1, w->values.size()); ++i)
                before << knownValue(w->first + i).value_or(QStringLiteral("?"));
            e.before = before.join(QLatin1Char(' '));
        }
        m_pending.append(e);
        emit entryLogged(e);
        scheduleFlush(0);
    }
    trackRecord(command, reply, ok);
    learn(command, reply, ok);
}

void ChangeLog::learn(const QString &command, const QString &reply, bool ok)
{
    if (!ok)
        return;
    if (command == QLatin1String("!U")) {
        QString id = reply.left(8);
        id.remove(QLatin1Char('\r'));
        if (id == QLatin1String("OK") || id == QLatin1String("Error"))
            return;
        if (id != m_unitId && !m_unitId.isEmpty())
            forgetValues();
        m_unitId = id;
    } else if (command == QLatin1String("!I")) {
        QString issue = reply;
        issue.remove(QLatin1Char('\r'));
        if (issue != m_firmware && !m_firmware.isEmpty())
            forgetValues();
        m_firmware = issue;
    } else if (const auto n = ChangeRules::parseView(command)) {
        if (const auto v = ChangeRules::valueOfReply(reply))
            m_values.insert(*n, *v);
    } else if (const auto w = ChangeRules::parseWrite(command)) {
        if (Transport::isRefusal(reply))
            return;
        for (int i = 0; i < w->values.size(); ++i)
            m_values.insert(w->first + i, w->values.at(i));
    }
}

void ChangeLog::scheduleFlush(int delayMs)
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    m_clock.callAfter(Clock::ms(delayMs), this, [this] {
        m_flushScheduled = false;
        if (!flush())
            scheduleFlush(RetryMs);
    });
}

bool ChangeLog::flush()
{
    while (!m_pendingRecords.isEmpty()) {
        if (!m_store.append(m_pendingRecords.first()))
            break;
        emit recordClosed(m_pendingRecords.first().id);
        m_pendingRecords.removeFirst();
    }
    while (!m_pending.isEmpty() && m_pendingRecords.isEmpty()) {
        if (!m_store.append(m_pending.first()))
            break;
        m_pending.removeFirst();
    }
    const QString notice = m_store.takeNotice();
    if (!notice.isEmpty()) {
        m_failure = notice;
        m_failureTold = false;
        tellWhenIdle();
    }
    const bool done = m_pending.isEmpty() && m_pendingRecords.isEmpty();
    if (done) {
        m_failureTold = false; // a later failure is told again
    } else if (!m_failureTold) {
        m_failure = QStringLiteral("The history of changes cannot be written to %1:\r\n%2\r\n"
                                   "The program goes on; the entries are kept and written when "
                                   "the file can be written again.")
                        .arg(m_store.path(), m_store.lastError());
        m_failureTold = true;
        tellWhenIdle();
    }
    return done;
}

void ChangeLog::tellWhenIdle()
{
    if (m_tellScheduled)
        return;
    m_tellScheduled = true;
    m_clock.callAfter(0, this, [this] {
        m_tellScheduled = false;
        if (!m_idle || m_idle()) {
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

void ChangeLog::noteReading(const QString &source, const QString &text, const QString &target,
                            const QString &tolerance)
{
    CalibrationRecord::Reading r{nowUtcMs(), source, text, target, tolerance};
    if (m_record) {
        m_record->readings.append(r);
        return;
    }
    m_recentReadings.append(r);
    if (m_recentReadings.size() > RecentReadings)
        m_recentReadings.removeFirst();
}

void ChangeLog::trackRecord(const QString &command, const QString &reply, bool ok)
{
    const auto write = ChangeRules::parseWrite(command);
    bool calibrationWrite = false;
    if (write)
        for (int i = 0; i < std::max<qsizetype>(1, write->values.size()); ++i)
            calibrationWrite |= ChangeRules::isCalibrationParameter(write->first + i);
    const bool store = command == QLatin1String("!SC");
    if (!m_record && !calibrationWrite)
        return;
    if (!m_record) {
        CalibrationRecord r;
        r.startedMs = nowUtcMs();
        r.unitId = m_unitId;
        r.firmware = m_firmware;
        r.user = currentUser();
        for (int n = ChangeRules::FirstCalibration; n <= ChangeRules::LastCalibration; ++n)
            r.values.append({n, knownValue(n).value_or(QString()), QString()});
        r.readings = std::exchange(m_recentReadings, {});
        m_record = r;
        m_touched.clear();
        m_abortSeen = false;
    }
    m_abortSeen |= m_utils.DacSetupAbort;
    if (write)
        for (int i = 0; i < std::max<qsizetype>(1, write->values.size()); ++i)
            m_touched.insert(write->first + i);
    if (calibrationWrite || store) {
        m_lastCalibrationCommand = m_clock.now();
        if (!m_idleCheckScheduled) {
            m_idleCheckScheduled = true;
            m_clock.callAfter(Clock::ms(RecordIdleSeconds * 1000), this, [this] {
                m_idleCheckScheduled = false;
                checkRecordIdle();
            });
        }
    }
    if (m_inOperation) {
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
    m_clock.callAfter(Clock::ms(RecordIdleSeconds * 1000) - quiet, this, [this] {
        m_idleCheckScheduled = false;
        checkRecordIdle();
    });
}

void ChangeLog::beginOperation()
{
    if (m_inOperation)
        return;
    // A record left open by what came before is not this operation's.
    if (m_record)
        closeRecord(QStringLiteral("aborted"));
    m_inOperation = true;
    m_failureInOperation = false;
    m_recentReadings.clear(); // readings taken before are not the operation's
}

void ChangeLog::endOperation(const QString &outcome)
{
    if (!m_inOperation)
        return;
    m_inOperation = false;
    closeRecord(m_failureInOperation && outcome == QLatin1String("success")
                    ? QStringLiteral("failed")
                    : outcome);
}

void ChangeLog::closeRecord(const QString &outcome)
{
    if (!m_record)
        return;
    CalibrationRecord r = *std::exchange(m_record, std::nullopt);
    r.endedMs = nowUtcMs();
    r.outcome =
        m_abortSeen && outcome != QLatin1String("success") ? QStringLiteral("aborted") : outcome;
    r.operation = operationForParameters(m_touched);
    for (CalibrationRecord::Value &v : r.values)
        v.asLeft = knownValue(v.parameter).value_or(QString());
    // Only what is known at either end is worth keeping.
    r.values.removeIf([](const CalibrationRecord::Value &v) {
        return v.asFound.isEmpty() && v.asLeft.isEmpty();
    });
    m_pendingRecords.append(r);
    scheduleFlush(0);
}
