/*
 * Decides at start-up whether a newer installer is offered, and carries out the answer. A private
 * check goes through its conditions in order and yields either an offer or a reason for having
 * none; CheckForUpdate turns the second case into a restart of the application. An accepted offer
 * is staged from the bytes it carries, and falls back to the same restart on failure. File access,
 * process starts and error text go through the UpdaterSystem passed in.
 */
#include "checkforupdate.h"

#include "peversion.h"
#include "signature.h"
#include "updatersystem.h"
#include "versionnumber.h"

QString fileInFolder(const QString &folder, const QString &fileName)
{
    // An empty folder would yield "/name", a path at the root, so check refuses an empty update
    // folder before it comes here.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

void restartApplication(const Relaunch::Received &received, UpdaterSystem &system)
{
    const Relaunch::Launch launch = Relaunch::restart(received);
    if (!system.start(launch))
        system.reportToStandardError(QStringLiteral("cannot start %1").arg(launch.program));
}

namespace {

std::optional<QString> installedVersion(const Relaunch::Received &received,
                                        const UpdaterConfig &config, UpdaterSystem &system)
{
    if (config.installedVersion == UpdaterConfig::InstalledVersion::Resource) {
        const std::optional<QByteArray> exe =
            system.readFile(Relaunch::installedExecutable(received));
        return exe ? peFileVersion(*exe) : std::nullopt;
    }
    const std::optional<QByteArray> record =
        system.readFile(Relaunch::installedVersionRecord(received));
    if (!record)
        return std::nullopt;
    return QString::fromLatin1(record->left(64)).trimmed();
}

// Runs the checks; returns the offer, or the reason there is none (an empty
// reason: simply no newer installer).
std::optional<Offer> check(const Relaunch::Received &received, const UpdaterConfig &config,
                           UpdaterSystem &system, QString &reason)
{
    // The reason stays empty here, so CheckForUpdate restarts the application without a message.
    if (received.LocalUpdateMode || !received.RestartCommand)
        return std::nullopt;
    // parse sets AppExeName and InstallerName together, so this test also covers the uses of
    // AppExeName below.
    if (!received.InstallerName) {
        reason = QStringLiteral("no application name in \"%1\"").arg(received.commandLine);
        return std::nullopt;
    }
    if (config.updateFolder.isEmpty()) {
        reason = QStringLiteral("no update folder is configured");
        return std::nullopt;
    }
    const QString installerPath = fileInFolder(config.updateFolder, *received.InstallerName);
    const std::optional<QByteArray> installer = system.readFile(installerPath);
    if (!installer) {
        reason = QStringLiteral("no installer %1").arg(installerPath);
        return std::nullopt;
    }
    const std::optional<QString> offered = peFileVersion(*installer);
    // The text must also convert to a number, because the comparison below dereferences that
    // conversion.
    if (!offered || !VersionNumber(*offered)) {
        reason = QStringLiteral("no file version in %1").arg(installerPath);
        return std::nullopt;
    }
    const std::optional<QString> installed = installedVersion(received, config, system);
    const std::optional<double> installedNumber =
        installed ? VersionNumber(*installed) : std::nullopt;
    if (!installedNumber) {
        reason = QStringLiteral("no version of the installed %1").arg(*received.AppExeName);
        return std::nullopt;
    }
    // An equal or older version ends here with no reason set, before the signature is looked at.
    if (!(*VersionNumber(*offered) > *installedNumber))
        return std::nullopt;

    // An unreadable .sig file becomes an empty signature, which verify rejects.
    const std::optional<QByteArray> signature =
        system.readFile(installerPath + QStringLiteral(".sig"));
    const Signature::Result verdict =
        Signature::verify(*installer, signature.value_or(QByteArray()), config.publicKey);
    if (verdict != Signature::Result::Valid) {
        reason = QStringLiteral("%1 %2 not offered: %3")
                     .arg(installerPath, *offered, Signature::describe(verdict));
        return std::nullopt;
    }
    return Offer{*received.AppExeName, *received.InstallerName, *offered, *installer};
}

} // namespace

std::optional<Offer> CheckForUpdate(const Relaunch::Received &received, const UpdaterConfig &config,
                                    UpdaterSystem &system)
{
    QString reason;
    std::optional<Offer> offer = check(received, config, system, reason);
    if (offer)
        return offer;
    if (!reason.isEmpty())
        system.reportToStandardError(reason);
    restartApplication(received, system);
    return std::nullopt;
}

void acceptOffer(const Offer &offer, const Relaunch::Received &received, UpdaterSystem &system)
{
    const std::optional<QString> staged =
        system.stageInstaller(offer.InstallerName, offer.installer);
    // The installer gets no arguments. Once it has started, the application is not restarted here.
    if (staged && system.start(Relaunch::Launch{*staged, {}}))
        return;
    system.reportToStandardError(
        QStringLiteral("cannot start the installer %1").arg(staged.value_or(offer.InstallerName)));
    restartApplication(received, system);
}
