// The reference devices' reply lines on any bytes: the field taken is never
// longer than the device's field and lies where the device puts it, the
// reading is never NaN, the MRX-2's negative-side reading is never above
// zero and its x10 display reads ten times its x1 display.
#include "linearise/referencedevice.h"

#include "fuzzsupport.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply = inputBytes(data, size);
    for (int i = 0; i < Ref::DeviceCount; ++i) {
        const Ref::Device d = Ref::deviceFor(i);
        const QString field = Ref::field(d, reply);
        if (field.size() > Ref::fieldLength(d) ||
            field.toLatin1() != reply.mid(Ref::fieldStart(d) - 1, Ref::fieldLength(d)))
            std::abort();
        for (int polarity : {1, -1}) {
            const double v = Ref::reading(d, field, polarity);
            if (std::isnan(v))
                std::abort();
            if ((d == Ref::Device::Mrx2x1 || d == Ref::Device::Mrx2x10) && polarity == -1 && v > 0)
                std::abort();
        }
    }
    const QString field = Ref::field(Ref::Device::Mrx2x1, reply);
    const double x1 = Ref::reading(Ref::Device::Mrx2x1, field, 1);
    const double x10 = Ref::reading(Ref::Device::Mrx2x10, field, 1);
    if (std::isfinite(x1) && x10 != x1 * 10)
        std::abort();
    return 0;
}
