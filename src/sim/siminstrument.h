#pragma once

#include "platform/clock.h"
#include "simdevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

// A simulated 740 Series instrument at the far end of a serial line.
//
// It hears each command line up to its CR, echoes the whole line with its CR
// and then, for the commands that answer, sends one reply line ended by CR:
//   "!VE n"          the value of parameter n (0 to 63, written with or
//                    without leading zeros) as a sign position (blank or "-")
//                    and five digits; "Error" for another number
//   "!SE n v1 v2 .." sets the consecutive parameters n, n+1, ...; "OK"
//   "!SU", "!SC"     store the user / calibration block: its checksum (25,
//                    63) becomes -1 minus the 16-bit wrap-around sum; "OK"
//   "!I"             the firmware issue;  "!U" the unit identity
//   "!L"             the live reading as the display shows it (the
//                    compensated reading through the breakpoint table)
//   "!M"             34 characters: temperature, raw, compensated and
//                    linearised bits as signed six-character fields at
//                    characters 1, 8, 15 and 22, then a status field; the
//                    linearised bits follow the breakpoint table 43-62
//   "!T"d, "!R"m     output test level 0-3 / relay test mask 0-255; "OK"
//   "!Z"             zero at the pressure now applied; echo only
// Anything else is answered "Error". Commands are case-sensitive.
//
// The parameter memory, the firmware issue and the unit identity come from
// loadVariant(); fault switches make it silent, garble or case-swap its echo,
// drop its reply, answer late, send noise before the echo or stop after N
// commands. Every line it hears is recorded with the time its CR arrived, so
// tests assert the exact command sequence on the wire.
//
// It runs on the clock of whatever port it is attached to (a SimSerialLine on
// the virtual clock in tests, a SimSerialLine or SimPtyPort on the real clock
// otherwise); the port paces its characters at the line's baud rate. Its own
// processing takes no time.
class SimInstrument : public QObject, public SimDevice
{
    Q_OBJECT
public:
    struct Received
    {
        QString line; // without its CR
        Clock::Micros at;
    };

    // How a high-pressure unit ("E740B..") comes out of loadVariant().
    enum class Setup {
        Configured,   // ranged for 2 bar: parameter 40 = 8211, 41 = 513
        Unconfigured, // fresh from the factory: parameter 40 = 4657, 41 = 1075
    };

    static constexpr int ParamCount = 64;

    // A default instrument is loadVariant("E740A03").
    explicit SimInstrument(Clock &clock, QObject *parent = nullptr);

    // Sets the firmware issue and a parameter set that fits it, with both
    // block checksums valid:
    //   "E740A03" and any 740 "A" before issue 07: 500 Pa range, relays,
    //                auto-zero every 60 minutes, square root available
    //   "E740A07" and later "A" issues: 2500 Pa, display alarms 1 and 2
    //   "E740B.." high pressure, 2 bar (units 0 and 3 are bar and PSI), or
    //                unconfigured (see Setup)
    //   "E741S.."    100 Pa, no relays, no auto-zero, no square root
    //   "E741B.."    1000 Pa, relays
    // Any other text gets the "E740A03" parameters under that issue text.
    // Clears the unit identity override, the test states and the zero.
    void loadVariant(const QString &issue, Setup setup = Setup::Configured);

    void setFirmwareIssue(const QString &issue) { m_issue = issue; }
    QString firmwareIssue() const { return m_issue; }
    int param(int n) const { return m_params.at(static_cast<size_t>(n)); }
    void setParam(int n, int value) { m_params.at(static_cast<size_t>(n)) = value; }
    // -1 minus the 16-bit wrap-around sum of parameters first..last, as a
    // signed 16-bit number.
    int blockChecksum(int first, int last) const;
    // Makes parameters 25 and 63 valid again (as "!SU" and "!SC" do).
    void storeChecksums();
    bool userChecksumValid() const { return param(25) == blockChecksum(0, 24); }
    bool calibrationChecksumValid() const { return param(63) == blockChecksum(26, 62); }

    // Unit identity: "!U" answers the eight upper-case hexadecimal digits of
    // parameters 17 (high half) and 18 (low half) unless a reply is set here
    // (any text: eight characters, longer, "OK", "Error").
    void setUnitIdReply(const QString &reply) { m_unitIdReply = reply; }
    void clearUnitIdReply() { m_unitIdReply.reset(); }
    QString unitIdReply() const;

    // Fault switches.
    // Hears nothing and sends nothing (as if unplugged); nothing is recorded.
    void setSilent(bool on) { m_silent = on; }
    bool isSilent() const { return m_silent; }
    // The echo has one character changed (the reply still follows).
    void setGarbledEcho(bool on) { m_garbledEcho = on; }
    // The echo comes in the other letter case (the reply still follows).
    void setEchoCaseSwapped(bool on) { m_echoCaseSwapped = on; }
    // Echoes every line but sends no reply line.
    void setEchoOnly(bool on) { m_echoOnly = on; }
    // Echoes each character as soon as it is heard, instead of the whole line
    // after its CR, so that the echo of a long command ("!SE 43" with ten
    // values, 67 characters) ends one character after the command rather than
    // 67 characters later. The case-swap, garble and noise faults apply to the
    // whole-line echo only.
    void setEchoAsHeard(bool on) { m_echoAsHeard = on; }
    // The reply line starts this long after the echo has ended.
    void setReplyDelay(Clock::Micros delay) { m_replyDelay = delay; }
    // These bytes go out before each echo.
    void setNoiseBeforeEcho(const QByteArray &noise) { m_noise = noise; }
    // Answers n more command lines, then falls silent; -1: never stops.
    void stopAfter(int n) { m_answersLeft = n; }
    // Command lines that start with this text are refused: answered "Error"
    // and not carried out (empty: none).
    void refuseCommands(const QString &prefix) { m_refusedPrefix = prefix; }
    // Answers "Error" to every "!SE" that would set parameter n (alone or
    // among several) and sets nothing, as the instrument does with a value
    // it will not take; refused = false takes it back.
    void refuseWritesTo(int n, bool refused = true)
    {
        if (n >= 0 && n < ParamCount)
            m_writeRefused.at(static_cast<size_t>(n)) = refused;
    }
    bool writesRefused(int n) const
    {
        return n >= 0 && n < ParamCount && m_writeRefused.at(static_cast<size_t>(n));
    }
    // The host's port reports that its device can no longer be used.
    void raisePortError();

    // Test states kept from "!T" and "!R" (0 and 255 when idle), and the
    // number of "!Z" heard.
    int testLevel() const { return m_testLevel; }
    int relayMask() const { return m_relayMask; }
    int zeroCount() const { return m_zeroCount; }
    // The outputs as the test commands left them: relay 1, relay 2 and the
    // auto-zero valve are ON while their bit (1, 2, 3) of the mask is clear.
    bool relay1On() const { return (m_relayMask & 2) == 0; }
    bool relay2On() const { return (m_relayMask & 4) == 0; }
    bool valveOn() const { return (m_relayMask & 8) == 0; }
    // "level L relay1 on|off relay2 on|off valve on|off mask M"
    QString outputsText() const;
    // Whether "!T" and "!R" are understood. loadVariant() gives the test
    // functions to every instrument with the extended feature set (a 740 or
    // 773, variant B, or any issue after 01 or variant other than A and S);
    // without them both commands are answered "Error" and change nothing.
    bool hasTestFunctions() const { return m_testFunctions; }
    void setTestFunctions(bool on) { m_testFunctions = on; }

    // The live reading's noise: "!L" reads the applied pressure plus a
    // random offset of up to this many pascal either way (0, the default:
    // none). The noise never touches the zero, "!M" or the output.
    void setNoise(double pascal) { m_noisePa = std::isfinite(pascal) && pascal > 0 ? pascal : 0; }
    double noise() const { return m_noisePa; }

    // The pressure applied to the ports, in pascal (1 bar = 100000 Pa). The
    // reading is the applied pressure minus the pressure at the last zero.
    void setPressure(double pascal) { m_pressure = pascal; }
    double pressure() const { return m_pressure; }
    double zeroOffset() const { return m_zeroOffset; }
    // Pascal per count-less unit of unit index 0-7 (bar and PSI at 0 and 3
    // on high-pressure firmware); unit 7 has no scale and reads as pascal.
    double pascalPerUnit(int unit) const;
    // Decimal places of unit 0-7 from parameters 40 and 41.
    int unitDecimals(int unit) const;
    // The "!L" text (without CR).
    QString displayText() const;
    // The four "!M" values; fixed ones replace the modelled values.
    std::array<int, 4> measurement() const;
    void setMeasurement(const std::array<int, 4> &bits) { m_fixedMeasurement = bits; }
    void clearMeasurement() { m_fixedMeasurement.reset(); }
    void setTemperatureBits(int bits) { m_temperatureBits = bits; }
    // The sensor's own non-linearity: it reads this many internal bits too
    // high at half of full scale on either side, nothing at zero and at full
    // scale (a bow the breakpoint table is there to take out). 0 unless set.
    void setSensorBow(double bits) { m_sensorBow = bits; }
    double sensorBow() const { return m_sensorBow; }
    // The "!M" reply line (34 characters, without CR).
    QString measurementText() const;

    // The output's DAC count now: the test level's count while "!T1" to
    // "!T3" is in force (zero end 26, mid, full scale 27), else the reading's
    // place in the pressure range 04..05 between 26 and 27 (its square root
    // with the square-root option of parameter 42), with the span scaled by
    // the gain (parameter 30, 10000 = 100 %).
    double outputDac() const;

    // The analogue output stage: which DAC counts give which output. The
    // calibration finds the counts of the range's two ends, so a stage whose
    // true counts differ from the starting counts of a range is "off" by
    // that much. A voltage output's span is set by the range pot VR3
    // (potFactor, 1 = set right); a 3-wire voltage output cannot go below
    // 0 V.
    struct OutputStage
    {
        bool voltage = false;
        double lowDac = 571; // the count that gives lowValue
        double lowValue = 4;
        double highDac = 3621; // the count that gives highValue
        double highValue = 20;
        bool singleSupply = false; // 3-wire: nothing below 0 V
    };
    void setOutputStage(const OutputStage &stage) { m_outputStage = stage; }
    const OutputStage &outputStage() const { return m_outputStage; }
    // Stages for the usual wirings: the 4-20 mA loop, a 3-wire range from
    // low to high volts, a 4-wire one (both ends may be negative).
    static OutputStage currentLoop();
    static OutputStage threeWire(double lowVolts, double highVolts);
    static OutputStage fourWire(double lowVolts, double highVolts);
    void setPotFactor(double factor) { m_potFactor = factor; }
    double potFactor() const { return m_potFactor; }
    // Fault switch: the output cannot rise above this many mA or V (a loop
    // supply too weak for full scale, a clipping stage), so an output
    // calibration never reaches its full-scale target. Empty: no limit.
    void setOutputLimit(std::optional<double> limit) { m_outputLimit = limit; }
    // What a meter on the output reads now, in mA or V.
    double analogueOutput() const;

    const QList<Received> &received() const { return m_received; }
    QStringList receivedLines() const;
    void clearReceived() { m_received.clear(); }

    // SimDevice
    void receiveByte(char byte) override;
    void lineOpened() override { m_incoming.clear(); }
    void lineClosed() override { m_incoming.clear(); }

signals:
    // A command line was heard (also recorded in received()).
    void lineReceived(const QString &line);

private:
    void handleLine(const QByteArray &line);
    QByteArray replyTo(const QString &line);
    QByteArray echoOf(const QByteArray &line) const;
    QString liveReadingText();
    bool highPressure() const;
    double readingInUnit(int unit) const;
    // Internal bits of a pressure as the sensor gives them (bow included).
    double sensedBits(double pascal) const;
    // Compensated bits through the breakpoint table (X read, Y given).
    double linearisedBits(double compensated) const;
    double fullScalePascal() const;

    Clock &m_clock;
    QString m_issue;
    std::array<int, ParamCount> m_params{};
    std::optional<QString> m_unitIdReply;
    QByteArray m_incoming;
    QList<Received> m_received;

    bool m_silent = false;
    bool m_garbledEcho = false;
    bool m_echoCaseSwapped = false;
    bool m_echoOnly = false;
    bool m_echoAsHeard = false;
    Clock::Micros m_replyDelay = 0;
    QByteArray m_noise;
    int m_answersLeft = -1;
    std::array<bool, ParamCount> m_writeRefused{};

    int m_testLevel = 0;
    int m_relayMask = 255;
    int m_zeroCount = 0;
    double m_pressure = 0;
    double m_zeroOffset = 0;
    int m_temperatureBits = 3456;
    double m_sensorBow = 0;
    std::optional<std::array<int, 4>> m_fixedMeasurement;
    bool m_testFunctions = true;
    double m_noisePa = 0;
    std::uint32_t m_noiseState = 12345;
    OutputStage m_outputStage;
    QString m_refusedPrefix;
    double m_potFactor = 1.0;
    std::optional<double> m_outputLimit;
};
