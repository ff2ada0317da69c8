/*
 * Chooses the serial line of the reference and a name for it in messages, and leaves both empty
 * for commands other than verify or when no reference port was given.
 */
#include "clireferenceport.h"

#include "platform/portmap.h"
#include "platform/qtserialline.h"
#include "platform/settingsstore.h"

CliReferencePort::CliReferencePort(SettingsStore &settings, const Cli::Options &options)
{
    if (options.command != Cli::Command::Verify)
        return;
    const Cli::VerifyOptions &o = options.verifyCommand;
    // A device path takes precedence over a port number. With a number, the name shows the mapped
    // device too if the map knows one, as "port 2 (DEVICE)", otherwise just "port 2".
    if (!o.referencePortDevice.isEmpty()) {
        m_line = std::make_unique<QtSerialLine>(PortMap::fixedDevice(o.referencePortDevice));
        m_line->setPortNumber(3);
        m_name = o.referencePortDevice;
    } else if (o.referencePortNumber > 0) {
        const PortMap map(&settings);
        m_line = std::make_unique<QtSerialLine>(map);
        m_line->setPortNumber(o.referencePortNumber);
        const QString device = map.deviceFor(o.referencePortNumber);
        m_name = device.isEmpty()
                     ? QStringLiteral("port %1").arg(o.referencePortNumber)
                     : QStringLiteral("port %1 (%2)").arg(o.referencePortNumber).arg(device);
    }
}

CliReferencePort::~CliReferencePort() = default;
