#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class Instrument;
class Prompts;
class Transport;
struct Utils;

// The hand trim of the instrument's gain (parameter 30, percent x 100) and
// of the output's minimum and maximum DAC counts (parameters 26 and 27), free
// of widgets: the limits and messages of the three boxes, how a value is
// shown, typed and stepped, and the read and write sequences.
namespace GainLevels {

enum class Field { Gain, OpMin, OpMax };

// A box's limits in the units the user sees (percent for the gain, counts
// for the output levels), the scale from those units to the stored value,
// and the message for a value outside them. The maximum's message names 4090
// although 4094 is accepted, as the instrument's tools always have.
struct Rule
{
    int minimum;
    int maximum;
    int scale;
    const char *message;
};
const Rule &ruleOf(Field field);

// The stored values, as the instrument holds them.
struct Values
{
    int GainValue = 10000; // 100.00 %
    int OutputMinValue = 0;
    int OutputMaxValue = 4000;

    int &of(Field field);
    int of(Field field) const;
};

// The stored value as its box shows it: the gain / 100, the counts as they
// are, in single precision and the locale's number format (10000 shows 100,
// 9950 shows 99.5).
QString shownText(Field field, int stored, const QLocale &locale = QLocale());

// A typed entry ("." and "," both taken as the decimal separator) checked
// against the box's limits, both included; the stored value it gives
// (rounded half to even: a typed count of 12.5 is 12, a gain of 99.555 is
// 9956). Empty for a value outside the limits or a text that is no number.
std::optional<int> typedValue(const Utils &utils, Field field, const QString &text,
                              const QLocale &locale = QLocale());

// One arrow click: the stored value moved by delta when it stays within the
// limits (in stored units, both included); empty otherwise.
std::optional<int> steppedValue(Field field, int stored, int delta);

// The write of one stored value: "!SE 26 562", "!SE 30 9950".
QString writeCommand(Field field, int stored);
// The read of one value: "!VE 30".
QString readCommand(Field field);

// The order of the read and of the write.
inline constexpr Field ReadOrder[] = {Field::Gain, Field::OpMin, Field::OpMax};
inline constexpr Field WriteOrder[] = {Field::OpMin, Field::OpMax, Field::Gain};

// Told when the instrument answers a command with "Error".
QString refusedText(const QString &command);

// Whether a command, as it went on the wire, changes the instrument's
// calibration block: its store "!SC", or an "!SE" whose values reach into
// parameters 26 to 62, in any of its forms ("!SE 0026 571", "!SE 30  9960 ",
// "!SE 43 5000 10000 ..."; "!SE 25 1 2" writes 25 and 26).
bool changesCalibration(const QString &command);

// The exchanges of the "Calibration" tab. All traffic goes through the
// transport, every message through the prompts.
class Exchange
{
public:
    Exchange(Transport &transport, Instrument &instrument, Prompts &prompts);

    // Reads 30, 26 and 27 into values, calling stepDone after each value
    // taken. The first failure skips the rest and leaves the values not yet
    // read as they were; a reply without a number counts as a failure (it is
    // told: it would otherwise read as 0). True when all three were read.
    bool read(Values &values, const std::function<void()> &stepDone);
    // Writes 26, 27 and 30, calling stepDone after each one the instrument
    // accepted; the first failed or refused write skips the rest. Then
    // "!SC" in every case and 0.7 s. A refusal is told. True when every
    // write and the store were accepted.
    bool write(const Values &values, const std::function<void()> &stepDone);
    // The output test level: identifies the instrument first, and on one
    // with the test functions sends "!T" + level (0 back to normal, 1
    // minimum, 2 mid, 3 maximum). True when the level is in force.
    bool outputTest(int level);

private:
    // After an exchange that went: whether the instrument refused it, told.
    bool refused(const QString &command);

    Transport &m_transport;
    Instrument &m_instrument;
    Prompts &m_prompts;
};

} // namespace GainLevels
