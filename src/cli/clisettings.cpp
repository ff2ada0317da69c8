/*
 * Turns the settings read from an instrument into a list of items, each with a key, a label, a
 * number, its raw value, the text to show and a flag for whether it applies to this instrument. A
 * second lookup finds the text for a report control by mapping the control's name to an item key
 * and searching that list. The keys are therefore a contract between the two functions: a key
 * renamed in the list but not in the lookup table makes that report field come out empty.
 */
#include "clisettings.h"

#include "link/numbers.h"
#include "link/utils.h"
#include "settings/settingslists.h"

#include <QByteArrayView>

#include <array>
#include <utility>

namespace {

// The index is a double because some callers pass a parsed number rather than an integer. An index
// that listIndexFor rejects with a negative result gives an empty string, so at() is not reached
// with it.
QString entryOf(const QStringList &list, double index)
{
    const int i = listIndexFor(index, static_cast<int>(list.size()));
    return i < 0 ? QString() : list.at(i);
}

} // namespace

// Builds the full list every time, whatever the instrument has. What does not apply is marked
// unavailable instead of being left out, and it may still carry text: the display limits are
// formatted even when the display mode is 0. Callers must check the flag, not whether the text is
// empty.
QList<SettingItem> settingItems(const SettingsModel &model, const Utils &utils,
                                const InstrumentId &id, const std::optional<QString> &unitId,
                                const QLocale &locale)
{
    QString issue = id.FirmwareIssue;
    // Only the shown copy loses its trailing carriage return; the firmware checks below are given
    // id.FirmwareIssue unchanged.
    if (issue.endsWith(QLatin1Char('\r')))
        issue.chop(1);
    const bool highPressure = isHighPressureFirmware(id.FirmwareIssue);
    // Custom units, decimal point and display limits apply only when the display mode is not 0.
    const bool scaled = model.DisplayMode != 0;
    const bool is740 = id.modelNumber() == 740;
    const bool relays = id.RelaysFitted;
    // Display alarms need relays, model 740 and a minimum issue that depends on the variant: A
    // from 7, B from 3. Issue 5 thus has them as variant B but not as variant A.
    const bool alarms = relays && is740 &&
                        ((id.VariantLetter == QLatin1String("A") && id.IssueNumber >= 7) ||
                         (id.VariantLetter == QLatin1String("B") && id.IssueNumber >= 3));
    // Three separate decimal counts: dp for the pressure limits, ds for the display limits, dr for
    // the relay points. Swapping them would print the right counts with the wrong number of
    // decimals.
    const int dp = pressureDecimals(model, utils);
    const int ds = model.DisplayDecimals;
    const int dr = relayDecimals(model, utils);

    QStringList customUnits = SettingsLists::customUnits();
    // Must run before the custom units entry is looked up below, since it adjusts the list for
    // this instrument.
    applyCustomUnitExtras(customUnits, id);
    const bool minutes = autoZeroInMinutes(id.FirmwareIssue);
    const QStringList autoZero = autoZeroEntries(minutes, locale);
    // Without auto zero the first entry is shown whatever the setting holds, while the item's raw
    // value still comes from the setting. at(0) relies on autoZeroEntries returning at least one
    // entry.
    const QString autoZeroShown = model.AutoZeroFitted
                                      ? entryOf(autoZero, LeadingNumber(model.AutoZeroSetting))
                                      : autoZero.at(0);

    const auto counts = [&](double c, int d) { return countsToText(c, d, locale); };
    const int u = model.UnitsIndex;
    // The range item's number follows the units index below 8 and falls back to 32 from there on:
    // index 3 gives 35, index 9 gives 32. Its counts and text still use the index itself. Firmware
    // and unit ID carry -1 and a raw value of 0, as they have only text. Relay delays and alarms
    // get empty text when the model or issue lacks them.
    return {
        {QStringLiteral("firmware"), QStringLiteral("Firmware"), -1, 0, issue, true},
        {QStringLiteral("unitId"), QStringLiteral("Unit ID"), -1, 0,
         unitId.value_or(QStringLiteral("Not Available")), unitId.has_value()},
        {QStringLiteral("range"), QStringLiteral("Instrument Range"), 32 + (u < 8 ? u : 0),
         static_cast<double>(model.rangeCountsOf(u)), fullScaleText(model, utils, u, locale), true},
        {QStringLiteral("pin"), QStringLiteral("Pin Number"), 0, double(model.PinNumber),
         pinText(model.PinNumber), true},
        {QStringLiteral("filter"), QStringLiteral("Filter Time(s)"), 1, model.FilterTenths,
         shortestText(model.FilterTenths / 10.0f, locale), true},
        {QStringLiteral("faultLevel"), QStringLiteral("Fault O/P level"), 9,
         double(model.FaultLevel), entryOf(SettingsLists::faultLevels(), model.FaultLevel), true},
        {QStringLiteral("autoZero"),
         minutes ? QStringLiteral("Auto Zero Interval (min's)")
                 : QStringLiteral("Auto Zero Interval (hour's)"),
         19, LeadingNumber(model.AutoZeroSetting), autoZeroShown, model.AutoZeroFitted},
        {QStringLiteral("display"), QStringLiteral("Display"), 2, double(model.DisplayMode),
         entryOf(SettingsLists::displayModes(), model.DisplayMode), true},
        {QStringLiteral("units"), QStringLiteral("Units"), 3, double(model.UnitsIndex),
         entryOf(SettingsLists::units(highPressure), model.UnitsIndex), true},
        {QStringLiteral("customUnits"), QStringLiteral("Custom Units"), 10,
         double(model.CustUnitsIndex), entryOf(customUnits, model.CustUnitsIndex), scaled},
        {QStringLiteral("decimalPoint"), QStringLiteral("Decimal Point"), 6,
         double(model.DisplayDecimals),
         entryOf(SettingsLists::decimalPoints(), model.DisplayDecimals), scaled},
        {QStringLiteral("pressureLow"), QStringLiteral("Diff. Press. Low"), 4, model.DpLoCounts,
         counts(model.DpLoCounts, dp), true},
        {QStringLiteral("pressureHigh"), QStringLiteral("Diff. Press. Hi"), 5, model.DpHiCounts,
         counts(model.DpHiCounts, dp), true},
        {QStringLiteral("displayLow"), QStringLiteral("Display Low"), 7, model.DispLoCounts,
         counts(model.DispLoCounts, ds), scaled},
        {QStringLiteral("displayHigh"), QStringLiteral("Display High"), 8, model.DispHiCounts,
         counts(model.DispHiCounts, ds), scaled},
        {QStringLiteral("relay1On"), QStringLiteral("Relay1 On"), 11, model.Relay1SetCounts,
         counts(model.Relay1SetCounts, dr), relays},
        {QStringLiteral("relay1Off"), QStringLiteral("Relay1 Off"), 12, model.Relay1ResetCounts,
         counts(model.Relay1ResetCounts, dr), relays},
        {QStringLiteral("relay1Delay"), QStringLiteral("Relay1 Delay(s)"), 15,
         model.Relay1DelaySecs, is740 ? shortestText(model.Relay1DelaySecs, locale) : QString(),
         relays && is740},
        {QStringLiteral("relay1Alarm"), QStringLiteral("Relay1 Display Alarm"), 20,
         model.Relay1AlarmValue,
         alarms ? entryOf(SettingsLists::displayAlarms(), model.Relay1AlarmValue) : QString(),
         alarms},
        {QStringLiteral("relay2On"), QStringLiteral("Relay2 On"), 13, model.Relay2SetCounts,
         counts(model.Relay2SetCounts, dr), relays},
        {QStringLiteral("relay2Off"), QStringLiteral("Relay2 Off"), 14, model.Relay2ResetCounts,
         counts(model.Relay2ResetCounts, dr), relays},
        {QStringLiteral("relay2Delay"), QStringLiteral("Relay2 Delay(s)"), 16,
         model.Relay2DelaySecs, is740 ? shortestText(model.Relay2DelaySecs, locale) : QString(),
         relays && is740},
        {QStringLiteral("relay2Alarm"), QStringLiteral("Relay2 Display Alarm"), 21,
         model.Relay2AlarmValue,
         alarms ? entryOf(SettingsLists::displayAlarms(), model.Relay2AlarmValue) : QString(),
         alarms},
    };
}

// Returns text even for an item marked unavailable, because the flag is consulted only for the
// display alarms.
QString reportTextOf(const QList<SettingItem> &items, const char *control)
{
    // Control name first, item key second. The array size is fixed at 23, one pair for each item
    // settingItems builds, so a new pair needs the size raised too.
    static const std::array<std::pair<const char *, const char *>, 23> keys{{
        {"UnitID", "unitId"},          {"IssueNo", "firmware"},
        {"RangeText", "range"},        {"PinValue", "pin"},
        {"Filter", "filter"},          {"FailCombo", "faultLevel"},
        {"cboAZero", "autoZero"},      {"DisplayCombo", "display"},
        {"UnitsCombo", "units"},       {"CustCombo", "customUnits"},
        {"DecCombo", "decimalPoint"},  {"dplo", "pressureLow"},
        {"dphi", "pressureHigh"},      {"dslo", "displayLow"},
        {"dshi", "displayHigh"},       {"Relay1Set", "relay1On"},
        {"Relay1Reset", "relay1Off"},  {"Relay1Delay", "relay1Delay"},
        {"Relay1Cond", "relay1Alarm"}, {"Relay2Set", "relay2On"},
        {"Relay2Reset", "relay2Off"},  {"Relay2Delay", "relay2Delay"},
        {"Relay2Cond", "relay2Alarm"},
    }};
    const auto itemOf = [&](QLatin1String key) -> const SettingItem * {
        for (const SettingItem &item : items)
            if (item.key == key)
                return &item;
        return nullptr;
    };
    for (const auto &[name, key] : keys) {
        // Compares the characters; comparing the two const char pointers directly would test
        // addresses instead.
        if (QByteArrayView(name) != QByteArrayView(control))
            continue;
        const SettingItem *item = itemOf(QLatin1String(key));
        if (!item)
            return QString();
        // The window empties its display-alarm lists only for an instrument
        // with relays; without them the lists keep their first entry.
        const bool alarmList = item->key.endsWith(QLatin1String("Alarm"));
        // relay1On serves as the sign that relays are fitted, since its flag is exactly that. With
        // relays but no alarm support, the item's own empty text is returned further down.
        const SettingItem *relays = itemOf(QLatin1String("relay1On"));
        if (alarmList && relays && !relays->available)
            return SettingsLists::displayAlarms().value(0);
        return item->shown;
    }
    // An unknown control name gives the same empty string as a missing item, so the caller cannot
    // tell the two apart.
    return QString();
}
