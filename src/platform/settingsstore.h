#pragma once

#include <QString>

// The per-user settings store: text values addressed by application, section
// and key, as the program has always kept them.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QString get(const QString &application, const QString &section, const QString &key,
                        const QString &defaultValue = QString()) const = 0;
    virtual void save(const QString &application, const QString &section, const QString &key,
                      const QString &value) = 0;
};
