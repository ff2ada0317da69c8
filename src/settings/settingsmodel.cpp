/*
 * Converts between the instrument's numbered parameters and the fields of the settings model.
 * Replies enter through storeReadReply, which limits each number to its field; edits set marks;
 * and the rows of WriteOrder, tested by writeRowDue, turned into text by writeCommand and ended by
 * clearWriteRow, carry the changes back. Small helpers derive the decimals, suffixes and list
 * positions that the window and the editor share.
 */
#include "settingsmodel.h"

#include "link/commands.h"
#include "link/numbers.h"
#include "link/utils.h"

#include <cmath>
#include <limits>

// Parameter 19 is left out on purpose: whether it is written depends on AutoZeroFitted, not on a
// mark.
bool SettingsModel::isWritable(int param)
{
    return (param >= 0 && param <= 16) || param == 20 || param == 21;
}

bool SettingsModel::marked(int param) const
{
    // The check comes first, so a number outside the writable set never reaches the array.
    return isWritable(param) && m_marks[static_cast<size_t>(param)];
}

void SettingsModel::setMark(int param)
{
    if (isWritable(param))
        m_marks[static_cast<size_t>(param)] = true;
}

void SettingsModel::clearMark(int param)
{
    // Tests the array bounds rather than isWritable, so any existing slot can be cleared.
    if (param >= 0 && param < MarkSlots)
        m_marks[static_cast<size_t>(param)] = false;
}

void SettingsModel::clearMarks(int first, int last)
{
    // Both ends are included, and a range reaching beyond the slots is cut to fit.
    for (int p = std::max(first, 0); p <= last && p < MarkSlots; ++p)
        m_marks[static_cast<size_t>(p)] = false;
}

void SettingsModel::addPendingWrites(int n)
{
    // The count lives in one byte. An addition that would pass 255 is dropped whole: 254 plus 1
    // gives 255, but 254 plus 2 stays at 254.
    if (n <= 0 || PendingWrites + n > 255)
        return;
    PendingWrites = static_cast<std::uint8_t>(PendingWrites + n);
}

std::int32_t SettingsModel::rangeCountsOf(int u) const
{
    // The unit index can come from a reply and be as high as 255, so an unknown unit gives a full
    // scale of 0 instead of reading outside the table.
    return u >= 0 && u < 8 ? RangeCounts[static_cast<size_t>(u)] : 0;
}

int unitDecimalsOf(const Utils &utils, int u)
{
    return u >= 0 && u < 8 ? utils.UnitDecimals[static_cast<size_t>(u)] : 0;
}

QString unitSuffixOf(const Utils &utils, int u)
{
    return u >= 0 && u < 8 ? utils.UnitSuffix[static_cast<size_t>(u)] : QString();
}

namespace {

// One half of SplitHexDigits: four table entries from one number.
void splitHalf(const QString &text, std::array<int, 8> &table, int offset)
{
    // The number arrives in decimal and its hexadecimal digits are the entries, lowest digit
    // first: 291 is hex 123 and gives 3, 2, 1, 0. A negative number, or one above 65535, leaves
    // this half of the table as it was.
    const int number = countFromNumber(LeadingNumber(text));
    QString hex = QString::number(static_cast<unsigned int>(number), 16);
    if (number < 0 || hex.size() > 4)
        return;
    for (int i = 0; i < 4; ++i) {
        const int pos = static_cast<int>(hex.size()) - 1 - i;
        table[static_cast<size_t>(offset + i)] =
            pos >= 0 ? QString(hex.at(pos)).toInt(nullptr, 16) : 0;
    }
}

} // namespace

// The first text fills units 0..3, the second 4..7. Each half stands alone, so one being refused
// does not stop the other.
void SplitHexDigits(const QString &first, const QString &second, std::array<int, 8> &UnitDecimals)
{
    splitHalf(first, UnitDecimals, 0);
    splitHalf(second, UnitDecimals, 4);
}

QString replyDigits(const QString &reply)
{
    // Skips the first character and takes up to five; a shorter reply just gives fewer.
    return reply.mid(1, 5);
}

std::uint8_t toByteField(double value)
{
    const int n = countFromNumber(value);
    // Limited rather than wrapped: 300 becomes 255, where a plain cast would give 44.
    return static_cast<std::uint8_t>(std::clamp(n, 0, 255));
}

std::int16_t toInt16Field(double value)
{
    const int n = countFromNumber(value);
    return static_cast<std::int16_t>(std::clamp(n, -32768, 32767));
}

float toSingleField(double value)
{
    // NaN has to be caught before the clamp, which would pass it through. The clamp is needed
    // because converting a double beyond the float range is undefined.
    if (std::isnan(value))
        return 0.0f;
    constexpr double most = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -most, most));
}

void storeReadReply(SettingsModel &m, Utils &utils, int param, const QString &reply)
{
    // Every reply is parsed once here, though parameters 40 and 41 keep their text instead. A
    // parameter without a case is ignored.
    const double v = LeadingNumber(reply);
    switch (param) {
    case 19: {
        // Out of 0..240 counts as off.
        m.AutoZeroSetting = (v < 0 || v > 240) ? QStringLiteral("0") : Commands::plainNumber(v);
        break;
    }
    // Parameters 32..39 are the full scales of units 0..7, so 34 belongs to unit 2.
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        // Kept within +/- the largest count, so that the negated full scale
        // (the lower spinner limit) is a count too.
        m.RangeCounts[static_cast<size_t>(param - 32)] =
            std::max(countFromNumber(v), -std::numeric_limits<std::int32_t>::max());
        break;
    case 40:
        m.Param40Reply = reply;
        break;
    case 41:
        m.Param41Reply = reply;
        break;
    case 42:
        // The square root flag is derived from the bits at once, with the same test as in
        // DisplayCombo_Click.
        utils.OptionBits = toInt16Field(v);
        utils.SqrtAvailable = (utils.OptionBits & 2) != 0;
        break;
    case 4:
        m.DpLoCounts = toSingleField(v);
        break;
    case 5:
        m.DpHiCounts = toSingleField(v);
        break;
    case 7:
        m.DispLoCounts = toSingleField(v);
        break;
    case 8:
        m.DispHiCounts = toSingleField(v);
        break;
    case 0:
        m.PinNumber = toInt16Field(v);
        break;
    case 1:
        m.FilterTenths = toSingleField(v);
        break;
    case 2:
        m.DisplayMode = toByteField(v);
        break;
    case 3:
        m.UnitsIndex = toByteField(v);
        break;
    case 10:
        m.CustUnitsIndex = toByteField(v);
        break;
    case 6:
        m.DisplayDecimals = toByteField(v);
        break;
    case 9:
        m.FaultLevel = toByteField(v);
        break;
    case 11:
        m.Relay1SetCounts = toSingleField(v);
        break;
    case 12:
        m.Relay1ResetCounts = toSingleField(v);
        break;
    case 13:
        m.Relay2SetCounts = toSingleField(v);
        break;
    case 14:
        m.Relay2ResetCounts = toSingleField(v);
        break;
    case 15:
        m.Relay1DelaySecs = toSingleField(v);
        break;
    case 16:
        m.Relay2DelaySecs = toSingleField(v);
        break;
    case 20:
        m.Relay1AlarmValue = toSingleField(v);
        break;
    case 21:
        m.Relay2AlarmValue = toSingleField(v);
        break;
    default:
        break;
    }
}

QString pinText(int pin)
{
    // The sign is added apart from the padding, so there are always at least four digits: 7 gives
    // "0007" and -5 gives "-0005".
    const QString digits = QStringLiteral("%1").arg(std::abs(pin), 4, 10, QLatin1Char('0'));
    return pin < 0 ? QLatin1Char('-') + digits : digits;
}

QStringList autoZeroEntries(bool minutes, const QLocale &locale)
{
    // The list index is the interval itself, with "OFF" at 0, which is why writeCommand can send
    // the index. Entry 25 reads 25 in minutes and 2.5 otherwise, with the locale's separator.
    QStringList entries{QStringLiteral("OFF")};
    for (int i = 1; i <= 240; ++i)
        entries << (minutes ? QString::number(i) : locale.toString(i / 10.0, 'f', 1));
    return entries;
}

bool autoZeroInMinutes(const QString &firmwareIssue)
{
    return firmwareIssue.startsWith(QLatin1String("E740A03"));
}

bool isHighPressureFirmware(const QString &firmwareIssue)
{
    return firmwareIssue.startsWith(QLatin1String("E740B"));
}

bool highPressureRangesConfigured(const QString &param40Reply)
{
    const double v = LeadingNumber(param40Reply);
    return v == 4115 || v == 8211;
}

int listIndexFor(double value, int count)
{
    // Infinity and NaN are turned away before rounding, and the cast happens only once the value
    // is known to fit. For a list of three, 2.5 rounds to 2 and is accepted, while 3 gives -1, no
    // selection.
    if (!std::isfinite(value))
        return -1;
    const double r = roundHalfEven(value);
    return (r >= 0 && r < count) ? static_cast<int>(r) : -1;
}

QString fullScaleText(const SettingsModel &model, const Utils &utils, int u, const QLocale &locale)
{
    return countsToText(model.rangeCountsOf(u), unitDecimalsOf(utils, u), locale) +
           unitSuffixOf(utils, u);
}

int pressureDecimals(const SettingsModel &model, const Utils &utils)
{
    return unitDecimalsOf(utils, model.UnitsIndex);
}

bool relaysInDisplayUnits(const SettingsModel &model)
{
    return model.DisplayMode != 0;
}

int relayDecimals(const SettingsModel &model, const Utils &utils)
{
    // With display decimals of 2 and a pressure unit of 1, the levels use 1 in mode 0 and 2 in the
    // other modes.
    return relaysInDisplayUnits(model) ? model.DisplayDecimals : pressureDecimals(model, utils);
}

// Holds the nineteen parameters that can be marked, plus 19. Display mode and units stand before
// the range ends, and those before the relay levels; a newly writable parameter needs a row here
// to get a turn.
const std::array<WriteRow, 20> WriteOrder{{
    {19}, {2}, {3},  {10}, {6},  {4},  {5},  {7},  {8},  {0},
    {1},  {9}, {11}, {12}, {13}, {14}, {15}, {16}, {20}, {21},
}};

bool writeRowDue(const SettingsModel &model, const WriteRow &row)
{
    return row.param == 19 ? model.AutoZeroFitted : model.marked(row.param);
}

QString writeCommand(const SettingsModel &m, const WriteRow &row, const WriteListIndexes &lists)
{
    auto whole = [](long long v) { return Commands::plainNumber(v); };
    // The C locale gives a decimal point whatever language the window uses.
    auto single = [](float v) { return shortestText(v, QLocale::c()); };
    QString value;
    switch (row.param) {
    case 19:
        // This value and those of 20 and 21 come from the list positions passed in, not from the
        // model.
        value = whole(lists.autoZero);
        break;
    case 2:
        value = whole(m.DisplayMode);
        break;
    case 3:
        value = whole(m.UnitsIndex);
        break;
    case 10:
        value = whole(m.CustUnitsIndex);
        break;
    case 6:
        value = whole(m.DisplayDecimals);
        break;
    case 4:
        value = single(m.DpLoCounts);
        break;
    case 5:
        value = single(m.DpHiCounts);
        break;
    case 7:
        value = single(m.DispLoCounts);
        break;
    case 8:
        value = single(m.DispHiCounts);
        break;
    case 0:
        value = whole(m.PinNumber);
        break;
    case 1:
        value = single(m.FilterTenths);
        break;
    case 9:
        value = whole(m.FaultLevel);
        break;
    case 11:
        value = single(m.Relay1SetCounts);
        break;
    case 12:
        value = single(m.Relay1ResetCounts);
        break;
    case 13:
        value = single(m.Relay2SetCounts);
        break;
    case 14:
        value = single(m.Relay2ResetCounts);
        break;
    case 15:
        value = single(m.Relay1DelaySecs);
        break;
    case 16:
        value = single(m.Relay2DelaySecs);
        break;
    case 20:
        value = whole(lists.relay1Cond);
        break;
    case 21:
        value = whole(lists.relay2Cond);
        break;
    default:
        break;
    }
    return Commands::setCommandText(row.param, Commands::NumberForm::TwoDigit, value);
}

void clearWriteRow(SettingsModel &model, const WriteRow &row)
{
    // Row 19 has no mark, so its flag is cleared instead; writeRowDue then reports it as no longer
    // due.
    if (row.param == 19)
        model.AutoZeroFitted = false;
    else
        model.clearMark(row.param);
}

int progressStep(int pendingWrites)
{
    // A count of zero is treated as one, which avoids dividing by zero. Four writes give steps of
    // 34, one write 139, and eight give 16.5, rounded to the even 16.
    const int writes = pendingWrites <= 0 ? 1 : pendingWrites;
    return static_cast<int>(roundHalfEven(140.0 / writes - 1.0));
}
