/*
 * Turns what the user does on the settings tab into changes of the model, working on control ids
 * and texts only. A list handler leaves at once while EditEventsEnabled is false; otherwise it
 * compares the chosen index with the model where the model holds one, stores it, sets the write
 * mark, adds to the count of writes and enables the write button. Numeric boxes are kept in the
 * model as counts, the shown number without its decimal point, so each conversion needs the
 * decimals in force. Changes of unit, display mode, decimals or a range end finish with
 * RevalidateRelays, because the relay levels are checked against those fields.
 */
#include "settingseditor.h"

#include "settingsmodel.h"
#include "settingsrules.h"

#include "link/instrument.h"
#include "link/numbers.h"
#include "link/utils.h"
#include "platform/prompts.h"

namespace {

using S = ShownSettings;

// One row ties a range box to its spinner, its parameter number, the source of its decimals and
// the way a bad entry is refused, so that one set of handlers serves all four boxes.
struct RangeBoxInfo
{
    S::Control box;
    S::Control spinner;
    int param;
    bool pressure; // d of the pressure unit (else of the display)
    SettingsRules::RangeRefusal refusal;
};

// The row number is the box number, and rangeCounts and RangeBoxArmed are indexed by it too, so
// the order must stay the same in all of them. Parameter 6 is missing between 5 and 7 because it
// is the decimal point, which DecCombo_Click marks.
constexpr std::array<RangeBoxInfo, 4> kRangeBoxes{{
    {S::dplo, S::UpDown1, 4, true, SettingsRules::RangeRefusal::ShowLimit},
    {S::dphi, S::UpDown2, 5, true, SettingsRules::RangeRefusal::ShowLimit},
    {S::dslo, S::UpDown3, 7, false, SettingsRules::RangeRefusal::ShowPrevious},
    {S::dshi, S::UpDown4, 8, false, SettingsRules::RangeRefusal::ShowPrevious},
}};

// Level order, shared with kLevelParams, levelCounts and the rows of relayMessages. Level 2, for
// example, is Relay2Set in each of them, with parameter 13.
constexpr std::array<S::Control, 4> kLevelBoxes{S::Relay1Set, S::Relay1Reset, S::Relay2Set,
                                                S::Relay2Reset};
constexpr std::array<int, 4> kLevelParams{11, 12, 13, 14};

// Gives a reference into the model, so that callers step or store the field in place. The box
// number must be 0..3; it is not checked here.
float &rangeCounts(SettingsModel &m, int box)
{
    float *fields[] = {&m.DpLoCounts, &m.DpHiCounts, &m.DispLoCounts, &m.DispHiCounts};
    return *fields[box];
}

// The counterpart of rangeCounts for the relay levels, with the same need for an index of 0..3.
float &levelCounts(SettingsModel &m, int level)
{
    float *fields[] = {&m.Relay1SetCounts, &m.Relay1ResetCounts, &m.Relay2SetCounts,
                       &m.Relay2ResetCounts};
    return *fields[level];
}

// Qt reports the main key as Key_Return and the one on the keypad as Key_Enter, so both are
// tested.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Apart from the calls, which are moved in, only references are kept: the five objects must
// outlive the editor.
SettingsEditor::SettingsEditor(Utils &utils, Instrument &instrument, Prompts &prompts,
                               SettingsModel &model, ShownSettings &shown, SettingsTabCalls calls)
    : m_utils(utils), m_instrument(instrument), m_prompts(prompts), m_model(model), m_shown(shown),
      m_calls(std::move(calls))
{
}

void SettingsEditor::enableWrite()
{
    m_shown.setEnabled(S::UpToTxr, true);
}

void SettingsEditor::focusWriteButton()
{
    // The call may be left empty; then the focus simply stays where it is.
    if (m_calls.focusWriteButton)
        m_calls.focusWriteButton();
}

void SettingsEditor::markEdited(int param)
{
    // The test has to come before setMark. With the order reversed the mark would already be set
    // and the count would never rise. Editing the same parameter three times therefore adds one
    // write, not three.
    if (!m_model.marked(param)) {
        m_model.addPendingWrites(1);
        enableWrite();
    }
    m_model.setMark(param);
}

// --- Lists -----------------------------------------------------------------------

void SettingsEditor::showRangeText(bool scaledMessage)
{
    // A true argument shows the fixed hint in the small font; a false one shows the full scale of
    // the current unit in the larger font.
    if (scaledMessage) {
        m_shown.setText(S::RangeText, SettingsRules::UseDisplayRange);
        m_shown.setRangeFont(10, false);
    } else {
        m_shown.setText(S::RangeText,
                        fullScaleText(m_model, m_utils, m_model.UnitsIndex, m_shown.locale()));
        m_shown.setRangeFont(12, true);
    }
}

// The pressure controls stay usable in every mode, while the display range, custom unit and
// decimals are usable only in a mode other than 0. The model is not changed here.
void SettingsEditor::ApplyDisplayLayout(int mode)
{
    const bool scaled = mode != 0;
    m_shown.setEnabled({S::UnitsCombo, S::dplo, S::dphi, S::UpDown1, S::UpDown2}, true);
    m_shown.setEnabled({S::CustCombo, S::DecCombo, S::dslo, S::dshi, S::UpDown3, S::UpDown4,
                        S::lblCustCombo, S::lblDecCombo, S::lbldslo, S::lbldshi},
                       scaled);
    showRangeText(scaled);
}

void SettingsEditor::UnitsCombo_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    const int u0 = m_model.UnitsIndex;
    const int u1 = m_shown.index(S::UnitsCombo);
    // An index of -1 means no selection. Choosing the current unit again stops here too, so it
    // adds no writes.
    if (u1 < 0 || u1 == u0)
        return;
    // The range ends keep their fraction of full scale.
    const QLocale loc = m_shown.locale();
    // Both boxes still hold text in the old unit, so they are read with the old decimals d0 before
    // anything is written back to them.
    const std::int32_t fs0 = m_model.rangeCountsOf(u0);
    const std::int32_t fs1 = m_model.rangeCountsOf(u1);
    const int d0 = unitDecimalsOf(m_utils, u0);
    const float lo =
        SettingsRules::convertRangeEnd(m_utils, m_shown.text(S::dplo), fs0, d0, fs1, loc);
    const float hi =
        SettingsRules::convertRangeEnd(m_utils, m_shown.text(S::dphi), fs0, d0, fs1, loc);
    m_model.UnitsIndex = static_cast<std::uint8_t>(u1);
    m_model.setMark(3);
    // One write for the unit here and two for the range ends below. With relays fitted and their
    // marks clear, RevalidateRelays adds four more, so a single click takes the count from 0 to 7.
    m_model.addPendingWrites(1);
    m_model.DpLoCounts = lo;
    m_model.DpHiCounts = hi;
    const int d1 = unitDecimalsOf(m_utils, u1);
    m_shown.setText(S::dplo, countsToText(lo, d1, loc));
    m_shown.setText(S::dphi, countsToText(hi, d1, loc));
    m_model.setMark(4);
    m_model.setMark(5);
    m_model.addPendingWrites(2);
    // The spinners run from minus to plus full scale. Negating fs1 cannot overflow for a value
    // stored by storeReadReply, which keeps the lowest integer out.
    m_shown.setRange(S::UpDown1, -fs1, fs1);
    m_shown.setRange(S::UpDown2, -fs1, fs1);
    // The full scale of the new unit in every display mode; the font stays.
    m_shown.setText(S::RangeText, fullScaleText(m_model, m_utils, u1, loc));
    enableWrite();
    // Comes last because the relay check reads the new unit and the new range ends from the model.
    RevalidateRelays();
}

void SettingsEditor::DisplayCombo_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    const int mode = m_shown.index(S::DisplayCombo);
    if (mode < 0 || mode == m_model.DisplayMode)
        return;
    m_model.DisplayMode = static_cast<std::uint8_t>(mode);
    m_model.setMark(2);
    m_model.addPendingWrites(1);
    enableWrite();
    ApplyDisplayLayout(mode);
    // Tests the bit of value 2: option bits of 6 allow the square root mode, 5 do not.
    m_utils.SqrtAvailable = (m_utils.OptionBits & 2) != 0;
    if (!m_utils.SqrtAvailable && m_model.DisplayMode == 2) {
        // Refused: the mark stays, so the next write sends mode 0; the list
        // keeps showing "Sqr. Root".
        m_model.DisplayMode = 0;
        // The layout has to be applied before the refusal text is shown, since it writes the full
        // scale into the same RangeText and would overwrite the message.
        ApplyDisplayLayout(0);
        m_shown.setText(S::RangeText, SettingsRules::SqrtNotAvailable);
        m_shown.setRangeFont(10, false);
    }
    // In mode 0 the relay levels use the decimals of the pressure unit, in the others those of the
    // display, so a change of mode can change how their texts are read.
    RevalidateRelays();
}

void SettingsEditor::CustCombo_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    // The identification runs on every click, before the index is looked at.
    m_instrument.IdentifyInstrument();
    const int index = m_shown.index(S::CustCombo);
    if (index < 0 || index == m_model.CustUnitsIndex)
        return;
    m_model.CustUnitsIndex = static_cast<std::uint8_t>(index);
    m_model.setMark(10);
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsEditor::DecCombo_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    const int index = m_shown.index(S::DecCombo);
    if (index < 0 || index == m_model.DisplayDecimals)
        return;
    m_model.DisplayDecimals = static_cast<std::uint8_t>(index);
    // The counts stay; the shown numbers move by powers of ten.
    const QLocale loc = m_shown.locale();
    // With 1234 counts, index 1 shows 123.4 and index 2 shows 12.34; the index is the number of
    // digits after the decimal separator. The range ends get no mark, because their counts are
    // unchanged.
    m_shown.setText(S::dslo, countsToText(m_model.DispLoCounts, index, loc));
    m_shown.setText(S::dshi, countsToText(m_model.DispHiCounts, index, loc));
    m_model.setMark(6);
    m_model.addPendingWrites(1);
    enableWrite();
    RevalidateRelays();
}

void SettingsEditor::FailCombo_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    const int index = m_shown.index(S::FailCombo);
    if (index < 0 || index == m_model.FaultLevel)
        return;
    m_model.FaultLevel = static_cast<std::uint8_t>(index);
    m_model.setMark(9);
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsEditor::cboAZero_Click()
{
    // No mark: the interval goes out with every write while the option is
    // fitted.
    if (!m_utils.EditEventsEnabled)
        return;
    // The chosen entry is not stored in the model; writeCommand receives it through
    // WriteListIndexes.
    m_model.addPendingWrites(1);
    enableWrite();
}

void SettingsEditor::Relay1Cond_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    // There is no comparison with an earlier choice, so picking the same entry again also counts.
    // As with the interval, the index reaches writeCommand through WriteListIndexes.
    m_model.addPendingWrites(1);
    enableWrite();
    m_model.setMark(20);
}

void SettingsEditor::Relay2Cond_Click()
{
    if (!m_utils.EditEventsEnabled)
        return;
    m_model.addPendingWrites(1);
    enableWrite();
    m_model.setMark(21);
}

// --- Range boxes and their spinners ------------------------------------------------

void SettingsEditor::RangeBox_GotFocus(int box)
{
    // "Diff. Press. Low" alone does not enable the write on entry.
    if (box != SettingsModel::dplo)
        enableWrite();
}

void SettingsEditor::RangeBox_LostFocus(int box)
{
    // A box that is not armed is left without a check, message or mark.
    if (!m_model.RangeBoxArmed[static_cast<size_t>(box)])
        return;
    const RangeBoxInfo &info = kRangeBoxes[static_cast<size_t>(box)];
    float &counts = rangeCounts(m_model, box);
    // The two pressure boxes follow the current unit, the two display boxes the decimals chosen
    // for the display.
    const int d = info.pressure ? pressureDecimals(m_model, m_utils) : m_model.DisplayDecimals;
    const QLocale loc = m_shown.locale();

    // The limits are taken from the spinner, so typing and stepping obey the same range.
    const SettingsRules::Leave leave =
        SettingsRules::leaveRangeBox(m_shown.text(info.box), m_shown.minimum(info.spinner),
                                     m_shown.maximum(info.spinner), d, counts, info.refusal, loc);
    // Messages and replacement texts are pairs: each message is shown before its text goes into
    // the box, and the text of the last pair is the one that remains.
    for (qsizetype i = 0; i < leave.messages.size(); ++i) {
        m_prompts.tell(leave.messages.at(i));
        m_shown.setText(info.box, leave.texts.at(i));
    }
    // The counts are read back from the box after any replacement, so the model follows what is
    // shown. Text that yields no number leaves the old counts in place.
    if (const std::optional<float> c = SettingsRules::countsOfText(m_shown.text(info.box), d, loc))
        counts = *c;
    markEdited(info.param);
    RevalidateRelays();
}

// The box number is not needed, since Enter does the same in all four boxes.
void SettingsEditor::RangeBox_KeyPress(int, int key)
{
    if (!isEnter(key))
        return;
    // Enter: on to "Write to Tx", which runs the box's leave-validation.
    enableWrite();
    focusWriteButton();
}

void SettingsEditor::RangeSpinner_Click(int box, int delta)
{
    const RangeBoxInfo &info = kRangeBoxes[static_cast<size_t>(box)];
    // One click moves one count, which is the last shown digit: 12.34 becomes 12.35 at two
    // decimals. At a limit the click returns early, without a mark or a relay check.
    float &counts = rangeCounts(m_model, box);
    if (delta < 0 && counts > static_cast<float>(m_shown.minimum(info.spinner)))
        counts -= 1;
    else if (delta > 0 && counts < static_cast<float>(m_shown.maximum(info.spinner)))
        counts += 1;
    else
        return;
    const int d = info.pressure ? pressureDecimals(m_model, m_utils) : m_model.DisplayDecimals;
    m_shown.setText(info.box, countsToText(counts, d, m_shown.locale()));
    markEdited(info.param);
    RevalidateRelays();
}

// --- Filter ------------------------------------------------------------------------

void SettingsEditor::Filter_GotFocus()
{
    enableWrite();
}

void SettingsEditor::Filter_LostFocus()
{
    // As with the range boxes, an entry that is not armed is ignored on leaving.
    if (!m_model.FilterArmed)
        return;
    const QLocale loc = m_shown.locale();
    if (const std::optional<float> tenths =
            SettingsRules::filterTenthsOfText(m_shown.text(S::Filter), loc)) {
        m_model.FilterTenths = *tenths;
        m_model.setMark(1);
        m_model.addPendingWrites(1);
        enableWrite();
        return;
    }
    // The model still holds the last accepted value, so the box goes back to that one and nothing
    // is marked.
    m_prompts.tell(SettingsRules::FilterRange);
    m_shown.setText(S::Filter, SettingsRules::filterText(m_model.FilterTenths, loc));
}

void SettingsEditor::UpDown5_Click(int delta)
{
    // An empty result means there is no step to take; the box and the mark then stay as they are.
    const std::optional<float> next = SettingsRules::stepFilter(m_model.FilterTenths, delta);
    if (!next)
        return;
    m_model.FilterTenths = *next;
    m_shown.setText(S::Filter, SettingsRules::filterText(m_model.FilterTenths, m_shown.locale()));
    m_model.setMark(1);
    enableWrite();
}

// --- Relay levels and delays -------------------------------------------------------

void SettingsEditor::validateRelayLevel(int level)
{
    const S::Control box = kLevelBoxes[static_cast<size_t>(level)];
    const QLocale loc = m_shown.locale();
    const SettingsRules::RelayRange range = SettingsRules::relayRange(m_model, m_utils);
    const auto &texts = SettingsRules::relayMessages()[static_cast<size_t>(level)];
    // The two texts are the pair of messages belonging to this level; the range carries the limits
    // and the decimals together.
    const SettingsRules::Leave leave =
        SettingsRules::leaveRelayLevel(m_shown.text(box), range, texts[0], texts[1], loc);
    for (qsizetype i = 0; i < leave.messages.size(); ++i) {
        m_prompts.tell(leave.messages.at(i));
        m_shown.setText(box, leave.texts.at(i));
    }
    if (const std::optional<float> c =
            SettingsRules::countsOfText(m_shown.text(box), range.decimals, loc))
        levelCounts(m_model, level) = *c;
    // Marked even if the value came through unchanged, so a range or unit change makes all four
    // levels due for writing when relays are fitted.
    markEdited(kLevelParams[static_cast<size_t>(level)]);
}

void SettingsEditor::RevalidateRelays()
{
    // Without relays there must be neither prompts about hidden limits nor marks for their
    // parameters.
    if (!m_instrument.id().RelaysFitted)
        return;
    for (int level = 0; level < 4; ++level)
        validateRelayLevel(level);
}

void SettingsEditor::RelayLevel_LostFocus(int level)
{
    validateRelayLevel(level);
}

// When the box is left afterwards, markEdited finds the mark already set and adds nothing to the
// count either.
void SettingsEditor::RelayLevel_KeyPress(int level, int key, const QString &text)
{
    if (text.isEmpty())
        return; // not a character key
    // Marked, without adding to the count of writes.
    m_model.setMark(kLevelParams[static_cast<size_t>(level)]);
    enableWrite();
    if (isEnter(key))
        focusWriteButton();
}

void SettingsEditor::RelaySpinner_Click(int level, int delta)
{
    float &field = levelCounts(m_model, level);
    // The limits come from the model, not from a spinner control as in RangeSpinner_Click. A click
    // at a limit changes and marks nothing.
    const SettingsRules::Limits limits = SettingsRules::levelSpinnerLimits(m_model);
    if (delta < 0 && field > limits.lower)
        field -= 1;
    else if (delta > 0 && field < limits.upper)
        field += 1;
    else
        return;
    m_shown.setText(kLevelBoxes[static_cast<size_t>(level)],
                    countsToText(field, relayDecimals(m_model, m_utils), m_shown.locale()));
    markEdited(kLevelParams[static_cast<size_t>(level)]);
}

void SettingsEditor::ClampRelayDelays()
{
    const QLocale loc = m_shown.locale();
    // Both delays are handled whichever one was touched, with the stored delay passed along beside
    // the text.
    m_shown.setText(S::Relay1Delay, SettingsRules::clampDelayText(m_shown.text(S::Relay1Delay),
                                                                  m_model.Relay1DelaySecs, loc));
    m_shown.setText(S::Relay2Delay, SettingsRules::clampDelayText(m_shown.text(S::Relay2Delay),
                                                                  m_model.Relay2DelaySecs, loc));
    // Stored as they stand, not rounded.
    if (const auto v = SettingsRules::localeNumber(m_shown.text(S::Relay1Delay), loc))
        m_model.Relay1DelaySecs = toSingleField(*v);
    if (const auto v = SettingsRules::localeNumber(m_shown.text(S::Relay2Delay), loc))
        m_model.Relay2DelaySecs = toSingleField(*v);
}

void SettingsEditor::RelayDelay_LostFocus(int relay)
{
    // Clamping comes first, so the value rounded below is already within range. Halves go to the
    // even number: 2.5 is stored as 2 and 3.5 as 4.
    ClampRelayDelays();
    const S::Control box = relay == 0 ? S::Relay1Delay : S::Relay2Delay;
    float &field = relay == 0 ? m_model.Relay1DelaySecs : m_model.Relay2DelaySecs;
    if (const auto v = SettingsRules::localeNumber(m_shown.text(box), m_shown.locale()))
        field = toSingleField(roundHalfEven(*v));
    markEdited(relay == 0 ? 15 : 16);
}

void SettingsEditor::RelayDelay_KeyPress(int relay, int key, const QString &text)
{
    if (text.isEmpty())
        return;
    // Unlike the level boxes, typing here goes through markEdited, so the first character adds one
    // write and later ones add none.
    markEdited(relay == 0 ? 15 : 16);
    if (isEnter(key))
        focusWriteButton();
}

void SettingsEditor::DelaySpinner_Click(int relay, int delta)
{
    // Takes over a number typed but not yet stored, so that the step starts from what the box
    // shows.
    ClampRelayDelays();
    const S::Control box = relay == 0 ? S::Relay1Delay : S::Relay2Delay;
    float &delay = relay == 0 ? m_model.Relay1DelaySecs : m_model.Relay2DelaySecs;
    // The guards keep the result within 0..250: 249 steps up to 250 and 250 stays. A fraction is
    // rounded after the step, so 1.5 stepped down gives 0.5 and is stored as 0.
    if (delta < 0 && delay >= 1)
        delay = toSingleField(roundHalfEven(delay - 1.0));
    else if (delta > 0 && delay <= 249)
        delay = toSingleField(roundHalfEven(delay + 1.0));
    m_shown.setText(box, shortestText(delay, m_shown.locale()));
    // Marked whether or not the delay moved.
    markEdited(relay == 0 ? 15 : 16);
}

// --- PIN ---------------------------------------------------------------------------

void SettingsEditor::PinChange_Click()
{
    // Kept as the text to compare with afterwards. Without an askPin call the digits equal it, so
    // nothing is marked.
    const QString remembered = m_shown.text(S::PinValue);
    // The PIN window: "OK" gives the digits chosen, "Cancel" (or its close
    // box) the ones it started from.
    const QString digits = m_calls.askPin ? m_calls.askPin(remembered) : remembered;
    m_shown.setText(S::PinValue, digits);
    // Leading zeros are lost in the number, "0123" being stored as 123; pinText puts them back.
    m_model.PinNumber = toInt16Field(LeadingNumber(digits));
    if (digits != remembered)
        markEdited(0);
}
