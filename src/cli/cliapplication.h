#pragma once

#include <QCoreApplication>

#include <memory>

namespace Cli {

// The application object of txsetup-cli: a QGuiApplication for verify, which
// paints its certificate and label (Qt's fonts need one), on the offscreen
// platform unless QT_QPA_PLATFORM names another, so no display is needed;
// a QCoreApplication for every other command.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

} // namespace Cli
