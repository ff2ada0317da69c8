#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Prompts;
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

// The custom-units list: the standard entries 0 to 30 and, depending on the
// instrument, the volume-flow units after them. The positions are the
// custom-unit codes written to the instrument, so the extras always stand
// at 31 onwards.
inline constexpr int StandardCustomUnitCount = 31;

// The entries the list carries at positions 31 onwards for this instrument:
// none, "cc/sec", "cc/min", "cc/hour" with the extended feature set, and
// "ml/sec", "ml/min", "ml/hour" after those on a 740 variant A from issue 3.
QStringList customUnitExtras(const InstrumentId &id);

// Edits a list in place so that its entries from position 31 on are exactly
// extras: entries past the part that already matches are removed from the
// highest position down (so the "ml" group goes before the "cc" group),
// then the missing ones are inserted at their positions. The standard
// entries are never touched; a list shorter than 31 entries is left alone.
// List is anything with count(), itemText(i), insertItem(i, text) and
// removeItem(i), such as a QComboBox. Returns whether the "cc" group stands
// at 31 to 33 afterwards (FlowUnitsAdded).
template <class List> bool applyCustomUnitExtras(List &list, const QStringList &extras)
{
    constexpr int base = StandardCustomUnitCount;
    if (list.count() < base)
        return false;
    int matching = 0;
    while (matching < extras.size() && base + matching < list.count() &&
           list.itemText(base + matching) == extras.at(matching))
        ++matching;
    for (int i = list.count() - 1; i >= base + matching; --i)
        list.removeItem(i);
    for (int i = matching; i < extras.size(); ++i)
        list.insertItem(base + i, extras.at(i));
    return list.count() >= base + 3 && list.itemText(base) == QLatin1String("cc/sec");
}

// The same for a plain list of texts.
bool applyCustomUnitExtras(QStringList &list, const QStringList &extras);
inline bool applyCustomUnitExtras(QStringList &list, const InstrumentId &id)
{
    return applyCustomUnitExtras(list, customUnitExtras(id));
}

// The word a bit access of ParamFlag reads from the reply to "!VE n": the
// whole number in the reply's first six characters; empty when they hold
// none (an "Error" reply).
std::optional<int> flagWordOfReply(const QString &reply);
// The word that sets (set) or clears one bit 0..15 of a word read; empty
// for another bit, and when the word read is no 16-bit value (outside
// -32768..65535): such a word is never written back.
std::optional<int> wordWithFlag(int word, int bit, bool set);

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
    // A reply shorter than 8 characters comes without its CR.
    std::optional<QString> ShowUnitId();

    // Reads one bit of parameter n ("!VE n", n without leading zeros);
    // false also when the exchange failed (fFailRx tells).
    bool ParamFlag(int n, int bit);
    // Sets (|value| == 1) or clears (any other value) one bit of parameter
    // n: "!VE n", "!SE n v", then SaveUserSettings. Nothing is written
    // when the read fails or its reply holds no number (an "Error" reply
    // must not become a value of 0 with one bit changed).
    void ParamFlag(int n, int bit, int value);

    void SaveUserSettings(); // "!SU", then 0.4 s
    void SaveCalibration();  // "!SC", then 0.4 s
    void ZeroInstrument();   // "!Z" with echo only

    // Whether the instrument has the output test functions ("!T", "!R"):
    // identifies it, and on an instrument without them tells the user
    // "Function not available in this instrument". False also when the
    // identification failed (the transport has told the user).
    bool CheckTestFunctions(Prompts &prompts);

    Transport &transport() const { return m_transport; }

signals:
    void identified();
    // ShowUnitId read a unit identity.
    void unitIdentified(const QString &unitId);

private:
    // Reads parameter n for a bit access; empty when that failed or the
    // reply held no number.
    std::optional<int> readWord(int n);

    Transport &m_transport;
    InstrumentId m_id;
};
