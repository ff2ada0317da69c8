/*
 * Lists the differences between the instrument and a data file in a read-only table under a
 * caption. The constructor builds the fixed parts, and showOutcome fills in the caption and the
 * rows from a finished CompareOutcome without comparing anything itself. It can be called again
 * for another outcome, since it sets the caption, the row count and the cells anew.
 */
#include "comparewindow.h"

#include "platform/windowframe.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

CompareWindow::CompareWindow(QWidget *parent)
    : QDialog(parent, WindowFrame::dialogFlags()), lblCompareFile(new QLabel(this)),
      tblCompare(new QTableWidget(0, ColumnCount, this))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare with file"));
    lblCompareFile->setObjectName(QStringLiteral("lblCompareFile"));
    lblCompareFile->setWordWrap(true);
    tblCompare->setObjectName(QStringLiteral("tblCompare"));
    // The headings must follow the order of the Column enum, which showOutcome uses to place its
    // cells.
    tblCompare->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Meaning"),
                                           QStringLiteral("Instrument"),
                                           QStringLiteral("Instrument counts"),
                                           QStringLiteral("File"), QStringLiteral("File counts")});
    tblCompare->verticalHeader()->hide();
    tblCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCompare->setWordWrap(false);
    // Every column as wide as its texts; the meaning takes what is left.
    tblCompare->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must come after the call for all columns, which would set this one back to ResizeToContents.
    tblCompare->horizontalHeader()->setSectionResizeMode(MeaningColumn, QHeaderView::Stretch);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCompareFile);
    layout->addWidget(tblCompare, 1);
    layout->addWidget(buttons);
    resize(820, 420);
}

void CompareWindow::showOutcome(const CompareOutcome &outcome)
{
    // The path is put in last, so a "%1" within a file name is not taken for a placeholder.
    QString caption = QStringLiteral("%1 parameter(s) differ from %2")
                          .arg(outcome.differences.size())
                          .arg(QDir::toNativeSeparators(outcome.path));
    if (outcome.highestCompared < DataFile::LastParameter)
        caption += QStringLiteral("\n") + DataFileTexts::userBlockOnly();
    if (!outcome.shownKnown)
        caption += QStringLiteral("\n") + DataFileTexts::shownUnknown();
    lblCompareFile->setText(caption);
    // The rows must exist before setItem can fill them. Without differences the table is empty and
    // the caption counts 0.
    tblCompare->setRowCount(int(outcome.differences.size()));
    int row = 0;
    for (const ParameterDifference &d : outcome.differences) {
        QStringList cells(ColumnCount);
        cells[ParameterColumn] = QString::number(d.parameter);
        cells[MeaningColumn] = d.meaning;
        cells[InstrumentShownColumn] = d.instrumentShown;
        cells[InstrumentCountsColumn] = d.instrument;
        cells[FileShownColumn] = d.fileShown;
        cells[FileCountsColumn] = d.file;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == InstrumentCountsColumn || c == FileCountsColumn || c == ParameterColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            tblCompare->setItem(row, c, item);
        }
        ++row;
    }
}
