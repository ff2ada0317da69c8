/*
 * Lets the operator run a graded verification of the instrument and write its certificate. The
 * setup boxes become a RunSetup, the run on the bench reports back through callbacks that fill the
 * labels, bar and table, and the record it returns is what the certificate is made from. The run
 * is driven from within the Start handler while the window still takes events, so Skip, Cancel,
 * Escape and closing act on a run further up the call stack. m_running, m_run, m_record and
 * m_recordKept carry the state between them, and updateEnabled turns that state into which
 * controls are on, so it has to follow each change of it.
 */
#include "frmverify.h"

#include "calibration/outputconfig.h"
#include "history/verificationdatabase.h"
#include "platform/operationgate.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"
#include "verification/certificate.h"
#include "verification/tolerance.h"
#include "verification/verificationbench.h"
#include "verification/verificationsetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using Verification::PointResult;
using Verification::RunSetup;
using Verification::VerificationCalls;

namespace {

// A widget with its name, so that tests and tools find it.
template <class W> W *named(W *widget, const char *name)
{
    // The pointer comes back with its own type, so a widget can be made, named and assigned to its
    // field in one expression.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QComboBox *comboBox(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *combo = named(new QComboBox(parent), name);
    // A combo box that gets its first items makes item 0 current, so the first text given here is
    // also the default choice.
    combo->addItems(items);
    return combo;
}

QSpinBox *spinBox(QWidget *parent, const char *name, int low, int high, int value)
{
    auto *spin = named(new QSpinBox(parent), name);
    // The range goes first: a new spin box allows 0 to 99 and setValue clamps to the range in
    // force, so a larger start value would be cut.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

const QString kNotRecorded = QStringLiteral("not recorded");

// Ports 1 to 8, each with its number as item data. Index and port differ by one: port 3 is index
// 2. A current of 0 gives index -1, which leaves nothing chosen, and its data then reads as 0.
QComboBox *portList(QWidget *parent, const char *name, int current)
{
    auto *combo = named(new QComboBox(parent), name);
    for (int n = 1; n <= 8; ++n)
        combo->addItem(QString::number(n), n);
    combo->setCurrentIndex(current - 1);
    return combo;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = {})
{
    return named(new QLineEdit(text, parent), name);
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(QStringLiteral("-"), parent), name);
    label->setMinimumWidth(120);
    return label;
}

} // namespace

// While a run is on: the setup boxes off, Skip and Cancel on, the main
// window's tabs and port strip off (the shared gate); all put back on every
// way out.
class frmVerify::RunGate
{
public:
    explicit RunGate(frmVerify &w)
        : m_w(w), m_strips{static_cast<QWidget *>(w.m_ctx.TabStrip1), w.m_ctx.fraPortSelection}
    {
        // The flags are set before updateEnabled because it reads m_running. Clearing m_cancelled
        // here drops a Cancel left from an earlier run, which would otherwise end the new one at
        // its first target.
        m_w.m_running = true;
        m_w.m_cancelled = false;
        m_w.updateEnabled();
    }
    ~RunGate()
    {
        m_w.m_running = false;
        // The window only borrows the run through this pointer. Skip and Cancel test it for null,
        // so clearing it keeps a later click from reaching a run that has ended.
        m_w.m_run = nullptr;
        // Released by hand because members are destroyed only after this body, and the strips
        // should be back before the window's own controls are switched on.
        m_strips.release();
        m_w.updateEnabled();
    }
    // A copy would end the running state a second time, at the end of its own scope.
    RunGate(const RunGate &) = delete;
    RunGate &operator=(const RunGate &) = delete;

private:
    frmVerify &m_w;
    OperationGate m_strips;
};

// Qt::Window makes this a window of its own even with a parent, which then still owns it. The
// order below matters: both build methods must have filled the widget fields before the tab order,
// the connections and updateEnabled use them.
frmVerify::frmVerify(const AppContext &context, Bench bench, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(context), m_bench(std::move(bench))
{
    setObjectName(QStringLiteral("frmVerify"));
    setWindowTitle(QStringLiteral("Verification"));

    auto *setup = named(new QGroupBox(QStringLiteral("Setup"), this), "fraVerifySetup");
    buildSetup(setup);
    auto *runBox = named(new QGroupBox(QStringLiteral("Run"), this), "fraVerifyRun");
    buildRun(runBox);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(setup);
    // The stretch of 1 gives extra width to the run side, where the table is; the setup keeps the
    // width it asks for.
    layout->addWidget(runBox, 1);
    // Room for the points table's columns beside the setup.
    resize(sizeHint().expandedTo(QSize(1180, 560)));

    // Tab order in reading order: down the setup, then the run's buttons.
    const QList<QWidget *> order{
        spnPoints,         cboDirection,      cboToleranceKind, txtTolerance,     txtToleranceUnit,
        chkToleranceBelow, txtToleranceBelow, cboDecision,      txtBand,          txtStable,
        spnReadings,       cboReference,      cboReferencePort, cboReferenceType, chkMeter,
        cboMeter,          cboMeterPort,      cboOutputRange,   txtTemperature,   txtHumidity,
        txtCustomer,       txtSite,           txtTag,           cmdStart,         tblPoints,
        cmdSkip,           cmdCancel,         cmdCertificate,   cmdClose};
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs,
    // starting at the second entry. A new control needs its place in the list above to be reached
    // in reading order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(cmdStart, &QPushButton::clicked, this, &frmVerify::cmdStart_Click);
    connect(cmdSkip, &QPushButton::clicked, this, &frmVerify::cmdSkip_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmVerify::cmdCancel_Click);
    connect(cmdCertificate, &QPushButton::clicked, this, &frmVerify::cmdCertificate_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // These three boxes decide whether others can be edited. They are connected only after
    // building, since filling a combo box already emits currentIndexChanged and updateEnabled
    // would then touch fields not yet set.
    connect(cboToleranceKind, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(chkToleranceBelow, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(chkMeter, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
    refreshReferences();
}

frmVerify::~frmVerify() = default;

void frmVerify::buildSetup(QGroupBox *box)
{
    // The start value of 5 gives targets at 0, 25, 50, 75 and 100 % of the span.
    spnPoints = spinBox(box, "spnPoints", Verification::MinTargets, Verification::MaxTargets, 5);
    spnPoints->setToolTip(QStringLiteral("Targets spread evenly from 0 to 100 % of the span"));
    cboDirection =
        comboBox(box, "cboDirection", {QStringLiteral("Up and down"), QStringLiteral("Up only")});

    // The order of the texts is part of the logic: setupFromBoxes casts the index to LimitKind,
    // and updateEnabled takes index 2 as the absolute tolerance, the one kind that needs a unit.
    cboToleranceKind = comboBox(
        box, "cboToleranceKind",
        {QStringLiteral("% of span"), QStringLiteral("% of reading"), QStringLiteral("absolute")});
    txtTolerance = lineEdit(box, "txtTolerance", QStringLiteral("0.25"));
    txtToleranceUnit = lineEdit(box, "txtToleranceUnit", QStringLiteral("Pa"));
    txtToleranceUnit->setToolTip(QStringLiteral("The unit of an absolute tolerance: the "
                                                "instrument's unit"));
    chkToleranceBelow =
        named(new QCheckBox(QStringLiteral("Different below"), box), "chkToleranceBelow");
    txtToleranceBelow = lineEdit(box, "txtToleranceBelow", QStringLiteral("0.25"));
    cboDecision = comboBox(box, "cboDecision",
                           {QStringLiteral("Simple acceptance"), QStringLiteral("Guard band")});

    // A default-made Settings supplies the start values, so the boxes follow the defaults of the
    // run without a second copy of the numbers here.
    const Verification::Settings defaults;
    txtBand = lineEdit(box, "txtBand", Tolerances::decimalText(defaults.stableBandPctSpan));
    txtStable = lineEdit(box, "txtStable", Tolerances::decimalText(defaults.stableSeconds));
    spnReadings = spinBox(box, "spnReadings", 1, Verification::MaxReadingsPerPoint,
                          defaults.readingsPerPoint);

    const VerificationBench::BenchPorts ports =
        VerificationBench::benchPortsOf(m_ctx.settings, m_bench.meter);
    cboReference = comboBox(box, "cboReference");
    cboReferencePort = portList(box, "cboReferencePort", ports.referencePort);
    cboReferenceType = comboBox(box, "cboReferenceType");
    for (const VerificationBench::ReferenceType &t : VerificationBench::ReferenceTypes)
        cboReferenceType->addItem(QLatin1String(t.name), static_cast<int>(t.device));
    // The stored type is a position in ReferenceTypes, not a device value. It can serve as the
    // index because the loop above added the types in that same order; the device itself travels
    // as item data.
    cboReferenceType->setCurrentIndex(ports.referenceType);
    chkMeter =
        named(new QCheckBox(QStringLiteral("Read the output with a multimeter"), box), "chkMeter");
    cboMeter = comboBox(box, "cboMeter");
    cboMeterPort = portList(box, "cboMeterPort", ports.meterPort);
    cboOutputRange = comboBox(box, "cboOutputRange");
    for (OutputConfig::Supply supply :
         {OutputConfig::Supply::TwoWire, OutputConfig::Supply::ThreeWire,
          OutputConfig::Supply::FourWire}) {
        // A range index means something only within its supply, as each supply counts its ranges
        // from 0. The item data therefore holds the pair, supply first and index second, and run()
        // takes it apart in that order.
        for (int i = 0; i < OutputConfig::rangeEntries(supply).size(); ++i)
            cboOutputRange->addItem(VerificationBench::outputRangeText(supply, i),
                                    QVariantList{static_cast<int>(supply), i});
    }

    txtTemperature = lineEdit(box, "txtTemperature");
    // A placeholder is not text: the box still reads as empty, so an untouched temperature reaches
    // the setup as an empty string and not as these words.
    txtTemperature->setPlaceholderText(kNotRecorded);
    txtHumidity = lineEdit(box, "txtHumidity");
    txtHumidity->setPlaceholderText(kNotRecorded);
    txtCustomer = lineEdit(box, "txtCustomer");
    txtSite = lineEdit(box, "txtSite",
                       VerificationBench::setting(&m_ctx.settings, VerificationBench::SiteKey));
    txtTag = lineEdit(box, "txtTag");
    cmdStart = named(new QPushButton(QStringLiteral("&Start"), box), "cmdStart");

    auto *form = new QFormLayout(box);
    // Puts one or more boxes on a line behind one label. The list must not be empty, since its
    // first widget becomes the label's buddy; without a buddy the "&" in the label would give no
    // keyboard shortcut.
    const auto row = [&](const QString &label, std::initializer_list<QWidget *> widgets) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : widgets)
            line->addWidget(w);
        auto *text = new QLabel(label, box);
        text->setBuddy(*widgets.begin());
        form->addRow(text, line);
    };
    row(QStringLiteral("&Points"), {spnPoints, cboDirection});
    row(QStringLiteral("&Tolerance"), {cboToleranceKind, txtTolerance, txtToleranceUnit});
    row(QString(), {chkToleranceBelow, txtToleranceBelow});
    row(QStringLiteral("&Decision rule"), {cboDecision});
    row(QStringLiteral("Stable within (% of span)"), {txtBand});
    row(QStringLiteral("Stable for (s)"), {txtStable});
    row(QStringLiteral("Readings per point"), {spnReadings});
    row(QStringLiteral("&Reference"), {cboReference});
    row(QStringLiteral("Reference port, type"), {cboReferencePort, cboReferenceType});
    row(QString(), {chkMeter});
    row(QStringLiteral("&Multimeter"), {cboMeter});
    row(QStringLiteral("Meter port, output"), {cboMeterPort, cboOutputRange});
    row(QStringLiteral("Temperature (\u00b0C)"), {txtTemperature});
    row(QStringLiteral("Humidity (%)"), {txtHumidity});
    row(QStringLiteral("&Customer"), {txtCustomer});
    row(QStringLiteral("Site"), {txtSite});
    row(QStringLiteral("Tag"), {txtTag});
    form->addRow(cmdStart);
}

void frmVerify::buildRun(QGroupBox *box)
{
    lblTarget = valueLabel(box, "lblTarget");
    lblReference = valueLabel(box, "lblReference");
    lblInstrument = valueLabel(box, "lblInstrument");
    lblStability = valueLabel(box, "lblStability");
    // showSettling colours this label through its palette's window colour, which a label paints
    // only when it fills its own background.
    lblStability->setAutoFillBackground(true);
    lblStatus = named(new QLabel(box), "lblStatus");
    lblStatus->setWordWrap(true);
    pbaPoints = named(new QProgressBar(box), "pbaPoints");
    // A range of 0 to 0 would make the bar show endless activity, so it idles at 0 of 1 until the
    // run tells how many points are planned.
    pbaPoints->setRange(0, 1);
    pbaPoints->setValue(0);
    pbaPoints->setFormat(QString()); // until a run has points

    tblPoints = named(new QTableWidget(0, ColumnCount, box), "tblPoints");
    // The headings stand in the order of the Column enum, and showPoint puts the cells in by the
    // same positions, so a new column has to be added to all of them at the same place.
    tblPoints->setHorizontalHeaderLabels(
        {QStringLiteral("Point"), QStringLiteral("Direction"), QStringLiteral("Target"),
         QStringLiteral("Applied"), QStringLiteral("Reading"), QStringLiteral("Error % span"),
         QStringLiteral("Output"), QStringLiteral("Output error % span"),
         QStringLiteral("U (k=2) % span"), QStringLiteral("Verdict")});
    tblPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPoints->verticalHeader()->hide();
    tblPoints->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Tab leaves the table for the next control instead of walking through its cells, which keeps
    // the window's tab order usable.
    tblPoints->setTabKeyNavigation(false);

    cmdSkip = named(new QPushButton(QStringLiteral("S&kip point"), box), "cmdSkip");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), box), "cmdCancel");
    cmdCertificate =
        named(new QPushButton(QStringLiteral("C&ertificate..."), box), "cmdCertificate");
    cmdClose = named(new QPushButton(QStringLiteral("Cl&ose"), box), "cmdClose");
    lblVerdict = named(new QLabel(box), "lblVerdict");
    QFont bold = lblVerdict->font();
    bold.setBold(true);
    lblVerdict->setFont(bold);
    lblSaved = named(new QLabel(box), "lblSaved");
    lblSaved->setWordWrap(true);
    lblSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *readings = new QGridLayout;
    // Each reading takes two grid columns, the label and then its value, so the pairs on a row
    // start at columns 0 and 2.
    const auto add = [&](int row, int column, const QString &label, QLabel *value) {
        readings->addWidget(new QLabel(label, box), row, column);
        readings->addWidget(value, row, column + 1);
    };
    add(0, 0, QStringLiteral("Target"), lblTarget);
    add(0, 2, QStringLiteral("Stability"), lblStability);
    add(1, 0, QStringLiteral("Reference"), lblReference);
    add(1, 2, QStringLiteral("Instrument"), lblInstrument);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdSkip);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdCertificate);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(box);
    layout->addLayout(readings);
    layout->addWidget(lblStatus);
    layout->addWidget(pbaPoints);
    layout->addWidget(tblPoints, 1);
    layout->addWidget(lblVerdict);
    layout->addLayout(buttons);
    layout->addWidget(lblSaved);
}

// Fills both lists anew while keeping the choices by serial number, not by position, since rows
// may have been added or removed. A serial that is gone leaves the first row chosen.
void frmVerify::refreshReferences()
{
    // Read before the lists are cleared, as clearing drops the current item and its data.
    const QString reference = cboReference->currentData().toString();
    const QString meter = cboMeter->currentData().toString();
    cboReference->clear();
    cboMeter->clear();
    const VerificationBench::RegisterChoices rows =
        VerificationBench::registerChoices(m_bench.historyPath);
    // The status is shown before the test below, so a register that did not open can still give
    // its reason.
    if (!rows.status.isEmpty())
        lblStatus->setText(rows.status);
    if (!rows.opened)
        return;
    for (const VerificationBench::RegisterChoices::Row &r : rows.references)
        cboReference->addItem(r.text, r.serial);
    for (const VerificationBench::RegisterChoices::Row &r : rows.meters)
        cboMeter->addItem(r.text, r.serial);
    if (const int i = cboReference->findData(reference); i >= 0)
        cboReference->setCurrentIndex(i);
    if (const int i = cboMeter->findData(meter); i >= 0)
        cboMeter->setCurrentIndex(i);
    updateEnabled();
}

// Works out every control from the current state rather than from what changed, so it can be
// called at any time and as often as needed. With a run on, only Skip and Cancel of the controls
// handled here stay enabled.
void frmVerify::updateEnabled()
{
    const bool idle = !m_running;
    for (QWidget *w : QList<QWidget *>{
             spnPoints, cboDirection, cboToleranceKind, txtTolerance, chkToleranceBelow,
             cboDecision, txtBand, txtStable, spnReadings, cboReference, cboReferencePort,
             cboReferenceType, chkMeter, txtTemperature, txtHumidity, txtCustomer, txtSite, txtTag})
        w->setEnabled(idle);
    txtToleranceUnit->setEnabled(idle && cboToleranceKind->currentIndex() == 2);
    txtToleranceBelow->setEnabled(idle && chkToleranceBelow->isChecked());
    const bool meter = idle && chkMeter->isChecked();
    cboMeter->setEnabled(meter);
    cboMeterPort->setEnabled(meter);
    cboOutputRange->setEnabled(meter);
    // A run needs a reference, so an empty list keeps Start off. cmdStart_Click tests this state
    // too.
    cmdStart->setEnabled(idle && cboReference->count() > 0);
    cmdSkip->setEnabled(m_running);
    cmdCancel->setEnabled(m_running);
    // A certificate needs a finished run whose record is in the history, and an aborted one gets
    // none. The order of the tests matters: m_record must hold a record before its verdict is
    // asked for.
    cmdCertificate->setEnabled(idle && m_record && m_recordKept &&
                               m_record->verdict() != Verification::RunVerdict::Aborted);
}

QDateTime frmVerify::wallNow() const
{
    return m_bench.wallClock ? m_bench.wallClock() : QDateTime::currentDateTime();
}

// Collects the boxes as texts and leaves reading and checking them to choicesOf, which gives the
// reason in error when it refuses. Nothing is shown or changed here, so the caller decides what to
// do with a refusal.
std::optional<RunSetup> frmVerify::setupFromBoxes(QString &error) const
{
    VerificationBench::SetupTexts b;
    b.points = spnPoints->value();
    b.upAndDown = cboDirection->currentIndex() == 0;
    b.toleranceKind = static_cast<VerificationBench::LimitKind>(cboToleranceKind->currentIndex());
    b.tolerance = txtTolerance->text();
    b.toleranceUnit = txtToleranceUnit->text();
    // Left unset when the box is not ticked, so a text still standing in the disabled field does
    // not count as a second tolerance.
    if (chkToleranceBelow->isChecked())
        b.toleranceBelow = txtToleranceBelow->text();
    b.rule = cboDecision->currentIndex() == 0 ? Grading::DecisionRule::SimpleAcceptance
                                              : Grading::DecisionRule::GuardBand;
    b.band = txtBand->text();
    b.stable = txtStable->text();
    b.readings = spnReadings->value();
    b.temperature = txtTemperature->text();
    b.humidity = txtHumidity->text();
    b.referenceSerial = cboReference->currentData().toString();
    b.withMeter = chkMeter->isChecked();
    b.meterSerial = cboMeter->currentData().toString();
    b.customer = txtCustomer->text();
    const std::optional<VerificationBench::RunChoices> choices =
        VerificationBench::choicesOf(b, error);
    if (!choices)
        return std::nullopt;
    return VerificationBench::runSetupOf(*choices, &m_ctx.settings);
}

void frmVerify::cmdStart_Click()
{
    // Enter calls this method directly, without the button, so the button's state has to be tested
    // here as well. The test of m_running keeps a second run from starting inside the first.
    if (m_running || !cmdStart->isEnabled())
        return;
    run();
    // By now run() has returned and its gate has cleared m_running, so this close is accepted
    // where the one made during the run was refused.
    if (m_closeAfterRun)
        close();
}

void frmVerify::cmdSkip_Click()
{
    if (m_run)
        m_run->skipPoint();
}

void frmVerify::cmdCancel_Click()
{
    // Remembered as well as passed on, because m_run is still null while the bench is being
    // prepared. showTarget hands such an early Cancel to the run once there is one.
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
}

// Both refusals come before the gate and the clearing, so a start that is turned down leaves the
// last record, its table and its certificate button as they were. From the gate on, each return
// puts the controls back through its destructor.
void frmVerify::run()
{
    if (m_bench.lineTaken && m_bench.lineTaken()) {
        const QString text = QStringLiteral(
            "The main window is using the instrument (a transfer, the live reading or the "
            "output tests). Start the verification when that has ended.");
        lblStatus->setText(text);
        m_ctx.prompts.tell(text, Prompts::Icon::Warning);
        return;
    }
    QString error;
    std::optional<RunSetup> setup = setupFromBoxes(error);
    if (!setup) {
        m_ctx.prompts.tell(error, Prompts::Icon::Warning);
        return;
    }
    RunGate gate(*this);
    // The old record goes before the new run starts. If the run then gives none, the window has
    // nothing to certify instead of a result that no longer matches the table.
    m_record.reset();
    m_recordKept = false;
    lblSaved->clear();
    lblVerdict->clear();
    lblVerdict->setStyleSheet(QString());
    tblPoints->setRowCount(0);
    m_pointsDone = 0;
    // Kept from the start of the run, so the history and a certificate written later name the same
    // site even if the box is edited in between.
    m_site = txtSite->text().trimmed();
    RunSetup &s = *setup;

    VerificationBench::BenchRun bench;
    bench.historyPath = m_bench.historyPath;
    bench.reference = m_bench.reference;
    bench.referencePort = cboReferencePort->currentData().toInt();
    bench.device = static_cast<Ref::Device>(cboReferenceType->currentData().toInt());
    bench.withMeter = chkMeter->isChecked();
    bench.meter = m_bench.meter;
    bench.meterPort = cboMeterPort->currentData().toInt();
    // With no range chosen the list is empty and value() gives an invalid variant, so both numbers
    // become 0 rather than reading past the end.
    const QVariantList range = cboOutputRange->currentData().toList();
    bench.supply = static_cast<OutputConfig::Supply>(range.value(0).toInt());
    bench.rangeIndex = range.value(1).toInt();
    bench.context = VerificationDatabase::RunContext{m_site, txtTag->text().trimmed(), 0};
    bench.status = [this](const QString &text) { lblStatus->setText(text); };
    bench.tell = [this](const QString &text) { m_ctx.prompts.tell(text, Prompts::Icon::Warning); };
    bench.planned = [this](int points) {
        pbaPoints->setRange(0, points);
        pbaPoints->setValue(0);
        pbaPoints->setFormat(QStringLiteral("%v of %m points"));
    };
    // The device is copied into the callback when it is made, so bench.device must already be set
    // at this point.
    bench.referenceOpen = [this, device = bench.device] {
        if (m_bench.simulatedReference)
            m_bench.simulatedReference(device);
    };
    // Gives Skip and Cancel the run they act on; until this is called they find a null pointer.
    bench.running = [this](Verification::VerificationRun *run) { m_run = run; };

    VerificationCalls calls;
    calls.showStatus = [this](const QString &text) { lblStatus->setText(text); };
    calls.showTarget = [this, &s](const Verification::TestPoint &, double target) {
        // A Cancel that came before the pass began ends it at its first point.
        if (m_cancelled && m_run)
            m_run->cancel();
        lblTarget->setText(VerificationBench::spanValueText(target, s));
        // Dashes replace the readings of the previous point, so an old value is not taken for one
        // at the new target.
        lblReference->setText(QStringLiteral("-"));
        lblInstrument->setText(QStringLiteral("-"));
        // The target is in the unit of the span and the pump wants the reference's own unit, hence
        // the division: with a factor of 100, a target of 250 becomes 2.5. A factor of 0 is left
        // out, as it cannot be divided by.
        if (m_bench.handPump && s.referenceToSpan != 0)
            m_bench.handPump(target / s.referenceToSpan);
    };
    // This and the other callbacks that take s by reference rely on the setup held in this method,
    // so they must not be kept beyond the run.
    calls.showReference = [this, &s](double applied) {
        lblReference->setText(VerificationBench::spanValueText(applied, s));
    };
    calls.showInstrument = [this, &s](double reading) {
        lblInstrument->setText(VerificationBench::displayValueText(reading, s));
    };
    calls.showSettling = [this](VerificationCalls::Settling state, double steady, double hold) {
        showSettling(state, steady, hold);
    };
    calls.showPoint = [this, &s](const PointResult &p) { showPoint(p, s); };
    calls.warn = [this](const QString &w) { m_ctx.prompts.tell(w, Prompts::Icon::Warning); };
    calls.wallClock = [this] { return wallNow(); };

    VerificationBench::BenchRunEnd end = VerificationBench::runOnBench(
        m_ctx.clock, m_ctx.transport, m_ctx.instrument, m_ctx.utils, s, calls, bench);
    // Without a record there is no verdict to show, and the status line keeps the last text the
    // bench put there.
    if (!end.record)
        return;
    m_record = std::move(end.record);
    const VerificationBench::Kept &kept = end.kept;
    m_recordKept = !kept.historyError;
    // An aborted run keeps the status text it ended with; only a completed one gets the closing
    // text, which depends on whether the history took the record.
    if (m_record->verdict() != Verification::RunVerdict::Aborted)
        lblStatus->setText(VerificationBench::endedText(m_recordKept));
    // The verdict is shown even when the history failed, and before the warning about it. The gate
    // is still held here, so the certificate button comes on only when this method returns.
    showVerdict();
    if (kept.historyError)
        m_ctx.prompts.tell(kept.text, Prompts::Icon::Warning);
}

void frmVerify::showSettling(VerificationCalls::Settling state, double steady, double hold)
{
    lblStability->setText(VerificationBench::settlingText(state, steady, hold));
    QPalette pal = lblStability->palette();
    pal.setColor(QPalette::Window, VerificationBench::settlingColour(state));
    lblStability->setPalette(pal);
}

void frmVerify::showPoint(const PointResult &p, const RunSetup &s)
{
    const int row = tblPoints->rowCount();
    tblPoints->insertRow(row);
    const QStringList cells = VerificationBench::pointRow(p, s);
    const QColor colour = VerificationBench::shadeColour(VerificationBench::rowShade(p));
    for (int c = 0; c < ColumnCount; ++c) {
        // value() gives an empty text for a cell the row does not have, so a short list leaves
        // blank cells. The table takes ownership of each item in setItem.
        auto *item = new QTableWidgetItem(cells.value(c));
        item->setBackground(colour);
        // The shade behind the text is fixed, so the text colour is fixed too; a light text from a
        // dark desktop theme could be unreadable on it.
        item->setForeground(QColor(Qt::black));
        tblPoints->setItem(row, c, item);
    }
    tblPoints->scrollToItem(tblPoints->item(row, 0));
    // Counts up first and then shows the number: the third point of 9 planned makes the bar read
    // "3 of 9 points".
    pbaPoints->setValue(++m_pointsDone);
}

// Needs m_record to hold a record, as it is read without a test; run() calls it right after
// storing one.
void frmVerify::showVerdict()
{
    lblVerdict->setText(VerificationBench::verdictLine(*m_record));
    lblVerdict->setStyleSheet(
        QStringLiteral("color: %1").arg(VerificationBench::verdictColour(m_record->verdict())));
    updateEnabled();
}

// Dismissing the file dialog changes nothing, not even the saved line of an earlier certificate.
// That line is cleared only once a path is chosen, so after a failure it does not still announce
// the previous file.
void frmVerify::cmdCertificate_Click()
{
    if (!m_record || !m_recordKept || m_running)
        return;
    const std::optional<QString> path =
        m_ctx.prompts.saveFile(VerificationBench::certificateFileRequest(*m_record));
    if (!path || path->isEmpty())
        return;
    const QString pdf = VerificationBench::certificatePdfPath(*path);
    lblSaved->clear();

    const QString key = VerificationBench::certificateKey(&m_ctx.settings);
    VerificationDatabase database(m_bench.historyPath);
    // The date of issue comes from wallNow, the clock the run used as well, so a bench with its
    // own clock dates both alike.
    const Certificate::Issued issued = VerificationBench::issueCertificate(
        database, *m_record, pdf, key, wallNow().date(), m_site);
    if (!issued.error.isEmpty()) {
        // Both texts go in with one arg call, which replaces them in a single pass; a path that
        // itself contains "%2" stays as it is.
        m_ctx.prompts.tell(QStringLiteral("The certificate %1 was not written: %2")
                               .arg(QDir::toNativeSeparators(pdf), issued.error),
                           Prompts::Icon::Warning);
        return;
    }
    lblSaved->setText(VerificationBench::certificateSavedText(pdf, !key.isEmpty()));
}

void frmVerify::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the window again picks up references registered in the meantime. During a run the
    // lists are left alone.
    if (!m_running)
        refreshReferences();
}

void frmVerify::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The run ends as aborted first; the window closes once it has.
        m_closeAfterRun = true;
        cmdCancel_Click();
        // Accepting would hide the window while run() is still working with its labels and table.
        // cmdStart_Click closes it afterwards because m_closeAfterRun is set.
        event->ignore();
        return;
    }
    event->accept();
}

void frmVerify::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // During a run Escape only cancels and the window stays open; a further Escape after the
        // run has ended closes it.
        if (m_running)
            cmdCancel_Click();
        else
            close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An enabled button with the focus takes Enter, so Skip or Cancel can be pressed by
        // keyboard during a run. With the focus elsewhere, Enter starts a run when none is on and
        // otherwise does nothing.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget());
            button && button->isEnabled()) {
            button->click();
            return;
        }
        if (!m_running)
            cmdStart_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
