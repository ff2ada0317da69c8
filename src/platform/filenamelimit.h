#pragma once

#include <QString>

#include <optional>

// Whether a file called name fits in folder with room for a file whose
// name is extra characters longer: the temporary file a save writes beside
// the one it replaces. Empty when it fits; else the system's reason ("File
// name too long"). The limit is the folder's file system's (pathconf on
// POSIX; 255 characters on Windows).
std::optional<QString> nameTooLongIn(const QString &folder, const QString &name, int extra);
