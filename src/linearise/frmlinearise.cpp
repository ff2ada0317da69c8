/*
 * Shows the breakpoint table of the instrument as a grid and a chart, lets the user edit or
 * correct it, and writes it back. LinTable is the shared state: a read or a kept table fills it,
 * DrawBreakpointChart() shows it in the chart and the cells, and RefreshFromGrid() takes edited
 * cells back into it. A write sends LinTable and not the cells, so a typed value counts once the
 * grid has been taken over. Polarity picks the side that is drawn and corrected, and SelectedPoint
 * the row to calibrate. Form_Load() has to run before the window is shown and waited on, because
 * it clears flgLinDone, the flag that ends the wait.
 */
#include "frmlinearise.h"

#include "breakpointchart.h"
#include "referencecalibrationframe.h"
#include "toolwidgets.h"

#include "link/appcontext.h"
#include "link/instrument.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/serialline.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using ToolWidgets::makeButton;
using ToolWidgets::makeLabel;

namespace {

const QString kNotRising = QStringLiteral(
    "The applied bits of this side do not rise from row 0 to row 4, so the point correction "
    "cannot be worked out. The table is left as it was.");

// There are 1440 twips to an inch, so the pixels follow from the screen's dpi. At 96 dpi 1800
// twips are 120 pixels; 2500 give 166, as the division drops the fraction.
int twipsToPixels(const QWidget *w, int twips, bool vertical)
{
    const int dpi = vertical ? w->logicalDpiY() : w->logicalDpiX();
    return twips * dpi / 1440;
}

} // namespace

// Builds the widgets first and connects them last, since the wiring needs the pointers to the
// grid, the chart and the calibration frame. No table is read here; Form_Load() sets the starting
// state.
frmLinearise::frmLinearise(AppContext &context, Links links, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(context), m_links(std::move(links)),
      m_transfer(context.transport, context.prompts, context.settings),
      m_calibration(context.clock, context.transport, context.prompts, context.utils,
                    context.MSCommRef, m_transfer)
{
    setObjectName(QStringLiteral("frmLinearise"));
    setWindowTitle(QStringLiteral("740 Series Re-Linearising Tool"));
    // Qt ends the application when the last window with this attribute closes; closing the tool
    // must not count towards that.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The progress window is optional. Without the link the transfers run with no display, which
    // is why beginTransfer() and endTransfer() test the bar and the window before using them.
    if (m_links.progress)
        m_progressWindow = m_links.progress();
    m_progress.setBar(m_progressWindow.bar);

    fraBPtbl = new BreakpointGrid(m_ctx.utils, m_ctx.clock, this);
    buildChart();
    fraBPrelin = new ReferenceCalibrationFrame(m_ctx.settings, this);
    if (m_ctx.MSCommRef)
        fraBPrelin->showPortDevices(*m_ctx.MSCommRef);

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

    wireFrames();
    wireProcedures();

    // Disabled until the first successful read.
    fraBPtbl->setEnabled(false);
    fraBPrelin->setEnabled(false);
    fraBPrelin->setReferenceChoiceEnabled(false);
    btnWriteLinTbl->setEnabled(false);
    btnLoadKeptTbl->setEnabled(false);
}

frmLinearise::~frmLinearise()
{
    // The frames outlive this part of the window: what they report while
    // they go (a cell losing the focus) finds no handler.
    for (QObject *frame : {static_cast<QObject *>(fraBPtbl), static_cast<QObject *>(mscLinear),
                           static_cast<QObject *>(fraBPrelin)})
        frame->disconnect(this);
    flgLinDone = true;
    // The reference port belongs to the context and outlives this window, so it would stay open if
    // a calibration had left it so.
    if (m_ctx.MSCommRef && m_ctx.MSCommRef->isOpen())
        m_ctx.MSCommRef->close();
}

// The index of optPOLARITY is 1 for the positive and 0 for the negative side, while Polarity is 1
// or -1. Both radio buttons have the same parent, so Qt unchecks one when the other is checked.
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
    ToolWidgets::reserveWidth(lblRange, QStringLiteral("-3.2767 bar"));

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
}

void frmLinearise::wireFrames()
{
    connect(btnReadLinTbl, &QPushButton::clicked, this, &frmLinearise::btnReadLinTbl_Click);
    connect(btnWriteLinTbl, &QPushButton::clicked, this, &frmLinearise::btnWriteLinTbl_Click);
    connect(btnLoadKeptTbl, &QPushButton::clicked, this, &frmLinearise::btnLoadKeptTbl_Click);

    // The grid.
    connect(fraBPtbl, &BreakpointGrid::cellPressed, this, &frmLinearise::SelectRow);
    connect(fraBPtbl, &BreakpointGrid::pressureLabelPressed, this, [this](int polarity, int row) {
        SelectRow(polarity, row);
        mscLinear->selectPoint(row + 2);
        mscLinear->setFocus();
    });
    connect(fraBPtbl, &BreakpointGrid::appliedBitsLeft, this,
            &frmLinearise::UpdateAppliedPressures);
    connect(fraBPtbl, &BreakpointGrid::updateGraphClicked, this,
            &frmLinearise::btnValidateBPs_Click);
    connect(fraBPtbl, &BreakpointGrid::applyClicked, this, &frmLinearise::btnApply_Click);
    connect(fraBPtbl, &BreakpointGrid::correctionChanged, this, &frmLinearise::updateApplyEnabled);

    // The chart. clicked: the user's choice; the program's own changes call
    // the handler.
    for (int i = 0; i < 2; ++i)
        connect(optPOLARITY[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { optPOLARITY_Click(i); });
    connect(mscLinear, &BreakpointChart::pointClicked, this,
            &frmLinearise::mscLinear_PointSelected);

    // The calibration.
    connect(fraBPrelin, &ReferenceCalibrationFrame::zeroClicked, this, [this] {
        // The main window can put its own zero procedure in place of the plain instrument command.
        if (m_links.zero)
            m_links.zero();
        else
            m_ctx.instrument.ZeroInstrument();
    });
    connect(fraBPrelin, &ReferenceCalibrationFrame::calibrateClicked, this,
            &frmLinearise::btnCalPoint_Click);
    connect(fraBPrelin, &ReferenceCalibrationFrame::okClicked, this,
            [this] { m_calibration.pressOk(); });
    connect(fraBPrelin, &ReferenceCalibrationFrame::cancelClicked, this,
            [this] { m_calibration.pressCancel(); });
}

// Gives the transfer and the calibration their way back to the window: they report through these
// calls and do not touch the widgets themselves.
void frmLinearise::wireProcedures()
{
    LinTableTransferCalls transfer;
    // Begin and end must come as a pair, or the window would stay disabled and refuse to close.
    transfer.setBusy = [this](bool busy) { busy ? beginTransfer() : endTransfer(); };
    transfer.step = [this](int n) { m_progress.stepLater(n); };
    transfer.unitId = [this] { return unitId(); };
    // btnLoadKeptTbl_Click() does no drawing of its own; the screen follows a newly loaded table
    // through this call. LinTable must be filled before it, since the drawing starts from there.
    transfer.tableLoaded = [this] {
        fraBPtbl->clearHighlights();
        DrawBreakpointChart();
        UpdateAppliedPressures(1);
        UpdateAppliedPressures(-1);
    };
    m_transfer.setCalls(std::move(transfer));

    ReferenceCalibrationCalls cal;
    // OK and CANCEL are on just while the other controls are off.
    cal.setCalibrating = [this](bool on) {
        SetCalControlsEnabled(!on);
        fraBPrelin->setOkEnabled(on);
        fraBPrelin->setCancelEnabled(on);
    };
    // OK goes off once it is taken, while CANCEL stays on so that the calibration can still be
    // stopped.
    cal.okTaken = [this] { fraBPrelin->setOkEnabled(false); };
    cal.showInstruction = [this](const QString &text) { fraBPrelin->showInstruction(text); };
    cal.showAverages = [this](const QString &reference, const QString &instrument) {
        fraBPrelin->showAverages(reference, instrument);
    };
    cal.showReading = [this](int n, int count) { fraBPrelin->showReading(n, count); };
    // The grid shows what the instrument holds now.
    cal.readBack = [this] { btnReadLinTbl_Click(); };
    m_calibration.setCalls(std::move(cal));
}

void frmLinearise::Form_Load()
{
    // 1.
    flgLinDone = false;
    ChartPoints.fill(QPointF(0, 0));
    mscLinear->setPoints(ChartPoints);
    // 2.
    optPOLARITY[1]->setChecked(true);
    // setChecked() does not emit clicked, so optPOLARITY_Click() does not run and the side has to
    // be set here as well.
    Polarity = 1;
    PolarityBase = 43;
    mscLinear->setScale(ChartScale);
    // 3.
    fraBPrelin->restoreChoices();
    // 4.
    if (QWidget *main = m_links.mainWindow) {
        // At 96 dpi the tool opens 120 pixels to the left of the main window's corner and 20 above
        // it.
        const QPoint corner = main->frameGeometry().topLeft();
        move(corner.x() - twipsToPixels(main, 1800, false),
             corner.y() - twipsToPixels(main, 300, true));
    }
}

Ref::Device frmLinearise::selectedReference() const
{
    return fraBPrelin->device();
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

void frmLinearise::beginTransfer()
{
    // closeEvent() refuses while this is set; disabling the window stops the user's input but not
    // a request to close it.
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
    // Cleared last, so that a close is refused until the window is back in use.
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

// Reads the table and the range, then judges by whether the transfer holds a complete table. After
// an incomplete read the frames keep the state they had, so a grid enabled by an earlier read
// stays enabled, but writing and loading the kept table go off and the status line names the
// parameter that failed.
bool frmLinearise::ReadLinearTable()
{
    const LinTableLink::ReadResult r = m_transfer.read(LinTable, InstrumentRange);
    const bool complete = m_transfer.complete();
    if (complete) {
        const QString unit = baseUnitText();
        lblRange->setText(Lin::shortestDouble(InstrumentRange) + QLatin1Char(' ') + unit);
        fraBPtbl->setUnits(unit);
        fraBPtbl->setEnabled(true);
        fraBPrelin->setEnabled(true);
        fraBPrelin->setReferenceChoiceEnabled(true);
        fraBPtbl->setStatus(QString());
    } else {
        fraBPtbl->setStatus(LinTexts::tableIncomplete(r.failedParameter));
    }
    setTableComplete(complete);
    return complete;
}

void frmLinearise::btnReadLinTbl_Click()
{
    // The read replaces whatever change was waiting to be written, so its name must not label the
    // next write.
    m_tableChange.clear();
    ReadLinearTable();
    // Drawn after an incomplete read too, so that the cells show what LinTable holds. The
    // pressures come after it because they are worked out from the Y cells, which this call fills.
    DrawBreakpointChart();
    UpdateAppliedPressures(1);
    UpdateAppliedPressures(-1);
}

// Sends LinTable between a started and a finished signal; the finished one carries true when the
// write failed. m_tableChange names the change, and it is kept after a failure so that another try
// goes out under the same name.
void frmLinearise::WriteLinVals()
{
    emit tableWriteStarted(m_tableChange.isEmpty() ? QStringLiteral("Linearisation table")
                                                   : m_tableChange);
    const bool written = m_transfer.write(LinTable) == LinTableTransfer::WriteOutcome::Done;
    if (written)
        m_tableChange.clear(); // the instrument holds the grid now
    emit tableWriteFinished(!written);
}

void frmLinearise::btnWriteLinTbl_Click()
{
    // The button is off while the table is not a complete read; a table of
    // mixed reads is never written.
    WriteLinVals();
}

void frmLinearise::btnLoadKeptTbl_Click()
{
    // This changes the table in the tool alone; the instrument gets it with the next write.
    if (m_transfer.loadKept(LinTable))
        m_tableChange = QStringLiteral("Kept linearisation table");
}

// ---- grid and chart -------------------------------------------------------

void frmLinearise::ShowTableInGrid()
{
    // While the cells are being filled RefreshFromGrid() must do nothing, or it would take a
    // half-filled grid into the table.
    GridReady = false;
    fraBPtbl->showTable(LinTable);
    GridReady = true;
}

void frmLinearise::TakeGridIntoTable()
{
    fraBPtbl->takeInto(LinTable);
}

// Plots the applied bits against the correction, X minus Y, for the side in Polarity, with the
// origin as the first point. A row with Y 6000 and X 6012 becomes the point (6000, 12). The
// largest correction of either sign sets the scale: 12, -30 and 5 give 30.
void frmLinearise::DrawBreakpointChart()
{
    PolarityBase = Lin::polarityBase(Polarity);
    const Lin::Column x = Lin::xColumn(LinTable, Polarity);
    const Lin::Column y = Lin::yColumn(LinTable, Polarity);
    long long m = 0;
    ChartPoints[0] = QPointF(0, 0);
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        // Worked out in long long so that int entries far apart cannot overflow; the limit of 1 <<
        // 30 below then makes the cast back to int fit.
        const long long d = static_cast<long long>(x[i]) - y[i];
        ChartPoints[i + 1] = QPointF(y[i], static_cast<double>(d));
        m = std::max(m, d < 0 ? -d : d);
    }
    ChartScale = Lin::chartScaleFor(static_cast<int>(std::min<long long>(m, 1 << 30)));
    mscLinear->setScale(ChartScale);
    // Writing the table back into the cells also tidies them: a cell with no number gets its table
    // entry again, and a fraction shows as the rounded value that was taken.
    ShowTableInGrid();
    mscLinear->setPoints(ChartPoints);
}

void frmLinearise::btnValidateBPs_Click()
{
    // A button does not take the focus from a cell that is being refused.
    if (fraBPtbl->refocusRefusedCell())
        return;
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
    fraBPtbl->showAppliedPressures(polarity, InstrumentRange);
}

void frmLinearise::optPOLARITY_Click(int index)
{
    fraBPtbl->clearHighlights();
    // Set before the drawing, which picks its columns by it. The drawing also refills the cells,
    // so typed values not yet taken over give way to the table's.
    Polarity = index == 1 ? 1 : -1;
    DrawBreakpointChart();
}

// Selects a row in the grid and on the chart, changing the side first if needed. SelectingPoint is
// set meanwhile so that a selection reported by the chart does not call back into this method.
void frmLinearise::SelectRow(int polarity, int row)
{
    SelectingPoint = true;
    if (Polarity != polarity) {
        const int index = polarity == 1 ? 1 : 0;
        optPOLARITY[static_cast<size_t>(index)]->setChecked(true);
        optPOLARITY_Click(index);
        m_ctx.clock.yieldEvents();
    }
    // Chart points count from 1 and the first is the origin, so row 3 is chart point 5, while
    // SelectedPoint, which leaves the origin out, becomes 4.
    mscLinear->selectPoint(row + 2);
    SelectedPoint = row + 1;
    SelectingPoint = false;
    // Comes last because a change of side clears the highlights.
    fraBPtbl->highlightRow(polarity, row);
}

void frmLinearise::mscLinear_PointSelected(int series, int n)
{
    if (!SelectingPoint) {
        if (series != 1)
            return; // only the data points can be selected
        // Point 2 is row 0. The origin, point 1, gives row -1, for which the grid highlights
        // nothing, and SelectedPoint becomes 0.
        SelectRow(Polarity, n - 2);
    }
    SelectedPoint = n - 1;
    mscLinear->selectPoint(n);
}

// ---- point correction -----------------------------------------------------

void frmLinearise::updateApplyEnabled()
{
    fraBPtbl->setApplyEnabled(false);
    fraBPtbl->setApplyEnabled(Lin::pointCorrectionAllowed(
        fraBPtbl->correctionPressure(), fraBPtbl->correctionError(), InstrumentRange, Polarity));
}

// Corrects the table of the shown side at one pressure. The pressure is turned into bits by the
// instrument's range, and the new X values are worked out from LinTable. Any outcome but Changed
// leaves table and grid alone.
void frmLinearise::btnApply_Click()
{
    if (fraBPtbl->refocusRefusedCell())
        return;
    const std::optional<double> P = fraBPtbl->correctionPressure();
    const std::optional<double> E = fraBPtbl->correctionError();
    if (!P || !E)
        return;
    const int c = Lin::bitsFromPressure(*P, InstrumentRange);
    const Lin::PointCorrection pc = Lin::correctPoint(Lin::xColumn(LinTable, Polarity),
                                                      Lin::yColumn(LinTable, Polarity), c, *E);
    if (pc.outcome != Lin::PointCorrection::Outcome::Changed) {
        m_ctx.prompts.tell(kNotRising, Prompts::Icon::Warning);
        return;
    }
    // The new bits go into the cells first, as RefreshFromGrid() takes the cells into the table;
    // the other way round the old cells would overwrite the correction.
    fraBPtbl->showCorrection(Polarity, pc);
    RefreshFromGrid();
    m_tableChange = QStringLiteral("Point correction");
}

// ---- reference calibration ------------------------------------------------

void frmLinearise::SetCalControlsEnabled(bool on)
{
    // The calibration frame is not disabled as a whole, because OK and CANCEL sit on it and are
    // needed during the calibration.
    fraBPrelin->setChoicesEnabled(on);
    btnReadLinTbl->setEnabled(on);
    fraBPtbl->setEnabled(on);
    fraChart->setEnabled(on);
    fraBPrelin->setReferenceChoiceEnabled(on);
    // Writing stays off while the table is not a complete read.
    btnWriteLinTbl->setEnabled(on && m_transfer.complete());
    btnLoadKeptTbl->setEnabled(on && m_transfer.complete());
}

void frmLinearise::OpenReferencePort()
{
    m_calibration.openReferencePort(selectedReference(), fraBPrelin->referencePort());
}

void frmLinearise::CloseReferencePort()
{
    // The device is asked for afresh here, so the choice must not change between opening and
    // closing the port.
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

// Collects all settings into one request before the run starts. SelectedPoint 3 means row 2. The
// applied bits come from the Y cell, so a typed value counts here even before it is in the table.
void frmLinearise::btnCalPoint_Click()
{
    ReferenceCalibration::Request request;
    request.polarity = Polarity;
    request.row = SelectedPoint - 1;
    request.appliedBits = fraBPtbl->appliedBits(Polarity, request.row);
    request.range = InstrumentRange;
    request.unit = baseUnitText();
    request.device = selectedReference();
    request.referencePort = fraBPrelin->referencePort();
    request.readings = fraBPrelin->readings();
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
    // Ends the wait in FineTuningFrame::btnLinCorrect_Click(), which then hides and destroys the
    // tool; the window must not delete itself.
    flgLinDone = true;
    event->accept();
}
