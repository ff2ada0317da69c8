/*
 * Lets the user choose an instrument's supply, output range and options, and runs the automatic
 * output calibration and the range pot set-up. The choices build on each other: a supply fills the
 * range list, a range fills m_record and enables one of the two calibration buttons, and the run
 * works on m_record. m_calibration and m_pot do the runs and reach the widgets through sets of
 * lambdas built here. The enabled state of SupplyType is shared with them as a signal: once it is
 * enabled, readings are no longer wanted. Kept settings of an identified unit are offered only
 * when the port selection is enabled again.
 */
#include "finalsettingspage.h"

#include "hpconfiglauncher.h"
#include "linearise/finetuningframe.h"
#include "linearise/frmlinearise.h"
#include "link/appcontext.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "meterlink.h"
#include "optionbits.h"
#include "platform/clock.h"
#include "platform/datafolders.h"
#include "platform/operationgate.h"
#include "platform/reservedspace.h"
#include "platform/settingsstore.h"
#include "potindicator.h"
#include "settings/settingsmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// These captions also carry state: SetPotsButton_Click compares the button's text with kSetPots to
// tell a start from an abort. Set the text through the constants only.
const QString kSetPots = QStringLiteral("Set Range Pot VR3");
const QString kAbortPots = QStringLiteral("ABORT Pot Setup");
const QColor kDarkRed(128, 0, 0);
const QColor kDarkGreen(0, 128, 0);

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Colours the WindowText role, the one a QLabel normally draws its text with, and leaves the rest
// of the palette as it was.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

void setFontOf(QWidget *w, int points, bool bold)
{
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(bold);
    w->setFont(f);
}

// Follows the user's locale: 4 becomes "4.00", or "4,00" where the comma is the decimal sign.
QString twoDecimals(double value)
{
    return QLocale().toString(value, 'f', 2);
}

} // namespace

// calibrationControls() and potControls() run here before any widget exists. That works because
// they only store lambdas that capture this; the widgets are looked up when a lambda is called.
// m_meter and m_service are handed to m_calibration and m_pot and so have to be initialised ahead
// of them, which the order of declaration in the class decides.
FinalSettingsPage::FinalSettingsPage(AppContext &context, ClockTimer &timer5, SettingsModel &model,
                                     QWidget *parent)
    : QWidget(parent), m_ctx(context), m_model(model),
      m_meter(new MeterLink(context.clock, context.MSComm2, timer5, context.prompts, context.utils,
                            this)),
      m_service(context.transport, context.instrument, context.prompts, context.utils),
      m_calibration(context.transport, context.instrument, *m_meter, m_service, context.utils,
                    calibrationControls()),
      m_pot(context.transport, context.instrument, *m_meter, m_service, potControls())
{
    setObjectName(QStringLiteral("FinalSettingsPage"));
    // Set before unitIdentified is connected below, because its handler looks into this store.
    m_service.store().setFolder(OutputService::folderFrom(
        m_ctx.settings, programDataFolder() + QStringLiteral("/output-backups")));
    buildControls();
    resetCalibrationArea();
    // While the button reads "Config.H.P.Ranging" it runs the high-pressure
    // configuration.
    auto *ranging = new HPConfigLauncher(m_ctx, btnLinCorrect, chkDisableZlim, this);
    // m_settingsRead is looked up at the time of the call, so the main window may set it after
    // construction. Until then the answer is false.
    ranging->setSettingsRead([this] { return m_settingsRead ? m_settingsRead() : false; });
    CalFrame->setHighPressureRanging([ranging] { return ranging->btnLinCorrect_Click(); });
    connect(&m_ctx.instrument, &Instrument::unitIdentified, this,
            &FinalSettingsPage::Instrument_UnitIdentified);
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->installEventFilter(this);
    // A page without a parent is its own window and is not watched. The window is looked up only
    // here, so the page has to be inside the main window by now for its closing to be noticed.
    if (window() != this)
        window()->installEventFilter(this);
}

// The filter goes while the members still exist, since eventFilter reads them.
FinalSettingsPage::~FinalSettingsPage()
{
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->removeEventFilter(this);
}

void FinalSettingsPage::buildControls()
{
    // Instrument Settings.
    fraInstrumentSettings = new QGroupBox(QStringLiteral("Instrument Settings"), this);
    fraInstrumentSettings->setObjectName(QStringLiteral("fraInstrumentSettings"));
    InstrSupply = makeLabel(fraInstrumentSettings, "InstrSupply",
                            QStringLiteral("Select Instrument Supply Option"));
    SupplyType = new QComboBox(fraInstrumentSettings);
    SupplyType->setObjectName(QStringLiteral("SupplyType"));
    SupplyType->addItems(OutputConfig::supplyEntries());
    // Filling an empty combo box selects its first entry; -1 takes that back, so that the user has
    // to choose a supply.
    SupplyType->setCurrentIndex(-1);
    SqRootOption =
        new QRadioButton(QStringLiteral("Enable Square Root Option"), fraInstrumentSettings);
    SqRootOption->setObjectName(QStringLiteral("SqRootOption"));
    SqRootOptionX =
        new QRadioButton(QStringLiteral("Disable Square Root Option"), fraInstrumentSettings);
    SqRootOptionX->setObjectName(QStringLiteral("SqRootOptionX"));
    // The controls open up in order: a supply enables the two square root buttons, and a click on
    // one of those enables the range list.
    SqRootOption->setEnabled(false);
    SqRootOptionX->setEnabled(false);
    InstrRange = makeLabel(fraInstrumentSettings, "InstrRange",
                           QStringLiteral("Select Instrument Output Range"));
    InstrRange->setEnabled(false);
    OutputRange = new QComboBox(fraInstrumentSettings);
    OutputRange->setObjectName(QStringLiteral("OutputRange"));
    OutputRange->setEnabled(false);
    chkAZOption = new QCheckBox(QStringLiteral("Auto Zero Option Fitted"), fraInstrumentSettings);
    chkAZOption->setObjectName(QStringLiteral("chkAZOption"));
    chkDisableZlim =
        new QCheckBox(QStringLiteral("Disable Zero Limit Check"), fraInstrumentSettings);
    chkDisableZlim->setObjectName(QStringLiteral("chkDisableZlim"));
    // "Fine tuning": the gain tweak and the button to the re-linearising
    // tool (btnLinCorrect is the frame's).
    CalFrame = new FineTuningFrame(m_ctx, fraInstrumentSettings);
    btnLinCorrect = CalFrame->btnLinCorrect;
    // The tool's table writes are recorded as this tab's operations are.
    connect(CalFrame, &FineTuningFrame::toolOpened, this, [this](frmLinearise *tool) {
        connect(tool, &frmLinearise::tableWriteStarted, this,
                &FinalSettingsPage::outputCalibrationStarted);
        connect(tool, &frmLinearise::tableWriteFinished, this,
                &FinalSettingsPage::outputCalibrationFinished);
    });

    auto *settings = new QVBoxLayout(fraInstrumentSettings);
    settings->addWidget(InstrSupply);
    settings->addWidget(SupplyType);
    settings->addWidget(SqRootOption);
    settings->addWidget(SqRootOptionX);
    settings->addWidget(InstrRange);
    settings->addWidget(OutputRange);
    settings->addWidget(chkAZOption);
    settings->addWidget(chkDisableZlim);
    settings->addWidget(CalFrame);
    settings->addStretch();

    // Calibrate Instrument Output.
    fraCalibrate = new QGroupBox(QStringLiteral("Calibrate Instrument Output"), this);
    fraCalibrate->setObjectName(QStringLiteral("fraCalibrate"));
    SetPotsButton = makeButton(fraCalibrate, "SetPotsButton", kSetPots);
    SetDacButton = makeButton(fraCalibrate, "SetDacButton", QStringLiteral("Auto Set DAC Output"));
    AbortDacSetup = makeButton(fraCalibrate, "AbortDacSetup", QStringLiteral("Abort DAC Setup"));
    AbortDacSetup->hide();
    ProgressCaption =
        new QGroupBox(QStringLiteral("Auto Output Calibration Progress"), fraCalibrate);
    ProgressCaption->setObjectName(QStringLiteral("ProgressCaption"));
    AutoStatus = makeLabel(ProgressCaption, "AutoStatus", QString());
    AutoStatus->setAlignment(Qt::AlignCenter);
    AutoStatus->setFrameShape(QFrame::Box);
    AutoStatus->setMinimumHeight(36);
    ProgressBar1 = new QProgressBar(ProgressCaption);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    // Has to come before resetCalibrationArea, which already moves the bar through m_bar1.
    m_bar1.setBar(ProgressBar1);
    auto *progress = new QVBoxLayout(ProgressCaption);
    progress->addWidget(AutoStatus);
    progress->addWidget(ProgressBar1);

    PotMessage = makeLabel(fraCalibrate, "PotMessage", QString());
    PotMessage->setAlignment(Qt::AlignCenter);
    setFontOf(PotMessage, PotMessage->font().pointSize(), true);
    Picture1 = new PotIndicator(fraCalibrate);
    LoUnits = makeLabel(fraCalibrate, "LoUnits", QString());
    HiUnits = makeLabel(fraCalibrate, "HiUnits", QString());
    MeterLo = makeLabel(fraCalibrate, "MeterLo", QString());
    MeterHi = makeLabel(fraCalibrate, "MeterHi", QString());
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi})
        l->setAlignment(Qt::AlignCenter);
    lblPotReading = makeLabel(fraCalibrate, "lblPotReading", QString());
    lblPotReading->setAlignment(Qt::AlignCenter);
    // The captions come and go, at their largest font: what lies beneath
    // them keeps its place.
    reserveCaptionSpace(*AutoStatus, 1, 20, true);
    reserveCaptionSpace(*PotMessage, 1, 0, true);
    reserveCaptionSpace(*lblPotReading);
    keepTitleSpace(*ProgressCaption);

    auto *cal = new QGridLayout(fraCalibrate);
    cal->addWidget(SetPotsButton, 0, 0);
    cal->addWidget(SetDacButton, 0, 1);
    // Shares its cell with SetDacButton. SetDacButton_Click and finishDacRun swap the two, so one
    // of them shows at a time.
    cal->addWidget(AbortDacSetup, 0, 1);
    cal->addWidget(ProgressCaption, 1, 0, 1, 2);
    cal->addWidget(PotMessage, 2, 0, 1, 2);
    cal->addWidget(Picture1, 3, 0, 1, 2, Qt::AlignHCenter);
    cal->addWidget(LoUnits, 4, 0);
    cal->addWidget(HiUnits, 4, 1);
    cal->addWidget(MeterLo, 5, 0);
    cal->addWidget(MeterHi, 5, 1);
    cal->addWidget(lblPotReading, 6, 0, 1, 2);
    cal->setRowStretch(7, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(fraInstrumentSettings);
    layout->addWidget(fraCalibrate, 1);

    // activated: the user's choice (a selection the program clears or makes
    // itself is no click).
    connect(SupplyType, &QComboBox::activated, this, &FinalSettingsPage::SupplyType_Click);
    connect(OutputRange, &QComboBox::activated, this, &FinalSettingsPage::OutputRange_Click);
    // Both buttons use one handler, which does not ask which was clicked. The calibration reads
    // the choice itself through its squareRoot callback.
    connect(SqRootOption, &QRadioButton::clicked, this, &FinalSettingsPage::SqRootOption_Click);
    connect(SqRootOptionX, &QRadioButton::clicked, this, &FinalSettingsPage::SqRootOption_Click);
    // A box changes also when the program sets it (as the tab change does),
    // so the handlers run on every change and check LoadingOptionFlags.
    connect(chkAZOption, &QCheckBox::toggled, this, &FinalSettingsPage::chkAZOption_Click);
    connect(chkDisableZlim, &QCheckBox::toggled, this, &FinalSettingsPage::chkDisableZlim_Click);
    connect(SetDacButton, &QPushButton::clicked, this, &FinalSettingsPage::SetDacButton_Click);
    connect(AbortDacSetup, &QPushButton::clicked, this, &FinalSettingsPage::AbortDacSetup_Click);
    connect(SetPotsButton, &QPushButton::clicked, this, &FinalSettingsPage::SetPotsButton_Click);
}

std::optional<OutputConfig::Supply> FinalSettingsPage::supply() const
{
    return OutputConfig::supplyAt(SupplyType->currentIndex());
}

void FinalSettingsPage::setStatus(const QString &text)
{
    AutoStatus->setText(text);
}

// An auto-exclusive radio button that is checked cannot simply be unchecked, so the exclusivity is
// lifted for the moment. setChecked does not emit clicked, so SqRootOption_Click does not run.
void FinalSettingsPage::clearSquareRootOptions()
{
    for (QRadioButton *b : {SqRootOption, SqRootOptionX}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// Brings the calibration side back to its blank state, at construction and whenever a supply is
// chosen. Both calibration buttons go off, so a run needs a newly chosen range.
void FinalSettingsPage::resetCalibrationArea()
{
    AutoStatus->hide();
    // Undoes the large bold font, and the next line the red or green, that finishDacRun leaves on
    // the result.
    setFontOf(AutoStatus, 12, false);
    setTextColour(AutoStatus, palette().color(QPalette::ButtonText));
    AutoStatus->clear();
    PotMessage->clear();
    PotMessage->hide();
    setTextColour(PotMessage, palette().color(QPalette::ButtonText));
    m_bar1.setValueNow(0);
    ProgressBar1->setEnabled(false);
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi}) {
        l->clear();
        l->hide();
    }
    lblPotReading->clear();
    SetPotsButton->setEnabled(false);
    SetDacButton->setEnabled(false);
    Picture1->resetColours();
}

// ---------------------------------------------------------------------------
// Output configuration

void FinalSettingsPage::SupplyType_Click()
{
    const std::optional<OutputConfig::Supply> s = supply();
    if (!s)
        return; // the selection was cleared by the program
    // A range belongs to the supply it was chosen under, so the list is locked again until the
    // square root option has been clicked anew.
    OutputRange->setEnabled(false);
    clearSquareRootOptions();
    SqRootOption->setEnabled(true);
    SqRootOptionX->setEnabled(true);
    resetCalibrationArea();

    // The model follows only when switchAutoZeroOff reports true; otherwise it keeps its earlier
    // setting.
    if (OptionBits::switchAutoZeroOff(m_ctx.transport))
        m_model.AutoZeroSetting = QStringLiteral("0");

    // Only the unit word is renewed here. The rest of m_record may still come from an earlier
    // choice, which is harmless as long as both calibration buttons stay off until
    // OutputRange_Click replaces the whole record.
    m_record.OutputUnitWord = OutputConfig::unitWord(*s);
    OutputRange->clear();
    OutputRange->addItems(OutputConfig::rangeEntries(*s));
    // As with the supply list, this undoes the automatic selection of the first entry.
    OutputRange->setCurrentIndex(-1);
}

void FinalSettingsPage::SqRootOption_Click()
{
    OutputRange->setEnabled(true);
    InstrRange->setEnabled(true);
    // For a two-wire supply the first range is chosen on the user's behalf. setCurrentIndex does
    // not emit activated, so the handler has to be called directly.
    if (supply() == OutputConfig::Supply::TwoWire && OutputRange->count() > 0) {
        OutputRange->setCurrentIndex(0);
        OutputRange_Click();
    }
}

void FinalSettingsPage::OutputRange_Click()
{
    const std::optional<OutputConfig::Supply> s = supply();
    if (!s || OutputRange->currentIndex() < 0)
        return;
    const std::optional<OutputConfig::Record> r =
        OutputConfig::record(*s, OutputRange->currentIndex());
    if (!r)
        return;
    // Replaced as a whole and only after all checks have passed, so a choice without a record
    // leaves both the record and the buttons unchanged.
    m_record = *r;
    SetPotsButton->setText(kSetPots);
    // A supply with a range pot starts with the pot set-up, whose pass enables SetDacButton. Other
    // supplies go straight to the automatic calibration.
    const bool pot = OutputConfig::hasRangePot(*s);
    SetPotsButton->setEnabled(pot);
    SetDacButton->setEnabled(!pot);
    LoUnits->setText(m_record.OutputUnitWord + QStringLiteral(" LO"));
    HiUnits->setText(m_record.OutputUnitWord + QStringLiteral(" HI"));
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi}) {
        l->setEnabled(true);
        l->show();
    }
}

// Three cases: a change by the user is written to the instrument; one made while
// LoadingOptionFlags is set is not written but still updates the interval; one made with an
// operation running as well is ignored.
void FinalSettingsPage::chkAZOption_Click()
{
    Utils &utils = m_ctx.utils;
    // The settings read sets the box too (LoadingOptionFlags while an
    // operation runs); it has read the interval and fills its controls
    // itself.
    if (utils.LoadingOptionFlags && utils.OperationRunning)
        return;
    if (!chkAZOption->isChecked()) {
        if (!utils.LoadingOptionFlags)
            OptionBits::writeAutoZeroFitted(m_ctx.instrument, false);
        emit autoZeroIntervalOff();
        return;
    }
    if (!utils.LoadingOptionFlags)
        OptionBits::writeAutoZeroFitted(m_ctx.instrument, true);
    const double interval = OptionBits::checkedAutoZeroInterval(m_ctx.transport);
    m_model.AutoZeroSetting = Commands::plainNumber(interval);
    // AutoZeroSetting is kept either way, but the interval controls and AutoZeroFitted follow only
    // while the port selection is enabled.
    if (m_ctx.fraPortSelection && m_ctx.fraPortSelection->isEnabled()) {
        emit autoZeroIntervalOn(interval);
        m_model.AutoZeroFitted = true;
    }
}

void FinalSettingsPage::chkDisableZlim_Click()
{
    // Unlike the auto zero box, this one has nothing further to update, so a change made while the
    // options are being loaded ends here.
    if (m_ctx.utils.LoadingOptionFlags)
        return;
    OptionBits::writeZeroLimitDisabled(m_ctx.instrument, chkDisableZlim->isChecked());
}

// ---------------------------------------------------------------------------
// Kept output settings of older instruments

void FinalSettingsPage::Instrument_UnitIdentified(const QString &unitId)
{
    // A visible abort button stands for an automatic calibration in progress. isHidden is used
    // because it reports the button's own state, whereas isVisible would also be false whenever
    // the page is on a tab that is not showing.
    if (m_pot.running() || !AbortDacSetup->isHidden() || !m_service.store().load(unitId))
        return; // the calibration functions deal with it themselves
    // Holds one unit only: a later identification replaces one still waiting.
    m_pendingOffer = unitId;
    // Offered once the operation that identified the unit has ended.
    if (m_ctx.fraPortSelection && m_ctx.fraPortSelection->isEnabled())
        m_ctx.clock.callAfter(0, this, [this] {
            // Taking the id out and emptying the member in one step means that a second queued
            // call finds nothing, and the offer is made once.
            const QString id = std::exchange(m_pendingOffer, QString());
            if (!id.isEmpty())
                m_service.offerKeptSettings(id);
        });
}

bool FinalSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The main window may close while the pot set-up waits for the meter
    // (its gates stay open): the set-up then ends without a word on the
    // closed ports, and an older instrument's settings stay kept on disk.
    if (watched == window() && watched != this) {
        // Spontaneous hide events come from the window system, as when the window is minimised,
        // and do not count as closing.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            m_windowClosed = true;
        else if (event->type() == QEvent::Show)
            m_windowClosed = false;
    }
    // EnabledChange comes for switching off as well as on, hence the check of the present state.
    if (watched == m_ctx.fraPortSelection && event->type() == QEvent::EnabledChange &&
        m_ctx.fraPortSelection->isEnabled() && !m_pendingOffer.isEmpty()) {
        m_ctx.clock.callAfter(0, this, [this] {
            const QString id = std::exchange(m_pendingOffer, QString());
            // Another operation may have turned the port selection off between the event and this
            // call. The id is then put back to wait for the next time it is enabled.
            if (!id.isEmpty() && m_ctx.fraPortSelection->isEnabled())
                m_service.offerKeptSettings(id);
            else
                m_pendingOffer = id;
        });
    }
    // Events are only observed: the base class returns false, so they go on to the watched object.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Automatic output calibration

OutputCalibrationControls FinalSettingsPage::calibrationControls()
{
    OutputCalibrationControls c;
    c.setStatus = [this](const QString &text) { setStatus(text); };
    c.setCaption = [this](const QString &text) { ProgressCaption->setTitle(text); };
    // The value is queued, and finishDacRun flushes what is still waiting at the end.
    c.setProgress = [this](int value) { m_bar1.setValueLater(value); };
    c.showHiCheck = [this](double reading) { MeterHi->setText(twoDecimals(reading)); };
    c.showLoCheck = [this](double reading) { MeterLo->setText(twoDecimals(reading)); };
    // The argument plays no part: the answer is the state of the radio button at the moment of the
    // call.
    c.squareRoot = [this](int) { return SqRootOption->isChecked(); };
    // SetDacButton_Click disables the supply box before the run and finishDacRun enables it
    // afterwards, so an enabled box means that no automatic calibration is waiting for a reading.
    c.readingUnwanted = [this] { return SupplyType->isEnabled(); };
    return c;
}

// This button shows only during a run, so run() is still active further down the call stack.
// SetDacButton_Click tidies up when that returns.
void FinalSettingsPage::AbortDacSetup_Click()
{
    m_calibration.abort();
}

void FinalSettingsPage::SetDacButton_Click()
{
    // Paired with outputCalibrationFinished, which finishDacRun emits once the run is over.
    emit outputCalibrationStarted(OutputCalibration::OperationName);
    // The gates: only "Abort DAC Setup" stays live.
    OperationGate gate{m_ctx.fraPortSelection};
    // This page's own tab stays on, because disabling it would disable the abort button inside it
    // too.
    gate.turnOffOtherTabs(m_ctx.TabStrip1);
    CalFrame->btnTweak->setEnabled(false);
    // This has to happen before run(): an enabled SupplyType would tell the calibration that its
    // readings are unwanted.
    for (QWidget *w :
         std::initializer_list<QWidget *>{SupplyType, OutputRange, SqRootOption, SqRootOptionX})
        w->setEnabled(false);
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi})
        l->show();
    AbortDacSetup->show();
    SetDacButton->hide();
    m_bar1.setValueNow(0);
    ProgressBar1->setEnabled(true);
    ProgressBar1->show();
    ProgressCaption->show();
    AutoStatus->show();
    ProgressCaption->setEnabled(true);

    const OutputCalibration::Outcome outcome = m_calibration.run(m_record);
    finishDacRun(outcome == OutputCalibration::Outcome::Aborted, gate);
}

// Takes the caller's gate by reference so as to release it before the finished signal. Whoever
// receives that signal finds the tabs and the port selection released.
void FinalSettingsPage::finishDacRun(bool aborted, OperationGate &gate)
{
    setFontOf(AutoStatus, 20, true);
    setTextColour(AutoStatus, aborted ? kDarkRed : kDarkGreen);
    setStatus(aborted ? QStringLiteral("ABORTED!!") : QStringLiteral("SUCCESS!!"));
    // Flushed before the reset, so that no queued value is left to move the bar after it is back
    // at 0.
    m_bar1.flush();
    m_bar1.setValueNow(0);
    SupplyType->setEnabled(true);
    // Clearing the selection forces a new choice of supply before the next run. It emits no
    // activated signal, so SupplyType_Click does not wipe the result just shown.
    SupplyType->setCurrentIndex(-1);
    OutputRange->setCurrentIndex(-1);
    AbortDacSetup->hide();
    SetDacButton->show();
    SetDacButton->setEnabled(false);
    for (QWidget *w :
         std::initializer_list<QWidget *>{InstrRange, MeterLo, MeterHi, LoUnits, HiUnits})
        w->setEnabled(false);
    CalFrame->btnTweak->setEnabled(true);
    ProgressCaption->setTitle(QString());
    gate.release(); // the other tabs, then the port strip
    emit outputCalibrationFinished(aborted);
}

// ---------------------------------------------------------------------------
// Range pot set-up

PotSetupControls FinalSettingsPage::potControls()
{
    PotSetupControls c;
    c.began = [this] {
        SqRootOption->setEnabled(false);
        SqRootOptionX->setEnabled(false);
    };
    c.setStatus = [this](const QString &text) {
        setStatus(text);
        AutoStatus->show();
    };
    // From here a click on the same button means abort. Disabling SupplyType also matters to the
    // set-up itself, as stopped() is true while that box is enabled.
    c.adjusting = [this] {
        SetPotsButton->setText(kAbortPots);
        OutputRange->setEnabled(false);
        SupplyType->setEnabled(false);
    };
    c.setInstruction = [this](const QString &text) {
        PotMessage->setText(text);
        if (text.isEmpty()) {
            PotMessage->show();
            PotMessage->setAlignment(Qt::AlignCenter);
        }
    };
    c.placePointers = [this](double left) { Picture1->placePointers(left); };
    c.showReading = [this](double reading, double low, double high) {
        const QLocale locale;
        // The reading has three fixed decimals and the limits only the digits they need: 4.01234
        // shows as 4.012, a limit of 3.95 as 3.95. Passing all four texts to one arg() call keeps
        // a percent sign in an inserted text from being taken as a place marker.
        lblPotReading->setText(
            QStringLiteral("Meter: %1 %2 (band %3 to %4)")
                .arg(locale.toString(reading, 'f', 3), m_record.OutputUnitWord,
                     locale.toString(low, 'g', QLocale::FloatingPointShortest),
                     locale.toString(high, 'g', QLocale::FloatingPointShortest)));
    };
    c.inBand = [this] {
        Picture1->allGreen();
        PotMessage->setText(QStringLiteral("SUCCESS!!"));
        setTextColour(PotMessage, kDarkGreen);
    };
    // Opens the next step, the automatic calibration on the same m_record. OutputRange stays
    // locked, so the record cannot change in between unless a supply is chosen again.
    c.passed = [this] {
        SetDacButton->setEnabled(true);
        SetPotsButton->setEnabled(false);
        SupplyType->setEnabled(true);
    };
    c.abortBegins = [this] { SetPotsButton->setText(kSetPots); };
    c.aborted = [this] {
        SetDacButton->setEnabled(false);
        OutputRange->setEnabled(false);
        SetPotsButton->setEnabled(false);
        SupplyType->setEnabled(true);
    };
    // Either end counts: the supply box enabled again by a pass or an abort, or the main window
    // closed while the set-up was waiting.
    c.stopped = [this] { return SupplyType->isEnabled() || m_windowClosed; };
    return c;
}

// One button does three things. During a run it asks for the abort; with no run active but the
// abort caption still showing it aborts at once; otherwise it starts the set-up. The first case
// happens while an earlier call of this method is still inside m_pot.run().
void FinalSettingsPage::SetPotsButton_Click()
{
    if (m_pot.running()) {
        // The abort. The set-up may be inside an exchange just now: it
        // performs the abort itself right after that, so the abort's
        // identification never crosses the exchange on the wire.
        m_pot.requestAbort();
        SetPotsButton->setText(kSetPots);
        // Keeps further clicks from asking for the same abort again.
        SetPotsButton->setEnabled(false);
        return;
    }
    if (SetPotsButton->text() != kSetPots) {
        m_pot.abort();
        return;
    }
    emit outputCalibrationStarted(PotSetup::OperationName);
    const bool passed = m_pot.run(m_record);
    // An abort requested during the run is carried out here, after run() has returned. With the
    // window closed it is left out, since the ports are closed as well.
    if (m_pot.abortRequested() && !m_windowClosed)
        m_pot.abort();
    // The last instruction to the technician ends with the set-up; a pass
    // leaves its "SUCCESS!!".
    if (!passed) {
        PotMessage->clear();
        PotMessage->hide();
    }
    // Its write and store of the full-scale count are recorded with the
    // outcome of the whole set-up, not as a calibration of their own.
    emit outputCalibrationFinished(!passed);
}

// ---------------------------------------------------------------------------
// What the main window asks of the page

void FinalSettingsPage::BlankAtStartUp()
{
    // Takes off the box frame that buildControls put around the status text.
    AutoStatus->setFrameShape(QFrame::NoFrame);
}

// The texts remain; OutputRange_Click and SetDacButton_Click show the labels again.
void FinalSettingsPage::hideMeterLabels()
{
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi})
        l->setVisible(false);
}

void FinalSettingsPage::readOptionBits()
{
    // The two option bits of parameter 22; a bit of 0 means the option is
    // on. The boxes' handlers see LoadingOptionFlags and write nothing back.
    Utils &utils = m_ctx.utils;
    utils.LoadingOptionFlags = true;
    Transport &transport = m_ctx.transport;
    // fFailRx is checked right after each read, as a later exchange may change it. A bit of 0
    // ticks the box and a bit of 1 clears it; a failed read clears it too, whatever the bit says.
    const bool azBit = m_ctx.instrument.ParamFlag(22, 0);
    chkAZOption->setChecked(!transport.fFailRx && !azBit);
    const bool zlimBit = m_ctx.instrument.ParamFlag(22, 1);
    chkDisableZlim->setChecked(!transport.fFailRx && !zlimBit);
    // Waiting events are handled while the flag is still set, so a box change among them is not
    // taken for the user's and written to the instrument.
    m_ctx.clock.yieldEvents();
    utils.LoadingOptionFlags = false;
}

// A real change of the box runs chkAZOption_Click. A caller that only wants to show the state has
// to set LoadingOptionFlags first, or the option is written to the instrument.
void FinalSettingsPage::showAutoZeroOption(bool fitted)
{
    chkAZOption->setChecked(fitted);
}

void FinalSettingsPage::setRangingNeeded()
{
    CalFrame->setRangingNeeded(true);
}

void FinalSettingsPage::setUnitId(const QString &unitId)
{
    m_unitId = unitId;
}

void FinalSettingsPage::setToolLinks(frmLinearise::Links links)
{
    // Replaces whatever unitId link the caller supplied. The lambda reads m_unitId when called, so
    // the tool sees a unit set later through setUnitId.
    links.unitId = [this] { return m_unitId; };
    CalFrame->setToolLinks(std::move(links));
}

// May be called at any time after construction: the high-pressure configuration looks the function
// up at each use and takes an empty one as a failed read.
void FinalSettingsPage::setSettingsRead(std::function<bool()> read)
{
    m_settingsRead = std::move(read);
}
