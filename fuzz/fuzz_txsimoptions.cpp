// txsim's command line on any words (the input split at NUL bytes, after
// the program's name): a line the parser takes either gives options or the
// message txsim ends with; given options set the simulated instrument up
// with every --param as given (the checksums stored afterwards), and the
// instrument then serves its first exchanges, its multimeter and its
// reference answering too.
#include "sim/txsim/txsimoptions.h"

#include "fuzzsupport.h"
#include "simexercise.h"

#include <QCommandLineParser>
#include <QMap>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    QCommandLineParser parser;
    TxsimOptions::describe(parser);
    if (!parser.parse(QStringList{QStringLiteral("txsim")} + inputWords(data, size)))
        return 0; // txsim prints Qt's message and ends
    QString error;
    const std::optional<TxsimOptions::Options> o = TxsimOptions::from(parser, error);
    check(o.has_value() == error.isEmpty());
    if (!o) {
        check(error.startsWith(QLatin1String("txsim: --")));
        return 0;
    }
    check(o->params.size() == parser.values(QStringLiteral("param")).size());

    VirtualClock clock;
    SimInstrument instrument(clock);
    TxsimOptions::applyTo(*o, instrument);
    QMap<int, int> last;
    for (const auto &[n, v] : o->params) {
        check(n >= 0 && n < SimInstrument::ParamCount);
        last.insert(n, v);
    }
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        if (it.key() != 25 && it.key() != 63)
            check(instrument.param(it.key()) == it.value());
    exerciseInstrument(clock, instrument, o->reference.value_or(SimReference::Model::Mrx2x1));
    return 0;
}
