// relauncher: started by an application at every launch with one argument,
// "<application path without extension>|<the application's command line>".
// It looks in the update folder for a newer, signed installer of that
// application and offers it; otherwise, and on any failure, it starts the
// application again with " BypassUpdate" appended and ends.
//
// The update folder is the build's TXSETUP_UPDATE_FOLDER unless the stored
// setting "UpdateFolder" in section "Config" of the application "relauncher"
// (organisation "VB and VBA Program Settings") names another one.
#include "checkforupdate.h"
#include "relaunchcommand.h"
#include "relauncherconfig.h"
#include "relauncherform.h"
#include "signature.h"
#include "updatersystem.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // One argument is the rule; a caller whose command line was split at
    // blanks gets its words joined again.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    const Relaunch::Received received = Relaunch::parse(commandLine);

    UpdaterConfig config;
    const QSettings stored(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("VB and VBA Program Settings"),
                           QStringLiteral("relauncher"));
    config.updateFolder = stored.value(QStringLiteral("Config/UpdateFolder")).toString();
    if (config.updateFolder.isEmpty())
        config.updateFolder = QStringLiteral(RELAUNCHER_UPDATE_FOLDER);
    config.publicKey = Signature::publicKeyFromHex(QStringLiteral(RELAUNCHER_PUBLIC_KEY));

    QtUpdaterSystem system;
    std::optional<Offer> offer = CheckForUpdate(received, config, system);
    if (!offer)
        return 0;

    Form1 form(std::move(*offer), received, system, [] { QCoreApplication::quit(); });
    form.show();
    form.activateWindow();
    return app.exec();
}
