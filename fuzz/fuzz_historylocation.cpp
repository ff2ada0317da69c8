// The history's location (TXSETUP_HISTORY, Config/HistoryDatabase) on any
// text: never a crash; a server's URI that is taken names a database, holds
// no port out of range, and hands libpq only options of key='value', no
// password among them; one refused has its reason.
#include "history/historylocation.h"

#include "fuzzsupport.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As a URI whatever the input starts with, and as it is.
    const QString text = QString::fromUtf8(inputView(data, size).toByteArray());
    for (const QString &t : {text, QStringLiteral("postgresql://") + text}) {
        QString error;
        const std::optional<HistoryLocation> l =
            HistoryLocation::parse(t, QStringLiteral("TEST"), &error);
        if (!l) {
            check(HistoryLocation::isServerText(t) && !error.isEmpty());
            continue;
        }
        if (!l->isServer()) {
            check(l->path == t);
            continue;
        }
        check(!l->database.isEmpty());
        check(l->port == -1 || (l->port >= 1 && l->port <= 65535));
        check(!l->connectOptions.contains(QLatin1String("password")));
        for (const QString &option : l->connectOptions.split(QLatin1Char(';'))) {
            const qsizetype eq = option.indexOf(QLatin1Char('='));
            check(eq > 0 && option.mid(eq + 1).startsWith(QLatin1Char('\'')) &&
                  option.endsWith(QLatin1Char('\'')));
        }
    }
    return 0;
}
