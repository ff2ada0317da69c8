#pragma once

#include "historystore.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

// Reads the history for a window on a thread of its own, so that a server
// that does not answer (or a slow query) never holds up the window or the
// rest of the program. The thread has its own read store (Qt SQL connections
// belong to the thread that opened them), kept open from one read to the
// next. Each read has a number; a read that a newer one has superseded
// before it began is not made, and the window drops the result of any read
// but its newest.
//
// Destroyed while a read is under way, the reader does not wait for it: the
// thread finishes it in the background and its result is discarded. When
// the program ends, such a read is waited for at most ExitWaitMs (longer
// than the connect timeout a server has by default).
class HistoryReader : public QObject
{
    Q_OBJECT
public:
    static constexpr int ExitWaitMs = 6000;

    // What to read: a page of the change log (and, with records, the
    // calibration records of recordsUnitId).
    struct Request
    {
        int serial = 0;
        ChangeQuery query;
        bool withRecords = true;
        QString recordsUnitId;
        // A read for an export: never passed over for a newer one.
        bool forExport = false;
    };
    struct Result
    {
        int serial = 0;
        bool readable = false;
        QString error; // why it could not be read
        QList<ChangeEntry> entries;
        QList<CalibrationRecord> records;
    };

    explicit HistoryReader(const QString &path, QObject *parent = nullptr);
    ~HistoryReader() override;

    // Starts a read; finished() gives its result. A read asked for while an
    // earlier one has not begun replaces it.
    void read(const Request &request);

signals:
    void finished(const HistoryReader::Result &result);

private:
    class Worker;
    QThread *m_thread;
    Worker *m_worker;
    std::shared_ptr<std::atomic<int>> m_newest;
};

Q_DECLARE_METATYPE(HistoryReader::Result)
