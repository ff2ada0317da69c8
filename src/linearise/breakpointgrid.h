#pragma once

#include "lintable.h"

#include <QColor>
#include <QGroupBox>
#include <QPointer>

#include <array>
#include <optional>

class Clock;
class QLabel;
class QLineEdit;
class QPushButton;
struct Utils;

// The frame "Break Point Table" (fraBPtbl) of the re-linearising tool: for
// each side five rows of applied pressure, applied bits Y and correction
// bits X, "Update Graph", the point correction's pressure and error with
// "APPLY POINT CORRECTION", and the line under the grid that tells of an
// incomplete read. The tool fills it from its table and takes it back; the
// frame judges a cell the user leaves (each column rises strictly within 1
// to 29999) and keeps the focus in a cell it refuses.
class BreakpointGrid : public QGroupBox
{
    Q_OBJECT
public:
    // A highlighted row or cell (red 128, green 255, blue 255).
    static inline const QColor LightCyan{128, 255, 255};

    BreakpointGrid(const Utils &utils, Clock &clock, QWidget *parent = nullptr);

    // The cells show the table (a refused cell is forgotten).
    void showTable(const Lin::Table &table);
    // Each cell's value, rounded, into the same entry of the table; a cell
    // that holds no number leaves its entry as it was.
    void takeInto(Lin::Table &table) const;
    // The applied-pressure labels of a side from its Y cells ("####0.000").
    void showAppliedPressures(int polarity, double range);
    // The applied bits of a row as its Y cell shows them, rounded.
    int appliedBits(int polarity, int row) const;

    // Row 0..4 of a side highlighted, every other cell and label not (any
    // other row: none highlighted).
    void highlightRow(int polarity, int row);
    void clearHighlights();
    // A point correction's new correction bits into the X cells of the rows
    // it concerns, and only those cells highlighted.
    void showCorrection(int polarity, const Lin::PointCorrection &correction);

    // While a cell the user left stands refused, gives it the focus back and
    // returns true (a button does not take the focus from it).
    bool refocusRefusedCell();

    // The point correction's entries ("Pressure Correction Point", "%Rdg Cal
    // Error") as numbers, empty when they hold none.
    std::optional<double> correctionPressure() const;
    std::optional<double> correctionError() const;
    void setApplyEnabled(bool on);

    // The base unit beside the correction's pressure.
    void setUnits(const QString &unit);
    // The line under the grid (empty: none).
    void setStatus(const QString &text);

signals:
    // A cell of a row was pressed; a row's applied-pressure label was pressed.
    void cellPressed(int polarity, int row);
    void pressureLabelPressed(int polarity, int row);
    // The user left a Y cell of the side (after it was judged).
    void appliedBitsLeft(int polarity);
    void updateGraphClicked();
    void applyClicked();
    // The point correction's pressure or error changed.
    void correctionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the value of a cell the user leaves stands.
    bool cellValid(QLineEdit *cell);
    // Where a cell sits: its side, column (X or Y) and row; false if none.
    bool locate(const QObject *cell, int &polarity, bool &isY, int &row) const;
    const std::array<QLineEdit *, 5> &column(int polarity, bool isY) const;
    void highlight(QWidget *w);

    const Utils &m_utils;
    Clock &m_clock;
    std::array<QLabel *, 5> lblYPP{}, lblYPN{};
    std::array<QLineEdit *, 5> txtBPYP{}, txtBPXP{}, txtBPYN{}, txtBPXN{};
    QPushButton *btnValidateBPs;
    QLineEdit *txtPCP;
    QLineEdit *txtPRC;
    QLabel *lblUnits;
    QPushButton *btnApply;
    QLabel *lblTableStatus;
    bool m_restoringFocus = false;
    // A cell the user left with a value the rules refuse: the grid is not
    // taken over while it stands (its focus is being given back).
    QPointer<QLineEdit> m_invalidCell;
};
