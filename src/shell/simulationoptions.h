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
//                       here (txsetup refuses them, see refusedArgument)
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

// Why txsetup will not run with these arguments (QCoreApplication::
// arguments(), the program first; Qt has taken its own options out): a word
// starting with "--" that is none of the options above, or a --sim-output=
// that names no output stage. The message names the word and what is
// accepted instead; txsetup prints it and ends with exit code 2. Words that
// are no options (the calibration token, "BypassUpdate", whatever relauncher
// passes on) are never refused, nor an option word that holds the
// calibration token, since it switches calibration mode on. nullopt when
// every word can be followed.
std::optional<QString> refusedArgument(const QStringList &arguments,
                                       const QString &calibrationToken);
