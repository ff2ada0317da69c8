#pragma once

#include <QString>

// The operating-system account the program runs as: on Unix the name of
// the effective user id in the system's user database (so it holds also
// when USER is unset or wrong), on Windows USERNAME. When the system does
// not know the account, USER, LOGNAME or USERNAME as set; empty when none.
QString operatingSystemUser();
