#include "siminstrument.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr char CR = '\r';
constexpr int kInternalFullScale = 25000; // internal pressure scale at full range
constexpr qsizetype kMaxLine = 1024;      // a longer line without CR is dropped

// Pascal in one of each unit of the table (units 0 to 7).
constexpr std::array<double, 8> kPascalPer{1.0,     1000.0,   100.0,   9.80665,
                                           249.089, 133.3224, 3386.39, 1.0};
constexpr double kPascalPerBar = 100000.0;
constexpr double kPascalPerPsi = 6894.757;

// One family of instruments: its range, the packed unit decimals (parameters
// 40 and 41, one hexadecimal digit a unit, unit 0 lowest) and its fittings.
struct Family
{
    double fullScalePa;
    int decimalsLow;  // parameter 40
    int decimalsHigh; // parameter 41
    bool highPressure;
    bool relays;
    bool autoZero;
    bool squareRoot;
    bool displayAlarms;
    int unitIdHigh; // parameter 17
    int unitIdLow;  // parameter 18
};

// 500.0 Pa | 0.500 kPa | 5.00 mb | 51.0 mm H2O | 2.007 "H2O | 3.750 mm Hg | 0.1477 "Hg
constexpr Family kLowRange{500, 0x1231, 0x0433, false, true, true, true, false, 0x0001, 0x2345};
// 2500 Pa | 2.500 kPa | 25.0 mb | 254.9 mm H2O | 10.04 "H2O | 18.75 mm Hg | 0.738 "Hg
constexpr Family kAlarms{2500, 0x1130, 0x0322, false, true, true, true, true, 0x0002, 0x3456};
// 2.000 bar | 200.0 kPa | 2000 mb | 29.01 PSI | 802.9 "H2O | 1500 mm Hg | 59.06 "Hg
constexpr Family kHighPressure{200000, 8211, 513, true, true, true, true, false, 0x0003, 0x4567};
// 100.00 Pa | 0.1000 kPa | 1.000 mb | 10.20 mm H2O | 0.401 "H2O | 0.750 mm Hg | 0.0295 "Hg
constexpr Family kBasic{100, 0x2342, 0x0433, false, false, false, false, false, 0x0004, 0x5678};
// 1000.0 Pa | 1.000 kPa | 10.00 mb | 102.0 mm H2O | 4.01 "H2O | 7.50 mm Hg | 0.295 "Hg
constexpr Family kModel741B{1000, 0x1231, 0x0322, false, true, true, true, false, 0x0005, 0x6789};

int hexDigit(int word, int index)
{
    return (static_cast<unsigned>(word) & 0xFFFFu) >> (4 * index) & 0xFu;
}

double pascalPer(int unit, bool highPressure)
{
    if (highPressure && unit == 0)
        return kPascalPerBar;
    if (highPressure && unit == 3)
        return kPascalPerPsi;
    return kPascalPer.at(static_cast<size_t>(std::clamp(unit, 0, 7)));
}

// A whole number in decimal with an optional minus sign and nothing else.
std::optional<int> parseWhole(QStringView text)
{
    if (text.isEmpty() || text.size() > 7)
        return std::nullopt;
    qsizetype i = text.front() == QLatin1Char('-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return text.front() == QLatin1Char('-') ? -value : value;
}

// A parameter number: decimal digits only, leading zeros allowed.
std::optional<int> parseParamNumber(QStringView text)
{
    if (text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const std::optional<int> n = parseWhole(text);
    if (!n || *n < 0 || *n >= SimInstrument::ParamCount)
        return std::nullopt;
    return n;
}

// The "!VE" layout: a sign position and five digits.
QByteArray valueField(int v)
{
    return (v < 0 ? QByteArray("-") : QByteArray(" ")) +
           QByteArray::number(std::abs(v)).rightJustified(5, '0');
}

// The "!M" layout: six characters, a sign position and five digits.
QString measureField(int v)
{
    v = std::clamp(v, -99999, 99999);
    return QString::fromLatin1(valueField(v));
}

// A value text with d decimals that never reads "-0.0".
QString fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // drops the sign of -0
    return QString::number(rounded, 'f', decimals);
}

} // namespace

SimInstrument::SimInstrument(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    loadVariant(QStringLiteral("E740A03"));
}

void SimInstrument::loadVariant(const QString &issue, Setup setup)
{
    m_issue = issue;
    const QString model = issue.mid(1, 3);
    const QChar variant = issue.size() > 4 ? issue.at(4) : QChar();
    const int issueNumber = issue.mid(5, 2).toInt();

    Family f = kLowRange;
    if (model == QLatin1String("740") && variant == QLatin1Char('B'))
        f = kHighPressure;
    else if (model == QLatin1String("740") && variant == QLatin1Char('A') && issueNumber >= 7)
        f = kAlarms;
    else if (model == QLatin1String("741") && variant == QLatin1Char('S'))
        f = kBasic;
    else if (model == QLatin1String("741") && variant == QLatin1Char('B'))
        f = kModel741B;
    const bool model740 = model == QLatin1String("740");
    const bool unconfigured = f.highPressure && setup == Setup::Unconfigured;

    m_params.fill(0);
    auto &p = m_params;
    p[40] = f.decimalsLow;
    p[41] = f.decimalsHigh;
    // Full scale in each unit's counts.
    for (int u = 0; u < 7; ++u) {
        const double inUnit = f.fullScalePa / pascalPer(u, f.highPressure);
        p[32 + u] = static_cast<int>(std::lround(inUnit * std::pow(10.0, unitDecimals(u))));
    }
    p[39] = 0; // unit 7 has no scale
    const int fs = p[32];

    // User block.
    p[0] = 0;  // PIN off
    p[1] = 10; // filter 1.0 s
    p[2] = 0;  // engineering units
    p[3] = 0;  // unit 0
    p[4] = 0;  // pressure range 0 .. full scale
    p[5] = fs;
    p[6] = 1; // display NNN.N
    p[7] = 0; // custom display 0.0 .. 100.0
    p[8] = 1000;
    p[9] = 1; // fault output high
    p[10] = 0;
    if (f.relays) {
        p[11] = fs * 8 / 10; // relay 1 on at 80 %, off at 75 %
        p[12] = fs * 3 / 4;
        p[13] = fs / 5; // relay 2 on at 20 %, off at 25 %
        p[14] = fs / 4;
        if (model740) {
            p[15] = 2;
            p[16] = 5;
        }
    }
    p[17] = f.unitIdHigh;
    p[18] = f.unitIdLow;
    if (f.autoZero)
        p[19] = issue.startsWith(QLatin1String("E740A03")) ? 60 : 10; // 60 min / 1.0 h
    if (f.displayAlarms) {
        p[20] = 1;
        p[21] = 2;
    }
    p[22] = f.autoZero ? 2 : 3; // bit 0 clear: auto-zero fitted; bit 1 set: zero limit checked

    // Calibration block.
    p[26] = 562;   // 4 mA
    p[27] = 3610;  // 20 mA
    p[30] = 10000; // gain 100.00 %
    p[42] = f.squareRoot ? 2 : 1;
    for (int i = 0; i < 5; ++i) { // linear table, X equal to Y
        const int x = 5000 * (i + 1);
        p[43 + i] = p[48 + i] = p[53 + i] = p[58 + i] = x;
    }
    if (unconfigured) {
        // Not ranged yet: no full scale, the decimals of the low-pressure
        // board, no breakpoint table, factory words in 28 and 29.
        for (int n = 32; n <= 39; ++n)
            p[n] = 0;
        p[40] = kLowRange.decimalsLow;
        p[41] = kLowRange.decimalsHigh;
        for (int n = 43; n <= 62; ++n)
            p[n] = 0;
        p[28] = 1;
        p[29] = 1;
        p[4] = p[5] = 0;
        p[11] = p[12] = p[13] = p[14] = 0;
    }
    storeChecksums();

    m_unitIdReply.reset();
    {
        const bool knownModel = model == QLatin1String("740") || model == QLatin1String("773");
        const bool plainVariant = variant == QLatin1Char('A') || variant == QLatin1Char('S');
        bool numericModel = false;
        model.toInt(&numericModel);
        m_testFunctions = knownModel || variant == QLatin1Char('B') || issueNumber > 1 ||
                          !plainVariant || !numericModel;
    }
    m_testLevel = 0;
    m_relayMask = 255;
    m_zeroCount = 0;
    m_zeroOffset = 0;
    m_fixedMeasurement.reset();
}

int SimInstrument::blockChecksum(int first, int last) const
{
    std::uint16_t sum = 0;
    for (int n = first; n <= last; ++n)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(param(n)));
    const auto complement = static_cast<std::uint16_t>(~sum);
    return complement >= 0x8000 ? complement - 0x10000 : complement;
}

void SimInstrument::storeChecksums()
{
    setParam(25, blockChecksum(0, 24));
    setParam(63, blockChecksum(26, 62));
}

QString SimInstrument::unitIdReply() const
{
    if (m_unitIdReply)
        return *m_unitIdReply;
    return QStringLiteral("%1%2")
        .arg(param(17) & 0xFFFF, 4, 16, QLatin1Char('0'))
        .arg(param(18) & 0xFFFF, 4, 16, QLatin1Char('0'))
        .toUpper();
}

void SimInstrument::raisePortError()
{
    if (line())
        line()->raiseEvent(SerialLine::Event::DeviceControlBlock);
}

bool SimInstrument::highPressure() const
{
    return m_issue.startsWith(QLatin1String("E740B"));
}

double SimInstrument::pascalPerUnit(int unit) const
{
    return pascalPer(unit, highPressure());
}

int SimInstrument::unitDecimals(int unit) const
{
    if (unit < 0 || unit > 7)
        return 0;
    return hexDigit(param(unit < 4 ? 40 : 41), unit % 4);
}

double SimInstrument::fullScalePascal() const
{
    return param(32) / std::pow(10.0, unitDecimals(0)) * pascalPerUnit(0);
}

double SimInstrument::sensedBits(double pascal) const
{
    const double fsPa = fullScalePascal();
    if (!(fsPa > 0))
        return 0.0;
    const double bits = pascal / fsPa * kInternalFullScale;
    const double u = std::min(std::abs(bits) / kInternalFullScale, 1.0);
    const double bow = m_sensorBow * 4 * u * (1 - u);
    return bits < 0 ? bits - bow : bits + bow;
}

double SimInstrument::linearisedBits(double compensated) const
{
    // The breakpoint table bends the compensated value: X are the correction
    // points, Y what they become; positive and negative halves apart.
    const bool negative = compensated < 0;
    const int xBase = negative ? 53 : 43;
    const int yBase = negative ? 58 : 48;
    const double x = std::abs(compensated);
    double x0 = 0, y0 = 0, linear = x;
    for (int i = 0; i < 5; ++i) {
        const double x1 = param(xBase + i), y1 = param(yBase + i);
        if (x1 <= x0)
            break; // a table not rising ends here
        linear = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        if (x <= x1)
            break;
        x0 = x1;
        y0 = y1;
    }
    return negative ? -linear : linear;
}

double SimInstrument::readingInUnit(int unit) const
{
    const double fsPa = fullScalePascal();
    if (!(fsPa > 0)) // not ranged: no table to go through
        return (m_pressure - m_zeroOffset) / pascalPerUnit(unit);
    // What the instrument shows: the compensated reading through its table.
    const double compensated = sensedBits(m_pressure) - sensedBits(m_zeroOffset);
    return linearisedBits(compensated) / kInternalFullScale * fsPa / pascalPerUnit(unit);
}

QString SimInstrument::displayText() const
{
    const int unit = std::clamp(param(3), 0, 7);
    const int unitDec = unitDecimals(unit);
    const double reading = readingInUnit(unit);
    const int mode = param(2);
    if (mode != 1 && mode != 2)
        return fixed(reading, unitDec);

    // Custom scaling: the pressure range 04..05 maps onto the display range
    // 07..08; square-root scaling takes the root of the range fraction.
    const double counts = reading * std::pow(10.0, unitDec);
    const double span = param(5) - param(4);
    double fraction = span != 0 ? (counts - param(4)) / span : 0.0;
    if (mode == 2)
        fraction = fraction > 0 ? std::sqrt(fraction) : 0.0;
    const int dispDec = std::clamp(param(6), 0, 4);
    const double display = (param(7) + (param(8) - param(7)) * fraction) / std::pow(10.0, dispDec);
    return fixed(display, dispDec);
}

std::array<int, 4> SimInstrument::measurement() const
{
    if (m_fixedMeasurement)
        return *m_fixedMeasurement;
    const double raw = sensedBits(m_pressure);
    const double compensated = raw - sensedBits(m_zeroOffset);
    const double linear = linearisedBits(compensated);
    return {m_temperatureBits, static_cast<int>(std::lround(raw)),
            static_cast<int>(std::lround(compensated)), static_cast<int>(std::lround(linear))};
}

QString SimInstrument::measurementText() const
{
    const std::array<int, 4> m = measurement();
    return measureField(m[0]) + QLatin1Char(' ') + measureField(m[1]) + QLatin1Char(' ') +
           measureField(m[2]) + QLatin1Char(' ') + measureField(m[3]) + QStringLiteral(" 000000");
}

double SimInstrument::outputDac() const
{
    const double zero = param(26), full = param(27);
    switch (m_testLevel) {
    case 1:
        return zero;
    case 2:
        return (zero + full) / 2;
    case 3:
        return full;
    default:
        break;
    }
    const int unit = std::clamp(param(3), 0, 7);
    const double counts = readingInUnit(unit) * std::pow(10.0, unitDecimals(unit));
    const double span = param(5) - param(4);
    double fraction = span != 0 ? (counts - param(4)) / span : 0.0;
    // The square-root option (parameter 42, bits 0 and 1 holding 2) roots
    // the output as it roots a square-root display; nothing below zero.
    if ((param(42) & 3) == 2)
        fraction = fraction > 0 ? std::sqrt(fraction) : 0.0;
    return zero + (full - zero) * fraction * param(30) / 10000.0;
}

QString SimInstrument::liveReadingText()
{
    if (m_noisePa <= 0)
        return displayText();
    // A small linear congruential generator: the same run every time.
    m_noiseState = m_noiseState * 1664525u + 1013904223u;
    const double unit = static_cast<double>(m_noiseState >> 8) / static_cast<double>(1u << 24);
    const double applied = m_pressure;
    m_pressure = applied + (2 * unit - 1) * m_noisePa;
    const QString text = displayText();
    m_pressure = applied;
    return text;
}

QString SimInstrument::outputsText() const
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringLiteral("level %1 relay1 %2 relay2 %3 valve %4 mask %5")
        .arg(m_testLevel)
        .arg(onOff(relay1On()), onOff(relay2On()), onOff(valveOn()))
        .arg(m_relayMask);
}

SimInstrument::OutputStage SimInstrument::currentLoop()
{
    return OutputStage{};
}

SimInstrument::OutputStage SimInstrument::threeWire(double lowVolts, double highVolts)
{
    // The zero-based ranges reach 0 V just above count 0, the offset ones at
    // a quarter of the span; full scale lies a little off the usual counts.
    const bool zeroBased = lowVolts == 0;
    return OutputStage{true, zeroBased ? 1.0 : 770.0, lowVolts, 3790, highVolts, true};
}

SimInstrument::OutputStage SimInstrument::fourWire(double lowVolts, double highVolts)
{
    const bool bipolar = lowVolts < 0;
    return OutputStage{
        true, bipolar ? 440.0 : 505.0, lowVolts, bipolar ? 3690.0 : 3830.0, highVolts, false};
}

double SimInstrument::analogueOutput() const
{
    const OutputStage &s = m_outputStage;
    const double span = s.highDac - s.lowDac;
    const double perCount = span != 0 ? (s.highValue - s.lowValue) / span : 0.0;
    double value = s.lowValue + (outputDac() - s.lowDac) * perCount;
    if (s.voltage)
        value *= m_potFactor;
    if (s.voltage && s.singleSupply && value < 0)
        value = 0;
    if (m_outputLimit && value > *m_outputLimit)
        value = *m_outputLimit;
    return value;
}

QStringList SimInstrument::receivedLines() const
{
    QStringList out;
    for (const Received &r : m_received)
        out << r.line;
    return out;
}

void SimInstrument::receiveByte(char byte)
{
    if (m_silent || m_answersLeft == 0)
        return; // hears nothing
    if (m_echoAsHeard && line())
        line()->deviceSend(QByteArray(1, byte));
    if (byte != CR) {
        m_incoming.append(byte);
        if (m_incoming.size() > kMaxLine)
            m_incoming.clear();
        return;
    }
    const QByteArray line = m_incoming;
    m_incoming.clear();
    handleLine(line);
}

QByteArray SimInstrument::echoOf(const QByteArray &line) const
{
    QByteArray echo = line;
    if (m_echoCaseSwapped) {
        for (char &c : echo) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (m_garbledEcho) {
        // One bit of one character lost on the way: the last before the CR.
        if (echo.isEmpty())
            echo = "#";
        else
            echo.back() = static_cast<char>(echo.back() ^ 0x01);
    }
    return echo + CR;
}

void SimInstrument::handleLine(const QByteArray &bytes)
{
    const QString text = QString::fromLatin1(bytes);
    m_received.append(Received{text, m_clock.now()});
    if (m_answersLeft > 0)
        --m_answersLeft;
    emit lineReceived(text);
    const std::optional<QByteArray> reply = [&]() -> std::optional<QByteArray> {
        const QByteArray r = replyTo(text);
        if (r.isNull())
            return std::nullopt;
        return r;
    }();

    SimDevicePort *port = line();
    if (!port)
        return;
    // Sent as it was heard, the echo's last character (the CR) is on its way.
    const QByteArray first = m_echoAsHeard ? QByteArray() : m_noise + echoOf(bytes);
    if (!first.isEmpty())
        port->deviceSend(first);
    if (reply && !m_echoOnly) {
        const Clock::Micros echoEnd =
            static_cast<Clock::Micros>(m_echoAsHeard ? 1 : first.size()) * port->charTime();
        port->deviceSend(*reply + CR, echoEnd + m_replyDelay);
    }
}

// The reply line without its CR, or a null array for a command that answers
// with its echo alone. Applies the command's effect.
QByteArray SimInstrument::replyTo(const QString &line)
{
    static const QByteArray OK("OK");
    static const QByteArray Error("Error");
    const QStringView cmd(line);
    if (!m_refusedPrefix.isEmpty() && cmd.startsWith(m_refusedPrefix))
        return Error;

    // Exactly one blank after "!VE" and "!SE", as the instrument expects.
    if (cmd.startsWith(QLatin1String("!VE"))) {
        if (!cmd.startsWith(QLatin1String("!VE ")))
            return Error;
        const std::optional<int> n = parseParamNumber(cmd.mid(4));
        return n ? valueField(param(*n)) : Error;
    }
    if (cmd.startsWith(QLatin1String("!SE"))) {
        if (!cmd.startsWith(QLatin1String("!SE ")) || cmd.size() < 5 || !cmd[4].isDigit())
            return Error;
        // The number ends at the first blank or at the minus sign of a
        // negative value written straight after it ("!SE 0026-120").
        QStringView rest = cmd.mid(4);
        qsizetype digits = 0;
        while (digits < rest.size() && rest[digits].isDigit())
            ++digits;
        if (digits < rest.size() && rest[digits] != QLatin1Char(' ') &&
            rest[digits] != QLatin1Char('-'))
            return Error;
        QList<QStringView> parts{rest.left(digits)};
        parts += rest.mid(digits).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return Error;
        const std::optional<int> n = parseParamNumber(parts.front());
        if (!n || *n + parts.size() - 1 > ParamCount)
            return Error;
        QList<int> values;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const std::optional<int> v = parseWhole(parts[i]);
            if (!v || *v < -32768 || *v > 65535)
                return Error; // nothing is set
            values << *v;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            if (writesRefused(*n + static_cast<int>(i)))
                return Error; // nothing is set
        for (qsizetype i = 0; i < values.size(); ++i)
            setParam(*n + static_cast<int>(i), values[i]);
        return OK;
    }
    if (cmd == QLatin1String("!SU")) {
        setParam(25, blockChecksum(0, 24));
        return OK;
    }
    if (cmd == QLatin1String("!SC")) {
        setParam(63, blockChecksum(26, 62));
        return OK;
    }
    if (cmd == QLatin1String("!I"))
        return m_issue.toLatin1();
    if (cmd == QLatin1String("!U"))
        return unitIdReply().toLatin1();
    if (cmd == QLatin1String("!L"))
        return liveReadingText().toLatin1();
    if (cmd == QLatin1String("!M"))
        return measurementText().toLatin1();
    if (!m_testFunctions &&
        (cmd.startsWith(QLatin1String("!T")) || cmd.startsWith(QLatin1String("!R"))))
        return Error;
    if (cmd.startsWith(QLatin1String("!T"))) {
        const QStringView d = cmd.mid(2);
        if (d.size() != 1 || d[0] < QLatin1Char('0') || d[0] > QLatin1Char('3'))
            return Error;
        m_testLevel = d[0].unicode() - '0';
        return OK;
    }
    if (cmd.startsWith(QLatin1String("!R"))) {
        const QStringView m = cmd.mid(2);
        const std::optional<int> mask =
            m.size() <= 3 && !m.startsWith(QLatin1Char('-')) ? parseWhole(m) : std::nullopt;
        if (!mask || *mask > 255)
            return Error;
        m_relayMask = *mask;
        return OK;
    }
    if (cmd == QLatin1String("!Z")) {
        m_zeroOffset = m_pressure;
        ++m_zeroCount;
        return {};
    }
    return Error;
}
