#pragma once

// The program's side of an instrument line for the benchmarks.
#include "benchsupport.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"

#include <cstdio>

namespace bench {

// The program's side of the line, as main() makes it, with scripted prompts.
struct Host
{
    QtClock &clock;
    ScriptedPrompts prompts{[this] { return clock.seconds(); }};
    Utils utils;
    QtSerialLine port{PortMap()};
    bench::CountingLine MSComm1{port};
    Transport transport{clock, MSComm1, prompts, utils};

    explicit Host(QtClock &c) : clock(c) {}

    bool open(const QByteArray &device)
    {
        qputenv("TXSETUP_PORT1", device);
        MSComm1.setPortNumber(1);
        MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
        if (MSComm1.open())
            return true;
        std::fprintf(stderr, "cannot open %s: %s\n", device.constData(),
                     qPrintable(MSComm1.errorString()));
        return false;
    }
};

} // namespace bench
