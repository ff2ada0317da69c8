// The internal measurement ("!M" reply) on any text: a round shows only for
// a 35-character line, each row's text is three blanks and its field, and
// each verdict is PASS exactly when the field is a number inside its limits.
#include "devicetests/measurement.h"

#include "fuzzsupport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = inputLatin1(data, size);
    const auto rows = Measurement::roundResult(reply, reply);
    if (rows.has_value() != (reply.size() == Measurement::ReplyLength))
        std::abort();
    if (!rows)
        return 0;
    for (int i = 0; i < 4; ++i) {
        const Measurement::Row &r = rows->at(static_cast<std::size_t>(i));
        const QString field = reply.mid(Measurement::FieldStart.at(static_cast<std::size_t>(i)),
                                        Measurement::FieldWidth);
        if (r.valueText != QStringLiteral("   ") + field || field.size() != 6)
            std::abort();
        const std::optional<int> v = Measurement::valueOf(r.valueText);
        const Measurement::Limits &l = Measurement::RowLimits.at(static_cast<std::size_t>(i));
        const bool inside = v && *v >= l.low && *v <= l.high;
        if ((r.verdict == Measurement::Verdict::Pass) != inside)
            std::abort();
        if (v && (*v < -99999 || *v > 999999))
            std::abort(); // six characters hold no more
    }
    return 0;
}
