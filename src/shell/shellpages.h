#pragma once

#include <QWidget>

class QGroupBox;
struct AppContext;

// The pages of the tabs 1, 2 and 4 of the main window, holding for now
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
