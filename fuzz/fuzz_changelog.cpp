// The change log's learning from the instrument's replies, on any traffic
// at the transport's seam (Transport::commandSent, exchangeFinished), against
// a history database in a temporary folder.
//
// The input is a run of exchanges, each picked by one byte: "!U", "!I",
// "!VE n" and "!SE n v" with replies either as the instrument writes them
// (a sign position and five digits, "OK", "Error") or any bytes, and any
// command at all. While only the instrument's own layouts have come, the
// value an "!SE" entry gives as held before is exactly the value last read
// or accepted for that parameter on that unit ("?" when none), and the
// entry names the unit last identified. Whatever came: every value the log
// knows is a plain decimal number, every entry keeps its command as sent
// and its reply without CR, and the database gives back every entry as it
// was logged.
#include "history/changelog.h"
#include "history/changerules.h"
#include "history/historystore.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/simserialline.h"

#include "fuzzsupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <QRegularExpression>

namespace {

QString layoutReply(int v)
{
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
           QString::number(std::abs(v)).rightJustified(5, QLatin1Char('0')) + QLatin1Char('\r');
}

Commands::NumberForm formOf(int b)
{
    return b % 3 == 0
               ? Commands::NumberForm::Plain
               : (b % 3 == 1 ? Commands::NumberForm::TwoDigit : Commands::NumberForm::FourDigit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    InputReader in(data, size);
    VirtualClock clock;
    ScriptedPrompts prompts;
    SimSerialLine port(clock);
    Utils utils;
    Transport transport(clock, port, prompts, utils);
    static QTemporaryDir dir;
    static int run = 0;
    HistoryStore store(dir.filePath(QStringLiteral("history-%1.sqlite").arg(++run)));
    QList<ChangeEntry> logged;
    {
        ChangeLog log(clock, transport, prompts, utils, store);
        log.setUser(QStringLiteral("fuzz"));
        QObject::connect(&log, &ChangeLog::entryLogged, &log,
                         [&](const ChangeEntry &e) { logged << e; });

        // What the instrument's own layouts have told, while nothing else came.
        bool modelled = true;
        QString unit;
        QString firmware;
        QMap<int, QString> known;
        static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));

        for (int steps = 0; !in.atEnd() && steps < 64; ++steps) {
            const int kind = in.byte();
            const bool ok = (kind & 0x80) == 0;
            QString command;
            QString reply;
            switch (kind % 7) {
            case 0: { // the unit identity: eight hex digits, or any bytes
                const bool own = kind & 0x40;
                reply = own ? QString::number(static_cast<quint32>(in.int32()), 16)
                                      .rightJustified(8, QLatin1Char('0'))
                                      .toUpper() +
                                  QLatin1Char('\r')
                            : QString::fromLatin1(in.piece(20));
                modelled = modelled && own;
                command = QStringLiteral("!U");
                if (modelled && ok) {
                    const QString id = reply.left(8);
                    if (id != unit && !unit.isEmpty())
                        known.clear();
                    unit = id;
                }
                break;
            }
            case 1: {
                const bool own = kind & 0x40;
                reply = own ? QStringLiteral("E74%1A0%2\r").arg(in.byte() % 2).arg(in.byte() % 10)
                            : QString::fromLatin1(in.piece(20));
                modelled = modelled && own;
                command = QStringLiteral("!I");
                if (modelled && ok) {
                    const QString issue = QString(reply).remove(QLatin1Char('\r'));
                    if (issue != firmware && !firmware.isEmpty())
                        known.clear();
                    firmware = issue;
                }
                break;
            }
            case 2: { // a read
                const int n = in.byte() % 64;
                command = Commands::viewCommand(n, formOf(kind));
                const bool own = kind & 0x40;
                const int v = static_cast<std::int16_t>(in.word());
                reply = own ? layoutReply(v) : QString::fromLatin1(in.piece(20));
                modelled = modelled && own;
                if (modelled && ok)
                    known.insert(n, QString::number(v));
                break;
            }
            case 3: { // a write, taken or refused
                const int n = in.byte() % 64;
                const int v = static_cast<std::int16_t>(in.word());
                command = Commands::setCommand(n, formOf(kind), v);
                const bool refused = kind & 0x40;
                reply = refused ? QStringLiteral("Error\r") : QStringLiteral("OK\r");
                break;
            }
            case 4:
                command = QStringLiteral("!SU");
                reply = QStringLiteral("OK\r");
                break;
            case 5:
                command = QStringLiteral("!SC");
                reply = QStringLiteral("OK\r");
                break;
            default: // anything at all
                command = QString::fromLatin1(in.piece(30));
                reply = QString::fromLatin1(in.piece(30));
                modelled = false;
                break;
            }

            const qsizetype before = logged.size();
            emit transport.commandSent(command);
            emit transport.exchangeFinished(command, reply, ok);
            // A command without a reply line may be completed only at the
            // next command (its reply may still come late).
            if (logged.size() > before && logged.back().command == command) {
                const ChangeEntry &e = logged.back();
                const ChangeEntry::Outcome outcome =
                    !ok ? ChangeEntry::Outcome::Failed
                        : (reply == QLatin1String("Error\r") ? ChangeEntry::Outcome::Refused
                                                             : ChangeEntry::Outcome::Ok);
                check(e.outcome == outcome);
                check(e.reply == QString(reply).remove(QLatin1Char('\r')));
                if (modelled) {
                    check(e.unitId == unit && e.firmware == firmware);
                    if (kind % 7 == 3) {
                        const int n = ChangeRules::parseWrite(command)->first;
                        check(e.before == known.value(n, QStringLiteral("?")));
                    }
                }
            }
            if (modelled && kind % 7 == 3 && ok && !(kind & 0x40)) {
                const ChangeRules::Write w = *ChangeRules::parseWrite(command);
                known.insert(w.first, w.values.value(0));
            }
            for (int n = 0; n < 64; ++n) {
                const std::optional<QString> v = log.knownValue(n);
                check(!v || (number.match(*v).hasMatch() && *v != QLatin1String("-0")));
                if (modelled)
                    check(v == (known.contains(n) ? std::optional(known.value(n)) : std::nullopt));
            }
        }
        log.finish();
    }

    // Every entry back from the database as it was logged, newest first.
    const QList<ChangeEntry> stored = store.entries();
    check(stored.size() == logged.size());
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const ChangeEntry &a = logged.at(logged.size() - 1 - i);
        const ChangeEntry &b = stored.at(i);
        check(a.utcMs == b.utcMs && a.user == b.user && a.port == b.port && a.unitId == b.unitId &&
              a.firmware == b.firmware && a.command == b.command && a.reply == b.reply &&
              a.outcome == b.outcome && a.before == b.before);
    }
    return 0;
}
