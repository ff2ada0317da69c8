#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes contents to path through QSaveFile, so an existing file stays whole
// until the new one is complete and a failed write leaves it as it was.
// Empty on success, else the reason as the file system gives it.
std::optional<QString> saveFileAt(const QString &path, const QByteArray &contents);
