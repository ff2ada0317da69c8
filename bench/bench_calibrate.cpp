// bench_calibrate: one reference calibration of a breakpoint (20 readings,
// the two breakpoint writes, "!SC" and the read-back of the table) against
// txsim over two pseudo-terminals, the instrument at 2400 baud and a KTR-9
// at 9600 baud, through the program's real serial code (QtClock,
// QtSerialLine, Transport, frmLinearise).
//
// It prints the wall time from OK to the end against the wire time of every
// character on both lines (the exchanges never overlap, so their sum is the
// least the calibration can take) and the CPU time of this process meanwhile.
//
//   bench_calibrate [--txsim PATH] [--runs N]
//
// Exit code 0 when every calibration wrote its point, 1 otherwise.
#include "benchsupport.h"
#include "controls.h"
#include "linearise/frmlinearise.h"
#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "platform/processes.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A reference calibration against txsim."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Calibrations to make."),
                                        QStringLiteral("n"), QStringLiteral("2"));
    parser.addOptions({txsimOption, runsOption});
    parser.process(app);

    QtClock clock;
    QTemporaryDir dir;
    QProcess txsim;
    const QByteArray device = bench::startTxsim(
        txsim, clock, parser.value(txsimOption),
        {QStringLiteral("--param"), QStringLiteral("32=2500"), QStringLiteral("--param"),
         QStringLiteral("40=4115"), QStringLiteral("--pressure"), QStringLiteral("1.0"),
         QStringLiteral("--bow"), QStringLiteral("200"), QStringLiteral("--reference"),
         QStringLiteral("ktr9")});
    if (device.isEmpty())
        return 1;
    const QByteArray refDevice = bench::nextTxsimDevice(txsim, clock);
    qputenv("TXSETUP_PORT1", device);
    qputenv("TXSETUP_PORT3", refDevice);

    ScriptedPrompts prompts([&clock] { return clock.seconds(); });
    MemorySettingsStore settings;
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("Linearisation Folder"), dir.path());
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("CalRefSelection"), QStringLiteral("2"));
    RecordedProcesses processes;
    Utils utils;
    QtSerialLine port{PortMap()}, refPort{PortMap()}, MSComm2{PortMap()};
    bench::CountingLine MSComm1(port), MSCommRef(refPort);
    Transport transport(clock, MSComm1, prompts, utils);
    Instrument instrument(transport);
    AppContext ctx{clock,   prompts,   settings,   processes, utils,   MSComm1,
                   MSComm2, transport, instrument, nullptr,   nullptr, &MSCommRef};
    MSComm1.setPortNumber(1);
    MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    if (!MSComm1.open()) {
        std::fprintf(stderr, "bench_calibrate: cannot open %s\n", device.constData());
        return 1;
    }

    frmLinearise tool(ctx, {});
    tool.Form_Load();
    tool.show();
    findControl<QPushButton>(&tool, "btnReadLinTbl")->click();
    std::printf("bench_calibrate: instrument %s at 2400 baud, KTR-9 %s at 9600 baud, %d "
                "readings\n",
                device.constData(), refDevice.constData(),
                findControl<QComboBox>(&tool, "cboCalAvg")->currentIndex() + 1);

    bool allGood = tool.tableComplete();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    for (int run = 1; run <= runs && allGood; ++run) {
        prompts.clear();
        tool.SelectRow(1, 1);
        double cpu0 = 0;
        Clock::Micros t0 = 0;
        clock.callAfter(0, &tool, [&] {
            MSComm1.chars = 0;
            MSCommRef.chars = 0;
            cpu0 = bench::cpuSeconds();
            t0 = clock.now();
            findControl<QPushButton>(&tool, "btnCalOK")->click();
        });
        findControl<QPushButton>(&tool, "btnCalPoint")->click();
        const double wall = static_cast<double>(clock.now() - t0) / 1e6;
        const double cpu = bench::cpuSeconds() - cpu0;
        const double wire =
            bench::wireSeconds(MSComm1.chars, 2400) + bench::wireSeconds(MSCommRef.chars, 9600);
        const bool good = prompts.messageTexts().isEmpty();
        allGood = allGood && good;
        std::printf("run %d: %lld + %lld characters, wire %.3f s, wall %.3f s, ratio %.4f, "
                    "CPU %.1f ms (%.2f %% of wall)%s\n",
                    run, static_cast<long long>(MSComm1.chars),
                    static_cast<long long>(MSCommRef.chars), wire, wall, wall / wire, cpu * 1e3,
                    cpu / wall * 100, good ? "" : "  CALIBRATION FAILED");
    }

    MSComm1.close();
    bench::stopTxsim(txsim, clock);
    return allGood ? 0 : 1;
}
