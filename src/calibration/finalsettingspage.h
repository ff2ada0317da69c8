#pragma once

#include "outputcalibration.h"
#include "outputconfig.h"
#include "outputservice.h"
#include "potsetup.h"

#include "linearise/frmlinearise.h"
#include "platform/queuedprogress.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ClockTimer;
class OperationGate;
class MeterLink;
class PotIndicator;
class FineTuningFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
struct AppContext;
struct SettingsModel;

// Tab 5, "Final Settings" (calibration mode only).
//
// The frame "Instrument Settings" chooses how the analogue output is wired
// and scaled (supply type, square-root option, output range) and holds the
// two option bits of parameter 22; the frame "Calibrate Instrument Output"
// runs the range pot set-up of voltage outputs ("Set Range Pot VR3") and the
// automatic output calibration against the multimeter ("Auto Set DAC
// Output"). This class holds the controls and their wiring: the procedures
// are widget-free (OutputCalibration, PotSetup, OutputService, OptionBits;
// the arithmetic in calibrationmath.h, the range tables in outputconfig.h,
// the meter conversation in meterlink.h), driven through the callbacks the
// page gives them, so txsetup-cli runs the same code.
//
// An older instrument (no test outputs) has four output settings replaced by
// a standard set while these functions run; they are also kept on disk per
// unit identity (OutputBackupStore, folder from the setting "Config/Output
// Backup Folder") until they are back on the instrument, and offered again
// when the unit is next identified.
class FinalSettingsPage : public QWidget
{
    Q_OBJECT
public:
    // timer5: the main window's meter watchdog. model: the first tab's
    // settings model (the auto-zero interval and option live there).
    FinalSettingsPage(AppContext &context, ClockTimer &timer5, SettingsModel &model,
                      QWidget *parent = nullptr);
    ~FinalSettingsPage() override;

    // Handlers, named after their control and event.
    void SupplyType_Click();
    void SqRootOption_Click();
    void OutputRange_Click();
    void chkAZOption_Click();
    void chkDisableZlim_Click();
    void SetDacButton_Click();
    void AbortDacSetup_Click();
    void SetPotsButton_Click();

    // The output-configuration record of the last range choice.
    const OutputConfig::Record &outputConfig() const { return m_record; }
    // The four reply texts of parameters 0001, 0003, 0004 and 0005.
    const QStringList &OutputSettingsBackup() const { return m_service.OutputSettingsBackup(); }
    OutputBackupStore &backupStore() { return m_service.store(); }
    MeterLink &meter() const { return *m_meter; }

    // The setting that names the folder of the kept output settings; an
    // empty value means the user's application data folder.
    static constexpr const char *BackupFolderKey = OutputService::BackupFolderKey;

    // What the main window asks of the page.
    // At load: the status line without a frame.
    void BlankAtStartUp();
    // Leaving a tab with device tests: the meter's labels hidden.
    void hideMeterLabels();
    // The tab came up: its two option boxes from parameter 22.
    void readOptionBits();
    // The re-linearising tool's links to the other pages (the unit identity
    // is the one setUnitId() last gave).
    void setToolLinks(frmLinearise::Links links);
    // The high-pressure configuration's read of the settings: true when it
    // worked. Unset: the configuration fails at that step.
    void setSettingsRead(std::function<bool()> read);

    // What the first tab's read tells the page.
    // "Auto Zero Option Fitted" as read.
    void showAutoZeroOption(bool fitted);
    // A high-pressure instrument whose ranges are not configured.
    void setRangingNeeded();
    // The unit identity the first tab shows.
    void setUnitId(const QString &unitId);

    // Instrument Settings.
    QComboBox *SupplyType;
    QRadioButton *SqRootOption;
    QRadioButton *SqRootOptionX;
    QLabel *InstrRange;
    QComboBox *OutputRange;
    QCheckBox *chkAZOption;
    QCheckBox *chkDisableZlim;
    FineTuningFrame *CalFrame;  // "Fine tuning": gain tweak and "Correct Linearity"
    QPushButton *btnLinCorrect; // CalFrame's
    // Calibrate Instrument Output.
    QPushButton *SetPotsButton;
    QPushButton *SetDacButton;
    QPushButton *AbortDacSetup;
    QGroupBox *ProgressCaption;
    QLabel *AutoStatus;
    QProgressBar *ProgressBar1;
    QLabel *PotMessage;
    PotIndicator *Picture1;
    QLabel *LoUnits;
    QLabel *HiUnits;
    QLabel *MeterLo;
    QLabel *MeterHi;
    // The meter's reading while VR3 is turned, with its band.
    QLabel *lblPotReading;

signals:
    // One of the output calibration functions, the automatic output
    // calibration ("SetDacButton") or the range pot set-up
    // ("SetPotsButton"), or a table write of the re-linearising tool
    // (frmLinearise::tableWriteStarted), began, named for the history
    // (OutputCalibration::OperationName, ...), and ended (aborted: by the
    // user, a refused write or the window closing; the pot set-up counts as
    // aborted unless VR3 passed), for whoever keeps records.
    void outputCalibrationStarted(const QString &operation);
    void outputCalibrationFinished(bool aborted);
    // "Auto Zero Option Fitted" was cleared: the first tab's interval
    // controls go off, its list to "OFF".
    void autoZeroIntervalOff();
    // It was ticked while no operation runs; interval: the instrument's.
    void autoZeroIntervalOn(double interval);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The frames and the caption only the layout uses.
    QGroupBox *fraInstrumentSettings;
    QLabel *InstrSupply;
    QGroupBox *fraCalibrate;

    void buildControls();
    void resetCalibrationArea();
    void clearSquareRootOptions();
    void setStatus(const QString &text);
    std::optional<OutputConfig::Supply> supply() const;
    OutputCalibrationControls calibrationControls();
    PotSetupControls potControls();
    void finishDacRun(bool aborted, OperationGate &gate);
    void Instrument_UnitIdentified(const QString &unitId);

    AppContext &m_ctx;
    SettingsModel &m_model;
    MeterLink *m_meter;
    OutputService m_service;
    OutputCalibration m_calibration;
    PotSetup m_pot;
    OutputConfig::Record m_record;
    // ProgressBar1 moves once the next command is out (send first, repaint
    // after).
    QueuedProgress m_bar1;
    bool m_windowClosed = false;
    QString m_pendingOffer;
    QString m_unitId;
    std::function<bool()> m_settingsRead;
};
