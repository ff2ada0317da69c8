/*
 * Turns a chosen pressure range and a typed unit ID into instrument commands and sends them in a
 * fixed order. An option index from 0 to 4 links the parts: optionOfRange derives it from text,
 * and configure uses it to pick a row of ranges(). The unit ID is checked by entryAccepted, which
 * configure does not call itself, and goes out as two 16-bit halves. For its own writes and
 * stores, configure relies on the failure and refusal state kept in the Transport.
 */
#include "hpconfig.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"

#include <cmath>

namespace HighPressure {

const std::array<Range, 5> &ranges()
{
    // The scale figures carry no decimal point: 1450 is 14.50 psi in the first row, 1160 is 116.0
    // psi in the 8 bar row. The row order must match the names in optionOfRange.
    static const std::array<Range, 5> table{{
        {QStringLiteral("1.000  bar"), QStringLiteral("!SE 32 1000 1000 1000 1450 4015 7501 2953"),
         QStringLiteral("!SE 40 8211 529")},
        {QStringLiteral("2.000  bar"), QStringLiteral("!SE 32 2000 2000 2000 2901 8029 1500 5906"),
         QStringLiteral("!SE 40 8211 513")},
        {QStringLiteral("6.000  bar"), QStringLiteral("!SE 32 6000 6000 6000 8702 2409 4500 1772"),
         QStringLiteral("!SE 40 8211 256")},
        {QStringLiteral("8.000  bar"), QStringLiteral("!SE 32 8000 8000 8000 1160 3212 6001 2362"),
         QStringLiteral("!SE 40 4115 256")},
        {QStringLiteral("9.999  bar"), QStringLiteral("!SE 32 9999 9999 9999 1450 4014 7500 2953"),
         QStringLiteral("!SE 40 4115 256")},
    }};
    return table;
}

std::optional<int> optionOfRange(QStringView bar)
{
    static const std::array<const char *, 5> names{"1", "2", "6", "8", "9.999"};
    for (size_t i = 0; i < names.size(); ++i)
        if (bar == QLatin1String(names.at(i)))
            return static_cast<int>(i);
    return std::nullopt;
}

const QStringList &tableCommands()
{
    static const QStringList commands{
        QStringLiteral("!SE 43 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000"),
        QStringLiteral("!SE 53 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000"),
        QStringLiteral("!SE 28 0 0")};
    return commands;
}

std::uint64_t HexToNumber(QStringView text)
{
    std::uint64_t n = 0;
    std::uint64_t weight = 1;
    // Sixteen hexadecimal digits fill the 64 bits of n; for a seventeenth the weight would have
    // wrapped to 0.
    const qsizetype counted = std::min<qsizetype>(text.size(), 16);
    for (qsizetype i = 0; i < counted; ++i) {
        const double digit = LeadingNumber(text.mid(text.size() - 1 - i, 1));
        // One character gives 0 to 9, never more (a blank or sign gives 0).
        n += static_cast<std::uint64_t>(digit > 0 ? digit : 0) * weight;
        weight *= 16;
    }
    return n;
}

QString unitIdHighCommand(const QString &entry)
{
    // Dividing by 65536 keeps the upper digits: 12345678 is read as hexadecimal, so this half is
    // 4660 (hex 1234) and the low half is 22136 (hex 5678).
    return Commands::setCommand(17, Commands::NumberForm::TwoDigit,
                                static_cast<long long>(HexToNumber(entry) / 65536));
}

QString unitIdLowCommand(const QString &entry)
{
    return Commands::setCommand(18, Commands::NumberForm::TwoDigit,
                                static_cast<long long>(HexToNumber(entry) % 65536));
}

bool entryAccepted(const Utils &utils, const QString &text, bool optClicked, const QLocale &locale)
{
    if (!optClicked)
        return false;
    const std::optional<double> value = ValLocal(utils, text, locale);
    if (!value || *value != std::trunc(*value))
        return false;
    const double leading = LeadingNumber(text);
    if (leading < 0 || leading > 99999999)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

namespace {

// One write of the run: sent, answered, and not refused.
bool write(Transport &transport, const QString &command)
{
    return transport.SendNRecieve(command) && !transport.lastReplyRefused();
}

bool stored(Transport &transport)
{
    // The outcome of a save is read from the transport's state, so this must run before another
    // exchange changes it.
    return !transport.fFailRx && !transport.lastReplyRefused();
}

} // namespace

bool configure(Transport &transport, Instrument &instrument, int option, const QString &unitId,
               const RunHooks &hooks)
{
    // at() throws for an option outside 0 to 4; a negative one becomes a huge index and throws
    // too.
    const Range &range = ranges().at(static_cast<size_t>(option));
    const auto done = [&] {
        if (hooks.stepDone)
            hooks.stepDone();
    };

    // The entries run in this order and must number exactly StepCount: a missing one would leave
    // an empty std::function, which throws when called. Capturing by reference works because the
    // lambdas run only within this call.
    const std::array<std::function<bool()>, StepCount> steps{
        [&] { return write(transport, range.param32); },
        [&] { return write(transport, range.param40); },
        [&] { return write(transport, unitIdHighCommand(unitId)); },
        [&] { return write(transport, unitIdLowCommand(unitId)); },
        [&] { return hooks.readSettings ? hooks.readSettings() : true; },
        [&] { return write(transport, tableCommands().at(0)); },
        [&] { return write(transport, tableCommands().at(1)); },
        [&] { return write(transport, tableCommands().at(2)); },
        [&] { return hooks.disableZeroLimit ? hooks.disableZeroLimit() : true; },
        [&] {
            instrument.SaveCalibration();
            return stored(transport);
        },
        [&] {
            instrument.SaveUserSettings();
            return stored(transport);
        },
    };
    // An unset hook counts as a passed step. Nothing is rolled back: if the fifth step fails, the
    // range and unit ID have already been sent.
    for (const auto &step : steps) {
        if (!step())
            return false;
        done();
    }
    return true;
}

} // namespace HighPressure
