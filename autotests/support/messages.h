#pragma once

#include <QString>

// The program's messages that tests of several parts expect, written out
// here once as the user reads them.
inline const QString kLost = QStringLiteral("The Device has stopped responding, try again");
inline const QString kCommsError = QStringLiteral("comms error");
