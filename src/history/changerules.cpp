/*
 * Reads commands and replies as plain text, keeping no state between calls. isChange() and
 * parseView() accept a number only when it is all that follows the command, while parseWrite()
 * picks each number out of what follows the parameter. parseWrite() and valueOfReply() both drop
 * leading zeros and the sign of a zero, so that a value written can be compared as text with one
 * read back.
 */
#include "changerules.h"

#include <QRegularExpression>

#include <algorithm>

namespace ChangeRules {

namespace {

// ASCII digits only, unlike QChar::isDigit(): parseWrite() subtracts '0' from whatever passes
// here.
bool digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A whole number of one to four digits, blanks around it allowed; empty
// for anything else.
std::optional<int> plainNumber(const QString &text)
{
    const QString rest = text.trimmed();
    // The limit of four digits also keeps toInt() from overflowing.
    if (rest.isEmpty() || rest.size() > 4)
        return std::nullopt;
    for (const QChar c : rest)
        if (!digit(c))
            return std::nullopt;
    return rest.toInt();
}

// The whole number after a two-letter command ("!T3" -> 3); empty when the
// rest is not a plain number.
std::optional<int> levelOf(const QString &command)
{
    return plainNumber(command.mid(2));
}

// "00555" -> "555", "-0250" -> "-250", "-000" -> "0": the form a read
// shows, so a value written from a file compares with a value read.
QString canonicalNumber(QString t)
{
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    int zeros = 0;
    // Stops before the last digit and before a decimal point: "000" keeps one "0", and "00.50"
    // becomes "0.50".
    while (zeros + 1 < t.size() && t.at(zeros) == QLatin1Char('0') && digit(t.at(zeros + 1)))
        ++zeros;
    t.remove(0, zeros);
    const bool zero = std::all_of(
        t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    return negative && !zero ? QLatin1Char('-') + t : t;
}

} // namespace

bool isChange(const QString &command)
{
    if (command.startsWith(QLatin1String("!SE")) || command == QLatin1String("!SU") ||
        command == QLatin1String("!SC") || command == QLatin1String("!Z"))
        return true;
    if (command.startsWith(QLatin1String("!T"))) {
        const auto level = levelOf(command);
        // A level that cannot be read counts as a change: a bare "!T" does, "!T0" and "!T000" do
        // not.
        return !level || *level != 0;
    }
    if (command.startsWith(QLatin1String("!R"))) {
        const auto mask = levelOf(command);
        return !mask || *mask != 255;
    }
    return false;
}

std::optional<Write> parseWrite(const QString &command)
{
    if (!command.startsWith(QLatin1String("!SE ")))
        return std::nullopt;
    int i = 4;
    int n = 0;
    int digits = 0;
    // Stopping after four digits lets a value follow the parameter without a blank: "!SE 0026120"
    // gives parameter 26 and the value "120".
    while (i < command.size() && digit(command.at(i)) && digits < 4) {
        n = n * 10 + (command.at(i).unicode() - u'0');
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    Write w;
    w.first = n;
    auto it = number.globalMatch(command.mid(i));
    while (it.hasNext())
        w.values << canonicalNumber(it.next().captured());
    return w;
}

std::optional<int> parseView(const QString &command)
{
    if (!command.startsWith(QLatin1String("!VE ")))
        return std::nullopt;
    return plainNumber(command.mid(4));
}

std::optional<QString> valueOfReply(const QString &reply)
{
    QString t = reply;
    t.remove(QLatin1Char('\r'));
    t = t.trimmed();
    // With nothing but zeros, 0* has to give one back to the second group: "-0000" captures "0",
    // which is then returned without the sign.
    static const QRegularExpression number(QStringLiteral("^(-?)\\s*0*([0-9]+)"));
    const auto m = number.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString digits = m.captured(2);
    if (digits == QLatin1String("0"))
        return QStringLiteral("0");
    return m.captured(1) + digits;
}

} // namespace ChangeRules
