/*
 * Builds the text that tells the user which writes were refused. refusedItem() joins a setting's
 * name to the value sent, and refusalMessage() joins such items into one message. The two switches
 * use the same parameter numbers, so a new setting needs a case in both. Values are taken from the
 * copies held in the RefusedWrite, so later edits on the tab don't alter them.
 */
#include "writerefusals.h"

#include "link/numbers.h"
#include "link/utils.h"

QString writtenSettingName(int param)
{
    switch (param) {
    case 0:
        return QStringLiteral("Pin Number");
    case 1:
        return QStringLiteral("Filter");
    case 2:
        return QStringLiteral("Display");
    case 3:
        return QStringLiteral("Units");
    case 4:
        return QStringLiteral("Diff. Press. Low");
    case 5:
        return QStringLiteral("Diff. Press. Hi");
    case 6:
        return QStringLiteral("Decimal Pnt.");
    case 7:
        return QStringLiteral("Display Low");
    case 8:
        return QStringLiteral("Display Hi");
    case 9:
        return QStringLiteral("Fault O/P");
    case 10:
        return QStringLiteral("Custom Units");
    case 11:
        return QStringLiteral("Relay 1 On");
    case 12:
        return QStringLiteral("Relay 1 Off");
    case 13:
        return QStringLiteral("Relay 2 On");
    case 14:
        return QStringLiteral("Relay 2 Off");
    case 15:
        return QStringLiteral("Relay 1 Delay (s)");
    case 16:
        return QStringLiteral("Relay 2 Delay (s)");
    case 19:
        return QStringLiteral("Auto Zero Interval");
    case 20:
        return QStringLiteral("Relay 1 Display Alarm");
    case 21:
        return QStringLiteral("Relay 2 Display Alarm");
    default:
        // Numbers without a case, such as 17, still get a name: "Parameter 17".
        return QStringLiteral("Parameter %1").arg(param);
    }
}

QString sentValueText(const RefusedWrite &w, const Utils &utils, const ListEntryText &entry,
                      const QLocale &locale)
{
    const SettingsModel &m = w.values;
    const auto listed = [&](int param, int index) {
        // An empty std::function would throw when called, so it is tested first. Without a text,
        // index 3 is shown as "3".
        const QString text = entry ? entry(param, index) : QString();
        return text.isEmpty() ? QString::number(index) : text;
    };
    switch (w.row.param) {
    case 0:
        return pinText(m.PinNumber);
    case 1:
        return countsToText(m.FilterTenths, 1, locale);
    case 2:
        return listed(2, m.DisplayMode);
    case 3:
        return listed(3, m.UnitsIndex);
    case 4:
        // The decimals follow from the copied model, so the value is scaled by the settings held
        // with the write, not by the current ones.
        return countsToText(m.DpLoCounts, pressureDecimals(m, utils), locale);
    case 5:
        return countsToText(m.DpHiCounts, pressureDecimals(m, utils), locale);
    case 6:
        return listed(6, m.DisplayDecimals);
    case 7:
        // The display limits use the copied decimal point: 1234 counts with 2 decimals read 12.34.
        return countsToText(m.DispLoCounts, m.DisplayDecimals, locale);
    case 8:
        return countsToText(m.DispHiCounts, m.DisplayDecimals, locale);
    case 9:
        return listed(9, m.FaultLevel);
    case 10:
        return listed(10, m.CustUnitsIndex);
    case 11:
        // The four relay levels share relayDecimals(), so on and off levels are told to the same
        // precision.
        return countsToText(m.Relay1SetCounts, relayDecimals(m, utils), locale);
    case 12:
        return countsToText(m.Relay1ResetCounts, relayDecimals(m, utils), locale);
    case 13:
        return countsToText(m.Relay2SetCounts, relayDecimals(m, utils), locale);
    case 14:
        return countsToText(m.Relay2ResetCounts, relayDecimals(m, utils), locale);
    case 15:
        return shortestText(m.Relay1DelaySecs, locale);
    case 16:
        return shortestText(m.Relay2DelaySecs, locale);
    case 19:
        // The auto-zero interval and the display alarms are taken from the list selections stored
        // with the write, not from the model.
        return listed(19, w.lists.autoZero);
    case 20:
        return listed(20, w.lists.relay1Cond);
    case 21:
        return listed(21, w.lists.relay2Cond);
    default:
        // Matches the default name above: an unlisted parameter has no value text.
        return QString();
    }
}

QString refusedItem(const RefusedWrite &w, const Utils &utils, const ListEntryText &entry,
                    const QLocale &locale)
{
    return writtenSettingName(w.row.param) + QStringLiteral(" = ") +
           sentValueText(w, utils, entry, locale);
}

QString refusalMessage(const QStringList &items)
{
    // Tested first, as the prefix alone would make a non-empty message with nothing refused.
    if (items.isEmpty())
        return QString();
    return QStringLiteral("The instrument refused: ") + items.join(QStringLiteral("; "));
}
