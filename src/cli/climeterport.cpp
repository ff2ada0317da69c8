/*
 * Chooses and builds the serial line to the multimeter, or leaves it null when the command needs
 * none. The choice runs in a fixed order: the simulated instrument, a device path, a port number,
 * and last the stored setting. With a simulated instrument the line, the meter and the instrument
 * are linked by plain pointers, so the instrument must outlive this object's use of them.
 */
#include "climeterport.h"

#include "platform/portmap.h"
#include "platform/qtserialline.h"
#include "platform/settingsstore.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simserialline.h"

CliMeterPort::CliMeterPort(Clock &clock, SettingsStore &settings, const Cli::Options &options,
                           SimInstrument *simulated)
{
    // verify reads the output only with a multimeter named in the register.
    const bool wanted =
        options.command == Cli::Command::CalibrateOutput ||
        (options.command == Cli::Command::Verify && !options.verifyCommand.meterSerial.isEmpty());
    if (!wanted)
        return;
    const Cli::CalibrationOptions &o = options.calibrationCommand;
    if (simulated) {
        m_meter = std::make_unique<SimMeter>(clock);
        m_meter->setSource([simulated] { return simulated->analogueOutput(); });
        auto line = std::make_unique<SimSerialLine>(clock);
        line->setDevice(m_meter.get());
        m_line = std::move(line);
        m_name = QStringLiteral("the simulated meter");
    } else if (!o.meterPortDevice.isEmpty()) {
        m_line = std::make_unique<QtSerialLine>(PortMap::fixedDevice(o.meterPortDevice));
        m_line->setPortNumber(2);
        m_name = o.meterPortDevice;
    } else {
        // The meter port txsetup last used, unless one is given.
        int number = o.meterPortNumber;
        // 0 means that no number was given. A stored value that is no number or lies outside 1 to
        // 8, such as "9", falls back to 2.
        if (number == 0) {
            bool ok = false;
            number = settings
                         .get(QStringLiteral("741vura"), QStringLiteral("startup"),
                              QStringLiteral("Com2Port"), QStringLiteral("2"))
                         .toInt(&ok);
            if (!ok || number < 1 || number > 8)
                number = 2;
        }
        const PortMap map(&settings);
        m_line = std::make_unique<QtSerialLine>(map);
        m_line->setPortNumber(number);
        m_name = QStringLiteral("port %1 (%2)").arg(number).arg(map.deviceFor(number));
    }
}

CliMeterPort::~CliMeterPort()
{
    // Unhooks the meter from the line while both still exist.
    if (auto *sim = dynamic_cast<SimSerialLine *>(m_line.get()))
        sim->setDevice(nullptr);
}
