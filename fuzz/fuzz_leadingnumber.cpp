// LeadingNumber and its companions on any text: never a crash, and the
// results keep their promises (a count conversion never overflows, a text
// without a number reads 0).
#include "link/numbers.h"

#include "fuzzsupport.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = inputLatin1(data, size);
    const std::optional<double> any = leadingNumberIfAny(text);
    const double v = LeadingNumber(text);
    if (std::isnan(v) || (!any && v != 0.0) || (any && *any != v))
        std::abort();
    countFromNumber(v);
    countsFromValue(v, static_cast<int>(size % 6));
    // The first six characters, as a value reply is read.
    LeadingNumber(QStringView(text).left(6));
    return 0;
}
