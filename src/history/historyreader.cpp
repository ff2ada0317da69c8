#include "historyreader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QThread>

#include <limits>

// Lives on the reader's thread; its store is made, used and destroyed there.
class HistoryReader::Worker : public QObject
{
    Q_OBJECT
public:
    Worker(const QString &path, std::shared_ptr<std::atomic<int>> newest)
        : m_path(path), m_newest(std::move(newest))
    {
    }

    void read(const HistoryReader::Request &request)
    {
        const int newest = m_newest->load();
        if (newest == std::numeric_limits<int>::max() ||
            (!request.forExport && request.serial < newest))
            return; // its reader is gone, or a newer one is on its way
        if (!m_store)
            m_store = std::make_unique<HistoryStore>(m_path, HistoryStore::Mode::Read);
        HistoryReader::Result r;
        r.serial = request.serial;
        r.readable = m_store->open();
        if (r.readable) {
            r.entries = m_store->entries(request.query);
            if (request.withRecords && request.serial >= m_newest->load())
                r.records = m_store->records(request.recordsUnitId);
        }
        r.error = r.readable ? QString() : m_store->lastError();
        emit finished(r);
    }

signals:
    void finished(const HistoryReader::Result &result);

private:
    QString m_path;
    std::shared_ptr<std::atomic<int>> m_newest;
    std::unique_ptr<HistoryStore> m_store;
};

namespace {

// Reader threads still finishing a read of a reader that is gone.
QList<QPointer<QThread>> &lingering()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

// At the end of the program: waits for them, ExitWaitMs at most in all; one
// still running then is left to the end of the process (destroying a
// running QThread would abort).
void waitForLingering()
{
    const QDeadlineTimer deadline(HistoryReader::ExitWaitMs);
    for (const QPointer<QThread> &t : std::as_const(lingering()))
        if (t && t->wait(deadline))
            delete t.data();
    lingering().clear();
}

} // namespace

HistoryReader::HistoryReader(const QString &path, QObject *parent)
    : QObject(parent), m_thread(new QThread), m_newest(std::make_shared<std::atomic<int>>(0))
{
    qRegisterMetaType<HistoryReader::Result>();
    m_thread->setObjectName(QStringLiteral("HistoryReader"));
    m_worker = new Worker(path, m_newest);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &Worker::finished, this, &HistoryReader::finished, Qt::QueuedConnection);
    m_thread->start();
}

HistoryReader::~HistoryReader()
{
    disconnect(m_worker, nullptr, this, nullptr);
    *m_newest = std::numeric_limits<int>::max(); // nothing queued is read any more
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(0))) {
        delete m_thread;
        return;
    }
    // A read under way: the thread goes when it is done.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished()) // finished meanwhile
        m_thread->deleteLater();
    static const bool waitsAtExit = [] {
        qAddPostRoutine(waitForLingering);
        return true;
    }();
    Q_UNUSED(waitsAtExit);
    lingering().removeAll(nullptr);
    lingering() << m_thread;
}

void HistoryReader::read(const Request &request)
{
    if (!request.forExport)
        *m_newest = request.serial;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, request] { w->read(request); }, Qt::QueuedConnection);
}

#include "historyreader.moc"
