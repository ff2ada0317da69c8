#pragma once

#include "sim/simmeter.h"

#include <QString>
#include <QStringList>

#include <optional>

// What txsetup's own options ask of the built-in simulation, free of
// widgets so that tests and the fuzz target read them as main() does:
//
//   --simulate          (anywhere) the simulated instrument, multimeter and
//                       reference on the three ports
//   --sim-issue=TEXT    the instrument's firmware issue; the last one counts
//                       (an empty one leaves the simulator's own default)
//   --sim-unranged      a high-pressure unit not ranged yet, of issue E740B03
//                       unless --sim-issue= names another high-pressure one
//                       ("E740B..")
//   --sim-output=STAGE  its output stage (simOutputFromText); the last one
//                       that names a stage counts, others are ignored
//
// The words are taken as they stand (exact case, no blanks around them);
// without --simulate the other two change nothing.
struct SimulationOptions
{
    bool simulate = false;
    std::optional<QString> issue;
    bool unranged = false;
    std::optional<SimOutputSetup> output;
    // Why an option was not followed (--sim-unranged with an issue that is
    // not high pressure); empty when all were.
    QString note;
};

// arguments: the program's arguments (QCoreApplication::arguments()).
SimulationOptions simulationOptionsFrom(const QStringList &arguments);
