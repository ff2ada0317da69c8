#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Transport;

// What the instrument said it is, in answer to "!I".
struct InstrumentId
{
    QString FirmwareIssue; // the whole reply line, CR included
    QString ModelCode;     // characters 2 to 4
    QString VariantLetter; // character 5
    int IssueNumber = 0;   // characters 6 and 7, leading digits; 0 when none
    bool ExtendedFeatures = false;
    bool RelaysFitted = false;

    // Parses a firmware issue line into the fields and flags above.
    static InstrumentId fromFirmwareIssue(const QString &firmwareIssue);
    // ModelCode read as a number; nullopt when it is not a number.
    std::optional<int> modelNumber() const;
    // The "ml" volume-flow units go with the "cc" ones on this instrument.
    bool hasMlUnits() const;
};

// The identification and the one-command operations every part of the
// program uses. Widgets react to identified() to show what was learnt.
class Instrument : public QObject
{
    Q_OBJECT
public:
    explicit Instrument(Transport &transport, QObject *parent = nullptr);

    // "!I": clears both flags, then on success fills id() from the reply.
    // Emits identified() in every case (after a failure with flags clear
    // and the rest of id() unchanged).
    void IdentifyInstrument();
    const InstrumentId &id() const { return m_id; }

    // "!U", one try, no message: the first 8 characters of the reply, or
    // nullopt when the exchange failed or the reply was "OK" or "Error".
    std::optional<QString> ShowUnitId();

    // Reads one bit of parameter n ("!VE n", n without leading zeros);
    // false also when the exchange failed (fFailRx tells).
    bool ParamFlag(int n, int bit);
    // Sets (|value| == 1) or clears (any other value) one bit of parameter
    // n: "!VE n", "!SE n v", then SaveUserSettings.
    void ParamFlag(int n, int bit, int value);

    void SaveUserSettings(); // "!SU", then 0.4 s
    void SaveCalibration();  // "!SC", then 0.4 s
    void ZeroInstrument();   // "!Z" with echo only

    Transport &transport() const { return m_transport; }

signals:
    void identified();

private:
    Transport &m_transport;
    InstrumentId m_id;
};
