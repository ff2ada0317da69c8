// The internal measurement ("!M" reply).
//
// A reply as the instrument writes it: four fields of a sign position and
// five digits, blank-separated, for values from the input, then " 000000"
// and the CR. Each row shows three blanks and its field, reads back as its
// value, and passes exactly when that value lies within the row's limits.
//
// Any line: a round shows only for a 35-character line, each row's text is
// three blanks and its field, a row's value is a whole number that its six
// characters can hold, and a row with no number fails.
//
// The first byte picks the case.
#include "devicetests/measurement.h"

#include "fuzzsupport.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString fieldOf(int v)
{
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
           QString::number(std::abs(v)).rightJustified(5, QLatin1Char('0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    if (in.byte() % 2 == 0) {
        const QString reply = QString::fromLatin1(in.rest());
        const auto rows = Measurement::roundResult(reply, reply);
        check(rows.has_value() == (reply.size() == Measurement::ReplyLength));
        if (!rows)
            return 0;
        for (int i = 0; i < 4; ++i) {
            const Measurement::Row &r = rows->at(std::size_t(i));
            check(r.valueText ==
                  QStringLiteral("   ") + reply.mid(Measurement::FieldStart.at(std::size_t(i)),
                                                    Measurement::FieldWidth));
            const std::optional<int> v = Measurement::valueOf(r.valueText);
            check(!v || (*v >= -99999 && *v <= 999999));
            check(v || r.verdict == Measurement::Verdict::Fail);
        }
        return 0;
    }

    std::array<int, 4> values{};
    QString reply;
    for (int i = 0; i < 4; ++i) {
        // Mostly near the limits, so both verdicts come.
        const Measurement::Limits &l = Measurement::RowLimits.at(std::size_t(i));
        const int spread = 1 + (l.high - l.low) * (in.byte() % 4);
        values.at(std::size_t(i)) =
            std::clamp(l.low - spread / 2 + static_cast<int>(in.word() % spread), -99999, 99999);
        reply += fieldOf(values.at(std::size_t(i))) + QLatin1Char(' ');
    }
    reply += QStringLiteral("000000\r");
    const auto rows = Measurement::roundResult(reply, reply);
    check(rows.has_value());
    for (int i = 0; i < 4; ++i) {
        const Measurement::Row &r = rows->at(std::size_t(i));
        const int v = values.at(std::size_t(i));
        check(r.valueText == QStringLiteral("   ") + fieldOf(v));
        check(Measurement::valueOf(r.valueText) == v);
        const Measurement::Limits &l = Measurement::RowLimits.at(std::size_t(i));
        check((r.verdict == Measurement::Verdict::Pass) == (v >= l.low && v <= l.high));
    }
    return 0;
}
