#pragma once

#include "settingstabcalls.h"
#include "shownsettings.h"

class Instrument;
class Prompts;
struct SettingsModel;
struct Utils;

// The editing rules of the first tab, without a widget: what each list,
// box and spinner does when the user acts on it. Each edit changes the
// settings model, sets the write mark of its parameter, adds to the count
// of writes and enables "Write to Tx"; what it shows goes into
// ShownSettings, its messages through the prompts. The limits, messages and
// conversions themselves are the plain functions of settingsrules.h.
//
// The handlers carry the control and the event they serve in their names;
// box and level numbers count in the tab's order (range boxes dplo, dphi,
// dslo, dshi; relay levels Relay1Set, Relay1Reset, Relay2Set, Relay2Reset;
// relays 0 and 1), delta is +1 for an up click and -1 for a down click.
class SettingsEditor
{
public:
    SettingsEditor(Utils &utils, Instrument &instrument, Prompts &prompts, SettingsModel &model,
                   ShownSettings &shown, SettingsTabCalls calls);

    // The lists (a click is the user's choice).
    void UnitsCombo_Click();
    void DisplayCombo_Click();
    // Identifies the instrument on every click (the "cc" and "ml" units).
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
    // text: what the key types (empty for keys that type nothing).
    void RelayLevel_KeyPress(int level, int key, const QString &text);
    void RelaySpinner_Click(int level, int delta);
    void RelayDelay_LostFocus(int relay);
    void RelayDelay_KeyPress(int relay, int key, const QString &text);
    void DelaySpinner_Click(int relay, int delta);

    // Which range controls are usable in a display mode, and the caption
    // of RangeText.
    void ApplyDisplayLayout(int mode);
    // The leave-validation of the four relay levels, while relays are fitted.
    void RevalidateRelays();
    // Both delay boxes into 0..250, and both delays stored.
    void ClampRelayDelays();

private:
    void validateRelayLevel(int level);
    // + 1 and "Write to Tx" when the mark was clear, then the mark.
    void markEdited(int param);
    void enableWrite();
    void showRangeText(bool scaledMessage);
    void focusWriteButton();

    Utils &m_utils;
    Instrument &m_instrument;
    Prompts &m_prompts;
    SettingsModel &m_model;
    ShownSettings &m_shown;
    SettingsTabCalls m_calls;
};
