#pragma once

#include "linearise/referencedevice.h"
#include "link/appcontext.h"
#include "verification/verificationrecord.h"
#include "verification/verificationrun.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class SerialLine;

// The "Verification" window: a graded as-found run of the instrument on the
// instrument port against a pressure reference (and, when chosen, a
// multimeter on the output) from the register of references, and its
// certificate.
//
// Layout and wiring only: "Start" hands the boxes to the setup txsetup-cli
// verify builds too (VerificationBench::choicesOf, runSetupOf) and drives a
// VerificationRun on the bench (VerificationBench::runOnBench, which reads
// the settings as the command does) through its callbacks, showing the target,
// the reference's and the instrument's readings, how the pressure settles,
// a bar over the points and the points as they are graded. "Skip point"
// and "Cancel" ask the run to skip or end; the record goes into the history
// whether it passed, failed or was aborted. "Certificate..." writes the
// certificate of a run that ended (PDF, JSON, their signatures with the key
// of TXSETUP_CERTIFICATE_KEY or Config/CertificateKey, and the label).
//
// While a run is on, the main window's tabs and port strip are off, so that
// nothing else goes on the instrument's line; closing the window then
// cancels the run and closes once it has ended. Enter starts a run (or
// presses the focused button), Escape cancels a run or closes the window.
class frmVerify : public QWidget
{
    Q_OBJECT
public:
    // What the window needs besides the main window's context.
    struct Bench
    {
        QString historyPath;
        SerialLine *reference = nullptr; // the reference port (not open)
        SerialLine *meter = nullptr;     // the meter port (open in calibration mode)
        // A simulated bench (txsetup --simulate): the reference answers as
        // the type chosen once its line is open, and the hand pump moves the
        // pressure source to each target (a reading of the reference in its
        // own unit). Empty on a real bench.
        std::function<void(Ref::Device)> simulatedReference;
        std::function<void(double referenceReading)> handPump;
        std::function<QDateTime()> wallClock; // empty: the computer's
        // Whether an operation of the main window has the instrument's line
        // now (a transfer, the live reading, the output tests): a run does
        // not start then, as its commands would go between that
        // operation's. Empty: never.
        std::function<bool()> lineTaken;
    };

    frmVerify(const AppContext &context, Bench bench, QWidget *parent = nullptr);
    ~frmVerify() override;

    // Fills the reference lists from the register (also when shown).
    void refreshReferences();

    void cmdStart_Click();
    void cmdSkip_Click();
    void cmdCancel_Click();
    void cmdCertificate_Click();

    bool running() const { return m_running; }
    // The last run's record (kept in the history); empty before one ended.
    const std::optional<Verification::Record> &lastRecord() const { return m_record; }

    // Setup.
    QSpinBox *spnPoints;
    QComboBox *cboDirection;
    QComboBox *cboToleranceKind;
    QLineEdit *txtTolerance;
    QLineEdit *txtToleranceUnit;
    QCheckBox *chkToleranceBelow;
    QLineEdit *txtToleranceBelow;
    QComboBox *cboDecision;
    QLineEdit *txtBand;
    QLineEdit *txtStable;
    QSpinBox *spnReadings;
    QComboBox *cboReference;
    QComboBox *cboReferencePort;
    QComboBox *cboReferenceType;
    QCheckBox *chkMeter;
    QComboBox *cboMeter;
    QComboBox *cboMeterPort;
    QComboBox *cboOutputRange;
    QLineEdit *txtTemperature;
    QLineEdit *txtHumidity;
    QLineEdit *txtCustomer;
    QLineEdit *txtSite;
    QLineEdit *txtTag;
    QPushButton *cmdStart;
    // The run.
    QLabel *lblTarget;
    QLabel *lblReference;
    QLabel *lblInstrument;
    QLabel *lblStability;
    QLabel *lblStatus;
    QProgressBar *pbaPoints;
    QTableWidget *tblPoints;
    QPushButton *cmdSkip;
    QPushButton *cmdCancel;
    QPushButton *cmdCertificate;
    QPushButton *cmdClose;
    QLabel *lblVerdict;
    // "Saved to <path>" once the certificate is written.
    QLabel *lblSaved;

    // The table's columns.
    enum Column {
        ColPoint,
        ColDirection,
        ColTarget,
        ColApplied,
        ColReading,
        ColError,
        ColOutput,
        ColOutputError,
        ColU,
        ColVerdict,
        ColumnCount
    };

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class RunGate;

    void buildSetup(QGroupBox *box);
    void buildRun(QGroupBox *box);
    // The setup the boxes give, or why they give none (in error).
    std::optional<Verification::RunSetup> setupFromBoxes(QString &error) const;
    void run();
    void showPoint(const Verification::PointResult &p, const Verification::RunSetup &s);
    void showSettling(Verification::VerificationCalls::Settling state, double steady, double hold);
    void showVerdict();
    void updateEnabled();
    QDateTime wallNow() const;

    AppContext m_ctx;
    Bench m_bench;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_closeAfterRun = false;
    int m_pointsDone = 0;
    Verification::VerificationRun *m_run = nullptr;
    std::optional<Verification::Record> m_record;
    bool m_recordKept = false; // in the history, with its number
    QString m_site;
};
