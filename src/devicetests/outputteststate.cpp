/*
 * Turns recorded button wishes into the relay mask, or drops them all.
 */
#include "outputteststate.h"

void OutputTestState::applyRequests()
{
    for (std::size_t n = 0; n < 8; ++n) {
        if (ClearBitRequests[n]) {
            // From idle 255, ON for bit 1 leaves 255 - 2 = 253.
            OutputMask &= ~(1 << n);
            ClearBitRequests[n] = false;
        }
        if (SetBitRequests[n]) {
            OutputMask |= 1 << n;
            SetBitRequests[n] = false;
        }
    }
    OutputMask &= 0xFF;
}

void OutputTestState::ResetRLflags()
{
    ClearBitRequests.fill(false);
    SetBitRequests.fill(false);
    OutputMask = IdleMask;
    RelayTestActive = false;
}
