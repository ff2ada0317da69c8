// One reading of the reference calibration (Ref::readReference) over a
// simulated 9600-baud line on the virtual clock, the device answering its
// request with the input's bytes.
//
// The reading is empty when no LF came within the time limit or the line
// is too short to reach the device's field, and otherwise that field of
// everything received up to the first LF, read on the shown side, as a plain decimal text that
// LeadingNumber reads back as that reading. An answer of some hundred characters ends well within
// the limit, one without an LF in its first thousand never does. Manual entry sends nothing.
//
// The first byte picks the device and the side; the rest is the answer.
#include "linearise/referencedevice.h"
#include "link/numbers.h"
#include "platform/virtualclock.h"
#include "sim/simserialline.h"

#include "fuzzsupport.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

// Answers once it has heard the whole request.
class AnsweringDevice : public SimDevice
{
public:
    QByteArray request;
    QByteArray answer;
    QByteArray heard;

    void receiveByte(char byte) override
    {
        heard += byte;
        if (heard == request && line())
            line()->deviceSend(answer);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    InputReader in(data, size);
    const int which = in.byte();
    const Ref::Device d = Ref::deviceFor(which % 5);
    const int polarity = which & 0x80 ? -1 : 1;

    VirtualClock clock;
    SimSerialLine port(clock);
    AnsweringDevice device;
    device.request = Ref::request(d);
    device.answer = in.rest();
    port.setDevice(&device);
    port.setLineSettings(QStringLiteral("9600,N,8,1"));
    port.open();
    const QString text = Ref::readReference(port, clock, d, polarity);
    port.setDevice(nullptr);

    if (d == Ref::Device::Manual) {
        check(text == Ref::ManualMarker && device.heard.isEmpty());
        return 0;
    }
    check(device.heard == Ref::request(d));
    const qsizetype lf = device.answer.indexOf('\n');
    if (lf < 0 || lf >= 1000) {
        check(text.isEmpty());
        return 0;
    }
    if (lf >= 900)
        return 0; // near the time limit
    // The field of what came up to the LF; a line too short to reach it
    // is no reading either.
    const QByteArray received = device.answer.left(lf + 1);
    const QString field = Ref::field(d, received);
    check(text.isEmpty() == field.isEmpty());
    if (field.isEmpty())
        return 0;
    static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    check(plain.match(text).hasMatch());
    const double reading = Ref::reading(d, field, polarity);
    const double back = LeadingNumber(text);
    check(std::fabs(back - reading) <= 1e-14 * std::fabs(reading));
    return 0;
}
