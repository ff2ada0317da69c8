#include "filenamelimit.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

std::optional<QString> nameTooLongIn(const QString &folder, const QString &name, int extra)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    constexpr qsizetype Limit = 255; // UTF-16 code units on NTFS, FAT and exFAT
    if (name.size() + extra <= Limit)
        return std::nullopt;
    return qt_error_string(ERROR_FILENAME_EXCED_RANGE);
#else
    long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    if (QFile::encodeName(name).size() + extra <= limit)
        return std::nullopt;
    return qt_error_string(ENAMETOOLONG);
#endif
}
