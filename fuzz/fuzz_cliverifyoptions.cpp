// txsetup-cli's verification commands on any words (the input split at NUL
// bytes): never a crash; a parse either fails with a message or gives a
// command whose promises hold: verify with its reference port, type and
// serial, a plan a run takes, readings and band within their limits, an
// output range that reads back as itself, a meter port only with the
// meter's serial; references with its word (add with every field that
// makes a row), certificate verify with its FILE and a 32-byte key.
#include "cli/clioptions.h"

#include "fuzzsupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList words = inputWords(data, size);
    if (size == 0)
        words.clear();
    const Cli::Parsed p = Cli::parse(words);
    if (!p.options) {
        check(!p.error.isEmpty());
        return 0;
    }
    const Cli::Options &o = *p.options;
    if (o.help || o.version)
        return 0;
    const Cli::VerifyOptions &v = o.verifyCommand;
    check(Cli::takesFile(o.command) == !o.file.isEmpty());
    switch (o.command) {
    case Cli::Command::Verify: {
        check(v.referencePortGiven);
        check((v.referencePortNumber >= 1 && v.referencePortNumber <= 8) !=
              !v.referencePortDevice.isEmpty());
        check(v.referenceType.has_value());
        check(!v.referenceSerial.trimmed().isEmpty());
        check(!Verification::planProblem(v.plan));
        check(!v.readings ||
              (*v.readings >= 1 && *v.readings <= Verification::MaxReadingsPerPoint));
        check(!v.bandPctSpan || (*v.bandPctSpan > 0 && *v.bandPctSpan <= 100));
        check(!o.calibrationCommand.meterPortGiven || !v.meterSerial.isEmpty());
        check(!o.simulate && !o.noHistory);
        OutputConfig::Supply supply = OutputConfig::Supply::TwoWire;
        int index = -1;
        check(Cli::parseOutputRange(Cli::outputRangeText(v.supply, v.rangeIndex), supply, index));
        check(supply == v.supply && index == v.rangeIndex);
        check(v.certificatePdf.isEmpty() ||
              v.certificatePdf.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive));
        break;
    }
    case Cli::Command::References:
        check(v.action == Cli::VerifyOptions::Action::Add ||
              v.action == Cli::VerifyOptions::Action::List ||
              v.action == Cli::VerifyOptions::Action::Remove);
        check(o.portNumber == 0 && o.portDevice.isEmpty() && !o.simulate);
        if (v.action == Cli::VerifyOptions::Action::Add) {
            // The texts make a row or say why, never crash.
            QString why;
            const std::optional<ReferenceRecord> row =
                referenceFromTexts(Cli::referenceTextsOf(v), &why);
            check(row.has_value() == why.isEmpty());
        }
        if (v.action != Cli::VerifyOptions::Action::List)
            check(!v.serial.isEmpty());
        break;
    case Cli::Command::Certificate:
        check(v.action == Cli::VerifyOptions::Action::Verify);
        check(v.publicKey.size() == 32);
        break;
    default:
        // No verification option goes with another command.
        check(v.given.isEmpty());
        break;
    }
    return 0;
}
