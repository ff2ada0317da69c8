// txsetup's own options on any words (the input split at NUL bytes, after
// the program's name): --simulate exactly when one word is that; the
// firmware issue of the last --sim-issue=; an output stage only from a
// --sim-output= text that names one, with finite ends, the low one below
// the high one, and a pot factor above 0 and at most 10. A stage written
// from numbers ("3:LO:HI:POT") comes back with those numbers. A command line
// is refused only for a word starting with "--" that is none of the options
// and holds no calibration token, or for a --sim-output= that names no
// stage; one without such words never is. The simulated
// instrument set up so then serves its first exchanges.
#include "shell/simulationoptions.h"

#include "fuzzsupport.h"
#include "simexercise.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    const QStringList words = inputWords(data, size);
    const QStringList arguments = QStringList{QStringLiteral("/opt/tx/txsetup")} + words;
    const SimulationOptions o = simulationOptionsFrom(arguments);
    check(o.simulate == words.contains(QStringLiteral("--simulate")));
    const QStringList issues = words.filter(QRegularExpression(QStringLiteral("^--sim-issue=")));
    check(o.issue.has_value() == !issues.isEmpty());
    check(!o.issue || *o.issue == issues.back().mid(12));
    if (o.output) {
        const SimInstrument::OutputStage &s = o.output->stage;
        check(std::isfinite(s.lowValue) && std::isfinite(s.highValue));
        check(!s.voltage || s.lowValue < s.highValue);
        check(o.output->potFactor > 0 && o.output->potFactor <= 10);
    }

    const QString token = QStringLiteral("OpenTrimMode");
    const std::optional<QString> refused = refusedArgument(arguments, token);
    const auto refusable = [&](const QString &w) {
        if (!w.startsWith(QLatin1String("--")) || w.contains(token))
            return false;
        if (w.startsWith(QLatin1String("--sim-output=")))
            return !simOutputFromText(w.mid(13));
        return w != QLatin1String("--simulate") && w != QLatin1String("--sim-unranged") &&
               !w.startsWith(QLatin1String("--sim-issue="));
    };
    check(refused.has_value() == std::any_of(words.begin(), words.end(), refusable));
    check(!refused || refused->startsWith(QLatin1String("txsetup: ")));

    // A stage from numbers the input gives.
    InputReader in(data, size);
    const int wires = in.byte() & 1 ? 3 : 4;
    const double low = in.int32() / 1000.0;
    const double high = low + 1 + (in.word() / 100.0);
    const double pot = 0.5 + in.byte() / 100.0;
    const QString text = QStringLiteral("%1:%2:%3:%4")
                             .arg(wires)
                             .arg(QString::number(low, 'g', 17), QString::number(high, 'g', 17),
                                  QString::number(pot, 'g', 17));
    const std::optional<SimOutputSetup> stage = simOutputFromText(text);
    check(stage && stage->stage.voltage && stage->stage.lowValue == low &&
          stage->stage.highValue == high && stage->potFactor == pot);

    VirtualClock clock;
    SimInstrument instrument(clock);
    if (o.issue)
        instrument.loadVariant(*o.issue);
    if (o.output) {
        instrument.setOutputStage(o.output->stage);
        instrument.setPotFactor(o.output->potFactor);
    }
    exerciseInstrument(clock, instrument, SimReference::Model(in.byte() % 4));
    return 0;
}
