#pragma once

#include "historystore.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class QLockFile;

// One entry or one calibration record on its way into the history database.
struct HistoryItem
{
    qint64 key = 0; // its number in the journal
    bool isRecord = false;
    ChangeEntry entry;
    CalibrationRecord record;
};

// What a journal holds that its program did not see written to the
// database, in the order it happened: entries completed or not (a command
// that never saw its exchange end is "interrupted"), records closed or
// not (one still open is closed as "interrupted", as left what its
// accepted writes left). Lines that cannot be read (a line cut short when
// the program was killed, a damaged file) are passed over.
QList<HistoryItem> outstandingInJournal(const QByteArray &journal);

// The change log's journal: one small append-only file per running program
// beside the history database (<database>.journal-<pid>-<time>), a line of
// JSON per event. An entry is added when its command goes out and
// completed when its exchange ends; a record is added when it opens, with
// its readings, and again whole when it closes; "stored" marks what reached
// the database. Each line is a plain write (no sync): it survives the
// program being killed, not the machine losing power.
//
// A lock file beside each journal (QLockFile) says its program still runs.
// The journal of a program that ended with something outstanding (killed,
// or the database could not be written) is taken over by the next program
// that opens the history: adoptEnded() reads it into this journal and
// removes it.
class HistoryJournal
{
public:
    explicit HistoryJournal(QString databasePath);
    ~HistoryJournal();
    HistoryJournal(const HistoryJournal &) = delete;
    HistoryJournal &operator=(const HistoryJournal &) = delete;

    // Makes this program's journal; false (error()) when it cannot.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString error() const { return m_error; }
    // Every line since the journal was opened or last rewritten went in.
    bool whole() const { return m_whole; }

    // The lines of the journal (see the class comment). False when the line
    // could not be written.
    bool sent(qint64 key, const ChangeEntry &entry, qint64 record);
    bool done(qint64 key, const ChangeEntry &entry);
    bool entry(qint64 key, const ChangeEntry &entry);
    bool opened(qint64 key, const CalibrationRecord &record);
    bool reading(qint64 key, const CalibrationRecord::Reading &reading);
    bool closed(qint64 key, const CalibrationRecord &record);
    bool stored(qint64 key);

    // Empties the journal and writes these items into it, complete; with
    // none, it is empty (everything is in the database).
    bool rewrite(const QList<HistoryItem> &items);
    // Ends this program's use of it: the file goes when keep is false, and
    // the lock is let go either way.
    void close(bool keep);

    // Takes over the journals of programs that ended: what they hold and the
    // database does not is written into this journal (new keys from
    // nextKey on) and returned; their files are removed. Nothing is taken
    // while this journal cannot be written.
    QList<HistoryItem> adoptEnded(qint64 &nextKey);

private:
    bool append(const QJsonObject &line);

    QString m_databasePath;
    QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    QString m_error;
    bool m_whole = false;
};
