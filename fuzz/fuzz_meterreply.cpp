// The multimeter's reply line on any bytes: a reading is a finite number,
// taken only from a line of at least three items, and the same whatever the
// user's locale (the meter writes "." in every country). A line as a meter
// writes it, with any first two items and the value in fixed, signed or
// exponent form, reads that value as the C library reads it.
//
// The first byte picks the case; the rest is the line, or the value and the
// first two items.
#include "calibration/meterreply.h"
#include "link/utils.h"

#include "fuzzsupport.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    const int which = in.byte();
    Utils point;
    Utils comma;
    comma.DecimalComma = true;
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German);

    if (which % 2 == 0) {
        const QString text = QString::fromLatin1(in.rest());
        const std::optional<double> reading = MeterReply::readingOf(point, text, c);
        check(!reading || std::isfinite(*reading));
        check(!reading || text.count(QLatin1Char(',')) >= 2);
        check(MeterReply::readingOf(comma, text, german) == reading);
        return 0;
    }

    const double value = in.int32() / std::pow(10.0, which / 2 % 8);
    const int form = which / 16 % 3;
    QByteArray number = QByteArray::number(value, form == 2 ? 'E' : 'f', form == 2 ? 5 : 4);
    if (form == 1 && value >= 0)
        number.prepend('+');
    QByteArray first = in.piece(40);
    QByteArray second = in.piece(40);
    first.replace(',', "");
    second.replace(',', "");
    const QString line = QString::fromLatin1(first + ',' + second + ',' + number + '\r');
    const double expected = std::strtod(number.constData(), nullptr);
    check(MeterReply::lineComplete(line));
    check(MeterReply::readingOf(point, line, c) == expected);
    check(MeterReply::readingOf(comma, line, german) == expected);
    return 0;
}
