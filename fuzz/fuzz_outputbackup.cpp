// The kept output settings read back from a real file, and the commands
// that would write them back to an older instrument.
//
// Any bytes as the unit's file: when it reads as kept settings there are
// four texts, and either every one of them is a count that its command
// carries as the only value ("!SE 0001 v", "!SE 0003 v", "!SE 0004 v",
// "!SE 0005 v", v a whole number from -32768 to 65535, the number at the
// start of its line), or no command at all is built.
//
// Settings as the instrument replies them (a sign position and five digits,
// from the input), kept and read back: the commands carry exactly those
// values.
//
// The first byte picks the case.
#include "calibration/outputbackup.h"
#include "link/numbers.h"

#include "fuzzsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    OutputBackupStore store(dir.path());
    const QString unit = QStringLiteral("00045678");
    InputReader in(data, size);
    const int which = in.byte();

    if (which % 2 == 0) {
        QFile file(store.fileFor(unit));
        check(file.open(QIODevice::WriteOnly));
        file.write(in.rest());
        file.close();
        const std::optional<QStringList> kept = store.load(unit);
        store.remove(unit);
        if (!kept)
            return 0;
        check(kept->size() == 4);
        const std::optional<QStringList> commands = OutputSettings::restoreCommands(*kept);
        bool allCounts = true;
        for (const QString &k : *kept) {
            const std::optional<double> v = leadingNumberIfAny(k);
            allCounts = allCounts && v && *v == std::trunc(*v) && *v >= -32768 && *v <= 65535;
        }
        check(commands.has_value() == allCounts);
        if (!commands)
            return 0;
        static const QRegularExpression form(QStringLiteral("^!SE 000([1345]) (-?[0-9]+)$"));
        for (int i = 0; i < 4; ++i) {
            const QRegularExpressionMatch m = form.match(commands->at(i));
            check(m.hasMatch());
            check(m.captured(1).toInt() == OutputSettings::Parameters.at(std::size_t(i)));
            check(m.captured(2).toDouble() == LeadingNumber(kept->at(i)));
        }
        return 0;
    }

    QStringList replies;
    QStringList expected;
    for (int i = 0; i < 4; ++i) {
        const int v = static_cast<int>(in.int32() % 100000);
        replies << (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
                       QString::number(std::abs(v)).rightJustified(5, QLatin1Char('0')) +
                       QLatin1Char('\r');
        expected << QStringLiteral("!SE %1 %2")
                        .arg(OutputSettings::Parameters.at(std::size_t(i)), 4, 10, QLatin1Char('0'))
                        .arg(v);
    }
    check(store.save(unit, replies));
    const std::optional<QStringList> kept = store.load(unit);
    store.remove(unit);
    check(kept && *kept == replies);
    const std::optional<QStringList> commands = OutputSettings::restoreCommands(*kept);
    bool inWord = true;
    for (const QString &e : expected) {
        const int v = e.section(QLatin1Char(' '), 2).toInt();
        inWord = inWord && v >= -32768 && v <= 65535;
    }
    check(commands.has_value() == inWord);
    check(!commands || *commands == expected);
    return 0;
}
