#pragma once

#include "referencedevice.h"

#include <QGroupBox>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class SerialLine;
class SettingsStore;

// The frame "Break Point re-linearising" (fraBPrelin) of the re-linearising
// tool: "ZERO Tx", the number of readings to average, "Calibrate Point"
// with its instruction line, running averages, "OK" and "CANCEL", and the
// frame "Cal Reference Selection" (the reference device and its port). The
// three choices are stored at every change and restored when the tool
// loads (application "txsetup", section "Config": "CalRefSelection",
// "RefPortSelection", "CalAverages").
class ReferenceCalibrationFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ReferenceCalibrationFrame(SettingsStore &settings, QWidget *parent = nullptr);

    // The stored choices (defaults: MRX-2 x1, COM3, 20 readings).
    void restoreChoices();
    Ref::Device device() const;
    int referencePort() const; // 1..8
    int readings() const;      // 1..20

    // "ZERO Tx", the readings to average and "Calibrate Point" on or off.
    void setChoicesEnabled(bool on);
    // The frame "Cal Reference Selection" on or off.
    void setReferenceChoiceEnabled(bool on);
    void setOkEnabled(bool on);
    void setCancelEnabled(bool on);
    // The instruction line, and the running averages; empty clears them.
    void showInstruction(const QString &text);
    void showAverages(const QString &reference, const QString &instrument);
    // "reading n of count" beside the averages; (0, 0) clears it.
    void showReading(int n, int count);
    // The reference port list names the device behind each port of line.
    void showPortDevices(const SerialLine &line);

signals:
    void zeroClicked();
    void calibrateClicked();
    void okClicked();
    void cancelClicked();

private:
    SettingsStore &m_settings;
    QPushButton *btnZeroTx;
    QComboBox *cboCalAvg;
    QPushButton *btnCalPoint;
    QLabel *lblCalInstruction;
    QLabel *lblRefRdg;
    QLabel *lblTstRdg;
    QLabel *lblCalReading;
    QPushButton *btnCalOK;
    QPushButton *btnCalCancel;
    QGroupBox *fraRefSel;
    std::array<QRadioButton *, Ref::DeviceCount> optCalRef{};
    QComboBox *cboRefPort;
    QLabel *lblRefPortDevice;
};
