/*
 * Keeps each value in a map under one key joined from application, section and key, and counts the
 * saves.
 */
#pragma once

#include "settingsstore.h"

#include <QMap>

// The tests' settings store: a map in memory, open to inspection.
class MemorySettingsStore final : public SettingsStore
{
public:
    QString get(const QString &application, const QString &section, const QString &key,
                const QString &defaultValue) const override
    {
        // The default stands in only for a key never saved; a saved empty text comes back empty.
        return m_values.value(path(application, section, key), defaultValue);
    }
    void save(const QString &application, const QString &section, const QString &key,
              const QString &value) override
    {
        // A repeated key replaces its value, yet the count below still goes up.
        m_values.insert(path(application, section, key), value);
        ++m_saves;
    }
    bool contains(const QString &application, const QString &section, const QString &key) const
    {
        return m_values.contains(path(application, section, key));
    }
    int saveCount() const { return m_saves; }

private:
    static QString path(const QString &a, const QString &s, const QString &k)
    {
        // "txsetup", "Ports" and "Port1" give "txsetup/Ports/Port1"; case matters.
        return a + QLatin1Char('/') + s + QLatin1Char('/') + k;
    }
    QMap<QString, QString> m_values;
    int m_saves = 0;
};
