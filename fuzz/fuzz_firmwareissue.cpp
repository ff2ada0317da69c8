// The firmware issue line (the reply to "!I") on any text: never a crash,
// and the custom-units list always keeps its standard entries and ends with
// the entries the identification asks for.
#include "link/instrument.h"

#include "fuzzsupport.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString issue = inputLatin1(data, size);
    const InstrumentId id = InstrumentId::fromFirmwareIssue(issue);
    id.modelNumber();
    const QStringList extras = customUnitExtras(id);
    if (id.IssueNumber < 0 || id.IssueNumber > 99 || (id.RelaysFitted && !id.ExtendedFeatures) ||
        (id.hasMlUnits() && extras.size() != 6))
        std::abort();

    QStringList units;
    for (int i = 0; i < StandardCustomUnitCount; ++i)
        units << QString::number(i);
    // Start from what an earlier instrument may have left.
    if (size % 3 == 1)
        units << QStringLiteral("cc/sec") << QStringLiteral("cc/min") << QStringLiteral("cc/hour");
    if (size % 3 == 2)
        units << QStringLiteral("ml/sec");
    applyCustomUnitExtras(units, id);
    if (units.size() != StandardCustomUnitCount + extras.size() ||
        units.mid(StandardCustomUnitCount) != extras ||
        units.at(StandardCustomUnitCount - 1) != QString::number(StandardCustomUnitCount - 1))
        std::abort();
    return 0;
}
