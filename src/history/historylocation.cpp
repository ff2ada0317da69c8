/*
 * Turns the text naming the history database into a file path or into the separate parts of a
 * PostgreSQL connection. For a URI, parse() cuts off the query, then the database name, the user
 * and the host with its port, and lets the query parts override these. Other query keys are
 * accepted only from a fixed list and are quoted for libpq. A URI that does not fit is refused as
 * a whole, with a reason but without its text.
 */
#include "historylocation.h"

#include <QStringList>
#include <QUrl>

namespace {

// The libpq keys a URI may set besides host, port, user and dbname.
const QStringList kOptionKeys = {
    QStringLiteral("sslmode"),          QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),          QStringLiteral("sslkey"),
    QStringLiteral("sslcrl"),           QStringLiteral("connect_timeout"),
    QStringLiteral("application_name"), QStringLiteral("target_session_attrs"),
    QStringLiteral("passfile"),         QStringLiteral("gssencmode"),
    QStringLiteral("channel_binding"),  QStringLiteral("keepalives"),
    QStringLiteral("keepalives_idle"),  QStringLiteral("tcp_user_timeout"),
};

// A server that does not answer must not hold the writer for libpq's
// default of no limit.
constexpr int DefaultConnectTimeoutS = 5;

// Applied after the URI is split, so an encoded separator stays part of its value: "my%2Fdb" names
// the database "my/db".
QString decoded(const QString &part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// libpq's quoting of a conninfo value.
QString quoted(QString value)
{
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled too. The value it's becomes 'it\'s'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Empty text, words, 0 and 70000 all give nullopt.
std::optional<int> portOf(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

bool HistoryLocation::isServerText(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString HistoryLocation::sourceOf(const QString &text)
{
    // The texts are compared, so when the variable and the setting hold the same one, the variable
    // is named.
    return qEnvironmentVariable("TXSETUP_HISTORY") == text
               ? QStringLiteral("TXSETUP_HISTORY")
               : QStringLiteral("the setting Config/HistoryDatabase");
}

std::optional<HistoryLocation> HistoryLocation::parse(const QString &text, const QString &source,
                                                      QString *error)
{
    HistoryLocation l;
    // A file path is taken as it stands, without decoding, so this branch cannot fail.
    if (!isServerText(text)) {
        l.path = text;
        return l;
    }
    // The text itself is never part of an error: it may hold a password.
    const auto refuse = [&](const QString &why) -> std::optional<HistoryLocation> {
        if (error)
            *error = QStringLiteral("The history database in %1 is not a usable PostgreSQL URI: "
                                    "%2. Write it as postgresql://[user@]host[:port]/dbname or "
                                    "postgresql://[user@]/dbname?host=/socket/folder.")
                         .arg(source, why);
        return std::nullopt;
    };
    const QString passwordWhy = QStringLiteral(
        "it holds a password, which is not taken from a setting or a variable that anyone who "
        "can read it would see; remove it and put it in ~/.pgpass (or PGPASSFILE, PGPASSWORD)");
    l.kind = Kind::Server;
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    l.database = slash >= 0 ? decoded(rest.mid(slash + 1)) : QString();
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        // Checked before decoding, so only a literal colon counts as the start of a password; %3A
        // is part of the user name.
        if (userInfo.contains(QLatin1Char(':')))
            return refuse(passwordWhy);
        l.user = decoded(userInfo);
        authority = authority.mid(at + 1);
    }
    if (authority.contains(QLatin1Char(',')))
        return refuse(QStringLiteral("it names more than one host"));
    QString portText;
    // Brackets come before the search for a colon, because an IPv6 address is full of them:
    // [::1]:5433 gives host "::1" and port 5433.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("an IPv6 address without its closing ]"));
        l.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (after.startsWith(QLatin1Char(':')))
            portText = after.mid(1);
        else if (!after.isEmpty())
            return refuse(QStringLiteral("text after the IPv6 address"));
    } else if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        l.host = decoded(authority.left(colon));
        portText = authority.mid(colon + 1);
    } else {
        l.host = decoded(authority);
    }
    // "host:" with nothing after the colon counts as no port. It then stays -1, which QSqlDatabase
    // takes as the driver's default.
    if (!portText.isEmpty()) {
        const std::optional<int> port = portOf(portText);
        if (!port)
            return refuse(QStringLiteral("the port is no number from 1 to 65535"));
        l.port = *port;
    }
    QStringList options;
    bool timeoutGiven = false;
    // Empty parts are skipped, so a doubled or trailing '&' does no harm.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Refuses "sslmode" and "=x", but accepts "sslmode=" with an empty value.
        if (eq <= 0)
            return refuse(QStringLiteral("a query part without key=value"));
        const QString key = decoded(pair.left(eq));
        const QString value = decoded(pair.mid(eq + 1));
        // The key is compared after decoding, so a percent-encoded spelling of it is refused as
        // well.
        if (key == QLatin1String("password"))
            return refuse(passwordWhy);
        if (key == QLatin1String("host")) {
            if (value.contains(QLatin1Char(',')))
                return refuse(QStringLiteral("it names more than one host"));
            // Replaces the host from before the query. Port, user and dbname work the same way,
            // and the last one given counts.
            l.host = value;
        } else if (key == QLatin1String("port")) {
            const std::optional<int> port = portOf(value);
            if (!port)
                return refuse(QStringLiteral("the port is no number from 1 to 65535"));
            l.port = *port;
        } else if (key == QLatin1String("user")) {
            l.user = value;
        } else if (key == QLatin1String("dbname")) {
            l.database = value;
        } else if (kOptionKeys.contains(key)) {
            // Qt's driver turns every ';' of the options into a blank, so a
            // value with one cannot be handed over as it is.
            if (value.contains(QLatin1Char(';')))
                return refuse(QStringLiteral("the value of %1 holds a ';'").arg(key));
            options << key + QLatin1Char('=') + quoted(value);
            timeoutGiven = timeoutGiven || key == QLatin1String("connect_timeout");
        } else {
            return refuse(QStringLiteral("the key \"%1\" is not one the program takes").arg(key));
        }
    }
    // Has to wait until the query is read, since dbname may name the database there.
    if (l.database.isEmpty())
        return refuse(QStringLiteral("it names no database"));
    // A timeout from the URI wins. With sslmode=require alone, the options become
    // sslmode='require';connect_timeout='5'.
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout='%1'").arg(DefaultConnectTimeoutS);
    l.connectOptions = options.join(QLatin1Char(';'));
    l.display = text;
    return l;
}
