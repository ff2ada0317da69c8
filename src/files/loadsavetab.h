#pragma once

#include "files/datafile.h"
#include "files/datafileexchange.h"
#include "files/setupreport.h"
#include "platform/gatehold.h"
#include "platform/queuedprogress.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CompareWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct AppContext;

// The "Load and Save" tab: copies the instrument's parameter memory to a
// data file and writes such a file back ("Read from Transmitter", "Write to
// Transmitter"), and writes the setup report ("Write Instrument Settings to
// a File"). The sequences live in DataFileExchange and SetupReport::Writer;
// the tab holds the controls and lends them to them. The report's values
// are what the first tab and the "Calibration" tab show, as the main window
// hands them over (setReportValues).
class LoadSaveTab : public QWidget
{
    Q_OBJECT
public:
    explicit LoadSaveTab(AppContext &context, QWidget *parent = nullptr);
    ~LoadSaveTab() override;

    void cmdDownLoad_Click();
    void cmdFileLoad_Click();
    // "Compare with file": reads the instrument and shows where it differs
    // from a data file; writes nothing.
    void cmdCompare_Click();
    // The comparison while it is shown: made for the first outcome to show,
    // released when closed (nullptr otherwise).
    CompareWindow *compareWindow() const;
    // "Write Settings": the setup report.
    void btnSaveSettings_Click();
    // The user ticked or cleared "Preview settings file": stored at once.
    void chkPreview_Click();

    // The two reads the report runs first (the "Read from Tx" actions of
    // the first and the "Calibration" tab), set by the main window; each
    // gives true when it worked.
    void setReportReads(std::function<bool()> readSettings, std::function<bool()> readCalibration);
    // What the report shows (the first tab's settings, the "Calibration"
    // tab's levels), set by the main window.
    void setReportValues(std::function<SetupReport::Values()> values);
    // A control's text for the report, by its name (SetupReport::textOf).
    QString reportTextOf(const char *control) const;

    // What the main window asks of the tab.
    // At load: "Preview settings file" as stored.
    void setPreviewChecked(bool checked);
    // On every change of tab: the calibration block of a data file is
    // written only when ticked just before loading.
    void clearCalDataWrite();
    // After the instrument was lost on this tab: both transfers can start
    // again, the download's bar at its start.
    void ResetAfterLostInstrument();
    // After the instrument was lost on the "Calibration" tab: the download
    // can start again, its bar at its start.
    void ResetDownloadAfterLostInstrument();
    // The report's bar, which the reads of the first and the "Calibration"
    // tab move along with their own.
    QProgressBar *reportBar() const { return ProgressBar4; }

    DataFileState &state() { return m_state; }
    DataFileExchange &exchange() { return *m_exchange; }

    QGroupBox *fraDownload;
    QPushButton *cmdDownLoad;
    QProgressBar *prgDownload;
    QGroupBox *fraUpload;
    QPushButton *cmdFileLoad;
    QCheckBox *chkCalDataWrite;
    QPushButton *cmdCompare;
    QProgressBar *prgUpload;
    QGroupBox *fraSettingsFile;
    QPushButton *btnSaveSettings;
    QCheckBox *chkPreview;
    QProgressBar *ProgressBar4;
    // Under the bar: where the last report went ("Saved to <path>"); empty
    // when the last "Write Settings" wrote none.
    QLabel *lblReportStatus;

signals:
    // A window of this tab opened that must close with the main window (the
    // comparison with a file).
    void closingWindowOpened(QWidget *window);

private:
    // An operation of the tab runs: the tab strip and the tab's buttons off
    // until the hold ends (the bars then show their last step).
    GateHold holdBusy();
    GateHold holdPortStrip();

    AppContext &m_ctx;
    DataFileState m_state;
    std::unique_ptr<DataFileExchange> m_exchange;
    DataFileControls m_controls;
    QPointer<CompareWindow> m_compareWindow;
    std::function<bool()> m_readSettings;
    std::function<bool()> m_readCalibration;
    std::function<SetupReport::Values()> m_reportValues;
    // prgDownload and prgUpload step between the exchanges without a
    // repaint before the next command; each operation's end applies them.
    QueuedProgress m_downloadBar;
    QueuedProgress m_uploadBar;
};
