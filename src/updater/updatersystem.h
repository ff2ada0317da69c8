#pragma once

#include "relaunchcommand.h"

#include <QByteArray>
#include <QString>

#include <optional>

// relauncher's one seam to the outside world: reading files, starting
// programs, staging the installer, and standard error. The program uses
// QtUpdaterSystem; the tests record what would have been started.
class UpdaterSystem
{
public:
    virtual ~UpdaterSystem() = default;
    // The whole file, or nullopt when it cannot be read (missing, folder
    // unreachable, no access).
    virtual std::optional<QByteArray> readFile(const QString &path) = 0;
    // Starts the program as a normal window without waiting; true when it started.
    virtual bool start(const Relaunch::Launch &launch) = 0;
    // Writes the checked installer bytes to a new private local folder under
    // the file name given and returns the written file's path.
    virtual std::optional<QString> stageInstaller(const QString &fileName,
                                                  const QByteArray &bytes) = 0;
    virtual void reportToStandardError(const QString &line) = 0;
};

class QtUpdaterSystem final : public UpdaterSystem
{
public:
    std::optional<QByteArray> readFile(const QString &path) override;
    bool start(const Relaunch::Launch &launch) override;
    std::optional<QString> stageInstaller(const QString &fileName,
                                          const QByteArray &bytes) override;
    void reportToStandardError(const QString &line) override;
};
