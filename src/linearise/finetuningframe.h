#pragma once

#include "frmlinearise.h"

#include <QGroupBox>

#include <functional>

class QLineEdit;
class QPushButton;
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
// The same button reads "Config.H.P.Ranging" while a high-pressure
// instrument waits for its ranging (setRangingNeeded()); its click then runs
// what setHighPressureRanging() gave, and a ranging that went through turns
// it back into "Correct Linearity".
class FineTuningFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit FineTuningFrame(AppContext &context, QWidget *parent = nullptr);

    // "TWEAK GAIN".
    void btnTweak_Click();
    // The re-linearising tool, or the high-pressure ranging while it is needed.
    void btnLinCorrect_Click();

    // A high-pressure instrument whose ranges are not configured yet (the
    // settings read found one), or not (its ranging went through).
    void setRangingNeeded(bool needed);
    bool rangingNeeded() const { return m_rangingNeeded; }
    // What the button runs while the ranging is needed; true when the
    // instrument was ranged.
    void setHighPressureRanging(std::function<bool()> run) { m_ranging = std::move(run); }
    // What the tool uses of the main window (its mainWindow is this frame's
    // window); the tool is made with these each time it opens.
    void setToolLinks(frmLinearise::Links links) { m_toolLinks = std::move(links); }
    const frmLinearise::Links &toolLinks() const { return m_toolLinks; }
    // The tool while it is open (nullptr otherwise).
    frmLinearise *tool() const { return m_tool; }

    // The Final Settings page needs these two: "TWEAK GAIN" is off while
    // the automatic output calibration runs, and the high-pressure ranging
    // finds the main window it disables through the button.
    QPushButton *btnTweak = nullptr;
    QPushButton *btnLinCorrect = nullptr;

signals:
    // The tool was opened (and is shown); before the main window waits on it.
    void toolOpened(frmLinearise *tool);

private:
    QLineEdit *PosGainAdj = nullptr;
    QLineEdit *NegGainAdj = nullptr;
    AppContext &m_ctx;
    bool m_rangingNeeded = false;
    std::function<bool()> m_ranging;
    frmLinearise::Links m_toolLinks;
    frmLinearise *m_tool = nullptr;
};
