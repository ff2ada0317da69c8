/*
 * Cuts a reply into fixed-width fields and judges each against the limits of its row.
 * roundResult() takes four fields through field() and verdictFor(), which parses them with
 * valueOf(); text that is no whole number counts as a fail.
 */
#include "measurement.h"

namespace Measurement {

QString field(const QString &reply, int i)
{
    return reply.mid(FieldStart.at(static_cast<size_t>(i)), FieldWidth);
}

std::optional<int> valueOf(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // Nine digits, the sign not counted, keep the value at 999999999 or below, which a 32-bit int
    // holds.
    if (i == t.size() || t.size() - i > 9)
        return std::nullopt; // nothing, or more digits than a field holds
    int value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (t[i].unicode() - '0');
    }
    return negative ? -value : value;
}

Verdict verdictFor(int row, QStringView valueText)
{
    const std::optional<int> v = valueOf(valueText);
    const Limits &l = RowLimits.at(static_cast<size_t>(row));
    // Both limits count as a pass.
    return v && *v >= l.low && *v <= l.high ? Verdict::Pass : Verdict::Fail;
}

std::optional<Rows> roundResult(const QString &buffer, const QString &measureReply)
{
    if (buffer.size() != ReplyLength)
        return std::nullopt;
    Rows rows;
    for (int i = 0; i < 4; ++i) {
        Row &r = rows.at(static_cast<size_t>(i));
        // The added blanks do not affect the verdict, as valueOf() trims them.
        r.valueText = QStringLiteral("   ") + field(measureReply, i);
        r.verdict = verdictFor(i, r.valueText);
    }
    return rows;
}

} // namespace Measurement
