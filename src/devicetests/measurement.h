#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The internal measurement ("!M") of the "Test a Device" tab, without
// widgets: the reply's four fields and their PASS / FAIL verdicts.
//
// The reply line is 34 characters and its CR: fields of six characters at
// characters 1, 8, 15 and 22 (temperature sensor bits, raw bits,
// temperature-compensated bits, linearised bits), each a signed decimal.
namespace Measurement {

inline constexpr int ReplyLength = 35; // with the CR
inline constexpr int FieldWidth = 6;
inline constexpr std::array<int, 4> FieldStart{0, 7, 14, 21}; // from 0

struct Limits
{
    int low;
    int high;
};
// A value inside its row's limits (bounds included) passes.
inline constexpr std::array<Limits, 4> RowLimits{
    {{2000, 5000}, {-1000, 1000}, {-100, 100}, {-100, 100}}};

inline const QColor PassColour{0, 128, 0};
inline const QColor FailColour{128, 0, 0};

enum class Verdict { Pass, Fail };

struct Row
{
    QString valueText; // three blanks and the six-character field
    Verdict verdict = Verdict::Fail;
};
using Rows = std::array<Row, 4>;

// The field i (0 to 3) of a reply; shorter when the reply is.
QString field(const QString &reply, int i);
// A value label's text read as a number: a whole decimal with an optional
// sign, blanks around it; nothing for any other text.
std::optional<int> valueOf(QStringView text);
// PASS when the text is a number inside row i's limits; a text that is no
// number is a fault of the reply and fails.
Verdict verdictFor(int row, QStringView valueText);

// What one round of the test shows: nothing when the last line received
// (buffer) is not exactly 35 characters long; otherwise the four rows from
// the kept "!M" reply.
std::optional<Rows> roundResult(const QString &buffer, const QString &measureReply);

inline QString verdictText(Verdict v)
{
    return v == Verdict::Pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}
inline QColor verdictColour(Verdict v)
{
    return v == Verdict::Pass ? PassColour : FailColour;
}

} // namespace Measurement
