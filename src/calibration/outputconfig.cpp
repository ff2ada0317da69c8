/*
 * Holds the fixed tables of output ranges and answers lookups in them by list position. A supply
 * index becomes a Supply through supplyAt(), and that Supply selects the table from which
 * rangeEntries() takes the texts and record() the numbers. Because both read the same rows, a
 * range's text and its record cannot drift apart.
 */
#include "outputconfig.h"

#include <array>

namespace OutputConfig {

namespace {

// Plain pointers and doubles let the tables be constexpr; the QString texts are made on request.
struct Row
{
    const char *entry;
    double zeroDac;
    double fsdDac;
    double zeroTarget;
    double fsdTarget;
};

constexpr std::array<Row, 1> kTwoWire{{{"4-20mA", 550, 3600, 4, 20}}};

// Rows with a raised zero share one pair of counts: the zero target is a fifth of full scale, as
// in 1-5 v, and 759 is about a fifth of 3804.
constexpr std::array<Row, 10> kThreeWire{{
    {"0-0.5 v", 3, 3800, 0.002, 0.5},
    {"0-1 v", 3, 3800, 0.002, 1},
    {"0-2 v", 3, 3800, 0.002, 2},
    {"0-5 v", 3, 3800, 0.003, 5},
    {"0-10 v", 3, 3800, 0.004, 10},
    {"0.1-0.5 v", 759, 3804, 0.1, 0.5},
    {"0.2-1 v", 759, 3804, 0.2, 1},
    {"0.4-2 v", 759, 3804, 0.4, 2},
    {"1-5 v", 759, 3804, 1, 5},
    {"2-10 v", 759, 3804, 2, 10},
}};

// The plus-minus sign is U+00B1.
constexpr std::array<Row, 10> kFourWire{{
    {"0-0.5 v", 495, 3820, 0, 0.5},
    {"0-1 v", 495, 3820, 0, 1},
    {"0-2 v", 495, 3820, 0, 2},
    {"0-5 v", 495, 3820, 0, 5},
    {"0-10 v", 495, 3820, 0, 10},
    {"\u00b1 0.5 v", 433, 3700, -0.5, 0.5},
    {"\u00b1 1 v", 433, 3700, -1, 1},
    {"\u00b1 2 v", 433, 3700, -2, 2},
    {"\u00b1 5 v", 433, 3700, -5, 5},
    {"\u00b1 10 v", 433, 3700, -10, 10},
}};

template <std::size_t N> QStringList entriesOf(const std::array<Row, N> &rows)
{
    QStringList out;
    // The plus-minus sign takes two bytes in UTF-8, so a Latin-1 conversion would show two
    // characters for it.
    for (const Row &r : rows)
        out << QString::fromUtf8(r.entry);
    return out;
}

template <std::size_t N>
std::optional<Record> recordOf(const std::array<Row, N> &rows, int index, const QString &unit)
{
    // Refuses a negative index before the cast to an unsigned type would turn it into a huge one.
    // With ten rows, 9 gives the last record and 10 gives none.
    if (index < 0 || index >= static_cast<int>(N))
        return std::nullopt;
    const Row &r = rows[static_cast<std::size_t>(index)];
    // Filled by position: the four doubles must follow the field order of Record, as a swapped
    // pair would still compile.
    return Record{unit, r.zeroDac, r.fsdDac, r.zeroTarget, r.fsdTarget};
}

} // namespace

QStringList supplyEntries()
{
    return {QStringLiteral("2  Wire"), QStringLiteral("3  Wire"), QStringLiteral("4  Wire")};
}

// The cases must keep the order of supplyEntries(), since nothing but the position links a text to
// its Supply.
std::optional<Supply> supplyAt(int index)
{
    switch (index) {
    case 0:
        return Supply::TwoWire;
    case 1:
        return Supply::ThreeWire;
    case 2:
        return Supply::FourWire;
    default:
        return std::nullopt;
    }
}

QString unitWord(Supply supply)
{
    return supply == Supply::TwoWire ? QStringLiteral("mA") : QStringLiteral("Volts");
}

QStringList rangeEntries(Supply supply)
{
    switch (supply) {
    case Supply::TwoWire:
        return entriesOf(kTwoWire);
    case Supply::ThreeWire:
        return entriesOf(kThreeWire);
    case Supply::FourWire:
        return entriesOf(kFourWire);
    }
    // Reached only by a value outside the enumerators, which yields an empty list.
    return {};
}

std::optional<Record> record(Supply supply, int index)
{
    const QString unit = unitWord(supply);
    switch (supply) {
    case Supply::TwoWire:
        return recordOf(kTwoWire, index, unit);
    case Supply::ThreeWire:
        return recordOf(kThreeWire, index, unit);
    case Supply::FourWire:
        return recordOf(kFourWire, index, unit);
    }
    return std::nullopt;
}

} // namespace OutputConfig
