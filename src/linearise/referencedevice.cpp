/*
 * Turns the choice of a reference device into one serial exchange and a reading in text form.
 * readReference drives it: it looks up the request bytes and the field position for the device,
 * has QueryReferenceDevice run the exchange, gives the number found its sign and scale, and writes
 * it back as decimal text. Nothing is kept between calls, so the returned text alone tells the
 * caller how the exchange went.
 */
#include "referencedevice.h"

#include "lintable.h"

#include "link/numbers.h"
#include "platform/serialline.h"

#include <cmath>

namespace Ref {

namespace {

// A device that never ends its line is cut off here; the time limit ends
// the exchange anyway.
constexpr qsizetype kMaxReply = 4096;

} // namespace

Device deviceFor(int index)
{
    return index >= 0 && index < DeviceCount ? static_cast<Device>(index) : Device::Mrx2x1;
}

QString caption(Device device)
{
    switch (device) {
    case Device::Mrx2x1:
        return QStringLiteral("MRX-2, x1 display");
    case Device::Mrx2x10:
        return QStringLiteral("MRX-2, x10 display");
    case Device::Ktr9:
        return QStringLiteral("KTR-9");
    case Device::Dmx7:
        return QStringLiteral("DMX-7");
    case Device::Manual:
        break;
    }
    return QStringLiteral("Enter Manual Reading");
}

QByteArray request(Device device)
{
    switch (device) {
    case Device::Mrx2x1:
    case Device::Mrx2x10:
        return QByteArray("\x1bP");
    case Device::Ktr9:
    case Device::Dmx7:
        return QByteArray("!T");
    case Device::Manual:
        break;
    }
    return {};
}

int fieldStart(Device device)
{
    return device == Device::Ktr9 || device == Device::Dmx7 ? 14 : 1;
}

int fieldLength(Device device)
{
    return device == Device::Ktr9 || device == Device::Dmx7 ? 7 : 10;
}

QString field(Device device, const QByteArray &received)
{
    return QString::fromLatin1(received.mid(fieldStart(device) - 1, fieldLength(device)));
}

double reading(Device device, const QString &fieldText, int polarity)
{
    const double v = LeadingNumber(fieldText);
    switch (device) {
    case Device::Mrx2x1:
        // On the negative side the received sign does not count: 12.5 and -12.5 both become -12.5.
        // On the positive side the sign is kept as received.
        return polarity == 1 ? v : -std::fabs(v);
    case Device::Mrx2x10:
        return polarity == 1 ? v * 10 : -std::fabs(v * 10);
    case Device::Ktr9:
    case Device::Dmx7:
    case Device::Manual:
        break;
    }
    return v;
}

QString QueryReferenceDevice(SerialLine &port, Clock &clock, const QByteArray &request,
                             int firstChar, int length, char terminator, Clock::Micros timeout)
{
    // Bytes left over from an earlier reply would shift the field, which is found by position, so
    // they go before the request is sent.
    port.discardInput();
    port.write(request);
    // The clock is monotonic: no midnight to care about.
    const Clock::Micros deadline = clock.now() + timeout;
    QByteArray got;
    const bool ended = clock.waitUntil(
        [&] {
            while (port.bytesWaiting() > 0) {
                got += port.readOne();
                // Tested after each byte, so anything behind the terminator stays in the port and
                // is not counted into the field.
                if (got.endsWith(terminator))
                    return true;
                if (got.size() > kMaxReply)
                    got.remove(0, got.size() - kMaxReply);
            }
            return false;
        },
        deadline);
    if (!ended)
        return {};
    return QString::fromLatin1(got.mid(firstChar - 1, length));
}

QString readReference(SerialLine &port, Clock &clock, Device device, int polarity)
{
    if (device == Device::Manual)
        return ManualMarker;
    const QString text =
        QueryReferenceDevice(port, clock, request(device), fieldStart(device), fieldLength(device));
    // A reply that ends before the field starts, such as 10 characters from a KTR-9, also gives an
    // empty text and counts as no answer.
    if (text.isEmpty())
        return {};
    return Lin::shortestDecimal(reading(device, text, polarity));
}

} // namespace Ref
