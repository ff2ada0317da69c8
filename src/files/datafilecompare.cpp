/*
 * Finds where an instrument and a data file differ, first by number, then in the wording of the
 * first tab. compareWithFile reads the file into one local table and the instrument into another,
 * and compares them up to the highest parameter both hold. For display, a table is poured into a
 * settings model of its own and SettingsReader formats it, once with the instrument's values and
 * once with the file's laid over them. The file is checked before the instrument is asked, so a
 * cancelled dialog or a corrupt file causes no traffic.
 */
#include "datafilecompare.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/utils.h"
#include "platform/prompts.h"
#include "settings/settingsmodel.h"
#include "settings/settingsreader.h"
#include "settings/shownsettings.h"

#include <algorithm>

namespace DataFileTexts {
QString instrumentMatches()
{
    return QStringLiteral("The instrument matches the file.");
}
QString userBlockOnly()
{
    return QStringLiteral("Only the user settings (parameters 0 to 25) were compared.");
}
QString shownUnknown()
{
    return QStringLiteral(
        "Use \"Read from Tx\" on the first tab to see the values as that tab shows them.");
}
} // namespace DataFileTexts

namespace {

// Brings a value text to one form for comparing: " 00100" gives "100" and "-00250" gives "-250". A
// text that is no plain number falls back to its trimmed characters.
QString shown(const QString &text)
{
    if (const std::optional<long long> v = plainNumberValue(text))
        return QString::number(*v);
    return text.trimmed();
}

} // namespace

QList<ParameterDifference> differingParameters(const ParamTextTable &instrument,
                                               int instrumentHighest, const ParamTextTable &file,
                                               int fileHighest)
{
    QList<ParameterDifference> out;
    // Entries above a table's own highest parameter hold nothing read in this run, and entry 64 of
    // a file is its serial number. A short-form file (25) against a full instrument read (63) is
    // therefore compared from 0 to 25.
    const int highest = std::min({instrumentHighest, fileHighest, DataFile::LastParameter});
    for (int n = 0; n <= highest; ++n) {
        const QString a = shown(instrument.at(static_cast<size_t>(n)));
        const QString b = shown(file.at(static_cast<size_t>(n)));
        // The two shown texts stay empty here; compareWithFile fills them in once the instrument's
        // firmware is known.
        if (a != b)
            out.append({n, QString::fromUtf8(Commands::parameter(n).meaning), a, b, {}, {}});
    }
    return out;
}

QMap<int, QString> shownParameterTexts(const ParamTextTable &values, int highest,
                                       Transport &transport, Instrument &instrument,
                                       const Utils &utils, const QLocale &locale)
{
    using S = ShownSettings;
    highest = std::min(highest, DataFile::LastParameter);
    const auto has = [&](int n) { return n <= highest; };

    // The model as a read of these values would fill it; the fill sets the
    // unit tables, so it works on a copy of the flags and tables.
    Utils shownUtils = utils;
    SettingsModel model;
    for (const int p : ReadOrder) {
        if (!has(p))
            continue;
        const QString &text = values.at(static_cast<size_t>(p));
        if (p == 22) {
            // Bit 0 clear: the option is fitted (read as ParamFlag reads it).
            const std::optional<int> word = flagWordOfReply(text);
            // Only a set bit 0 clears the flag: a word of 2 leaves the option fitted, 3 does not,
            // and a text without a readable word counts as fitted.
            model.AutoZeroFitted = !(word && (*word & 1));
        } else {
            storeReadReply(model, shownUtils, p, text);
        }
    }
    ShownSettings shown;
    shown.setLocale(locale);
    SettingsReader reader(transport, instrument, shownUtils, model, shown, SettingsTabCalls{});
    reader.open();
    // Both parameters must lie within highest; a table that ends at 25 has neither.
    const bool unitDecimalsKnown = has(40) && has(41);
    reader.showValues(unitDecimalsKnown);

    QMap<int, QString> texts;
    for (const SettingItem &item : settingItems(shown, model))
        if (item.parameter >= 0 && !item.shown.isEmpty())
            texts.insert(item.parameter, item.shown);
    for (int u = 0; u < 8; ++u)
        texts.remove(32 + u); // the range of each unit follows, not only the one selected
    // Parameter 32 + u is the full scale of unit u, so the eight units take 32 to 39.
    if (unitDecimalsKnown)
        for (int u = 0; u < 8; ++u)
            if (has(32 + u))
                texts.insert(32 + u, fullScaleText(model, shownUtils, u, locale));

    // The unit beside the value, as the tab shows it beside the box.
    const QString pressureUnit = shown.shownText(S::UnitsCombo);
    const QString displayUnit = shown.shownText(S::CustCombo);
    const bool relaysInDisplay = relaysInDisplayUnits(model);
    // An empty result means that the text gets no suffix.
    const auto unitOf = [&](int p) -> QString {
        switch (p) {
        case 1:
        case 15:
        case 16:
            return QStringLiteral("s");
        case 4:
        case 5:
            return pressureUnit;
        case 7:
        case 8:
            return displayUnit;
        case 11:
        case 12:
        case 13:
        case 14:
            return relaysInDisplay ? displayUnit : pressureUnit;
        case 19:
            // An index of 0 or below carries no time, so no unit may follow it.
            if (shown.index(S::cboAZero) <= 0)
                return QString(); // "OFF"
            return autoZeroInMinutes(instrument.id().FirmwareIssue) ? QStringLiteral("min")
                                                                    : QStringLiteral("h");
        default:
            return QString();
        }
    };
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (const QString unit = unitOf(it.key()); !unit.isEmpty())
            it.value() += QLatin1Char(' ') + unit;

    // Without the unit decimals a pressure's decimals would be a guess.
    if (!unitDecimalsKnown) {
        for (const int p : {4, 5})
            texts.remove(p);
        // Relay values in display units keep their texts, as they do not rest on the missing
        // decimals.
        if (!relaysInDisplay)
            for (const int p : {11, 12, 13, 14})
                texts.remove(p);
    }
    return texts;
}

CompareOutcome compareWithFile(Transport &transport, Instrument &instrument, Prompts &prompts,
                               Utils &utils, DataFileControls controls)
{
    CompareOutcome outcome;
    const std::optional<QString> path =
        prompts.openFile(Prompts::FileRequest{QStringLiteral("Compare with file"), QString(),
                                              QString(), QLatin1String(DataFile::Filter)});
    if (!path || path->isEmpty())
        return outcome;
    outcome.path = *path;

    ParamTextTable fileTable;
    const DataFileRead read = readDataFileAt(*path, fileTable);
    if (read.FileFieldCorrupt) {
        prompts.message(Prompts::Message{DataFileTexts::fileCorrupt(), Prompts::Buttons::Ok,
                                         Prompts::Icon::Warning,
                                         DataFileTexts::fileCorruptTitle()});
        outcome.kind = CompareOutcome::Kind::FileUnusable;
        return outcome;
    }
    // A file that is not corrupt has either 26 or 65 fields, so testing for the long form settles
    // both cases.
    const int fileHighest =
        read.F == DataFile::LongFormFields ? DataFile::LastParameter : DataFile::LastUserParameter;

    // The instrument's values go into a table of their own: the tab's data
    // file state stays as the last save or load left it.
    DataFileState instrumentState;
    GateHold busy = GateHold::from(controls.holdBusy);
    GateHold portStrip = GateHold::from(controls.holdPortStrip);
    // controls is moved into the reader below, so the callback needed after the read is copied out
    // first. The two gates are taken from it beforehand for the same reason.
    const auto setDownloadValue = controls.setDownloadValue;
    DataFileExchange reader(transport, instrument, prompts, utils, instrumentState,
                            std::move(controls));
    const bool complete = reader.ReadParameters();
    // The gates and the gauge are put back before the result is looked at, so a failed read leaves
    // them as a complete one does.
    portStrip.release();
    if (setDownloadValue)
        setDownloadValue(0);
    busy.release();
    if (!complete) {
        outcome.kind = CompareOutcome::Kind::InstrumentLost;
        return outcome;
    }
    outcome.kind = CompareOutcome::Kind::Compared;
    outcome.highestCompared = std::min(reader.downloadMaximum(), fileHighest);
    outcome.differences = differingParameters(instrumentState.ParamText, reader.downloadMaximum(),
                                              fileTable, fileHighest);

    // The values as the first tab shows them, beside the counts.
    outcome.shownKnown = !instrument.id().FirmwareIssue.isEmpty();
    if (outcome.shownKnown && !outcome.differences.isEmpty()) {
        const QMap<int, QString> instrumentShown = shownParameterTexts(
            instrumentState.ParamText, reader.downloadMaximum(), transport, instrument, utils);
        // The file as it would be shown once loaded: its values, and the
        // instrument's where it has none.
        ParamTextTable loaded = instrumentState.ParamText;
        // Copies entries 0 to fileHighest, 26 or 64 of them; the serial number of a long-form file
        // stays out.
        std::copy_n(fileTable.begin(), fileHighest + 1, loaded.begin());
        // The higher limit lets a short-form file's values be formatted with the instrument's unit
        // decimals: max(25, 63) keeps parameters 40 and 41 in reach.
        const QMap<int, QString> fileShown = shownParameterTexts(
            loaded, std::max(fileHighest, reader.downloadMaximum()), transport, instrument, utils);
        for (ParameterDifference &d : outcome.differences) {
            // A parameter without an entry in the map yields an empty string, which marks a value
            // the tab does not show.
            d.instrumentShown = instrumentShown.value(d.parameter);
            d.fileShown = fileShown.value(d.parameter);
        }
    }
    return outcome;
}
