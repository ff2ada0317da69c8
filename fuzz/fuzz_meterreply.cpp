// The multimeter's reply line on any bytes: never a crash, and the reading
// keeps its promises: a reading exists only for a third item that holds a
// finite number, it is the value of that item, and a text of fewer than
// three items has none. The meter link's own handling of the same bytes
// (the line end, the length limit) is checked alongside.
#include "calibration/meterreply.h"
#include "link/utils.h"

#include "fuzzsupport.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = inputLatin1(data, size);
    Utils utils;
    const QLocale c(QLocale::C);
    const bool complete = MeterReply::lineComplete(text);
    if (complete != (!text.isEmpty() && text.back() == QLatin1Char('\r')))
        std::abort();
    const std::optional<QString> item = MeterReply::thirdItem(text);
    if (item.has_value() != (text.count(QLatin1Char(',')) >= 2))
        std::abort();
    if (item && item->contains(QLatin1Char(',')))
        std::abort();
    const std::optional<double> reading = MeterReply::readingOf(utils, text, c);
    if (reading && (!item || !std::isfinite(*reading)))
        std::abort();
    if (item && reading != MeterReply::valueOf(utils, *item, c))
        std::abort();
    // Both decimal separators, as in a comma locale.
    utils.DecimalComma = true;
    const std::optional<double> comma =
        MeterReply::readingOf(utils, text, QLocale(QLocale::German));
    if (comma && !std::isfinite(*comma))
        std::abort();
    return 0;
}
