#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the change log knows of the instrument's commands: which of them
// change an instrument, and what an "!SE" writes. Plain functions over the
// command text as it went on the wire (without its CR).
namespace ChangeRules {

// The commands that change an instrument: "!SE", "!SU", "!SC", "!Z", and the
// test commands "!T" and "!R" with another level than the idle one ("!T0",
// "!R255").
bool isChange(const QString &command);

// The parameter an "!SE" command starts at and the values it carries, one
// per consecutive parameter ("!SE 40 8211 529" writes 40 and 41; "!SE 0026
// 120" and "!SE 0026-120" write 26). Empty for any other command.
struct Write
{
    int first = 0;
    QList<QString> values;
};
std::optional<Write> parseWrite(const QString &command);

// The parameter of a "!VE n" command; empty for any other command.
std::optional<int> parseView(const QString &command);

// The instrument's value in a reply to "!VE n" (the reply's leading number
// as text, "-250" for "-00250"); empty when the reply holds no number.
std::optional<QString> valueOfReply(const QString &reply);

// The calibration block: parameters whose change makes a calibration record.
inline constexpr int FirstCalibration = 26;
inline constexpr int LastCalibration = 62;
inline bool isCalibrationParameter(int n)
{
    return n >= FirstCalibration && n <= LastCalibration;
}

} // namespace ChangeRules
