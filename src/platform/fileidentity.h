#pragma once

#include <QString>

#include <optional>

// Which file a path names at this moment, as the file system tells files
// apart (device and inode on Unix). Two identities compare equal when the
// path still names the same file: a file deleted and made again, or another
// file renamed in its place, compares different. Looked up without opening
// the file, so asking never disturbs another user's locks on it.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// Empty when nothing is at path. Where the system cannot tell files apart
// this way (Windows, where an open database file cannot be deleted or
// replaced anyway), every existing file has the same identity.
std::optional<FileIdentity> fileIdentity(const QString &path);
