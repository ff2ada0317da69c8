#pragma once

#include "clioptions.h"

#include <QString>

#include <memory>

class Clock;
class SerialLine;
class SettingsStore;
class SimInstrument;
class SimMeter;

// The multimeter's line of txsetup-cli, for the commands that need one
// (calibrate-output, verify): --meter-port as a device path or a port number mapped
// as txsetup maps it, by default the meter port txsetup last used (its
// setting Com2Port); with --simulate a simulated meter reading the simulated
// instrument's output. Not opened here.
class CliMeterPort
{
public:
    CliMeterPort(Clock &clock, SettingsStore &settings, const Cli::Options &options,
                 SimInstrument *simulated);
    ~CliMeterPort();
    CliMeterPort(const CliMeterPort &) = delete;
    CliMeterPort &operator=(const CliMeterPort &) = delete;

    SerialLine *line() const { return m_line.get(); } // nullptr: the command needs none
    QString name() const { return m_name; }

private:
    std::unique_ptr<SimMeter> m_meter;
    std::unique_ptr<SerialLine> m_line;
    QString m_name;
};
