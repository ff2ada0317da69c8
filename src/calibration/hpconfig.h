#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class Instrument;
class Transport;
struct Utils;

// The high-pressure range configuration without its window: the five
// ranges and their fixed commands, the unit ID entry rules and the run of
// eleven steps that writes them to an unconfigured high-pressure instrument.
namespace HighPressure {

inline const QString ConfigCaption = QStringLiteral("Config.H.P.Ranging");
inline const QString LinearityCaption = QStringLiteral("Correct Linearity");
// The warning after a run that did not finish (its two lines).
inline const QString ProblemText =
    QStringLiteral("There was a problem communicating to the 740 Series device. \n"
                   "Please Check transmitter and cabling, then try again");

// One range option: its caption and the two commands sent exactly as they
// stand (parameter 32: the range in mbar three times, then the full scale in
// psi, inH2O, mmHg and inHg to four significant digits; parameter 40: the
// range code and its decimals).
struct Range
{
    QString caption;
    QString param32;
    QString param40;
};
const std::array<Range, 5> &ranges();
// The option of a range as a command line names it ("1", "2", "6", "8",
// "9.999"); empty for any other text.
std::optional<int> optionOfRange(QStringView bar);

// The commands every range gets after the unit ID and the settings read:
// the breakpoint tables 43 and 53, then parameter 28.
const QStringList &tableCommands();

// A text as a hexadecimal number, one character per digit from the right
// (weights 1, 16, 256, ...); each character's digit is its LeadingNumber,
// so "0".."9" count 0..9 and any other character 0. Characters past the
// sixteenth from the right would overflow and are not counted (the entry
// holds at most eight).
std::uint64_t HexToNumber(QStringView text);

// The unit ID entry (eight decimal digits, kept by the instrument as a
// 32-bit hexadecimal number) as "!SE 17 <high 16 bits>" and
// "!SE 18 <low 16 bits>", plain decimal.
QString unitIdHighCommand(const QString &entry);
QString unitIdLowCommand(const QString &entry);

// Whether "OK" may be used: a range option has been clicked and the entry
// is a whole number (by ValLocal, either decimal separator) from 0 to
// 99999999 by its LeadingNumber, written in decimal digits only. The digits
// rule keeps out entries such as "1e3", "1.0" or " 12" that pass the number
// checks but would be read digit by digit as another unit ID.
bool entryAccepted(const Utils &utils, const QString &text, bool optClicked,
                   const QLocale &locale = QLocale());

// The steps of a successful run (the progress bar's maximum).
inline constexpr int StepCount = 11;

// What the run needs beyond the instrument link; each returns true when it
// succeeded.
struct RunHooks
{
    std::function<bool()> readSettings;     // the settings read of the first tab
    std::function<bool()> disableZeroLimit; // check "Disable Zero Limit Check"
    std::function<void()> stepDone;         // advance the progress bar
};

// Sends the option's range commands (parameter 32 first), the unit ID
// halves, reads the settings, sends the table commands, disables the
// zero-limit check and stores calibration and user settings, each only after
// the one before succeeded; the first failure ends the run at that step. A write the instrument
// refuses ("Error") stops the run as a failed exchange does. True when all eleven steps succeeded.
bool configure(Transport &transport, Instrument &instrument, int option, const QString &unitId,
               const RunHooks &hooks);

} // namespace HighPressure
