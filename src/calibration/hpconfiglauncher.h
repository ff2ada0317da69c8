#pragma once

#include <QObject>

#include <memory>

class QCheckBox;
class QPushButton;
class frmHPSet;
struct AppContext;

// The high-pressure range configuration behind btnLinCorrect of the "Final
// Settings" tab: while the button reads anything but "Correct Linearity"
// (the settings read sets "Config.H.P.Ranging" for an unconfigured
// high-pressure instrument) a click opens frmHPSet with the main window
// disabled, waits for the user's choice and runs the eleven steps, then
// gives the main window back. A successful run turns the caption back into
// "Correct Linearity"; any failure leaves it so that the run can be
// repeated, after the warning "There was a problem communicating to the 740
// Series device. ".
class HPConfigLauncher : public QObject
{
    Q_OBJECT
public:
    HPConfigLauncher(AppContext &context, QPushButton *btnLinCorrect, QCheckBox *chkDisableZlim,
                     QObject *parent);
    ~HPConfigLauncher() override;

    void btnLinCorrect_Click();
    frmHPSet *window() const { return m_window.get(); }

private:
    bool readSettings();
    bool disableZeroLimit();

    AppContext &m_ctx;
    QPushButton *m_button;
    QCheckBox *m_zeroLimit;
    std::unique_ptr<frmHPSet> m_window; // made on first use
};
