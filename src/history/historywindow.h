#pragma once

#include "historyreader.h"

#include <QDate>
#include <QString>

#include <QWidget>
#include <functional>
#include <optional>

class ChangeLog;
class HistoryModel;
class HistoryStore;
struct ChangeQuery;
class Prompts;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;

// The "History" window: the change log newest first, filtered by unit ID,
// site, bench, user and date range, with its CSV export, and the calibration records of a unit
// with their CSV and PDF exports. Reads the history database only. With the
// history on a server, what this program has recorded and not yet sent is
// shown above the server's entries, with how much waits and why. A server
// is read on a thread of its own (HistoryReader): the window and the rest of
// the program go on while it answers, or does not.
class HistoryWindow : public QWidget
{
    Q_OBJECT
public:
    HistoryWindow(HistoryStore &store, ChangeLog &log, Prompts &prompts, QWidget *parent = nullptr);

    // Runs the filters again (also when the window is shown). From a file
    // the rows are there on return; from a server readFinished() says when
    // they are, meanwhile the status says "Reading the history…".
    void refresh();
    // Whether a read of the server is under way.
    bool isReading() const { return m_pageSerial != 0; }
    void btnExportCsv_Click();
    void btnExportRecordCsv_Click();
    void btnExportRecordPdf_Click();

    QLineEdit *txtUnitFilter;
    // Exact site, bench and user (empty: any), each on an index of its own.
    QLineEdit *txtSiteFilter;
    QLineEdit *txtBenchFilter;
    QLineEdit *txtUserFilter;
    QDateEdit *dtFrom;
    QDateEdit *dtTo;
    QPushButton *btnApplyFilter;
    QTableView *tblHistory;
    QPushButton *btnExportCsv;
    QListWidget *lstRecords;
    QPushButton *btnExportRecordCsv;
    QPushButton *btnExportRecordPdf;
    // Where the last export went ("Saved to <path>"); empty when the last
    // one wrote nothing.
    QLabel *lblExportStatus;
    // With a server: how much waits to be sent and why, that only the
    // newest ServerRows entries are shown (hidden when neither), and the
    // waiting entries that the filter takes, newest first.
    static constexpr int ServerRows = 5000;
    QLabel *lblServerStatus;
    QTableWidget *tblWaiting;

    HistoryModel *model() const { return m_model; }

signals:
    // A read of the server is shown (or, for an export, written).
    void readFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The record selected in the list, as it was read.
    std::optional<CalibrationRecord> selectedRecord() const;
    // Asks for the file (default name given) and writes it; the status says
    // where it went.
    void exportTo(const QString &title, const QString &fileName, const QString &filter,
                  const std::function<std::optional<QString>(const QString &path)> &write);
    void showServerStatus(const ChangeQuery &filter, const QString &readError);
    void showRecords(const QList<CalibrationRecord> &records);
    void fitColumns();
    void takeRead(const HistoryReader::Result &result);
    ChangeQuery filter() const;

    HistoryStore &m_store;
    ChangeLog &m_log;
    Prompts &m_prompts;
    HistoryModel *m_model;
    // With a server: its reader, the number of the page read under way (0:
    // none), of the export's read under way, and what they were asked for.
    HistoryReader *m_reader = nullptr;
    int m_lastSerial = 0;
    int m_pageSerial = 0;
    ChangeQuery m_pageFilter;
    int m_exportSerial = 0;
    QString m_exportPath;
    // The records listed, for their exports.
    QList<CalibrationRecord> m_records;
    QDate m_defaultTo;
    int m_meaningWidth = 0; // fits the longest meaning
    int m_timeWidth = 0;    // fits a time
};
