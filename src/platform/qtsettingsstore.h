#pragma once

#include "settingsstore.h"

// The per-user store through QSettings in the native format. Each application
// name is its own store under the organisation "VB and VBA Program Settings",
// which on Windows is the registry area where the program has always kept
// them (HKCU\Software\VB and VBA Program Settings\<application>\<section>),
// so settings of earlier installations carry over.
class QtSettingsStore final : public SettingsStore
{
public:
    QString get(const QString &application, const QString &section, const QString &key,
                const QString &defaultValue) const override;
    void save(const QString &application, const QString &section, const QString &key,
              const QString &value) override;
};
