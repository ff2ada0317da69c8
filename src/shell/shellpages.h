#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;
class FineTuningFrame;
struct AppContext;

// The pages of the tabs 1, 2, 4 and 5 of the main window, holding for now
// only the controls that the main window's own logic reaches. The device
// tests and the calibration functions fill them in later.

// Tab 1, "View Display".
class ViewDisplayPage : public QWidget
{
    Q_OBJECT
public:
    explicit ViewDisplayPage(AppContext &context, QWidget *parent = nullptr);

private:
    [[maybe_unused]] AppContext &m_ctx;
};

// Tab 2, "Test a Device": in normal mode the frame "Internal Measurement"
// covers the "ADC bit limit test" that calibration mode uncovers.
class TestDevicePage : public QWidget
{
    Q_OBJECT
public:
    explicit TestDevicePage(AppContext &context, QWidget *parent = nullptr);

    QGroupBox *fraADCtest;
    QGroupBox *fraInternalMeas;

private:
    [[maybe_unused]] AppContext &m_ctx;
};

// Tab 4, "Calibration".
class CalibrationPage : public QWidget
{
    Q_OBJECT
public:
    explicit CalibrationPage(AppContext &context, QWidget *parent = nullptr);

private:
    [[maybe_unused]] AppContext &m_ctx;
};

// Tab 5, "Final Settings" (calibration mode only): the option check boxes
// that the tab change fills from the instrument, and the way to the
// re-linearising tool.
class FinalSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit FinalSettingsPage(AppContext &context, QWidget *parent = nullptr);

    // The user changed an option box. Nothing is written while the tab
    // change is filling the boxes (LoadingOptionFlags).
    void chkAZOption_Click();
    void chkDisableZlim_Click();

    QCheckBox *chkAZOption;
    QCheckBox *chkDisableZlim;
    FineTuningFrame *CalFrame;  // "Fine tuning": gain tweak and "Correct Linearity"
    QPushButton *btnLinCorrect; // CalFrame's

private:
    AppContext &m_ctx;
};
