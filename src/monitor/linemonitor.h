#pragma once

#include "linerecorder.h"
#include "monitorlog.h"

#include "platform/clock.h"

#include <QAbstractTableModel>
#include <QWidget>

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
// It watches the lines only while it is shown, and its table catches up on
// a 200 ms tick, so an exchange never waits for the window to paint.
class LineMonitor : public QWidget
{
    Q_OBJECT
public:
    // capacity: the lines the window holds before it drops the oldest.
    LineMonitor(Clock &clock, Prompts &prompts, QWidget *parent = nullptr,
                qsizetype capacity = MonitorLog::DefaultCapacity);
    ~LineMonitor() override;

    // The lines and the transport to watch while the window is shown (a
    // line added again stays listed once). A real port's low-latency
    // outcome (see QtSerialLine) is noted on its port whenever it opens,
    // shown or not.
    void addLine(SerialLine &line, LineRecorder::Source source);
    bool hasLine(const SerialLine &line) const;
    // A note about a port, kept whether the window is shown or not; one made
    // before the window was first opened shows at time 0.
    void addNote(int port, const QString &text);
    void setTransport(Transport &transport) { m_transport = &transport; }

    // Shows the window (and starts watching), or raises it when shown.
    void open();

    const MonitorLog &log() const { return m_log; }
    MonitorTableModel &tableModel() { return m_model; }
    bool paused() const { return m_paused; }

    QTableView *lstLines;
    QPushButton *cmdPause;
    QPushButton *cmdClear;
    QPushButton *cmdSaveText;
    QLabel *lblDropped;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cmdPause_Click();
    void cmdClear_Click();
    void cmdSaveText_Click();
    void refresh();
    void startWatching();

    struct LineToWatch
    {
        QPointer<SerialLine> line;
        LineRecorder::Source source;
    };

    Clock &m_clock;
    Prompts &m_prompts;
    MonitorLog m_log;
    LineRecorder m_recorder;
    MonitorTableModel m_model;
    ClockTimer m_refresh;
    QList<LineToWatch> m_lines;
    QPointer<Transport> m_transport;
    bool m_paused = false;
    bool m_everOpened = false;
};
