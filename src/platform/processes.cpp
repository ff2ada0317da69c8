/*
 * Starts programs through QProcess, detached, so they can outlive this one.
 */
#include "processes.h"

#include <QProcess>

bool QtProcesses::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
