#pragma once

#include "settingsstore.h"

class Prompts;

// The per-user store through QSettings in the native format. Each application
// name is its own store under the organisation "VB and VBA Program Settings",
// which on Windows is the registry area where the program has always kept
// them (HKCU\Software\VB and VBA Program Settings\<application>\<section>),
// so settings of earlier installations carry over.
//
// A save that cannot be written leaves the store as it was. It is told
// through the prompts given (the path and the reason), once: later failures
// are not told again until a save has gone through.
class QtSettingsStore final : public SettingsStore
{
public:
    explicit QtSettingsStore(Prompts *prompts = nullptr) : m_prompts(prompts) {}

    QString get(const QString &application, const QString &section, const QString &key,
                const QString &defaultValue) const override;
    void save(const QString &application, const QString &section, const QString &key,
              const QString &value) override;

    // Where an application's settings are kept: a file, or on Windows a
    // registry key.
    static QString locationOf(const QString &application);

private:
    Prompts *m_prompts;
    bool m_failing = false;
};
