#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The vocabulary of the instrument link: every command the program sends,
// every numbered parameter with its meaning and block, and the builders of
// command texts. Command texts are built here and nowhere else, so the wire
// format of each command lives in one place.
//
// A parameter number is written in one of three forms, all understood by
// the instrument: plain ("!VE 22", "!VE 5"), two digits ("!VE 04") and four
// digits ("!VE 0001", "!SE 0026"). A value follows the command's own blank
// in plain decimal ("!SE 04 -250"), or, where the command text ends without
// a blank, with a leading blank in place of a plus sign ("!SE 0026" + " 120",
// "!SE 0026" + "-120").
namespace Commands {

// The fixed command texts.
inline constexpr char View[] = "!VE ";            // + number: value line
inline constexpr char Set[] = "!SE ";             // + number + " " + values
inline constexpr char StoreUser[] = "!SU";        // store the user settings
inline constexpr char StoreCalibration[] = "!SC"; // store the calibration
inline constexpr char Identify[] = "!I";          // firmware issue line
inline constexpr char UnitIdentity[] = "!U";      // 8 characters, "OK" or "Error"
inline constexpr char LiveReading[] = "!L";       // the reading as display text
inline constexpr char Measurement[] = "!M";       // four 6-character fields
inline constexpr char TestLevel[] = "!T";         // + digit 0..3
inline constexpr char RelayMask[] = "!R";         // + mask 0..255
inline constexpr char Zero[] = "!Z";              // no reply line

// The replies the program expects, which also tells how a command is sent:
// a command with a reply line through SendNRecieve, one without through
// SendCommandOnly.
enum class Reply {
    ValueLine,       // sign position and five digits, then CR
    Unexamined,      // one line the program reads and does not look at
    FirmwareIssue,   // e.g. "E740A03"
    UnitIdentity,    // 8 characters, or "OK" / "Error"
    DisplayText,     // the live reading
    MeasurementLine, // 34 characters: four signed fields at 1, 8, 15, 22
    None,            // echo only
};

struct CommandInfo
{
    const char *text;      // the fixed text
    const char *arguments; // what follows it
    Reply reply;
    const char *effect;
};

// The whole command set, in the order above.
const std::array<CommandInfo, 11> &commandSet();
// The entry whose fixed text begins the given command line, or nullptr.
const CommandInfo *commandFor(const QString &line);

// The two parameter blocks, each closed by its checksum parameter and
// stored with its own command.
enum class Block { User, Calibration };
struct BlockInfo
{
    Block block;
    int first;    // first parameter
    int last;     // last parameter before the checksum
    int checksum; // the checksum parameter
    const char *store;
};
inline constexpr BlockInfo UserBlock{Block::User, 0, 24, 25, StoreUser};
inline constexpr BlockInfo CalibrationBlock{Block::Calibration, 26, 62, 63, StoreCalibration};
inline constexpr int ParameterCount = 64;

// The block parameter n belongs to (its checksum included); empty outside
// 0..63.
std::optional<Block> blockOf(int n);
const BlockInfo &blockInfo(Block block);
// "!SU" or "!SC", whichever stores parameter n; empty outside 0..63.
QString storeCommandFor(int n);

// The forms in which a parameter number is written.
enum class NumberForm { Plain = 1, TwoDigit = 2, FourDigit = 4 };
using NumberForms = int; // OR of NumberForm values

struct ParameterInfo
{
    int number;
    const char *meaning;
    Block block;
    bool isChecksum;
    NumberForms formsUsed; // the forms the program's callers send it in
};

// Parameters 0 to 63, indexed by number.
const std::array<ParameterInfo, ParameterCount> &parameterMap();
// Parameter n; n must be 0..63.
const ParameterInfo &parameter(int n);

// n in the given form: "22", "04", "0001". A negative n keeps its sign
// before the digits.
QString numberText(int n, NumberForm form);

// Plain decimal with a minus sign when negative ("-250", "120").
QString plainNumber(long long value);
// A number that may have a fraction (a LeadingNumber result written back):
// whole numbers as plainNumber, others in their shortest decimal form with
// "." ("12.5"), never with an exponent, also when very large or small;
// empty for infinity and NaN.
QString plainNumber(double value);
// The leading-blank form: " 120" for a non-negative value, "-120" otherwise.
QString leadingBlankNumber(long long value);

// "!VE " + n in the given form.
QString viewCommand(int n, NumberForm form);
// "!SE " + n in the given form, without the blank that normally follows
// (for the leading-blank form and the gain tweak's own spacing).
QString setPrefix(int n, NumberForm form);
// "!SE " + n + " " + value: "!SE 04 -250".
QString setCommand(int n, NumberForm form, long long value);
// "!SE " + n + " " + the values separated by single blanks, for k
// consecutive parameters: "!SE 40 8211 529".
QString setCommand(int n, NumberForm form, const QList<long long> &values);
// "!SE " + n + " " + a value text as it stands (a data file's value text,
// a box's text as typed).
QString setCommandText(int n, NumberForm form, const QString &valueText);
// "!SE " + n + the leading-blank value: "!SE 0026 120", "!SE 0026-120".
QString setCommandLeadingBlank(int n, NumberForm form, long long value);

// "!T" + level digit (0 normal output, 1 minimum, 2 mid, 3 maximum).
QString testLevelCommand(int level);
// "!R" + mask in decimal, no blank.
QString relayMaskCommand(int mask);

} // namespace Commands
