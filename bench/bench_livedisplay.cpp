// bench_livedisplay: the live loop of the "View Display" tab, trend plot on,
// against txsim over a pseudo-terminal at 2400 baud, through the program's
// real code (QtClock, QtSerialLine, Transport, ViewDisplayPage).
//
// The loop runs for a while (20 s by default) with a noisy reading. The
// period the wire allows is one "!L" exchange (its command, echo and reply,
// ten bits a character) plus the loop's 0.1 s pause; the measured refresh
// period is the wall time over the readings shown. Target ratio 1.02 or
// less. The CPU time this process spent per wall second: target under 3 %.
//
//   bench_livedisplay [--txsim PATH] [--seconds S]
//
// Without a display it runs on the offscreen platform (the plot is still
// drawn). Exit code 0 when the loop ran without a lost instrument.
#include "benchsupport.h"
#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "controls.h"
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "platform/processes.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"
#include "devicetests/trendchart.h"
#include "devicetests/viewdisplaypage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineSeries>
#include <QPushButton>

#include <cstdio>

namespace {
constexpr int kBaud = 2400;
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The live display's loop and trend plot against txsim at 2400 baud."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("How long the loop runs."),
                                           QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption noPlotOption(QStringLiteral("no-plot"),
                                          QStringLiteral("Hide the trend plot (for comparison)."));
    parser.addOptions({txsimOption, secondsOption, noPlotOption});
    parser.process(app);
    const double seconds = std::max(1.0, parser.value(secondsOption).toDouble());

    QtClock clock;
    QProcess txsim;
    const QByteArray device = bench::startTxsim(txsim, clock, parser.value(txsimOption),
                                                {QStringLiteral("--baud"), QString::number(kBaud),
                                                 QStringLiteral("--noise"), QStringLiteral("2")});
    if (device.isEmpty())
        return 1;
    txsim.write("pressure 123.4\n");

    ScriptedPrompts prompts{[&clock] { return clock.seconds(); }};
    MemorySettingsStore settings;
    RecordedProcesses processes;
    Utils utils;
    QtSerialLine port{PortMap()};
    bench::CountingLine MSComm1{port};
    QtSerialLine MSComm2{PortMap()};
    Transport transport{clock, MSComm1, prompts, utils};
    Instrument instrument{transport};
    AppContext context{clock,   prompts,   settings,   processes, utils,   MSComm1,
                       MSComm2, transport, instrument, nullptr,   nullptr, {}};

    qputenv("TXSETUP_PORT1", device);
    MSComm1.setPortNumber(1);
    MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    if (!MSComm1.open()) {
        std::fprintf(stderr, "cannot open %s: %s\n", device.constData(),
                     qPrintable(MSComm1.errorString()));
        return 1;
    }

    ViewDisplayPage page(context);
    page.resize(760, 520);
    page.show();
    if (parser.isSet(noPlotOption))
        page.trend()->hide();
    long long readings = 0;
    QList<Clock::Micros> shownAt; // when each reading was shown
    QObject::connect(&page, &ViewDisplayPage::readingShown, &page, [&](const QString &) {
        ++readings;
        shownAt << clock.now();
    });
    clock.pause(0.2); // the window is up and txsim has its pressure

    const qint64 chars0 = MSComm1.chars;
    const double late0 = bench::txsimLateness(txsim, clock);
    const double cpu0 = bench::cpuSeconds();
    const Clock::Micros t0 = clock.now();
    Clock::Micros tEnd = 0;
    long long readingsAtEnd = 0;
    qint64 charsAtEnd = 0;
    clock.callAfter(static_cast<Clock::Micros>(seconds * 1e6), &page, [&] {
        // The figures stop here; the exchange in flight still finishes.
        tEnd = clock.now();
        readingsAtEnd = readings;
        charsAtEnd = MSComm1.chars;
        findControl<QPushButton>(&page, "btnStopReadings")->click();
    });
    page.btnStartReadings_Click();
    const double cpu = bench::cpuSeconds() - cpu0;
    const double wallAll = static_cast<double>(clock.now() - t0) / 1e6;
    // txsim's own lateness beyond the line's pace, per exchange of the run.
    const double latePerCycle =
        readings ? (bench::txsimLateness(txsim, clock) - late0) / double(readings) : 0;

    const double wall = static_cast<double>(tEnd - t0) / 1e6;
    const double perExchangeChars = readingsAtEnd ? static_cast<double>(charsAtEnd - chars0) /
                                                        static_cast<double>(readingsAtEnd)
                                                  : 0;
    const double allowed = bench::wireSeconds(1, kBaud) * perExchangeChars + 0.1;
    // From the first reading shown to the last one before the end, so that
    // no part of a cycle counts.
    const qsizetype n = std::min<qsizetype>(shownAt.size(), readingsAtEnd);
    const double period =
        n > 1 ? static_cast<double>(shownAt.at(n - 1) - shownAt.front()) / 1e6 / double(n - 1) : 0;
    std::printf("live loop on %s at %d baud for %.1f s, trend plot %s\n", device.constData(), kBaud,
                wall, parser.isSet(noPlotOption) ? "hidden" : "on");
    std::printf("  readings %lld, %.1f characters per \"!L\" exchange\n", readingsAtEnd,
                perExchangeChars);
    std::printf("  refresh period %.2f ms, allowed by the wire %.2f ms (exchange + 0.1 s pause), "
                "ratio %.4f (target <= 1.02)\n",
                period * 1e3, allowed * 1e3, period / allowed);
    std::printf("  with txsim's own lateness (%.2f ms an exchange) allowed %.2f ms, ratio %.4f\n",
                latePerCycle * 1e3, (allowed + latePerCycle) * 1e3,
                period / (allowed + latePerCycle));
    std::printf("  CPU: this process %.1f ms in %.2f s, %.2f %% of wall (target < 3 %%)\n",
                cpu * 1e3, wallAll, cpu / wallAll * 100);
    std::printf("  plot: %d points shown, %lld in the run, min %.1f max %.1f mean %.2f\n",
                static_cast<int>(page.trend()->line()->count()), page.trend()->series().count(),
                page.trend()->series().minimum(), page.trend()->series().maximum(),
                page.trend()->series().mean());
    const bool good = readingsAtEnd > 0 && prompts.messageTexts().isEmpty();
    MSComm1.close();
    bench::stopTxsim(txsim, clock);
    return good ? 0 : 1;
}
