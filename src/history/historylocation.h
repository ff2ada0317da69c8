#pragma once

#include <QString>

#include <optional>

// Where the history is kept, as TXSETUP_HISTORY and the setting
// Config/HistoryDatabase name it: a file path (SQLite, the default) or a
// libpq URI of a PostgreSQL server shared by the benches:
//
//   postgresql://[user@]host[:port]/dbname[?key=value&...]
//   postgresql://[user@]/dbname?host=/socket/folder
//   postgres://...                                    (the same)
//
// Parts are percent-decoded. A password is never taken from the URI: a URI
// with one is refused, so it is neither kept in the settings nor shown in a
// message; libpq finds the password itself (~/.pgpass, PGPASSFILE,
// PGPASSWORD). Of the query keys only those below are taken, each handed to
// libpq quoted; any other key is refused, so nothing in a setting can add
// options the program did not mean.
struct HistoryLocation
{
    enum class Kind { File, Server };
    Kind kind = Kind::File;
    QString path; // File: the database file

    // Server: what QSqlDatabase takes (the QPSQL driver quotes host, user and
    // database name itself).
    QString host; // a name, an address, or a socket folder (starts with '/')
    int port = -1;
    QString user;
    QString database;
    QString connectOptions; // "key='value';..." for QSqlDatabase::setConnectOptions
    QString display;        // the URI as shown in messages (it never holds a password)

    bool isServer() const { return kind == Kind::Server; }

    // Whether the text is meant as a server URI (postgresql:// or
    // postgres://); any other text is a file path.
    static bool isServerText(const QString &text);
    // The location the text names; std::nullopt with error set when it is a
    // URI that cannot be used. source names where the text came from
    // ("TXSETUP_HISTORY", "the setting Config/HistoryDatabase") in the error.
    static std::optional<HistoryLocation> parse(const QString &text, const QString &source,
                                                QString *error);
    // Where the text came from, for messages: TXSETUP_HISTORY when it is
    // that variable's value, else the setting.
    static QString sourceOf(const QString &text);
};
