#pragma once

#include "files/datafile.h"
#include "files/datafileexchange.h"
#include "platform/queuedprogress.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
struct AppContext;

// The "Load and Save" tab: copies the instrument's parameter memory to a
// data file and writes such a file back ("Read from Transmitter", "Write to
// Transmitter"), and holds the place of the setup report ("Write Instrument
// Settings to a File"). The sequences live in DataFileExchange; the tab
// holds the controls and lends them to it.
class LoadSaveTab : public QWidget
{
    Q_OBJECT
public:
    explicit LoadSaveTab(AppContext &context, QWidget *parent = nullptr);
    ~LoadSaveTab() override;

    void cmdDownLoad_Click();
    void cmdFileLoad_Click();

    DataFileState &state() { return m_state; }
    DataFileExchange &exchange() { return *m_exchange; }

    QGroupBox *fraDownload;
    QPushButton *cmdDownLoad;
    QProgressBar *prgDownload;
    QGroupBox *fraUpload;
    QPushButton *cmdFileLoad;
    QCheckBox *chkCalDataWrite;
    QProgressBar *prgUpload;
    QGroupBox *fraSettingsFile;
    QPushButton *btnSaveSettings;
    QCheckBox *chkPreview;
    QProgressBar *ProgressBar4;

private:
    void setBusy(bool busy);

    AppContext &m_ctx;
    DataFileState m_state;
    std::unique_ptr<DataFileExchange> m_exchange;
    // prgDownload and prgUpload step between the exchanges without a
    // repaint before the next command; each operation's end applies them.
    QueuedProgress m_downloadBar;
    QueuedProgress m_uploadBar;
    // "Write Settings" comes back on after an operation only once the setup
    // report is there to run.
    bool m_settingsReportReady = false;
};
