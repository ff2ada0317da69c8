#include "outputtests.h"

#include "dlgzeroing.h"
#include "link/appcontext.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "measurement.h"
#include "platform/clock.h"
#include "testcolours.h"
#include "testdevicepage.h"
#include "viewdisplaypage.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <utility>

using namespace TestColours;

OutputTests::OutputTests(AppContext &context, TestDevicePage *page, ViewDisplayPage *viewPage,
                         QWidget *window, ClockTimer &Timer2, QObject *parent)
    : QObject(parent), m_ctx(context), m_window(window), m_timer(Timer2), m_page(page),
      m_viewPage(viewPage)
{
    connect(&m_timer, &ClockTimer::timeout, this, &OutputTests::Timer2_Timer);
    if (!m_page)
        return;
    TestDevicePage *p = m_page;
    connect(p->Slider1, &QSlider::valueChanged, this, &OutputTests::Slider1_Change);
    connect(p->lblMinOP, &ClickableLabel::clicked, this, &OutputTests::lblMinOP_Click);
    connect(p->lblMidOP, &ClickableLabel::clicked, this, &OutputTests::lblMidOP_Click);
    connect(p->lblMaxOP, &ClickableLabel::clicked, this, &OutputTests::lblMaxOP_Click);
    connect(p->btnR1ON, &QPushButton::clicked, this, &OutputTests::btnR1ON_Click);
    connect(p->btnR1OFF, &QPushButton::clicked, this, &OutputTests::btnR1OFF_Click);
    connect(p->btnR2ON, &QPushButton::clicked, this, &OutputTests::btnR2ON_Click);
    connect(p->btnR2OFF, &QPushButton::clicked, this, &OutputTests::btnR2OFF_Click);
    connect(p->btnAzON, &QPushButton::clicked, this, &OutputTests::btnAzON_Click);
    connect(p->btnAzOFF, &QPushButton::clicked, this, &OutputTests::btnAzOFF_Click);
    connect(p->StopDACTest2, &QPushButton::clicked, this, &OutputTests::StopDACTest2_Click);
    connect(p->cmdTestZero, &QPushButton::clicked, this, &OutputTests::cmdTestZero_Click);
    connect(p->cmdTestStop, &QPushButton::clicked, this, &OutputTests::cmdTestStop_Click);
    connect(p->btnMeasStart, &QPushButton::clicked, this, &OutputTests::btnMeasStart_Click);
    connect(p->btnMeasStop, &QPushButton::clicked, this, &OutputTests::btnMeasStop_Click);
    connect(p->ZeroTx2, &QPushButton::clicked, this, &OutputTests::ZeroTx2_Click);
}

bool OutputTests::checkTestFunctions()
{
    m_testFunctionsSeen = m_ctx.instrument.CheckTestFunctions(m_ctx.prompts);
    return m_testFunctionsSeen;
}

void OutputTests::SetOutputTimer()
{
    if (m_timer.isActive())
        return;
    // A test gesture while the reset talks to the instrument: the timer and
    // its check start once the reset is done, so the check's "!I" never
    // lands in the middle of the reset's exchanges.
    if (deferredPastReset([this] { SetOutputTimer(); }))
        return;
    m_timer.start();
    // Ticks wait while the check's own exchange is on the wire.
    m_checking = true;
    m_state.TestFunctionsAvailable = checkTestFunctions();
    m_checking = false;
}

void OutputTests::ResetOutputTimer()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        m_state.TestFunctionsAvailable = false;
    }
    // A measurement asked of a stopped timer would never be served; its
    // loop must not wait for it.
    m_ctx.utils.MeasureRequested = false;
}

void OutputTests::NormaliseOutputs()
{
    if (!m_page)
        return;
    m_page->StopDACTest2->setEnabled(false);
    for (QPushButton *b : {m_page->btnR1ON, m_page->btnR1OFF, m_page->btnR2ON, m_page->btnR2OFF,
                           m_page->btnAzON, m_page->btnAzOFF})
        paintButton(b, std::nullopt);
    for (ClickableLabel *l : m_page->levelLabels())
        setTextColour(l, Black);
}

void OutputTests::ResetTestFlags()
{
    // A relay the instrument may still hold stays on record until a reset
    // has released it.
    const bool relaysForced = m_state.RelaysForced;
    const bool available = m_state.TestFunctionsAvailable && m_timer.isActive();
    m_state = OutputTestState{};
    m_state.RelaysForced = relaysForced;
    m_state.TestFunctionsAvailable = available;
    TestZeroRequested = false;
}

void OutputTests::colourLevelLabels(int level)
{
    if (!m_page)
        return;
    const auto labels = m_page->levelLabels();
    for (int i = 0; i < 3; ++i)
        setTextColour(labels.at(static_cast<size_t>(i)), i + 1 == level ? LevelGreen : Black);
}

void OutputTests::colourRelayButtons()
{
    const int mask = m_state.OutputMask;
    const auto pair = [mask](QPushButton *on, QPushButton *off, int bit) {
        const bool isOn = OutputTestState::isOn(mask, bit);
        paintButton(on, isOn ? std::optional<QColor>(LightGreen) : std::nullopt);
        paintButton(off, isOn ? std::nullopt : std::optional<QColor>(LightRed));
    };
    pair(m_page->btnR1ON, m_page->btnR1OFF, OutputTestState::Relay1Bit);
    pair(m_page->btnR2ON, m_page->btnR2OFF, OutputTestState::Relay2Bit);
    pair(m_page->btnAzON, m_page->btnAzOFF, OutputTestState::ValveBit);
}

void OutputTests::colourCaptions()
{
    setCaptionColour(m_page->fraOUTtest, m_state.OutputTestActive ? DarkGreen : Black);
    const QColor relays = m_state.RelayTestActive ? DarkGreen : Black;
    for (QGroupBox *f : {m_page->fraRL1test, m_page->fraRL2test, m_page->fraAZtest})
        setCaptionColour(f, relays);
}

void OutputTests::captionsBlack()
{
    if (!m_page)
        return;
    for (QGroupBox *f :
         {m_page->fraOUTtest, m_page->fraRL1test, m_page->fraRL2test, m_page->fraAZtest})
        setCaptionColour(f, Black);
}

void OutputTests::restoreTestButtons()
{
    if (m_viewPage)
        m_viewPage->showIdle();
    if (m_page)
        m_page->showIdle();
}

void OutputTests::Timer2_Timer()
{
    if (!m_page || m_inTick || m_checking || OutputResetBusy)
        return; // the next tick comes when this work is done
    m_inTick = true;
    Transport &transport = m_ctx.transport;
    OutputTestState &s = m_state;

    // 1.-2. The analogue output level.
    const int p = m_page->Slider1->value();
    if (s.TestFunctionsAvailable && s.OutputTestActive && p != s.LastTestLevel) {
        m_page->StopDACTest2->setEnabled(true);
        colourLevelLabels(p);
        if (transport.SendNRecieve(Commands::testLevelCommand(p)))
            s.LastTestLevel = p;
    }
    // 3.-6. The relays and the valve.
    s.applyRequests();
    if (s.RelayTestActive)
        colourRelayButtons();
    if (s.maskDue()) {
        transport.SendNRecieve(Commands::relayMaskCommand(s.OutputMask));
        s.ForceMaskSend = false;
    }
    s.LastMaskSent = s.OutputMask;
    // 7. The measurement of the ADC test.
    Utils &utils = m_ctx.utils;
    if (utils.MeasureRequested) {
        if (const std::optional<QString> reply =
                transport.replyTo(QLatin1String(Commands::Measurement)))
            MeasureReply = *reply;
        utils.MeasureRequested = false;
    }
    // 8. The zero of this tab.
    if (TestZeroRequested) {
        transport.SendCommandOnly(QLatin1String(Commands::Zero));
        if (dlgZeroing *z = dlgZeroing::of(m_window))
            z->finish();
        TestZeroRequested = false;
    }
    // 9.-10.
    colourCaptions();
    // Every tick gives the zero's controls and the tab strip back, as the
    // window always has, whatever turned them off.
    m_zeroGate.reset();
    m_page->ZeroTx2->setEnabled(true);
    if (m_ctx.TabStrip1)
        m_ctx.TabStrip1->setEnabled(true);
    m_page->Frame1_2->setEnabled(true);
    m_inTick = false;
    const QList<std::function<void()>> after = std::exchange(m_afterTick, {});
    for (const std::function<void()> &work : after)
        work();
}

bool OutputTests::deferredPastTick(std::function<void()> work)
{
    // A click handled while the tick waits for a reply would put its own
    // commands on the wire in the middle of that exchange: it runs as soon
    // as the tick is done instead.
    if (!m_inTick)
        return false;
    m_afterTick.append(std::move(work));
    return true;
}

bool OutputTests::deferredPastReset(std::function<void()> work)
{
    if (!m_resetTalking)
        return false;
    m_afterReset.append(std::move(work));
    return true;
}

void OutputTests::runAfterReset()
{
    const QList<std::function<void()>> after = std::exchange(m_afterReset, {});
    for (const std::function<void()> &work : after)
        work();
}

bool OutputTests::releaseRelays()
{
    OutputTestState &s = m_state;
    if (!s.RelaysForced)
        return true;
    const QString idle = Commands::relayMaskCommand(OutputTestState::IdleMask);
    if (!m_ctx.transport.SendNRecieve(idle))
        return false;
    s.RelaysForced = false;
    s.LastMaskSent = OutputTestState::IdleMask;
    return true;
}

void OutputTests::StopDACTest2_Click()
{
    if (deferredPastTick([this] { StopDACTest2_Click(); }))
        return;
    // Leaving tab 1 while its live reading is on the wire: the reset waits
    // for that exchange to end.
    if (m_viewPage && m_viewPage->runAfterExchange([this] { StopDACTest2_Click(); }))
        return;
    if (!OutputResetBusy) {
        OutputResetBusy = true;
        m_resetTalking = true;
        OutputTestState &s = m_state;
        Transport &transport = m_ctx.transport;
        s.OutputTestActive = false;
        ResetOutputTimer();
        cmdTestStop_Click();
        transport.WaitSeconds(0.3);
        const bool available = checkTestFunctions();
        const bool lost = transport.fFailRx;
        if (available) {
            NormaliseOutputs();
            s.ResetRLflags();
            transport.SendNRecieve(Commands::testLevelCommand(0));
        }
        // The relays and the valve are released here and now, not by a tick
        // that may never come; an instrument already lost is not asked again.
        if (!lost && !transport.fFailRx)
            releaseRelays();
        s.LastTestLevel = 0;
        captionsBlack();
        OutputResetBusy = false;
        m_resetTalking = false;
        s.ForceMaskSend = true;
        restoreTestButtons();
        runAfterReset();
        return;
    }
    restoreTestButtons();
}

void OutputTests::ReleaseOutputs()
{
    OutputTestState &s = m_state;
    if (!s.anythingForced() || OutputResetBusy)
        return;
    OutputResetBusy = true;
    const bool level = m_testFunctionsSeen; // the whole reset, level first
    s.OutputTestActive = false;
    ResetOutputTimer();
    if (m_page && m_page->cmdTestStop->isEnabled())
        cmdTestStop_Click();
    bool lost = false;
    if (level)
        lost = !m_ctx.transport.SendNRecieve(Commands::testLevelCommand(0));
    // The whole reset: the idle mask goes out after the level.
    s.RelaysForced = true;
    if (!lost)
        releaseRelays();
    NormaliseOutputs();
    s.ResetRLflags();
    s.LastTestLevel = 0;
    s.ForceMaskSend = true;
    captionsBlack();
    OutputResetBusy = false;
    restoreTestButtons();
}

void OutputTests::Slider1_Change()
{
    m_state.OutputTestActive = true;
    if (m_page->cmdTestStop->isEnabled())
        cmdTestStop_Click();
    colourLevelLabels(m_page->Slider1->value());
    m_page->StopDACTest2->setEnabled(true);
    m_page->btnMeasStart->setEnabled(true);
    m_page->btnMeasStop->setEnabled(false);
    SetOutputTimer();
}

void OutputTests::lblMinOP_Click()
{
    m_page->Slider1->setValue(1);
    SetOutputTimer();
}

void OutputTests::lblMidOP_Click()
{
    m_page->Slider1->setValue(2);
    SetOutputTimer();
}

void OutputTests::lblMaxOP_Click()
{
    m_page->Slider1->setValue(3);
    SetOutputTimer();
}

void OutputTests::relayButton(int bit, bool on)
{
    QPushButton *onButton = bit == OutputTestState::Relay1Bit   ? m_page->btnR1ON
                            : bit == OutputTestState::Relay2Bit ? m_page->btnR2ON
                                                                : m_page->btnAzON;
    QPushButton *offButton = bit == OutputTestState::Relay1Bit   ? m_page->btnR1OFF
                             : bit == OutputTestState::Relay2Bit ? m_page->btnR2OFF
                                                                 : m_page->btnAzOFF;
    paintButton(on ? onButton : offButton, on ? LightGreen : LightRed);
    paintButton(on ? offButton : onButton, std::nullopt);
    m_page->StopDACTest2->setEnabled(true);
    if (on)
        m_state.requestOn(bit);
    else
        m_state.requestOff(bit);
    m_state.RelaysForced = true;
    SetOutputTimer();
    m_state.RelayTestActive = true;
}

void OutputTests::btnR1ON_Click()
{
    relayButton(OutputTestState::Relay1Bit, true);
}
void OutputTests::btnR1OFF_Click()
{
    relayButton(OutputTestState::Relay1Bit, false);
}
void OutputTests::btnR2ON_Click()
{
    relayButton(OutputTestState::Relay2Bit, true);
}
void OutputTests::btnR2OFF_Click()
{
    relayButton(OutputTestState::Relay2Bit, false);
}
void OutputTests::btnAzON_Click()
{
    relayButton(OutputTestState::ValveBit, true);
}
void OutputTests::btnAzOFF_Click()
{
    relayButton(OutputTestState::ValveBit, false);
}

void OutputTests::cmdTestZero_Click()
{
    if (!m_page || deferredPastTick([this] { cmdTestZero_Click(); }))
        return;
    // Clicked while the outputs are being reset: the test (and its own
    // reset) starts once that reset is done. Run inside it, its loop would
    // wait for measurements that no tick serves while the reset is busy.
    if (deferredPastReset([this] { cmdTestZero_Click(); }))
        return;
    // Clicked while the outputs are released before the port closes: there
    // is nothing left to measure.
    if (OutputResetBusy)
        return;
    Utils &utils = m_ctx.utils;
    Transport &transport = m_ctx.transport;
    m_state.OutputTestActive = false;
    StopDACTest2_Click();
    m_page->cmdTestZero->setEnabled(false);
    m_page->cmdTestStop->setEnabled(true);
    utils.OperationRunning = true;
    SetOutputTimer();
    setCaptionColour(m_page->fraADCtest, DarkGreen);
    do {
        utils.MeasureRequested = true;
        if (!m_timer.isActive())
            m_timer.start();
        if (!m_ctx.clock.waitUntil([&utils] { return !utils.MeasureRequested; }, Clock::Forever)) {
            utils.MeasureRequested = false; // nothing can serve it any more
            break;
        }
        if (const auto rows = Measurement::roundResult(transport.Buffer, MeasureReply)) {
            for (int i = 0; i < 4; ++i) {
                const Measurement::Row &r = rows->at(static_cast<size_t>(i));
                m_page->setValueText(i, r.valueText);
                QLabel *verdict = m_page->verdictLabels().at(static_cast<size_t>(i));
                verdict->setText(Measurement::verdictText(r.verdict));
                setTextColour(verdict, Measurement::verdictColour(r.verdict));
            }
        }
    } while (utils.OperationRunning && !transport.fFailRx);
    for (int i = 0; i < 4; ++i)
        m_page->setValueText(i, QString());
    m_page->cmdTestZero->setEnabled(true);
    m_page->cmdTestStop->setEnabled(false);
    cmdTestStop_Click();
}

void OutputTests::cmdTestStop_Click()
{
    if (!m_page)
        return;
    m_ctx.utils.OperationRunning = false;
    for (int i = 0; i < 4; ++i) {
        m_page->setValueText(i, QString());
        m_page->verdictLabels().at(static_cast<size_t>(i))->clear();
    }
    setCaptionColour(m_page->fraADCtest, Black);
}

void OutputTests::btnMeasStart_Click()
{
    m_page->btnMeasStart->setEnabled(false);
    m_page->btnMeasStop->setEnabled(true);
    cmdTestZero_Click();
}

void OutputTests::btnMeasStop_Click()
{
    m_page->btnMeasStart->setEnabled(true);
    m_page->btnMeasStop->setEnabled(false);
    cmdTestStop_Click();
}

void OutputTests::ZeroTx2_Click()
{
    if (!m_page)
        return;
    // Until the tick has sent the zero.
    if (!m_zeroGate)
        m_zeroGate.emplace(OperationGate{m_page->Frame1_2, m_ctx.TabStrip1, m_page->ZeroTx2});
    m_state.OutputTestActive = false;
    if (dlgZeroing *z = dlgZeroing::of(m_window))
        z->showOver(m_window);
    TestZeroRequested = true;
    SetOutputTimer();
}
