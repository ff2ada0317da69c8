#pragma once

#include "breakpointgrid.h"
#include "lintable.h"
#include "lintabletransfer.h"
#include "referencecalibration.h"
#include "referencedevice.h"

#include "platform/queuedprogress.h"

#include <QWidget>

#include <array>
#include <functional>

class BreakpointChart;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ReferenceCalibrationFrame;
struct AppContext;

// The re-linearising tool, "740 Series Re-Linearising Tool": the
// instrument's breakpoint table as a grid of both sides and a chart of the
// shown side, its read and write, the point correction from a calibration
// certificate and the calibration of one breakpoint against a pressure
// reference on the reference port (AppContext::MSCommRef).
//
// The window talks to the instrument only through the main window's
// transport; what else it uses of the main window (the base unit and the
// unit identity as the first tab shows them, the progress window, the zero)
// it is given as Links where the windows are made. The transfers and the
// reference calibration are the widget-free LinTableTransfer and
// ReferenceCalibration; the grid and the calibration controls are frames of
// their own (BreakpointGrid, ReferenceCalibrationFrame). The window holds
// the tool's table and the side shown, lays the frames out and wires them.
//
// Beyond the classic tool: a table read that failed part-way leaves "Write
// Linear table to Txr" disabled and says so under the grid; the table as
// last read completely is kept on disk (KeptLinTables) before a write or a
// calibration changes the instrument, and "Load Kept Table" puts the newest
// kept table of the unit back into the grid; an "Error" reply to a table or
// breakpoint write stops the write without "!SC".
class frmLinearise : public QWidget
{
    Q_OBJECT
public:
    struct ProgressWindow
    {
        QWidget *window = nullptr;
        QProgressBar *bar = nullptr;
    };
    // What the tool uses of the main window; any of it may be left empty.
    struct Links
    {
        // The instrument's base pressure unit (the first entry of the first
        // tab's unit list), shown with the range and the point correction.
        std::function<QString()> baseUnit;
        // The unit identity the first tab shows; the kept tables are filed
        // under it.
        std::function<QString()> unitId;
        // The "Data  Transfer" window shown over the tool while it transfers,
        // and its bar (22 steps); asked for when the tool is made.
        std::function<ProgressWindow()> progress;
        // What "ZERO Tx" runs (the main window's zero); the instrument's "!Z"
        // when empty.
        std::function<void()> zero;
        // The main window, which the tool is placed by when it loads.
        QWidget *mainWindow = nullptr;
    };

    frmLinearise(AppContext &context, Links links, QWidget *parent = nullptr);
    ~frmLinearise() override;

    // The window's load: flags, chart, side, stored choices, placement.
    void Form_Load();

    // Handlers.
    void btnReadLinTbl_Click();
    void btnWriteLinTbl_Click();
    void btnValidateBPs_Click();
    void btnApply_Click();
    void btnCalPoint_Click();
    void btnLoadKeptTbl_Click();
    void optPOLARITY_Click(int index);
    void mscLinear_PointSelected(int series, int n);

    // Selects breakpoint row r (0..4) of a side as a click on its cell does.
    void SelectRow(int polarity, int row);
    // The reference port and one reading of the chosen reference, and of
    // the instrument, as "Calibrate Point" takes them.
    void OpenReferencePort();
    void CloseReferencePort();
    QString ReadReferenceValue();
    QString ReadInstrumentReading();

    // State.
    Lin::Table LinTable{};
    double InstrumentRange = 0;
    int Polarity = 1;
    int PolarityBase = 43;
    int ChartScale = 50;
    bool GridReady = false;
    int SelectedPoint = 0;
    bool SelectingPoint = false;
    bool flgLinDone = false;
    std::array<QPointF, 6> ChartPoints{};
    // The last read got all 22 values.
    bool tableComplete() const;
    Ref::Device selectedReference() const;

    static inline const QColor LightCyan = BreakpointGrid::LightCyan;

signals:
    // "Write Linear table to Txr" begins, named for the history: "Point
    // correction" when the grid holds a point correction applied since the
    // table was last read or written, "Kept linearisation table" for a kept
    // table loaded back, else "Linearisation table"; and ends (aborted:
    // nothing, or not all of it, was written and stored).
    void tableWriteStarted(const QString &operation);
    void tableWriteFinished(bool aborted);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Shared procedures.
    bool ReadLinearTable();
    void WriteLinVals();
    void ShowTableInGrid();
    void TakeGridIntoTable();
    void DrawBreakpointChart();
    void RefreshFromGrid();
    void UpdateAppliedPressures(int polarity);
    void SetCalControlsEnabled(bool on);

    void buildChart();
    void wireFrames();
    void wireProcedures();
    void updateApplyEnabled();
    void setTableComplete(bool complete);
    void beginTransfer();
    void endTransfer();
    QString baseUnitText() const;
    QString unitId() const;

    BreakpointGrid *fraBPtbl;
    QGroupBox *fraChart;
    BreakpointChart *mscLinear;
    std::array<QRadioButton *, 2> optPOLARITY{};
    QLabel *lblRange;
    ReferenceCalibrationFrame *fraBPrelin;
    QPushButton *btnReadLinTbl, *btnWriteLinTbl, *btnLoadKeptTbl;

    AppContext &m_ctx;
    Links m_links;
    ProgressWindow m_progressWindow;
    // The progress window's bar, moved once the next command is out (send
    // first, repaint after).
    QueuedProgress m_progress;
    LinTableTransfer m_transfer;
    ReferenceCalibration m_calibration;
    QString m_tableChange; // what the grid holds beyond the read (tableWriteStarted)
    bool m_busy = false;
};
