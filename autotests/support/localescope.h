#pragma once

#include <QLocale>
#include <QString>

// Sets the default locale for the life of a test (or a part of it) and puts
// the one before back, also when the test fails early.
struct LocaleScope
{
    QLocale saved;
    explicit LocaleScope(const QLocale &locale) : saved(QLocale()) { QLocale::setDefault(locale); }
    explicit LocaleScope(const QString &name) : LocaleScope(QLocale(name)) {}
    ~LocaleScope() { QLocale::setDefault(saved); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
};
