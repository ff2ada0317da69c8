#include "qtsettingsstore.h"

#include <QSettings>

static const QString kOrganisation = QStringLiteral("VB and VBA Program Settings");

QString QtSettingsStore::get(const QString &application, const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, application);
    return s.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void QtSettingsStore::save(const QString &application, const QString &section, const QString &key,
                           const QString &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, application);
    s.setValue(section + QLatin1Char('/') + key, value);
}
