#include "platform/datafolders.h"

#include <QStandardPaths>

QString programDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/" TXSETUP_COMPANY_NAME "/txsetup");
}
