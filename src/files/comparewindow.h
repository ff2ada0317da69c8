#pragma once

#include "files/datafilecompare.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The result of "Compare with file": one row per parameter the instrument
// holds differently from the file.
class CompareWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CompareWindow(QWidget *parent = nullptr);
    void showOutcome(const CompareOutcome &outcome);

    QLabel *lblCompareFile;
    QTableWidget *tblCompare;
};
