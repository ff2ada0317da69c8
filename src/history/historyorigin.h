#pragma once

#include <QString>

class SettingsStore;

// Where the program's history entries are made: the bench (the setting
// Config/Bench of txsetup, else the host name) and the site (Config/Site,
// empty when not set). The window and txsetup-cli read it alike.
struct HistoryOrigin
{
    QString bench;
    QString site;
};

// The origin the settings name; with no settings, the host name and no site.
HistoryOrigin historyOrigin(const SettingsStore *settings);
