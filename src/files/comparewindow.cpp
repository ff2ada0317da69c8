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
      tblCompare(new QTableWidget(0, 4, this))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare with file"));
    lblCompareFile->setObjectName(QStringLiteral("lblCompareFile"));
    lblCompareFile->setWordWrap(true);
    tblCompare->setObjectName(QStringLiteral("tblCompare"));
    tblCompare->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Meaning"),
                                           QStringLiteral("Instrument"), QStringLiteral("File")});
    tblCompare->verticalHeader()->hide();
    tblCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCompare->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCompareFile);
    layout->addWidget(tblCompare, 1);
    layout->addWidget(buttons);
    resize(620, 420);
}

void CompareWindow::showOutcome(const CompareOutcome &outcome)
{
    QString caption = QStringLiteral("%1 parameter(s) differ from %2")
                          .arg(outcome.differences.size())
                          .arg(QDir::toNativeSeparators(outcome.path));
    if (outcome.highestCompared < DataFile::LastParameter)
        caption += QStringLiteral("\n") + DataFileTexts::userBlockOnly();
    lblCompareFile->setText(caption);
    tblCompare->setRowCount(int(outcome.differences.size()));
    int row = 0;
    for (const ParameterDifference &d : outcome.differences) {
        const QStringList cells{QString::number(d.parameter), d.meaning, d.instrument, d.file};
        for (int c = 0; c < cells.size(); ++c)
            tblCompare->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        ++row;
    }
    tblCompare->resizeColumnToContents(0);
}
