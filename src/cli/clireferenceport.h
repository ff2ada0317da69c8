#pragma once

#include "clioptions.h"

#include <QString>

#include <memory>

class SerialLine;
class SettingsStore;

// The pressure reference's line of txsetup-cli, for verify: --reference-port
// as a device path or a port number mapped as txsetup maps it. Not opened
// here.
class CliReferencePort
{
public:
    CliReferencePort(SettingsStore &settings, const Cli::Options &options);
    ~CliReferencePort();
    CliReferencePort(const CliReferencePort &) = delete;
    CliReferencePort &operator=(const CliReferencePort &) = delete;

    SerialLine *line() const { return m_line.get(); } // nullptr: the command needs none
    QString name() const { return m_name; }

private:
    std::unique_ptr<SerialLine> m_line;
    QString m_name;
};
