#pragma once

// Reading and writing whole files in tests.
#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of the file at path; "<missing>" when it cannot be read, so a
// comparison shows what went wrong.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes bytes as the whole file at path; false when that fails.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
