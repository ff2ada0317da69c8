#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class frmHPSet;
struct AppContext;

// The high-pressure range configuration behind btnLinCorrect of the "Final
// Settings" tab: while the "Fine tuning" frame says the ranging is needed
// (the settings read found an unconfigured high-pressure instrument; the
// button reads "Config.H.P.Ranging") its click runs btnLinCorrect_Click():
// frmHPSet opens with the main window disabled, waits for the user's choice
// and runs the eleven steps, then gives the main window back. It is true
// when the run went through (the frame then turns the caption back into
// "Correct Linearity"); any failure leaves the caption so that the run can
// be repeated, after the warning "There was a problem communicating to the
// 740 Series device. ".
class HPConfigLauncher : public QObject
{
    Q_OBJECT
public:
    HPConfigLauncher(AppContext &context, QPushButton *btnLinCorrect, QCheckBox *chkDisableZlim,
                     QObject *parent);
    ~HPConfigLauncher() override;

    bool btnLinCorrect_Click();
    // The read of the first tab's settings that the configuration runs
    // first (step 2): true when it worked.
    void setSettingsRead(std::function<bool()> read) { m_settingsRead = std::move(read); }
    frmHPSet *window() const { return m_window.get(); }

private:
    bool readSettings();
    bool disableZeroLimit();

    AppContext &m_ctx;
    QPushButton *m_button;
    QCheckBox *m_zeroLimit;
    std::unique_ptr<frmHPSet> m_window; // made on first use
    std::function<bool()> m_settingsRead;
};
