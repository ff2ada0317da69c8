#include "finalsettingspage.h"

#include "hpconfiglauncher.h"
#include "linearise/finetuningframe.h"
#include "link/appcontext.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"
#include "meterlink.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"
#include "potindicator.h"
#include "settings/settingsmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <array>

using Commands::NumberForm;

const char *const FinalSettingsPage::BackupFolderKey = "Output Backup Folder";

namespace {

const QString kSetPots = QStringLiteral("Set Range Pot VR3");
const QString kAbortPots = QStringLiteral("ABORT Pot Setup");
const QString kPassCaption = QStringLiteral("Auto Output Calibration Progress      PASS ");
const QColor kDarkRed(128, 0, 0);
const QColor kDarkGreen(0, 128, 0);
// The four output settings an older instrument has replaced while its
// output is calibrated, in the order they are saved and written back.
constexpr std::array<int, 4> kOutputParams{1, 3, 4, 5};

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

QString twoDecimals(double value)
{
    return QLocale().toString(value, 'f', 2);
}

} // namespace

FinalSettingsPage::FinalSettingsPage(AppContext &context, ClockTimer &timer5, SettingsModel &model,
                                     QWidget *parent)
    : QWidget(parent), m_ctx(context), m_model(model),
      m_meter(new MeterLink(context.clock, context.MSComm2, timer5, context.prompts, context.utils,
                            this))
{
    setObjectName(QStringLiteral("FinalSettingsPage"));
    QString folder =
        m_ctx.settings.get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                           QString::fromLatin1(BackupFolderKey));
    if (folder.trimmed().isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                     .filePath(QStringLiteral("output-backups"));
    m_store.setFolder(folder);
    buildControls();
    resetCalibrationArea();
    // While the button reads "Config.H.P.Ranging" it runs the high-pressure
    // configuration.
    auto *ranging = new HPConfigLauncher(m_ctx, btnLinCorrect, chkDisableZlim, this);
    CalFrame->setHighPressureRanging([ranging] { return ranging->btnLinCorrect_Click(); });
    connect(&m_ctx.instrument, &Instrument::unitIdentified, this,
            &FinalSettingsPage::Instrument_UnitIdentified);
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->installEventFilter(this);
    if (window() != this)
        window()->installEventFilter(this);
}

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
    SupplyType->setCurrentIndex(-1);
    SqRootOption =
        new QRadioButton(QStringLiteral("Enable Square Root Option"), fraInstrumentSettings);
    SqRootOption->setObjectName(QStringLiteral("SqRootOption"));
    SqRootOptionX =
        new QRadioButton(QStringLiteral("Disable Square Root Option"), fraInstrumentSettings);
    SqRootOptionX->setObjectName(QStringLiteral("SqRootOptionX"));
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

    auto *cal = new QGridLayout(fraCalibrate);
    cal->addWidget(SetPotsButton, 0, 0);
    cal->addWidget(SetDacButton, 0, 1);
    cal->addWidget(AbortDacSetup, 0, 1);
    cal->addWidget(ProgressCaption, 1, 0, 1, 2);
    cal->addWidget(PotMessage, 2, 0, 1, 2);
    cal->addWidget(Picture1, 3, 0, 1, 2, Qt::AlignHCenter);
    cal->addWidget(LoUnits, 4, 0);
    cal->addWidget(HiUnits, 4, 1);
    cal->addWidget(MeterLo, 5, 0);
    cal->addWidget(MeterHi, 5, 1);
    cal->setRowStretch(6, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(fraInstrumentSettings);
    layout->addWidget(fraCalibrate, 1);

    // activated: the user's choice (a selection the program clears or makes
    // itself is no click).
    connect(SupplyType, &QComboBox::activated, this, &FinalSettingsPage::SupplyType_Click);
    connect(OutputRange, &QComboBox::activated, this, &FinalSettingsPage::OutputRange_Click);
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

void FinalSettingsPage::enableNamed(const char *name, bool on)
{
    if (auto *w = findControl<QWidget>(window(), name))
        w->setEnabled(on);
}

std::optional<OutputConfig::Supply> FinalSettingsPage::supply() const
{
    return OutputConfig::supplyAt(SupplyType->currentIndex());
}

void FinalSettingsPage::setStatus(const QString &text)
{
    AutoStatus->setText(text);
}

void FinalSettingsPage::clearSquareRootOptions()
{
    for (QRadioButton *b : {SqRootOption, SqRootOptionX}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void FinalSettingsPage::resetCalibrationArea()
{
    AutoStatus->hide();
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
    OutputRange->setEnabled(false);
    clearSquareRootOptions();
    SqRootOption->setEnabled(true);
    SqRootOptionX->setEnabled(true);
    resetCalibrationArea();

    Transport &transport = m_ctx.transport;
    if (transport.SendNRecieve(Commands::setCommand(19, NumberForm::Plain, 0)) &&
        !transport.lastReplyRefused())
        m_model.AutoZeroSetting = QStringLiteral("0");
    transport.SendNRecieve(QLatin1String(Commands::StoreUser));

    m_record.OutputUnitWord = OutputConfig::unitWord(*s);
    OutputRange->clear();
    OutputRange->addItems(OutputConfig::rangeEntries(*s));
    OutputRange->setCurrentIndex(-1);
}

void FinalSettingsPage::SqRootOption_Click()
{
    OutputRange->setEnabled(true);
    InstrRange->setEnabled(true);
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
    m_record = *r;
    SetPotsButton->setText(kSetPots);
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

void FinalSettingsPage::chkAZOption_Click()
{
    Utils &utils = m_ctx.utils;
    Transport &transport = m_ctx.transport;
    // The settings read sets the box too (LoadingOptionFlags while an
    // operation runs); it has read the interval and fills its controls
    // itself.
    if (utils.LoadingOptionFlags && utils.OperationRunning)
        return;
    auto *cboAZero = findControl<QComboBox>(window(), "cboAZero");
    const std::array<const char *, 3> intervalControls{"lblAZ1", "lblAZ2", "cboAZero"};
    if (!chkAZOption->isChecked()) {
        if (!utils.LoadingOptionFlags)
            m_ctx.instrument.ParamFlag(22, 0, 1);
        for (const char *name : intervalControls)
            enableNamed(name, false);
        // The list shows "OFF"; while the option counts as fitted (until
        // the next read) "Write to Tx" sends that interval.
        if (cboAZero && cboAZero->count() > 0)
            cboAZero->setCurrentIndex(0);
        return;
    }
    if (!utils.LoadingOptionFlags)
        m_ctx.instrument.ParamFlag(22, 0, 0);
    double interval = 0;
    if (transport.SendNRecieve(Commands::viewCommand(19, NumberForm::TwoDigit)))
        interval = LeadingNumber(transport.Buffer);
    if (interval < 0 || interval > 240) {
        if (transport.SendNRecieve(Commands::setCommand(19, NumberForm::Plain, 0)) &&
            !transport.lastReplyRefused())
            interval = 0;
    }
    m_model.AutoZeroSetting = Commands::plainNumber(interval);
    if (m_ctx.fraPortSelection && m_ctx.fraPortSelection->isEnabled()) {
        for (const char *name : intervalControls)
            enableNamed(name, true);
        if (cboAZero && cboAZero->count() > 0) {
            const int index = listIndexFor(interval, static_cast<int>(cboAZero->count()));
            if (index >= 0)
                cboAZero->setCurrentIndex(index);
        }
        m_model.AutoZeroFitted = true;
    }
}

void FinalSettingsPage::chkDisableZlim_Click()
{
    if (m_ctx.utils.LoadingOptionFlags)
        return;
    m_ctx.instrument.ParamFlag(22, 1, chkDisableZlim->isChecked() ? 0 : 1);
}

// ---------------------------------------------------------------------------
// The shared procedures

bool FinalSettingsPage::refused(const QString &command)
{
    if (m_ctx.transport.fFailRx || !m_ctx.transport.lastReplyRefused())
        return false;
    stopRefused(command);
    return true;
}

void FinalSettingsPage::stopRefused(const QString &command)
{
    stopSetUp(QStringLiteral("The instrument refused \"%1\".").arg(command));
}

void FinalSettingsPage::stopSetUp(const QString &why)
{
    m_ctx.prompts.tell(why + QStringLiteral(" The output set-up has been stopped."),
                       Prompts::Icon::Warning);
    if (m_potRunning)
        m_potAbortRequested = true;
    else
        m_ctx.utils.DacSetupAbort = true;
}

void FinalSettingsPage::WriteZeroDac(int count)
{
    const QString command = Commands::setCommandLeadingBlank(26, NumberForm::FourDigit, count);
    const bool wasRefused =
        m_ctx.transport.SendNRecieve(command) && m_ctx.transport.lastReplyRefused();
    m_ctx.instrument.SaveCalibration();
    if (wasRefused)
        stopRefused(command);
}

void FinalSettingsPage::WriteFsdDac(int count)
{
    const QString command = Commands::setCommandLeadingBlank(27, NumberForm::FourDigit, count);
    const bool wasRefused =
        m_ctx.transport.SendNRecieve(command) && m_ctx.transport.lastReplyRefused();
    m_ctx.instrument.SaveCalibration();
    if (wasRefused)
        stopRefused(command);
}

bool FinalSettingsPage::BackupOutputSettings()
{
    Transport &transport = m_ctx.transport;
    transport.fFailRx = false;
    QStringList replies;
    for (int n : kOutputParams) {
        if (!transport.SendNRecieve(Commands::viewCommand(n, NumberForm::FourDigit)))
            break;
        // A refusal or a line without a count is no setting to restore.
        if (!OutputSettings::countOf(transport.Buffer))
            break;
        replies << transport.Buffer;
        m_backup[static_cast<int>(replies.size()) - 1] = transport.Buffer;
    }
    m_backupFilled = replies.size() == static_cast<qsizetype>(kOutputParams.size());
    return m_backupFilled;
}

void FinalSettingsPage::ApplyStandardOutputSettings()
{
    Transport &transport = m_ctx.transport;
    transport.fFailRx = false;
    if (!transport.SendNRecieve(Commands::viewCommand(32, NumberForm::FourDigit)))
        return;
    const QString fullScale = transport.Buffer;
    const std::optional<QString> range = OutputSettings::writeCommand(5, fullScale);
    if (!range) {
        // Nothing replaced yet: the user's settings stay as they are.
        stopSetUp(QStringLiteral("The instrument's full scale (parameter 0032) reads \"%1\", "
                                 "which is no setting value.")
                      .arg(OutputSettings::quoted(fullScale)));
        return;
    }
    const QList<QString> commands{
        Commands::setCommandText(1, NumberForm::FourDigit, QStringLiteral("0000")),
        Commands::setCommandText(3, NumberForm::FourDigit, QStringLiteral("0000")),
        Commands::setCommandText(4, NumberForm::FourDigit, QStringLiteral("0000")), *range};
    for (const QString &c : commands) {
        if (!transport.SendNRecieve(c) || refused(c))
            return;
    }
    m_ctx.instrument.SaveUserSettings();
}

bool FinalSettingsPage::restoreFrom(const QStringList &replies)
{
    Transport &transport = m_ctx.transport;
    int bad = 0;
    const std::optional<QStringList> commands = OutputSettings::restoreCommands(replies, &bad);
    if (!commands) {
        // Checked before the first command, so none of them goes out.
        m_ctx.prompts.tell(
            QStringLiteral("The output settings cannot be written back: %1 reads \"%2\", which "
                           "is no setting value.")
                .arg(QLatin1String(OutputSettings::Names[static_cast<std::size_t>(bad)]),
                     OutputSettings::quoted(replies.value(bad))),
            Prompts::Icon::Warning);
        return false;
    }
    for (const QString &c : *commands) {
        if (!transport.SendNRecieve(c) || refused(c))
            return false;
    }
    m_ctx.instrument.SaveUserSettings();
    return !transport.fFailRx;
}

bool FinalSettingsPage::RestoreOutputSettings()
{
    if (!m_backupFilled)
        return false; // nothing whole was saved, so nothing was replaced
    const bool ok = restoreFrom(m_backup);
    if (ok) {
        if (m_backupOnDisk)
            m_store.remove(m_backupUnitId);
        m_backupOnDisk = false;
        m_backupFilled = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kept output settings of older instruments

QString FinalSettingsPage::unitIdForBackup()
{
    const std::optional<QString> id = m_ctx.instrument.ShowUnitId();
    return id && !id->isEmpty() ? *id : QStringLiteral("unknown unit");
}

void FinalSettingsPage::keepBackupOnDisk()
{
    m_backupOnDisk = m_store.save(m_backupUnitId, m_backup);
    if (!m_backupOnDisk)
        m_ctx.prompts.tell(
            QStringLiteral("The instrument's output settings could not be kept on "
                           "disk (%1). They are written back at the end of this "
                           "run; if the run cannot finish, note them: %2.")
                .arg(m_store.errorString(), QStringList(m_backup)
                                                .replaceInStrings(QStringLiteral("\r"), QString())
                                                .join(QStringLiteral(", "))),
            Prompts::Icon::Warning);
}

bool FinalSettingsPage::offerKeptSettings(const QString &unitId)
{
    const std::optional<QStringList> kept = m_store.load(unitId);
    if (!kept)
        return false;
    int bad = 0;
    if (!OutputSettings::restoreCommands(*kept, &bad)) {
        // Not offered, and left on disk for whoever can tell what it held.
        m_ctx.prompts.tell(
            QStringLiteral("The output settings kept for unit %1 in %2 cannot be written back: "
                           "%3 reads \"%4\", which is no setting value.")
                .arg(unitId, QDir::toNativeSeparators(m_store.fileFor(unitId)),
                     QLatin1String(OutputSettings::Names[static_cast<std::size_t>(bad)]),
                     OutputSettings::quoted(kept->value(bad))),
            Prompts::Icon::Warning);
        return true;
    }
    QStringList values;
    for (int i = 0; i < 4; ++i)
        values << QStringLiteral("%1 %2").arg(
            QLatin1String(OutputSettings::Names[static_cast<std::size_t>(i)]),
            QString::number(*OutputSettings::countOf(kept->value(i))));
    const Prompts::Answer a = m_ctx.prompts.message(
        {QStringLiteral("An output calibration of unit %1 could not write back its output "
                        "settings: %2. Write them back to the instrument now?")
             .arg(unitId, values.join(QStringLiteral(", "))),
         Prompts::Buttons::YesNo, Prompts::Icon::Question, QString()});
    if (a != Prompts::Answer::Yes)
        return true; // kept, and offered again next time
    if (!restoreFrom(*kept))
        return true;
    m_store.remove(unitId);
    m_ctx.prompts.tell(QStringLiteral("The output settings are back on the instrument."));
    return false;
}

void FinalSettingsPage::Instrument_UnitIdentified(const QString &unitId)
{
    if (m_potRunning || !AbortDacSetup->isHidden() || !m_store.load(unitId))
        return; // the calibration functions deal with it themselves
    m_pendingOffer = unitId;
    // Offered once the operation that identified the unit has ended.
    if (m_ctx.fraPortSelection && m_ctx.fraPortSelection->isEnabled())
        m_ctx.clock.callAfter(0, this, [this] {
            const QString id = std::exchange(m_pendingOffer, QString());
            if (!id.isEmpty())
                offerKeptSettings(id);
        });
}

bool FinalSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The main window may close while the pot set-up waits for the meter
    // (its gates stay open): the set-up then ends without a word on the
    // closed ports, and an older instrument's settings stay kept on disk.
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            m_windowClosed = true;
        else if (event->type() == QEvent::Show)
            m_windowClosed = false;
    }
    if (watched == m_ctx.fraPortSelection && event->type() == QEvent::EnabledChange &&
        m_ctx.fraPortSelection->isEnabled() && !m_pendingOffer.isEmpty()) {
        m_ctx.clock.callAfter(0, this, [this] {
            const QString id = std::exchange(m_pendingOffer, QString());
            if (!id.isEmpty() && m_ctx.fraPortSelection->isEnabled())
                offerKeptSettings(id);
            else
                m_pendingOffer = id;
        });
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Automatic output calibration

void FinalSettingsPage::SettleWait()
{
    // An older instrument's output settles for 22 s after a change.
    m_ctx.transport.WaitSeconds(22);
}

bool FinalSettingsPage::dacAborted() const
{
    return m_ctx.utils.DacSetupAbort;
}

bool FinalSettingsPage::dacStartupAborted() const
{
    return m_ctx.utils.DacSetupAbort && m_ctx.transport.fFailRx;
}

void FinalSettingsPage::AbortDacSetup_Click()
{
    m_ctx.utils.DacSetupAbort = true;
}

void FinalSettingsPage::SetDacButton_Click()
{
    Utils &utils = m_ctx.utils;
    Transport &transport = m_ctx.transport;
    emit outputCalibrationStarted();
    // 1.
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->setEnabled(false);
    if (m_ctx.DisableOtherTabs)
        m_ctx.DisableOtherTabs(true);
    CalFrame->btnTweak->setEnabled(false);
    for (QWidget *w :
         std::initializer_list<QWidget *>{SupplyType, OutputRange, SqRootOption, SqRootOptionX})
        w->setEnabled(false);
    for (QLabel *l : {LoUnits, HiUnits, MeterLo, MeterHi})
        l->show();
    utils.DacSetupAbort = false;
    AbortDacSetup->show();
    SetDacButton->hide();
    // 2.
    m_bar1.setValueNow(0);
    ProgressBar1->setEnabled(true);
    ProgressBar1->show();
    ProgressCaption->show();
    AutoStatus->show();
    m_bar1.setValueLater(10);
    ProgressCaption->setTitle(QStringLiteral("Initialising"));
    ProgressCaption->setEnabled(true);
    setStatus(QStringLiteral("Checking firmware version"));
    m_backupFilled = false;
    m_backupOnDisk = false;

    // 3.
    m_ctx.instrument.IdentifyInstrument();
    const bool testOutputs = m_ctx.instrument.id().ExtendedFeatures;
    bool normal = !dacStartupAborted();
    // 4.
    if (normal && !testOutputs) {
        setStatus(QStringLiteral("Backing up instrument settings"));
        m_backupUnitId = unitIdForBackup();
        // Settings kept from an earlier run that the user did not take back
        // stay as they are on disk; this run's are then held in memory only.
        const bool earlierKept = offerKeptSettings(m_backupUnitId);
        if (BackupOutputSettings() && !earlierKept)
            keepBackupOnDisk();
        normal = !dacStartupAborted();
        // The standard set replaces the user's settings only when they are
        // safely kept.
        if (normal && m_backupFilled) {
            ApplyStandardOutputSettings();
            normal = !dacStartupAborted();
        }
    }
    // 5.
    if (normal) {
        setStatus(QStringLiteral("Setting square root option"));
        if (transport.SendNRecieve(Commands::viewCommand(42, NumberForm::TwoDigit))) {
            const std::optional<double> word = leadingNumberIfAny(transport.Buffer);
            if (word) {
                const int value = CalibrationMath::squareRootWord(countFromNumber(*word),
                                                                  SqRootOption->isChecked());
                const QString c = Commands::setCommand(42, NumberForm::TwoDigit, value);
                if (transport.SendNRecieve(c))
                    refused(c);
                m_ctx.instrument.SaveCalibration();
            }
        } else {
            normal = !dacStartupAborted();
        }
        if (normal)
            normal = !dacStartupAborted();
    }

    if (normal)
        normal = runDacPasses(testOutputs);

    if (normal) {
        if (!testOutputs) {
            setStatus(QStringLiteral("Restoring current settings"));
            RestoreOutputSettings();
        }
    } else {
        setStatus(QStringLiteral("Aborting Setup Process."));
        // An aborted run leaves no output forced to a test level.
        if (testOutputs)
            transport.SendNRecieve(Commands::testLevelCommand(0));
        if (m_backupFilled)
            RestoreOutputSettings();
    }
    finishDacRun();
}

std::optional<double> FinalSettingsPage::settle(bool testOutputs, int level, bool towardsFsd)
{
    const double zero = m_record.ZeroTarget, fsd = m_record.FsdTarget;
    for (;;) {
        m_ctx.transport.WaitSeconds(2);
        const std::optional<double> reading =
            m_meter->ReadMeter([this] { return dacAborted() || SupplyType->isEnabled(); });
        if (testOutputs)
            m_ctx.transport.SendNRecieve(Commands::testLevelCommand(level));
        if (dacAborted() || !reading)
            return std::nullopt;
        if (towardsFsd ? CalibrationMath::nearerFsd(*reading, zero, fsd)
                       : CalibrationMath::nearerZero(*reading, zero, fsd))
            return reading;
    }
}

bool FinalSettingsPage::runDacPasses(bool testOutputs)
{
    Transport &transport = m_ctx.transport;
    const auto unusedReading = [this] { m_meter->ReadMeter([this] { return dacAborted(); }); };
    double zeroCount = m_record.DefaultZeroDac;
    double fsdCount = m_record.DefaultFsdDac;
    for (int pass = 1;; ++pass) {
        // 1. - 2.
        ProgressCaption->setTitle(kPassCaption + QString::number(pass));
        setStatus(QStringLiteral("Downloading Default Zero settings"));
        m_ctx.instrument.ZeroInstrument();
        if (dacAborted())
            return false;
        transport.WaitSeconds(1);
        m_bar1.setValueLater(20);
        // 3.
        if (!testOutputs)
            unusedReading();
        if (dacAborted())
            return false;
        // 4.
        WriteZeroDac(countFromNumber(zeroCount));
        if (dacAborted())
            return false;
        if (pass == 1)
            setStatus(QStringLiteral("Downloading Default FSD settings"));
        WriteFsdDac(countFromNumber(fsdCount));
        if (dacAborted())
            return false;
        // 5.
        setStatus(QStringLiteral("Awaiting Zero Value from Meter"));
        if (testOutputs)
            transport.SendNRecieve(Commands::testLevelCommand(1));
        else
            SettleWait();
        if (dacAborted())
            return false;
        m_bar1.setValueLater(40);
        // 6.
        const std::optional<double> lo = settle(testOutputs, 1, false);
        if (!lo)
            return false;
        // 7.
        setStatus(QStringLiteral("Awaiting FSD Value from Meter"));
        if (testOutputs) {
            transport.SendNRecieve(Commands::testLevelCommand(3));
        } else {
            unusedReading();
            WriteZeroDac(countFromNumber(fsdCount));
            if (dacAborted())
                return false;
            SettleWait();
        }
        if (dacAborted())
            return false;
        // 8.
        const std::optional<double> hi = settle(testOutputs, 3, true);
        if (!hi)
            return false;
        m_bar1.setValueLater(60);
        // 9.
        const CalibrationMath::Correction c = CalibrationMath::correct(
            zeroCount, fsdCount, *lo, *hi, m_record.ZeroTarget, m_record.FsdTarget);
        // 10.
        setStatus(QStringLiteral("Checking corrected DAC HI reading"));
        if (testOutputs) {
            WriteFsdDac(c.NewFsdCount);
            transport.SendNRecieve(Commands::testLevelCommand(3));
        } else {
            unusedReading();
            WriteFsdDac(c.NewFsdCount);
            WriteZeroDac(c.NewFsdCount);
            SettleWait();
        }
        if (dacAborted())
            return false;
        m_bar1.setValueLater(80);
        // 11.
        const std::optional<double> hiCheck = settle(testOutputs, 3, true);
        if (!hiCheck)
            return false;
        MeterHi->setText(twoDecimals(*hiCheck));
        // 12.
        setStatus(QStringLiteral("Checking corrected DAC LO reading"));
        if (!testOutputs)
            unusedReading();
        if (dacAborted())
            return false;
        WriteZeroDac(c.NewZeroCount);
        if (testOutputs)
            transport.SendNRecieve(Commands::testLevelCommand(1));
        else
            SettleWait();
        if (dacAborted())
            return false;
        m_bar1.setValueLater(100);
        // 13.
        const std::optional<double> loCheck = settle(testOutputs, 1, false);
        if (!loCheck)
            return false;
        MeterLo->setText(twoDecimals(*loCheck));
        // 14.
        if (testOutputs)
            transport.SendNRecieve(Commands::testLevelCommand(0));
        if (dacAborted())
            return false;
        // 15. - 16.
        zeroCount = c.NewZeroCount;
        fsdCount = c.NewFsdCount;
        if (CalibrationMath::passConverged(c, m_record.ZeroTarget, m_record.FsdTarget, *loCheck,
                                           *hiCheck))
            return true;
    }
}

void FinalSettingsPage::finishDacRun()
{
    const bool aborted = m_ctx.utils.DacSetupAbort;
    setFontOf(AutoStatus, 20, true);
    setTextColour(AutoStatus, aborted ? kDarkRed : kDarkGreen);
    setStatus(aborted ? QStringLiteral("ABORTED!!") : QStringLiteral("SUCCESS!!"));
    m_bar1.flush();
    m_bar1.setValueNow(0);
    SupplyType->setEnabled(true);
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
    if (m_ctx.DisableOtherTabs)
        m_ctx.DisableOtherTabs(false);
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->setEnabled(true);
    emit outputCalibrationFinished(aborted);
}

// ---------------------------------------------------------------------------
// Range pot set-up

bool FinalSettingsPage::potAborted() const
{
    return m_potAbortRequested || SupplyType->isEnabled() || m_windowClosed;
}

void FinalSettingsPage::SetPotsButton_Click()
{
    if (m_potRunning) {
        // The abort. The set-up may be inside an exchange just now: it
        // performs the abort itself right after that, so the abort's
        // identification never crosses the exchange on the wire.
        m_potAbortRequested = true;
        SetPotsButton->setText(kSetPots);
        SetPotsButton->setEnabled(false);
        return;
    }
    if (SetPotsButton->text() != kSetPots) {
        performPotAbort();
        return;
    }
    m_potRunning = true;
    m_potAbortRequested = false;
    emit outputCalibrationStarted();
    m_ctx.instrument.IdentifyInstrument();
    SqRootOption->setEnabled(false);
    SqRootOptionX->setEnabled(false);
    const bool passed = runPotSetup();
    m_potRunning = false;
    if (m_potAbortRequested && !m_windowClosed)
        performPotAbort();
    m_potAbortRequested = false;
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

void FinalSettingsPage::performPotAbort()
{
    m_ctx.instrument.IdentifyInstrument();
    SqRootOption->setEnabled(false);
    SqRootOptionX->setEnabled(false);
    const bool testOutputs = m_ctx.instrument.id().ExtendedFeatures;
    // 1. - 2.
    SetPotsButton->setText(kSetPots);
    if (testOutputs)
        m_ctx.transport.SendNRecieve(Commands::testLevelCommand(0)); // output back to normal
    else
        RestoreOutputSettings();
    // 3. - 4.
    SetDacButton->setEnabled(false);
    OutputRange->setEnabled(false);
    setStatus(QStringLiteral("Pot Setup Aborted."));
    AutoStatus->show();
    SetPotsButton->setEnabled(false);
    SupplyType->setEnabled(true);
}

bool FinalSettingsPage::runPotSetup()
{
    Transport &transport = m_ctx.transport;
    const bool testOutputs = m_ctx.instrument.id().ExtendedFeatures;
    m_backupFilled = false;
    m_backupOnDisk = false;
    // 1.
    AutoStatus->show();
    if (!testOutputs) {
        setStatus(QStringLiteral("Reverting to standard settings"));
        m_backupUnitId = unitIdForBackup();
        const bool earlierKept = offerKeptSettings(m_backupUnitId);
        if (BackupOutputSettings()) {
            if (!earlierKept)
                keepBackupOnDisk();
            ApplyStandardOutputSettings();
        }
    }
    // 2.
    SetPotsButton->setText(kAbortPots);
    OutputRange->setEnabled(false);
    SupplyType->setEnabled(false);
    if (potAborted())
        return false;
    // 3.
    setStatus(QStringLiteral("Zeroing Instrument"));
    m_ctx.instrument.ZeroInstrument();
    transport.WaitSeconds(1);
    if (potAborted())
        return false;
    // 4.
    if (!testOutputs)
        m_meter->ReadMeter([this] { return potAborted(); });
    if (potAborted())
        return false;
    // 5.
    const int fsd = countFromNumber(m_record.DefaultFsdDac);
    if (testOutputs) {
        WriteFsdDac(fsd);
        if (potAborted())
            return false;
        transport.SendNRecieve(Commands::testLevelCommand(3));
    } else {
        WriteZeroDac(fsd);
    }
    if (potAborted())
        return false;
    // 6.
    setStatus(QStringLiteral("Adjusting to FSD output voltage"));
    transport.WaitSeconds(5);
    if (potAborted())
        return false;
    // 7.
    if (!PotAdjustLoop(m_record.FsdTarget, 2) || potAborted())
        return false;
    // 8. The output goes back to normal (test outputs) or the user's
    // settings come back (older instruments).
    if (testOutputs)
        transport.SendNRecieve(Commands::testLevelCommand(0));
    else
        RestoreOutputSettings();
    if (potAborted())
        return false;
    // 9.
    SetDacButton->setEnabled(true);
    setStatus(QStringLiteral("VR3 NOW WITHIN LIMITS"));
    SetPotsButton->setEnabled(false);
    SupplyType->setEnabled(true);
    return true;
}

bool FinalSettingsPage::PotAdjustLoop(double target, double tolerance)
{
    const CalibrationMath::Band band = CalibrationMath::potBand(target, tolerance);
    PotMessage->clear();
    PotMessage->show();
    PotMessage->setAlignment(Qt::AlignCenter);
    const auto read = [this] { return m_meter->ReadMeter([this] { return potAborted(); }); };
    const auto place = [this, target](double reading) {
        Picture1->placePointers(CalibrationMath::pointerLeft(reading, target));
    };
    for (;;) {
        const std::optional<double> reading = read();
        if (!reading)
            return false;
        place(*reading);
        if (m_ctx.instrument.id().ExtendedFeatures)
            m_ctx.transport.SendNRecieve(Commands::testLevelCommand(3));
        if (potAborted())
            return false;
        if (*reading > band.high) {
            PotMessage->setText(QStringLiteral("ADJUST VR3 CLOCKWISE"));
            continue;
        }
        if (*reading < band.low) {
            PotMessage->setText(QStringLiteral("ADJUST VR3 ANTI-CLOCKWISE"));
            continue;
        }
        const std::optional<double> second = read();
        if (!second)
            return false;
        if (band.inside(*second)) {
            PotMessage->setText(QStringLiteral("PASS (do not adjust further)"));
            place(*second);
        }
        m_ctx.transport.WaitSeconds(0.4);
        if (potAborted())
            return false;
        const std::optional<double> third = read();
        if (!third)
            return false;
        if (band.inside(*third)) {
            Picture1->allGreen();
            PotMessage->setText(QStringLiteral("SUCCESS!!"));
            setTextColour(PotMessage, kDarkGreen);
            return true;
        }
    }
}
