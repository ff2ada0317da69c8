#pragma once

#include <QObject>

class QWidget;
struct AppContext;

// The output tests of the "Test a Device" tab: forcing the analogue output,
// the relays and the auto-zero valve to test states and back to normal.
//
// The main window owns one instance and calls its reset whenever the user
// leaves a tab other than the first one, so that no forced output survives a
// change of tab. The tests themselves are not built yet: today the reset and
// the other entry points do nothing.
class OutputTests : public QObject
{
    Q_OBJECT
public:
    // window: the main window, whose controls the tests find by name.
    OutputTests(AppContext &context, QWidget *window, QObject *parent = nullptr);

    // "Reset Outputs to normal conditions" (StopDACTest2): stops the output
    // tests and returns the instrument's outputs to normal.
    void StopDACTest2_Click();
    // The output-test buttons back to their neutral colours.
    void NormaliseOutputs();
    // The output-test state flags back to their idle values (at load and on
    // every change of tab).
    void ResetTestFlags();

private:
    [[maybe_unused]] AppContext &m_ctx;
    [[maybe_unused]] QWidget *m_window;
};
