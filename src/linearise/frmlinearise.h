#pragma once

#include "lintable.h"
#include "lintabletransfer.h"
#include "referencecalibration.h"
#include "referencedevice.h"

#include "platform/queuedprogress.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class BreakpointChart;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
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
// ReferenceCalibration; the window holds the layout, the grid and the chart.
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
    // Validation of a cell left by the user; false keeps the focus in it.
    bool ValidateBreakpointCell(QLineEdit *cell);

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

    static const QColor LightCyan;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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

    void buildTable();
    void buildChart();
    void buildCalibration();
    void updateApplyEnabled();
    void clearHighlights();
    void highlight(QWidget *w, bool on);
    void setTableComplete(bool complete);
    void wireProcedures();
    void beginTransfer();
    void endTransfer();
    void step(int n);
    QString baseUnitText() const;
    QString unitId() const;
    // Where a cell sits: its side, column (0 X, 1 Y) and row; false if none.
    bool locate(const QObject *cell, int &polarity, bool &isY, int &row) const;
    std::array<QLineEdit *, 5> &column(int polarity, bool isY);

    // Controls.
    QGroupBox *fraBPtbl, *fraChart, *fraBPrelin, *fraRefSel;
    std::array<QLabel *, 5> lblYPP{}, lblYPN{};
    std::array<QLineEdit *, 5> txtBPYP{}, txtBPXP{}, txtBPYN{}, txtBPXN{};
    QPushButton *btnValidateBPs, *btnApply, *btnReadLinTbl, *btnWriteLinTbl, *btnLoadKeptTbl;
    QLineEdit *txtPCP, *txtPRC;
    QLabel *lblUnits, *lblRange, *lblTableStatus;
    BreakpointChart *mscLinear;
    std::array<QRadioButton *, 2> optPOLARITY{};
    QPushButton *btnZeroTx, *btnCalPoint, *btnCalOK, *btnCalCancel;
    QComboBox *cboCalAvg, *cboRefPort;
    QLabel *lblCalInstruction, *lblRefRdg, *lblTstRdg;
    std::array<QRadioButton *, 5> optCalRef{};

    AppContext &m_ctx;
    Links m_links;
    ProgressWindow m_progressWindow;
    // The progress window's bar, moved once the next command is out (send
    // first, repaint after).
    QueuedProgress m_progress;
    LinTableTransfer m_transfer;
    ReferenceCalibration m_calibration;
    bool m_busy = false;
    bool m_restoringFocus = false;
    // A cell the user left with a value the rules refuse: the grid is not
    // taken over while it stands (its focus is being given back).
    QPointer<QLineEdit> m_invalidCell;
};
