/*
 * Runs the commands that work on the reference register and on signed certificates, without an
 * instrument. The entry point at the end builds one shared state of options, output and JSON
 * result, hands it to the function for the command and gets an exit code back. On the way, the
 * functions add fields to the result and print lines for a person. With --json those lines are
 * silenced and the finished result is written once, after the exit code is known.
 */
#include "cliregister.h"

#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "updater/signature.h"
#include "verification/referenceregister.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace CliRegister {

namespace {

// A full scale of zero or less is given as JSON null, not as a number. A row counts as expired
// when its due date is missing or lies before today: due yesterday is expired, due today is not
// yet.
QJsonObject rowJson(const ReferenceRecord &r, const QDate &today)
{
    return QJsonObject{
        {QStringLiteral("kind"), referenceKindKey(r.kind)},
        {QStringLiteral("serial"), r.serial},
        {QStringLiteral("make_model"), r.makeModel},
        {QStringLiteral("certificate"), r.certificate},
        {QStringLiteral("calibrated"), registerDateText(r.calibratedOn)},
        {QStringLiteral("due"), registerDateText(r.dueOn)},
        {QStringLiteral("accuracy"), Tolerances::accuracyText(r.accuracy)},
        {QStringLiteral("unit"), r.unit},
        {QStringLiteral("full_scale"), r.fullScale > 0 ? QJsonValue(r.fullScale) : QJsonValue()},
        {QStringLiteral("expired"), !r.dueOn.isValid() || r.dueOn < today}};
}

// The text form of a row, using the same expiry test as rowJson so that the two outputs agree.
// Full scale is left out unless it is above zero.
QString rowLine(const ReferenceRecord &r, const QDate &today)
{
    QString line = QStringLiteral("%1  %2  %3  certificate %4  calibrated %5  due %6  %7 (%8)")
                       .arg(r.serial, referenceKindWords(r.kind), r.makeModel, r.certificate,
                            registerDateText(r.calibratedOn), registerDateText(r.dueOn),
                            Tolerances::accuracyText(r.accuracy), r.unit);
    if (r.fullScale > 0)
        line +=
            QStringLiteral(", full scale %1 %2").arg(Tolerances::decimalText(r.fullScale), r.unit);
    if (!r.dueOn.isValid() || r.dueOn < today)
        line += QStringLiteral("  EXPIRED");
    return line;
}

// The state of one command. It holds references to the options and the output, so both must
// outlive it; run() keeps it as a local for that reason.
struct Run
{
    const Cli::Options &options;
    const Output &output;
    QJsonObject result;

    // Silent with --json, so that standard output carries nothing but the JSON document.
    void print(const QString &line) const
    {
        if (!options.json && output.out)
            output.out(line);
    }
    // Tells the user, records the same text as the result's "error" and hands the code back, so a
    // caller can end with "return run.fail(...)". The err function is called without a test and
    // must be set.
    int fail(const QString &text, int code)
    {
        output.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("error"), text);
        return code;
    }
};

// Opens the history database, puts the register on top of it and carries out one action. The store
// and the register refer to objects declared before them, so the order of these locals must stay.
int references(Run &run, const QString &historyPath, const QDate &today)
{
    const Cli::VerifyOptions &o = run.options.verifyCommand;
    VerificationDatabase database(historyPath);
    if (!database.open())
        return run.fail(QStringLiteral("the history %1 cannot be opened: %2")
                            .arg(QDir::toNativeSeparators(historyPath), database.lastError()),
                        Cli::FileProblem);
    if (const QString notice = database.takeNotice(); !notice.isEmpty())
        run.output.err(QStringLiteral("txsetup-cli: ") + notice);
    SqliteReferenceStore store(database);
    ReferenceRegister reg(store);

    switch (o.action) {
    case Cli::VerifyOptions::Action::Add: {
        run.result.insert(QStringLiteral("action"), QStringLiteral("add"));
        QString why;
        const std::optional<ReferenceRecord> row =
            referenceFromTexts(Cli::referenceTextsOf(o), &why);
        if (!row)
            return run.fail(why, Cli::FileProblem);
        QString readError;
        // Looked up before the row is put in: afterwards the serial number would be found in
        // either case, and an added row could not be told from a replaced one.
        const bool replaced = reg.find(row->serial, &readError).has_value();
        if (const std::optional<QString> failed = reg.put(*row))
            return run.fail(
                QStringLiteral("the reference %1 was not kept: %2").arg(row->serial, *failed),
                Cli::FileProblem);
        run.result.insert(QStringLiteral("reference"), rowJson(*row, today));
        run.result.insert(QStringLiteral("replaced"), replaced);
        run.print((replaced ? QStringLiteral("replaced: ") : QStringLiteral("added: ")) +
                  rowLine(*row, today));
        // A reference already past its due date is kept and the command still ends with Done; the
        // user gets a warning on standard error, also with --json.
        if (row->dueOn < today)
            run.output.err(QStringLiteral("txsetup-cli: warning: ") +
                           ReferenceRegister::expiredText(*row) +
                           QStringLiteral(" No run will use it until it is recalibrated."));
        return Cli::Done;
    }
    case Cli::VerifyOptions::Action::List: {
        run.result.insert(QStringLiteral("action"), QStringLiteral("list"));
        QString error;
        const QList<ReferenceRecord> rows = reg.all(&error);
        // An empty list alone does not tell a failed read from an empty register, so the error
        // text decides.
        if (!error.isEmpty())
            return run.fail(QStringLiteral("the register cannot be read: ") + error,
                            Cli::FileProblem);
        QJsonArray array;
        for (const ReferenceRecord &r : rows) {
            array << rowJson(r, today);
            run.print(rowLine(r, today));
        }
        if (rows.isEmpty())
            run.print(QStringLiteral("the register of references is empty"));
        run.result.insert(QStringLiteral("references"), array);
        return Cli::Done;
    }
    case Cli::VerifyOptions::Action::Remove: {
        run.result.insert(QStringLiteral("action"), QStringLiteral("remove"));
        run.result.insert(QStringLiteral("serial"), o.serial);
        QString error;
        // The row is fetched before the removal because its details are printed afterwards. The
        // lookup also separates a register that cannot be read from a serial number it does not
        // hold.
        const std::optional<ReferenceRecord> row = reg.find(o.serial, &error);
        if (!error.isEmpty())
            return run.fail(QStringLiteral("the register cannot be read: ") + error,
                            Cli::FileProblem);
        if (!row)
            return run.fail(ReferenceRegister::unknownText(o.serial), Cli::FileProblem);
        if (const std::optional<QString> failed = reg.remove(o.serial))
            return run.fail(
                QStringLiteral("the reference %1 was not removed: %2").arg(o.serial, *failed),
                Cli::FileProblem);
        run.print(QStringLiteral("removed: ") + rowLine(*row, today));
        return Cli::Done;
    }
    case Cli::VerifyOptions::Action::None:
    case Cli::VerifyOptions::Action::Verify:
        break;
    }
    return Cli::Usage;
}

// Checks the file's bytes against those of the file beside it with ".sig" added to the whole name:
// "a.pdf" goes with "a.pdf.sig".
int certificate(Run &run)
{
    const QString file = run.options.file;
    const QString sigPath = file + QStringLiteral(".sig");
    run.result.insert(QStringLiteral("action"), QStringLiteral("verify"));
    run.result.insert(QStringLiteral("file"), QDir::toNativeSeparators(file));
    run.result.insert(QStringLiteral("signature"), QDir::toNativeSeparators(sigPath));
    // Set to false at the start so that every failing exit below carries it; the Valid case alone
    // changes it to true.
    run.result.insert(QStringLiteral("valid"), false);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return run.fail(QStringLiteral("%1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(file), f.errorString()),
                        Cli::FileProblem);
    const QByteArray data = f.readAll();
    QFile s(sigPath);
    // A signature file that cannot be opened is not reported here. The bytes stay empty and go to
    // the verification like that, whose Missing result has the message for a missing or empty
    // signature.
    QByteArray signature;
    if (s.open(QIODevice::ReadOnly))
        signature = s.readAll();
    switch (Signature::verify(data, signature, run.options.verifyCommand.publicKey)) {
    case Signature::Result::Valid:
        run.result.insert(QStringLiteral("valid"), true);
        run.print(QStringLiteral("the signature of %1 holds").arg(QDir::toNativeSeparators(file)));
        return Cli::Done;
    case Signature::Result::Missing:
        return run.fail(QStringLiteral("%1 has no signature (%2 is missing or empty)")
                            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(sigPath)),
                        Cli::FileProblem);
    case Signature::Result::NoKey:
    case Signature::Result::BadKey:
        return run.fail(QStringLiteral("the public key is no Ed25519 key"), Cli::FileProblem);
    // Leaves the switch for the message below, which also serves a result value outside the listed
    // cases.
    case Signature::Result::Invalid:
        break;
    }
    return run.fail(QStringLiteral("the signature of %1 does not hold: the file was changed, or "
                                   "signed with another key")
                        .arg(QDir::toNativeSeparators(file)),
                    Cli::FileProblem);
}

} // namespace

int run(const Cli::Options &options, const QString &historyPath, const Output &output,
        const QDate &today)
{
    Run r{options, output, {}};
    r.result.insert(QStringLiteral("command"), Cli::commandName(options.command));
    const int code = options.command == Cli::Command::Certificate
                         ? certificate(r)
                         : references(r, historyPath, today);
    // The last two fields need the final code, so the document is written here and not by the
    // commands. Trimming takes off the line end that the indented form closes with, since out
    // expects a line without one.
    if (options.json && output.out) {
        r.result.insert(QStringLiteral("ok"), code == Cli::Done);
        r.result.insert(QStringLiteral("exitCode"), code);
        output.out(
            QString::fromUtf8(QJsonDocument(r.result).toJson(QJsonDocument::Indented)).trimmed());
    }
    return code;
}

} // namespace CliRegister
