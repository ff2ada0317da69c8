#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How an instrument's analogue output is wired and scaled: the supply types
// and output ranges of the "Final Settings" tab and the record each range
// gives (the unit of the meter reading, the DAC counts a calibration starts
// from and the readings it must reach). The list entries are indexed by
// position, so the tables here are the one place that fixes their texts,
// their order and their records.
namespace OutputConfig {

enum class Supply { TwoWire, ThreeWire, FourWire };

struct Record
{
    QString OutputUnitWord; // "mA" or "Volts"
    double DefaultZeroDac = 0;
    double DefaultFsdDac = 0;
    double ZeroTarget = 0;
    double FsdTarget = 0;
};

// "2  Wire", "3  Wire", "4  Wire" (two blanks before "Wire").
QStringList supplyEntries();
// The supply of entry i of supplyEntries(); empty for another index.
std::optional<Supply> supplyAt(int index);
// "mA" for a current output, "Volts" for the voltage outputs.
QString unitWord(Supply supply);
// The range entries of a supply, in list order.
QStringList rangeEntries(Supply supply);
// The record of entry index of rangeEntries(supply); empty outside the list.
std::optional<Record> record(Supply supply, int index);
// Voltage outputs have the range pot VR3 to set before the calibration.
inline bool hasRangePot(Supply supply)
{
    return supply != Supply::TwoWire;
}

} // namespace OutputConfig
