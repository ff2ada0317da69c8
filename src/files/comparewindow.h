#pragma once

#include "files/datafilecompare.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The result of "Compare with file": one row per parameter the instrument
// holds differently from the file, each value as the first tab shows it
// beside the counts the instrument and the file hold.
class CompareWindow : public QDialog
{
    Q_OBJECT
public:
    // The table's columns.
    enum Column {
        ParameterColumn,
        MeaningColumn,
        InstrumentShownColumn,
        InstrumentCountsColumn,
        FileShownColumn,
        FileCountsColumn,
        ColumnCount
    };

    explicit CompareWindow(QWidget *parent = nullptr);
    void showOutcome(const CompareOutcome &outcome);

    QLabel *lblCompareFile;
    QTableWidget *tblCompare;
};
