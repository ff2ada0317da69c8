// The breakpoint table read on any replies: the input is split into lines,
// the first 20 taken as the replies to "!VE 43" .. "!VE 62", the next two as
// those to "!VE 32" and "!VE 40". Every entry is the whole number at the
// start of its reply (0 without one), the range is never NaN, and a whole
// input also read as a kept table file comes back the same from its own
// file form.
#include "linearise/keptlintables.h"
#include "linearise/lintable.h"
#include "link/numbers.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = inputBytes(data, size);
    QList<QByteArray> lines = input.split('\r');
    while (lines.size() < 22)
        lines << QByteArray();
    for (int k = 0; k < Lin::EntryCount; ++k) {
        const QString reply = QString::fromLatin1(lines[k]) + QLatin1Char('\r');
        const int v = Lin::entryFromReply(reply);
        if (v != countFromNumber(LeadingNumber(reply)))
            std::abort();
        if (!leadingNumberIfAny(reply) && v != 0)
            std::abort();
    }
    const double range = Lin::rangeFromReplies(QString::fromLatin1(lines[20]) + QLatin1Char('\r'),
                                               QString::fromLatin1(lines[21]) + QLatin1Char('\r'));
    if (std::isnan(range))
        std::abort();
    // The conversions that use the range never crash or wrap.
    const int bits = Lin::bitsFromPressure(LeadingNumber(QString::fromLatin1(lines[0])), range);
    if (bits < 0 || bits > 32767)
        std::abort();

    if (const std::optional<KeptLinTables::Kept> kept = KeptLinTables::parse(input)) {
        const std::optional<KeptLinTables::Kept> again =
            KeptLinTables::parse(KeptLinTables::format(*kept));
        if (!again || again->table != kept->table)
            std::abort();
    }
    return 0;
}
