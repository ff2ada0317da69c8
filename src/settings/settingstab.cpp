#include "settingstab.h"

#include "pinadjust.h"
#include "settingslists.h"
#include "settingsrules.h"
#include "textbox.h"
#include "updown.h"
#include "writerefusals.h"

#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int ReadBarMaximum = 165;
constexpr int ReadStep = 5;
const QString kRangeFont = QStringLiteral("MS Sans Serif");

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QComboBox *makeList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

TextBox *makeBox(QWidget *parent, const char *name, int width = 70)
{
    auto *box = new TextBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedWidth(width);
    return box;
}

UpDown *makeSpinner(QWidget *parent, const char *name)
{
    auto *spin = new UpDown(parent);
    spin->setObjectName(QLatin1String(name));
    return spin;
}

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

void setEnabledAll(std::initializer_list<QWidget *> widgets, bool on)
{
    for (QWidget *w : widgets) {
        if (!w)
            continue;
        // A control that is switched off with the focus in it gives the
        // focus up rather than passing it on (which would run the next
        // control's got-focus handler).
        if (!on && w->hasFocus())
            w->clearFocus();
        w->setEnabled(on);
    }
}

// Selects a list entry as the program does: no click handler runs (the
// handlers are connected to the user's choice only). An entry that does
// not exist leaves the list without selection.
void selectEntry(QComboBox *list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QFont rangeFont(int points, bool bold)
{
    QFont f(kRangeFont, points);
    f.setBold(bold);
    return f;
}

} // namespace

SettingsTab::SettingsTab(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_transfer(context.transport, context.instrument, context.utils, m_model)
{
    setObjectName(QStringLiteral("SettingsTab"));
    buildControls();
    m_bar2.setBar(ProgressBar2);
    connectHandlers();

    // The state the main window opens with: the lists filled, the settings
    // blank and unusable until a read, "Read from Tx" ready.
    FillSettingLists();
    InitUnitSuffixes();
    setEnabledAll({PinChange, PinValue, DisplayCombo, UnitsCombo, CustCombo, DecCombo, FailCombo,
                   dplo, dphi, dslo, dshi, Filter},
                  false);
    BlankTxSettings();
    UpFromTxr->setEnabled(true);
    UpToTxr->setEnabled(false);
}

SettingsTab::~SettingsTab()
{
    delete m_pinWindow.data();
}

PinAdjust *SettingsTab::pinWindow() const
{
    return m_pinWindow.data();
}

void SettingsTab::buildControls()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    outer->addLayout(left);
    outer->addLayout(right);

    // Display and range settings.
    Frame7 = makeFrame(this, "Frame7", QStringLiteral("Display && Range Settings"));
    {
        auto *g = new QGridLayout(Frame7);
        int row = 0;
        auto listRow = [&](QLabel *&label, const char *labelName, const QString &caption,
                           QComboBox *&list, const char *listName) {
            label = makeLabel(Frame7, labelName, caption);
            list = makeList(Frame7, listName);
            g->addWidget(label, row, 0);
            g->addWidget(list, row, 1, 1, 2);
            ++row;
        };
        listRow(lblDisplayCombo, "lblDisplayCombo", QStringLiteral("Display"), DisplayCombo,
                "DisplayCombo");
        listRow(lblUnitsCombo, "lblUnitsCombo", QStringLiteral("Units"), UnitsCombo, "UnitsCombo");
        listRow(lblCustCombo, "lblCustCombo", QStringLiteral("Custom Units"), CustCombo,
                "CustCombo");
        listRow(lblDecCombo, "lblDecCombo", QStringLiteral("Decimal Pnt."), DecCombo, "DecCombo");
        auto boxRow = [&](QLabel *&label, const char *labelName, const QString &caption,
                          TextBox *&box, const char *boxName, UpDown *&spin, const char *spinName) {
            label = makeLabel(Frame7, labelName, caption);
            box = makeBox(Frame7, boxName);
            spin = makeSpinner(Frame7, spinName);
            g->addWidget(label, row, 0);
            g->addWidget(box, row, 1);
            g->addWidget(spin, row, 2, Qt::AlignLeft);
            ++row;
        };
        boxRow(lbldplo, "lbldplo", QStringLiteral("Diff. Press. Low"), dplo, "dplo", UpDown1,
               "UpDown1");
        boxRow(lbldphi, "lbldphi", QStringLiteral("Diff. Press. Hi"), dphi, "dphi", UpDown2,
               "UpDown2");
        boxRow(lbldslo, "lbldslo", QStringLiteral("Display Low"), dslo, "dslo", UpDown3, "UpDown3");
        boxRow(lbldshi, "lbldshi", QStringLiteral("Display Hi"), dshi, "dshi", UpDown4, "UpDown4");
        UpDown3->setRange(-19999, 19999);
        UpDown4->setRange(-19999, 19999);
        lblRangeText = makeLabel(Frame7, "lblRangeText", QStringLiteral("Instrument Range:"));
        RangeText = makeLabel(Frame7, "RangeText", QString());
        RangeText->setWordWrap(true);
        RangeText->setMinimumWidth(180);
        RangeText->setFont(rangeFont(12, true));
        g->addWidget(lblRangeText, row++, 0, 1, 3);
        g->addWidget(RangeText, row++, 0, 1, 3);
    }
    left->addWidget(Frame7);

    // Identity and transfer.
    {
        auto *g = new QGridLayout;
        lblIssueNo = makeLabel(this, "lblIssueNo", QStringLiteral("Firmware:"));
        IssueNo = makeLabel(this, "IssueNo", QString());
        lblUnitID = makeLabel(this, "lblUnitID", QStringLiteral("Unit ID:"));
        UnitID = makeLabel(this, "UnitID", QString());
        g->addWidget(lblIssueNo, 0, 0);
        g->addWidget(IssueNo, 0, 1);
        g->addWidget(lblUnitID, 1, 0);
        g->addWidget(UnitID, 1, 1);
        left->addLayout(g);
    }
    left->addStretch(1);

    // Relay settings.
    RelaySettings = makeFrame(this, "RelaySettings", QStringLiteral("Relay Settings"));
    RelaySettings->setToolTip(
        QStringLiteral("For instruments with relays define trigger levels here."));
    {
        auto *g = new QGridLayout(RelaySettings);
        auto pair = [&](int row, int column, TextBox *&box, const char *boxName, UpDown *&spin,
                        const char *spinName, int width) {
            auto *cell = new QHBoxLayout;
            cell->setSpacing(0);
            box = makeBox(RelaySettings, boxName, width);
            spin = makeSpinner(RelaySettings, spinName);
            cell->addWidget(box);
            cell->addWidget(spin);
            cell->addStretch(1);
            g->addLayout(cell, row, column);
        };
        Label25 = makeLabel(RelaySettings, "Label25", QStringLiteral("Relay 1"));
        Label26 = makeLabel(RelaySettings, "Label26", QStringLiteral("On"));
        Label27 = makeLabel(RelaySettings, "Label27", QStringLiteral("Off"));
        Label33 = makeLabel(RelaySettings, "Label33", QStringLiteral("Delay (s)"));
        lblRelay1Cond = makeLabel(RelaySettings, "lblRelay1Cond", QStringLiteral("Display Alarm"));
        g->addWidget(Label25, 1, 0);
        g->addWidget(Label26, 0, 1);
        g->addWidget(Label27, 0, 2);
        g->addWidget(Label33, 0, 3);
        g->addWidget(lblRelay1Cond, 0, 4);
        pair(1, 1, Relay1Set, "Relay1Set", UpDown9, "UpDown9", 60);
        pair(1, 2, Relay1Reset, "Relay1Reset", UpDown10, "UpDown10", 60);
        pair(1, 3, Relay1Delay, "Relay1Delay", UpDown14, "UpDown14", 40);
        Relay1Cond = makeList(RelaySettings, "Relay1Cond");
        g->addWidget(Relay1Cond, 1, 4);

        Relay2 = makeLabel(RelaySettings, "Relay2", QStringLiteral("Relay 2"));
        Label29 = makeLabel(RelaySettings, "Label29", QStringLiteral("On"));
        Label31 = makeLabel(RelaySettings, "Label31", QStringLiteral("Off"));
        Label34 = makeLabel(RelaySettings, "Label34", QStringLiteral("Delay (s)"));
        lblRelay2Cond = makeLabel(RelaySettings, "lblRelay2Cond", QStringLiteral("Display Alarm"));
        g->addWidget(Relay2, 3, 0);
        g->addWidget(Label29, 2, 1);
        g->addWidget(Label31, 2, 2);
        g->addWidget(Label34, 2, 3);
        g->addWidget(lblRelay2Cond, 2, 4);
        pair(3, 1, Relay2Set, "Relay2Set", UpDown11, "UpDown11", 60);
        pair(3, 2, Relay2Reset, "Relay2Reset", UpDown12, "UpDown12", 60);
        pair(3, 3, Relay2Delay, "Relay2Delay", UpDown13, "UpDown13", 40);
        Relay2Cond = makeList(RelaySettings, "Relay2Cond");
        g->addWidget(Relay2Cond, 3, 4);
        for (QComboBox *cond : {Relay1Cond, Relay2Cond})
            cond->addItems(SettingsLists::displayAlarms());
        UpDown14->setRange(0, 250);
        UpDown13->setRange(0, 250);
        // Usable once a read has found an instrument with display alarms.
        setEnabledAll({lblRelay1Cond, lblRelay2Cond, Relay1Cond, Relay2Cond}, false);
    }
    right->addWidget(RelaySettings);

    // Functional settings.
    Frame5 = makeFrame(this, "Frame5", QStringLiteral("Functional Settings"));
    {
        auto *g = new QGridLayout(Frame5);
        lblFilter = makeLabel(Frame5, "lblFilter", QStringLiteral("Filter"));
        Filter = makeBox(Frame5, "Filter", 50);
        UpDown5 = makeSpinner(Frame5, "UpDown5");
        UpDown5->setRange(0, 600);
        lblFilterUnit = makeLabel(Frame5, "lblFilterUnit", QStringLiteral("sec's"));
        auto *filterCell = new QHBoxLayout;
        filterCell->setSpacing(0);
        filterCell->addWidget(Filter);
        filterCell->addWidget(UpDown5);
        filterCell->addStretch(1);
        g->addWidget(lblFilter, 0, 0);
        g->addLayout(filterCell, 0, 1);
        g->addWidget(lblFilterUnit, 0, 2);
        lblFailCombo = makeLabel(Frame5, "lblFailCombo", QStringLiteral("Fault O/P"));
        FailCombo = makeList(Frame5, "FailCombo");
        lblFailLevel = makeLabel(Frame5, "lblFailLevel", QStringLiteral("level"));
        g->addWidget(lblFailCombo, 1, 0);
        g->addWidget(FailCombo, 1, 1);
        g->addWidget(lblFailLevel, 1, 2);
        lblAZ1 = makeLabel(Frame5, "lblAZ1", QStringLiteral("Auto Zero Interval"));
        cboAZero = makeList(Frame5, "cboAZero");
        cboAZero->setMaxVisibleItems(12);
        lblAZ2 = makeLabel(Frame5, "lblAZ2", QStringLiteral("hour's"));
        g->addWidget(lblAZ1, 2, 0);
        g->addWidget(cboAZero, 2, 1);
        g->addWidget(lblAZ2, 2, 2);
        // Usable once a read has found the auto-zero option fitted.
        setEnabledAll({cboAZero, lblAZ1, lblAZ2}, false);
    }
    right->addWidget(Frame5);

    // PIN.
    Frame15 = makeFrame(this, "Frame15", QStringLiteral("Pin Number"));
    {
        auto *h = new QHBoxLayout(Frame15);
        PinValue = makeLabel(Frame15, "PinValue", QString());
        PinValue->setFrameShape(QFrame::Box);
        PinValue->setMinimumWidth(60);
        PinValue->setAlignment(Qt::AlignCenter);
        PinChange = new QPushButton(QStringLiteral("Change Pin"), Frame15);
        PinChange->setObjectName(QStringLiteral("PinChange"));
        h->addWidget(PinValue);
        h->addWidget(PinChange);
    }
    right->addWidget(Frame15);

    // Transfer buttons and progress.
    {
        auto *h = new QHBoxLayout;
        UpFromTxr = new QPushButton(QStringLiteral("Read from Tx"), this);
        UpFromTxr->setObjectName(QStringLiteral("UpFromTxr"));
        UpToTxr = new QPushButton(QStringLiteral("Write to Tx"), this);
        UpToTxr->setObjectName(QStringLiteral("UpToTxr"));
        h->addWidget(UpFromTxr);
        h->addWidget(UpToTxr);
        right->addLayout(h);
        Frame8 = makeFrame(this, "Frame8", QString());
        auto *v = new QVBoxLayout(Frame8);
        ProgressBar2 = new QProgressBar(Frame8);
        ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
        ProgressBar2->setRange(0, ReadBarMaximum);
        ProgressBar2->setValue(0);
        ProgressBar2->setTextVisible(false);
        v->addWidget(ProgressBar2);
        right->addWidget(Frame8);
    }
    right->addStretch(1);
}

void SettingsTab::connectHandlers()
{
    connect(&m_ctx.instrument, &Instrument::identified, this, &SettingsTab::Instrument_Identified);

    connect(UpFromTxr, &QPushButton::clicked, this, &SettingsTab::UpFromTxr_Click);
    connect(UpToTxr, &QPushButton::clicked, this, &SettingsTab::UpToTxr_Click);
    connect(PinChange, &QPushButton::clicked, this, &SettingsTab::PinChange_Click);

    // A list's click is the user's choice (activated), never the program's
    // own selection.
    connect(UnitsCombo, &QComboBox::activated, this, &SettingsTab::UnitsCombo_Click);
    connect(DisplayCombo, &QComboBox::activated, this, &SettingsTab::DisplayCombo_Click);
    connect(CustCombo, &QComboBox::activated, this, &SettingsTab::CustCombo_Click);
    connect(DecCombo, &QComboBox::activated, this, &SettingsTab::DecCombo_Click);
    connect(FailCombo, &QComboBox::activated, this, &SettingsTab::FailCombo_Click);
    connect(cboAZero, &QComboBox::activated, this, &SettingsTab::cboAZero_Click);
    connect(Relay1Cond, &QComboBox::activated, this, &SettingsTab::Relay1Cond_Click);
    connect(Relay2Cond, &QComboBox::activated, this, &SettingsTab::Relay2Cond_Click);

    const std::array<TextBox *, 4> ranges{dplo, dphi, dslo, dshi};
    const std::array<UpDown *, 4> rangeSpinners{UpDown1, UpDown2, UpDown3, UpDown4};
    for (int i = 0; i < 4; ++i) {
        TextBox *box = ranges[static_cast<size_t>(i)];
        connect(box, &TextBox::gotFocus, this, [this, i] { RangeBox_GotFocus(i); });
        connect(box, &TextBox::lostFocus, this, [this, i] { RangeBox_LostFocus(i); });
        connect(box, &TextBox::keyPressed, this,
                [this, i](int key, const QString &) { RangeBox_KeyPress(i, key); });
        UpDown *spin = rangeSpinners[static_cast<size_t>(i)];
        connect(spin, &UpDown::upClick, this, [this, i] { RangeSpinner_Click(i, +1); });
        connect(spin, &UpDown::downClick, this, [this, i] { RangeSpinner_Click(i, -1); });
    }

    connect(Filter, &TextBox::gotFocus, this, &SettingsTab::Filter_GotFocus);
    connect(UpDown5, &UpDown::gotFocus, this, &SettingsTab::Filter_GotFocus);
    connect(Filter, &TextBox::lostFocus, this, &SettingsTab::Filter_LostFocus);
    connect(UpDown5, &UpDown::upClick, this, [this] { UpDown5_Click(+1); });
    connect(UpDown5, &UpDown::downClick, this, [this] { UpDown5_Click(-1); });

    const std::array<TextBox *, 4> levels{Relay1Set, Relay1Reset, Relay2Set, Relay2Reset};
    const std::array<UpDown *, 4> levelSpinners{UpDown9, UpDown10, UpDown11, UpDown12};
    for (int i = 0; i < 4; ++i) {
        TextBox *box = levels[static_cast<size_t>(i)];
        connect(box, &TextBox::lostFocus, this, [this, i] { RelayLevel_LostFocus(i); });
        connect(box, &TextBox::keyPressed, this,
                [this, i](int key, const QString &text) { RelayLevel_KeyPress(i, key, text); });
        UpDown *spin = levelSpinners[static_cast<size_t>(i)];
        connect(spin, &UpDown::upClick, this, [this, i] { RelaySpinner_Click(i, +1); });
        connect(spin, &UpDown::downClick, this, [this, i] { RelaySpinner_Click(i, -1); });
    }
    const std::array<TextBox *, 2> delays{Relay1Delay, Relay2Delay};
    const std::array<UpDown *, 2> delaySpinners{UpDown14, UpDown13};
    for (int r = 0; r < 2; ++r) {
        TextBox *box = delays[static_cast<size_t>(r)];
        connect(box, &TextBox::lostFocus, this, [this, r] { RelayDelay_LostFocus(r); });
        connect(box, &TextBox::keyPressed, this,
                [this, r](int key, const QString &text) { RelayDelay_KeyPress(r, key, text); });
        UpDown *spin = delaySpinners[static_cast<size_t>(r)];
        connect(spin, &UpDown::upClick, this, [this, r] { DelaySpinner_Click(r, +1); });
        connect(spin, &UpDown::downClick, this, [this, r] { DelaySpinner_Click(r, -1); });
    }
}

QLocale SettingsTab::locale() const
{
    return QLocale();
}

// --- Lists -------------------------------------------------------------------

void SettingsTab::FillSettingLists()
{
    UnitsCombo->clear();
    UnitsCombo->addItems(SettingsLists::units());
    DisplayCombo->clear();
    DisplayCombo->addItems(SettingsLists::displayModes());
    FailCombo->clear();
    FailCombo->addItems(SettingsLists::faultLevels());
    CustCombo->clear();
    CustCombo->addItems(SettingsLists::customUnits());
    m_flowUnitsAdded = false;
    DecCombo->clear();
    DecCombo->addItems(SettingsLists::decimalPoints());
}

void SettingsTab::InitUnitSuffixes()
{
    m_ctx.utils.UnitSuffix = SettingsLists::unitSuffixes();
}

// --- Identification ----------------------------------------------------------

void SettingsTab::Instrument_Identified()
{
    // A failed "!I" leaves what the tab shows alone (the flags are clear and
    // the lost-instrument reset has blanked the settings).
    if (m_ctx.transport.fFailRx)
        return;
    const InstrumentId &id = m_ctx.instrument.id();
    QString issue = id.FirmwareIssue;
    if (issue.endsWith(QLatin1Char('\r')))
        issue.chop(1); // the reply's CR is no part of the caption
    IssueNo->setText(issue);

    m_flowUnitsAdded = applyCustomUnitExtras(*CustCombo, customUnitExtras(id));

    const bool is740 = id.modelNumber() == 740;
    if (!id.RelaysFitted) {
        setEnabledAll({Relay1Set,   Relay1Reset, Relay2Set, Relay2Reset, Label25,
                       Label26,     Label27,     Label29,   Label31,     Relay2,
                       UpDown9,     UpDown10,    UpDown11,  UpDown12,    Relay1Delay,
                       Relay2Delay, UpDown13,    UpDown14,  Label33,     Label34},
                      false);
    } else {
        setEnabledAll({Relay1Set, Relay1Reset, Relay2Set, Relay2Reset, Label25, Label26, Label27,
                       Label29, Label31, Relay2, UpDown9, UpDown10, UpDown11, UpDown12},
                      true);
        if (is740)
            setEnabledAll({Relay1Delay, Relay2Delay, UpDown13, UpDown14, Label33, Label34}, true);
    }
}

// --- Blank, read, write --------------------------------------------------------

void SettingsTab::BlankTxSettings()
{
    m_model.clearMarks(11, 16);
    setEnabledAll({DisplayCombo,  UnitsCombo,   CustCombo,   DecCombo,      FailCombo,
                   Relay1Set,     Relay1Reset,  Relay2Set,   Relay2Reset,   Relay1Delay,
                   Relay2Delay,   Label25,      Label26,     Label27,       Label29,
                   Label31,       Relay2,       Label33,     Label34,       lblDisplayCombo,
                   lblUnitsCombo, lblCustCombo, lblDecCombo, lbldplo,       lbldphi,
                   lbldslo,       lbldshi,      lblFilter,   lblFilterUnit, lblFailCombo,
                   lblFailLevel,  lblIssueNo,   lblUnitID,   lblRangeText,  dplo,
                   dphi,          dslo,         dshi,        Filter,        UpDown1,
                   UpDown2,       UpDown3,      UpDown4,     UpDown5,       UpDown9,
                   UpDown10,      UpDown11,     UpDown12,    UpDown13,      UpDown14},
                  false);
    m_model.RangeBoxArmed.fill(false);
    m_model.FilterArmed = false;

    const bool events = m_ctx.utils.EditEventsEnabled;
    m_ctx.utils.EditEventsEnabled = false;
    for (QComboBox *list : {DisplayCombo, UnitsCombo, CustCombo, DecCombo, FailCombo})
        list->setCurrentIndex(-1);
    m_ctx.utils.EditEventsEnabled = events;

    for (TextBox *level : {Relay1Set, Relay1Reset, Relay2Set, Relay2Reset})
        level->setText(QStringLiteral("0"));
    for (TextBox *box : {Relay1Delay, Relay2Delay, Filter, dplo, dphi, dslo, dshi})
        box->clear();
    for (QLabel *label : {RangeText, UnitID, IssueNo})
        label->clear();
    Frame8->setTitle(QString());
}

void SettingsTab::UpFromTxr_Click()
{
    Utils &utils = m_ctx.utils;
    Transport &transport = m_ctx.transport;
    QProgressBar *bar4 = findControl<QProgressBar>(window(), "ProgressBar4");

    // 1. Gates on.
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->setEnabled(false);
    if (m_ctx.TabStrip1)
        m_ctx.TabStrip1->setEnabled(false);
    setEnabledAll({UpFromTxr, UpToTxr}, false);
    if (CustCombo->currentIndex() < 0 && CustCombo->count() > 0) {
        const bool events = utils.EditEventsEnabled;
        utils.EditEventsEnabled = false;
        CustCombo->setCurrentIndex(0);
        utils.EditEventsEnabled = events;
    }

    // 2. A fresh model and progress.
    m_model.PendingWrites = 0;
    m_model.clearAllMarks();
    m_bar4.setBar(bar4);
    for (QueuedProgress *bar : {&m_bar2, &m_bar4}) {
        if (!bar->bar())
            continue;
        bar->bar()->setRange(0, ReadBarMaximum);
        bar->setValueNow(0);
    }
    Frame8->setTitle(QStringLiteral("Upload Progress"));
    utils.OperationRunning = true;

    // Between the exchanges: the bars follow once the next command is out.
    const auto stepDone = [this] {
        m_bar2.stepLater(ReadStep);
        m_bar4.stepLater(ReadStep);
    };
    const auto autoZeroRead = [this, &utils] {
        if (auto *box = findControl<QCheckBox>(window(), "chkAZOption")) {
            const bool loading = utils.LoadingOptionFlags;
            utils.LoadingOptionFlags = true;
            box->setChecked(m_model.AutoZeroFitted);
            utils.LoadingOptionFlags = loading;
        }
    };

    // 3 to 5. The exchanges, the identification and the unit identity; a
    // unit identity query that failed without the lost-instrument message
    // starts the exchanges again, a bounded number of times.
    const SettingsTransfer::ReadOutcome outcome =
        m_transfer.readSettings(stepDone, autoZeroRead, [this](const std::optional<QString> &id) {
            if (id) {
                UnitID->setText(*id);
                UnitID->setEnabled(true);
            } else {
                UnitID->setText(QStringLiteral("Not Available"));
                UnitID->setEnabled(false);
            }
        });
    const bool haveHexReplies = outcome.haveHexReplies;

    // 6 and 7.
    m_readFilled = !transport.fFailRx && utils.OperationRunning;
    if (m_readFilled)
        fillControls(haveHexReplies);
    // 8.
    finishRead();
}

void SettingsTab::fillControls(bool haveHexReplies)
{
    Utils &utils = m_ctx.utils;
    const QString issue = m_ctx.instrument.id().FirmwareIssue;

    // 7.1
    m_model.clearMarks(11, 16);
    setEnabledAll({lblDisplayCombo, lblUnitsCombo, lbldplo, lbldphi, lblFilter, lblFilterUnit,
                   lblFailCombo, lblFailLevel, lblIssueNo, lblUnitID, lblRangeText, PinValue,
                   DisplayCombo, UnitsCombo, CustCombo, DecCombo, FailCombo},
                  true);
    // Inside a write "Change Pin" comes back when the write ends.
    if (!m_writing)
        PinChange->setEnabled(true);

    // 7.2 The auto-zero list in the firmware's unit.
    const bool minutes = autoZeroInMinutes(issue);
    cboAZero->clear();
    cboAZero->addItems(autoZeroEntries(minutes, locale()));
    lblAZ2->setText(minutes ? QStringLiteral("min's") : QStringLiteral("hour's"));
    cboAZero->setCurrentIndex(0);

    // 7.3 Unit names of the firmware.
    if (isHighPressureFirmware(issue)) {
        utils.UnitSuffix[0] = QStringLiteral("  bar");
        utils.UnitSuffix[3] = QStringLiteral("  PSI");
        UnitsCombo->setItemText(0, QStringLiteral("bar"));
        UnitsCombo->setItemText(3, QStringLiteral("PSI"));
        if (haveHexReplies && !highPressureRangesConfigured(replyDigits(m_model.Param40Reply)))
            if (auto *button = findControl<QPushButton>(window(), "btnLinCorrect"))
                button->setText(QStringLiteral("Config.H.P.Ranging"));
    } else {
        utils.UnitSuffix[0] = QStringLiteral("  Pa");
        utils.UnitSuffix[3] = QStringLiteral("  mm H2O");
        UnitsCombo->setItemText(0, QStringLiteral("Pa"));
        UnitsCombo->setItemText(3, QStringLiteral("mm H2O"));
    }

    // 7.4
    if (m_model.AutoZeroFitted) {
        selectEntry(cboAZero, listIndexFor(LeadingNumber(m_model.AutoZeroSetting),
                                           static_cast<int>(cboAZero->count())));
        setEnabledAll({cboAZero, lblAZ1, lblAZ2}, true);
    } else {
        setEnabledAll({cboAZero, lblAZ1, lblAZ2}, false);
        cboAZero->setCurrentIndex(0);
    }

    // 7.5
    setEnabledAll({dplo, dphi, dslo, dshi, Filter, UpDown1, UpDown2, UpDown3, UpDown4, UpDown5},
                  true);
    m_model.RangeBoxArmed.fill(true);
    m_model.FilterArmed = true;

    // 7.6
    selectEntry(DisplayCombo, m_model.DisplayMode);
    const bool scaled = m_model.DisplayMode != 0;
    setEnabledAll({UnitsCombo, UpDown1, UpDown2, dplo, dphi}, true);
    setEnabledAll({UpDown3, UpDown4, dslo, dshi, CustCombo, DecCombo, lblCustCombo, lblDecCombo,
                   lbldslo, lbldshi},
                  scaled);

    // 7.7
    PinValue->setText(pinText(m_model.PinNumber));

    // 7.8 The lists' handlers run and find their values unchanged; the
    // custom-units handler runs its identification first.
    selectEntry(UnitsCombo, m_model.UnitsIndex);
    UnitsCombo_Click();
    selectEntry(CustCombo, m_model.CustUnitsIndex);
    CustCombo_Click();
    if (m_ctx.transport.fFailRx)
        return; // that identification lost the instrument: the tab is blank
    selectEntry(DecCombo, m_model.DisplayDecimals);
    DecCombo_Click();
    selectEntry(FailCombo, m_model.FaultLevel);
    FailCombo_Click();

    // 7.9
    if (haveHexReplies)
        SplitHexDigits(replyDigits(m_model.Param40Reply), replyDigits(m_model.Param41Reply),
                       utils.UnitDecimals);

    // 7.10 to 7.12
    const int u = m_model.UnitsIndex;
    RangeText->setText(fullScaleText(m_model, utils, u, locale()));
    RangeText->setFont(rangeFont(12, true));
    UpDown1->setRange(-m_model.rangeCountsOf(u), m_model.rangeCountsOf(u));
    UpDown2->setRange(-m_model.rangeCountsOf(u), m_model.rangeCountsOf(u));
    setRangeBoxTexts();
    Filter->setText(shortestText(m_model.FilterTenths / 10.0f, locale()));
    setRelayTexts();

    // 7.13
    Frame8->setTitle(QString());

    // 7.14 Relay controls.
    const InstrumentId &id = m_ctx.instrument.id();
    if (id.ModelCode.isEmpty())
        return;
    const bool is740 = id.modelNumber() == 740;
    if (is740) {
        Relay1Delay->setText(shortestText(m_model.Relay1DelaySecs, locale()));
        Relay2Delay->setText(shortestText(m_model.Relay2DelaySecs, locale()));
    }
    if (!id.RelaysFitted) {
        setEnabledAll({Relay1Set,     Relay1Reset,   Relay2Set,  Relay2Reset, Label25,
                       Label26,       Label27,       Label29,    Label31,     Relay2,
                       Label33,       Label34,       UpDown9,    UpDown10,    UpDown11,
                       UpDown12,      UpDown13,      UpDown14,   Relay1Delay, Relay2Delay,
                       lblRelay1Cond, lblRelay2Cond, Relay1Cond, Relay2Cond},
                      false);
        return;
    }
    setEnabledAll({Relay1Set, Relay1Reset, Relay2Set, Relay2Reset, Label25, Label26, Label27,
                   Label29, Label31, Relay2, UpDown9, UpDown10, UpDown11, UpDown12},
                  true);
    if (!is740) {
        setEnabledAll({Relay1Delay, Relay2Delay, UpDown13, UpDown14, Label33, Label34,
                       lblRelay1Cond, lblRelay2Cond, Relay1Cond, Relay2Cond},
                      false);
        Relay1Cond->setCurrentIndex(-1);
        Relay2Cond->setCurrentIndex(-1);
        return;
    }
    setEnabledAll({Relay1Delay, Relay2Delay, UpDown13, UpDown14, Label33, Label34}, true);
    setEnabledAll({lblRelay1Cond, lblRelay2Cond, Relay1Cond, Relay2Cond}, false);
    Relay1Cond->setCurrentIndex(-1);
    Relay2Cond->setCurrentIndex(-1);
    // Display alarms: variant A from issue 7, variant B from issue 3.
    const bool alarms = (id.VariantLetter == QLatin1String("A") && id.IssueNumber >= 7) ||
                        (id.VariantLetter == QLatin1String("B") && id.IssueNumber >= 3);
    if (alarms) {
        setEnabledAll({lblRelay1Cond, lblRelay2Cond, Relay1Cond, Relay2Cond}, true);
        selectEntry(Relay1Cond, listIndexFor(m_model.Relay1AlarmValue, Relay1Cond->count()));
        selectEntry(Relay2Cond, listIndexFor(m_model.Relay2AlarmValue, Relay2Cond->count()));
    }
}

void SettingsTab::finishRead()
{
    m_bar2.setValueNow(0);
    m_bar4.setValueNow(0);
    UpFromTxr->setEnabled(true);
    if (m_ctx.TabStrip1)
        m_ctx.TabStrip1->setEnabled(true);
    setEnabledAll({UpToTxr}, false);
    if (m_ctx.fraPortSelection)
        m_ctx.fraPortSelection->setEnabled(true);
}

void SettingsTab::holdWriteGates()
{
    setEnabledAll({UpToTxr, UpFromTxr, PinChange}, false);
}

QString SettingsTab::listEntryText(int param, int index) const
{
    const QComboBox *list = nullptr;
    switch (param) {
    case 2:
        list = DisplayCombo;
        break;
    case 3:
        list = UnitsCombo;
        break;
    case 6:
        list = DecCombo;
        break;
    case 9:
        list = FailCombo;
        break;
    case 10:
        list = CustCombo;
        break;
    case 19:
        list = cboAZero;
        break;
    case 20:
        list = Relay1Cond;
        break;
    case 21:
        list = Relay2Cond;
        break;
    default:
        return QString();
    }
    return index >= 0 && index < list->count() ? list->itemText(index) : QString();
}

void SettingsTab::UpToTxr_Click()
{
    // 1 and 2. Neither a read nor the PIN window may start inside the
    // writes' waits: two operations would share the line.
    const bool pinChangeWas = PinChange->isEnabled();
    m_writing = true;
    holdWriteGates();
    if (m_model.PendingWrites == 0)
        m_model.PendingWrites = 1;
    m_bar2.setValueNow(0);
    const int step = progressStep(m_model.PendingWrites);
    Frame8->setTitle(QStringLiteral("Download Progress"));

    // 3. The writes that are due, in their order, up to the first failure.
    QList<RefusedWrite> refused;
    m_transfer.writeDue([this, step] { m_bar2.stepLater(step); },
                        [this] {
                            return WriteListIndexes{cboAZero->currentIndex(),
                                                    Relay1Cond->currentIndex(),
                                                    Relay2Cond->currentIndex()};
                        },
                        &refused);
    holdWriteGates();

    // 4. Closing steps, also after a failed write.
    m_ctx.instrument.SaveUserSettings();
    holdWriteGates();
    // The refused values as the tab showed them, before the read below
    // changes the lists and the units.
    QStringList refusedItems;
    for (const RefusedWrite &w : refused)
        refusedItems << refusedItem(
            w, m_ctx.utils, [this](int param, int index) { return listEntryText(param, index); },
            locale());
    m_bar2.setValueNow(std::min(140, ProgressBar2->maximum()));
    m_ctx.transport.WaitSeconds(0.7);
    holdWriteGates();
    m_model.PendingWrites = 0;
    m_bar2.setValueNow(0);
    Frame8->setTitle(QString());
    // The read gates itself ("Read from Tx" on again at its end); "Change
    // Pin" comes back as it was, or on when the read filled the tab.
    UpFromTxr->setEnabled(true);
    UpFromTxr_Click();
    m_writing = false;
    PinChange->setEnabled(pinChangeWas || m_readFilled);

    // After the read, so the tab behind the message shows what the
    // instrument holds: a refused setting is back at its old value.
    if (!refusedItems.isEmpty())
        m_ctx.prompts.tell(refusalMessage(refusedItems));
}

// --- Editing -------------------------------------------------------------------

void SettingsTab::enableWrite()
{
    UpToTxr->setEnabled(true);
}

void SettingsTab::markEdited(int param)
{
    if (!m_model.marked(param)) {
        m_model.addPendingWrites(1);
        enableWrite();
    }
    m_model.setMark(param);
}

void SettingsTab::setRangeBoxTexts()
{
    const QLocale loc = locale();
    const int dp = pressureDecimals(m_model, m_ctx.utils);
    const int ds = m_model.DisplayDecimals;
    dplo->setText(countsToText(m_model.DpLoCounts, dp, loc));
    dphi->setText(countsToText(m_model.DpHiCounts, dp, loc));
    dslo->setText(countsToText(m_model.DispLoCounts, ds, loc));
    dshi->setText(countsToText(m_model.DispHiCounts, ds, loc));
}

void SettingsTab::setRelayTexts()
{
    const QLocale loc = locale();
    const int d = relayDecimals(m_model, m_ctx.utils);
    Relay1Set->setText(countsToText(m_model.Relay1SetCounts, d, loc));
    Relay1Reset->setText(countsToText(m_model.Relay1ResetCounts, d, loc));
    Relay2Set->setText(countsToText(m_model.Relay2SetCounts, d, loc));
    Relay2Reset->setText(countsToText(m_model.Relay2ResetCounts, d, loc));
}

void SettingsTab::showRangeText(bool scaledMessage)
{
    if (scaledMessage) {
        RangeText->setText(SettingsRules::UseDisplayRange);
        RangeText->setFont(rangeFont(10, false));
    } else {
        RangeText->setText(fullScaleText(m_model, m_ctx.utils, m_model.UnitsIndex, locale()));
        RangeText->setFont(rangeFont(12, true));
    }
}

void SettingsTab::ApplyDisplayLayout(int mode)
{
    const bool scaled = mode != 0;
    setEnabledAll({UnitsCombo, dplo, dphi, UpDown1, UpDown2}, true);
    setEnabledAll({CustCombo, DecCombo, dslo, dshi, UpDown3, UpDown4, lblCustCombo, lblDecCombo,
                   lbldslo, lbldshi},
                  scaled);
    showRangeText(scaled);
}

void SettingsTab::UnitsCombo_Click()
{
    Utils &utils = m_ctx.utils;
    if (!utils.EditEventsEnabled)
        return;
    const int u0 = m_model.UnitsIndex;
    const int u1 = UnitsCombo->currentIndex();
    if (u1 < 0 || u1 == u0)
        return;
    // The range ends keep their fraction of full scale.
    const QLocale loc = locale();
    const std::int32_t fs0 = m_model.rangeCountsOf(u0);
    const std::int32_t fs1 = m_model.rangeCountsOf(u1);
    const int d0 = unitDecimalsOf(utils, u0);
    const float lo = SettingsRules::convertRangeEnd(utils, dplo->text(), fs0, d0, fs1, loc);
    const float hi = SettingsRules::convertRangeEnd(utils, dphi->text(), fs0, d0, fs1, loc);
    m_model.UnitsIndex = static_cast<std::uint8_t>(u1);
    m_model.setMark(3);
    m_model.addPendingWrites(1);
    m_model.DpLoCounts = lo;
    m_model.DpHiCounts = hi;
    const int d1 = unitDecimalsOf(utils, u1);
    dplo->setText(countsToText(lo, d1, loc));
    dphi->setText(countsToText(hi, d1, loc));
    m_model.setMark(4);
    m_model.setMark(5);
    m_model.addPendingWrites(2);
    UpDown1->setRange(-fs1, fs1);
    UpDown2->setRange(-fs1, fs1);
    // The full scale of the new unit in every display mode; the font stays.
    RangeText->setText(fullScaleText(m_model, utils, u1, loc));
    enableWrite();
    RevalidateRelays();
}

void SettingsTab::DisplayCombo_Click()
{
    Utils &utils = m_ctx.utils;
    if (!utils.EditEventsEnabled)
        return;
    const int mode = DisplayCombo->currentIndex();
    if (mode < 0 || mode == m_model.DisplayMode)
        return;
    m_model.DisplayMode = static_cast<std::uint8_t>(mode);
    m_model.setMark(2);
    m_model.addPendingWrites(1);
    enableWrite();
    ApplyDisplayLayout(mode);
    utils.SqrtAvailable = (utils.OptionBits & 2) != 0;
    if (!utils.SqrtAvailable && m_model.DisplayMode == 2) {
        // Refused: the mark stays, so the next write sends mode 0; the list
        // keeps showing "Sqr. Root".
        m_model.DisplayMode = 0;
        ApplyDisplayLayout(0);
        RangeText->setText(SettingsRules::SqrtNotAvailable);
        RangeText->setFont(rangeFont(10, false));
    }
    RevalidateRelays();
}

void SettingsTab::CustCombo_Click()
{
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    // The identification runs on every click, before the index is looked at.
    m_ctx.instrument.IdentifyInstrument();
    const int index = CustCombo->currentIndex();
    if (index < 0 || index == m_model.CustUnitsIndex)
        return;
    m_model.CustUnitsIndex = static_cast<std::uint8_t>(index);
    m_model.setMark(10);
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsTab::DecCombo_Click()
{
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    const int index = DecCombo->currentIndex();
    if (index < 0 || index == m_model.DisplayDecimals)
        return;
    m_model.DisplayDecimals = static_cast<std::uint8_t>(index);
    // The counts stay; the shown numbers move by powers of ten.
    const QLocale loc = locale();
    dslo->setText(countsToText(m_model.DispLoCounts, index, loc));
    dshi->setText(countsToText(m_model.DispHiCounts, index, loc));
    m_model.setMark(6);
    m_model.addPendingWrites(1);
    enableWrite();
    RevalidateRelays();
}

void SettingsTab::FailCombo_Click()
{
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    const int index = FailCombo->currentIndex();
    if (index < 0 || index == m_model.FaultLevel)
        return;
    m_model.FaultLevel = static_cast<std::uint8_t>(index);
    m_model.setMark(9);
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsTab::cboAZero_Click()
{
    // No mark: the interval goes out with every write while the option is
    // fitted.
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsTab::Relay1Cond_Click()
{
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    m_model.addPendingWrites(1);
    enableWrite();
    m_model.setMark(20);
}

void SettingsTab::Relay2Cond_Click()
{
    if (!m_ctx.utils.EditEventsEnabled)
        return;
    m_model.addPendingWrites(1);
    enableWrite();
    m_model.setMark(21);
}

// --- Range boxes and their spinners ---------------------------------------------

namespace {

struct RangeBoxInfo
{
    int param;
    bool pressure; // d of the pressure unit (else of the display)
    SettingsRules::RangeRefusal refusal;
};

constexpr std::array<RangeBoxInfo, 4> kRangeBoxes{{
    {4, true, SettingsRules::RangeRefusal::ShowLimit},
    {5, true, SettingsRules::RangeRefusal::ShowLimit},
    {7, false, SettingsRules::RangeRefusal::ShowPrevious},
    {8, false, SettingsRules::RangeRefusal::ShowPrevious},
}};

} // namespace

void SettingsTab::RangeBox_GotFocus(int box)
{
    // "Diff. Press. Low" alone does not enable the write on entry.
    if (box != SettingsModel::dplo)
        enableWrite();
}

void SettingsTab::RangeBox_LostFocus(int box)
{
    if (!m_model.RangeBoxArmed[static_cast<size_t>(box)])
        return;
    const RangeBoxInfo &info = kRangeBoxes[static_cast<size_t>(box)];
    TextBox *boxes[] = {dplo, dphi, dslo, dshi};
    UpDown *spinners[] = {UpDown1, UpDown2, UpDown3, UpDown4};
    float *fields[] = {&m_model.DpLoCounts, &m_model.DpHiCounts, &m_model.DispLoCounts,
                       &m_model.DispHiCounts};
    TextBox *b = boxes[box];
    UpDown *s = spinners[box];
    float &counts = *fields[box];
    const int d = info.pressure ? pressureDecimals(m_model, m_ctx.utils) : m_model.DisplayDecimals;
    const QLocale loc = locale();

    const SettingsRules::Leave leave = SettingsRules::leaveRangeBox(
        b->text(), s->minimum(), s->maximum(), d, counts, info.refusal, loc);
    for (qsizetype i = 0; i < leave.messages.size(); ++i) {
        m_ctx.prompts.tell(leave.messages.at(i));
        b->setText(leave.texts.at(i));
    }
    if (const std::optional<float> c = SettingsRules::countsOfText(b->text(), d, loc))
        counts = *c;
    markEdited(info.param);
    RevalidateRelays();
}

void SettingsTab::RangeBox_KeyPress(int, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Enter: on to "Write to Tx", which runs the box's leave-validation.
    enableWrite();
    UpToTxr->setFocus(Qt::OtherFocusReason);
}

void SettingsTab::RangeSpinner_Click(int box, int delta)
{
    const RangeBoxInfo &info = kRangeBoxes[static_cast<size_t>(box)];
    TextBox *boxes[] = {dplo, dphi, dslo, dshi};
    UpDown *spinners[] = {UpDown1, UpDown2, UpDown3, UpDown4};
    float *fields[] = {&m_model.DpLoCounts, &m_model.DpHiCounts, &m_model.DispLoCounts,
                       &m_model.DispHiCounts};
    float &counts = *fields[box];
    const UpDown *s = spinners[box];
    if (delta < 0 && counts > static_cast<float>(s->minimum()))
        counts -= 1;
    else if (delta > 0 && counts < static_cast<float>(s->maximum()))
        counts += 1;
    else
        return;
    const int d = info.pressure ? pressureDecimals(m_model, m_ctx.utils) : m_model.DisplayDecimals;
    boxes[box]->setText(countsToText(counts, d, locale()));
    markEdited(info.param);
    RevalidateRelays();
}

// --- Filter ----------------------------------------------------------------------

void SettingsTab::Filter_GotFocus()
{
    enableWrite();
}

void SettingsTab::Filter_LostFocus()
{
    if (!m_model.FilterArmed)
        return;
    const QLocale loc = locale();
    if (const std::optional<float> tenths =
            SettingsRules::filterTenthsOfText(Filter->text(), loc)) {
        m_model.FilterTenths = *tenths;
        m_model.setMark(1);
        m_model.addPendingWrites(1);
        enableWrite();
        return;
    }
    m_ctx.prompts.tell(SettingsRules::FilterRange);
    Filter->setText(SettingsRules::filterText(m_model.FilterTenths, loc));
}

void SettingsTab::UpDown5_Click(int delta)
{
    const std::optional<float> next = SettingsRules::stepFilter(m_model.FilterTenths, delta);
    if (!next)
        return;
    m_model.FilterTenths = *next;
    Filter->setText(SettingsRules::filterText(m_model.FilterTenths, locale()));
    m_model.setMark(1);
    enableWrite();
}

// --- Relay levels and delays -----------------------------------------------------------

namespace {

constexpr std::array<int, 4> kLevelParams{11, 12, 13, 14};

} // namespace

void SettingsTab::validateRelayLevel(int level)
{
    TextBox *boxes[] = {Relay1Set, Relay1Reset, Relay2Set, Relay2Reset};
    float *fields[] = {&m_model.Relay1SetCounts, &m_model.Relay1ResetCounts,
                       &m_model.Relay2SetCounts, &m_model.Relay2ResetCounts};
    TextBox *box = boxes[level];
    const QLocale loc = locale();
    const SettingsRules::RelayRange range = SettingsRules::relayRange(m_model, m_ctx.utils);
    const auto &texts = SettingsRules::relayMessages()[static_cast<size_t>(level)];
    const SettingsRules::Leave leave =
        SettingsRules::leaveRelayLevel(box->text(), range, texts[0], texts[1], loc);
    for (qsizetype i = 0; i < leave.messages.size(); ++i) {
        m_ctx.prompts.tell(leave.messages.at(i));
        box->setText(leave.texts.at(i));
    }
    if (const std::optional<float> c =
            SettingsRules::countsOfText(box->text(), range.decimals, loc))
        *fields[level] = *c;
    markEdited(kLevelParams[static_cast<size_t>(level)]);
}

void SettingsTab::RevalidateRelays()
{
    if (!m_ctx.instrument.id().RelaysFitted)
        return;
    for (int level = 0; level < 4; ++level)
        validateRelayLevel(level);
}

void SettingsTab::RelayLevel_LostFocus(int level)
{
    validateRelayLevel(level);
}

void SettingsTab::RelayLevel_KeyPress(int level, int key, const QString &text)
{
    if (text.isEmpty())
        return; // not a character key
    // Marked, without adding to the count of writes.
    m_model.setMark(kLevelParams[static_cast<size_t>(level)]);
    enableWrite();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        UpToTxr->setFocus(Qt::OtherFocusReason);
}

void SettingsTab::RelaySpinner_Click(int level, int delta)
{
    TextBox *boxes[] = {Relay1Set, Relay1Reset, Relay2Set, Relay2Reset};
    float *fields[] = {&m_model.Relay1SetCounts, &m_model.Relay1ResetCounts,
                       &m_model.Relay2SetCounts, &m_model.Relay2ResetCounts};
    float &field = *fields[level];
    const SettingsRules::Limits limits = SettingsRules::levelSpinnerLimits(m_model);
    if (delta < 0 && field > limits.lower)
        field -= 1;
    else if (delta > 0 && field < limits.upper)
        field += 1;
    else
        return;
    boxes[level]->setText(countsToText(field, relayDecimals(m_model, m_ctx.utils), locale()));
    markEdited(kLevelParams[static_cast<size_t>(level)]);
}

void SettingsTab::ClampRelayDelays()
{
    const QLocale loc = locale();
    Relay1Delay->setText(
        SettingsRules::clampDelayText(Relay1Delay->text(), m_model.Relay1DelaySecs, loc));
    Relay2Delay->setText(
        SettingsRules::clampDelayText(Relay2Delay->text(), m_model.Relay2DelaySecs, loc));
    // Stored as they stand, not rounded.
    if (const auto v = SettingsRules::localeNumber(Relay1Delay->text(), loc))
        m_model.Relay1DelaySecs = toSingleField(*v);
    if (const auto v = SettingsRules::localeNumber(Relay2Delay->text(), loc))
        m_model.Relay2DelaySecs = toSingleField(*v);
}

void SettingsTab::RelayDelay_LostFocus(int relay)
{
    ClampRelayDelays();
    TextBox *box = relay == 0 ? Relay1Delay : Relay2Delay;
    float &field = relay == 0 ? m_model.Relay1DelaySecs : m_model.Relay2DelaySecs;
    if (const auto v = SettingsRules::localeNumber(box->text(), locale()))
        field = toSingleField(roundHalfEven(*v));
    markEdited(relay == 0 ? 15 : 16);
}

void SettingsTab::RelayDelay_KeyPress(int relay, int key, const QString &text)
{
    if (text.isEmpty())
        return;
    markEdited(relay == 0 ? 15 : 16);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        UpToTxr->setFocus(Qt::OtherFocusReason);
}

void SettingsTab::DelaySpinner_Click(int relay, int delta)
{
    ClampRelayDelays();
    TextBox *box = relay == 0 ? Relay1Delay : Relay2Delay;
    float &delay = relay == 0 ? m_model.Relay1DelaySecs : m_model.Relay2DelaySecs;
    if (delta < 0 && delay >= 1)
        delay = toSingleField(roundHalfEven(delay - 1.0));
    else if (delta > 0 && delay <= 249)
        delay = toSingleField(roundHalfEven(delay + 1.0));
    box->setText(shortestText(delay, locale()));
    // Marked whether or not the delay moved.
    markEdited(relay == 0 ? 15 : 16);
}

// --- PIN -------------------------------------------------------------------------------

void SettingsTab::PinChange_Click()
{
    QWidget *main = window();
    main->setEnabled(false);
    const QString remembered = PinValue->text();

    auto *pin = new PinAdjust(remembered, main);
    m_pinWindow = pin;
    emit closingWindowOpened(pin);
    pin->showCentred();
    // The user's "OK" or "Cancel" (or the window's close box) ends the wait.
    if (!m_ctx.clock.waitUntil([pin] { return pin->isDone(); }, Clock::Forever))
        pin->close(); // nothing can end the wait any more: as "Cancel"

    const QString digits = pin->digits();
    PinValue->setText(digits);
    m_model.PinNumber = toInt16Field(LeadingNumber(digits));
    pin->hide();
    m_pinWindow = nullptr;
    pin->deleteLater();
    main->setEnabled(true);

    if (digits != remembered)
        markEdited(0);
}
