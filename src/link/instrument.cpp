/*
 * Finds out what the connected instrument is and can do, and wraps the short exchanges that read
 * or change single flag bits, save settings and zero it. The parsing and bit arithmetic stand in
 * functions that need no link; the Instrument methods send a command through the transport and
 * pass the reply to them. The one piece of state is m_id, which holds defaults until
 * IdentifyInstrument has run, so what depends on the model must come after that call.
 */
#include "instrument.h"

#include "commands.h"
#include "numbers.h"
#include "platform/prompts.h"
#include "transport.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The texts' own list, in the shape applyCustomUnitExtras edits.
struct StringListEditor
{
    QStringList &list;
    int count() const { return int(list.size()); }
    QString itemText(int i) const { return list.at(i); }
    void insertItem(int i, const QString &text) { list.insert(i, text); }
    void removeItem(int i) { list.removeAt(i); }
};

} // namespace

InstrumentId InstrumentId::fromFirmwareIssue(const QString &firmwareIssue)
{
    InstrumentId id;
    id.FirmwareIssue = firmwareIssue;
    // "E740A03": a letter, the model, the variant letter, a two-digit issue.
    id.ModelCode = firmwareIssue.mid(1, 3);
    id.VariantLetter = firmwareIssue.mid(4, 1);
    // Stops at the first character that is no digit, so "03" gives 3, "1x" gives 1, and a line
    // without an issue leaves 0.
    for (const QChar c : firmwareIssue.mid(5, 2)) {
        if (!isAsciiDigit(c))
            break;
        id.IssueNumber = id.IssueNumber * 10 + (c.unicode() - '0');
    }

    const QString &v = id.VariantLetter;
    id.ExtendedFeatures =
        id.IssueNumber > 1 || (v != QLatin1String("A") && v != QLatin1String("S"));
    const std::optional<int> model = id.modelNumber();
    // A model code that is no number counts as having both features. By these rules "E750S01" has
    // neither flag, "E750S02" has the extended features without relays, and "E740A01" has both.
    if (!model || *model == 773 || *model == 740 || v == QLatin1String("B")) {
        id.ExtendedFeatures = true;
        id.RelaysFitted = true;
    }
    return id;
}

std::optional<int> InstrumentId::modelNumber() const
{
    // A whole decimal number, blanks around it allowed, sign optional.
    const QString t = ModelCode.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // Nothing is left after the optional sign: an empty code or a lone "-" is not a number, and
    // must not pass as 0.
    if (i == t.size())
        return std::nullopt;
    int value = 0;
    for (; i < t.size(); ++i) {
        if (!isAsciiDigit(t.at(i)))
            return std::nullopt;
        value = value * 10 + (t.at(i).unicode() - '0'); // at most 3 digits
    }
    return negative ? -value : value;
}

bool InstrumentId::hasMlUnits() const
{
    // An empty optional compares unequal to 740, so a model code that is not a number gives false
    // here.
    return ExtendedFeatures && VariantLetter == QLatin1String("A") && IssueNumber >= 3 &&
           modelNumber() == 740;
}

QStringList customUnitExtras(const InstrumentId &id)
{
    QStringList extras;
    if (!id.ExtendedFeatures)
        return extras;
    extras << QStringLiteral("cc/sec") << QStringLiteral("cc/min") << QStringLiteral("cc/hour");
    if (id.hasMlUnits())
        extras << QStringLiteral("ml/sec") << QStringLiteral("ml/min") << QStringLiteral("ml/hour");
    return extras;
}

bool applyCustomUnitExtras(QStringList &list, const QStringList &extras)
{
    // The editor refers to the caller's list, so the edits land there. Its own type also makes the
    // next call pick the template instead of calling this overload again.
    StringListEditor editor{list};
    return applyCustomUnitExtras(editor, extras);
}

Instrument::Instrument(Transport &transport, QObject *parent)
    : QObject(parent), m_transport(transport)
{
}

void Instrument::IdentifyInstrument()
{
    m_id.ExtendedFeatures = false;
    m_id.RelaysFitted = false;
    if (const std::optional<QString> issue = m_transport.replyTo(QLatin1String(Commands::Identify)))
        m_id = InstrumentId::fromFirmwareIssue(*issue);
    emit identified();
}

std::optional<QString> Instrument::ShowUnitId()
{
    if (!m_transport.ExchangeOnce(QLatin1String(Commands::UnitIdentity)))
        return std::nullopt;
    const QString &reply = m_transport.Buffer;
    // The buffer still ends in the CR, so the comparison has to include it.
    if (reply == QLatin1String("OK\r") || reply == QLatin1String("Error\r"))
        return std::nullopt;
    // The CR of a short reply is no part of the identity (it goes into a
    // caption, a report line and a file name).
    QString identity = reply.left(8);
    if (identity.endsWith(QLatin1Char('\r')))
        identity.chop(1);
    // identity is a copy, so a slot that starts another exchange and overwrites the transport's
    // Buffer does not change what is returned.
    emit unitIdentified(identity);
    return identity;
}

std::optional<int> flagWordOfReply(const QString &reply)
{
    const std::optional<double> r = leadingNumberIfAny(QStringView(reply).left(6));
    if (!r)
        return std::nullopt;
    return countFromNumber(*r);
}

std::optional<int> wordWithFlag(int word, int bit, bool set)
{
    if (bit < 0 || bit > 15 || word < -32768 || word > 65535)
        return std::nullopt;
    const int mask = 1 << bit;
    // Setting bit 1 of 5 gives 5 | 2 = 7; clearing bit 0 gives 5 & 65534 = 4. The mask for
    // clearing also drops everything above bit 15, so a negative word comes out unsigned: -1
    // without bit 0 is 65534, the same 16 bits as -2.
    return set ? (word | mask) : (word & (65535 - mask));
}

std::optional<int> Instrument::readWord(int n)
{
    const std::optional<QString> reply =
        m_transport.replyTo(Commands::viewCommand(n, Commands::NumberForm::Plain));
    if (!reply)
        return std::nullopt;
    return flagWordOfReply(*reply);
}

bool Instrument::ParamFlag(int n, int bit)
{
    if (bit < 0 || bit > 15)
        return false; // a parameter is a 16-bit word
    const std::optional<int> r = readWord(n);
    return r && (*r & (1 << bit)) != 0;
}

void Instrument::ParamFlag(int n, int bit, int value)
{
    if (bit < 0 || bit > 15)
        return;
    // The whole word is read first because the instrument takes only whole parameters; the other
    // 15 bits go back as they were.
    const std::optional<int> r = readWord(n);
    if (!r)
        return;
    const std::optional<int> word = wordWithFlag(*r, bit, value == 1 || value == -1);
    if (!word)
        return;
    m_transport.SendNRecieve(Commands::setCommand(n, Commands::NumberForm::Plain, *word));
    SaveUserSettings();
}

void Instrument::SaveUserSettings()
{
    m_transport.SendNRecieve(QLatin1String(Commands::StoreUser));
    m_transport.WaitSeconds(0.4);
}

void Instrument::SaveCalibration()
{
    m_transport.SendNRecieve(QLatin1String(Commands::StoreCalibration));
    m_transport.WaitSeconds(0.4);
}

void Instrument::ZeroInstrument()
{
    // This command brings no reply line, so SendNRecieve would wait for one in vain.
    m_transport.SendCommandOnly(QLatin1String(Commands::Zero));
}

bool Instrument::CheckTestFunctions(Prompts &prompts)
{
    IdentifyInstrument();
    // Must come before the flag is looked at: a failed identification leaves ExtendedFeatures
    // false too, and the user would be told that the function is missing when only the link had
    // failed.
    if (m_transport.fFailRx)
        return false;
    if (m_id.ExtendedFeatures)
        return true;
    prompts.tell(QStringLiteral("Function not available in this instrument"));
    return false;
}
