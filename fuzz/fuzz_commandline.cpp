// The start-up command line on any text: the program runs only when the
// line ends with "BypassUpdate", and then with the line less that word;
// otherwise the updater is started as one program with one argument (the
// folder, the program's name, "|" and the line as received, whatever it
// holds: no blank or quote can split it); calibration mode is on exactly
// when what precedes the bypass word holds the token.
//
// Input: the arguments after the program's name, separated by NUL bytes.
#include "shell/startup.h"

#include "fuzzsupport.h"

#include <QDir>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList arguments =
        QStringList{QStringLiteral("/opt/tx setup/txsetup")} + inputWords(data, size);
    const QString line = Startup::receivedCommandLine(arguments);
    check(line == arguments.mid(1).join(QLatin1Char(' ')));

    const QString program = arguments.front();
    const Startup::Decision d = Startup::decide(line, program);
    check(d.handOff == !line.endsWith(Startup::BypassWord));
    if (d.handOff) {
        check(d.LaunchArguments.isEmpty());
        check(d.updater.program.endsWith(QLatin1String("/relauncher")) ||
              d.updater.program.endsWith(QLatin1String("/relauncher.exe")));
        check(d.updater.arguments.size() == 1);
        check(d.updater.arguments.front() ==
              QDir::toNativeSeparators(QStringLiteral("/opt/tx setup")) + QDir::separator() +
                  QStringLiteral("txsetup|") + line);
    } else {
        check(d.LaunchArguments + Startup::BypassWord == line);
        const bool calibration =
            Startup::isCalibrationMode(d.LaunchArguments, Startup::DefaultToken);
        check(calibration == d.LaunchArguments.contains(QLatin1String("OpenTrimMode")));
    }
    return 0;
}
