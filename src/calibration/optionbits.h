#pragma once

class Instrument;
class Transport;

// The instrument side of the "Final Settings" tab's option boxes and supply
// choice, without a widget: bits 0 and 1 of parameter 22 (a clear bit means
// the option is on) and the auto-zero interval (parameter 19).
namespace OptionBits {

// What the two boxes show: "Auto Zero Option Fitted" and "Disable Zero
// Limit Check".
struct Boxes
{
    bool autoZeroFitted = false;
    bool zeroLimitDisabled = false;
};
// Both bits as opening the tab reads them (bit 0, then bit 1); a failed
// read leaves its box unchecked.
Boxes read(Instrument &instrument);

// "Auto Zero Option Fitted" checked or unchecked: clears or sets bit 0
// ("!VE 22", "!SE 22 v", "!SU").
void writeAutoZeroFitted(Instrument &instrument, bool fitted);
// "Disable Zero Limit Check" checked or unchecked: clears or sets bit 1.
void writeZeroLimitDisabled(Instrument &instrument, bool disabled);
// The interval the instrument holds ("!VE 19"; 0 when that failed); one
// outside 0 to 240 is replaced by 0 on the instrument ("!SE 19 0", and 0
// only when the instrument took it).
double checkedAutoZeroInterval(Transport &transport);
// The supply choice switches auto-zero off: "!SE 19 0", then "!SU"
// whatever became of it. True when the instrument took the 0.
bool switchAutoZeroOff(Transport &transport);

} // namespace OptionBits
