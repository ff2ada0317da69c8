#pragma once

#include "sim/simmeter.h"
#include "sim/simreference.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QCommandLineParser;
class SimInstrument;

// txsim's command line, apart from the program so that tests and the fuzz
// target read it as txsim does.
namespace TxsimOptions {

// The lines txsim takes on standard input while it runs (for --help).
extern const char *const ControlHelp;

// What the command line asks for.
struct Options
{
    QString issue;
    bool unconfigured = false;
    QList<std::pair<int, int>> params; // --param N=V, in order
    bool silent = false;
    std::optional<int> stopAfter;
    bool echoOnly = false;
    bool garble = false;
    bool echoAfterCr = false; // else each character is echoed as it is heard
    std::optional<int> replyDelayMs;
    std::optional<QString> unitId;
    std::optional<double> noise;
    SimOutputSetup output;
    std::optional<double> pressure;
    std::optional<double> bow;
    std::optional<double> outputLimit; // mA or V
    QString link;
    int baud = 2400;
    bool verbose = false;
    bool meter = false; // --meter or --meter-link
    QString meterLink;
    std::optional<SimReference::Model> reference;
    QString referenceLink;
};

// Adds txsim's options, their help and the description to parser.
void describe(QCommandLineParser &parser);
// The options of a parsed command line; empty, with the message txsim
// prints (it then ends with exit code 2), when a value is not usable.
std::optional<Options> from(const QCommandLineParser &parser, QString &error);
// Sets the simulated instrument up as the options ask.
void applyTo(const Options &options, SimInstrument &instrument);

} // namespace TxsimOptions
