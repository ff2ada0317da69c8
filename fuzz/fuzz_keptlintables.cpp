// The kept breakpoint tables read back from real files ("Load Kept Table").
//
// Any bytes as a unit's newest kept file: it loads exactly when the same
// bytes parse as a kept table, every entry of a loaded table is a 16-bit
// word (-32768 to 65535), and its "!SE NN V" writes carry one value each.
//
// A table of entries from the input, kept by the tool and loaded again,
// comes back entry for entry, the newest of two kept files winning.
//
// The first byte picks the case.
#include "linearise/keptlintables.h"
#include "link/commands.h"

#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void clear(const QString &folder)
{
    QDir d(folder);
    for (const QString &name : d.entryList(QDir::Files))
        d.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    clear(dir.path());
    InputReader in(data, size);
    const int which = in.byte();
    const QString unit = QStringLiteral("0001ABCD");

    if (which % 2 == 0) {
        const QByteArray bytes = in.rest();
        QFile file(dir.filePath(unit + QStringLiteral("_20261231-101500-000.lin")));
        check(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        KeptLinTables kept(dir.path());
        const std::optional<KeptLinTables::Kept> k = kept.newest(unit);
        const std::optional<KeptLinTables::Kept> parsed = KeptLinTables::parse(bytes);
        check(k.has_value() == parsed.has_value());
        check(k.has_value() == kept.error().isEmpty());
        if (!k)
            return 0;
        check(k->table == parsed->table);
        static const QRegularExpression write(QStringLiteral("^!SE (\\d\\d) (-?\\d+)$"));
        for (int i = 0; i < Lin::EntryCount; ++i) {
            const int p = Lin::FirstParameter + i;
            const int v = k->table.at(std::size_t(i));
            check(v >= -32768 && v <= 65535);
            const QRegularExpressionMatch m =
                write.match(Commands::setCommand(p, Commands::NumberForm::Plain, v));
            check(m.hasMatch() && m.captured(1).toInt() == p && m.captured(2).toInt() == v);
        }
        return 0;
    }

    // Two tables kept a second apart; the later one loads.
    QDateTime time(QDate(2026, 12, 31), QTime(10, 15));
    KeptLinTables kept(dir.path(), [&] { return time; });
    Lin::Table tables[2]{};
    for (Lin::Table &t : tables)
        for (int &v : t)
            v = static_cast<int>(in.word()) - (in.byte() & 1 ? 32768 : 0);
    check(!kept.keep(unit, tables[0]).isEmpty());
    time = time.addSecs(1);
    check(!kept.keep(unit, tables[1]).isEmpty());
    const std::optional<KeptLinTables::Kept> k = kept.newest(unit);
    check(k && k->table == tables[1] && k->unitId == unit && k->time == time);
    return 0;
}
