#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the four-part file version of a Windows program file (PE: an .exe
// such as an installer) from its version resource, on any system.
//
// The reader follows the file's own tables: the DOS header's pointer to the
// PE header, the section table, the resource directory (type 16,
// RT_VERSION; the first name and the first language under it) and the
// VS_VERSIONINFO block whose VS_FIXEDFILEINFO (signature 0xFEEF04BD) holds
// the file version as two 32-bit words. Every offset is checked against the
// file before it is read: a file that is not a valid program file, or has no
// version resource, gives nullopt, never a crash.
//
// The result is "major.minor.build.revision", each part 0 to 65535.
std::optional<QString> peFileVersion(const QByteArray &file);
