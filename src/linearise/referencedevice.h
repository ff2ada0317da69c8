#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <QString>

class SerialLine;

// The pressure reference devices of the reference calibration and their
// line protocols, free of widgets.
//
// Each exchange is a request sent as it stands and a reply line ended by LF;
// the reading is a fixed field of everything received (characters counted
// from 1, the LF included), in the instrument's base unit:
//   MRX-2 (x1 or x10 display)  ESC "P"   characters 1 to 10
//   KTR-9, DMX-7               "!T"      characters 14 to 20
// Manual entry sends nothing; its reading is typed in at the end.
namespace Ref {

// In the order of the option buttons optCalRef(0..4).
enum class Device { Mrx2x1 = 0, Mrx2x10 = 1, Ktr9 = 2, Dmx7 = 3, Manual = 4 };
inline constexpr int DeviceCount = 5;

// The device of option index i (0..4; anything else is MRX-2, x1 display).
Device deviceFor(int index);
QString caption(Device device);

// The request bytes; empty for manual entry.
QByteArray request(Device device);
// 1-based first character and length of the reading field.
int fieldStart(Device device);
int fieldLength(Device device);

// The reading field of a reply (everything received, LF included).
QString field(Device device, const QByteArray &received);
// The reading of a field on the shown side: its number (decimal, blanks
// ignored, 0 without a number); MRX-2 readings as magnitudes negated on the
// negative side, x 10 for the x10 display; KTR-9 and DMX-7 as they stand.
double reading(Device device, const QString &fieldText, int polarity);

// What a manual reading shows in place of a device's text.
inline const QString ManualMarker = QStringLiteral("0 - Waiting Manual");

// One exchange on the reference port: discard the input, send the request,
// then collect characters until the last one is the terminator or more than
// timeout has passed since the request. The characters firstChar..(+length)
// of everything received, or an empty text on the time limit.
QString QueryReferenceDevice(SerialLine &port, Clock &clock, const QByteArray &request,
                             int firstChar, int length, char terminator = '\n',
                             Clock::Micros timeout = Clock::ms(1000));

// One reading of the reference calibration: the exchange above with the
// device's request and field, the field read on the shown side, as a plain
// decimal text that LeadingNumber reads back (never in exponent form).
// Empty when the device did not answer in time; ManualMarker for manual
// entry, which sends nothing.
QString readReference(SerialLine &port, Clock &clock, Device device, int polarity);

} // namespace Ref
