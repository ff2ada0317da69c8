#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QtGlobal>

// The bytes of one of the sample files in fixtures/.
inline QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(TX_FILES_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}
