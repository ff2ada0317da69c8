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
//
// The instrument echoes each character as it hears it, as a real unit does,
// so that the long writes of the high-pressure set-up ("!SE 43" with ten
// values) are echoed within the transport's 500 ms line limit at 2400 baud.
// --echo-after-cr echoes each command whole once its CR has arrived instead:
// the stricter case for the line limit of short commands, and the one the
// --garble fault needs.
#include "platform/qtclock.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simptyport.h"
#include "sim/simreference.h"
#include "txsimoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
    TxsimOptions::describe(parser);
    parser.process(app);
    QString error;
    const std::optional<TxsimOptions::Options> options = TxsimOptions::from(parser, error);
    if (!options) {
        complain(error);
        return 2;
    }

    QtClock clock;
    SimInstrument instrument(clock);
    TxsimOptions::applyTo(*options, instrument);

    SimReference reference;
    reference.followInstrument(instrument);
    if (options->reference)
        reference.setModel(*options->reference);

    // The record of heard lines would grow without end in a long run; the
    // log takes each line as it comes instead.
    const bool logLines = options->verbose;
    QObject::connect(
        &instrument, &SimInstrument::lineReceived, &instrument, [&](const QString &line) {
            if (logLines)
                complain(QStringLiteral("%1 %2").arg(clock.seconds(), 0, 'f', 3).arg(line));
            instrument.clearReceived();
        });

    // Signals end the event loop from the loop itself (self-pipe), so the
    // link is removed on the way out; in place before the first device path
    // is printed, so a signal sent as soon as it is read is not lost.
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
    if (!serve(port, instrument, options->baud, options->link, QString()))
        return 1;

    SimMeter meter(clock);
    meter.setSource([&] { return instrument.analogueOutput(); });
    SimPtyPort meterPort(clock);
    if (options->meter &&
        !serve(meterPort, meter, 9600, options->meterLink, QStringLiteral("meter: ")))
        return 1;
    // The record of requests would grow without end in a long run.
    QObject::connect(&meter, &SimMeter::requested, &meter, [&] { meter.clearRequests(); });
    SimPtyPort referencePort(clock);
    if (options->reference && !serve(referencePort, reference, 9600, options->referenceLink,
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
