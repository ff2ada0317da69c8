#include "frmlinearise.h"

#include "breakpointchart.h"

#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "platform/clock.h"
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

frmLinearise::frmLinearise(AppContext &context, Links links, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(context), m_links(std::move(links)),
      m_transfer(context.transport, context.prompts, context.settings),
      m_calibration(context.clock, context.transport, context.prompts, context.utils,
                    context.MSCommRef, m_transfer)
{
    setObjectName(QStringLiteral("frmLinearise"));
    setWindowTitle(QStringLiteral("740 Series Re-Linearising Tool"));
    setAttribute(Qt::WA_QuitOnClose, false);
    if (m_links.progress)
        m_progressWindow = m_links.progress();
    m_progress.setBar(m_progressWindow.bar);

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

    wireProcedures();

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
        if (m_links.zero)
            m_links.zero();
        else
            m_ctx.instrument.ZeroInstrument();
    });
    connect(btnCalPoint, &QPushButton::clicked, this, &frmLinearise::btnCalPoint_Click);
    connect(btnCalOK, &QPushButton::clicked, this, [this] { m_calibration.pressOk(); });
    connect(btnCalCancel, &QPushButton::clicked, this, [this] { m_calibration.pressCancel(); });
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
    if (QWidget *main = m_links.mainWindow) {
        const QPoint corner = main->frameGeometry().topLeft();
        move(corner.x() - twipsToPixels(main, 1800, false),
             corner.y() - twipsToPixels(main, 300, true));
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
    return m_links.baseUnit ? m_links.baseUnit() : QString();
}

QString frmLinearise::unitId() const
{
    return m_links.unitId ? m_links.unitId().trimmed() : QString();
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
    if (QWidget *progress = m_progressWindow.window) {
        progress->move(frameGeometry().left() + twipsToPixels(this, 2500, false),
                       frameGeometry().top() + twipsToPixels(this, 3000, true));
        progress->show();
    }
}

void frmLinearise::endTransfer()
{
    m_progress.flush(); // the last step shows before the window goes
    if (m_progressWindow.window)
        m_progressWindow.window->hide();
    show();
    setEnabled(true);
    m_busy = false;
}

void frmLinearise::setTableComplete(bool complete)
{
    btnWriteLinTbl->setEnabled(complete);
    btnLoadKeptTbl->setEnabled(complete);
}

bool frmLinearise::tableComplete() const
{
    return m_transfer.complete();
}

void frmLinearise::wireProcedures()
{
    LinTableTransferCalls transfer;
    transfer.setBusy = [this](bool busy) { busy ? beginTransfer() : endTransfer(); };
    transfer.step = [this](int n) { step(n); };
    transfer.unitId = [this] { return unitId(); };
    transfer.tableLoaded = [this] {
        clearHighlights();
        DrawBreakpointChart();
        UpdateAppliedPressures(1);
        UpdateAppliedPressures(-1);
    };
    m_transfer.setCalls(std::move(transfer));

    ReferenceCalibrationCalls cal;
    cal.setCalibrating = [this](bool on) {
        SetCalControlsEnabled(!on);
        btnCalOK->setEnabled(on);
        btnCalCancel->setEnabled(on);
    };
    cal.okTaken = [this] { btnCalOK->setEnabled(false); };
    cal.showInstruction = [this](const QString &text) { lblCalInstruction->setText(text); };
    cal.showAverages = [this](const QString &reference, const QString &instrument) {
        lblRefRdg->setText(reference);
        lblTstRdg->setText(instrument);
    };
    // The grid shows what the instrument holds now.
    cal.readBack = [this] { btnReadLinTbl_Click(); };
    m_calibration.setCalls(std::move(cal));
}

bool frmLinearise::ReadLinearTable()
{
    const LinTableLink::ReadResult r = m_transfer.read(LinTable, InstrumentRange);
    const bool complete = m_transfer.complete();
    if (complete) {
        const QString unit = baseUnitText();
        lblRange->setText(Lin::shortestDouble(InstrumentRange) + QLatin1Char(' ') + unit);
        lblUnits->setText(unit);
        fraBPtbl->setEnabled(true);
        fraBPrelin->setEnabled(true);
        fraRefSel->setEnabled(true);
        lblTableStatus->clear();
    } else {
        lblTableStatus->setText(LinTexts::tableIncomplete(r.failedParameter));
    }
    setTableComplete(complete);
    return complete;
}

void frmLinearise::btnReadLinTbl_Click()
{
    ReadLinearTable();
    DrawBreakpointChart();
    UpdateAppliedPressures(1);
    UpdateAppliedPressures(-1);
}

void frmLinearise::WriteLinVals()
{
    m_transfer.write(LinTable);
}

void frmLinearise::btnWriteLinTbl_Click()
{
    // The button is off while the table is not a complete read; a table of
    // mixed reads is never written.
    WriteLinVals();
}

void frmLinearise::btnLoadKeptTbl_Click()
{
    m_transfer.loadKept(LinTable);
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
    btnWriteLinTbl->setEnabled(on && m_transfer.complete());
    btnLoadKeptTbl->setEnabled(on && m_transfer.complete());
}

void frmLinearise::OpenReferencePort()
{
    m_calibration.openReferencePort(selectedReference(), cboRefPort->currentIndex() + 1);
}

void frmLinearise::CloseReferencePort()
{
    m_calibration.closeReferencePort(selectedReference());
}

QString frmLinearise::ReadReferenceValue()
{
    return m_calibration.readReference(selectedReference(), Polarity);
}

QString frmLinearise::ReadInstrumentReading()
{
    return m_calibration.readInstrument();
}

void frmLinearise::btnCalPoint_Click()
{
    ReferenceCalibration::Request request;
    request.polarity = Polarity;
    request.row = SelectedPoint - 1;
    if (request.row >= 0 && request.row <= 4)
        request.appliedBits = countFromNumber(
            cellNumber(m_ctx.utils, column(Polarity, true)[static_cast<size_t>(request.row)]));
    request.range = InstrumentRange;
    request.unit = baseUnitText();
    request.device = selectedReference();
    request.referencePort = cboRefPort->currentIndex() + 1;
    request.readings = cboCalAvg->currentIndex() + 1;
    m_calibration.run(request);
}

void frmLinearise::closeEvent(QCloseEvent *event)
{
    if (m_calibration.running()) {
        // Closing while a calibration waits counts as CANCEL; the window
        // stays until the calibration has ended.
        m_calibration.pressCancel();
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
