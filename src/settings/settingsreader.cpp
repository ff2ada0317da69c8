/*
 * Moves the instrument's settings onto the first tab. A read locks the two transfer buttons,
 * clears the model's marks, lets the transfer member run the exchanges into the model and Utils,
 * and then copies the model into the shown controls; the closing step runs whether or not the read
 * succeeded. An identification updates its own part of the tab through a signal, separately from
 * the fill. The unit decimals, unit suffixes, event flags and receive-failure flag are shared
 * through Utils and the transport, so the fill depends on its order: list entries before
 * selections, and unit decimals before the texts scaled with them.
 */
#include "settingsreader.h"

#include "settingseditor.h"
#include "settingslists.h"
#include "settingsmodel.h"

#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"

#include <utility>

namespace {

using S = ShownSettings;

} // namespace

// Keeps references, so the transport, instrument, utils, model and shown settings must outlive the
// reader. The transfer member is built on the same model and utils, which is how the values it
// reads reach fillControls without being passed along.
SettingsReader::SettingsReader(Transport &transport, Instrument &instrument, Utils &utils,
                               SettingsModel &model, ShownSettings &shown, SettingsTabCalls calls,
                               SettingsEditor *editor)
    : m_transport(transport), m_instrument(instrument), m_utils(utils), m_model(model),
      m_shown(shown), m_calls(std::move(calls)), m_editor(editor),
      m_transfer(transport, instrument, utils, model)
{
    // Every identification, whoever asks for it, shows its part here.
    m_identified = QObject::connect(&m_instrument, &Instrument::identified,
                                    [this] { Instrument_Identified(); });
}

SettingsReader::~SettingsReader()
{
    // The slot is a lambda that captures this and was connected without a context object, so Qt
    // does not drop it when the reader goes. Without this line a later identification would call
    // into a destroyed object.
    QObject::disconnect(m_identified);
}

void SettingsReader::open()
{
    // The fill sets new ranges for UpDown1 and UpDown2 only, so these two keep the limits given
    // here.
    m_shown.setRange(S::UpDown3, -19999, 19999);
    m_shown.setRange(S::UpDown4, -19999, 19999);
    m_shown.setRangeFont(12, true);
    for (const S::Control cond : {S::Relay1Cond, S::Relay2Cond})
        m_shown.setEntries(cond, SettingsLists::displayAlarms());
    // 250 is also the upper limit that clampDelayText puts on a typed delay.
    m_shown.setRange(S::UpDown14, 0, 250);
    m_shown.setRange(S::UpDown13, 0, 250);
    // Usable once a read has found an instrument with display alarms.
    m_shown.setEnabled({S::lblRelay1Cond, S::lblRelay2Cond, S::Relay1Cond, S::Relay2Cond}, false);
    // The same 0 to 600 tenths that stepFilter and filterTenthsOfText keep to, shown as 0 to 60.
    m_shown.setRange(S::UpDown5, 0, 600);
    m_shown.setText(S::lblAZ2, QStringLiteral("hour's"));
    // Usable once a read has found the auto-zero option fitted.
    m_shown.setEnabled({S::cboAZero, S::lblAZ1, S::lblAZ2}, false);

    // The lists must have their entries before BlankTxSettings below takes the selection off them.
    FillSettingLists();
    InitUnitSuffixes();
    m_shown.setEnabled({S::PinChange, S::PinValue, S::DisplayCombo, S::UnitsCombo, S::CustCombo,
                        S::DecCombo, S::FailCombo, S::dplo, S::dphi, S::dslo, S::dshi, S::Filter},
                       false);
    BlankTxSettings();
    m_shown.setEnabled(S::UpFromTxr, true);
    m_shown.setEnabled(S::UpToTxr, false);
}

void SettingsReader::FillSettingLists()
{
    m_shown.setEntries(S::UnitsCombo, SettingsLists::units());
    m_shown.setEntries(S::DisplayCombo, SettingsLists::displayModes());
    m_shown.setEntries(S::FailCombo, SettingsLists::faultLevels());
    m_shown.setEntries(S::CustCombo, SettingsLists::customUnits());
    // The list was just replaced by its basic entries, so the flag must fall with it; the next
    // identification sets it again if it adds the group.
    m_flowUnitsAdded = false;
    m_shown.setEntries(S::DecCombo, SettingsLists::decimalPoints());
}

void SettingsReader::InitUnitSuffixes()
{
    // Replaces the whole table. A later fill rewrites only entries 0 and 3, so the other six keep
    // what is set here.
    m_utils.UnitSuffix = SettingsLists::unitSuffixes();
}

// --- Identification ------------------------------------------------------------

void SettingsReader::Instrument_Identified()
{
    // A failed "!I" leaves what the tab shows alone (the flags are clear and
    // the lost-instrument reset has blanked the settings).
    if (m_transport.fFailRx)
        return;
    const InstrumentId &id = m_instrument.id();
    // A copy is trimmed for the caption; the text inside the instrument's identification stays as
    // received.
    QString issue = id.FirmwareIssue;
    if (issue.endsWith(QLatin1Char('\r')))
        issue.chop(1); // the reply's CR is no part of the caption
    m_shown.setText(S::IssueNo, issue);

    // The wrapper lets the shared rule edit the shown list in place. Its result is kept because
    // FlowUnitsAdded() reports it.
    ShownList custom{m_shown, S::CustCombo};
    m_flowUnitsAdded = applyCustomUnitExtras(custom, customUnitExtras(id));

    const bool is740 = id.modelNumber() == 740;
    if (!id.RelaysFitted) {
        // Without relays the delay controls go off together with the level controls, whatever the
        // model number.
        m_shown.setEnabled({S::Relay1Set, S::Relay1Reset, S::Relay2Set,   S::Relay2Reset,
                            S::Label25,   S::Label26,     S::Label27,     S::Label29,
                            S::Label31,   S::Relay2,      S::UpDown9,     S::UpDown10,
                            S::UpDown11,  S::UpDown12,    S::Relay1Delay, S::Relay2Delay,
                            S::UpDown13,  S::UpDown14,    S::Label33,     S::Label34},
                           false);
    } else {
        m_shown.setEnabled({S::Relay1Set, S::Relay1Reset, S::Relay2Set, S::Relay2Reset, S::Label25,
                            S::Label26, S::Label27, S::Label29, S::Label31, S::Relay2, S::UpDown9,
                            S::UpDown10, S::UpDown11, S::UpDown12},
                           true);
        // Only a 740 gets its delay controls enabled. For another model with relays they are left
        // as they were here, and fillRelayControls turns them off after a read.
        if (is740)
            m_shown.setEnabled(
                {S::Relay1Delay, S::Relay2Delay, S::UpDown13, S::UpDown14, S::Label33, S::Label34},
                true);
    }
}

// --- Blank and read --------------------------------------------------------------

void SettingsReader::BlankTxSettings()
{
    // Drops the marks of the relay levels and delays only; the marks of the other parameters
    // survive a blanking.
    m_model.clearMarks(11, 16);
    m_shown.setEnabled(
        {S::DisplayCombo,  S::UnitsCombo,   S::CustCombo,   S::DecCombo,      S::FailCombo,
         S::Relay1Set,     S::Relay1Reset,  S::Relay2Set,   S::Relay2Reset,   S::Relay1Delay,
         S::Relay2Delay,   S::Label25,      S::Label26,     S::Label27,       S::Label29,
         S::Label31,       S::Relay2,       S::Label33,     S::Label34,       S::lblDisplayCombo,
         S::lblUnitsCombo, S::lblCustCombo, S::lblDecCombo, S::lbldplo,       S::lbldphi,
         S::lbldslo,       S::lbldshi,      S::lblFilter,   S::lblFilterUnit, S::lblFailCombo,
         S::lblFailLevel,  S::lblIssueNo,   S::lblUnitID,   S::lblRangeText,  S::dplo,
         S::dphi,          S::dslo,         S::dshi,        S::Filter,        S::UpDown1,
         S::UpDown2,       S::UpDown3,      S::UpDown4,     S::UpDown5,       S::UpDown9,
         S::UpDown10,      S::UpDown11,     S::UpDown12,    S::UpDown13,      S::UpDown14},
        false);
    // Disarmed because the boxes are emptied below: an empty text is no number, and the
    // leave-validation would refuse it and put a value back.
    m_model.RangeBoxArmed.fill(false);
    m_model.FilterArmed = false;

    // The flag is saved and restored, not simply set to true, so that a caller that had already
    // switched edit events off still has them off afterwards. While it is off, removing the
    // selections does not count as editing.
    const bool events = m_utils.EditEventsEnabled;
    m_utils.EditEventsEnabled = false;
    for (const S::Control list :
         {S::DisplayCombo, S::UnitsCombo, S::CustCombo, S::DecCombo, S::FailCombo})
        m_shown.setIndex(list, -1);
    m_utils.EditEventsEnabled = events;

    // The relay levels are blanked to "0", unlike the boxes in the next loop, which become empty.
    for (const S::Control level : {S::Relay1Set, S::Relay1Reset, S::Relay2Set, S::Relay2Reset})
        m_shown.setText(level, QStringLiteral("0"));
    for (const S::Control box : {S::Relay1Delay, S::Relay2Delay, S::Filter, S::dplo, S::dphi,
                                 S::dslo, S::dshi, S::RangeText, S::UnitID, S::IssueNo, S::Frame8})
        m_shown.setText(box, QString());
}

void SettingsReader::showValues(bool haveHexReplies)
{
    // Taking the editor away for the duration makes each handler branch in fillControls skip,
    // which matters most for the custom-units handler because it would send a command. Both calls
    // below still look at the transport's failure flag, and after a failed receive they stop
    // early.
    SettingsEditor *const editor = std::exchange(m_editor, nullptr);
    Instrument_Identified();
    fillControls(haveHexReplies);
    m_editor = editor;
}

void SettingsReader::UpFromTxr_Click()
{
    // 1. Gates on.
    GateHold gates = GateHold::from(m_calls.holdWindow);
    // Both buttons stay off while the exchanges run, so a second read or a write cannot be started
    // from them. finishRead turns only the read button back on.
    m_shown.setEnabled({S::UpFromTxr, S::UpToTxr}, false);
    // With entries but no selection, as after a blanking, the first entry is chosen. Edit events
    // are off meanwhile so that this is not taken for a change by the user.
    if (m_shown.index(S::CustCombo) < 0 && m_shown.count(S::CustCombo) > 0) {
        const bool events = m_utils.EditEventsEnabled;
        m_utils.EditEventsEnabled = false;
        m_shown.setIndex(S::CustCombo, 0);
        m_utils.EditEventsEnabled = events;
    }

    // 2. A fresh model and progress.
    m_model.PendingWrites = 0;
    // Edits not yet written are given up here, since the values about to be read replace them.
    m_model.clearAllMarks();
    // The callbacks are optional and are tested before use. The bar's 165 holds 33 steps of 5, one
    // more than the 32 exchanges.
    if (m_calls.startProgress)
        m_calls.startProgress(ReadBarMaximum);
    m_shown.setText(S::Frame8, QStringLiteral("Upload Progress"));
    // Also serves as a stop signal: if the flag has been cleared by the time the exchanges return,
    // the controls are not filled.
    m_utils.OperationRunning = true;

    const auto stepDone = [this] {
        if (m_calls.stepProgress)
            m_calls.stepProgress(ReadStep, true);
    };
    const auto autoZeroRead = [this] {
        if (!m_calls.autoZeroOptionRead)
            return;
        // The box's own handler must not write the bit back.
        const bool loading = m_utils.LoadingOptionFlags;
        // Saved and put back like the edit flag, so a load already under way around this call
        // keeps its setting.
        m_utils.LoadingOptionFlags = true;
        m_calls.autoZeroOptionRead(m_model.AutoZeroFitted);
        m_utils.LoadingOptionFlags = loading;
    };
    // An empty result means that the identity could not be had; the box then says so and is
    // disabled.
    const auto unitIdShown = [this](const std::optional<QString> &id) {
        m_shown.setText(S::UnitID, id.value_or(QStringLiteral("Not Available")));
        m_shown.setEnabled(S::UnitID, id.has_value());
    };

    // 3 to 5. The exchanges, the identification and the unit identity; a
    // unit identity query that failed without the lost-instrument message
    // starts the exchanges again, a bounded number of times.
    const SettingsTransfer::ReadOutcome outcome =
        m_transfer.readSettings(stepDone, autoZeroRead, unitIdShown);
    // Kept after the read so that endedAtTsq() can tell that ending from the others.
    m_end = outcome.end;

    // 6 and 7.
    m_filled = !m_transport.fFailRx && m_utils.OperationRunning;
    if (m_filled)
        fillControls(outcome.haveHexReplies);
    // 8.
    finishRead(gates);
}

// Shows the model on the tab in numbered steps. Selecting a value can run an editor handler, so
// the model must be complete before this is called. It can return halfway, after the custom-units
// handler, and then the texts, ranges and relay controls below that point are not touched.
void SettingsReader::fillControls(bool haveHexReplies)
{
    const QString issue = m_instrument.id().FirmwareIssue;
    const QLocale loc = m_shown.locale();

    // 7.1
    m_model.clearMarks(11, 16);
    m_shown.setEnabled({S::lblDisplayCombo, S::lblUnitsCombo, S::lbldplo, S::lbldphi, S::lblFilter,
                        S::lblFilterUnit, S::lblFailCombo, S::lblFailLevel, S::lblIssueNo,
                        S::lblUnitID, S::lblRangeText, S::PinValue, S::DisplayCombo, S::UnitsCombo,
                        S::CustCombo, S::DecCombo, S::FailCombo},
                       true);
    // Inside a write "Change Pin" comes back when the write ends.
    if (!m_writeRunning)
        m_shown.setEnabled(S::PinChange, true);

    // 7.2 The auto-zero list in the firmware's unit.
    const bool minutes = autoZeroInMinutes(issue);
    // The list index equals the number held by parameter 19 in both forms: index 15 is "15" in
    // minutes and "1.5" in hours, and index 0 is "OFF". That is why step 7.4 can use the setting
    // directly as an index.
    m_shown.setEntries(S::cboAZero, autoZeroEntries(minutes, loc));
    m_shown.setText(S::lblAZ2, minutes ? QStringLiteral("min's") : QStringLiteral("hour's"));
    m_shown.setIndex(S::cboAZero, 0);

    // 7.3 Unit names of the firmware.
    const bool highPressure = isHighPressureFirmware(issue);
    const std::array<QString, 8> suffixes = SettingsLists::unitSuffixes(highPressure);
    const QStringList units = SettingsLists::units(highPressure);
    // Only units 0 and 3 have names that depend on the firmware. They are rewritten for ordinary
    // firmware too, so that names from a high-pressure instrument read earlier do not remain.
    for (const int u : {0, 3}) {
        m_utils.UnitSuffix[static_cast<size_t>(u)] = suffixes[static_cast<size_t>(u)];
        m_shown.setItemText(S::UnitsCombo, u, units.at(u));
    }
    // The range check needs the reply to parameter 40, so it is skipped when the hexadecimal
    // replies were not read.
    if (highPressure && haveHexReplies &&
        !highPressureRangesConfigured(replyDigits(m_model.Param40Reply)) &&
        m_calls.highPressureRangingNeeded)
        m_calls.highPressureRangingNeeded();

    // 7.4
    if (m_model.AutoZeroFitted) {
        // A setting that is not an entry of the list gives -1, which leaves the list without a
        // selection.
        m_shown.setIndex(S::cboAZero, listIndexFor(LeadingNumber(m_model.AutoZeroSetting),
                                                   m_shown.count(S::cboAZero)));
        m_shown.setEnabled({S::cboAZero, S::lblAZ1, S::lblAZ2}, true);
    } else {
        m_shown.setEnabled({S::cboAZero, S::lblAZ1, S::lblAZ2}, false);
        m_shown.setIndex(S::cboAZero, 0);
    }

    // 7.5
    m_shown.setEnabled({S::dplo, S::dphi, S::dslo, S::dshi, S::Filter, S::UpDown1, S::UpDown2,
                        S::UpDown3, S::UpDown4, S::UpDown5},
                       true);
    m_model.RangeBoxArmed.fill(true);
    m_model.FilterArmed = true;

    // 7.6
    m_shown.setIndex(S::DisplayCombo, m_model.DisplayMode);
    const bool scaled = m_model.DisplayMode != 0;
    m_shown.setEnabled({S::UnitsCombo, S::UpDown1, S::UpDown2, S::dplo, S::dphi}, true);
    // Display mode 0 has no use for a separate display range, so these controls go off again,
    // among them the two lists that step 7.1 has just enabled.
    m_shown.setEnabled({S::UpDown3, S::UpDown4, S::dslo, S::dshi, S::CustCombo, S::DecCombo,
                        S::lblCustCombo, S::lblDecCombo, S::lbldslo, S::lbldshi},
                       scaled);

    // 7.7
    m_shown.setText(S::PinValue, pinText(m_model.PinNumber));

    // 7.8 The lists' handlers run and find their values unchanged; the
    // custom-units handler runs its identification first.
    m_shown.setIndex(S::UnitsCombo, m_model.UnitsIndex);
    if (m_editor)
        m_editor->UnitsCombo_Click();
    m_shown.setIndex(S::CustCombo, m_model.CustUnitsIndex);
    if (m_editor)
        m_editor->CustCombo_Click();
    if (m_transport.fFailRx)
        return; // that identification lost the instrument: the tab is blank
    m_shown.setIndex(S::DecCombo, m_model.DisplayDecimals);
    if (m_editor)
        m_editor->DecCombo_Click();
    m_shown.setIndex(S::FailCombo, m_model.FaultLevel);
    if (m_editor)
        m_editor->FailCombo_Click();

    // 7.9
    if (haveHexReplies)
        SplitHexDigits(replyDigits(m_model.Param40Reply), replyDigits(m_model.Param41Reply),
                       m_utils.UnitDecimals);

    // 7.10 to 7.12
    const int u = m_model.UnitsIndex;
    // Must follow step 7.9, because the full scale text and the pressure decimals below are taken
    // from the table that SplitHexDigits has just filled.
    m_shown.setText(S::RangeText, fullScaleText(m_model, m_utils, u, loc));
    m_shown.setRangeFont(12, true);
    // The limits are in counts and symmetrical, so a vacuum or differential range fits. A unit
    // outside 0 to 7 has a full scale of 0, which pins both spinners to 0.
    m_shown.setRange(S::UpDown1, -m_model.rangeCountsOf(u), m_model.rangeCountsOf(u));
    m_shown.setRange(S::UpDown2, -m_model.rangeCountsOf(u), m_model.rangeCountsOf(u));
    const int dp = pressureDecimals(m_model, m_utils);
    const int ds = m_model.DisplayDecimals;
    // Pressure ends use the unit's decimals and display ends the display's: 1234 counts are 12.34
    // with two decimals but 123.4 with one. Mixing the two would shift the point.
    m_shown.setText(S::dplo, countsToText(m_model.DpLoCounts, dp, loc));
    m_shown.setText(S::dphi, countsToText(m_model.DpHiCounts, dp, loc));
    m_shown.setText(S::dslo, countsToText(m_model.DispLoCounts, ds, loc));
    m_shown.setText(S::dshi, countsToText(m_model.DispHiCounts, ds, loc));
    // The model holds tenths, so 25 is shown as 2.5.
    m_shown.setText(S::Filter, shortestText(m_model.FilterTenths / 10.0f, loc));
    // The relay levels follow the display in modes 1 and 2 and the pressure unit otherwise, so
    // neither of the two decimals above can be used for them directly.
    const int dr = relayDecimals(m_model, m_utils);
    m_shown.setText(S::Relay1Set, countsToText(m_model.Relay1SetCounts, dr, loc));
    m_shown.setText(S::Relay1Reset, countsToText(m_model.Relay1ResetCounts, dr, loc));
    m_shown.setText(S::Relay2Set, countsToText(m_model.Relay2SetCounts, dr, loc));
    m_shown.setText(S::Relay2Reset, countsToText(m_model.Relay2ResetCounts, dr, loc));

    // 7.13
    m_shown.setText(S::Frame8, QString());

    // 7.14
    fillRelayControls();
}

// Sets the relay part by what is fitted: no relays, relays on another model, or a 740, which adds
// delays and, from certain issues on, display alarms. Each case sets the enabled state itself,
// because the blanking and the previous instrument may have left either state.
void SettingsReader::fillRelayControls()
{
    const InstrumentId &id = m_instrument.id();
    // Without a model code there is nothing to decide by, so the controls stay as they are.
    if (id.ModelCode.isEmpty())
        return;
    const bool is740 = id.modelNumber() == 740;
    if (is740) {
        // The delays are filled in before the check for fitted relays, so a 740 without relays
        // still shows its stored values in disabled boxes.
        m_shown.setText(S::Relay1Delay, shortestText(m_model.Relay1DelaySecs, m_shown.locale()));
        m_shown.setText(S::Relay2Delay, shortestText(m_model.Relay2DelaySecs, m_shown.locale()));
    }
    if (!id.RelaysFitted) {
        m_shown.setEnabled({S::Relay1Set,     S::Relay1Reset,   S::Relay2Set,   S::Relay2Reset,
                            S::Label25,       S::Label26,       S::Label27,     S::Label29,
                            S::Label31,       S::Relay2,        S::Label33,     S::Label34,
                            S::UpDown9,       S::UpDown10,      S::UpDown11,    S::UpDown12,
                            S::UpDown13,      S::UpDown14,      S::Relay1Delay, S::Relay2Delay,
                            S::lblRelay1Cond, S::lblRelay2Cond, S::Relay1Cond,  S::Relay2Cond},
                           false);
        return;
    }
    m_shown.setEnabled({S::Relay1Set, S::Relay1Reset, S::Relay2Set, S::Relay2Reset, S::Label25,
                        S::Label26, S::Label27, S::Label29, S::Label31, S::Relay2, S::UpDown9,
                        S::UpDown10, S::UpDown11, S::UpDown12},
                       true);
    if (!is740) {
        m_shown.setEnabled({S::Relay1Delay, S::Relay2Delay, S::UpDown13, S::UpDown14, S::Label33,
                            S::Label34, S::lblRelay1Cond, S::lblRelay2Cond, S::Relay1Cond,
                            S::Relay2Cond},
                           false);
        // No selection, so that a condition from an instrument read earlier does not stay visible.
        m_shown.setIndex(S::Relay1Cond, -1);
        m_shown.setIndex(S::Relay2Cond, -1);
        return;
    }
    m_shown.setEnabled(
        {S::Relay1Delay, S::Relay2Delay, S::UpDown13, S::UpDown14, S::Label33, S::Label34}, true);
    // Switched off first and on again below only if the issue supports alarms; variant letters
    // other than A and B therefore end with these lists disabled and empty.
    m_shown.setEnabled({S::lblRelay1Cond, S::lblRelay2Cond, S::Relay1Cond, S::Relay2Cond}, false);
    m_shown.setIndex(S::Relay1Cond, -1);
    m_shown.setIndex(S::Relay2Cond, -1);
    // Display alarms: variant A from issue 7, variant B from issue 3.
    const bool alarms = (id.VariantLetter == QLatin1String("A") && id.IssueNumber >= 7) ||
                        (id.VariantLetter == QLatin1String("B") && id.IssueNumber >= 3);
    if (alarms) {
        m_shown.setEnabled({S::lblRelay1Cond, S::lblRelay2Cond, S::Relay1Cond, S::Relay2Cond},
                           true);
        // The alarm value is used as the list index, and a value beyond the entries selects
        // nothing.
        m_shown.setIndex(S::Relay1Cond,
                         listIndexFor(m_model.Relay1AlarmValue, m_shown.count(S::Relay1Cond)));
        m_shown.setIndex(S::Relay2Cond,
                         listIndexFor(m_model.Relay2AlarmValue, m_shown.count(S::Relay2Cond)));
    }
}

// Runs after failed reads as well, otherwise the read button would stay disabled. The write button
// stays off because a read leaves nothing edited to send. The gates are released last, when the
// buttons already have their final state.
void SettingsReader::finishRead(GateHold &gates)
{
    if (m_calls.setProgressNow)
        m_calls.setProgressNow(0, true);
    m_shown.setEnabled(S::UpFromTxr, true);
    m_shown.setEnabled(S::UpToTxr, false);
    gates.release();
}
