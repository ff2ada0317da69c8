#pragma once

#include "settingstabcalls.h"
#include "shownsettings.h"

class Instrument;
class Prompts;
class SettingsReader;
class SettingsTransfer;
class Transport;
struct SettingsModel;
struct Utils;

// "Write to Tx" of the first tab without a widget: the marked settings in
// their fixed order (SettingsTransfer::writeDue), "!SU", the pause, and the
// read that shows what the instrument now holds; one message at the end
// names the settings the instrument refused, as the tab showed them.
//
// Neither a read nor the PIN window may start inside the writes' waits (two
// operations would share the line): "Read from Tx" and "Change Pin" stay
// off until the closing read.
class SettingsWriter
{
public:
    SettingsWriter(Transport &transport, Instrument &instrument, Utils &utils, Prompts &prompts,
                   SettingsModel &model, ShownSettings &shown, SettingsTabCalls calls,
                   SettingsReader &reader);

    // "Write to Tx".
    void UpToTxr_Click();

private:
    void holdWriteGates();
    // The list entry a refused write showed (writerefusals.h).
    QString listEntryText(int param, int index) const;

    Transport &m_transport;
    Instrument &m_instrument;
    Utils &m_utils;
    Prompts &m_prompts;
    SettingsModel &m_model;
    ShownSettings &m_shown;
    SettingsTabCalls m_calls;
    SettingsReader &m_reader;
};
