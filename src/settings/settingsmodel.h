#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

struct Utils;

// The instrument's user settings as the first tab holds them, in the
// instrument's own encoding ("counts": shown value x 10^d), with a write mark
// per writable parameter and the count of writes the next "Write to Tx"
// should expect. Filled by the settings read, changed by the editing of the
// first tab, sent back by the settings write.
//
// The per-unit tables UnitDecimals and UnitSuffix and the option word
// (OptionBits, SqrtAvailable) are shared with the data file code and live in
// Utils, not here.
struct SettingsModel
{
    // Parameter 19: the decimal text of the interval read; "0" when it was
    // below 0 or above 240.
    QString AutoZeroSetting = QStringLiteral("0");
    // Parameter 22, bit 0 clear: the auto-zero option is fitted.
    bool AutoZeroFitted = false;
    // Parameters 32 to 39: full scale in counts of each pressure unit.
    std::array<std::int32_t, 8> RangeCounts{};

    float DpLoCounts = 0;             // 04
    float DpHiCounts = 0;             // 05
    float DispLoCounts = 0;           // 07
    float DispHiCounts = 0;           // 08
    std::int16_t PinNumber = 0;       // 00
    float FilterTenths = 0;           // 01
    std::uint8_t DisplayMode = 0;     // 02
    std::uint8_t UnitsIndex = 0;      // 03
    std::uint8_t CustUnitsIndex = 0;  // 10
    std::uint8_t DisplayDecimals = 0; // 06
    std::uint8_t FaultLevel = 0;      // 09
    float Relay1SetCounts = 0;        // 11
    float Relay1ResetCounts = 0;      // 12
    float Relay2SetCounts = 0;        // 13
    float Relay2ResetCounts = 0;      // 14
    float Relay1DelaySecs = 0;        // 15
    float Relay2DelaySecs = 0;        // 16
    float Relay1AlarmValue = 0;       // 20
    float Relay2AlarmValue = 0;       // 21

    // The reply lines to "!VE 40" and "!VE 41" as received (empty until
    // read), unpacked by SplitHexDigits.
    QString Param40Reply;
    QString Param41Reply;

    // Write marks of the writable parameters 00 to 16, 20 and 21.
    static bool isWritable(int param);
    bool marked(int param) const;
    void setMark(int param);
    void clearMark(int param);
    void clearMarks(int first, int last);
    void clearAllMarks() { clearMarks(0, MarkSlots - 1); }

    // The writes the next "Write to Tx" should expect; it only sizes the
    // progress steps. An addition that would take it past 255 is not made.
    std::uint8_t PendingWrites = 0;
    void addPendingWrites(int n);

    // The leave-validation of these boxes runs only while they are armed:
    // set by a successful read, cleared by blanking.
    enum RangeBox { dplo, dphi, dslo, dshi };
    std::array<bool, 4> RangeBoxArmed{};
    bool FilterArmed = false;

    // Full scale of unit u in counts; 0 for a unit outside 0..7 (an
    // instrument value the tables have no entry for).
    std::int32_t rangeCountsOf(int u) const;

    static constexpr int MarkSlots = 22;

private:
    std::array<bool, MarkSlots> m_marks{};
};

// Decimal places of unit u from Utils::UnitDecimals; 0 outside 0..7.
int unitDecimalsOf(const Utils &utils, int u);
// Suffix of unit u from Utils::UnitSuffix; empty outside 0..7.
QString unitSuffixOf(const Utils &utils, int u);

// Unpacks the decimal places of the eight units from the digit texts of
// parameters 40 and 41: each number, written in hexadecimal, gives one
// unit's decimal places per digit, the least significant digit first; with
// more than four digits that half of the table is left unchanged.
void SplitHexDigits(const QString &first, const QString &second, std::array<int, 8> &UnitDecimals);
// Characters 2 to 6 of a "!VE" reply: its digits without the sign position.
QString replyDigits(const QString &reply);

// --- Reading ---------------------------------------------------------------

// The 32 exchanges of the settings read, in their order. Param 22 is read
// as its bit 0 through ParamFlag; the others with "!VE " and two digits.
inline constexpr std::array<int, 32> ReadOrder{19, 22, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                                               41, 42, 4,  5,  7,  8,  0,  1,  2,  3,  10,
                                               6,  9,  11, 12, 13, 14, 15, 16, 20, 21};

// Stores the reply to "!VE n" (one of ReadOrder, not 22) into the model, or
// for 40, 41 and 42 into the model's reply texts and the option word in utils.
void storeReadReply(SettingsModel &model, Utils &utils, int param, const QString &reply);

// Saturating conversions of a reply's number into the model's field types.
std::uint8_t toByteField(double value);
std::int16_t toInt16Field(double value);
float toSingleField(double value);

// --- Showing ---------------------------------------------------------------

// The PIN as four digits with leading zeros ("0007").
QString pinText(int pin);
// The auto-zero list: "OFF", then 1..240 as whole minutes ("E740A03"
// firmware) or as tenths of an hour "0.1".."24.0" in the locale's form.
QStringList autoZeroEntries(bool minutes, const QLocale &locale = QLocale());
// Whether firmware with this issue text counts its auto-zero interval in
// minutes.
bool autoZeroInMinutes(const QString &firmwareIssue);
// Whether this issue text is the high-pressure variant (units bar and PSI).
bool isHighPressureFirmware(const QString &firmwareIssue);
// The high-pressure unit table is configured when parameter 40 holds one
// of the two range codes.
bool highPressureRangesConfigured(const QString &param40Reply);
// The list index that a setting text or value selects, or -1 for none
// (out of 0..count-1, or not a number).
int listIndexFor(double value, int count);
// Full scale of unit u as shown: counts / 10^d and the unit's suffix.
QString fullScaleText(const SettingsModel &model, const Utils &utils, int u,
                      const QLocale &locale = QLocale());

// The decimal places d of each kind of value.
int pressureDecimals(const SettingsModel &model, const Utils &utils);
inline int displayDecimals(const SettingsModel &model)
{
    return model.DisplayDecimals;
}
// The relay levels are display values (display modes 1 and 2), else
// pressures.
bool relaysInDisplayUnits(const SettingsModel &model);
// d of the relay levels: the display's in display modes 1 and 2, else the
// pressure unit's.
int relayDecimals(const SettingsModel &model, const Utils &utils);

// --- Writing ---------------------------------------------------------------

// One row of the fixed write order: the parameter (19 means "while the
// auto-zero option is fitted", the rest "while marked"), sent as "!SE" with
// the number in two digits.
struct WriteRow
{
    int param;
};
extern const std::array<WriteRow, 20> WriteOrder;

// The list selections that some rows send.
struct WriteListIndexes
{
    int autoZero = 0;   // cboAZero
    int relay1Cond = 0; // Relay1Cond
    int relay2Cond = 0; // Relay2Cond
};

// Whether a row is due.
bool writeRowDue(const SettingsModel &model, const WriteRow &row);
// The full command of a row: "!SE nn " and the value in decimal (whole
// fields and list indexes as integers, the single-precision fields in their
// shortest form). The instrument reads plain decimal text, so a fraction is
// always written with a point, whatever the user's locale.
QString writeCommand(const SettingsModel &model, const WriteRow &row,
                     const WriteListIndexes &lists);
// Clears a row's condition after its write succeeded.
void clearWriteRow(SettingsModel &model, const WriteRow &row);
// The progress step of the write: 140 / writes - 1, halves to even; no
// writes count as one.
int progressStep(int pendingWrites);
