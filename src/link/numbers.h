#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

struct Utils;

// The number conversions shared by the whole program.
//
// Instrument replies and a few entry checks use LeadingNumber, which reads
// the number at the start of a text with "." as the decimal separator in
// every locale. User entries go through ValLocal, which accepts "." and ","
// alike. Values shown to the user are instrument counts divided by 10^d,
// written in the shortest single-precision form with the locale's separator;
// values typed by the user become counts by multiplying by 10^d and rounding
// halves to the even neighbour.
//
// None of these functions throws; a conversion that cannot be made gives an
// empty optional.

// The number formed by the leading characters of text. Blanks, tabs and line
// feeds are skipped wherever they stand ("1 2" reads 12); an optional sign,
// digits, one "." and more digits; reading stops at the first other
// character (so the CR of a reply ends it). 0 when the text starts with no
// number. A text of more than about 300 digits before the point gives
// +/-infinity (convert to a count with countFromNumber, never with a plain
// cast); one of more than about 320 zeros after the point reads as 0.
double LeadingNumber(QStringView text);
// As LeadingNumber, but empty when the text holds no digit before the first
// character that cannot belong to the number ("Error", "", "-", ".").
std::optional<double> leadingNumberIfAny(QStringView text);

// Whether the locale writes decimals with a comma: its own conversion of
// "1.2" gives 12 or fails. Decides Utils::DecimalComma at start-up.
bool decimalCommaFor(const QLocale &locale = QLocale());

// A user entry as a number, "." and "," both taken as the decimal separator:
// the one the locale does not use is replaced by the one it uses
// (Utils::DecimalComma tells which), then the locale converts the text.
// Group separators are refused, so "1,000.5" is no number anywhere. Empty
// when the text is not a finite number.
std::optional<double> ValLocal(const Utils &utils, const QString &text,
                               const QLocale &locale = QLocale());

// x rounded to the nearest whole number, halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double x);
// x rounded half to even into an int; saturates at the int limits, NaN
// gives 0. The safe way to turn a LeadingNumber result into a count.
int countFromNumber(double x);

// The instrument counts for a shown value with d decimal places: value x
// 10^d, halves to the even neighbour. The scaling is done on the value's
// shortest decimal digits, so "0.155" at d = 2 is the half 15.5 and gives
// 16, as the user wrote it. Empty for a non-finite value or one whose counts
// do not fit an int.
std::optional<int> countsFromValue(double value, int decimals);
// A user entry (through ValLocal) as counts with d decimal places.
std::optional<int> countsFromText(const Utils &utils, const QString &text, int decimals,
                                  const QLocale &locale = QLocale());

// The shortest decimal text that reads back as the same single-precision
// value, never in exponent form, with the locale's decimal separator and
// minus sign ("2.5" shows "2,5" in a comma locale; 3 shows "3").
QString shortestText(float value, const QLocale &locale = QLocale());
// counts / 10^d as shown in the window: the quotient in single precision
// (kept within the float limits; NaN shows 0) by shortestText. Whole counts
// and the single-precision counts of the settings alike.
QString countsToText(double counts, int decimals, const QLocale &locale = QLocale());
