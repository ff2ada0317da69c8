/*
 * Reads files, starts programs, stages the installer and prints messages by means of Qt, turning
 * failures of the first three into an empty or false return value.
 */
#include "updatersystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

std::optional<QByteArray> QtUpdaterSystem::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readAll() can hand back part of a file when reading fails, so the error is asked for
    // afterwards; an empty file is a valid result.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool QtUpdaterSystem::start(const Relaunch::Launch &launch)
{
    return QProcess::startDetached(launch.program, launch.arguments);
}

std::optional<QString> QtUpdaterSystem::stageInstaller(const QString &fileName,
                                                       const QByteArray &bytes)
{
    // The folder outlives relauncher: the installer runs from it after we end.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/relauncher-XXXXXX"));
    if (!dir.isValid())
        return std::nullopt;
    dir.setAutoRemove(false);
    const QString path = dir.filePath(fileName);
    QFile file(path);
    // write() may only fill a buffer, so flush() is part of the test: a full disk then fails here
    // and no path is returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void QtUpdaterSystem::reportToStandardError(const QString &line)
{
    std::fprintf(stderr, "relauncher: %s\n", qUtf8Printable(line));
}
