#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The texts of the first tab's lists and the unit suffixes, as the window
// shows them and txsetup-cli prints them. A list index is the value the
// instrument holds (display mode, units, custom units, decimal point, fault
// level, display alarm).
namespace SettingsLists {

// "Pa", "KPa", "mb", "mm H2O", "\"H2O", "mm Hg", "\"Hg"; on high-pressure
// firmware entries 0 and 3 read "bar" and "PSI".
QStringList units(bool highPressure = false);
// "Eng. Units", "Cust. Units", "Sqr. Root".
QStringList displayModes();
// "Low", "High".
QStringList faultLevels();
// The 31 standard custom units (the volume-flow extras come after them, see
// customUnitExtras()).
QStringList customUnits();
// "NNNN", "NNN.N", "NN.NN", "N.NNN", ".NNNN".
QStringList decimalPoints();
// "OFF", "1", "2".
QStringList displayAlarms();
// The suffix of each pressure unit after the full scale ("  Pa" ...; entry
// 7 empty); on high-pressure firmware entries 0 and 3 are "  bar", "  PSI".
std::array<QString, 8> unitSuffixes(bool highPressure = false);

} // namespace SettingsLists
