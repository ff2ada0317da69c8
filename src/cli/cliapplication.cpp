/*
 * Parses the command line before any Qt application object exists, just to choose which kind to
 * build; the real arguments start at index 1.
 */
#include "cliapplication.h"

#include "clioptions.h"

#include <QGuiApplication>
#include <QStringList>

namespace Cli {

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Parsed parsed = parse(arguments);
    if (parsed.options && !parsed.options->help && !parsed.options->version &&
        parsed.options->command == Command::Verify) {
        // Must happen before the QGuiApplication is constructed, because Qt picks its platform
        // plugin there.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace Cli
