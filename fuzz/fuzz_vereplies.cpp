// The 32 "!VE" replies of "Read from Tx" on any bytes, as the read stores
// them and the tab shows them: the model's fields stay within their types,
// the unit decimals are hexadecimal digits, every shown number is a plain
// finite number, every list selection exists, and every write the tab can
// then send has the form "!SE nn v" with v a plain decimal that reads back
// as the field's value. A value the instrument sent in its own layout (a
// sign position and five digits) goes back unchanged when not edited.
//
// The input is the replies one after another, each ended by CR, in the
// read's order; missing ones are " 00000". The first byte picks the
// firmware's unit names and auto-zero unit.
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/utils.h"
#include "settings/settingsmodel.h"

#include "fuzzsupport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A number as the window shows it: digits, at most one point, a sign.
void checkShownNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    check(plain.match(text).hasMatch());
}

bool inLayout(const QString &reply)
{
    static const QRegularExpression layout(QStringLiteral("^[ -]\\d{5}\\r$"));
    return layout.match(reply).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = inputLatin1(data, size);
    const bool highPressure = size > 0 && (data[0] & 1);
    const QString issue = highPressure ? QStringLiteral("E740B05") : QStringLiteral("E740A03");
    QStringList replies = input.split(QLatin1Char('\r'));
    SettingsModel m;
    Utils u;
    std::array<QString, 64> replyOf{};
    for (size_t i = 0; i < ReadOrder.size(); ++i) {
        const int param = ReadOrder[i];
        const QString reply = static_cast<qsizetype>(i) < replies.size() - 1
                                  ? replies.at(static_cast<qsizetype>(i)) + QLatin1Char('\r')
                                  : QStringLiteral(" 00000\r");
        replyOf.at(static_cast<size_t>(param)) = reply;
        if (param == 22) {
            // The bit access: bit 0 clear is the option fitted.
            const std::optional<int> word = flagWordOfReply(reply);
            m.AutoZeroFitted = !(word && (*word & 1));
        } else {
            storeReadReply(m, u, param, reply);
        }
    }
    SplitHexDigits(replyDigits(m.Param40Reply), replyDigits(m.Param41Reply), u.UnitDecimals);

    // The model within its limits.
    for (int d : u.UnitDecimals)
        check(d >= 0 && d <= 15);
    const double az = LeadingNumber(m.AutoZeroSetting);
    check(az >= 0 && az <= 240);
    for (std::int32_t r : m.RangeCounts)
        check(r >= -std::numeric_limits<std::int32_t>::max());
    check(u.SqrtAvailable == ((u.OptionBits & 2) != 0));
    for (float f : {m.DpLoCounts, m.DpHiCounts, m.DispLoCounts, m.DispHiCounts, m.FilterTenths,
                    m.Relay1SetCounts, m.Relay1ResetCounts, m.Relay2SetCounts, m.Relay2ResetCounts,
                    m.Relay1DelaySecs, m.Relay2DelaySecs, m.Relay1AlarmValue, m.Relay2AlarmValue})
        check(std::isfinite(f));

    // What the fill shows (in the C locale, so the point is ".").
    const QLocale c = QLocale::c();
    const int unit = m.UnitsIndex;
    const QString fullScale = fullScaleText(m, u, unit, c);
    const QString suffix = unitSuffixOf(u, unit);
    check(fullScale.endsWith(suffix));
    checkShownNumber(fullScale.chopped(suffix.size()));
    for (const QString &shown :
         {countsToText(m.DpLoCounts, pressureDecimals(m, u), c),
          countsToText(m.DpHiCounts, pressureDecimals(m, u), c),
          countsToText(m.DispLoCounts, m.DisplayDecimals, c),
          countsToText(m.DispHiCounts, m.DisplayDecimals, c),
          shortestText(m.FilterTenths / 10.0f, c),
          countsToText(m.Relay1SetCounts, relayDecimals(m, u), c),
          countsToText(m.Relay2ResetCounts, relayDecimals(m, u), c),
          shortestText(m.Relay1DelaySecs, c), shortestText(m.Relay2DelaySecs, c)})
        checkShownNumber(shown);
    const QString pin = pinText(m.PinNumber);
    check(pin.size() >= 4 && LeadingNumber(pin) == m.PinNumber);

    // The list selections of the fill exist or are none.
    const QStringList azEntries = autoZeroEntries(autoZeroInMinutes(issue), c);
    check(azEntries.size() == 241);
    const int azIndex = listIndexFor(az, static_cast<int>(azEntries.size()));
    check(azIndex >= 0 && azIndex < azEntries.size());
    const int alarm1 = listIndexFor(m.Relay1AlarmValue, 3);
    const int alarm2 = listIndexFor(m.Relay2AlarmValue, 3);
    check(alarm1 >= -1 && alarm1 < 3 && alarm2 >= -1 && alarm2 < 3);

    // Every write the tab can send now: all marked, the lists as the fill
    // left them (a display alarm is only ever written after the user chose
    // an entry, so an empty list counts as its first entry).
    for (int p = 0; p < SettingsModel::MarkSlots; ++p)
        m.setMark(p);
    m.AutoZeroFitted = true;
    const WriteListIndexes lists{azIndex, std::max(alarm1, 0), std::max(alarm2, 0)};
    static const QRegularExpression form(QStringLiteral("^!SE (\\d\\d) (-?\\d+(\\.\\d+)?)$"));
    for (const WriteRow &row : WriteOrder) {
        check(writeRowDue(m, row));
        const QString command = writeCommand(m, row, lists);
        const QRegularExpressionMatch match = form.match(command);
        check(match.hasMatch());
        check(match.captured(1).toInt() == row.param);
        bool ok = false;
        const double sent = match.captured(2).toDouble(&ok);
        check(ok && std::isfinite(sent));
        double field = 0;
        bool single = false;
        switch (row.param) {
        case 19:
            field = lists.autoZero;
            break;
        case 20:
            field = lists.relay1Cond;
            break;
        case 21:
            field = lists.relay2Cond;
            break;
        case 0:
            field = m.PinNumber;
            break;
        case 2:
            field = m.DisplayMode;
            break;
        case 3:
            field = m.UnitsIndex;
            break;
        case 6:
            field = m.DisplayDecimals;
            break;
        case 9:
            field = m.FaultLevel;
            break;
        case 10:
            field = m.CustUnitsIndex;
            break;
        case 1:
            field = m.FilterTenths;
            single = true;
            break;
        case 4:
            field = m.DpLoCounts;
            single = true;
            break;
        case 5:
            field = m.DpHiCounts;
            single = true;
            break;
        case 7:
            field = m.DispLoCounts;
            single = true;
            break;
        case 8:
            field = m.DispHiCounts;
            single = true;
            break;
        case 11:
            field = m.Relay1SetCounts;
            single = true;
            break;
        case 12:
            field = m.Relay1ResetCounts;
            single = true;
            break;
        case 13:
            field = m.Relay2SetCounts;
            single = true;
            break;
        case 14:
            field = m.Relay2ResetCounts;
            single = true;
            break;
        case 15:
            field = m.Relay1DelaySecs;
            single = true;
            break;
        case 16:
            field = m.Relay2DelaySecs;
            single = true;
            break;
        default:
            check(false);
        }
        if (single)
            check(static_cast<float>(sent) == static_cast<float>(field));
        else
            check(sent == field);
        // A value in the instrument's layout goes back as it came.
        const QString &reply = replyOf.at(static_cast<size_t>(row.param));
        if (single && inLayout(reply))
            check(sent == LeadingNumber(reply));
    }
    return 0;
}
