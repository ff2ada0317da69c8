#pragma once

#include <QDate>
#include <QWidget>

class ChangeLog;
class HistoryModel;
class HistoryStore;
class Prompts;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

// The "History" window: the change log newest first, filtered by unit ID and
// date range, with its CSV export, and the calibration records of a unit
// with their CSV and PDF exports. Reads the history database only.
class HistoryWindow : public QWidget
{
    Q_OBJECT
public:
    HistoryWindow(HistoryStore &store, ChangeLog &log, Prompts &prompts, QWidget *parent = nullptr);

    // Runs the filters again (also when the window is shown).
    void refresh();
    void btnExportCsv_Click();
    void btnExportRecordCsv_Click();
    void btnExportRecordPdf_Click();

    QLineEdit *txtUnitFilter;
    QDateEdit *dtFrom;
    QDateEdit *dtTo;
    QPushButton *btnApplyFilter;
    QTableView *tblHistory;
    QPushButton *btnExportCsv;
    QListWidget *lstRecords;
    QPushButton *btnExportRecordCsv;
    QPushButton *btnExportRecordPdf;

    HistoryModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 selectedRecord() const;
    void fillRecords();

    HistoryStore &m_store;
    ChangeLog &m_log;
    Prompts &m_prompts;
    HistoryModel *m_model;
    QDate m_defaultTo;
};
