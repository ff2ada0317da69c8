// txsim: serves the simulated 740 Series instrument on a pseudo-terminal, in
// real time at the line's pace, so that txsetup (or a test, or the benchmark)
// talks to it through its real serial port code:
//
//   txsim --issue E740A03 --link /tmp/tx1 &
//   TXSETUP_PORT1=/tmp/tx1 txsetup BypassUpdate
//
// The first line on stdout is the slave device ("/dev/pts/N"), flushed at
// once. With --meter it also serves a simulated multimeter reading the
// instrument's analogue output on a second pseudo-terminal (9600 baud), whose
// device is the second line. The program serves until it is killed (SIGTERM, SIGINT, SIGHUP end it
// cleanly and remove the link); the client may close and reopen the port as
// often as it likes. Lines on stdin steer it while it runs (see usage()).
//
// With --reference MODEL a simulated pressure reference (mrx2, mrx2x10, ktr9,
// dmx7) that reads the pressure applied to the instrument is served on a
// second pseudo-terminal at 9600 baud; its device path is the second line on
// stdout (--reference-link keeps a symbolic link to it).
#include "platform/qtclock.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simptyport.h"
#include "sim/simreference.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// One line, flushed at once (a reader waits for the device path).
void writeLine(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void say(const QString &text)
{
    writeLine(stdout, text);
}

void complain(const QString &text)
{
    writeLine(stderr, text);
}

// Serves device on port at baud, keeping a link at linkPath when one is
// given, and prints the device path; false, saying why, when the port cannot
// be opened (what names the device in the message: "", "meter: ", ...).
bool serve(SimPtyPort &port, SimDevice &device, int baud, const QString &linkPath,
           const QString &what)
{
    port.setBaudRate(baud);
    port.setLinkPath(linkPath);
    port.setDevice(&device);
    if (!port.open()) {
        complain(QStringLiteral("txsim: ") + what + port.errorString());
        return false;
    }
    say(port.devicePath());
    return true;
}

const char *kControl =
    "Lines on stdin while running:\n"
    "  hangup          close the master side (the client sees a hang-up)\n"
    "  reopen          a new pseudo-terminal; prints its device path\n"
    "  silent on|off   the instrument stops / starts hearing\n"
    "  stop-after N    answer N more commands, then fall silent\n"
    "  param N V       set parameter N to V (checksums stay as they are)\n"
    "  issue TEXT      load the parameter set of that firmware issue\n"
    "  pressure PA     apply a pressure, in pascal\n"
    "  noise PA        the live reading's noise, in pascal either way\n"
    "  outputs         print the test outputs (level, relays, valve)\n"
    "  pot F           the range pot's factor (1 = set right)\n"
    "  meter-silent on|off  the multimeter stops / starts answering\n"
    "  refuse N on|off answer \"Error\" to writes to parameter N (sets nothing)\n"
    "  lateness        print \"lateness US\": how late (microseconds, so far)\n"
    "                  the ends of its answers left, beyond the line's pace\n"
    "  bow BITS        the sensor's non-linearity at half scale\n"
    "  reference-silent on|off  the reference stops / starts answering\n"
    "  quit            end the program\n";

// One control line from stdin; false when it asks to quit.
bool control(const QString &line, SimInstrument &instrument, SimPtyPort &port, SimMeter &meter,
             SimReference &reference)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return true;
    const QString &cmd = w.front();
    if (cmd == QLatin1String("quit"))
        return false;
    if (cmd == QLatin1String("hangup")) {
        port.close();
    } else if (cmd == QLatin1String("reopen")) {
        if (port.open())
            say(port.devicePath());
        else
            complain(port.errorString());
    } else if (cmd == QLatin1String("silent") && w.size() == 2) {
        instrument.setSilent(w[1] == QLatin1String("on"));
    } else if (cmd == QLatin1String("stop-after") && w.size() == 2) {
        instrument.stopAfter(w[1].toInt());
    } else if (cmd == QLatin1String("param") && w.size() == 3 && w[1].toInt() >= 0 &&
               w[1].toInt() < SimInstrument::ParamCount) {
        instrument.setParam(w[1].toInt(), w[2].toInt());
    } else if (cmd == QLatin1String("issue") && w.size() == 2) {
        instrument.loadVariant(w[1]);
    } else if (cmd == QLatin1String("pressure") && w.size() == 2) {
        instrument.setPressure(w[1].toDouble());
    } else if (cmd == QLatin1String("noise") && w.size() == 2) {
        instrument.setNoise(w[1].toDouble());
    } else if (cmd == QLatin1String("outputs") && w.size() == 1) {
        say(instrument.outputsText());
    } else if (cmd == QLatin1String("pot") && w.size() == 2 && w[1].toDouble() > 0) {
        instrument.setPotFactor(w[1].toDouble());
    } else if (cmd == QLatin1String("meter-silent") && w.size() == 2) {
        meter.setSilent(w[1] == QLatin1String("on"));
    } else if (cmd == QLatin1String("refuse") && w.size() == 3 && w[1].toInt() >= 0 &&
               w[1].toInt() < SimInstrument::ParamCount) {
        instrument.refuseWritesTo(w[1].toInt(), w[2] == QLatin1String("on"));
    } else if (cmd == QLatin1String("lateness")) {
        say(QStringLiteral("lateness %1").arg(port.sendLateness()));
    } else if (cmd == QLatin1String("bow") && w.size() == 2) {
        instrument.setSensorBow(w[1].toDouble());
    } else if (cmd == QLatin1String("reference-silent") && w.size() == 2) {
        reference.setSilent(w[1] == QLatin1String("on"));
    } else {
        complain(QStringLiteral("txsim: unknown control line: %1").arg(line));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("txsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a simulated 740 Series instrument on a pseudo-terminal and prints "
                       "its device path.\n\n") +
        QString::fromLatin1(kControl));
    parser.addHelpOption();
    const QCommandLineOption issue(QStringLiteral("issue"),
                                   QStringLiteral("Firmware issue (default E740A03)."),
                                   QStringLiteral("text"), QStringLiteral("E740A03"));
    const QCommandLineOption unconfigured(
        QStringLiteral("unconfigured"),
        QStringLiteral("A high-pressure unit (E740B..) not ranged yet."));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("A dead instrument: hears and sends nothing."));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Answer N commands, then fall silent."),
                                       QStringLiteral("N"));
    const QCommandLineOption echoOnly(QStringLiteral("echo-only"),
                                      QStringLiteral("Echo every command, never reply."));
    const QCommandLineOption garble(QStringLiteral("garble"),
                                    QStringLiteral("Echo with one character changed."));
    const QCommandLineOption replyDelay(QStringLiteral("reply-delay"),
                                        QStringLiteral("Reply this many ms after the echo."),
                                        QStringLiteral("ms"));
    const QCommandLineOption unitId(QStringLiteral("unit-id"),
                                    QStringLiteral("Answer \"!U\" with this text."),
                                    QStringLiteral("text"));
    const QCommandLineOption param(QStringLiteral("param"),
                                   QStringLiteral("Set parameter N to V (repeatable); the block "
                                                  "checksums are stored again afterwards."),
                                   QStringLiteral("N=V"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Keep a symbolic link PATH to the device."),
                                  QStringLiteral("path"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Pace the line at this baud rate (default 2400)."),
                                  QStringLiteral("rate"), QStringLiteral("2400"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every command heard on stderr."));
    const QCommandLineOption noise(QStringLiteral("noise"),
                                   QStringLiteral("Noise of the live reading, in pascal."),
                                   QStringLiteral("pa"));
    const QCommandLineOption meterOption(
        QStringLiteral("meter"),
        QStringLiteral("Also serve a multimeter on the instrument's output (a second "
                       "pseudo-terminal at 9600 baud; its device is the second line)."));
    const QCommandLineOption meterLink(QStringLiteral("meter-link"),
                                       QStringLiteral("Keep a symbolic link PATH to the meter."),
                                       QStringLiteral("path"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("The analogue output: mA, 3:LO:HI or 4:LO:HI volts, optionally :POT "
                       "(the range pot's factor). Default mA."),
        QStringLiteral("stage"), QStringLiteral("mA"));
    const QCommandLineOption referenceModel(
        QStringLiteral("reference"),
        QStringLiteral("Also serve a pressure reference: mrx2, mrx2x10, ktr9 or dmx7."),
        QStringLiteral("model"));
    const QCommandLineOption referenceLink(
        QStringLiteral("reference-link"),
        QStringLiteral("Keep a symbolic link PATH to the reference's device."),
        QStringLiteral("path"));
    const QCommandLineOption pressure(QStringLiteral("pressure"),
                                      QStringLiteral("Apply this pressure at start, in pascal."),
                                      QStringLiteral("PA"));
    const QCommandLineOption bow(QStringLiteral("bow"),
                                 QStringLiteral("Sensor non-linearity at half scale, in bits."),
                                 QStringLiteral("bits"));
    parser.addOptions({issue,  unconfigured,   silent,        stopAfter,   echoOnly,
                       garble, replyDelay,     unitId,        param,       link,
                       baud,   verbose,        noise,         meterOption, meterLink,
                       output, referenceModel, referenceLink, pressure,    bow});
    parser.process(app);

    QtClock clock;
    SimInstrument instrument(clock);
    instrument.loadVariant(parser.value(issue), parser.isSet(unconfigured)
                                                    ? SimInstrument::Setup::Unconfigured
                                                    : SimInstrument::Setup::Configured);
    for (const QString &pv : parser.values(param)) {
        const QStringList nv = pv.split(QLatin1Char('='));
        bool okN = false, okV = false;
        const int n = nv.value(0).toInt(&okN);
        const int v = nv.value(1).toInt(&okV);
        if (nv.size() != 2 || !okN || !okV || n < 0 || n >= SimInstrument::ParamCount) {
            complain(QStringLiteral("txsim: --param wants N=V with N 0-63, not %1").arg(pv));
            return 2;
        }
        instrument.setParam(n, v);
    }
    if (parser.isSet(param))
        instrument.storeChecksums();
    instrument.setSilent(parser.isSet(silent));
    if (parser.isSet(stopAfter))
        instrument.stopAfter(parser.value(stopAfter).toInt());
    instrument.setEchoOnly(parser.isSet(echoOnly));
    instrument.setGarbledEcho(parser.isSet(garble));
    if (parser.isSet(replyDelay))
        instrument.setReplyDelay(Clock::ms(parser.value(replyDelay).toInt()));
    if (parser.isSet(unitId))
        instrument.setUnitIdReply(parser.value(unitId));
    if (parser.isSet(noise))
        instrument.setNoise(parser.value(noise).toDouble());
    const std::optional<SimOutputSetup> stage = simOutputFromText(parser.value(output));
    if (!stage) {
        complain(QStringLiteral("txsim: --output wants mA, 3:LO:HI or 4:LO:HI[:POT], not %1")
                     .arg(parser.value(output)));
        return 2;
    }
    instrument.setOutputStage(stage->stage);
    instrument.setPotFactor(stage->potFactor);
    if (parser.isSet(pressure))
        instrument.setPressure(parser.value(pressure).toDouble());
    if (parser.isSet(bow))
        instrument.setSensorBow(parser.value(bow).toDouble());

    SimReference reference;
    reference.followInstrument(instrument);
    const QMap<QString, SimReference::Model> models{
        {QStringLiteral("mrx2"), SimReference::Model::Mrx2x1},
        {QStringLiteral("mrx2x10"), SimReference::Model::Mrx2x10},
        {QStringLiteral("ktr9"), SimReference::Model::Ktr9},
        {QStringLiteral("dmx7"), SimReference::Model::Dmx7}};
    if (parser.isSet(referenceModel)) {
        if (!models.contains(parser.value(referenceModel))) {
            complain(QStringLiteral("txsim: --reference wants mrx2, mrx2x10, ktr9 or dmx7"));
            return 2;
        }
        reference.setModel(models.value(parser.value(referenceModel)));
    }

    // The record of heard lines would grow without end in a long run; the
    // log takes each line as it comes instead.
    const bool logLines = parser.isSet(verbose);
    QObject::connect(
        &instrument, &SimInstrument::lineReceived, &instrument, [&](const QString &line) {
            if (logLines)
                complain(QStringLiteral("%1 %2").arg(clock.seconds(), 0, 'f', 3).arg(line));
            instrument.clearReceived();
        });

    // Signals end the event loop from the loop itself (self-pipe), so the
    // link is removed on the way out; set up before the device is printed,
    // since a client may end txsim as soon as it has read it.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        complain(QStringLiteral("txsim: socketpair failed"));
        return 1;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::quit(); });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a reader of stdout that went away must not end the server

    SimPtyPort port(clock);
    if (!serve(port, instrument, parser.value(baud).toInt(), parser.value(link), QString()))
        return 1;

    SimMeter meter(clock);
    meter.setSource([&] { return instrument.analogueOutput(); });
    SimPtyPort meterPort(clock);
    if ((parser.isSet(meterOption) || parser.isSet(meterLink)) &&
        !serve(meterPort, meter, 9600, parser.value(meterLink), QStringLiteral("meter: ")))
        return 1;
    // The record of requests would grow without end in a long run.
    QObject::connect(&meter, &SimMeter::requested, &meter, [&] { meter.clearRequests(); });
    SimPtyPort referencePort(clock);
    if (parser.isSet(referenceModel) &&
        !serve(referencePort, reference, 9600, parser.value(referenceLink),
               QStringLiteral("reference: ")))
        return 1;

    // Control lines on stdin; end of input only stops listening.
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            stdinNotifier.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (!control(line, instrument, port, meter, reference))
                QCoreApplication::quit();
        }
        if (pending.size() > 4096)
            pending.clear();
    });

    return app.exec();
}
