/*
 * Edits a table of five rows for two polarities, each with an applied count Y, a correction count
 * X and a pressure worked out from Y. Values enter through showTable() or typing and leave through
 * takeInto(); the cells' own text is the working copy in between. An event filter on cells and
 * pressure labels turns mouse presses and focus changes into signals, and judges a cell against
 * its neighbours in the column when it loses focus. A refused cell is remembered in m_invalidCell,
 * which refocusRefusedCell() uses to bring the user back to it.
 */
#include "breakpointgrid.h"

#include "toolwidgets.h"

#include "link/numbers.h"
#include "platform/clock.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ToolWidgets::makeButton;
using ToolWidgets::makeLabel;

namespace {

// Gives the cell's value for display and checks: text that yields no number counts as 0 here,
// whereas takeInto() leaves the table entry alone in that case.
double cellNumber(const Utils &utils, const QLineEdit *cell)
{
    return ValLocal(utils, cell->text()).value_or(0.0);
}

} // namespace

// Layout rows: 0 the headings, 1 to 5 the table, 6 the graph button, 7 and 8 the point correction,
// 9 the status text. The buttons and the two correction fields are connected straight to signals
// of the grid, so whoever listens decides what a click or a changed text does.
BreakpointGrid::BreakpointGrid(const Utils &utils, Clock &clock, QWidget *parent)
    : QGroupBox(QStringLiteral("Break Point Table"), parent), m_utils(utils), m_clock(clock)
{
    setObjectName(QStringLiteral("fraBPtbl"));
    auto *g = new QGridLayout(this);
    const QStringList heads{QStringLiteral("BPt. Positive     pressure"),
                            QStringLiteral("Applied Bits Y - Positive"),
                            QStringLiteral("Correction Bits    X - Positive"),
                            QStringLiteral("BPt. Negative     pressure"),
                            QStringLiteral("Applied Bits Y - Negative"),
                            QStringLiteral("Correction Bits   X - Negative")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = makeLabel(this, QStringLiteral("lblHead%1").arg(c), heads[c]);
        h->setWordWrap(true);
        g->addWidget(h, 0, c);
    }
    const auto cell = [&](const QString &name, int r) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("%1_%2").arg(name).arg(r));
        e->setMaximumWidth(80);
        // Without the filter the cell would neither report presses nor be checked when it loses
        // the focus.
        e->installEventFilter(this);
        return e;
    };
    const auto pressureLabel = [&](const QString &name, int r) {
        auto *l = makeLabel(this, QStringLiteral("%1_%2").arg(name).arg(r), QString());
        // A label paints no background of its own by default, so highlight() would not show on it
        // without this.
        l->setAutoFillBackground(true);
        l->setMinimumWidth(70);
        ToolWidgets::reserveWidth(l, QStringLiteral("-32767.000")); // "####0.000" of 16 bits
        l->installEventFilter(this);
        return l;
    };
    // Qt's default Tab order follows the order of creation, so Tab runs along a row: Y then X of
    // the positive side, Y then X of the negative side, then the next row.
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
        makeButton(this, QStringLiteral("btnValidateBPs"), QStringLiteral("Update Graph"));
    btnValidateBPs->setToolTip(
        QStringLiteral("Click to refresh graph with data in the above table"));
    g->addWidget(btnValidateBPs, 6, 0, 1, 6);

    txtPCP = new QLineEdit(this);
    txtPCP->setObjectName(QStringLiteral("txtPCP"));
    // The sign and the decimal separator count towards the six characters: "-12.345" has seven, so
    // its last digit is not taken.
    txtPCP->setMaxLength(6);
    txtPCP->setToolTip(
        QStringLiteral("Enter the pressure point (nominal units) you wish to correct"));
    txtPRC = new QLineEdit(this);
    txtPRC->setObjectName(QStringLiteral("txtPRC"));
    txtPRC->setMaxLength(6);
    txtPRC->setToolTip(QStringLiteral("Enter the current %Error from your certificate"));
    lblUnits = makeLabel(this, QStringLiteral("lblUnits"), QString());
    btnApply =
        makeButton(this, QStringLiteral("btnApply"), QStringLiteral("APPLY POINT CORRECTION"));
    btnApply->setToolTip(QStringLiteral("Click to apply a pressure point correction"));
    // Stays disabled until the owner calls setApplyEnabled(true); typing in the correction fields
    // only emits correctionChanged.
    btnApply->setEnabled(false);
    g->addWidget(makeLabel(this, QStringLiteral("lblPCP"),
                           QStringLiteral("      Pressure Correction Point")),
                 7, 0, 1, 2);
    g->addWidget(txtPCP, 7, 2);
    g->addWidget(lblUnits, 7, 3);
    g->addWidget(makeLabel(this, QStringLiteral("lblPRC"), QStringLiteral("  %Rdg Cal Error")), 8,
                 0, 1, 2);
    g->addWidget(txtPRC, 8, 2);
    g->addWidget(makeLabel(this, QStringLiteral("lblPRCUnit"), QStringLiteral("%")), 8, 3);
    g->addWidget(btnApply, 7, 4, 2, 2);

    lblTableStatus = makeLabel(this, QStringLiteral("lblTableStatus"), QString());
    lblTableStatus->setWordWrap(true);
    lblTableStatus->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    g->addWidget(lblTableStatus, 9, 0, 1, 6);

    connect(btnValidateBPs, &QPushButton::clicked, this, &BreakpointGrid::updateGraphClicked);
    connect(btnApply, &QPushButton::clicked, this, &BreakpointGrid::applyClicked);
    connect(txtPCP, &QLineEdit::textChanged, this, &BreakpointGrid::correctionChanged);
    connect(txtPRC, &QLineEdit::textChanged, this, &BreakpointGrid::correctionChanged);
}

// Any polarity other than 1 selects the negative side. The result refers to the member array
// itself, so it must not outlive the grid.
const std::array<QLineEdit *, 5> &BreakpointGrid::column(int polarity, bool isY) const
{
    if (polarity == 1)
        return isY ? txtBPYP : txtBPXP;
    return isY ? txtBPYN : txtBPXN;
}

// Inverse of column(): finds which side, column and row a widget belongs to. When it returns false
// the three outputs are left untouched, so callers set them beforehand.
bool BreakpointGrid::locate(const QObject *cell, int &polarity, bool &isY, int &row) const
{
    // The order carries the meaning: the first two columns are positive, and odd places hold Y.
    // Index 3, txtBPYN, thus gives polarity -1 and isY true.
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

// The table holds 20 counts in four blocks of five: X positive from 0, Y positive from 5, X
// negative from 10, Y negative from 15. Row 2 of Y negative is therefore entry 17; takeInto() must
// use the same layout.
void BreakpointGrid::showTable(const Lin::Table &table)
{
    // The refused text is about to be overwritten, so refocusRefusedCell() must no longer hold the
    // user to that cell.
    m_invalidCell = nullptr;
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        txtBPXP[i]->setText(QString::number(table[i]));
        txtBPYP[i]->setText(QString::number(table[5 + i]));
        txtBPXN[i]->setText(QString::number(table[10 + i]));
        txtBPYN[i]->setText(QString::number(table[15 + i]));
    }
}

// Writes the cells over the caller's table. An entry whose cell yields no number keeps the value
// it had, so the caller should pass in a filled table. Neighbours are not checked here.
void BreakpointGrid::takeInto(Lin::Table &table) const
{
    const auto take = [&](QLineEdit *cell, size_t k) {
        if (const std::optional<double> v = ValLocal(m_utils, cell->text()))
            table[k] = countFromNumber(*v);
    };
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        take(txtBPXP[i], i);
        take(txtBPYP[i], 5 + i);
        take(txtBPXN[i], 10 + i);
        take(txtBPYN[i], 15 + i);
    }
}

// Recomputes the pressure labels of one side from the Y cells as they read now; the other side's
// labels stay as they are.
void BreakpointGrid::showAppliedPressures(int polarity, double range)
{
    const auto &cells = column(polarity, true);
    auto &labels = polarity == 1 ? lblYPP : lblYPN;
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        const double v = cellNumber(m_utils, cells[i]);
        labels[i]->setText(Lin::fixedDecimals(Lin::pressureFromBits(v, range, polarity), 3));
    }
}

// A row outside 0 to 4 gives 0, the applied value of the origin, which has no row in the table.
int BreakpointGrid::appliedBits(int polarity, int row) const
{
    if (row < 0 || row > 4)
        return 0;
    return countFromNumber(cellNumber(m_utils, column(polarity, true)[static_cast<size_t>(row)]));
}

// A line edit paints its field with the Base colour and a label with Window, so the role depends
// on the kind of widget.
void BreakpointGrid::highlight(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(qobject_cast<QLineEdit *>(w) ? QPalette::Base : QPalette::Window, LightCyan);
    w->setPalette(p);
}

void BreakpointGrid::clearHighlights()
{
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<size_t>(r);
        // A default palette sets no colours of its own, so the widget falls back to the inherited
        // ones.
        for (QWidget *w : {static_cast<QWidget *>(txtBPXP[i]), static_cast<QWidget *>(txtBPYP[i]),
                           static_cast<QWidget *>(lblYPP[i]), static_cast<QWidget *>(txtBPXN[i]),
                           static_cast<QWidget *>(txtBPYN[i]), static_cast<QWidget *>(lblYPN[i])})
            w->setPalette(QPalette());
    }
}

void BreakpointGrid::highlightRow(int polarity, int row)
{
    clearHighlights();
    if (row < 0 || row > 4)
        return; // the origin: no row
    const auto i = static_cast<size_t>(row);
    highlight(column(polarity, false)[i]);
    highlight(column(polarity, true)[i]);
    highlight(polarity == 1 ? lblYPP[i] : lblYPN[i]);
}

// Writes the corrected X values into rows firstRow to lastRow, both included, and highlights just
// those. Both must lie within 0 to 4, as the rows index the arrays directly. With lastRow below
// firstRow no cell changes, but earlier highlights still go.
void BreakpointGrid::showCorrection(int polarity, const Lin::PointCorrection &correction)
{
    const auto &cells = column(polarity, false);
    for (int r = correction.firstRow; r <= correction.lastRow; ++r)
        cells[static_cast<size_t>(r)]->setText(
            QString::number(correction.x[static_cast<size_t>(r)]));
    clearHighlights();
    for (int r = correction.firstRow; r <= correction.lastRow; ++r)
        highlight(cells[static_cast<size_t>(r)]);
}

// True means a refused cell is still outstanding and has been given the focus, so the caller can
// hold back its action.
bool BreakpointGrid::refocusRefusedCell()
{
    if (!m_invalidCell)
        return false;
    m_invalidCell->setFocus();
    return true;
}

std::optional<double> BreakpointGrid::correctionPressure() const
{
    return ValLocal(m_utils, txtPCP->text());
}

std::optional<double> BreakpointGrid::correctionError() const
{
    return ValLocal(m_utils, txtPRC->text());
}

void BreakpointGrid::setApplyEnabled(bool on)
{
    btnApply->setEnabled(on);
}

void BreakpointGrid::setUnits(const QString &unit)
{
    lblUnits->setText(unit);
}

void BreakpointGrid::setStatus(const QString &text)
{
    lblTableStatus->setText(text);
}

// Judges a cell against the rows above and below in its own column. The end rows have one
// neighbour: row 0 is checked against row 1 alone, row 4 against row 3 alone. A widget outside the
// four columns passes.
bool BreakpointGrid::cellValid(QLineEdit *cell)
{
    int polarity = 1, row = 0;
    bool isY = false;
    if (!locate(cell, polarity, isY, row))
        return true;
    const auto &col = column(polarity, isY);
    const std::optional<double> prev =
        row > 0 ? std::optional<double>(cellNumber(m_utils, col[static_cast<size_t>(row - 1)]))
                : std::nullopt;
    const std::optional<double> next =
        row < 4 ? std::optional<double>(cellNumber(m_utils, col[static_cast<size_t>(row + 1)]))
                : std::nullopt;
    return Lin::cellValid(cellNumber(m_utils, cell), prev, next);
}

// Only watches: the event goes on to the base class, so the cells still handle their own clicks
// and focus.
bool BreakpointGrid::eventFilter(QObject *watched, QEvent *event)
{
    int polarity = 1, row = 0;
    bool isY = false;
    const bool isCell = locate(watched, polarity, isY, row);
    if (event->type() == QEvent::MouseButtonPress) {
        if (isCell) {
            emit cellPressed(polarity, row);
        } else {
            for (int r = 0; r < 5; ++r) {
                const auto i = static_cast<size_t>(r);
                if (watched == lblYPP[i] || watched == lblYPN[i])
                    emit pressureLabelPressed(watched == lblYPP[i] ? 1 : -1, r);
            }
        }
    } else if (event->type() == QEvent::FocusOut && isCell && !m_restoringFocus) {
        auto *cell = static_cast<QLineEdit *>(watched);
        const bool valid = cellValid(cell);
        // Only the refused cell itself can lift the refusal; leaving another cell with a good
        // value does not.
        if (valid && m_invalidCell == cell)
            m_invalidCell = nullptr;
        if (!valid) {
            m_invalidCell = cell;
            // The focus goes back to the cell once the change of focus is
            // over; the cell it comes from was never really entered, so it
            // is not judged on the way.
            m_clock.callAfter(0, cell, [this, cell] {
                m_restoringFocus = true;
                cell->setFocus();
                m_restoringFocus = false;
            });
        }
        // Emitted for a refused value too, but not while the focus is being put back, since
        // m_restoringFocus skips this whole branch.
        if (isY)
            emit appliedBitsLeft(polarity);
    }
    return QGroupBox::eventFilter(watched, event);
}
