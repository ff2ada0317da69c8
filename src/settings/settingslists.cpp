/*
 * Supplies the fixed texts of the selection lists and the unit suffixes. The position of a text is
 * the value exchanged with the instrument, so entries may be reworded but not reordered.
 */
#include "settingslists.h"

namespace {
// Set up during program start; a static object in another source file must not call these
// functions from its initializer, as this text may still be empty then.
const QString inch = QStringLiteral("\"");
}

namespace SettingsLists {

// High-pressure firmware replaces entries 0 and 3 in place, so the other units keep their index.
QStringList units(bool highPressure)
{
    return {highPressure ? QStringLiteral("bar") : QStringLiteral("Pa"),
            QStringLiteral("KPa"),
            QStringLiteral("mb"),
            highPressure ? QStringLiteral("PSI") : QStringLiteral("mm H2O"),
            inch + QStringLiteral("H2O"),
            QStringLiteral("mm Hg"),
            inch + QStringLiteral("Hg")};
}

// The editor relies on this order: 0 selects pressure units and 2 is the square root mode it may
// refuse.
QStringList displayModes()
{
    return {QStringLiteral("Eng. Units"), QStringLiteral("Cust. Units"),
            QStringLiteral("Sqr. Root")};
}

QStringList faultLevels()
{
    return {QStringLiteral("Low"), QStringLiteral("High")};
}

QStringList customUnits()
{
    // The superscript three is given by its code point, which does not depend on the encoding of
    // the source.
    const QString cube = QString(QChar(0x00B3));
    return {QStringLiteral("Pa"),
            QStringLiteral("KPa"),
            QStringLiteral("mb"),
            QStringLiteral("mm H2O"),
            inch + QStringLiteral("H2O"),
            QStringLiteral("mm Hg"),
            inch + QStringLiteral("Hg"),
            QStringLiteral("PSI"),
            QStringLiteral("m/sec"),
            QStringLiteral("mph"),
            QStringLiteral("ft/sec"),
            QStringLiteral("ft/min"),
            QStringLiteral("kmh"),
            QStringLiteral("ltr/sec"),
            QStringLiteral("ltr/min"),
            QStringLiteral("ltr/hour"),
            QStringLiteral("ft") + cube + QStringLiteral("/sec"),
            QStringLiteral("ft") + cube + QStringLiteral("/min"),
            QStringLiteral("ft") + cube + QStringLiteral("/hour"),
            QStringLiteral("m") + cube + QStringLiteral("/sec"),
            QStringLiteral("m") + cube + QStringLiteral("/min"),
            QStringLiteral("m") + cube + QStringLiteral("/hour"),
            QStringLiteral("lb/sec"),
            QStringLiteral("lb/min"),
            QStringLiteral("lb/hour"),
            QStringLiteral("kg/sec"),
            QStringLiteral("kg/min"),
            QStringLiteral("kg/hour"),
            QStringLiteral("mA"),
            QStringLiteral("%"),
            QStringLiteral("___")};
}

QStringList decimalPoints()
{
    // The index equals the number of digits after the point.
    return {QStringLiteral("NNNN"), QStringLiteral("NNN.N"), QStringLiteral("NN.NN"),
            QStringLiteral("N.NNN"), QStringLiteral(".NNNN")};
}

QStringList displayAlarms()
{
    return {QStringLiteral("OFF"), QStringLiteral("1"), QStringLiteral("2")};
}

std::array<QString, 8> unitSuffixes(bool highPressure)
{
    // The two leading spaces separate the suffix from the number, since fullScaleText joins them
    // directly.
    return {highPressure ? QStringLiteral("  bar") : QStringLiteral("  Pa"),
            QStringLiteral("  KPa"),
            QStringLiteral("  mb"),
            highPressure ? QStringLiteral("  PSI") : QStringLiteral("  mm H2O"),
            QStringLiteral("  ") + inch + QStringLiteral("H2O"),
            QStringLiteral("  mm Hg"),
            QStringLiteral("  ") + inch + QStringLiteral("Hg"),
            QString()};
}

} // namespace SettingsLists
