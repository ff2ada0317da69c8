/*
 * Reads and writes the option bits of parameter 22 and the auto-zero interval of parameter 19. The
 * bits are inverted with respect to the boxes, so reading and writing both negate them. Results
 * depend on the transport's state after an exchange, which has to be examined before the next one
 * starts.
 */
#include "optionbits.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"

using Commands::NumberForm;

namespace OptionBits {

Boxes read(Instrument &instrument)
{
    Transport &transport = instrument.transport();
    Boxes boxes;
    const bool azBit = instrument.ParamFlag(22, 0);
    // The failure state is tested along with the bit, since a clear bit alone would show the
    // option as on.
    boxes.autoZeroFitted = !transport.fFailRx && !azBit;
    const bool zlimBit = instrument.ParamFlag(22, 1);
    boxes.zeroLimitDisabled = !transport.fFailRx && !zlimBit;
    return boxes;
}

void writeAutoZeroFitted(Instrument &instrument, bool fitted)
{
    instrument.ParamFlag(22, 0, fitted ? 0 : 1);
}

void writeZeroLimitDisabled(Instrument &instrument, bool disabled)
{
    instrument.ParamFlag(22, 1, disabled ? 0 : 1);
}

double checkedAutoZeroInterval(Transport &transport)
{
    // A failed read leaves 0, which is within range, so nothing is then written to the instrument.
    double interval = 0;
    if (transport.SendNRecieve(Commands::viewCommand(19, NumberForm::TwoDigit)))
        interval = LeadingNumber(transport.Buffer);
    // For example, 300 is replaced by 0; if that write fails or is refused, 300 is returned.
    if (interval < 0 || interval > 240) {
        if (transport.SendNRecieve(Commands::setCommand(19, NumberForm::Plain, 0)) &&
            !transport.lastReplyRefused())
            interval = 0;
    }
    return interval;
}

bool switchAutoZeroOff(Transport &transport)
{
    // The result is taken before the store command, whose own reply would replace the refusal
    // state.
    const bool off = transport.SendNRecieve(Commands::setCommand(19, NumberForm::Plain, 0)) &&
                     !transport.lastReplyRefused();
    transport.SendNRecieve(QLatin1String(Commands::StoreUser));
    return off;
}

} // namespace OptionBits
