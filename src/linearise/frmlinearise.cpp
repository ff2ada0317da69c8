#include "frmlinearise.h"

#include "breakpointchart.h"
#include "keptlintables.h"
#include "lintablelink.h"

#include "link/appcontext.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/prompts.h"
#include "platform/serialline.h"
#include "platform/settingsstore.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString &kApp = SettingsStore::ProgramApplication;
const QString &kSection = SettingsStore::ConfigSection;
const QString kCalRefSelection = QStringLiteral("CalRefSelection");
const QString kRefPortSelection = QStringLiteral("RefPortSelection");
const QString kCalAverages = QStringLiteral("CalAverages");
const QString kReferenceLine = QStringLiteral("9600,N,8,1");

const QString kReadFailed = QStringLiteral("Unable to Get Linear values from instrument!");
const QString kWriteFailed = QStringLiteral("Unable to Write Linear values to D.P. instrument!");
const QString kChecksumFailed =
    QStringLiteral("Unable to write Calibration Checksum to D.P. instrument!");
const QString kPointFailed =
    QStringLiteral("Unable to write the calibrated point to D.P. instrument!");
const QString kNotRising = QStringLiteral(
    "The applied bits of this side do not rise from row 0 to row 4, so the point correction "
    "cannot be worked out. The table is left as it was.");

int twipsToPixels(const QWidget *w, int twips, bool vertical)
{
    const int dpi = vertical ? w->logicalDpiY() : w->logicalDpiX();
    return twips * dpi / 1440;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Room for the widest text a label of the table shows, so that the window
// keeps its width when a read fills it.
void reserveWidth(QLabel *label, const QString &widest)
{
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 4);
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

double cellNumber(const Utils &utils, const QLineEdit *cell)
{
    return ValLocal(utils, cell->text()).value_or(0.0);
}

int storedIndex(const SettingsStore &settings, const QString &key, const QString &fallback,
                int count)
{
    bool ok = false;
    const int v = settings.get(kApp, kSection, key, fallback).trimmed().toInt(&ok);
    return ok && v >= 0 && v < count ? v : fallback.toInt();
}

} // namespace

const QColor frmLinearise::LightCyan(128, 255, 255);

frmLinearise::frmLinearise(AppContext &context, QWidget *mainWindow, QWidget *progressWindow,
                           QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(context), m_main(mainWindow),
      m_progressWindow(progressWindow)
{
    setObjectName(QStringLiteral("frmLinearise"));
    setWindowTitle(QStringLiteral("740 Series Re-Linearising Tool"));
    setAttribute(Qt::WA_QuitOnClose, false);
    if (m_progressWindow)
        m_progress.setBar(findControl<QProgressBar>(m_progressWindow, "pbaProgress"));

    buildTable();
    buildChart();
    buildCalibration();

    btnReadLinTbl = makeButton(this, QStringLiteral("btnReadLinTbl"),
                               QStringLiteral("Read Linear table from Txr"));
    btnWriteLinTbl = makeButton(this, QStringLiteral("btnWriteLinTbl"),
                                QStringLiteral("Write Linear table to Txr"));
    btnWriteLinTbl->setToolTip(
        QStringLiteral("Click to write Breakpoint data from the Graph back to the transmitter"));
    btnLoadKeptTbl =
        makeButton(this, QStringLiteral("btnLoadKeptTbl"), QStringLiteral("Load Kept Table"));
    btnLoadKeptTbl->setToolTip(QStringLiteral(
        "Put the table kept before the last change of this unit back into the grid"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReadLinTbl);
    buttons->addWidget(btnWriteLinTbl);
    buttons->addWidget(btnLoadKeptTbl);
    buttons->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(fraChart);
    right->addWidget(fraBPrelin);
    auto *left = new QVBoxLayout;
    left->addWidget(fraBPtbl);
    left->addLayout(buttons);
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    connect(btnReadLinTbl, &QPushButton::clicked, this, &frmLinearise::btnReadLinTbl_Click);
    connect(btnWriteLinTbl, &QPushButton::clicked, this, &frmLinearise::btnWriteLinTbl_Click);
    connect(btnLoadKeptTbl, &QPushButton::clicked, this, &frmLinearise::btnLoadKeptTbl_Click);

    // Disabled until the first successful read.
    for (QWidget *w : {static_cast<QWidget *>(fraBPtbl), static_cast<QWidget *>(fraBPrelin),
                       static_cast<QWidget *>(fraRefSel), static_cast<QWidget *>(btnWriteLinTbl),
                       static_cast<QWidget *>(btnLoadKeptTbl)})
        w->setEnabled(false);
}

frmLinearise::~frmLinearise()
{
    flgLinDone = true;
    if (m_ctx.MSCommRef && m_ctx.MSCommRef->isOpen())
        m_ctx.MSCommRef->close();
}

void frmLinearise::buildTable()
{
    fraBPtbl = new QGroupBox(QStringLiteral("Break Point Table"), this);
    fraBPtbl->setObjectName(QStringLiteral("fraBPtbl"));
    auto *g = new QGridLayout(fraBPtbl);
    const QStringList heads{QStringLiteral("BPt. Positive     pressure"),
                            QStringLiteral("Applied Bits Y - Positive"),
                            QStringLiteral("Correction Bits    X - Positive"),
                            QStringLiteral("BPt. Negative     pressure"),
                            QStringLiteral("Applied Bits Y - Negative"),
                            QStringLiteral("Correction Bits   X - Negative")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = makeLabel(fraBPtbl, QStringLiteral("lblHead%1").arg(c), heads[c]);
        h->setWordWrap(true);
        g->addWidget(h, 0, c);
    }
    const auto cell = [&](const QString &name, int r) {
        auto *e = new QLineEdit(fraBPtbl);
        e->setObjectName(QStringLiteral("%1_%2").arg(name).arg(r));
        e->setMaximumWidth(80);
        e->installEventFilter(this);
        return e;
    };
    const auto pressureLabel = [&](const QString &name, int r) {
        auto *l = makeLabel(fraBPtbl, QStringLiteral("%1_%2").arg(name).arg(r), QString());
        l->setAutoFillBackground(true);
        l->setMinimumWidth(70);
        reserveWidth(l, QStringLiteral("-32767.000")); // "####0.000" of a 16-bit range
        l->installEventFilter(this);
        return l;
    };
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        lblYPP[i] = pressureLabel(QStringLiteral("lblYPP"), r);
        txtBPYP[i] = cell(QStringLiteral("txtBPYP"), r);
        txtBPXP[i] = cell(QStringLiteral("txtBPXP"), r);
        lblYPN[i] = pressureLabel(QStringLiteral("lblYPN"), r);
        txtBPYN[i] = cell(QStringLiteral("txtBPYN"), r);
        txtBPXN[i] = cell(QStringLiteral("txtBPXN"), r);
        g->addWidget(lblYPP[i], r + 1, 0);
        g->addWidget(txtBPYP[i], r + 1, 1);
        g->addWidget(txtBPXP[i], r + 1, 2);
        g->addWidget(lblYPN[i], r + 1, 3);
        g->addWidget(txtBPYN[i], r + 1, 4);
        g->addWidget(txtBPXN[i], r + 1, 5);
    }

    btnValidateBPs =
        makeButton(fraBPtbl, QStringLiteral("btnValidateBPs"), QStringLiteral("Update Graph"));
    btnValidateBPs->setToolTip(
        QStringLiteral("Click to refresh graph with data in the above table"));
    g->addWidget(btnValidateBPs, 6, 0, 1, 6);

    txtPCP = new QLineEdit(fraBPtbl);
    txtPCP->setObjectName(QStringLiteral("txtPCP"));
    txtPCP->setMaxLength(6);
    txtPCP->setToolTip(
        QStringLiteral("Enter the pressure point (nominal units) you wish to correct"));
    txtPRC = new QLineEdit(fraBPtbl);
    txtPRC->setObjectName(QStringLiteral("txtPRC"));
    txtPRC->setMaxLength(6);
    txtPRC->setToolTip(QStringLiteral("Enter the current %Error from your certificate"));
    lblUnits = makeLabel(fraBPtbl, QStringLiteral("lblUnits"), QString());
    btnApply =
        makeButton(fraBPtbl, QStringLiteral("btnApply"), QStringLiteral("APPLY POINT CORRECTION"));
    btnApply->setToolTip(QStringLiteral("Click to apply a pressure point correction"));
    btnApply->setEnabled(false);
    g->addWidget(makeLabel(fraBPtbl, QStringLiteral("lblPCP"),
                           QStringLiteral("      Pressure Correction Point")),
                 7, 0, 1, 2);
    g->addWidget(txtPCP, 7, 2);
    g->addWidget(lblUnits, 7, 3);
    g->addWidget(makeLabel(fraBPtbl, QStringLiteral("lblPRC"), QStringLiteral("  %Rdg Cal Error")),
                 8, 0, 1, 2);
    g->addWidget(txtPRC, 8, 2);
    g->addWidget(makeLabel(fraBPtbl, QStringLiteral("lblPRCUnit"), QStringLiteral("%")), 8, 3);
    g->addWidget(btnApply, 7, 4, 2, 2);

    lblTableStatus = makeLabel(fraBPtbl, QStringLiteral("lblTableStatus"), QString());
    lblTableStatus->setWordWrap(true);
    lblTableStatus->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    g->addWidget(lblTableStatus, 9, 0, 1, 6);

    connect(btnValidateBPs, &QPushButton::clicked, this, &frmLinearise::btnValidateBPs_Click);
    connect(btnApply, &QPushButton::clicked, this, &frmLinearise::btnApply_Click);
    connect(txtPCP, &QLineEdit::textChanged, this, &frmLinearise::updateApplyEnabled);
    connect(txtPRC, &QLineEdit::textChanged, this, &frmLinearise::updateApplyEnabled);
}

void frmLinearise::buildChart()
{
    fraChart = new QGroupBox(this);
    fraChart->setObjectName(QStringLiteral("fraChart"));
    mscLinear = new BreakpointChart(fraChart);
    mscLinear->setObjectName(QStringLiteral("mscLinear"));
    optPOLARITY[1] = new QRadioButton(QStringLiteral("Positive breakpoints"), fraChart);
    optPOLARITY[1]->setObjectName(QStringLiteral("optPOLARITY_1"));
    optPOLARITY[0] = new QRadioButton(QStringLiteral("Negative breakpoints"), fraChart);
    optPOLARITY[0]->setObjectName(QStringLiteral("optPOLARITY_0"));
    optPOLARITY[1]->setChecked(true);
    lblRange = makeLabel(fraChart, QStringLiteral("lblRange"), QString());
    // The range in the base unit, "Pa" or (high pressure) "bar".
    reserveWidth(lblRange, QStringLiteral("-3.2767 bar"));

    auto *row = new QHBoxLayout;
    row->addWidget(optPOLARITY[1]);
    row->addWidget(optPOLARITY[0]);
    row->addStretch();
    row->addWidget(makeLabel(fraChart, QStringLiteral("lblRangeCaption"),
                             QStringLiteral("Instrument Range: ")));
    row->addWidget(lblRange);
    auto *v = new QVBoxLayout(fraChart);
    v->addWidget(mscLinear, 1);
    v->addLayout(row);

    // clicked: the user's choice; the program's own changes call the handler.
    for (int i = 0; i < 2; ++i)
        connect(optPOLARITY[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { optPOLARITY_Click(i); });
    connect(mscLinear, &BreakpointChart::pointClicked, this,
            &frmLinearise::mscLinear_PointSelected);
}

void frmLinearise::buildCalibration()
{
    fraBPrelin = new QGroupBox(QStringLiteral("Break Point re-linearising"), this);
    fraBPrelin->setObjectName(QStringLiteral("fraBPrelin"));
    btnZeroTx = makeButton(fraBPrelin, QStringLiteral("btnZeroTx"), QStringLiteral("ZERO Tx"));
    cboCalAvg = new QComboBox(fraBPrelin);
    cboCalAvg->setObjectName(QStringLiteral("cboCalAvg"));
    for (int n = 1; n <= 20; ++n)
        cboCalAvg->addItem(QString::number(n));
    cboCalAvg->setToolTip(
        QStringLiteral("Set the number of automatic readings to average when calibrating a point"));
    btnCalPoint =
        makeButton(fraBPrelin, QStringLiteral("btnCalPoint"), QStringLiteral("Calibrate Point"));
    btnCalPoint->setToolTip(QStringLiteral(
        "Select a calibration point on the Graph, then click this to re-calibrate the point."));
    lblCalInstruction = makeLabel(fraBPrelin, QStringLiteral("lblCalInstruction"), QString());
    lblCalInstruction->setAutoFillBackground(true);
    QPalette orange = lblCalInstruction->palette();
    orange.setColor(QPalette::Window, QColor(255, 224, 192));
    lblCalInstruction->setPalette(orange);
    lblCalInstruction->setMinimumHeight(36);
    lblCalInstruction->setWordWrap(true);
    lblRefRdg = makeLabel(fraBPrelin, QStringLiteral("lblRefRdg"), QString());
    lblTstRdg = makeLabel(fraBPrelin, QStringLiteral("lblTstRdg"), QString());
    btnCalOK = makeButton(fraBPrelin, QStringLiteral("btnCalOK"), QStringLiteral("OK"));
    btnCalCancel = makeButton(fraBPrelin, QStringLiteral("btnCalCancel"), QStringLiteral("CANCEL"));
    btnCalOK->setEnabled(false);
    btnCalCancel->setEnabled(false);

    fraRefSel = new QGroupBox(QStringLiteral("Cal Reference Selection"), fraBPrelin);
    fraRefSel->setObjectName(QStringLiteral("fraRefSel"));
    auto *refs = new QGridLayout(fraRefSel);
    for (int i = 0; i < Ref::DeviceCount; ++i) {
        auto *o = new QRadioButton(Ref::caption(Ref::deviceFor(i)), fraRefSel);
        o->setObjectName(QStringLiteral("optCalRef_%1").arg(i));
        optCalRef[static_cast<size_t>(i)] = o;
        refs->addWidget(o, i, 0);
        connect(o, &QRadioButton::clicked, this, [this, i] {
            m_ctx.settings.save(kApp, kSection, kCalRefSelection, QString::number(i));
        });
    }
    cboRefPort = new QComboBox(fraRefSel);
    cboRefPort->setObjectName(QStringLiteral("cboRefPort"));
    for (int n = 1; n <= 8; ++n)
        cboRefPort->addItem(QStringLiteral("COM%1").arg(n));
    cboRefPort->setToolTip(
        QStringLiteral("Select the COMM port that your reference device is connected to"));
    refs->addWidget(makeLabel(fraRefSel, QStringLiteral("lblRefPort"), QStringLiteral("Comm Port")),
                    0, 1);
    refs->addWidget(cboRefPort, 1, 1);

    auto *g = new QGridLayout(fraBPrelin);
    g->addWidget(btnZeroTx, 0, 0);
    g->addWidget(
        makeLabel(fraBPrelin, QStringLiteral("lblCalAvg"), QStringLiteral("No. Average Readings")),
        0, 1);
    g->addWidget(cboCalAvg, 0, 2);
    g->addWidget(btnCalPoint, 1, 0);
    g->addWidget(lblCalInstruction, 1, 1, 1, 2);
    g->addWidget(lblRefRdg, 2, 1);
    g->addWidget(lblTstRdg, 2, 2);
    g->addWidget(btnCalOK, 3, 1);
    g->addWidget(btnCalCancel, 3, 2);
    g->addWidget(fraRefSel, 4, 0, 1, 3);

    connect(btnZeroTx, &QPushButton::clicked, this, [this] {
        if (m_zeroAction)
            m_zeroAction();
        else
            m_ctx.instrument.ZeroInstrument();
    });
    connect(btnCalPoint, &QPushButton::clicked, this, &frmLinearise::btnCalPoint_Click);
    connect(btnCalOK, &QPushButton::clicked, this, [this] { CalOkPressed = true; });
    connect(btnCalCancel, &QPushButton::clicked, this, [this] { CalCancelPressed = true; });
    connect(cboRefPort, &QComboBox::activated, this, [this](int i) {
        m_ctx.settings.save(kApp, kSection, kRefPortSelection, QString::number(i));
    });
    connect(cboCalAvg, &QComboBox::activated, this, [this](int i) {
        m_ctx.settings.save(kApp, kSection, kCalAverages, QString::number(i));
    });
}

void frmLinearise::Form_Load()
{
    // 1.
    flgLinDone = false;
    ChartPoints.fill(QPointF(0, 0));
    mscLinear->setPoints(ChartPoints);
    // 2.
    optPOLARITY[1]->setChecked(true);
    Polarity = 1;
    PolarityBase = 43;
    mscLinear->setScale(ChartScale);
    // 3.
    optCalRef[static_cast<size_t>(storedIndex(m_ctx.settings, kCalRefSelection, QStringLiteral("0"),
                                              Ref::DeviceCount))]
        ->setChecked(true);
    cboRefPort->setCurrentIndex(
        storedIndex(m_ctx.settings, kRefPortSelection, QStringLiteral("2"), cboRefPort->count()));
    cboCalAvg->setCurrentIndex(
        storedIndex(m_ctx.settings, kCalAverages, QStringLiteral("19"), cboCalAvg->count()));
    // 4.
    if (m_main) {
        const QPoint corner = m_main->frameGeometry().topLeft();
        move(corner.x() - twipsToPixels(m_main, 1800, false),
             corner.y() - twipsToPixels(m_main, 300, true));
    }
}

Ref::Device frmLinearise::selectedReference() const
{
    for (int i = 0; i < Ref::DeviceCount; ++i)
        if (optCalRef[static_cast<size_t>(i)]->isChecked())
            return Ref::deviceFor(i);
    return Ref::Device::Mrx2x1;
}

QString frmLinearise::baseUnitText() const
{
    auto *units = findControl<QComboBox>(m_main, "UnitsCombo");
    return units && units->count() > 0 ? units->itemText(0) : QString();
}

QString frmLinearise::unitId() const
{
    auto *id = findControl<QLabel>(m_main, "UnitID");
    return id ? id->text().trimmed() : QString();
}

// ---- table transfer -------------------------------------------------------

void frmLinearise::step(int n)
{
    m_progress.stepLater(n);
}

void frmLinearise::beginTransfer()
{
    m_busy = true;
    setEnabled(false);
    if (QProgressBar *bar = m_progress.bar()) {
        bar->setRange(0, 22);
        m_progress.setValueNow(0);
    }
    if (m_progressWindow) {
        m_progressWindow->move(frameGeometry().left() + twipsToPixels(this, 2500, false),
                               frameGeometry().top() + twipsToPixels(this, 3000, true));
        m_progressWindow->show();
    }
}

void frmLinearise::endTransfer()
{
    m_progress.flush(); // the last step shows before the window goes
    if (m_progressWindow)
        m_progressWindow->hide();
    show();
    setEnabled(true);
    m_busy = false;
}

void frmLinearise::setTableComplete(bool complete)
{
    m_tableComplete = complete;
    btnWriteLinTbl->setEnabled(complete);
    btnLoadKeptTbl->setEnabled(complete);
}

bool frmLinearise::ReadLinearTable()
{
    beginTransfer();
    LinTableLink link(m_ctx.transport);
    const LinTableLink::ReadResult r =
        link.read(LinTable, InstrumentRange, [this](int n) { step(n); });
    const bool complete = r.outcome == LinTableLink::ReadOutcome::Complete;
    if (r.outcome == LinTableLink::ReadOutcome::TableFailed)
        m_ctx.prompts.tell(kReadFailed, Prompts::Icon::Warning);
    if (complete) {
        const QString unit = baseUnitText();
        lblRange->setText(Lin::shortestDouble(InstrumentRange) + QLatin1Char(' ') + unit);
        lblUnits->setText(unit);
        fraBPtbl->setEnabled(true);
        fraBPrelin->setEnabled(true);
        fraRefSel->setEnabled(true);
        m_lastRead = LinTable;
        lblTableStatus->clear();
    } else {
        // Whatever came in stands in the table beside older values: it must
        // not go back to the instrument as a table.
        lblTableStatus->setText(
            QStringLiteral("The table is incomplete: the read stopped at parameter %1. Read "
                           "the table again before writing it to the instrument.")
                .arg(r.failedParameter));
    }
    setTableComplete(complete);
    endTransfer();
    return complete;
}

void frmLinearise::btnReadLinTbl_Click()
{
    ReadLinearTable();
    DrawBreakpointChart();
    UpdateAppliedPressures(1);
    UpdateAppliedPressures(-1);
}

bool frmLinearise::keepTable()
{
    if (!m_tableComplete)
        return true;
    KeptLinTables kept(KeptLinTables::folderFrom(m_ctx.settings));
    if (!kept.keep(unitId(), m_lastRead).isEmpty())
        return true;
    const Prompts::Answer a = m_ctx.prompts.message(
        {QStringLiteral("The table as read from the instrument could not be kept on disk (%1).\n"
                        "Change the instrument all the same?")
             .arg(kept.error()),
         Prompts::Buttons::YesNo, Prompts::Icon::Warning, QString()});
    return a == Prompts::Answer::Yes;
}

void frmLinearise::WriteLinVals()
{
    beginTransfer();
    if (keepTable()) {
        LinTableLink link(m_ctx.transport);
        const LinTableLink::WriteResult r = link.write(LinTable, [this](int n) { step(n); });
        switch (r.outcome) {
        case LinTableLink::WriteOutcome::Done:
            break;
        case LinTableLink::WriteOutcome::ValueFailed:
        case LinTableLink::WriteOutcome::ValueRefused:
            m_ctx.prompts.tell(kWriteFailed, Prompts::Icon::Warning);
            break;
        case LinTableLink::WriteOutcome::ChecksumFailed:
            m_ctx.prompts.tell(kChecksumFailed, Prompts::Icon::Warning);
            break;
        }
    }
    endTransfer();
}

void frmLinearise::btnWriteLinTbl_Click()
{
    if (!m_tableComplete)
        return; // the button is disabled; a table of mixed reads is never written
    WriteLinVals();
}

void frmLinearise::btnLoadKeptTbl_Click()
{
    KeptLinTables kept(KeptLinTables::folderFrom(m_ctx.settings));
    const std::optional<KeptLinTables::Kept> k = kept.newest(unitId());
    if (!k) {
        m_ctx.prompts.tell(QStringLiteral("No kept table could be loaded: %1.").arg(kept.error()),
                           Prompts::Icon::Warning);
        return;
    }
    LinTable = k->table;
    clearHighlights();
    DrawBreakpointChart();
    UpdateAppliedPressures(1);
    UpdateAppliedPressures(-1);
    QString text = QStringLiteral("The table kept on %1 is in the grid. Write it to the "
                                  "instrument with \"Write Linear table to Txr\".")
                       .arg(k->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!kept.passedOver().isEmpty())
        text += QStringLiteral("\nNewer kept files could not be read and were passed over: %1.")
                    .arg(kept.passedOver().join(QStringLiteral(", ")));
    m_ctx.prompts.tell(text,
                       kept.passedOver().isEmpty() ? Prompts::Icon::None : Prompts::Icon::Warning);
}

// ---- grid and chart -------------------------------------------------------

std::array<QLineEdit *, 5> &frmLinearise::column(int polarity, bool isY)
{
    if (polarity == 1)
        return isY ? txtBPYP : txtBPXP;
    return isY ? txtBPYN : txtBPXN;
}

bool frmLinearise::locate(const QObject *cell, int &polarity, bool &isY, int &row) const
{
    const std::array<const std::array<QLineEdit *, 5> *, 4> cols{&txtBPXP, &txtBPYP, &txtBPXN,
                                                                 &txtBPYN};
    for (size_t c = 0; c < cols.size(); ++c)
        for (int r = 0; r < 5; ++r)
            if ((*cols[c])[static_cast<size_t>(r)] == cell) {
                polarity = c < 2 ? 1 : -1;
                isY = c % 2 == 1;
                row = r;
                return true;
            }
    return false;
}

void frmLinearise::ShowTableInGrid()
{
    GridReady = false;
    m_invalidCell = nullptr;
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        txtBPXP[i]->setText(QString::number(LinTable[i]));
        txtBPYP[i]->setText(QString::number(LinTable[5 + i]));
        txtBPXN[i]->setText(QString::number(LinTable[10 + i]));
        txtBPYN[i]->setText(QString::number(LinTable[15 + i]));
    }
    GridReady = true;
}

void frmLinearise::TakeGridIntoTable()
{
    const Utils &utils = m_ctx.utils;
    const auto take = [&](QLineEdit *cell, size_t k) {
        // A cell that holds no number leaves its entry as it was.
        if (const std::optional<double> v = ValLocal(utils, cell->text()))
            LinTable[k] = countFromNumber(*v);
    };
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        take(txtBPXP[i], i);
        take(txtBPYP[i], 5 + i);
        take(txtBPXN[i], 10 + i);
        take(txtBPYN[i], 15 + i);
    }
}

void frmLinearise::DrawBreakpointChart()
{
    PolarityBase = Lin::polarityBase(Polarity);
    const Lin::Column x = Lin::xColumn(LinTable, Polarity);
    const Lin::Column y = Lin::yColumn(LinTable, Polarity);
    long long m = 0;
    ChartPoints[0] = QPointF(0, 0);
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        const long long d = static_cast<long long>(x[i]) - y[i];
        ChartPoints[i + 1] = QPointF(y[i], static_cast<double>(d));
        m = std::max(m, d < 0 ? -d : d);
    }
    ChartScale = Lin::chartScaleFor(static_cast<int>(std::min<long long>(m, 1 << 30)));
    mscLinear->setScale(ChartScale);
    ShowTableInGrid();
    mscLinear->setPoints(ChartPoints);
}

void frmLinearise::btnValidateBPs_Click()
{
    // A button does not take the focus from a cell that is being refused.
    if (m_invalidCell) {
        m_invalidCell->setFocus();
        return;
    }
    RefreshFromGrid();
}

void frmLinearise::RefreshFromGrid()
{
    if (!GridReady)
        return;
    TakeGridIntoTable();
    DrawBreakpointChart();
}

void frmLinearise::UpdateAppliedPressures(int polarity)
{
    const auto &cells = polarity == 1 ? txtBPYP : txtBPYN;
    auto &labels = polarity == 1 ? lblYPP : lblYPN;
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        const double v = cellNumber(m_ctx.utils, cells[i]);
        labels[i]->setText(
            Lin::fixedDecimals(Lin::pressureFromBits(v, InstrumentRange, polarity), 3));
    }
}

void frmLinearise::highlight(QWidget *w, bool on)
{
    QPalette p = w->palette();
    const QPalette::ColorRole role =
        qobject_cast<QLineEdit *>(w) ? QPalette::Base : QPalette::Window;
    p.setColor(role, on ? LightCyan : palette().color(role));
    w->setPalette(p);
}

void frmLinearise::clearHighlights()
{
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        for (QWidget *w : {static_cast<QWidget *>(txtBPXP[i]), static_cast<QWidget *>(txtBPYP[i]),
                           static_cast<QWidget *>(lblYPP[i]), static_cast<QWidget *>(txtBPXN[i]),
                           static_cast<QWidget *>(txtBPYN[i]), static_cast<QWidget *>(lblYPN[i])})
            w->setPalette(QPalette());
    }
}

void frmLinearise::optPOLARITY_Click(int index)
{
    clearHighlights();
    Polarity = index == 1 ? 1 : -1;
    DrawBreakpointChart();
}

void frmLinearise::SelectRow(int polarity, int row)
{
    SelectingPoint = true;
    if (Polarity != polarity) {
        const int index = polarity == 1 ? 1 : 0;
        optPOLARITY[static_cast<size_t>(index)]->setChecked(true);
        optPOLARITY_Click(index);
        m_ctx.clock.yieldEvents();
    }
    mscLinear->selectPoint(row + 2);
    SelectedPoint = row + 1;
    SelectingPoint = false;
    clearHighlights();
    if (row < 0 || row > 4)
        return; // the origin: no row
    const auto i = static_cast<size_t>(row);
    if (polarity == 1) {
        highlight(txtBPXP[i], true);
        highlight(txtBPYP[i], true);
        highlight(lblYPP[i], true);
    } else {
        highlight(txtBPXN[i], true);
        highlight(txtBPYN[i], true);
        highlight(lblYPN[i], true);
    }
}

void frmLinearise::mscLinear_PointSelected(int series, int n)
{
    if (!SelectingPoint) {
        if (series != 1)
            return; // only the data points can be selected
        SelectRow(Polarity, n - 2);
    }
    SelectedPoint = n - 1;
    mscLinear->selectPoint(n);
}

bool frmLinearise::ValidateBreakpointCell(QLineEdit *cell)
{
    int polarity = 1, row = 0;
    bool isY = false;
    if (!locate(cell, polarity, isY, row))
        return true;
    const auto &col = column(polarity, isY);
    const Utils &utils = m_ctx.utils;
    const std::optional<double> prev =
        row > 0 ? std::optional<double>(cellNumber(utils, col[static_cast<size_t>(row - 1)]))
                : std::nullopt;
    const std::optional<double> next =
        row < 4 ? std::optional<double>(cellNumber(utils, col[static_cast<size_t>(row + 1)]))
                : std::nullopt;
    return Lin::cellValid(cellNumber(utils, cell), prev, next);
}

bool frmLinearise::eventFilter(QObject *watched, QEvent *event)
{
    int polarity = 1, row = 0;
    bool isY = false;
    const bool isCell = locate(watched, polarity, isY, row);
    if (event->type() == QEvent::MouseButtonPress) {
        if (isCell) {
            SelectRow(polarity, row);
        } else {
            for (int r = 0; r < 5; ++r) {
                const auto i = static_cast<size_t>(r);
                if (watched == lblYPP[i] || watched == lblYPN[i]) {
                    SelectRow(watched == lblYPP[i] ? 1 : -1, r);
                    mscLinear->selectPoint(r + 2);
                    mscLinear->setFocus();
                }
            }
        }
    } else if (event->type() == QEvent::FocusOut && isCell && !m_restoringFocus) {
        auto *cell = static_cast<QLineEdit *>(watched);
        const bool valid = ValidateBreakpointCell(cell);
        if (valid && m_invalidCell == cell)
            m_invalidCell = nullptr;
        if (!valid) {
            m_invalidCell = cell;
            // The focus goes back to the cell once the change of focus is
            // over; the cell it comes from was never really entered, so it
            // is not judged on the way.
            m_ctx.clock.callAfter(0, cell, [this, cell] {
                m_restoringFocus = true;
                cell->setFocus();
                m_restoringFocus = false;
            });
        }
        if (isY)
            UpdateAppliedPressures(polarity);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- point correction -----------------------------------------------------

void frmLinearise::updateApplyEnabled()
{
    btnApply->setEnabled(false);
    btnApply->setEnabled(Lin::pointCorrectionAllowed(ValLocal(m_ctx.utils, txtPCP->text()),
                                                     ValLocal(m_ctx.utils, txtPRC->text()),
                                                     InstrumentRange, Polarity));
}

void frmLinearise::btnApply_Click()
{
    if (m_invalidCell) {
        m_invalidCell->setFocus();
        return;
    }
    const std::optional<double> P = ValLocal(m_ctx.utils, txtPCP->text());
    const std::optional<double> E = ValLocal(m_ctx.utils, txtPRC->text());
    if (!P || !E)
        return;
    const int c = Lin::bitsFromPressure(*P, InstrumentRange);
    const Lin::PointCorrection pc = Lin::correctPoint(Lin::xColumn(LinTable, Polarity),
                                                      Lin::yColumn(LinTable, Polarity), c, *E);
    if (pc.outcome != Lin::PointCorrection::Outcome::Changed) {
        m_ctx.prompts.tell(kNotRising, Prompts::Icon::Warning);
        return;
    }
    auto &cells = column(Polarity, false);
    for (int r = pc.firstRow; r <= pc.lastRow; ++r)
        cells[static_cast<size_t>(r)]->setText(QString::number(pc.x[static_cast<size_t>(r)]));
    clearHighlights();
    for (int r = pc.firstRow; r <= pc.lastRow; ++r)
        highlight(cells[static_cast<size_t>(r)], true);
    RefreshFromGrid();
}

// ---- reference calibration ------------------------------------------------

void frmLinearise::SetCalControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(btnZeroTx), static_cast<QWidget *>(cboCalAvg),
                       static_cast<QWidget *>(btnCalPoint), static_cast<QWidget *>(btnReadLinTbl),
                       static_cast<QWidget *>(fraBPtbl), static_cast<QWidget *>(fraChart),
                       static_cast<QWidget *>(fraRefSel)})
        w->setEnabled(on);
    // Writing stays off while the table is not a complete read.
    btnWriteLinTbl->setEnabled(on && m_tableComplete);
    btnLoadKeptTbl->setEnabled(on && m_tableComplete);
}

void frmLinearise::OpenReferencePort()
{
    SerialLine *port = m_ctx.MSCommRef;
    if (selectedReference() == Ref::Device::Manual || !port)
        return;
    port->close();
    port->setPortNumber(cboRefPort->currentIndex() + 1);
    port->setLineSettings(kReferenceLine);
    port->open(); // a port that does not open shows as a silent reference
    port->discardInput();
}

void frmLinearise::CloseReferencePort()
{
    SerialLine *port = m_ctx.MSCommRef;
    if (selectedReference() == Ref::Device::Manual || !port)
        return;
    port->discardInput();
    port->close();
}

QString frmLinearise::ReadReferenceValue()
{
    const Ref::Device device = selectedReference();
    if (device == Ref::Device::Manual)
        return Ref::ManualMarker;
    if (!m_ctx.MSCommRef)
        return {};
    return Ref::readReference(*m_ctx.MSCommRef, m_ctx.clock, device, Polarity);
}

QString frmLinearise::ReadInstrumentReading()
{
    if (!m_ctx.transport.SendNRecieve(QLatin1String(Commands::Measurement)))
        return {};
    return m_ctx.transport.Buffer.mid(14, 6);
}

void frmLinearise::btnCalPoint_Click()
{
    Prompts &prompts = m_ctx.prompts;
    // 1.
    OpenReferencePort();
    const auto finish = [&] {
        // 12.
        CloseReferencePort();
        btnCalOK->setEnabled(false);
        btnCalCancel->setEnabled(false);
        SetCalControlsEnabled(true);
        m_calibrating = false;
    };
    // 2.
    if (SelectedPoint < 1) {
        prompts.tell(QStringLiteral("Please click on the break point you wish to calibrate"));
        finish();
        return;
    }
    // 3.
    m_calibrating = true;
    SetCalControlsEnabled(false);
    btnCalOK->setEnabled(true);
    btnCalCancel->setEnabled(true);
    const auto clearLabels = [&] {
        // 11.
        lblCalInstruction->clear();
        lblRefRdg->clear();
        lblTstRdg->clear();
    };
    // 4. - 5.
    const int row = SelectedPoint - 1;
    const int applied =
        countFromNumber(cellNumber(m_ctx.utils, column(Polarity, true)[static_cast<size_t>(row)]));
    const Lin::CalWindow window = Lin::calWindowFor(applied, Polarity, InstrumentRange);
    lblCalInstruction->setText(QStringLiteral("Apply ") + Lin::shortestDouble(window.low) +
                               QStringLiteral(" to ") + Lin::shortestDouble(window.high) +
                               QLatin1Char(' ') + baseUnitText() + QStringLiteral("\r\n") +
                               QStringLiteral("The press OK button to calibrate point."));
    // 6.
    CalOkPressed = false;
    CalCancelPressed = false;
    m_ctx.clock.waitUntil([this] { return CalOkPressed || CalCancelPressed; }, Clock::Forever);
    btnCalOK->setEnabled(false);
    if (!CalOkPressed)
        CalCancelPressed = true; // nothing more can come (or the window is closing)
    if (CalCancelPressed) {
        clearLabels();
        finish();
        return;
    }
    // 7.
    const int N = cboCalAvg->currentIndex() + 1;
    const bool manual = selectedReference() == Ref::Device::Manual;
    Lin::Averager ref, inst;
    for (int i = 1; i <= N; ++i) {
        const QString r = ReadInstrumentReading();
        const QString s = ReadReferenceValue();
        if (s.isEmpty())
            prompts.tell(QStringLiteral("Reference device not responding."));
        if (s.isEmpty() || r.isEmpty()) {
            prompts.tell(QStringLiteral("Please fix your communications, and try again."));
            lblCalInstruction->clear();
            finish();
            return;
        }
        ref.add(LeadingNumber(s));
        inst.add(Lin::pressureFromBits(LeadingNumber(r), InstrumentRange));
        lblRefRdg->setText(manual ? QStringLiteral("Manual")
                                  : QStringLiteral("Ref = ") + Lin::fixedDecimals(ref.mean(), 4));
        lblTstRdg->setText(QStringLiteral("740s = ") + Lin::fixedDecimals(inst.mean(), 4));
        if (CalCancelPressed) {
            prompts.tell(QStringLiteral("Calibration Cancelled by user!"), Prompts::Icon::Warning);
            clearLabels();
            finish();
            return;
        }
    }
    double refAverage = ref.mean();
    const double instAverage = inst.mean();
    // 8.
    if (manual) {
        const std::optional<QString> typed =
            prompts.input(QStringLiteral("Please enter your reference reading."),
                          QStringLiteral("Manual Input"), QString());
        refAverage = typed ? ValLocal(m_ctx.utils, *typed).value_or(0.0) : 0.0;
    }
    // 9. - 10.
    if (!window.contains(refAverage)) {
        prompts.tell(QStringLiteral("Sorry, your applied pressure is out of the required range to "
                                    "calibrate this break point."));
    } else {
        WriteCalibratedPoint(Lin::bitsFromPressure(instAverage, InstrumentRange),
                             Lin::bitsFromPressure(refAverage, InstrumentRange));
    }
    clearLabels();
    finish();
}

void frmLinearise::WriteCalibratedPoint(int x, int y)
{
    const int row = SelectedPoint - 1;
    if (row < 0 || row > 4)
        return;
    if (keepTable()) {
        LinTableLink link(m_ctx.transport);
        if (link.writePoint(Polarity, row, x, y).outcome != LinTableLink::WriteOutcome::Done)
            m_ctx.prompts.tell(kPointFailed, Prompts::Icon::Warning);
    }
    // The grid shows what the instrument holds now.
    btnReadLinTbl_Click();
}

void frmLinearise::closeEvent(QCloseEvent *event)
{
    if (m_calibrating) {
        // Closing while a calibration waits counts as CANCEL; the window
        // stays until the calibration has ended.
        CalCancelPressed = true;
        event->ignore();
        return;
    }
    if (m_busy) {
        event->ignore(); // a transfer runs
        return;
    }
    flgLinDone = true;
    event->accept();
}
