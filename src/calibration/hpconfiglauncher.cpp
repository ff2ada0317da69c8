/*
 * Takes the user from a button click through the range window to the finished configuration run.
 * The click handler blocks in a clock wait until a choice is made, then hands the option and unit
 * ID to HighPressure::configure, with hooks that call back into this object. Success, failure and
 * cancelling all pass through the same closing steps, and only a completed run returns true.
 */
#include "hpconfiglauncher.h"

#include "frmhpset.h"
#include "hpconfig.h"

#include "link/appcontext.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/operationgate.h"
#include "platform/prompts.h"
#include "platform/queuedprogress.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

HPConfigLauncher::HPConfigLauncher(AppContext &context, QPushButton *btnLinCorrect,
                                   QCheckBox *chkDisableZlim, QObject *parent)
    : QObject(parent), m_ctx(context), m_button(btnLinCorrect), m_zeroLimit(chkDisableZlim)
{
}

// Defined here because destroying the unique_ptr needs the complete frmHPSet type, which the
// header only forward declares.
HPConfigLauncher::~HPConfigLauncher() = default;

bool HPConfigLauncher::btnLinCorrect_Click()
{
    bool done = false;
    QWidget *main = m_button->window();
    // 1.
    OperationGate gate{main};
    // The window is kept between clicks, so a later run reuses it and has to set the bar back to
    // 0.
    if (!m_window)
        m_window = std::make_unique<frmHPSet>(m_ctx.utils, main);
    frmHPSet *w = m_window.get();
    w->pbaHPconfig->setValue(0);
    w->show();
    w->raise();
    w->activateWindow();
    if (!m_ctx.clock.waitUntil([w] { return w->RangeSet; }, Clock::Forever))
        w->cmdCancel_Click(); // nothing can end the wait any more: as "Cancel"

    // 2. to 5.
    if (const std::optional<int> option = w->selectedOption()) {
        HighPressure::RunHooks hooks;
        hooks.readSettings = [this] { return readSettings(); };
        hooks.disableZeroLimit = [this] { return disableZeroLimit(); };
        // Between the exchanges: the bar follows once the next command is out.
        QueuedProgress bar(w->pbaHPconfig);
        // The hook holds a reference to bar, so configure has to finish before this block ends.
        hooks.stepDone = [&bar] { bar.stepLater(1); };
        done = HighPressure::configure(m_ctx.transport, m_ctx.instrument, *option,
                                       w->txtUIDentry->text(), hooks);
        bar.flush();
        if (!done) {
            Prompts::Message warning;
            warning.text = HighPressure::ProblemText;
            warning.icon = Prompts::Icon::Warning;
            m_ctx.prompts.message(warning);
        }
    }

    // 6.
    w->setRunning(false);
    // The main window is given back before this one hides, so that it can take the focus again.
    gate.release();
    w->hide();
    w->fraHPprogress->hide();
    return done;
}

bool HPConfigLauncher::readSettings()
{
    // With no reader set the step fails and the run stops there, unlike an unset hook in
    // configure, which passes.
    return m_settingsRead ? m_settingsRead() : false;
}

bool HPConfigLauncher::disableZeroLimit()
{
    // The box's own handler clears the zero-limit bit and stores the user
    // settings; a box already checked sends nothing.
    if (!m_zeroLimit->isChecked())
        m_zeroLimit->setChecked(true);
    return !m_ctx.transport.fFailRx && !m_ctx.transport.lastReplyRefused();
}
