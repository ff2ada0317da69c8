#pragma once

#include <QGroupBox>

#include <functional>

class QLineEdit;
class QPushButton;
class frmLinearise;
struct AppContext;

// The frame "Fine tuning" (CalFrame) of the "Final Settings" tab: the gain
// tweak from the errors measured at the two full scales, and the way into
// the re-linearising tool ("Correct Linearity"), which disables the main
// window until the tool is closed.
//
// A tweak that went through empties the two error boxes (the errors are out
// of the gain now; a second click would take them out again) and tells the
// gain before and after it. A refused write or store is told instead.
//
// The same button reads "Config.H.P.Ranging" for a high-pressure instrument
// not yet ranged; its click then runs what setOtherCaptionAction() gave.
class FineTuningFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit FineTuningFrame(AppContext &context, QWidget *parent = nullptr);

    // "TWEAK GAIN".
    void btnTweak_Click();
    // By its caption: the re-linearising tool, or the other action.
    void btnLinCorrect_Click();

    // What the button does while its caption is not "Correct Linearity".
    void setOtherCaptionAction(std::function<void()> action) { m_otherAction = std::move(action); }
    // What the tool's "ZERO Tx" runs (the instrument's "!Z" unless set).
    void setZeroAction(std::function<void()> zero) { m_zeroAction = std::move(zero); }
    // The tool while it is open (nullptr otherwise).
    frmLinearise *tool() const { return m_tool; }

    QPushButton *btnTweak;
    QLineEdit *PosGainAdj;
    QLineEdit *NegGainAdj;
    QPushButton *btnLinCorrect;

signals:
    // The tool was opened (and is shown); before the main window waits on it.
    void toolOpened(frmLinearise *tool);

private:
    AppContext &m_ctx;
    std::function<void()> m_otherAction;
    std::function<void()> m_zeroAction;
    frmLinearise *m_tool = nullptr;
};
