/*
 * Moves history items from memory and a journal into a database on a writer thread, and on to a
 * server when one is named. An item is kept in m_pending and journaled on the calling thread,
 * handed over as a copy by writeSoon(), and dropped once collect() finds its key among the stored
 * ones. Results come back through m_results under m_mutex; the pending list and the flags stay
 * with the owner's thread. One batch at a time is with the writer, marked by m_busy. close() stops
 * the thread and decides whether the journal is kept for the next start.
 */
#include "localhistory.h"

#include "historyforwarder.h"

#include <QDir>

#include <memory>

// Lives on the writer thread; its store's connection is made, used and
// closed there only.
class LocalHistory::Writer : public QObject
{
public:
    Writer(const QString &path, const QString &server)
        : m_store(std::make_unique<HistoryStore>(path))
    {
        if (!server.isEmpty())
            m_forwarder = std::make_unique<HistoryForwarder>(*m_store, server);
    }

    // The server is tried only after the local batch went in without error. An empty batch has no
    // error either, which is how writeSoon() gets a send with nothing new to store. If the local
    // write fails, sent stays false and collect() keeps the server state it had.
    Result write(const QList<HistoryItem> &batch)
    {
        Result r = writeLocally(batch);
        if (m_forwarder && r.error.isEmpty()) {
            const HistoryForwarder::Outcome o = m_forwarder->send();
            r.sent = true;
            r.waiting = o.waiting;
            r.waitingEntries = o.firstWaiting;
            r.serverError = o.error;
        }
        return r;
    }

    // Stops at the first item that fails, so the stored keys are the front part of the handed
    // ones. With keys 4, 5 and 6 and a failure at 5, handed is 4, 5, 6 and stored is 4; collect()
    // then frees 5 and 6 to be handed over again.
    Result writeLocally(const QList<HistoryItem> &batch)
    {
        Result r;
        for (const HistoryItem &i : batch)
            r.handed << i.key;
        // Taken by copy because the batch is const and the record's id is read back from this item
        // after append().
        for (HistoryItem i : batch) {
            const bool written = i.isRecord ? m_store->append(i.record) : m_store->append(i.entry);
            takeNotice(r.notices);
            if (!written) {
                r.error = m_store->lastError();
                break; // the rest keeps its order for the next try
            }
            r.stored << i.key;
            if (i.isRecord)
                r.recordIds.insert(i.key, i.record.id);
        }
        return r;
    }

    bool check(QString &error, QStringList &notices)
    {
        const bool ok = m_store->checkWritable();
        takeNotice(notices);
        error = ok ? QString() : m_store->lastError();
        return ok;
    }

    void shutdown()
    {
        // The forwarder was built on *m_store, so it must go before the store does.
        m_forwarder.reset();
        m_store.reset();
        deleteLater(); // runs as the thread ends
    }

private:
    void takeNotice(QStringList &notices)
    {
        const QString notice = m_store->takeNotice();
        if (!notice.isEmpty())
            notices << notice;
    }

    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<HistoryForwarder> m_forwarder;
};

namespace {

bool isServer(const QString &path)
{
    return HistoryLocation::isServerText(path);
}

} // namespace

LocalHistory::LocalHistory(const QString &databasePath, QObject *parent)
    : HistorySink(parent), m_server(isServer(databasePath) ? databasePath : QString()),
      m_path(isServer(databasePath) ? HistoryStore::journalDatabasePath() : databasePath),
      m_journal(m_path)
{
    // A server named so that it can never be used is told once (what is
    // recorded is kept here all the same); one that is only down is not.
    QString locationError;
    if (!m_server.isEmpty() &&
        !HistoryLocation::parse(m_server, HistoryLocation::sourceOf(m_server), &locationError))
        m_notices << locationError +
                         QStringLiteral(" What is recorded is kept in %1 until it can be sent.")
                             .arg(QDir::toNativeSeparators(m_path));
    // Made without a parent, since Qt does not move an object that has one to another thread.
    m_writer = new Writer(m_path, m_server);
    m_writer->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("history writer"));
    m_thread.start();
    m_journal.open();
    // Adopted items count as complete, so the first batch takes them.
    for (const HistoryItem &item : m_journal.adoptEnded(m_nextKey))
        m_pending.append(Pending{item, true, false});
    // Does something even with nothing adopted: with a server, m_waiting is still -1, so an empty
    // batch goes out and brings back how much waits.
    writeSoon();
}

LocalHistory::~LocalHistory()
{
    close();
}

// The pointer is into m_pending and holds only until that list changes. A key already stored, or
// never given out, yields nullptr.
LocalHistory::Pending *LocalHistory::find(qint64 key)
{
    for (Pending &p : m_pending)
        if (p.item.key == key)
            return &p;
    return nullptr;
}

// The entry is queued as incomplete, and writeSoon() passes over it until complete() is called
// with the same key.
qint64 LocalHistory::begin(const ChangeEntry &entry, qint64 record)
{
    const qint64 key = m_nextKey++;
    HistoryItem item;
    item.key = key;
    item.entry = entry;
    m_pending.append(Pending{item, false, false});
    m_journal.sent(key, entry, record);
    return key;
}

void LocalHistory::complete(qint64 key, const ChangeEntry &entry)
{
    Pending *p = find(key);
    // A second completion of the same key changes nothing, so the first outcome stands.
    if (!p || p->complete)
        return;
    p->item.entry = entry;
    p->complete = true;
    m_journal.done(key, entry);
}

// Only the key is kept in memory while a record is open; its readings go to the journal, and the
// full record arrives with closeRecord().
qint64 LocalHistory::openRecord(const CalibrationRecord &record)
{
    const qint64 key = m_nextKey++;
    m_openRecords.insert(key);
    m_journal.opened(key, record);
    return key;
}

void LocalHistory::addReading(qint64 key, const CalibrationRecord::Reading &reading)
{
    if (m_openRecords.contains(key))
        m_journal.reading(key, reading);
}

void LocalHistory::closeRecord(qint64 key, const CalibrationRecord &record)
{
    // remove() is false for a key that is not open, so a record closed twice is queued once.
    if (!m_openRecords.remove(key))
        return;
    HistoryItem item;
    item.key = key;
    item.isRecord = true;
    item.record = record;
    m_pending.append(Pending{item, true, false});
    m_journal.closed(key, record);
}

void LocalHistory::writeSoon()
{
    if (m_busy || m_closed)
        return;
    QList<HistoryItem> batch;
    for (Pending &p : m_pending) {
        if (p.complete && !p.handedOver) {
            batch << p.item;
            p.handedOver = true;
        }
    }
    // Nothing new: what waits for the server goes on its own, unless the
    // last try failed (then only retrySoon() tries again).
    const bool send = !m_server.isEmpty() && m_waiting != 0 && m_sendAgain;
    if (batch.isEmpty() && !send)
        return;
    m_busy = true;
    Writer *writer = m_writer;
    // The batch is captured by value, so m_pending may change while the writer works on it. The
    // result is put in the list before collect() is queued, so the call finds it there.
    QMetaObject::invokeMethod(
        writer,
        [this, writer, batch] {
            const Result r = writer->write(batch);
            {
                QMutexLocker lock(&m_mutex);
                m_results << r;
            }
            QMetaObject::invokeMethod(this, &LocalHistory::collect, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Reached both by the queued call and directly from waitForWriter(). Whichever comes first takes
// all results; the other returns at the empty list and leaves m_busy alone, which may by then
// stand for a newer batch.
void LocalHistory::collect()
{
    QList<Result> results;
    {
        QMutexLocker lock(&m_mutex);
        results.swap(m_results);
    }
    if (results.isEmpty())
        return;
    for (const Result &r : std::as_const(results)) {
        for (const qint64 key : r.handed)
            if (Pending *p = find(key))
                p->handedOver = false; // what was not stored goes again
        for (const qint64 key : r.stored) {
            m_pending.removeIf([key](const Pending &p) { return p.item.key == key; });
            m_journal.stored(key);
            if (r.recordIds.contains(key))
                emit recordWritten(r.recordIds.value(key));
        }
        m_error = r.error;
        m_notices += r.notices;
        if (r.sent) {
            m_waiting = r.waiting;
            m_waitingEntries = r.waitingEntries;
            m_serverError = r.serverError;
            m_sendAgain = r.serverError.isEmpty();
        }
    }
    m_busy = false;
    tidyJournal();
    emit progressed();
    // After a local error the next try waits for another call of writeSoon(); going on here would
    // repeat the failing batch without pause.
    if (m_error.isEmpty())
        writeSoon(); // what came meanwhile
}

void LocalHistory::tidyJournal()
{
    // Everything in the database and nothing under way: the journal holds
    // nothing worth keeping.
    if (m_pending.isEmpty() && m_openRecords.isEmpty() && m_journal.isOpen())
        m_journal.rewrite({});
}

void LocalHistory::retrySoon()
{
    m_sendAgain = true;
    writeSoon();
}

// Each collect() may hand over another batch, hence the loop. Entries not yet completed do not
// make the result false, and neither does a server that could not be reached.
bool LocalHistory::flush()
{
    writeSoon();
    while (m_busy) {
        waitForWriter();
        if (!m_error.isEmpty())
            break;
    }
    for (const Pending &p : std::as_const(m_pending))
        if (p.complete)
            return false;
    return true;
}

void LocalHistory::waitForWriter()
{
    // A blocking call to a thread that no longer runs would never return.
    if (!m_thread.isRunning() || !m_writer)
        return;
    // The writer runs its work in order: once this empty call has run, the
    // batches handed over before it are done.
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
    // Called directly, because the queued call needs this thread's event loop, which is blocked
    // here.
    collect();
}

bool LocalHistory::checkWritable()
{
    if (m_closed)
        return false;
    waitForWriter();
    bool ok = false;
    QString error;
    QStringList notices;
    Writer *writer = m_writer;
    // Capturing locals by reference works because the blocking call returns only after the lambda
    // has run.
    QMetaObject::invokeMethod(
        writer, [&] { ok = writer->check(error, notices); }, Qt::BlockingQueuedConnection);
    m_notices += notices;
    if (!ok)
        m_error = error;
    return ok;
}

QList<ChangeEntry> LocalHistory::unwrittenEntries() const
{
    QList<ChangeEntry> out;
    for (const Pending &p : m_pending)
        if (!p.item.isRecord)
            out << p.item.entry;
    return out;
}

int LocalHistory::unwrittenRecords() const
{
    int n = 0;
    for (const Pending &p : m_pending)
        n += p.item.isRecord ? 1 : 0;
    return n;
}

QStringList LocalHistory::takeNotices()
{
    return std::exchange(m_notices, {});
}

QString LocalHistory::journalPath() const
{
    const bool holds = m_closed ? m_journalKept : m_journal.isOpen() && m_journal.whole();
    return holds ? m_journal.path() : QString();
}

void LocalHistory::stopWriter()
{
    if (!m_writer)
        return;
    waitForWriter(); // m_closed: nothing new is handed over meanwhile
    Writer *writer = std::exchange(m_writer, nullptr);
    // shutdown() has to run before quit(): it needs the writer's event loop, and the database
    // connection must be closed on the thread that used it.
    QMetaObject::invokeMethod(
        writer, [writer] { writer->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    collect();
}

void LocalHistory::close()
{
    if (m_closed)
        return;
    // Set before stopWriter(), so that the writeSoon() inside collect() hands over nothing more.
    m_closed = true;
    stopWriter();
    if (m_pending.isEmpty() && m_openRecords.isEmpty()) {
        m_journal.close(false);
        return;
    }
    // What is left stays for the next start. A journal that missed a line
    // is written again from what is known here; an entry whose exchange
    // never ended is interrupted.
    if (m_journal.isOpen() && !m_journal.whole()) {
        QList<HistoryItem> items;
        // Works on copies: the outcome is changed for the journal, not in m_pending.
        for (Pending p : std::as_const(m_pending)) {
            if (!p.complete)
                p.item.entry.outcome = ChangeEntry::Outcome::Interrupted;
            items << p.item;
        }
        m_journal.rewrite(items);
    }
    m_journalKept = m_journal.isOpen() && m_journal.whole();
    m_journal.close(true);
}
