/*
 * Asks the user database by effective user id on Unix, then falls back to environment variables.
 */
#include "osuser.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

QString operatingSystemUser()
{
#ifdef Q_OS_UNIX
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() may give -1 for no fixed limit.
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd *found = nullptr;
    // An unknown id also returns 0, but leaves found null. The name lies in buffer, hence the
    // copy.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const char *const names[] = {"USER", "LOGNAME"};
#else
    const char *const names[] = {"USERNAME", "USER"};
#endif
    for (const char *name : names) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    return QString();
}
