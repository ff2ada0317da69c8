#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// txsetup-cli's commands on the history itself (no instrument, no port):
//
//   txsetup-cli history verify [--json]
//   txsetup-cli history export --format csv|json [--since YYYY-MM-DD] [--unit ID]
//   txsetup-cli history sync
//
// verify checks every bench's hash chain: exit 0 when all are intact, 3
// naming the id of the first entry where one breaks (also when the history
// cannot be read). export writes the entries, oldest first, to standard
// output in a stable form for maintenance systems: JSON one array of
// objects, CSV (RFC 4180) a header of the field names and a row per entry;
// times are ISO 8601 in UTC. Neither writes to the history. Both read a
// file or a server alike.
//
// sync, with the history on a server, sends what waits in the local journal
// database now: exit 0 when nothing is left waiting, ServerNotReached (1)
// when the server could not be reached or refused (what waits is kept).
namespace CliHistory {

constexpr int ServerNotReached = 1;

struct Output
{
    std::function<void(const QByteArray &)> out; // standard output, as given
    std::function<void(const QString &)> err;    // a line on standard error
};

// Whether the arguments (after the program name) are a history command: the
// first one that is not an option is "history".
bool isHistoryCommand(const QStringList &arguments);

// The field names of an exported entry, in their order.
QStringList exportFields();

// Runs the history command on the database at databasePath; returns the
// exit code (Cli::Exit).
int run(const QStringList &arguments, const QString &databasePath, const Output &output);

} // namespace CliHistory
