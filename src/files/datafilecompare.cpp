#include "datafilecompare.h"

#include "link/commands.h"
#include "platform/prompts.h"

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
} // namespace DataFileTexts

namespace {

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
    const int highest = std::min({instrumentHighest, fileHighest, DataFile::LastParameter});
    for (int n = 0; n <= highest; ++n) {
        const QString a = shown(instrument.at(static_cast<size_t>(n)));
        const QString b = shown(file.at(static_cast<size_t>(n)));
        if (a != b)
            out.append({n, QString::fromUtf8(Commands::parameter(n).meaning), a, b});
    }
    return out;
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
    const int fileHighest =
        read.F == DataFile::LongFormFields ? DataFile::LastParameter : DataFile::LastUserParameter;

    // The instrument's values go into a table of their own: the tab's data
    // file state stays as the last save or load left it.
    DataFileState instrumentState;
    const auto setBusy = controls.setBusy;
    const auto setPortStrip = controls.setPortStripEnabled;
    const auto setDownloadValue = controls.setDownloadValue;
    DataFileExchange reader(transport, instrument, prompts, utils, instrumentState,
                            std::move(controls));
    if (setBusy)
        setBusy(true);
    if (setPortStrip)
        setPortStrip(false);
    const bool complete = reader.ReadParameters();
    if (setPortStrip)
        setPortStrip(true);
    if (setDownloadValue)
        setDownloadValue(0);
    if (setBusy)
        setBusy(false);
    if (!complete) {
        outcome.kind = CompareOutcome::Kind::InstrumentLost;
        return outcome;
    }
    outcome.kind = CompareOutcome::Kind::Compared;
    outcome.highestCompared = std::min(reader.downloadMaximum(), fileHighest);
    outcome.differences = differingParameters(instrumentState.ParamText, reader.downloadMaximum(),
                                              fileTable, fileHighest);
    return outcome;
}
