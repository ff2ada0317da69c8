#pragma once

#include "clioptions.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <functional>

// txsetup-cli's commands that need no instrument:
//
//   references add     puts a row into the register of references in the
//                      history database (a row of the same serial number is
//                      replaced: a recalibrated reference)
//   references list    the rows, with those due before today marked
//   references remove  takes a row out; an unknown serial is refused (3)
//   certificate verify FILE  checks FILE.sig, the detached Ed25519 signature
//                      a signed certificate carries, against --public-key:
//                      0 when it holds, 3 when not (or a file is missing)
//
// Exit codes: 0 done, 2 usage, 3 refused (a row the register does not keep,
// an unknown serial, a signature that does not hold) or the history could
// not be read or written.
namespace CliRegister {

struct Output
{
    std::function<void(const QString &)> out; // a line of the result (standard output)
    std::function<void(const QString &)> err; // a line for the user (standard error)
};

// Runs a references or certificate command; the result as JSON with
// --json. historyPath: the history database (HistoryStore::defaultPath).
int run(const Cli::Options &options, const QString &historyPath, const Output &output,
        const QDate &today = QDate::currentDate());

} // namespace CliRegister
