#pragma once

#include <QString>

// The per-user settings store: text values addressed by application, section
// and key, as the program has always kept them.
class SettingsStore
{
public:
    // Where the program keeps its own settings: the application is its
    // title, the section "Config" (the port mapping of Linux has "Ports").
    static inline const QString ProgramApplication = QStringLiteral("txsetup");
    static inline const QString ConfigSection = QStringLiteral("Config");

public:
    virtual ~SettingsStore() = default;
    virtual QString get(const QString &application, const QString &section, const QString &key,
                        const QString &defaultValue = QString()) const = 0;
    virtual void save(const QString &application, const QString &section, const QString &key,
                      const QString &value) = 0;
};
