#pragma once

#include <array>
#include <cstddef>

// The state of the output tests of the "Test a Device" tab, without widgets:
// what the user asked for, the relay mask built from it and what the next
// tick must send.
//
// The relay mask has bit 1 for relay 1, bit 2 for relay 2 and bit 3 for the
// auto-zero valve; a set bit means OFF, a clear bit ON; the other bits stay
// set, so 255 is the idle mask. The buttons only record a wish; the tick
// applies all wishes at once, each bit's clear before its set.
struct OutputTestState
{
    static constexpr int IdleMask = 255;
    static constexpr int Relay1Bit = 1;
    static constexpr int Relay2Bit = 2;
    static constexpr int ValveBit = 3;

    // The electrical output test is armed (the slider was moved).
    bool OutputTestActive = false;
    // Result of the last test-function check; "!T" levels only go out
    // while it is set.
    bool TestFunctionsAvailable = false;
    // The level last acknowledged for "!T" (0 = normal output).
    int LastTestLevel = 0;
    // A relay or valve button was pressed since the last reset.
    bool RelayTestActive = false;
    int OutputMask = IdleMask;
    std::array<bool, 8> ClearBitRequests{};
    std::array<bool, 8> SetBitRequests{};
    // The next tick sends "!R" even if the mask did not change.
    bool ForceMaskSend = true;
    // OutputMask as of the previous tick.
    int LastMaskSent = 0;
    // A relay or valve has been driven since the last reset that released
    // them; the reset sends the idle mask itself while this is set.
    bool RelaysForced = false;

    // A button's wish: ON clears its bit, OFF sets it.
    void requestOn(int bit) { ClearBitRequests.at(static_cast<std::size_t>(bit)) = true; }
    void requestOff(int bit) { SetBitRequests.at(static_cast<std::size_t>(bit)) = true; }
    // Applies and forgets the wishes, bit by bit, clear before set.
    void applyRequests();
    // Whether this tick sends "!R" with OutputMask.
    bool maskDue() const
    {
        return (OutputMask != LastMaskSent && RelayTestActive) || ForceMaskSend;
    }
    // All wishes forgotten, the idle mask, no relay test.
    void ResetRLflags();
    // A level is or may be in force on the analogue output.
    bool levelForced() const { return OutputTestActive || LastTestLevel != 0; }
    // Something the reset must release is or may be in force.
    bool anythingForced() const { return levelForced() || RelaysForced; }

    // Whether the relay or valve of a bit is ON in a mask.
    static bool isOn(int mask, int bit) { return (mask & (1 << bit)) == 0; }
};
