// txsetup-cli: the command line for benches and production lines (no
// window, no display). See clioptions.h and doc/txsetup-cli.1.
#include "cliapplication.h"
#include "clihistory.h"
#include "climeterport.h"
#include "clioptions.h"
#include "clireferenceport.h"
#include "cliregister.h"
#include "clirunner.h"

#include "history/historystore.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/qtsettingsstore.h"
#include "platform/stopsignals.h"
#include "sim/siminstrument.h"
#include "sim/simserialline.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Each line goes out as UTF-8 and is flushed at once, so a program reading through a pipe gets it
// without waiting for the buffer to fill.
void writeLine(std::FILE *to, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // A name made of bytes that are no text in the locale's encoding would
    // come out as another name (Windows hands over the arguments as text).
    QList<QByteArray> raw;
    // The bytes are copied before makeApplication() receives argc and argv, because Qt may take
    // arguments of its own out of them. Starting at 1 leaves out the program's name.
    for (int i = 1; i < argc; ++i)
        raw << QByteArray(argv[i]);
#endif
    const std::unique_ptr<QCoreApplication> app = Cli::makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("txsetup-cli"));
#ifndef Q_OS_WIN
    // The result counts from 1, with 0 for no bad argument, while raw counts from 0: argument 3 is
    // raw.at(2).
    if (const int n = Cli::undecodableArgument(raw)) {
        writeLine(stderr, QStringLiteral("txsetup-cli: argument %1 (%2) is not valid text in the "
                                         "system's encoding; give the file another name")
                              .arg(n)
                              .arg(Cli::escapedBytes(raw.at(n - 1))));
        return Cli::Usage;
    }
#endif

    // The history's own commands need no instrument.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // TXSETUP_HISTORY, else the setting Config/HistoryDatabase txsetup reads too.
    const QString historyPath = [] {
        // This store lives only for the lookup; the one the run works with is made further down,
        // once a command needs it.
        const QtSettingsStore settings;
        return HistoryStore::defaultPath(false, &settings);
    }();
    // History commands are recognised before Cli::parse() sees the arguments, so their words and
    // options have to be understood by CliHistory alone.
    if (CliHistory::isHistoryCommand(arguments)) {
        // Bytes are passed on unchanged, with no line end added and no flush for each piece, which
        // is why stdout is flushed once after the run.
        const CliHistory::Output output{[](const QByteArray &bytes) {
                                            std::fwrite(bytes.constData(), 1,
                                                        static_cast<size_t>(bytes.size()), stdout);
                                        },
                                        [](const QString &l) { writeLine(stderr, l); }};
        const int code = CliHistory::run(arguments, historyPath, output);
        std::fflush(stdout);
        return code;
    }

    const Cli::Parsed parsed = Cli::parse(arguments);
    if (!parsed.options) {
        writeLine(stderr, QStringLiteral("txsetup-cli: ") + parsed.error);
        writeLine(stderr, QStringLiteral("Try 'txsetup-cli --help'."));
        return Cli::Usage;
    }
    // A copy, because the device path is replaced by what portDevicePath() makes of it before
    // anything below reads it.
    Cli::Options options = *parsed.options;
    options.portDevice = Cli::portDevicePath(options.portDevice);
    if (options.help) {
        // fputs adds no line end, unlike writeLine(), so the usage text has to bring its own.
        std::fputs(Cli::usageText().toUtf8().constData(), stdout);
        return Cli::Done;
    }
    if (options.version) {
        writeLine(stdout, Cli::versionText());
        return Cli::Done;
    }
    // These commands return here, before a serial line is made or the stop signals are set up.
    if (options.command == Cli::Command::References || options.command == Cli::Command::Certificate)
        return CliRegister::run(options, historyPath,
                                {[](const QString &l) { writeLine(stdout, l); },
                                 [](const QString &l) { writeLine(stderr, l); }});

    QtClock clock;
    QtSettingsStore settings;
    std::unique_ptr<SerialLine> line;
    std::unique_ptr<SimInstrument> simulated;
    QString portName;
    // The order decides which choice wins: simulation comes before a device path, and a device
    // path before a port number. Each branch must set both line and portName, as the runner takes
    // them as they are.
    if (options.simulate) {
        // Held by its own type until the instrument is attached, since line only knows the general
        // SerialLine.
        auto sim = std::make_unique<SimSerialLine>(clock);
        simulated = std::make_unique<SimInstrument>(clock);
        if (!options.simIssue.isEmpty())
            simulated->loadVariant(options.simIssue);
        sim->setDevice(simulated.get());
        line = std::move(sim);
        portName = QStringLiteral("the simulated instrument");
    } else if (!options.portDevice.isEmpty()) {
        line = std::make_unique<QtSerialLine>(PortMap::fixedDevice(options.portDevice));
        line->setPortNumber(1);
        portName = options.portDevice;
    } else {
        // The port txsetup last used for the instrument, unless one is given.
        int number = options.portNumber;
        // 0 means that no port number was given. The stored text is then used if it is a number
        // from 1 to 8: "3" gives port 3, while "9" or "abc" falls back to port 1.
        if (number == 0) {
            bool ok = false;
            number = settings
                         .get(QStringLiteral("741vura"), QStringLiteral("startup"),
                              QStringLiteral("Com1Port"), QStringLiteral("1"))
                         .toInt(&ok);
            if (!ok || number < 1 || number > 8)
                number = 1;
        }
        const PortMap map(&settings);
        line = std::make_unique<QtSerialLine>(map);
        line->setPortNumber(number);
        const QString device = map.deviceFor(number); // empty: the mapping is unusable
        portName = device.isEmpty() ? QStringLiteral("port %1").arg(number)
                                    : QStringLiteral("port %1 (%2)").arg(number).arg(device);
    }

    CliRunner::Output output;
    output.out = [](const QString &l) { writeLine(stdout, l); };
    output.err = [](const QString &l) { writeLine(stderr, l); };
    // Progress is set only when stderr is a terminal, so that a log file or pipe does not fill up
    // with control sequences.
    if (isatty(fileno(stderr))) {
        output.progress = [](const QString &text) {
            // The carriage return goes back to the start of the line and the escape sequence
            // erases to its end, so a shorter text leaves nothing of a longer one behind. No line
            // end is written.
            const QByteArray bytes = "\r\x1b[K" + text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        };
    }
    // The last argument is null unless the run is simulated.
    const CliMeterPort meter(clock, settings, options, simulated.get());
    // Ctrl-C and SIGTERM end the exchange on the wire first (see CliRunner::requestStop).
    CliRunner runner(clock, *line, portName, options, output);
    runner.setMeter(meter.line(), meter.name());
    const CliReferencePort reference(settings, options);
    runner.setReference(reference.line(), reference.name());
    runner.setSettings(&settings);
    // Declared after runner and so destroyed before it: the connection, which holds a reference to
    // runner, is gone by the time runner is.
    StopSignals stops;
    QObject::connect(&stops, &StopSignals::stopRequested, &stops,
                     [&runner](StopSignals::Kind kind) { runner.requestStop(kind); });
    const int code = runner.run();
    // Locals are destroyed in reverse order, so simulated goes before line; detaching it here
    // keeps the line from holding a pointer to a destroyed instrument. For a real port the cast
    // gives null and nothing is done.
    if (auto *sim = dynamic_cast<SimSerialLine *>(line.get()))
        sim->setDevice(nullptr);
    return code;
}
