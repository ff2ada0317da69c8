/*
 * Shows the change log and the calibration records in one window, narrowed by filter controls, and
 * exports them to CSV or PDF. A refresh turns the controls into a ChangeQuery, then takes one of
 * two paths: a database file is queried at once on the window's thread, a server is asked through
 * a HistoryReader and answers later in takeRead(). Page reads and CSV exports draw their numbers
 * from one counter, and takeRead() compares the number of a result with the two it still waits
 * for. Both paths end in the same display steps, which also list the entries still waiting to
 * reach the server.
 */
#include "historywindow.h"

#include "changelog.h"
#include "historyexport.h"
#include "historymodel.h"
#include "historystore.h"
#include "link/commands.h"
#include "platform/keyboard.h"
#include "platform/prompts.h"
#include "platform/savefile.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives a new widget its object name and hands it back with its own type, so that creating, naming
// and assigning fit in one expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The first day the filter offers: all of the log.
const QDate FirstDay(2000, 1, 1);

// Midnight is taken in UTC because the entries carry UTC milliseconds; local midnight would shift
// the day's edges by the zone's offset. The day after the epoch gives 86,400,000.
qint64 startOfDayUtcMs(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

} // namespace

// The change-log filter the controls set: the unit ID, site, bench and
// user, and whole UTC days from the start of the first date to the end of
// the last.
ChangeQuery HistoryWindow::filter() const
{
    // Limit stays 0, which a ChangeQuery reads as no limit; refresh() sets one for a server page,
    // while an export uses the query as it is.
    ChangeQuery f;
    // Blanks around the text are dropped, so a field holding only blanks counts as empty and takes
    // every unit.
    f.unitId = txtUnitFilter->text().trimmed();
    f.site = txtSiteFilter->text().trimmed();
    f.bench = txtBenchFilter->text().trimmed();
    f.user = txtUserFilter->text().trimmed();
    f.fromMs = startOfDayUtcMs(dtFrom->date());
    // The bound is inclusive, so it is the last millisecond of the chosen day: the start of the
    // next day less one. With the epoch day as the end, that is 86,400,000 - 1 = 86,399,999.
    f.toMs = startOfDayUtcMs(dtTo->date().addDays(1)) - 1;
    return f;
}

namespace {

// Says so when an export could not be written; error is empty when it was.
void tellIfNotWritten(Prompts &prompts, const QString &path, const std::optional<QString> &error)
{
    // An error that is present but has an empty text still counts as a failure: the test is
    // whether the optional holds a value.
    if (error)
        prompts.tell(QStringLiteral("The file could not be written: ") +
                         QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + *error,
                     Prompts::Icon::Warning);
}

} // namespace

// Builds the controls and connects them but reads nothing; the first read comes from showEvent().
// Qt::Window makes it a window of its own even with a parent. HistoryStore cannot be copied, so
// the window works on the caller's store, which must outlive it.
HistoryWindow::HistoryWindow(HistoryStore &store, ChangeLog &log, Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store), m_log(log), m_prompts(prompts),
      m_model(new HistoryModel(this))
{
    setObjectName(QStringLiteral("History"));
    setWindowTitle(QStringLiteral("History"));
    closeOnEscape(this);

    txtUnitFilter = named(new QLineEdit(this), "txtUnitFilter");
    txtUnitFilter->setPlaceholderText(QStringLiteral("all units"));
    txtSiteFilter = named(new QLineEdit(this), "txtSiteFilter");
    txtSiteFilter->setPlaceholderText(QStringLiteral("all sites"));
    txtBenchFilter = named(new QLineEdit(this), "txtBenchFilter");
    txtBenchFilter->setPlaceholderText(QStringLiteral("all benches"));
    txtUserFilter = named(new QLineEdit(this), "txtUserFilter");
    txtUserFilter->setPlaceholderText(QStringLiteral("all users"));
    // All of the log by default: from its first possible day to today.
    m_defaultTo = QDate::currentDate();
    dtFrom = named(new QDateEdit(FirstDay, this), "dtFrom");
    // The default end is kept in m_defaultTo as well as in the control, so that showEvent() can
    // tell an untouched date from one the user chose.
    dtTo = named(new QDateEdit(m_defaultTo, this), "dtTo");
    for (QDateEdit *d : {dtFrom, dtTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnApplyFilter = named(new QPushButton(QStringLiteral("Filter"), this), "btnApplyFilter");
    tblHistory = named(new QTableView(this), "tblHistory");
    tblHistory->setModel(m_model);
    tblHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblHistory->horizontalHeader()->setStretchLastSection(true);
    tblHistory->verticalHeader()->hide();
    // The meaning column as wide as the longest meaning and the time as its
    // text, so that neither is cut off or wrapped.
    const int margins = 2 * tblHistory->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    // Measures the text of each parameter number from 0 to ParameterCount - 1 and keeps the
    // widest; the margins are added once, after the loop.
    for (int n = 0; n < Commands::ParameterCount; ++n)
        m_meaningWidth = std::max(m_meaningWidth, tblHistory->fontMetrics().horizontalAdvance(
                                                      HistoryExport::meaningOfParameter(n)));
    m_meaningWidth += margins;
    // The epoch's text serves as the sample for the width of the time column.
    m_timeWidth = tblHistory->fontMetrics().horizontalAdvance(HistoryExport::utcText(0)) + margins;
    btnExportCsv = named(new QPushButton(QStringLiteral("Export CSV"), this), "btnExportCsv");

    auto *records = named(new QGroupBox(QStringLiteral("Calibration records"), this), "fraRecords");
    lstRecords = named(new QListWidget(records), "lstRecords");
    btnExportRecordCsv =
        named(new QPushButton(QStringLiteral("Record as CSV"), records), "btnExportRecordCsv");
    btnExportRecordPdf =
        named(new QPushButton(QStringLiteral("Record as PDF"), records), "btnExportRecordPdf");
    auto *recordButtons = new QHBoxLayout;
    recordButtons->addWidget(btnExportRecordCsv);
    recordButtons->addWidget(btnExportRecordPdf);
    recordButtons->addStretch(1);
    auto *recordsLayout = new QVBoxLayout(records);
    recordsLayout->addWidget(lstRecords);
    recordsLayout->addLayout(recordButtons);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Unit ID"), this));
    filters->addWidget(txtUnitFilter);
    filters->addWidget(new QLabel(QStringLiteral("Site"), this));
    filters->addWidget(txtSiteFilter);
    filters->addWidget(new QLabel(QStringLiteral("Bench"), this));
    filters->addWidget(txtBenchFilter);
    filters->addWidget(new QLabel(QStringLiteral("User"), this));
    filters->addWidget(txtUserFilter);
    filters->addWidget(new QLabel(QStringLiteral("from"), this));
    filters->addWidget(dtFrom);
    filters->addWidget(new QLabel(QStringLiteral("to"), this));
    filters->addWidget(dtTo);
    filters->addWidget(btnApplyFilter);
    filters->addStretch(1);
    filters->addWidget(btnExportCsv);
    lblExportStatus = named(new QLabel(this), "lblExportStatus");
    // Selectable, so that the path of a saved file can be copied from the label.
    lblExportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblServerStatus = named(new QLabel(this), "lblServerStatus");
    lblServerStatus->setWordWrap(true);
    lblServerStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblServerStatus->hide();
    // The column count comes from the same header list that labels the columns, so the two agree
    // if a column is added there.
    tblWaiting =
        named(new QTableWidget(0, int(HistoryExport::entryHeader().size()), this), "tblWaiting");
    tblWaiting->setHorizontalHeaderLabels(HistoryExport::entryHeader());
    // The rows are a copy of what waits to be sent; an edit here would change no entry, so none is
    // allowed.
    tblWaiting->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblWaiting->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblWaiting->horizontalHeader()->setStretchLastSection(true);
    tblWaiting->verticalHeader()->hide();
    tblWaiting->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(lblServerStatus);
    // While the waiting table is shown, the stretches 1, 3 and 1 give the log about three fifths
    // of the spare height. Hidden, the table takes no room and the log gets about three quarters.
    layout->addWidget(tblWaiting, 1);
    layout->addWidget(tblHistory, 3);
    layout->addWidget(records, 1);
    layout->addWidget(lblExportStatus);
    resize(1100, 600);

    // The reader exists for a server only, and refresh() and btnExportCsv_Click() test m_reader to
    // choose between asking it and using the store directly. Qt's automatic connection runs
    // takeRead() on the window's thread, so it may touch the widgets.
    if (m_store.isServer()) {
        m_reader = new HistoryReader(m_store.path(), this);
        connect(m_reader, &HistoryReader::finished, this, &HistoryWindow::takeRead);
    }
    connect(btnApplyFilter, &QPushButton::clicked, this, &HistoryWindow::refresh);
    for (QLineEdit *e : {txtUnitFilter, txtSiteFilter, txtBenchFilter, txtUserFilter})
        connect(e, &QLineEdit::returnPressed, this, &HistoryWindow::refresh);
    connect(btnExportCsv, &QPushButton::clicked, this, &HistoryWindow::btnExportCsv_Click);
    connect(btnExportRecordCsv, &QPushButton::clicked, this,
            &HistoryWindow::btnExportRecordCsv_Click);
    connect(btnExportRecordPdf, &QPushButton::clicked, this,
            &HistoryWindow::btnExportRecordPdf_Click);
}

// Runs each time the window is shown, so reopening it brings the rows up to date without a press
// of the filter button.
void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window left open over midnight still reaches today, unless the
    // user chose another end.
    if (dtTo->date() == m_defaultTo) {
        // The remembered default moves together with the control; if only the control moved, the
        // next showing would take the new date for the user's own choice and leave it behind.
        m_defaultTo = QDate::currentDate();
        dtTo->setDate(m_defaultTo);
    }
    refresh();
}

// With a file the rows are there when this returns. With a server it only sends the request and
// leaves the table empty until takeRead() gets the answer.
void HistoryWindow::refresh()
{
    // What the log still holds goes to the database, without waiting for it:
    // the window shows what the database holds now.
    m_log.writeSoon();
    // The rows go before the store may open the database afresh (a file
    // replaced meanwhile): no query outlives its connection.
    m_model->clear();
    ChangeQuery f = filter();
    if (m_reader) {
        // The server's newest entries, read on the reader's thread; a read
        // still under way is superseded.
        f.limit = ServerRows;
        // A new number per request lets takeRead() drop late answers: if page 4 is under way and a
        // refresh asks for page 5, the result numbered 4 no longer matches and is ignored.
        m_pageSerial = ++m_lastSerial;
        // Kept because the user may edit the controls before the answer comes; the status is then
        // worked out for the filter that was asked, not the one now typed.
        m_pageFilter = f;
        HistoryReader::Request request;
        request.serial = m_pageSerial;
        request.query = f;
        // Records are narrowed by unit only, here and in the file path below; a CalibrationRecord
        // carries no site or bench, and the dates and the user apply to the change log alone.
        request.recordsUnitId = txtUnitFilter->text().trimmed();
        m_reader->read(request);
        showServerStatus(f, QString());
        showRecords({}); // the filter's own come with the read
        return;
    }
    // On failure the table stays empty, since the model was cleared above, and the old records are
    // removed too, so that no stale rows pass for the current contents.
    if (!m_store.open()) {
        showServerStatus(f, m_store.lastError());
        showRecords({});
        return;
    }
    // The model finds the database by its connection name, so the store has to be open before this
    // call.
    m_model->select(m_store.connectionName(), f);
    showServerStatus(f, QString());
    fitColumns();
    showRecords(m_store.records(txtUnitFilter->text().trimmed()));
}

// Sorts a result by its serial: the pending export, the pending page, or neither. The first two
// end with readFinished(); a superseded result is dropped without a signal.
void HistoryWindow::takeRead(const HistoryReader::Result &result)
{
    // 0 means that no export is pending, so a result numbered 0 must not match it.
    if (result.serial != 0 && result.serial == m_exportSerial) {
        m_exportSerial = 0;
        btnExportCsv->setEnabled(true);
        lblExportStatus->clear();
        // A copy, because the button is enabled again by now and another export would overwrite
        // m_exportPath.
        const QString path = m_exportPath;
        // When the read failed no file is written at all, and the read error is reported in its
        // place; an empty CSV would look like a log without entries.
        const std::optional<QString> error =
            result.readable
                ? saveFileAt(path, HistoryExport::entriesCsv(result.entries))
                : std::optional(QStringLiteral("The history server cannot be read now (%1).")
                                    .arg(result.error));
        tellIfNotWritten(m_prompts, path, error);
        if (!error)
            lblExportStatus->setText(savedToText(path));
        emit readFinished();
        return;
    }
    if (result.serial == 0 || result.serial != m_pageSerial)
        return; // superseded by a newer refresh
    // The page counts as answered from here on, so a second result with the same number would be
    // ignored.
    m_pageSerial = 0;
    m_model->setEntries(result.entries);
    showServerStatus(m_pageFilter, result.readable ? QString() : result.error);
    if (result.readable)
        fitColumns();
    showRecords(result.records);
    emit readFinished();
}

// Sets a lower limit and never narrows: with 300 pixels needed, a column of 100 becomes 300 and
// one of 400 stays. A column the user made narrower than its text is widened again at the next
// read.
void HistoryWindow::fitColumns()
{
    // The query's columns come with the default width; one the user widened stays.
    if (tblHistory->columnWidth(HistoryModel::Meaning) < m_meaningWidth)
        tblHistory->setColumnWidth(HistoryModel::Meaning, m_meaningWidth);
    if (tblHistory->columnWidth(HistoryModel::Time) < m_timeWidth)
        tblHistory->setColumnWidth(HistoryModel::Time, m_timeWidth);
}

// Rebuilds the status line and the waiting table from nothing on each call. Whether entries wait
// is asked of the log's sink, not of the store the window reads.
void HistoryWindow::showServerStatus(const ChangeQuery &filter, const QString &readError)
{
    const HistorySink &sink = m_log.sink();
    // Removing the rows also deletes their items, which the table owns.
    tblWaiting->setRowCount(0);
    if (!sink.hasServer()) {
        lblServerStatus->setText(isReading() ? QStringLiteral("Reading the history…") : QString());
        lblServerStatus->setVisible(isReading());
        tblWaiting->hide();
        return;
    }
    QList<ChangeEntry> shown;
    // Entries not yet on the server cannot come from its query, so the same filter is applied to
    // them here in memory. Prepending reverses the order in which the sink hands them out.
    for (const ChangeEntry &e : sink.waitingEntries())
        if (filter.takes(e))
            shown.prepend(e); // newest first
    for (const ChangeEntry &e : std::as_const(shown)) {
        const int row = tblWaiting->rowCount();
        tblWaiting->insertRow(row);
        const QStringList fields = HistoryExport::entryFields(e);
        for (int c = 0; c < fields.size(); ++c)
            tblWaiting->setItem(row, c, new QTableWidgetItem(fields.at(c)));
    }
    QStringList text;
    if (isReading())
        text << QStringLiteral("Reading the history…");
    if (!readError.isEmpty())
        text << QStringLiteral("The history server cannot be read now (%1).").arg(readError);
    // This count ignores the filter and includes records, so it can exceed the rows shown: with
    // four changes and one record waiting, of which the filter takes two changes, the text says 5
    // and the table has 2 rows.
    if (const qint64 waiting = sink.waitingForServer(); waiting > 0)
        text << QStringLiteral("%1 change(s) and record(s) recorded here wait to be sent to the "
                               "history server%2; they are kept on this computer and sent when "
                               "it can be reached. Those of them the filter takes are shown "
                               "first.")
                    .arg(waiting)
                    .arg(sink.serverError().isEmpty()
                             ? QString()
                             : QStringLiteral(" (%1)").arg(sink.serverError()));
    // The query was cut at ServerRows, so a full page cannot tell exactly that many matches from
    // more; the hint appears in both cases.
    if (m_store.isServer() && !isReading() && m_model->rowCount() >= ServerRows)
        text << QStringLiteral("The newest %1 entries the filter takes are shown; narrow it (unit "
                               "ID, dates) for older ones.")
                    .arg(ServerRows);
    lblServerStatus->setText(text.join(QLatin1Char(' ')));
    lblServerStatus->setVisible(!text.isEmpty());
    tblWaiting->setVisible(!shown.isEmpty());
}

// Keeps m_records and the list in step, row for row, because selectedRecord() uses the list's row
// as an index into m_records. Sorting the list or adding to it elsewhere would export the wrong
// record.
void HistoryWindow::showRecords(const QList<CalibrationRecord> &records)
{
    m_records = records;
    lstRecords->clear();
    for (const CalibrationRecord &r : records) {
        auto *item = new QListWidgetItem(
            QStringLiteral("%1  %2  %3  %4")
                .arg(HistoryExport::utcText(r.startedMs), r.unitId, r.operation, r.outcome),
            lstRecords);
        item->setData(Qt::UserRole, r.id);
    }
}

// Returns a copy of the record as last read, without asking the database again, so a refresh that
// replaces m_records leaves the caller's record intact. Empty when no row is current, as after the
// list was refilled.
std::optional<CalibrationRecord> HistoryWindow::selectedRecord() const
{
    const QListWidgetItem *item = lstRecords->currentItem();
    const int row = item ? lstRecords->row(item) : -1;
    if (row < 0 || row >= m_records.size())
        return std::nullopt;
    return m_records.at(row);
}

// Asks for a path, then runs write on it before returning, so callers may pass lambdas that
// capture their locals by reference. The callback returns nothing on success, else the error text
// to show.
void HistoryWindow::exportTo(const QString &title, const QString &fileName, const QString &filter,
                             const std::function<std::optional<QString>(const QString &)> &write)
{
    lblExportStatus->clear(); // an earlier export's status would not be this one's
    const std::optional<QString> path =
        m_prompts.saveFile(Prompts::FileRequest{title, QString(), fileName, filter});
    // A cancelled dialog ends here without a message, and write is not called.
    if (!path || path->isEmpty())
        return;
    const std::optional<QString> error = write(*path);
    tellIfNotWritten(m_prompts, *path, error);
    if (!error)
        lblExportStatus->setText(savedToText(*path));
}

// Exports what the controls say at this moment, which may differ from the rows on display if they
// were edited since the last refresh. The query has no row limit, so a server export can hold more
// than the page shown.
void HistoryWindow::btnExportCsv_Click()
{
    const ChangeQuery f = filter();
    // The first day offered stands for no lower bound, so the suggested file name is then built
    // without a start date.
    const std::optional<QDate> from =
        dtFrom->date() == FirstDay ? std::nullopt : std::optional(dtFrom->date());
    const QString fileName = HistoryExport::historyFileName(f.unitId, from, dtTo->date());
    if (m_reader) {
        // All the entries the filter takes, read on the reader's thread; the
        // file is written when they are there.
        lblExportStatus->clear();
        const std::optional<QString> path =
            m_prompts.saveFile(Prompts::FileRequest{QStringLiteral("Export CSV"), QString(),
                                                    fileName, QStringLiteral("CSV (*.csv)|*.csv")});
        if (!path || path->isEmpty())
            return;
        // The number is taken only once a path is chosen, so cancelling leaves no export pending.
        // m_pageSerial is left as it is, so a page result that still arrives is recognised.
        m_exportSerial = ++m_lastSerial;
        m_exportPath = *path;
        HistoryReader::Request request;
        request.serial = m_exportSerial;
        request.query = f;
        // The CSV holds change entries only, and takeRead() does not look at the records of an
        // export.
        request.withRecords = false;
        request.forExport = true;
        m_reader->read(request);
        // One export at a time: the file asked for is the one written.
        btnExportCsv->setEnabled(false);
        lblExportStatus->setText(QStringLiteral("Reading the history…"));
        return;
    }
    // The entries are read inside the callback, so only after a path was chosen; a cancelled
    // dialog costs no query.
    exportTo(QStringLiteral("Export CSV"), fileName, QStringLiteral("CSV (*.csv)|*.csv"),
             [this, f](const QString &path) {
                 return saveFileAt(path, HistoryExport::entriesCsv(m_store.entries(f)));
             });
}

void HistoryWindow::btnExportRecordCsv_Click()
{
    // The copy is taken before the dialog opens, so the suggested name and the file's contents
    // come from the same record.
    const std::optional<CalibrationRecord> record = selectedRecord();
    if (!record) {
        m_prompts.tell(QStringLiteral("Select a calibration record first."));
        return;
    }
    exportTo(QStringLiteral("Record as CSV"),
             HistoryExport::recordFileName(*record, QStringLiteral("csv")),
             QStringLiteral("CSV (*.csv)|*.csv"), [&record](const QString &path) {
                 return saveFileAt(path, HistoryExport::recordCsv(*record));
             });
}

void HistoryWindow::btnExportRecordPdf_Click()
{
    const std::optional<CalibrationRecord> record = selectedRecord();
    if (!record) {
        m_prompts.tell(QStringLiteral("Select a calibration record first."));
        return;
    }
    exportTo(QStringLiteral("Record as PDF"),
             HistoryExport::recordFileName(*record, QStringLiteral("pdf")),
             QStringLiteral("PDF (*.pdf)|*.pdf"), [&record](const QString &path) {
                 // The PDF writer opens the file itself, so it gets the path rather than going
                 // through saveFileAt(); its result follows the same rule, empty on success.
                 return HistoryExport::writeRecordPdf(*record, path);
             });
}
