#pragma once

#include "relaunchcommand.h"

#include <QByteArray>
#include <QString>

#include <optional>

class UpdaterSystem;

// Where relauncher looks and what it trusts.
struct UpdaterConfig
{
    // Folder of the installers "Setup_<application>.exe"; empty: none
    // configured (no update is ever offered).
    QString updateFolder;
    // Raw 32-byte Ed25519 public key; empty: none configured (no installer
    // is ever offered).
    QByteArray publicKey;
    // Where the installed program's version comes from: its own Windows
    // version resource (on Windows), or the build's record beside it.
    enum class InstalledVersion { Resource, Record };
#ifdef Q_OS_WIN
    InstalledVersion installedVersion = InstalledVersion::Resource;
#else
    InstalledVersion installedVersion = InstalledVersion::Record;
#endif
};

// A newer, correctly signed installer to offer.
struct Offer
{
    QString AppExeName;
    QString InstallerName;
    QString OfferedVersion;
    QByteArray installer; // the bytes whose signature was checked
};

// The check at start-up. Either returns the offer, or has already started
// the application again with " BypassUpdate" (no newer installer, or any
// failure on the way, whose reason goes to standard error) and returns
// nullopt: relauncher then ends.
//
// The installer is read once; its signature and its version are taken from
// those same bytes. Its version comes from its Windows version resource on
// every system.
std::optional<Offer> CheckForUpdate(const Relaunch::Received &received, const UpdaterConfig &config,
                                    UpdaterSystem &system);

// "YES": write the checked installer bytes to a private local folder and
// start that copy, so the file run is the file that was checked. When it
// cannot be staged or started the application is started again instead.
void acceptOffer(const Offer &offer, const Relaunch::Received &received, UpdaterSystem &system);

// "NO" (and every restart): start the application again with the bypass
// word; a failure to start it is only written to standard error.
void restartApplication(const Relaunch::Received &received, UpdaterSystem &system);

// The update folder and a file name in it, with a separator between them
// when the folder has none at its end.
QString fileInFolder(const QString &folder, const QString &fileName);
