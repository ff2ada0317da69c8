#pragma once

#include "link/instrument.h"
#include "settings/settingsmodel.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

struct Utils;

// The user settings of the first tab as txsetup-cli's "read" prints them:
// one item per setting with its label (the setup report's wording), the
// parameter behind it, its value in instrument counts and the text the
// window shows for it, and whether the window offers it on this instrument.
struct SettingItem
{
    QString key;    // a stable name for scripts ("filter", "relay1On", ...)
    QString label;  // "Filter Time(s)"
    int parameter;  // the instrument parameter, -1 for the texts of "!I" and "!U"
    double counts;  // the value as the instrument holds it (0 for texts)
    QString shown;  // as the window shows it
    bool available; // the window's control is usable on this instrument
};

// Builds the items from a settings model filled by the settings read, the
// identification and the unit identity (empty: "Not Available"). utils
// must hold the unit decimals and suffixes of that read.
QList<SettingItem> settingItems(const SettingsModel &model, const Utils &utils,
                                const InstrumentId &id, const std::optional<QString> &unitId,
                                const QLocale &locale);

// The text the window's control shows after a first "Read from Tx" in a
// window just opened, for the setup report: the item behind the control
// (UnitID: "unitId", dplo: "pressureLow", ...). Where a fresh window shows
// something other than the item (the display-alarm lists of an instrument
// without relays keep their first entry), that text. Empty for a name that
// is no control of the first tab.
QString reportTextOf(const QList<SettingItem> &items, const char *control);
