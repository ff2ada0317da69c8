#pragma once

#include "outputteststate.h"
#include "platform/operationgate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ClockTimer;
class QWidget;
class TestDevicePage;
class ViewDisplayPage;
struct AppContext;

// The behaviour of the "Test a Device" tab: the output tests (forcing the
// analogue output, the relays and the auto-zero valve to test states and
// back to normal), the ADC bit-limit test and internal measurement, and the
// tab's "Zero Tx".
//
// Clicks only record what is wanted; the 100 ms tick of Timer2 sends the
// resulting commands in the fixed order "!T", "!R", "!M", "!Z", at most one
// of each kind and only when something changed, so every exchange of the tab
// runs from one place and none overlaps another. A tick that runs long
// delays the next one; ticks never nest.
//
// The main window calls the reset whenever the user leaves a tab other than
// the first one, so that no forced output survives a change of tab, and
// releases whatever is still forced before it closes its instrument port.
class OutputTests : public QObject
{
    Q_OBJECT
public:
    // page, viewPage: the "Test a Device" and "View Display" pages; window:
    // the main window (the zeroing window's parent); Timer2: its 100 ms
    // output-test timer.
    OutputTests(AppContext &context, TestDevicePage *page, ViewDisplayPage *viewPage,
                QWidget *window, ClockTimer &Timer2, QObject *parent = nullptr);

    // "Reset Outputs to normal conditions" (StopDACTest2): stops the output
    // tests and returns the instrument's outputs to normal.
    void StopDACTest2_Click();
    // The output-test buttons and level labels back to their neutral colours.
    void NormaliseOutputs();
    // The output-test state flags back to their idle values (at load and on
    // every change of tab).
    void ResetTestFlags();
    // Before the instrument port closes (window closing, another port
    // chosen): when an output level or a relay test may be in force, sends
    // "!T0" (where the instrument has the test functions), then "!R255"
    // (unless the instrument was lost on "!T0"), and puts the tab back to
    // idle. Does nothing when nothing is forced.
    void ReleaseOutputs();

    // Starts Timer2 unless it runs, and checks the test functions.
    void SetOutputTimer();
    // Stops Timer2 if it runs.
    void ResetOutputTimer();
    // One tick of Timer2.
    void Timer2_Timer();

    // The user's gestures.
    void Slider1_Change();
    void lblMinOP_Click();
    void lblMidOP_Click();
    void lblMaxOP_Click();
    void btnR1ON_Click();
    void btnR1OFF_Click();
    void btnR2ON_Click();
    void btnR2OFF_Click();
    void btnAzON_Click();
    void btnAzOFF_Click();
    // The ADC bit-limit test and its stop; the internal measurement's
    // START and STOP run them.
    void cmdTestZero_Click();
    void cmdTestStop_Click();
    void btnMeasStart_Click();
    void btnMeasStop_Click();
    // "Zero Tx" of this tab, served by the next tick.
    void ZeroTx2_Click();

    OutputTestState &state() { return m_state; }
    const OutputTestState &state() const { return m_state; }
    bool testZeroRequested() const { return TestZeroRequested; }
    const QString &measureReply() const { return MeasureReply; }
    bool resetBusy() const { return OutputResetBusy; }

private:
    void relayButton(int bit, bool on);
    void colourLevelLabels(int level);
    void colourRelayButtons();
    void colourCaptions();
    void captionsBlack();
    void restoreTestButtons();
    bool checkTestFunctions();
    bool deferredPastTick(std::function<void()> work);
    bool deferredPastReset(std::function<void()> work);
    void runAfterReset();
    bool releaseRelays();

    AppContext &m_ctx;
    QWidget *m_window;
    ClockTimer &m_timer;
    TestDevicePage *m_page = nullptr;
    ViewDisplayPage *m_viewPage = nullptr;
    OutputTestState m_state;
    bool TestZeroRequested = false;
    QString MeasureReply;
    bool OutputResetBusy = false;
    bool m_inTick = false;
    // "Zero Tx" of this tab: the tab's frame, the tab strip and the button
    // off from the click until the next tick has sent the zero.
    std::optional<OperationGate> m_zeroGate;
    // Work that must not run inside a tick's exchange (a reset, the start of
    // the ADC test), run as the tick ends.
    QList<std::function<void()>> m_afterTick;
    // "Reset Outputs to normal conditions" is talking to the instrument;
    // test gestures made meanwhile wait in m_afterReset and run as it ends.
    bool m_resetTalking = false;
    QList<std::function<void()>> m_afterReset;
    bool m_checking = false;
    // The last check found the test functions (for the release at closing).
    bool m_testFunctionsSeen = false;
};
