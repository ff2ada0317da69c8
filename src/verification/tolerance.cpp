/*
 * Turns typed tolerances, accuracies and decimal numbers into values, and writes such values back
 * as text. A parser first takes off blanks and any sign, then splits the leading number from the
 * rest, and reads the rest as a percentage word or a unit. The helpers pass views into the
 * caller's text along, and units are copied into the results, which may therefore outlive that
 * text. No state is kept between calls, and text that does not fit gives an empty optional.
 */
#include "tolerance.h"

#include <QLocale>

#include <cmath>

namespace Tolerances {

namespace {

// A number longer than this is no number a technician types.
constexpr qsizetype kMaxDigits = 40;

// The unsigned decimal at the start of text: its length (0: none).
qsizetype decimalLength(QStringView text)
{
    // i counts all accepted characters and digits only the figures. "2.5.1" stops at the second
    // point and gives 3, while a lone "." has no digit and gives 0.
    qsizetype i = 0;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > kMaxDigits)
        return 0;
    // A trailing point belongs to the number ("2." is 2).
    return i;
}

std::optional<double> unsignedDecimal(QStringView text)
{
    // The number must fill the whole text: in "1.5x" it is 3 characters long and the text 4, so
    // nothing is returned.
    if (text.isEmpty() || decimalLength(text) != text.size())
        return std::nullopt;
    QString plain = text.toString();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    // A bare point at either end is padded before the conversion: ",5" becomes "0.5" and "2."
    // becomes "2.0".
    if (plain.startsWith(QLatin1Char('.')))
        plain.prepend(QLatin1Char('0'));
    if (plain.endsWith(QLatin1Char('.')))
        plain.append(QLatin1Char('0'));
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

// The number at the start of a trimmed text and what follows it, trimmed.
struct Split
{
    double value;
    QStringView rest;
};
std::optional<Split> splitNumber(QStringView text)
{
    const qsizetype n = decimalLength(text);
    if (n == 0)
        return std::nullopt;
    const std::optional<double> v = unsignedDecimal(text.left(n));
    if (!v)
        return std::nullopt;
    return Split{*v, trimmed(text.mid(n))};
}

// A unit as written: printable, no "%", "/" (the limit separator) or a
// control character, at most a few words long ("mm H2O").
bool plausibleUnit(QStringView unit)
{
    if (unit.isEmpty() || unit.size() > 16)
        return false;
    for (QChar c : unit) {
        if (c == QLatin1Char('%') || c == QLatin1Char('/') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    // "2 3Pa" is no unit "3Pa", nor "1e3Pa" one of "e3Pa".
    const QChar first = unit.front();
    if (first.isDigit() || first == QLatin1Char('.') || first == QLatin1Char(','))
        return false;
    // An "e" is refused only when a digit or a sign follows, as in an exponent; a unit such as
    // "eV" passes.
    if ((first == QLatin1Char('e') || first == QLatin1Char('E')) && unit.size() > 1) {
        const QChar next = unit[1];
        if (next.isDigit() || next == QLatin1Char('+') || next == QLatin1Char('-'))
            return false;
    }
    return true;
}

bool same(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// "+", "-", "+-" or "±" before a limit.
enum class Sign { None, Plus, Minus, PlusMinus };
// Moves the caller's view past the sign and the blanks around it, so that the caller goes on with
// the bare number. Without a sign the view is still trimmed.
Sign takeSign(QStringView &text)
{
    text = trimmed(text);
    // The two-character signs are tested before the single ones; otherwise "+-2Pa" would count as
    // Plus and leave "-2Pa", which is no number.
    if (text.startsWith(QLatin1String("+-")) || text.startsWith(QLatin1String("-+"))) {
        text = trimmed(text.mid(2));
        return Sign::PlusMinus;
    }
    if (text.startsWith(QChar(0x00b1))) {
        text = trimmed(text.mid(1));
        return Sign::PlusMinus;
    }
    if (text.startsWith(QLatin1Char('+'))) {
        text = trimmed(text.mid(1));
        return Sign::Plus;
    }
    if (text.startsWith(QLatin1Char('-'))) {
        text = trimmed(text.mid(1));
        return Sign::Minus;
    }
    return Sign::None;
}

} // namespace

std::optional<double> parseDecimal(QStringView text)
{
    text = trimmed(text);
    const bool negative = text.startsWith(QLatin1Char('-'));
    // Only one "-" is taken off and no blank after it, so "--5" and "- 5" both fail in
    // unsignedDecimal().
    if (negative)
        text = text.mid(1);
    const std::optional<double> v = unsignedDecimal(text);
    if (!v)
        return std::nullopt;
    return negative ? -*v : *v;
}

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // The shortest round-trip digits, then written out without an exponent.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<Limit> parseLimit(QStringView text)
{
    const std::optional<Split> s = splitNumber(trimmed(text));
    if (!s)
        return std::nullopt;
    // Blanks around "%" are allowed, so "0.25 % span" gives 0.25 of the span. "0.25%" alone is
    // refused, since it does not say what the percentage refers to.
    if (s->rest.startsWith(QLatin1Char('%'))) {
        const QStringView word = trimmed(s->rest.mid(1));
        if (same(word, "span"))
            return Limit{s->value, Kind::PercentSpan, {}};
        if (same(word, "reading"))
            return Limit{s->value, Kind::PercentReading, {}};
        return std::nullopt;
    }
    // An empty rest fails here too: a tolerance of "2" needs its unit, whereas parseAccuracy()
    // takes a bare number.
    if (!plausibleUnit(s->rest))
        return std::nullopt;
    return Limit{s->value, Kind::Absolute, s->rest.toString()};
}

std::optional<Tolerance> parseTolerance(QStringView text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        // "2Pa", "+-2Pa" and "±2Pa" all arrive at parseLimit() as "2Pa", and the one limit then
        // serves for both sides.
        QStringView one = text;
        const Sign sign = takeSign(one);
        if (sign == Sign::Plus || sign == Sign::Minus)
            return std::nullopt; // one side only says nothing of the other
        const std::optional<Limit> l = parseLimit(one);
        if (!l)
            return std::nullopt;
        return Tolerance{*l, *l};
    }
    QStringView first = text.left(slash);
    QStringView second = text.mid(slash + 1);
    const Sign s1 = takeSign(first);
    const Sign s2 = takeSign(second);
    const std::optional<Limit> l1 = parseLimit(first);
    const std::optional<Limit> l2 = parseLimit(second);
    if (!l1 || !l2)
        return std::nullopt;
    // The signs decide which limit is which, not the order: "-0.2%span/+0.3%span" gives 0.3 above
    // and 0.2 below. Two equal signs, a missing one or "+-" on either side is refused. The two
    // limits may differ in kind.
    if (s1 == Sign::Plus && s2 == Sign::Minus)
        return Tolerance{*l1, *l2};
    if (s1 == Sign::Minus && s2 == Sign::Plus)
        return Tolerance{*l2, *l1};
    return std::nullopt;
}

QString kindText(const Limit &limit)
{
    switch (limit.kind) {
    case Kind::PercentSpan:
        return QStringLiteral("%span");
    case Kind::PercentReading:
        return QStringLiteral("%reading");
    case Kind::Absolute:
        break;
    }
    return limit.unit;
}

QString limitText(const Limit &limit)
{
    return decimalText(limit.value) + kindText(limit);
}

QString toleranceText(const Tolerance &tolerance)
{
    // Equal limits are written once and unsigned, which parseTolerance() reads back as the same
    // pair.
    if (tolerance.symmetric())
        return limitText(tolerance.above);
    return QLatin1Char('+') + limitText(tolerance.above) + QStringLiteral("/-") +
           limitText(tolerance.below);
}

std::optional<Accuracy> parseAccuracy(QStringView text)
{
    QStringView t = trimmed(text);
    // "+", "+-" and "±" are all accepted and dropped; only a lone minus is refused, as an accuracy
    // is never negative.
    if (takeSign(t) == Sign::Minus)
        return std::nullopt;
    const std::optional<Split> s = splitNumber(t);
    if (!s)
        return std::nullopt;
    // A number alone is absolute with an empty unit, which stands for the reference's own unit.
    if (s->rest.isEmpty())
        return Accuracy{s->value, Accuracy::Kind::Absolute, {}};
    if (s->rest.startsWith(QLatin1Char('%'))) {
        const QStringView word = trimmed(s->rest.mid(1));
        if (same(word, "FS"))
            return Accuracy{s->value, Accuracy::Kind::PercentFullScale, {}};
        if (same(word, "reading"))
            return Accuracy{s->value, Accuracy::Kind::PercentReading, {}};
        return std::nullopt;
    }
    if (!plausibleUnit(s->rest))
        return std::nullopt;
    return Accuracy{s->value, Accuracy::Kind::Absolute, s->rest.toString()};
}

QString accuracyText(const Accuracy &accuracy)
{
    switch (accuracy.kind) {
    case Accuracy::Kind::PercentFullScale:
        return decimalText(accuracy.value) + QStringLiteral("%FS");
    case Accuracy::Kind::PercentReading:
        return decimalText(accuracy.value) + QStringLiteral("%reading");
    case Accuracy::Kind::Absolute:
        break;
    }
    return decimalText(accuracy.value) + accuracy.unit;
}

} // namespace Tolerances
