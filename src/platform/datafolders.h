#pragma once

#include <QString>

// The per-user folder where txsetup keeps what it writes by itself (kept
// output settings, kept linearisation tables): on Linux
// "~/.local/share/<company>/txsetup". It is the window's application data
// folder, and txsetup-cli, which runs under another application name, uses
// the same one so that both find what the other kept.
QString programDataFolder();
