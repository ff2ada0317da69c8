#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
struct AppContext;

// The page of tab 5 of the main window, holding for now only the controls
// that the main window's own logic reaches. (Tabs 1 and 2 are the device
// tests' own, tab 4 is the CalibrationPage of src/calibration.)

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
    QPushButton *btnLinCorrect;

private:
    AppContext &m_ctx;
};
