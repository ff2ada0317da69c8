/*
 * Keeps change entries and calibration records in a journal of JSON lines until the database has
 * them, and reads such journals back. The line writers go through append(), which clears m_whole
 * when a write falls short. outstandingInJournal() replays the lines into slots found by key,
 * leaves out what was stored and closes records left open. adoptEnded() runs that replay over the
 * journals of ended programs and writes the result into this one under new keys. Writing needs a
 * successful open() first, and the lock is held from then until close().
 */
#include "historyjournal.h"

#include "changelog.h"
#include "changerules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

const QString kKind = QStringLiteral("k");
const QString kKey = QStringLiteral("n");

// The field names are the file format: entryFromJson() looks up the same ones, and a journal may
// be read by a later run of the program, so a renamed field would read back as empty.
QJsonObject entryJson(const ChangeEntry &e)
{
    return {{QStringLiteral("ms"), QJsonValue(e.utcMs)},
            {QStringLiteral("user"), e.user},
            {QStringLiteral("port"), e.port},
            {QStringLiteral("unit"), e.unitId},
            {QStringLiteral("fw"), e.firmware},
            {QStringLiteral("cmd"), e.command},
            {QStringLiteral("reply"), e.reply},
            {QStringLiteral("outcome"), outcomeName(e.outcome)},
            {QStringLiteral("before"), e.before},
            {QStringLiteral("uuid"), e.uuid},
            {QStringLiteral("bench"), e.bench},
            {QStringLiteral("site"), e.site}};
}

ChangeEntry entryFromJson(const QJsonObject &o)
{
    ChangeEntry e;
    e.utcMs = o.value(QStringLiteral("ms")).toInteger();
    e.user = o.value(QStringLiteral("user")).toString();
    e.port = o.value(QStringLiteral("port")).toString();
    e.unitId = o.value(QStringLiteral("unit")).toString();
    e.firmware = o.value(QStringLiteral("fw")).toString();
    e.command = o.value(QStringLiteral("cmd")).toString();
    e.reply = o.value(QStringLiteral("reply")).toString();
    // A missing or unknown outcome name reads as Interrupted, so a damaged line does not claim
    // that the command succeeded.
    e.outcome = outcomeFromName(o.value(QStringLiteral("outcome")).toString())
                    .value_or(ChangeEntry::Outcome::Interrupted);
    e.before = o.value(QStringLiteral("before")).toString();
    e.uuid = o.value(QStringLiteral("uuid")).toString();
    e.bench = o.value(QStringLiteral("bench")).toString();
    e.site = o.value(QStringLiteral("site")).toString();
    return e;
}

// A reading is stored by position, without names, so the order here must match readingFromJson().
QJsonArray readingJson(const CalibrationRecord::Reading &g)
{
    return {QJsonValue(g.utcMs), g.source, g.text, g.target, g.tolerance};
}

// QJsonArray::at() gives an undefined value past the end, so a short array yields 0 and empty
// strings instead of failing.
CalibrationRecord::Reading readingFromJson(const QJsonArray &a)
{
    return {a.at(0).toInteger(), a.at(1).toString(), a.at(2).toString(), a.at(3).toString(),
            a.at(4).toString()};
}

QJsonObject recordJson(const CalibrationRecord &r)
{
    QJsonArray values;
    // Each value becomes a triple: parameter 12 found at "5" and left at "7" is [12,"5","7"].
    for (const CalibrationRecord::Value &v : r.values)
        values.append(QJsonArray{v.parameter, v.asFound, v.asLeft});
    QJsonArray readings;
    for (const CalibrationRecord::Reading &g : r.readings)
        readings.append(readingJson(g));
    return {{QStringLiteral("started"), QJsonValue(r.startedMs)},
            {QStringLiteral("ended"), QJsonValue(r.endedMs)},
            {QStringLiteral("unit"), r.unitId},
            {QStringLiteral("fw"), r.firmware},
            {QStringLiteral("user"), r.user},
            {QStringLiteral("operation"), r.operation},
            {QStringLiteral("outcome"), r.outcome},
            {QStringLiteral("values"), values},
            {QStringLiteral("readings"), readings}};
}

CalibrationRecord recordFromJson(const QJsonObject &o)
{
    CalibrationRecord r;
    r.startedMs = o.value(QStringLiteral("started")).toInteger();
    r.endedMs = o.value(QStringLiteral("ended")).toInteger();
    r.unitId = o.value(QStringLiteral("unit")).toString();
    r.firmware = o.value(QStringLiteral("fw")).toString();
    r.user = o.value(QStringLiteral("user")).toString();
    r.operation = o.value(QStringLiteral("operation")).toString();
    r.outcome = o.value(QStringLiteral("outcome")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray()) {
        const QJsonArray a = v.toArray();
        // A parameter number that is missing or no number becomes -1, so it is not mistaken for
        // parameter 0.
        r.values.append({a.at(0).toInt(-1), a.at(1).toString(), a.at(2).toString()});
    }
    for (const QJsonValue &v : o.value(QStringLiteral("readings")).toArray())
        r.readings.append(readingFromJson(v.toArray()));
    return r;
}

// A record the program never closed: closed as "interrupted", as left the
// values its accepted writes left (a write that never saw its exchange end
// leaves the value unknown).
void closeInterrupted(CalibrationRecord &r, const QList<const ChangeEntry *> &writes)
{
    // Starting from the as-found values means a parameter that no write touched is reported as
    // left the way it was found.
    QMap<int, QString> left;
    for (const CalibrationRecord::Value &v : std::as_const(r.values))
        left.insert(v.parameter, v.asFound);
    QSet<int> touched;
    // The end is the time of the latest write, or the start when there was none, so it cannot lie
    // before the start.
    r.endedMs = r.startedMs;
    for (const ChangeEntry *e : writes) {
        r.endedMs = std::max(r.endedMs, e->utcMs);
        const auto w = ChangeRules::parseWrite(e->command);
        if (!w)
            continue;
        // Value i belongs to parameter first + i: a write from 10 with two values covers 10 and
        // 11. The minimum of one pass makes a write without values still count its first parameter
        // as touched.
        for (int i = 0; i < std::max<qsizetype>(1, w->values.size()); ++i) {
            const int n = w->first + i;
            touched.insert(n);
            // Writes are applied in journal order, so a later one overrides an earlier one. Found
            // at "3", written "5" with Ok and then "7" interrupted, the parameter ends up empty,
            // meaning unknown. Other outcomes leave the value as it stood.
            if (e->outcome == ChangeEntry::Outcome::Ok && i < w->values.size())
                left.insert(n, w->values.at(i));
            else if (e->outcome == ChangeEntry::Outcome::Interrupted)
                left.insert(n, QString());
        }
    }
    for (CalibrationRecord::Value &v : r.values)
        v.asLeft = left.value(v.parameter);
    // Runs after as-left is filled in, since a row is dropped only when both of its values are
    // empty.
    r.values.removeIf([](const CalibrationRecord::Value &v) {
        return v.asFound.isEmpty() && v.asLeft.isEmpty();
    });
    if (r.operation.isEmpty()) // else the name of the operation that opened it
        r.operation = operationForParameters(touched);
    r.outcome = QStringLiteral("interrupted");
}

} // namespace

// Works in two passes: the first builds one slot per key in order of first appearance, the second
// returns those not stored. Closing an open record has to wait for the second pass, because its
// writes come on later lines.
QList<HistoryItem> outstandingInJournal(const QByteArray &journal)
{
    struct Slot
    {
        HistoryItem item;
        bool complete = false;
        bool stored = false;
        qint64 record = 0; // the record open when an entry's command went out
    };
    QList<Slot> found;
    // Holds positions in found, not pointers, because appending may move the slots. For the same
    // reason a pointer from slotOf() is good only until the next add().
    QMap<qint64, qsizetype> byKey;
    const auto slotOf = [&](qint64 key) -> Slot * {
        const auto it = byKey.constFind(key);
        return it == byKey.constEnd() ? nullptr : &found[*it];
    };
    const auto add = [&](qint64 key, Slot slot) {
        if (slotOf(key))
            return; // a key is given once; a second use is no line of ours
        slot.item.key = key;
        byKey.insert(key, found.size());
        found.append(std::move(slot));
    };
    for (const QByteArray &line : journal.split('\n')) {
        // The empty piece after the last newline and a line cut short both fail to parse as an
        // object and are skipped.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        const QJsonObject o = doc.object();
        const QString kind = o.value(kKind).toString();
        // A missing key reads as 0 and is skipped below. Real keys are therefore positive, which
        // leaves 0 free to mean "no record" in Slot::record.
        const qint64 key = o.value(kKey).toInteger();
        if (key <= 0)
            continue;
        if (kind == QLatin1String("sent") || kind == QLatin1String("entry")) {
            Slot s;
            s.item.entry = entryFromJson(o.value(QStringLiteral("entry")).toObject());
            if (s.item.entry.command.isEmpty())
                continue;
            // An "entry" line already carries its reply and outcome. A "sent" line counts as
            // interrupted, with no reply, until a "done" line with the same key completes it.
            s.complete = kind == QLatin1String("entry");
            if (!s.complete) {
                s.item.entry.outcome = ChangeEntry::Outcome::Interrupted;
                s.item.entry.reply.clear();
            }
            s.record = o.value(QStringLiteral("rec")).toInteger();
            add(key, s);
        } else if (kind == QLatin1String("done")) {
            Slot *s = slotOf(key);
            if (!s || s->item.isRecord)
                continue;
            s->item.entry.reply = o.value(QStringLiteral("reply")).toString();
            // The exchange did end here, so an unknown outcome name becomes Failed and not
            // Interrupted.
            s->item.entry.outcome = outcomeFromName(o.value(QStringLiteral("outcome")).toString())
                                        .value_or(ChangeEntry::Outcome::Failed);
            s->complete = true;
        } else if (kind == QLatin1String("open") || kind == QLatin1String("record")) {
            const CalibrationRecord r =
                recordFromJson(o.value(QStringLiteral("record")).toObject());
            if (Slot *s = slotOf(key)) {
                if (!s->item.isRecord)
                    continue;
                // The closing line holds the whole record, so it replaces the opened one together
                // with the readings collected so far. A repeated "open" changes nothing.
                if (kind == QLatin1String("record")) {
                    s->item.record = r;
                    s->complete = true;
                }
                continue;
            }
            Slot s;
            s.item.isRecord = true;
            s.item.record = r;
            s.complete = kind == QLatin1String("record");
            add(key, s);
        } else if (kind == QLatin1String("reading")) {
            Slot *s = slotOf(key);
            // Once the record is complete it brings its own readings, and adding more would
            // duplicate them.
            if (s && s->item.isRecord && !s->complete)
                s->item.record.readings.append(
                    readingFromJson(o.value(QStringLiteral("reading")).toArray()));
        } else if (kind == QLatin1String("stored")) {
            if (Slot *s = slotOf(key))
                s->stored = true;
        }
    }
    QList<HistoryItem> out;
    for (Slot &s : found) {
        if (s.stored)
            continue;
        if (s.item.isRecord && !s.complete) {
            // Searches all slots, including stored ones: a write that already reached the database
            // still changed the unit, so it counts for the as-left values.
            QList<const ChangeEntry *> writes;
            for (const Slot &w : std::as_const(found))
                if (!w.item.isRecord && w.record == s.item.key)
                    writes.append(&w.item.entry);
            closeInterrupted(s.item.record, writes);
        }
        out.append(s.item);
    }
    return out;
}

HistoryJournal::HistoryJournal(QString databasePath) : m_databasePath(std::move(databasePath)) {}

// Keeps the file, so what is outstanding can be adopted by a later program. Removing it takes an
// explicit close(false).
HistoryJournal::~HistoryJournal()
{
    if (isOpen())
        close(true);
}

bool HistoryJournal::open()
{
    if (isOpen())
        return true;
    const QFileInfo db(m_databasePath);
    if (!QDir().mkpath(db.absolutePath())) {
        m_error = QStringLiteral("The folder %1 cannot be created.")
                      .arg(QDir::toNativeSeparators(db.absolutePath()));
        return false;
    }
    // For a database h.db this gives a name like h.db.journal-4242-1700000000000. The time keeps
    // apart two runs that were given the same process ID.
    const QString name = QStringLiteral("%1.journal-%2-%3")
                             .arg(db.absoluteFilePath())
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    // The lock first: a journal without a live lock is taken over.
    auto lock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // stale only when its program no longer runs
    if (!lock->tryLock(0)) {
        m_error =
            QStringLiteral("The journal %1 cannot be made.").arg(QDir::toNativeSeparators(name));
        return false;
    }
    m_file.setFileName(name);
    // Unbuffered hands each line to the system at once, so it outlives a killed program and
    // append() sees a failure in the same call.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    // The member takes the lock only after the file has opened. On the earlier returns the local
    // lock is destroyed, which releases it.
    m_lock = std::move(lock);
    m_whole = true;
    return true;
}

bool HistoryJournal::append(const QJsonObject &line)
{
    if (!isOpen())
        return false;
    // Compact JSON has no line breaks, and those inside strings are escaped, so one event stays on
    // one line, as the split in outstandingInJournal() requires.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (m_file.write(bytes) == bytes.size())
        return true;
    m_error = m_file.errorString();
    // Stays false even if later lines succeed, until rewrite() starts the file afresh.
    m_whole = false;
    return false;
}

bool HistoryJournal::sent(qint64 key, const ChangeEntry &entry, qint64 record)
{
    QJsonObject line{{kKind, QStringLiteral("sent")},
                     {kKey, QJsonValue(key)},
                     {QStringLiteral("entry"), entryJson(entry)}};
    // Left out when no record is open; the reader then gets 0, which matches no record.
    if (record > 0)
        line.insert(QStringLiteral("rec"), QJsonValue(record));
    return append(line);
}

// Writes only what the exchange added. The rest comes from the "sent" line with the same key,
// which must come before it.
bool HistoryJournal::done(qint64 key, const ChangeEntry &entry)
{
    return append({{kKind, QStringLiteral("done")},
                   {kKey, QJsonValue(key)},
                   {QStringLiteral("reply"), entry.reply},
                   {QStringLiteral("outcome"), outcomeName(entry.outcome)}});
}

// Needs no earlier "sent" line, which is why rewrite() and adoptEnded() use it.
bool HistoryJournal::entry(qint64 key, const ChangeEntry &entry)
{
    return append({{kKind, QStringLiteral("entry")},
                   {kKey, QJsonValue(key)},
                   {QStringLiteral("entry"), entryJson(entry)}});
}

bool HistoryJournal::opened(qint64 key, const CalibrationRecord &record)
{
    return append({{kKind, QStringLiteral("open")},
                   {kKey, QJsonValue(key)},
                   {QStringLiteral("record"), recordJson(record)}});
}

bool HistoryJournal::reading(qint64 key, const CalibrationRecord::Reading &reading)
{
    return append({{kKind, QStringLiteral("reading")},
                   {kKey, QJsonValue(key)},
                   {QStringLiteral("reading"), readingJson(reading)}});
}

bool HistoryJournal::closed(qint64 key, const CalibrationRecord &record)
{
    return append({{kKind, QStringLiteral("record")},
                   {kKey, QJsonValue(key)},
                   {QStringLiteral("record"), recordJson(record)}});
}

bool HistoryJournal::stored(qint64 key)
{
    return append({{kKind, QStringLiteral("stored")}, {kKey, QJsonValue(key)}});
}

// Items keep their keys, so later lines such as "stored" still find them.
bool HistoryJournal::rewrite(const QList<HistoryItem> &items)
{
    if (!isOpen() || !m_file.resize(0)) {
        m_error = m_file.errorString();
        return false;
    }
    // Set before the loop, because a failing append() in it must be able to clear it again.
    m_whole = true;
    for (const HistoryItem &i : items)
        if (!(i.isRecord ? closed(i.key, i.record) : entry(i.key, i.entry)))
            return false;
    return true;
}

void HistoryJournal::close(bool keep)
{
    if (isOpen()) {
        m_file.close();
        if (!keep)
            QFile::remove(m_file.fileName());
    }
    // Let go last: once the lock is free, another program may read and remove this journal.
    m_lock.reset(); // removes the lock file
}

// Needs an open and whole journal, since the originals are deleted on the strength of what is
// written here. A journal with nothing outstanding is simply removed.
QList<HistoryItem> HistoryJournal::adoptEnded(qint64 &nextKey)
{
    QList<HistoryItem> adopted;
    if (!isOpen() || !m_whole)
        return adopted;
    const QFileInfo db(m_databasePath);
    const QDir folder = db.absoluteDir();
    // The pattern also matches the lock files beside the journals, so they are sorted out by their
    // endings below.
    const QStringList names = folder.entryList({db.fileName() + QStringLiteral(".journal-*")},
                                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (name.endsWith(QLatin1String(".lock")) || name.endsWith(QLatin1String(".rmlock")) ||
            QFileInfo(path) == QFileInfo(m_file.fileName()))
            continue;
        QLockFile lock(path + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        // The lock is held while the file is read and removed, so two programs cannot adopt the
        // same journal at once. If another one took it just before, opening the file fails and the
        // name is passed over.
        if (!lock.tryLock(0))
            continue; // its program still runs
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        file.close();
        QList<HistoryItem> items = outstandingInJournal(bytes);
        bool kept = true;
        for (HistoryItem &i : items) {
            // Journals number their items independently, so the old keys could clash with those
            // already used here.
            i.key = nextKey++;
            // The write stands before "&& kept" so that the remaining items are still written
            // after one has failed.
            kept = (i.isRecord ? closed(i.key, i.record) : entry(i.key, i.entry)) && kept;
        }
        // Removed only once this journal holds all it held.
        if (kept && QFile::remove(path))
            adopted += items;
        else
            return adopted;
    }
    return adopted;
}
