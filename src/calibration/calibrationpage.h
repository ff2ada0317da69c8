#pragma once

#include "calibration/gainlevels.h"
#include "platform/queuedprogress.h"

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TextBox;
class UpDown;
struct AppContext;

// Tab 4, "Calibration": the hand trim of the gain and of the output's
// minimum and maximum levels, and the output test levels to measure them.
//
// The page holds the controls and wires them to GainLevels (the limits,
// the texts and the exchanges). It moves the report bar the main window
// gives it (the "Load and Save" tab's ProgressBar4) along with its read,
// for the setup report. The labels and
// frames known only by their captions are named lblGain "Gain  factor
// %", lblOpMin "Min. O/P level", lblOpMax "Max. O/P level", fraWarning,
// fraGainAdjust "Gain Adjust", fraOutputAdjust "Output Adjust" and
// fraOutputTest "Output Test".
//
// Beyond the tab's own gates, "Write to Tx" and the output test buttons
// also turn the tab control off while they talk to the instrument, so that
// no second exchange (another button, a change of tab) can start in the
// middle of theirs. The boxes are editable only after a read that brought
// all three values: values never read from the instrument are not written
// into its calibration.
//
// Other operations change the calibration too (the automatic output
// calibration, the range pot set-up, "TWEAK GAIN", the high-pressure
// configuration, a load with calibration data, the re-linearising tool).
// The page learns it at the transport's one place where commands go out:
// once a store "!SC" or a write into parameters 26 to 62 has gone out that
// is not the page's own "Write to Tx", the boxes no longer hold the
// instrument's values. They are blanked and locked, and "Write to Tx" stays
// off, until a read brings all three values again; so an old value can
// never be written back over the new calibration. A box that loses the
// focus with its value unchanged arms nothing either.
class CalibrationPage : public QWidget
{
    Q_OBJECT
public:
    explicit CalibrationPage(AppContext &context, QWidget *parent = nullptr);

    // "Read from Tx"; true when all three values were read.
    bool UpFromTxr2_Click();
    // "Write to Tx": write, store, read back.
    void UpToTxr2_Click();
    // The boxes losing the focus.
    void Gain_LostFocus();
    void OpMin_LostFocus();
    void OpMax_LostFocus();
    // The arrows (delta +1 up, -1 down).
    void UpDown6_Click(int delta);
    void UpDown7_Click(int delta);
    void UpDown8_Click(int delta);
    // The output test buttons.
    void DACMinimum_Click();
    void DACMid_Click();
    void DACMaximum_Click();
    void StopDACTest_Click();

    const GainLevels::Values &values() const { return m_values; }

    // What the main window asks of the page.
    // At load: the boxes and arrows off at their defaults, "Write to Tx" off.
    void BlankAtStartUp();
    // After the instrument was lost on the "Final Settings" tab: "Read from
    // Tx" usable, the bar at its start, no caption.
    void ResetAfterLostInstrument();
    // The "Load and Save" tab's bar, which the read moves along with its own
    // (the setup report reads the levels too).
    void setReportBar(QProgressBar *bar);

    QLabel *Label21;
    QLabel *Label3;
    QLabel *lblGain;
    TextBox *Gain;
    UpDown *UpDown6;
    QLabel *lblOpMin;
    TextBox *OpMin;
    UpDown *UpDown7;
    QLabel *lblOpMax;
    TextBox *OpMax;
    UpDown *UpDown8;
    QPushButton *UpFromTxr2;
    QPushButton *UpToTxr2;
    QGroupBox *Frame12;
    QProgressBar *ProgressBar3;
    QPushButton *DACMinimum;
    QPushButton *DACMid;
    QPushButton *DACMaximum;
    QPushButton *StopDACTest;

private:
    QGroupBox *Frame1_4; // the page's frame, for the layout only

    void buildControls();
    void connectHandlers();
    TextBox *boxOf(GainLevels::Field field) const;
    UpDown *arrowsOf(GainLevels::Field field) const;
    void lostFocus(GainLevels::Field field);
    void arrowClick(GainLevels::Field field, int delta);
    void outputTest(int level);
    void setEditable(bool on);
    void Transport_ExchangeFinished(const QString &command);
    // The instrument's calibration was changed by another operation: the
    // boxes are blanked and locked until the next complete read.
    void calibrationChangedElsewhere();

    AppContext &m_ctx;
    GainLevels::Exchange m_exchange;
    GainLevels::Values m_values;
    // ProgressBar3 and the first tab's ProgressBar4 move once the next
    // command is out (send first, repaint after).
    QueuedProgress m_bar3;
    QueuedProgress m_bar4;
    QPointer<QProgressBar> m_reportBar;
    // The page's own write and store are going out.
    bool m_writing = false;
    // Another operation changed the calibration since the last complete
    // read.
    bool m_stale = false;
};
