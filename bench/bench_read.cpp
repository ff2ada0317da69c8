// bench_read: one full "Read from Tx" of the first tab against txsim over a
// pseudo-terminal at 2400 baud, through the program's real serial code
// (QtClock, QtSerialLine, Transport, Instrument, SettingsTab).
//
// It prints the wall time of the read against the wire time of every
// character sent and received (ten bits a character at 2400 baud; the
// exchanges never overlap, so the wire time is the least the read can take)
// and the CPU time this process spent meanwhile. The target is a ratio of
// 1.05 or less: the program adds next to nothing to the line's own pace, and
// its waits cost no CPU to speak of.
//
// The reads run twice over: first with the line monitor closed, then with it
// open and watching the port and the transport. Both mean wall times are
// printed with their difference; the target is 1 % or less (the monitor
// never slows an exchange).
//
//   bench_read [--txsim PATH] [--issue E740A03] [--runs N]
//
// Exit code 0 when every read succeeded, 1 otherwise (the ratio is reported,
// not enforced).
#include "benchsupport.h"
#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "monitor/linemonitor.h"
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "platform/processes.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"
#include "settings/settingstab.h"
#include "settings/textbox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A full \"Read from Tx\" against txsim."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption(QStringLiteral("txsim"),
                                         QStringLiteral("The txsim program."),
                                         QStringLiteral("path"), QStringLiteral(TXSIM_PATH));
    const QCommandLineOption issueOption(QStringLiteral("issue"),
                                         QStringLiteral("Firmware issue of the instrument."),
                                         QStringLiteral("text"), QStringLiteral("E740A03"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Reads to make."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({txsimOption, issueOption, runsOption});
    parser.process(app);

    QtClock clock;

    // The instrument on its pseudo-terminal.
    QProcess txsim;
    const QByteArray device =
        bench::startTxsim(txsim, clock, parser.value(txsimOption),
                          {QStringLiteral("--issue"), parser.value(issueOption)});
    if (device.isEmpty())
        return 1;
    qputenv("TXSETUP_PORT1", device);

    // The program's side, as main() makes it, with scripted prompts (a
    // message would mean a failed read).
    ScriptedPrompts prompts([&clock] { return clock.seconds(); });
    MemorySettingsStore settings;
    RecordedProcesses processes;
    Utils utils;
    QtSerialLine port{PortMap()};
    bench::CountingLine MSComm1(port);
    QtSerialLine MSComm2{PortMap()};
    Transport transport(clock, MSComm1, prompts, utils);
    Instrument instrument(transport);

    QWidget window;
    auto *portStrip = new QWidget(&window);
    auto *tabs = new QTabWidget(&window);
    AppContext ctx{clock,   prompts,   settings,   processes, utils, MSComm1,
                   MSComm2, transport, instrument, portStrip, tabs,  [](bool) {}};
    auto *tab = new SettingsTab(ctx, tabs);
    tabs->addTab(tab, QStringLiteral("Set Custom Values  "));
    // No main window here: a lost instrument only blanks the tab (its
    // message already marks the run as failed; the read's closing step
    // makes the tab ready again).
    transport.setTabReset([tab] { tab->BlankTxSettings(); });
    window.show();

    MSComm1.setPortNumber(1);
    MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    if (!MSComm1.open()) {
        std::fprintf(stderr, "bench_read: cannot open %s: %s\n", device.constData(),
                     qPrintable(MSComm1.errorString()));
        return 1;
    }
    std::printf("bench_read: %s on %s at 2400 baud\n", qPrintable(parser.value(issueOption)),
                device.constData());

    LineMonitor monitor(clock, prompts);
    monitor.addLine(MSComm1, LineRecorder::Source::Instrument);
    monitor.setTransport(transport);

    bool allGood = true;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    double wallSum[2] = {0, 0};
    for (int run = 1; run <= 2 * runs; ++run) {
        const bool monitorOpen = run > runs;
        if (run == runs + 1)
            monitor.open();
        prompts.clear();
        MSComm1.chars = 0;
        const double cpu0 = bench::cpuSeconds();
        const Clock::Micros t0 = clock.now();
        tab->UpFromTxr->click();
        const double wall = static_cast<double>(clock.now() - t0) / 1e6;
        const double cpu = bench::cpuSeconds() - cpu0;
        const double wire = bench::wireSeconds(MSComm1.chars, 2400);
        const bool good = prompts.messageTexts().isEmpty() && tab->dplo->isEnabled();
        allGood = allGood && good;
        wallSum[monitorOpen ? 1 : 0] += wall;
        std::printf("run %d, monitor %s: %lld characters, wire %.3f s, wall %.3f s, ratio %.4f, "
                    "CPU %.1f ms (%.2f %% of wall)%s\n",
                    run, monitorOpen ? "open  " : "closed", static_cast<long long>(MSComm1.chars),
                    wire, wall, wall / wire, cpu * 1e3, cpu / wall * 100,
                    good ? "" : "  READ FAILED");
    }
    const double closedMean = wallSum[0] / runs;
    const double openMean = wallSum[1] / runs;
    std::printf("monitor closed: mean wall %.4f s\n", closedMean);
    std::printf("monitor open:   mean wall %.4f s (%+.2f %%, %lld lines recorded)\n", openMean,
                (openMean / closedMean - 1) * 100, static_cast<long long>(monitor.log().size()));
    monitor.close();

    MSComm1.close();
    bench::stopTxsim(txsim, clock);
    return allGood ? 0 : 1;
}
