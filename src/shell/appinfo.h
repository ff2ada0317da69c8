#pragma once

#include <QString>

// The program's own identity, shown by the splash and the about window. The
// version numbers come from the CMake project version; the company name is
// the one the Windows version resource carries.
namespace AppInfo {

inline QString title()
{
    return QStringLiteral("txsetup");
}

inline QString companyName()
{
    return QStringLiteral(TXSETUP_COMPANY_NAME);
}

// "Version 4.8.4": major, minor and revision.
inline QString versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(TXSETUP_VERSION_MAJOR)
        .arg(TXSETUP_VERSION_MINOR)
        .arg(TXSETUP_VERSION_PATCH);
}

} // namespace AppInfo
