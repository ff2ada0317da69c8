#pragma once

#include "settingsmodel.h"
#include "settingstransfer.h"

#include "platform/queuedprogress.h"

#include <QPointer>
#include <QWidget>

struct AppContext;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class PinAdjust;
class TextBox;
class UpDown;

// The "Set Custom Values" tab: the instrument's user settings, read from and
// written to the instrument, and the controls that edit them.
//
// The tab holds the controls and wires them to the settings model and its
// rules (settingsmodel.h, settingsrules.h) and to the read and write
// sequences (settingstransfer.h). Every control carries its name as its
// objectName. Labels whose only name is their caption are named after the
// control they label: lblDisplayCombo "Display", lblUnitsCombo "Units",
// lblCustCombo "Custom Units", lblDecCombo "Decimal Pnt.", lbldplo "Diff.
// Press. Low", lbldphi "Diff. Press. Hi", lbldslo "Display Low", lbldshi
// "Display Hi", lblFilter "Filter", lblFilterUnit "sec's", lblFailCombo
// "Fault O/P", lblFailLevel "level", lblIssueNo "Firmware:", lblUnitID "Unit
// ID:", lblRangeText "Instrument Range:", lblRelay1Cond and lblRelay2Cond
// "Display Alarm". In the relay frame Label25 "Relay 1", Label26 "On" and
// Label27 "Off" (relay 1), Relay2 "Relay 2", Label29 "On" and Label31 "Off"
// (relay 2), Label33 and Label34 "Delay (s)" (relay 1, relay 2).
//
// The spinners UpDown1..UpDown14 are UpDown controls (two arrow buttons with
// a minimum and a maximum, updown.h) placed right of their boxes.
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(AppContext &context, QWidget *parent = nullptr);
    ~SettingsTab() override;

    // Empties and disables the settings controls.
    void BlankTxSettings();
    // "Read from Tx".
    void UpFromTxr_Click();
    // "Write to Tx".
    void UpToTxr_Click();

    // Fill the lists and the unit suffixes; both run once from the
    // constructor, so the main window need not call them.
    void FillSettingLists();
    void InitUnitSuffixes();

    // Editing procedures other parts of the window call.
    void ApplyDisplayLayout(int mode);
    void RevalidateRelays();
    void ClampRelayDelays();

    SettingsModel &model() { return m_model; }
    const SettingsModel &model() const { return m_model; }
    // The custom-units list carries the "cc" group.
    bool FlowUnitsAdded() const { return m_flowUnitsAdded; }
    // The PIN window while "Change Pin" runs.
    PinAdjust *pinWindow() const;

    // The most times a read is started again after its unit identity query
    // failed; after that the read gives up like any lost exchange.
    static constexpr int MaxUnitIdRestarts = SettingsTransfer::MaxUnitIdRestarts;

signals:
    // A window of this tab opened that must close with the main window (the
    // PIN window; closing it counts as "Cancel").
    void closingWindowOpened(QWidget *window);

private:
    void buildControls();
    void connectHandlers();

    // The identification's part of this tab.
    void Instrument_Identified();
    void fillControls(bool haveHexReplies);
    void finishRead();

    // Handlers, named after their control and event.
    void UnitsCombo_Click();
    void DisplayCombo_Click();
    void CustCombo_Click();
    void DecCombo_Click();
    void FailCombo_Click();
    void cboAZero_Click();
    void Relay1Cond_Click();
    void Relay2Cond_Click();
    void PinChange_Click();
    void RangeBox_GotFocus(int box);
    void RangeBox_LostFocus(int box);
    void RangeBox_KeyPress(int box, int key);
    void RangeSpinner_Click(int box, int delta);
    void Filter_GotFocus();
    void Filter_LostFocus();
    void UpDown5_Click(int delta);
    void RelayLevel_LostFocus(int level);
    void RelayLevel_KeyPress(int level, int key, const QString &text);
    void RelaySpinner_Click(int level, int delta);
    void RelayDelay_LostFocus(int relay);
    void RelayDelay_KeyPress(int relay, int key, const QString &text);
    void DelaySpinner_Click(int relay, int delta);

    void validateRelayLevel(int level);
    void markEdited(int param); // + 1 and "Write to Tx" when the mark was clear
    void enableWrite();
    void showRangeText(bool scaledMessage);
    void setRangeBoxTexts();
    void setRelayTexts();
    QLocale locale() const;

    // The list entry a refused write showed (writerefusals.h).
    QString listEntryText(int param, int index) const;
    // Keeps "Read from Tx" and "Change Pin" off while a write runs (the
    // lost-instrument reset turns "Read from Tx" on).
    void holdWriteGates();

    AppContext &m_ctx;
    SettingsModel m_model;
    SettingsTransfer m_transfer;
    // ProgressBar2 and the settings-file frame's ProgressBar4, stepped
    // between exchanges without a repaint before the next command.
    QueuedProgress m_bar2;
    QueuedProgress m_bar4;
    // A write runs (its closing read included): "Change Pin" stays off.
    bool m_writing = false;
    // The last read got as far as filling the controls.
    bool m_readFilled = false;
    bool m_flowUnitsAdded = false;
    QPointer<PinAdjust> m_pinWindow;

public:
    // The controls, under their names.
    QGroupBox *Frame7 = nullptr;
    QGroupBox *RelaySettings = nullptr;
    QGroupBox *Frame5 = nullptr;
    QGroupBox *Frame15 = nullptr;
    QGroupBox *Frame8 = nullptr;

    QComboBox *DisplayCombo = nullptr;
    QComboBox *UnitsCombo = nullptr;
    QComboBox *CustCombo = nullptr;
    QComboBox *DecCombo = nullptr;
    TextBox *dplo = nullptr;
    TextBox *dphi = nullptr;
    TextBox *dslo = nullptr;
    TextBox *dshi = nullptr;
    UpDown *UpDown1 = nullptr;
    UpDown *UpDown2 = nullptr;
    UpDown *UpDown3 = nullptr;
    UpDown *UpDown4 = nullptr;
    QLabel *RangeText = nullptr;

    TextBox *Relay1Set = nullptr;
    TextBox *Relay1Reset = nullptr;
    TextBox *Relay2Set = nullptr;
    TextBox *Relay2Reset = nullptr;
    UpDown *UpDown9 = nullptr;
    UpDown *UpDown10 = nullptr;
    UpDown *UpDown11 = nullptr;
    UpDown *UpDown12 = nullptr;
    TextBox *Relay1Delay = nullptr;
    TextBox *Relay2Delay = nullptr;
    UpDown *UpDown13 = nullptr; // relay 2 delay
    UpDown *UpDown14 = nullptr; // relay 1 delay
    QComboBox *Relay1Cond = nullptr;
    QComboBox *Relay2Cond = nullptr;

    TextBox *Filter = nullptr;
    UpDown *UpDown5 = nullptr;
    QComboBox *FailCombo = nullptr;
    QComboBox *cboAZero = nullptr;
    QLabel *lblAZ1 = nullptr;
    QLabel *lblAZ2 = nullptr;

    QLabel *PinValue = nullptr;
    QPushButton *PinChange = nullptr;

    QLabel *IssueNo = nullptr;
    QLabel *UnitID = nullptr;
    QPushButton *UpFromTxr = nullptr;
    QPushButton *UpToTxr = nullptr;
    QProgressBar *ProgressBar2 = nullptr;

    // Labels named by the rule in the class comment.
    QLabel *lblDisplayCombo = nullptr, *lblUnitsCombo = nullptr, *lblCustCombo = nullptr,
           *lblDecCombo = nullptr, *lbldplo = nullptr, *lbldphi = nullptr, *lbldslo = nullptr,
           *lbldshi = nullptr, *lblRangeText = nullptr, *lblFilter = nullptr,
           *lblFilterUnit = nullptr, *lblFailCombo = nullptr, *lblFailLevel = nullptr,
           *lblIssueNo = nullptr, *lblUnitID = nullptr, *Label25 = nullptr, *Label26 = nullptr,
           *Label27 = nullptr, *Relay2 = nullptr, *Label29 = nullptr, *Label31 = nullptr,
           *Label33 = nullptr, *Label34 = nullptr, *lblRelay1Cond = nullptr,
           *lblRelay2Cond = nullptr;
};
