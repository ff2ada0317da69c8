/*
 * Shows a monitor log as a live table in a window of its own, and lets the user pause, clear and
 * save it. The table model keeps its own range of running numbers and the view sees only that
 * range, so entries appear when a refresh moves the range, not when they are recorded. Showing the
 * window starts the session's watch and the refresh timer; closing it stops both. Clearing
 * restarts the log's numbering, so the model must be reset straight after it.
 */
#include "linemonitor.h"

#include "platform/keyboard.h"
#include "platform/prompts.h"
#include "platform/savefile.h"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Whatever was recorded within one tick enters the table as a single insert.
constexpr int RefreshMs = 200;
}

MonitorTableModel::MonitorTableModel(const MonitorLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log)
{
}

// Counts the model's own range, not the log's. m_first and m_end change only between the begin and
// end calls in refresh() and reset(), as Qt's views require.
int MonitorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_end - m_first);
}

int MonitorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Turns a row into a running number and that into a log index: with m_first at 100, row 5 is entry
// 105, and if the log now starts at 103 it sits at index 2. The log may have dropped the entry
// since the last refresh, which gives nullptr.
const MonitorEntry *MonitorTableModel::entryAt(int row) const
{
    const qint64 number = m_first + row;
    if (number < m_log.firstNumber() || number >= m_log.endNumber())
        return nullptr;
    return &m_log.at(static_cast<qsizetype>(number - m_log.firstNumber()));
}

QVariant MonitorTableModel::data(const QModelIndex &index, int role) const
{
    const MonitorEntry *e = index.isValid() ? entryAt(index.row()) : nullptr;
    // A row whose entry has left the log, as can happen in a paused window, is drawn blank until a
    // refresh removes it.
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Time:
            return millisecondsText(e->at);
        case Port:
            return e->port;
        case Direction:
            return directionText(e->kind);
        case Text:
            return entryText(*e);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return QLocale().toString(e->wallClock, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Qt::TextAlignmentRole:
        if (index.column() == Time || index.column() == Port)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        if (e->highlighted())
            return QBrush(QColor(255, 220, 200));
        return {};
    case Qt::ForegroundRole:
        if (e->highlighted())
            return QBrush(QColor(128, 0, 0));
        if (e->kind == MonitorEntry::Kind::Sent)
            return QBrush(QColor(0, 0, 160));
        if (e->kind == MonitorEntry::Kind::Discarded)
            return QBrush(QColor(110, 110, 110));
        return {};
    default:
        return {};
    }
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return QStringLiteral("ms");
    case Port:
        return QStringLiteral("Port");
    case Direction:
        return QStringLiteral("Direction");
    case Text:
        return QStringLiteral("Bytes");
    default:
        return {};
    }
}

// Works in the order remove, change, insert, so that each step takes its row numbers from a range
// the view already knows.
void MonitorTableModel::refresh()
{
    const qint64 logFirst = m_log.firstNumber();
    const qint64 logEnd = m_log.endNumber();
    // Also true for a model that is still empty (0 >= 0), so the first rows arrive by a reset.
    if (logFirst >= m_end) {
        // Everything shown has been dropped: start again from the log.
        reset();
        return;
    }
    if (logFirst > m_first) {
        // The last row is inclusive: with m_first at 0 and the log now starting at 2, rows 0 to 1
        // go.
        beginRemoveRows({}, 0, static_cast<int>(logFirst - m_first) - 1);
        m_first = logFirst;
        endRemoveRows();
    }
    // Only the newest entry can grow, so a grown entry that is already shown must be the last row.
    // This has to run before m_end moves on to later entries.
    if (m_lastChanged && m_end > m_first) {
        // The newest row has grown (a LF after its CR).
        const int lastRow = static_cast<int>(m_end - m_first) - 1;
        emit dataChanged(index(lastRow, Text), index(lastRow, Text));
    }
    m_lastChanged = false;
    if (logEnd > m_end) {
        const int rows = static_cast<int>(m_end - m_first);
        // With three rows shown and two new entries, rows 3 to 4 are inserted.
        beginInsertRows({}, rows, rows + static_cast<int>(logEnd - m_end) - 1);
        m_end = logEnd;
        endInsertRows();
    }
}

void MonitorTableModel::reset()
{
    beginResetModel();
    m_first = m_log.firstNumber();
    m_end = m_log.endNumber();
    m_lastChanged = false;
    endResetModel();
}

// The session is made in the delegation and adopted in the body, because a delegating constructor
// cannot initialise members itself. m_ownSession is declared before m_model and so destroyed after
// it, which keeps the log alive for the model's reference.
LineMonitor::LineMonitor(Clock &clock, Prompts &prompts, QWidget *parent, qsizetype capacity)
    : LineMonitor(*new MonitorSession(clock, capacity), clock, prompts, parent)
{
    m_ownSession.reset(m_session);
}

LineMonitor::LineMonitor(MonitorSession &session, Clock &clock, Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(&session), m_prompts(prompts), m_model(session.log()),
      m_refresh(clock, this)
{
    setObjectName(QStringLiteral("frmLineMonitor"));
    setWindowTitle(QStringLiteral("Line Monitor"));
    closeOnEscape(this);

    lstLines = new QTableView(this);
    lstLines->setObjectName(QStringLiteral("lstLines"));
    lstLines->setModel(&m_model);
    lstLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLines->setWordWrap(false);
    lstLines->verticalHeader()->hide();
    // Fixed row heights: the view never measures 100,000 rows.
    lstLines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Needs the font set above, since the height comes from its metrics.
    lstLines->verticalHeader()->setDefaultSectionSize(lstLines->fontMetrics().height() + 4);
    lstLines->horizontalHeader()->setStretchLastSection(true);
    lstLines->setColumnWidth(MonitorTableModel::Time, 90);
    lstLines->setColumnWidth(MonitorTableModel::Port, 45);
    lstLines->setColumnWidth(MonitorTableModel::Direction, 80);

    cmdPause = new QPushButton(QStringLiteral("Pause"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdClear = new QPushButton(QStringLiteral("Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdSaveText = new QPushButton(QStringLiteral("Save as text"), this);
    cmdSaveText->setObjectName(QStringLiteral("cmdSaveText"));
    lblDropped = new QLabel(this);
    lblDropped->setObjectName(QStringLiteral("lblDropped"));
    lblSaveStatus = new QLabel(this);
    lblSaveStatus->setObjectName(QStringLiteral("lblSaveStatus"));
    lblSaveStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdPause);
    buttons->addWidget(cmdClear);
    buttons->addWidget(cmdSaveText);
    buttons->addStretch();
    buttons->addWidget(lblDropped);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstLines, 1);
    layout->addLayout(buttons);
    layout->addWidget(lblSaveStatus);
    resize(720, 420);

    connect(cmdPause, &QPushButton::clicked, this, &LineMonitor::cmdPause_Click);
    connect(cmdClear, &QPushButton::clicked, this, &LineMonitor::cmdClear_Click);
    connect(cmdSaveText, &QPushButton::clicked, this, &LineMonitor::cmdSaveText_Click);
    // Only sets a flag; the next refresh repaints the row.
    connect(&m_session->recorder(), &LineRecorder::lastEntryChanged, this,
            [this] { m_model.lastEntryChanged(); });
    // The timer is started by showEvent(), not here.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &ClockTimer::timeout, this, &LineMonitor::refresh);
    m_model.reset(); // what the session recorded before this window was made
}

// A window destroyed while shown would otherwise leave a shared session watching: once QWidget's
// destructor runs, this class's hideEvent() can no longer be called.
LineMonitor::~LineMonitor()
{
    m_session->stopWatching();
}

void LineMonitor::open()
{
    show();
    raise();
    activateWindow();
}

// Also comes when a minimised window is restored. The session's watch then stays as it is: lines
// already watched are skipped and the times keep their zero.
void LineMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_session->startWatching();
    m_refresh.start();
}

void LineMonitor::hideEvent(QHideEvent *event)
{
    if (event->spontaneous()) { // minimised: still watching
        QWidget::hideEvent(event);
        return;
    }
    // Closed: the lines go back to costing nothing.
    m_session->stopWatching();
    m_refresh.stop();
    // Stopping the watch may have logged lines that were read only in part, and no further tick
    // will come to show them.
    refresh();
    QWidget::hideEvent(event);
}

void LineMonitor::refresh()
{
    // While paused, changes gather in the log; the refresh on Resume takes them in one step.
    if (m_paused)
        return;
    const int rows = m_model.rowCount();
    QScrollBar *bar = lstLines->verticalScrollBar();
    // Read before the rows change, because new rows raise the maximum. The table follows the
    // newest line only if it stood at the end, so a user who has scrolled up is not pulled down.
    const bool atEnd = bar->value() == bar->maximum();
    m_model.refresh();
    if (atEnd && m_model.rowCount() != rows)
        lstLines->scrollToBottom();
    const qint64 dropped = m_session->log().dropped();
    lblDropped->setText(dropped > 0 ? QStringLiteral("%1 older lines dropped").arg(dropped)
                                    : QString());
}

void LineMonitor::cmdPause_Click()
{
    m_paused = !m_paused;
    cmdPause->setText(m_paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (!m_paused)
        refresh();
}

// The numbers start again at 0, which refresh() could not tell from a log that has not moved, so
// the model is reset, even while paused.
void LineMonitor::cmdClear_Click()
{
    m_session->log().clear();
    m_model.reset();
    lblDropped->clear();
}

// Saves the whole log, not just the rows shown, so a paused window also writes what came after the
// pause. The text is built once the path is chosen and includes what was logged up to then.
// Without a path nothing is written and the status stays empty.
void LineMonitor::cmdSaveText_Click()
{
    lblSaveStatus->clear(); // an earlier save's status would not be this one's
    const std::optional<QString> path = m_prompts.saveFile(
        Prompts::FileRequest{QStringLiteral("Save as text"), QString(),
                             monitorFileName(m_session->log(), QDateTime::currentDateTime()),
                             QStringLiteral("Text (*.txt)|*.txt")});
    if (!path || path->isEmpty())
        return;
    if (const std::optional<QString> error =
            writeMonitorTextAt(*path, m_session->log().exportText())) {
        m_prompts.tell(QStringLiteral("The file could not be written: %1\r\n%2").arg(*path, *error),
                       Prompts::Icon::Warning);
        return;
    }
    lblSaveStatus->setText(savedToText(*path));
}
