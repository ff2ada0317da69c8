/*
 * Builds the controls for calibrating a breakpoint and keeps three choices in the settings:
 * reference device, port and number of readings. It does no calibrating itself: button clicks
 * leave as signals, and the owner drives the labels and enabled states through the setters.
 * Choices are saved as list positions the moment the user makes them, and restoreChoices() puts
 * them back. The order of the lists therefore matters, both to stored settings and to the numbers
 * that the getters work out from a position.
 */
#include "referencecalibrationframe.h"

#include "toolwidgets.h"

#include "platform/portlist.h"
#include "platform/reservedspace.h"
#include "platform/settingsstore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using ToolWidgets::makeButton;
using ToolWidgets::makeLabel;

namespace {

const QString &kApp = SettingsStore::ProgramApplication;
const QString &kSection = SettingsStore::ConfigSection;
const QString kCalRefSelection = QStringLiteral("CalRefSelection");
const QString kRefPortSelection = QStringLiteral("RefPortSelection");
const QString kCalAverages = QStringLiteral("CalAverages");

// Returns a position from 0 to count - 1. A missing key, text that is not a number and a number
// out of range all end at the fallback: with a count of 8, a stored "7" is used, while "8" gives
// the fallback. The fallback itself is not checked against count, so it must be a valid position.
int storedIndex(const SettingsStore &settings, const QString &key, const QString &fallback,
                int count)
{
    bool ok = false;
    const int v = settings.get(kApp, kSection, key, fallback).trimmed().toInt(&ok);
    return ok && v >= 0 && v < count ? v : fallback.toInt();
}

} // namespace

ReferenceCalibrationFrame::ReferenceCalibrationFrame(SettingsStore &settings, QWidget *parent)
    : QGroupBox(QStringLiteral("Break Point re-linearising"), parent), m_settings(settings)
{
    setObjectName(QStringLiteral("fraBPrelin"));
    btnZeroTx = makeButton(this, QStringLiteral("btnZeroTx"), QStringLiteral("ZERO Tx"));
    cboCalAvg = new QComboBox(this);
    cboCalAvg->setObjectName(QStringLiteral("cboCalAvg"));
    // Position i stands for i + 1 readings, which readings() relies on; a new entry anywhere but
    // at the end would shift the meaning of stored positions.
    for (int n = 1; n <= 20; ++n)
        cboCalAvg->addItem(QString::number(n));
    cboCalAvg->setToolTip(
        QStringLiteral("Set the number of automatic readings to average when calibrating a point"));
    btnCalPoint =
        makeButton(this, QStringLiteral("btnCalPoint"), QStringLiteral("Calibrate Point"));
    btnCalPoint->setToolTip(QStringLiteral(
        "Select a calibration point on the Graph, then click this to re-calibrate the point."));
    lblCalInstruction = makeLabel(this, QStringLiteral("lblCalInstruction"), QString());
    // A label does not paint its own background by default; without this the colour set below
    // would not show.
    lblCalInstruction->setAutoFillBackground(true);
    QPalette orange = lblCalInstruction->palette();
    orange.setColor(QPalette::Window, QColor(255, 224, 192));
    lblCalInstruction->setPalette(orange);
    // Keeps room for the instruction while it is empty, so the rows beneath do not jump when it
    // appears.
    lblCalInstruction->setMinimumHeight(36);
    lblCalInstruction->setWordWrap(true);
    lblRefRdg = makeLabel(this, QStringLiteral("lblRefRdg"), QString());
    lblTstRdg = makeLabel(this, QStringLiteral("lblTstRdg"), QString());
    lblCalReading = makeLabel(this, QStringLiteral("lblCalReading"), QString());
    // The averages and the count come and go with a calibration; the
    // buttons beneath them stay where they are.
    for (QLabel *l : {lblRefRdg, lblTstRdg, lblCalReading})
        reserveCaptionSpace(*l);
    btnCalOK = makeButton(this, QStringLiteral("btnCalOK"), QStringLiteral("OK"));
    btnCalCancel = makeButton(this, QStringLiteral("btnCalCancel"), QStringLiteral("CANCEL"));
    // Off until a calibration runs; setOkEnabled() and setCancelEnabled() switch them from then
    // on.
    btnCalOK->setEnabled(false);
    btnCalCancel->setEnabled(false);

    fraRefSel = new QGroupBox(QStringLiteral("Cal Reference Selection"), this);
    fraRefSel->setObjectName(QStringLiteral("fraRefSel"));
    auto *refs = new QGridLayout(fraRefSel);
    for (int i = 0; i < Ref::DeviceCount; ++i) {
        // Sharing fraRefSel as parent makes the buttons exclude one another, so no button group is
        // needed.
        auto *o = new QRadioButton(Ref::caption(Ref::deviceFor(i)), fraRefSel);
        o->setObjectName(QStringLiteral("optCalRef_%1").arg(i));
        // The array position, the number in the object name and the stored number are the same i,
        // and device() turns it back with the same deviceFor() that gave the caption.
        optCalRef[static_cast<size_t>(i)] = o;
        refs->addWidget(o, i, 0);
        // clicked comes from the user and not from setChecked(), so restoring a choice does not
        // save it again. i is captured by value because the loop moves on.
        connect(o, &QRadioButton::clicked, this, [this, i] {
            m_settings.save(kApp, kSection, kCalRefSelection, QString::number(i));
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
    lblRefPortDevice = makeLabel(fraRefSel, QStringLiteral("lblRefPortDevice"), QString());
    // A fixed width keeps the column from growing and shrinking with the text shown.
    lblRefPortDevice->setFixedWidth(160);
    refs->addWidget(lblRefPortDevice, 2, 1);

    auto *g = new QGridLayout(this);
    g->addWidget(btnZeroTx, 0, 0);
    g->addWidget(
        makeLabel(this, QStringLiteral("lblCalAvg"), QStringLiteral("No. Average Readings")), 0, 1);
    g->addWidget(cboCalAvg, 0, 2);
    g->addWidget(btnCalPoint, 1, 0);
    g->addWidget(lblCalInstruction, 1, 1, 1, 2);
    g->addWidget(lblCalReading, 2, 0);
    g->addWidget(lblRefRdg, 2, 1);
    g->addWidget(lblTstRdg, 2, 2);
    g->addWidget(btnCalOK, 3, 1);
    g->addWidget(btnCalCancel, 3, 2);
    g->addWidget(fraRefSel, 4, 0, 1, 3);

    connect(btnZeroTx, &QPushButton::clicked, this, &ReferenceCalibrationFrame::zeroClicked);
    connect(btnCalPoint, &QPushButton::clicked, this, &ReferenceCalibrationFrame::calibrateClicked);
    connect(btnCalOK, &QPushButton::clicked, this, &ReferenceCalibrationFrame::okClicked);
    connect(btnCalCancel, &QPushButton::clicked, this, &ReferenceCalibrationFrame::cancelClicked);
    // Saves the position, not the port number: COM3 is stored as "2". activated is sent for a
    // user's choice, not for setCurrentIndex().
    connect(cboRefPort, &QComboBox::activated, this, [this](int i) {
        m_settings.save(kApp, kSection, kRefPortSelection, QString::number(i));
    });
    // Stored the same way, one below the number shown: 20 readings are saved as "19".
    connect(cboCalAvg, &QComboBox::activated, this,
            [this](int i) { m_settings.save(kApp, kSection, kCalAverages, QString::number(i)); });
}

// Not called by the constructor, so the owner has to call it. Until then no device is checked and
// both lists stand at their first entry. With nothing stored, the result is the first device, COM3
// and 20 readings.
void ReferenceCalibrationFrame::restoreChoices()
{
    optCalRef[static_cast<size_t>(
                  storedIndex(m_settings, kCalRefSelection, QStringLiteral("0"), Ref::DeviceCount))]
        ->setChecked(true);
    cboRefPort->setCurrentIndex(
        storedIndex(m_settings, kRefPortSelection, QStringLiteral("2"), cboRefPort->count()));
    cboCalAvg->setCurrentIndex(
        storedIndex(m_settings, kCalAverages, QStringLiteral("19"), cboCalAvg->count()));
}

Ref::Device ReferenceCalibrationFrame::device() const
{
    for (int i = 0; i < Ref::DeviceCount; ++i)
        if (optCalRef[static_cast<size_t>(i)]->isChecked())
            return Ref::deviceFor(i);
    // Reached while no button is checked, as before restoreChoices().
    return Ref::Device::Mrx2x1;
}

int ReferenceCalibrationFrame::referencePort() const
{
    // Worked out from the position and not from the entry's text, so position 2 gives port 3
    // whatever the entry says.
    return cboRefPort->currentIndex() + 1;
}

int ReferenceCalibrationFrame::readings() const
{
    return cboCalAvg->currentIndex() + 1;
}

void ReferenceCalibrationFrame::setChoicesEnabled(bool on)
{
    // The casts give the list one element type; a combo box and push buttons would not be deduced
    // as one. The reference group is left out because it has a setter of its own.
    for (QWidget *w : {static_cast<QWidget *>(btnZeroTx), static_cast<QWidget *>(cboCalAvg),
                       static_cast<QWidget *>(btnCalPoint)})
        w->setEnabled(on);
}

void ReferenceCalibrationFrame::setReferenceChoiceEnabled(bool on)
{
    // Disabling the group box also disables the device buttons and the port list inside it.
    fraRefSel->setEnabled(on);
}

// Separate from CANCEL because OK goes off once it is taken, while CANCEL must stay usable during
// the readings.
void ReferenceCalibrationFrame::setOkEnabled(bool on)
{
    btnCalOK->setEnabled(on);
}

void ReferenceCalibrationFrame::setCancelEnabled(bool on)
{
    btnCalCancel->setEnabled(on);
}

void ReferenceCalibrationFrame::showInstruction(const QString &text)
{
    lblCalInstruction->setText(text);
}

void ReferenceCalibrationFrame::showAverages(const QString &reference, const QString &instrument)
{
    lblRefRdg->setText(reference);
    lblTstRdg->setText(instrument);
}

void ReferenceCalibrationFrame::showReading(int n, int count)
{
    // A count of 0 empties the label, which is how the calibration clears it; 3 and 20 give
    // "reading 3 of 20".
    lblCalReading->setText(count > 0 ? QStringLiteral("reading %1 of %2").arg(n).arg(count)
                                     : QString());
}

void ReferenceCalibrationFrame::showPortDevices(const SerialLine &line)
{
    new PortList(*cboRefPort, line, lblRefPortDevice);
}
