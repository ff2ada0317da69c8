#pragma once

#include "messages.h"

#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/memorysettingsstore.h"
#include "platform/processes.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/siminstrument.h"
#include "sim/simserialline.h"

// Everything a test needs around the instrument link: the virtual clock,
// scripted prompts, an in-memory settings store, recorded processes, the
// shared flags, a simulated instrument on the instrument port (MSComm1,
// open, 2400 baud) and a silent meter port (MSComm2), the transport and the
// instrument operations. Members are made in declaration order.
struct TestRig
{
    VirtualClock clock;
    ScriptedPrompts prompts{[this] { return clock.seconds(); }};
    MemorySettingsStore settings;
    RecordedProcesses processes;
    Utils utils;
    SimSerialLine MSComm1{clock};
    SimSerialLine MSComm2{clock};
    SimInstrument instrument{clock};
    Transport transport{clock, MSComm1, prompts, utils};
    Instrument ops{transport};

    TestRig()
    {
        MSComm1.setDevice(&instrument);
        MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
        MSComm1.open();
        MSComm2.setLineSettings(QStringLiteral("9600,N,8,1"));
    }

    // The line outlives the instrument (members go in reverse order).
    ~TestRig() { MSComm1.setDevice(nullptr); }

    // The command lines the instrument received, without their CRs.
    QStringList wire() const { return instrument.receivedLines(); }
};
