/*
 * Keeps the constant tables of parameters and commands, answers lookups in them, and builds the
 * texts of commands from numbers and values. The builders rest on each other: numberText writes
 * the parameter number, setPrefix puts the fixed text before it, and the setCommand variants add
 * the separator and the value. Nothing is sent here and no state changes, so the functions can be
 * called in any order.
 */
#include "commands.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Commands {

namespace {

// Each form is one bit, so a set of forms is their OR: P2 is 1 | 2 = 3 and P24 is 3 | 4 = 7. Test
// a form with &, not with ==.
constexpr NumberForms P = int(NumberForm::Plain);
constexpr NumberForms P2 = P | int(NumberForm::TwoDigit);
constexpr NumberForms P24 = P2 | int(NumberForm::FourDigit);

constexpr Block U = Block::User;
constexpr Block C = Block::Calibration;

// Every parameter reads as plain number from the data file; the settings
// read and write, the output set-up and the high-pressure configuration add
// the two- and four-digit forms.
const std::array<ParameterInfo, ParameterCount> kParameters{{
    {0, "PIN", U, false, P2},
    {1, "filter time constant (tenths of a second)", U, false, P24},
    {2, "display mode", U, false, P2},
    {3, "pressure unit", U, false, P24},
    {4, "differential-pressure range, low end", U, false, P24},
    {5, "differential-pressure range, high end", U, false, P24},
    {6, "display decimal places", U, false, P2},
    {7, "display range, low end", U, false, P2},
    {8, "display range, high end", U, false, P2},
    {9, "fault output level", U, false, P2},
    {10, "custom display units", U, false, P2},
    {11, "relay 1 on level", U, false, P2},
    {12, "relay 1 off level", U, false, P2},
    {13, "relay 2 on level", U, false, P2},
    {14, "relay 2 off level", U, false, P2},
    {15, "relay 1 delay (s)", U, false, P2},
    {16, "relay 2 delay (s)", U, false, P2},
    {17, "unit identity, high 16 bits", U, false, P2},
    {18, "unit identity, low 16 bits", U, false, P2},
    {19, "auto-zero interval", U, false, P2},
    {20, "relay 1 display alarm", U, false, P2},
    {21, "relay 2 display alarm", U, false, P2},
    {22, "option flags", U, false, P},
    {23, "user block, not interpreted", U, false, P},
    {24, "user block, not interpreted", U, false, P},
    {25, "user block checksum", U, true, P},
    {26, "output zero-end DAC count", C, false, P24},
    {27, "output full-scale DAC count", C, false, P24},
    {28, "calibration block, not interpreted", C, false, P2},
    {29, "calibration block, not interpreted", C, false, P},
    {30, "output gain (percent x 100)", C, false, P2},
    {31, "calibration block, not interpreted", C, false, P},
    {32, "full scale in unit 0", C, false, P24},
    {33, "full scale in unit 1", C, false, P2},
    {34, "full scale in unit 2", C, false, P2},
    {35, "full scale in unit 3", C, false, P2},
    {36, "full scale in unit 4", C, false, P2},
    {37, "full scale in unit 5", C, false, P2},
    {38, "full scale in unit 6", C, false, P2},
    {39, "full scale in unit 7", C, false, P2},
    {40, "decimal places of units 0 to 3", C, false, P2},
    {41, "decimal places of units 4 to 7", C, false, P2},
    {42, "option word", C, false, P2},
    {43, "positive breakpoint 1, correction bits", C, false, P2},
    {44, "positive breakpoint 2, correction bits", C, false, P},
    {45, "positive breakpoint 3, correction bits", C, false, P},
    {46, "positive breakpoint 4, correction bits", C, false, P},
    {47, "positive breakpoint 5, correction bits", C, false, P},
    {48, "positive breakpoint 1, applied bits", C, false, P},
    {49, "positive breakpoint 2, applied bits", C, false, P},
    {50, "positive breakpoint 3, applied bits", C, false, P},
    {51, "positive breakpoint 4, applied bits", C, false, P},
    {52, "positive breakpoint 5, applied bits", C, false, P},
    {53, "negative breakpoint 1, correction bits", C, false, P2},
    {54, "negative breakpoint 2, correction bits", C, false, P},
    {55, "negative breakpoint 3, correction bits", C, false, P},
    {56, "negative breakpoint 4, correction bits", C, false, P},
    {57, "negative breakpoint 5, correction bits", C, false, P},
    {58, "negative breakpoint 1, applied bits", C, false, P},
    {59, "negative breakpoint 2, applied bits", C, false, P},
    {60, "negative breakpoint 3, applied bits", C, false, P},
    {61, "negative breakpoint 4, applied bits", C, false, P},
    {62, "negative breakpoint 5, applied bits", C, false, P},
    {63, "calibration block checksum", C, true, P},
}};

// commandFor walks this table from the top, so a new text that begins with another entry's text
// would have to stand before it.
const std::array<CommandInfo, 11> kCommands{{
    {View, "parameter number", Reply::ValueLine, "view a parameter"},
    {Set, "parameter number, one or more values", Reply::Unexamined, "set consecutive parameters"},
    {StoreUser, "", Reply::Unexamined, "store the user settings"},
    {StoreCalibration, "", Reply::Unexamined, "store the calibration"},
    {Identify, "", Reply::FirmwareIssue, "identify"},
    {UnitIdentity, "", Reply::UnitIdentity, "read the unit identity"},
    {LiveReading, "", Reply::DisplayText, "live reading"},
    {Measurement, "", Reply::MeasurementLine, "internal measurement"},
    {TestLevel, "one digit 0..3", Reply::Unexamined, "force the output to a test level"},
    {RelayMask, "mask 0..255", Reply::Unexamined, "test override of relays and valve"},
    {Zero, "", Reply::None, "zero at the pressure now applied"},
}};

QString number(long long v)
{
    return QString::number(v);
}

} // namespace

const std::array<CommandInfo, 11> &commandSet()
{
    return kCommands;
}

// Matches by prefix, so a complete line finds its entry: "!SE 04 -250" gives the entry of Set. The
// texts of View and Set include their blank, so a bare "!SE" matches nothing. The pointer leads
// into the constant table and is not the caller's to delete.
const CommandInfo *commandFor(const QString &line)
{
    // "!SE" and "!SU"/"!SC" share no prefix, so the first match is the one.
    for (const CommandInfo &c : kCommands)
        if (line.startsWith(QLatin1String(c.text)))
            return &c;
    return nullptr;
}

// The limits come from the two BlockInfo constants, whose ranges 0 to 25 and 26 to 63 meet without
// a gap; moving a boundary means changing both.
std::optional<Block> blockOf(int n)
{
    if (n >= UserBlock.first && n <= UserBlock.checksum)
        return Block::User;
    if (n >= CalibrationBlock.first && n <= CalibrationBlock.checksum)
        return Block::Calibration;
    return std::nullopt;
}

const BlockInfo &blockInfo(Block block)
{
    return block == Block::User ? UserBlock : CalibrationBlock;
}

QString storeCommandFor(int n)
{
    const std::optional<Block> b = blockOf(n);
    // The block is looked up only when there is one. Parameter 30 lies in 26 to 63 and gives
    // "!SC"; parameter 64 gives an empty text.
    return b ? QLatin1String(blockInfo(*b).store) : QString();
}

const std::array<ParameterInfo, ParameterCount> &parameterMap()
{
    return kParameters;
}

const ParameterInfo &parameter(int n)
{
    // The lookup is by position, so the rows must stay in the order of their numbers. at() checks
    // the index: 64 throws std::out_of_range, and so does -1, which becomes a huge unsigned value
    // in the cast.
    return kParameters.at(static_cast<std::size_t>(n));
}

// The width is a minimum and never cuts digits: 120 in the two-digit form stays "120". A minus
// sign counts towards the width, so -5 in the four-digit form is "-005". A value that is an OR of
// several forms ends up as plain.
QString numberText(int n, NumberForm form)
{
    switch (form) {
    case NumberForm::TwoDigit:
        return QString::asprintf("%02d", n);
    case NumberForm::FourDigit:
        return QString::asprintf("%04d", n);
    case NumberForm::Plain:
        break;
    }
    return number(n);
}

QString plainNumber(long long value)
{
    return number(value);
}

QString plainNumber(double value)
{
    // Whole values go through the integer path, which also turns -0.0 into "0". The limit lies
    // just below 2^53 (about 9.007e15), up to which a double holds whole numbers exactly, and far
    // inside the range of long long, so the cast cannot overflow.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return number(static_cast<long long>(value));
    // The shortest digits that read back as the value, never in exponent
    // form (1e+38 and 1e-07 are no plain numbers); the longest, the
    // smallest subnormal, has some 330 characters.
    if (!std::isfinite(value))
        return QString();
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString();
    // to_chars writes no terminating null, so the length has to come from res.ptr. It also ignores
    // the locale, which keeps the decimal separator a "." on every system.
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString leadingBlankNumber(long long value)
{
    return value < 0 ? number(value) : QLatin1Char(' ') + number(value);
}

QString viewCommand(int n, NumberForm form)
{
    return QLatin1String(View) + numberText(n, form);
}

QString setPrefix(int n, NumberForm form)
{
    return QLatin1String(Set) + numberText(n, form);
}

QString setCommand(int n, NumberForm form, long long value)
{
    return setPrefix(n, form) + QLatin1Char(' ') + number(value);
}

QString setCommand(int n, NumberForm form, const QList<long long> &values)
{
    QString out = setPrefix(n, form);
    // Each value brings its own blank, so no separator is left at the end. An empty list gives the
    // bare prefix, such as "!SE 40".
    for (long long v : values)
        out += QLatin1Char(' ') + number(v);
    return out;
}

// The value text is neither trimmed nor checked: a text " 7" puts two blanks after the parameter
// number, and an empty one leaves the line ending in a blank.
QString setCommandText(int n, NumberForm form, const QString &valueText)
{
    return setPrefix(n, form) + QLatin1Char(' ') + valueText;
}

// The sign position serves as the separator, so exactly one character stands between the parameter
// number and the first digit, whether the value is negative or not.
QString setCommandLeadingBlank(int n, NumberForm form, long long value)
{
    return setPrefix(n, form) + leadingBlankNumber(value);
}

// The fixed text has no blank at its end, so the digit follows directly: level 2 gives "!T2". The
// range 0 to 3 is not checked here and is up to the caller.
QString testLevelCommand(int level)
{
    return QLatin1String(TestLevel) + number(level);
}

QString relayMaskCommand(int mask)
{
    return QLatin1String(RelayMask) + number(mask);
}

} // namespace Commands
