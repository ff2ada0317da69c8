#pragma once

#include "settingstabcalls.h"
#include "settingstransfer.h"
#include "shownsettings.h"

#include <QMetaObject>

class Instrument;
class SettingsEditor;
class Transport;
struct SettingsModel;
struct Utils;

// "Read from Tx" of the first tab without a widget: the gates, the 32
// exchanges with the identification and the unit identity
// (SettingsTransfer), and the filling of what the tab shows from the model;
// also the blank tab (BlankTxSettings), the tab as it opens (open()), and
// what every identification of the instrument shows (the firmware issue,
// the custom units it offers, which relay controls are usable).
//
// The fill selects the values read in the lists and runs the lists' click
// handlers on them, as the tab always has: they find their values
// unchanged, but the custom-units handler identifies the instrument once
// more. Without an editor (txsetup-cli) no handler runs, so that "!I" is not
// sent; what is shown is the same.
class SettingsReader
{
public:
    SettingsReader(Transport &transport, Instrument &instrument, Utils &utils, SettingsModel &model,
                   ShownSettings &shown, SettingsTabCalls calls, SettingsEditor *editor = nullptr);
    ~SettingsReader();
    SettingsReader(const SettingsReader &) = delete;
    SettingsReader &operator=(const SettingsReader &) = delete;

    // The tab as the main window opens it: the lists filled, the unit
    // suffixes set, the settings blank and unusable, "Read from Tx" ready.
    void open();
    void FillSettingLists();
    void InitUnitSuffixes();

    // Empties and disables the settings controls.
    void BlankTxSettings();
    // What a read that brought the model's values would show, the
    // identification's part from the instrument's last identification,
    // without a command sent and without the lists' handlers: for a reader
    // of a model and a ShownSettings of its own (the values of a data file,
    // or of an instrument read as "Save to file" reads it). haveHexReplies:
    // the model holds parameters 40 and 41 (the unit decimals).
    void showValues(bool haveHexReplies);
    // "Read from Tx".
    void UpFromTxr_Click();

    // The last read got as far as filling the controls.
    bool filled() const { return m_filled; }
    // The last read ended at "TSQ" in the reply to "!VE 33".
    bool endedAtTsq() const { return m_end == SettingsTransfer::ReadEnd::Tsq; }
    // The custom-units list carries the "cc" group.
    bool FlowUnitsAdded() const { return m_flowUnitsAdded; }
    // A write runs (its closing read included): the fill leaves "Change
    // Pin" to the write.
    void setWriteRunning(bool running) { m_writeRunning = running; }

    static constexpr int ReadBarMaximum = 165;
    static constexpr int ReadStep = 5;

private:
    void Instrument_Identified();
    void fillControls(bool haveHexReplies);
    void fillRelayControls();
    // The read's end: the buttons as after a read, then the window's gates
    // back.
    void finishRead(GateHold &gates);

    Transport &m_transport;
    Instrument &m_instrument;
    Utils &m_utils;
    SettingsModel &m_model;
    ShownSettings &m_shown;
    SettingsTabCalls m_calls;
    SettingsEditor *m_editor;
    SettingsTransfer m_transfer;
    QMetaObject::Connection m_identified;
    SettingsTransfer::ReadEnd m_end = SettingsTransfer::ReadEnd::Failed;
    bool m_filled = false;
    bool m_flowUnitsAdded = false;
    bool m_writeRunning = false;
};
