#pragma once

#include "linerecorder.h"
#include "monitorlog.h"
#include "monitorsession.h"

#include "platform/clock.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>

class Prompts;
class QLabel;
class QPushButton;
class QTableView;

// The log as a table for the window: time, port, direction, bytes. It shows
// the entries up to the last refresh(), so a paused window stands still
// while the log goes on filling; rows the log has dropped leave from the top.
class MonitorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Port, Direction, Text, ColumnCount };

    explicit MonitorTableModel(const MonitorLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Brings the rows up to the log: drops what the log dropped, adds what it
    // added, and shows a change of the newest entry (see lastEntryChanged()).
    // Nothing happens, and nothing repaints, when the log is as it was.
    void refresh();
    // The newest entry got more bytes since the last refresh.
    void lastEntryChanged() { m_lastChanged = true; }
    // The log was cleared.
    void reset();

private:
    const MonitorEntry *entryAt(int row) const;

    const MonitorLog &m_log;
    qint64 m_first = 0; // running number of the first row
    qint64 m_end = 0;   // one past the last row
    bool m_lastChanged = false;
};

// The "Line Monitor" window: every exchange on the instrument port, and on
// the meter and reference ports while they are watched, with the time since
// the window was first opened (the computer's time on hover), the port, the
// direction and the bytes with their control characters visible; retries,
// failed echoes and timeouts highlighted. Pause, Clear and "Save as text".
//
// It shows a MonitorSession and has it watch the lines only while it is
// shown, and its table catches up on a 200 ms tick, so an exchange never
// waits for the window to paint. The main window keeps the session and
// makes the window when it is opened; a window made without a session has
// one of its own.
class LineMonitor : public QWidget
{
    Q_OBJECT
public:
    // capacity: the lines the window holds before it drops the oldest.
    LineMonitor(Clock &clock, Prompts &prompts, QWidget *parent = nullptr,
                qsizetype capacity = MonitorLog::DefaultCapacity);
    // A window on a session that outlives it.
    LineMonitor(MonitorSession &session, Clock &clock, Prompts &prompts, QWidget *parent = nullptr);
    ~LineMonitor() override;

    // The session's (see MonitorSession).
    void addLine(SerialLine &line, LineRecorder::Source source)
    {
        m_session->addLine(line, source);
    }
    bool hasLine(const SerialLine &line) const { return m_session->hasLine(line); }
    void addNote(int port, const QString &text) { m_session->addNote(port, text); }
    void setTransport(Transport &transport) { m_session->setTransport(transport); }

    // Shows the window (and starts watching), or raises it when shown.
    void open();

    const MonitorLog &log() const { return m_session->log(); }
    MonitorTableModel &tableModel() { return m_model; }
    bool paused() const { return m_paused; }

    QTableView *lstLines;
    QPushButton *cmdPause;
    QPushButton *cmdClear;
    QPushButton *cmdSaveText;
    QLabel *lblDropped;
    // Where "Save as text" last wrote ("Saved to <path>"); empty when the
    // last one wrote nothing.
    QLabel *lblSaveStatus;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cmdPause_Click();
    void cmdClear_Click();
    void cmdSaveText_Click();
    void refresh();

    std::unique_ptr<MonitorSession> m_ownSession;
    MonitorSession *m_session;
    Prompts &m_prompts;
    MonitorTableModel m_model;
    ClockTimer m_refresh;
    bool m_paused = false;
};
