// The reference devices' reply lines.
//
// A line as each device writes it (its reading fitted to its display, the
// way the simulated devices write it), for a value and a side from the
// input, reads back as that display shows it: MRX-2 readings as
// magnitudes, negated on the negative side, ten times the display for the
// x10 display; KTR-9 and DMX-7 as they stand.
//
// Any bytes: a reading is never NaN, an MRX-2 reading on the negative side
// is never above zero, and the breakpoint write a reading can lead to is
// one "!SE" of one whole number of bits within 0 to 32767.
//
// The first byte picks the case.
#include "linearise/lintable.h"
#include "linearise/referencedevice.h"
#include "link/commands.h"
#include "sim/simreference.h"

#include "fuzzsupport.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

// The reply line of device d showing display (what SimReference writes).
QByteArray lineOf(Ref::Device d, double display)
{
    switch (d) {
    case Ref::Device::Mrx2x1:
    case Ref::Device::Mrx2x10:
        return SimReference::fitted(display, 10) + " MRX2\r\n";
    case Ref::Device::Ktr9:
        return "KTR9 READING=" + SimReference::fitted(display, 7) + " U\r\n";
    case Ref::Device::Dmx7:
    case Ref::Device::Manual:
        break;
    }
    return "DMX7 0001 P= " + SimReference::fitted(display, 7) + " U\r\n";
}

bool isMrx2(Ref::Device d)
{
    return d == Ref::Device::Mrx2x1 || d == Ref::Device::Mrx2x10;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    const int which = in.byte();
    if (which % 2 == 0) {
        const QByteArray reply = in.rest();
        const double range = 1 + which % 7 * 250.0;
        static const QRegularExpression write(QStringLiteral("^!SE (\\d\\d) (\\d+)$"));
        for (int i = 0; i < Ref::DeviceCount; ++i) {
            const Ref::Device d = Ref::deviceFor(i);
            const QString field = Ref::field(d, reply);
            check(field.size() <= Ref::fieldLength(d));
            for (int polarity : {1, -1}) {
                const double v = Ref::reading(d, field, polarity);
                check(!std::isnan(v));
                check(!(isMrx2(d) && polarity == -1 && v > 0));
                const int bits = Lin::bitsFromPressure(v, range);
                const QString c = Commands::setCommand(Lin::polarityBase(polarity) + 5 + which % 5,
                                                       Commands::NumberForm::Plain, bits);
                const QRegularExpressionMatch m = write.match(c);
                check(m.hasMatch() && m.captured(2).toInt() <= 32767);
            }
        }
        return 0;
    }

    const Ref::Device d = Ref::deviceFor(which / 2 % 4);
    const int polarity = which & 0x80 ? -1 : 1;
    // A pressure of the device's own size, with up to six decimals.
    const double pressure = in.int32() / std::pow(10.0, which / 8 % 7);
    const double display = d == Ref::Device::Mrx2x10 ? pressure / 10 : pressure;
    const QByteArray line = lineOf(d, display);
    const QByteArray shown = SimReference::fitted(display, Ref::fieldLength(d)).trimmed();
    double expected = std::strtod(shown.constData(), nullptr);
    if (d == Ref::Device::Mrx2x10)
        expected *= 10;
    if (isMrx2(d) && polarity == -1)
        expected = -std::fabs(expected);
    check(Ref::reading(d, Ref::field(d, line), polarity) == expected);
    return 0;
}
