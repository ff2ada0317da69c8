/*
 * Keeps the state of the tab's controls in one array indexed by Control and announces changes to
 * it. A setter stores the new state first and then calls report(), so a handler of changed() that
 * reads back finds the new value. The list functions also keep the selected index in step with the
 * entries as these come and go. settingItems() combines this state with the settings model into a
 * flat list, taking texts and availability from here and raw values from the model.
 */
#include "shownsettings.h"

#include "settingsmodel.h"

#include "link/numbers.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

using S = ShownSettings;

// Must stay in the order of the Control enum, because name() and named() use the enum value as the
// index. A name too many does not compile, but one too few does and leaves a null pointer at the
// end.
constexpr std::array<const char *, S::ControlCount> kNames{
    "DisplayCombo",  "UnitsCombo",   "CustCombo",    "DecCombo",        "dplo",
    "dphi",          "dslo",         "dshi",         "UpDown1",         "UpDown2",
    "UpDown3",       "UpDown4",      "RangeText",    "lblDisplayCombo", "lblUnitsCombo",
    "lblCustCombo",  "lblDecCombo",  "lbldplo",      "lbldphi",         "lbldslo",
    "lbldshi",       "lblRangeText", "IssueNo",      "UnitID",          "lblIssueNo",
    "lblUnitID",     "Relay1Set",    "Relay1Reset",  "Relay2Set",       "Relay2Reset",
    "UpDown9",       "UpDown10",     "UpDown11",     "UpDown12",        "Relay1Delay",
    "Relay2Delay",   "UpDown13",     "UpDown14",     "Relay1Cond",      "Relay2Cond",
    "Label25",       "Label26",      "Label27",      "Relay2",          "Label29",
    "Label31",       "Label33",      "Label34",      "lblRelay1Cond",   "lblRelay2Cond",
    "Filter",        "UpDown5",      "FailCombo",    "cboAZero",        "lblFilter",
    "lblFilterUnit", "lblFailCombo", "lblFailLevel", "lblAZ1",          "lblAZ2",
    "PinValue",      "PinChange",    "UpFromTxr",    "UpToTxr",         "Frame8",
};

} // namespace

const char *ShownSettings::name(Control control)
{
    return kNames[static_cast<size_t>(control)];
}

std::optional<ShownSettings::Control> ShownSettings::named(const char *name)
{
    if (!name)
        return std::nullopt;
    // Compares the characters, case included; comparing the bare pointers would compare addresses.
    for (int c = 0; c < ControlCount; ++c)
        if (QByteArrayView(kNames[static_cast<size_t>(c)]) == QByteArrayView(name))
            return static_cast<Control>(c);
    return std::nullopt;
}

void ShownSettings::report(Control control, Change change)
{
    // Calling an empty std::function throws, so state can be set before a handler is attached.
    if (changed)
        changed(control, change);
}

void ShownSettings::setText(Control control, const QString &text)
{
    at(control).text = text;
    report(control, Change::Text);
}

QString ShownSettings::shownText(Control control) const
{
    const State &s = at(control);
    // No entries and no selection means the control is treated as a text control. A list with
    // entries but index -1 goes on to value(-1), which gives an empty string.
    if (s.entries.isEmpty() && s.index < 0)
        return s.text;
    return s.entries.value(s.index);
}

void ShownSettings::setEnabled(Control control, bool on, FocusOut focus)
{
    at(control).enabled = on;
    // The focus choice travels only in the kind of change; the stored state is the same for both.
    report(control, focus == FocusOut::GiveUp ? Change::Enabled : Change::EnabledPassingFocus);
}

void ShownSettings::setEnabled(std::initializer_list<Control> controls, bool on, FocusOut focus)
{
    // Each control is reported separately, so a handler runs between one control and the next.
    for (const Control c : controls)
        setEnabled(c, on, focus);
}

void ShownSettings::setEntries(Control list, const QStringList &entries)
{
    State &s = at(list);
    s.entries = entries;
    // The selection moves without a Selection report, so a handler of Entries has to take over the
    // index as well.
    s.index = entries.isEmpty() ? -1 : 0;
    report(list, Change::Entries);
}

void ShownSettings::setItemText(Control list, int i, const QString &text)
{
    State &s = at(list);
    // An index outside the list changes nothing and reports nothing.
    if (i < 0 || i >= s.entries.size())
        return;
    s.entries[i] = text;
    report(list, Change::Entries);
}

void ShownSettings::insertItem(Control list, int i, const QString &text)
{
    State &s = at(list);
    // A position outside the list is moved to the nearest end: -1 inserts at the front, 9 in a
    // list of three appends.
    i = std::clamp(i, 0, static_cast<int>(s.entries.size()));
    s.entries.insert(i, text);
    // The selection stays on the same entry, not the same position. With A, B, C and B selected
    // (1), inserting at 1 moves the index to 2, still B. An index of -1 stays -1 unless the list
    // was empty.
    if (s.entries.size() == 1)
        s.index = 0; // a list that was empty
    else if (s.index >= i)
        ++s.index;
    report(list, Change::Entries);
}

void ShownSettings::removeItem(Control list, int i)
{
    State &s = at(list);
    if (i < 0 || i >= s.entries.size())
        return;
    s.entries.removeAt(i);
    // Removing an entry before the selected one shifts the index down with it. If the selected
    // entry itself goes, its successor takes over: with three entries and index 2, removing 2
    // gives min(2, 1) = 1. Removing the only entry gives min(0, -1) = -1, no selection.
    if (s.index > i)
        --s.index;
    else if (s.index == i)
        s.index = std::min(i, static_cast<int>(s.entries.size()) - 1);
    report(list, Change::Entries);
}

void ShownSettings::setIndex(Control list, int i)
{
    State &s = at(list);
    // Reported even when the index is the one already selected.
    s.index = (i >= 0 && i < s.entries.size()) ? i : -1;
    report(list, Change::Selection);
}

void ShownSettings::setRange(Control spinner, int minimum, int maximum)
{
    // The limits are stored as given, and no shown text is adjusted to them.
    State &s = at(spinner);
    s.minimum = minimum;
    s.maximum = maximum;
    report(spinner, Change::Limits);
}

void ShownSettings::setRangeFont(int points, bool bold)
{
    m_rangeFont = Font{points, bold};
    report(RangeText, Change::Font);
}

// Builds a snapshot in a fixed row order, with values as they are at the call; later changes to
// the tab or the model do not reach the returned items.
QList<SettingItem> settingItems(const ShownSettings &shown, const SettingsModel &model)
{
    struct Row
    {
        const char *key;
        // Null marks the one label that is put together at run time.
        const char *label;
        S::Control control;
        int parameter;
        double counts;
    };
    // Units 0 to 7 each have their own range parameter: index 3 gives 32 + 3 = 35. From index 8
    // on, the row names parameter 32, while the counts are still asked for with the unchanged
    // index.
    const int u = model.UnitsIndex;
    const Row rows[] = {
        {"firmware", "Firmware", S::IssueNo, -1, 0},
        {"unitId", "Unit ID", S::UnitID, -1, 0},
        {"range", "Instrument Range", S::RangeText, 32 + (u < 8 ? u : 0),
         static_cast<double>(model.rangeCountsOf(u))},
        {"pin", "Pin Number", S::PinValue, 0, double(model.PinNumber)},
        {"filter", "Filter Time(s)", S::Filter, 1, model.FilterTenths},
        {"faultLevel", "Fault O/P level", S::FailCombo, 9, double(model.FaultLevel)},
        {"autoZero", nullptr, S::cboAZero, 19, LeadingNumber(model.AutoZeroSetting)},
        {"display", "Display", S::DisplayCombo, 2, double(model.DisplayMode)},
        {"units", "Units", S::UnitsCombo, 3, double(model.UnitsIndex)},
        {"customUnits", "Custom Units", S::CustCombo, 10, double(model.CustUnitsIndex)},
        {"decimalPoint", "Decimal Point", S::DecCombo, 6, double(model.DisplayDecimals)},
        {"pressureLow", "Diff. Press. Low", S::dplo, 4, model.DpLoCounts},
        {"pressureHigh", "Diff. Press. Hi", S::dphi, 5, model.DpHiCounts},
        {"displayLow", "Display Low", S::dslo, 7, model.DispLoCounts},
        {"displayHigh", "Display High", S::dshi, 8, model.DispHiCounts},
        {"relay1On", "Relay1 On", S::Relay1Set, 11, model.Relay1SetCounts},
        {"relay1Off", "Relay1 Off", S::Relay1Reset, 12, model.Relay1ResetCounts},
        {"relay1Delay", "Relay1 Delay(s)", S::Relay1Delay, 15, model.Relay1DelaySecs},
        {"relay1Alarm", "Relay1 Display Alarm", S::Relay1Cond, 20, model.Relay1AlarmValue},
        {"relay2On", "Relay2 On", S::Relay2Set, 13, model.Relay2SetCounts},
        {"relay2Off", "Relay2 Off", S::Relay2Reset, 14, model.Relay2ResetCounts},
        {"relay2Delay", "Relay2 Delay(s)", S::Relay2Delay, 16, model.Relay2DelaySecs},
        {"relay2Alarm", "Relay2 Display Alarm", S::Relay2Cond, 21, model.Relay2AlarmValue},
    };
    QList<SettingItem> items;
    for (const Row &row : rows) {
        const bool available = shown.enabled(row.control);
        // The interval's unit is the caption beside the list.
        const QString label =
            row.label ? QString::fromLatin1(row.label)
                      : QStringLiteral("Auto Zero Interval (%1)").arg(shown.text(S::lblAZ2));
        // Only the two alarm lists lose their text when disabled; any other disabled control keeps
        // its shown text and is just marked as not available.
        const bool alarm = row.control == S::Relay1Cond || row.control == S::Relay2Cond;
        items << SettingItem{QString::fromLatin1(row.key),
                             label,
                             row.parameter,
                             row.counts,
                             alarm && !available ? QString() : shown.shownText(row.control),
                             available};
    }
    return items;
}
