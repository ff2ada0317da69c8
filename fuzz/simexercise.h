#pragma once

// A few exchanges with a simulated instrument set up from a command line,
// on the virtual clock, as the program's first moments would have them: the
// identification, a read, the live reading, an output test level, the
// measurement; and what its multimeter and reference would answer. The
// fuzz targets of txsetup's and txsim's options run the instrument through
// it.

#include "link/transport.h"
#include "link/utils.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simreference.h"
#include "sim/simserialline.h"

inline void exerciseInstrument(VirtualClock &clock, SimInstrument &instrument,
                               SimReference::Model reference)
{
    ScriptedPrompts prompts;
    Utils utils;
    SimSerialLine port(clock);
    port.setDevice(&instrument);
    port.setLineSettings(QStringLiteral("2400,N,8,1"));
    port.open();
    Transport transport(clock, port, prompts, utils);
    for (const char *c : {"!I", "!U", "!VE 32", "!L", "!T3", "!M", "!T0"})
        transport.SendNRecieve(QString::fromLatin1(c));
    port.setDevice(nullptr);
    SimMeter::lineFor(instrument.analogueOutput());
    SimReference ref;
    ref.setModel(reference);
    ref.followInstrument(instrument);
    ref.replyLine();
}
