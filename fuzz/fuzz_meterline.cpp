// The meter port's receive step on any bytes in any pieces, and the
// reading the meter link takes from the lines it completes.
//
// The first byte picks the case. Any bytes: a complete line is everything
// kept since the last one, nothing is lost while the line is no longer than
// the meter link keeps, a longer stream without a CR is dropped, and a
// reading is a finite number. A meter's answer: noise lines without a comma
// (of any length, each ended by its CR) and then the meter's line "DC,AUTO,"
// with a value, every line in pieces as the port hands them over; the
// reading is that value as the C library reads it, whatever came before and
// whatever the user's locale.
#include "calibration/meterlink.h"
#include "calibration/meterreply.h"
#include "link/utils.h"

#include "fuzzsupport.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace {

constexpr qsizetype MaxLine = MeterLink::MaxLine;

// As ReadMeter takes lines: the first complete line with a reading; a
// complete line without one is dropped and the wait goes on.
struct Reader
{
    const Utils &utils;
    const QLocale &locale;
    QString buffer;
    std::optional<double> reading;

    void take(const QByteArray &piece)
    {
        if (reading)
            return;
        const QString before = buffer;
        const bool complete = MeterReply::takeReceived(buffer, piece, MaxLine);
        const QString joined = before + QString::fromLatin1(piece);
        check(complete == joined.endsWith(QLatin1Char('\r')));
        check(buffer == (complete || joined.size() <= MaxLine ? joined : QString()));
        if (!complete)
            return;
        reading = MeterReply::readingOf(utils, buffer, locale);
        check(!reading || std::isfinite(*reading));
        buffer.clear();
    }
};

// The line in pieces of the sizes the input gives, its CR in the last one.
void deliver(Reader &reader, const QByteArray &line, InputReader &in)
{
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype n = std::min<qsizetype>(1 + in.byte() % 64, line.size() - at);
        reader.take(line.mid(at, n));
        at += n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    const bool answer = in.byte() & 1;
    Utils c;
    const QLocale cLocale = QLocale::c();
    if (!answer) {
        Reader reader{c, cLocale, {}, {}};
        while (!in.atEnd())
            reader.take(in.piece(300));
        return 0;
    }

    // The meter's own line, from a value and its form.
    const int form = in.byte() % 3;
    const double value = in.int32() / 10000.0;
    QByteArray number = QByteArray::number(value, form == 2 ? 'E' : 'f', form == 2 ? 5 : 4);
    if (form == 1 && value >= 0)
        number.prepend('+');
    const QByteArray meterLine = "DC,AUTO," + number + '\r';
    const double expected = std::strtod(number.constData(), nullptr);

    QList<QByteArray> noise;
    for (int i = in.byte() % 4; i > 0; --i) {
        QByteArray n = in.piece(300);
        n.replace(',', "");
        n.replace('\r', "");
        noise << n + '\r';
    }
    Utils comma;
    comma.DecimalComma = true;
    const QLocale german(QLocale::German);
    const auto read = [&](const Utils &utils, const QLocale &locale) {
        Reader reader{utils, locale, {}, {}};
        for (const QByteArray &n : noise)
            deliver(reader, n, in);
        check(!reader.reading);
        deliver(reader, meterLine, in);
        check(reader.reading == expected);
    };
    read(c, cLocale);
    read(comma, german);
    return 0;
}
