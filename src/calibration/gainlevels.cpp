#include "gainlevels.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "platform/prompts.h"

#include <algorithm>

namespace GainLevels {

namespace {

int parameterOf(Field field)
{
    switch (field) {
    case Field::Gain:
        return 30;
    case Field::OpMin:
        return 26;
    case Field::OpMax:
        return 27;
    }
    return 30;
}

int decimalsOf(Field field)
{
    return field == Field::Gain ? 2 : 0;
}

} // namespace

const Rule &ruleOf(Field field)
{
    static const Rule gain{95, 105, 100, "Value must be between 95% to 105%"};
    static const Rule opMin{0, 1000, 1, "Value must be between 0 and 1000"};
    static const Rule opMax{3000, 4094, 1, "Value must be between 3000 and 4090"};
    switch (field) {
    case Field::Gain:
        return gain;
    case Field::OpMin:
        return opMin;
    case Field::OpMax:
        return opMax;
    }
    return gain;
}

int &Values::of(Field field)
{
    switch (field) {
    case Field::Gain:
        return GainValue;
    case Field::OpMin:
        return OutputMinValue;
    case Field::OpMax:
        return OutputMaxValue;
    }
    return GainValue;
}

int Values::of(Field field) const
{
    return const_cast<Values *>(this)->of(field);
}

QString shownText(Field field, int stored, const QLocale &locale)
{
    if (field == Field::Gain)
        return shortestText(static_cast<float>(stored * 0.01), locale);
    return shortestText(static_cast<float>(stored), locale);
}

std::optional<int> typedValue(const Utils &utils, Field field, const QString &text,
                              const QLocale &locale)
{
    const std::optional<double> value = ValLocal(utils, text, locale);
    const Rule &rule = ruleOf(field);
    if (!value || *value < rule.minimum || *value > rule.maximum)
        return std::nullopt;
    return countsFromValue(*value, decimalsOf(field));
}

std::optional<int> steppedValue(Field field, int stored, int delta)
{
    const Rule &rule = ruleOf(field);
    const long long next = static_cast<long long>(stored) + delta;
    if (next < static_cast<long long>(rule.minimum) * rule.scale ||
        next > static_cast<long long>(rule.maximum) * rule.scale)
        return std::nullopt;
    return static_cast<int>(next);
}

QString writeCommand(Field field, int stored)
{
    return Commands::setCommand(parameterOf(field), Commands::NumberForm::TwoDigit, stored);
}

QString readCommand(Field field)
{
    return Commands::viewCommand(parameterOf(field), Commands::NumberForm::TwoDigit);
}

QString refusedText(const QString &command)
{
    return QStringLiteral("The instrument refused the command ") + command + QLatin1Char('.');
}

bool changesCalibration(const QString &command)
{
    if (command == QLatin1String(Commands::StoreCalibration))
        return true;
    const QLatin1String set(Commands::Set);
    if (!command.startsWith(set))
        return false;
    // The parameter number: up to four digits, then the values, one per
    // consecutive parameter.
    qsizetype i = set.size();
    int first = 0;
    int digits = 0;
    for (; i < command.size() && digits < 4; ++i, ++digits) {
        const char16_t c = command.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        first = first * 10 + (c - u'0');
    }
    if (digits == 0)
        return false;
    const qsizetype values = command.mid(i).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    const qsizetype last = first + std::max<qsizetype>(values, 1) - 1;
    return first <= Commands::CalibrationBlock.last && last >= Commands::CalibrationBlock.first;
}

Exchange::Exchange(Transport &transport, Instrument &instrument, Prompts &prompts)
    : m_transport(transport), m_instrument(instrument), m_prompts(prompts)
{
}

bool Exchange::refused(const QString &command)
{
    if (!m_transport.lastReplyRefused())
        return false;
    m_prompts.tell(refusedText(command), Prompts::Icon::Warning);
    return true;
}

bool Exchange::read(Values &values, const std::function<void()> &stepDone)
{
    m_transport.Buffer.clear();
    for (const Field field : ReadOrder) {
        const QString command = readCommand(field);
        const std::optional<QString> reply = m_transport.replyTo(command);
        if (!reply)
            return false;
        const std::optional<double> number = leadingNumberIfAny(*reply);
        if (!number) {
            // "Error" would read as 0: a gain of 0 % written back later.
            m_prompts.tell(QStringLiteral("The instrument gave no value for ") + command +
                               QStringLiteral(": ") + reply->trimmed(),
                           Prompts::Icon::Warning);
            return false;
        }
        values.of(field) = countFromNumber(*number);
        if (stepDone)
            stepDone();
    }
    return true;
}

bool Exchange::write(const Values &values, const std::function<void()> &stepDone)
{
    bool all = true;
    for (const Field field : WriteOrder) {
        const QString command = writeCommand(field, values.of(field));
        if (!m_transport.SendNRecieve(command) || refused(command)) {
            all = false;
            break;
        }
        if (stepDone)
            stepDone();
    }
    // The store runs in every case, so nothing written stays unstored.
    m_instrument.SaveCalibration();
    if (m_transport.fFailRx || refused(QLatin1String(Commands::StoreCalibration)))
        all = false;
    m_transport.WaitSeconds(0.7);
    return all;
}

bool Exchange::outputTest(int level)
{
    if (!m_instrument.CheckTestFunctions(m_prompts))
        return false;
    const QString command = Commands::testLevelCommand(level);
    return m_transport.SendNRecieve(command) && !refused(command);
}

} // namespace GainLevels
