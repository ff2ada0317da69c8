// bench_calibration: the automatic output calibration of the "Final
// Settings" page, two ways.
//
// 1. On the virtual clock (as the test suite runs it): one pass of an older
//    instrument (no test outputs), which waits at least 97 s (four 22 s
//    settling waits, four 2 s meter pauses, 1 s after zeroing). Printed:
//    the virtual time of the pass and the real time the whole run took; the
//    target is well under a second.
// 2. In real time against txsim (instrument at 2400 baud and multimeter at
//    9600 baud, each on its own pseudo-terminal) through the program's real
//    serial code: one pass of an instrument with test outputs. The run's own
//    cost is the wall time above its waits (the pauses of the sequence and
//    the meter's measuring time) and the wire time of every character on
//    both lines; the target is under 2 % of those.
//
//   bench_calibration [--txsim PATH]
//
// Exit code 0 when both runs ended in "SUCCESS!!" in one pass, 1 otherwise;
// the figures are reported, not enforced.
#include "benchsupport.h"

#include "calibration/finalsettingspage.h"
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
#include "platform/virtualclock.h"
#include "settings/settingsmodel.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simserialline.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Records the lines written to the instrument (to count the pauses that
// follow them) and passes everything on.
class LoggingLine final : public bench::ForwardingLine
{
public:
    using ForwardingLine::ForwardingLine;

    QStringList written;

protected:
    bool writeData(const QByteArray &data) override
    {
        written << QString::fromLatin1(data).trimmed();
        return ForwardingLine::writeData(data);
    }
};

// The page on its own with the seams around it.
struct PageRig
{
    Clock &clock;
    SerialLine &MSComm1;
    SerialLine &MSComm2;
    QTemporaryDir dir;
    ScriptedPrompts prompts{[this] { return clock.seconds(); }};
    MemorySettingsStore settings;
    RecordedProcesses processes;
    Utils utils;
    Transport transport{clock, MSComm1, prompts, utils};
    Instrument ops{transport};
    ClockTimer Timer5{clock};
    SettingsModel model;
    AppContext context{clock,   prompts,   settings, processes, utils,   MSComm1,
                       MSComm2, transport, ops,      nullptr,   nullptr, {}};
    std::unique_ptr<FinalSettingsPage> page;

    PageRig(Clock &c, SerialLine &line1, SerialLine &line2)
        : clock(c), MSComm1(line1), MSComm2(line2)
    {
        settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                      QString::fromLatin1(FinalSettingsPage::BackupFolderKey), dir.path());
        page = std::make_unique<FinalSettingsPage>(context, Timer5, model);
    }
    // "2  Wire", "Disable Square Root Option", "4-20mA", "Auto Set DAC Output".
    bool run()
    {
        page->SupplyType->setCurrentIndex(0);
        emit page->SupplyType->activated(0);
        page->SqRootOptionX->click();
        if (!page->SetDacButton->isEnabled())
            return false;
        page->SetDacButton->click();
        return page->AutoStatus->text() == QLatin1String("SUCCESS!!");
    }
};

double realSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The automatic output calibration."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    parser.addOption(txsimOption);
    parser.process(app);
    bool good = true;

    // 1. An older instrument's pass on the virtual clock.
    {
        VirtualClock clock;
        SimSerialLine MSComm1(clock), MSComm2(clock);
        SimInstrument instrument(clock);
        instrument.loadVariant(QStringLiteral("E741S01"));
        SimMeter meter(clock);
        meter.setSource([&] { return instrument.analogueOutput(); });
        MSComm1.setDevice(&instrument);
        MSComm2.setDevice(&meter);
        MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
        MSComm2.setLineSettings(QStringLiteral("9600,N,8,1"));
        MSComm1.open();
        MSComm2.setPortNumber(2);
        MSComm2.open();
        {
            PageRig rig(clock, MSComm1, MSComm2);
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = rig.run();
            const double real = realSeconds(t0);
            Clock::Micros zeroAt = 0, restoreAt = 0;
            int passes = 0;
            for (const SimInstrument::Received &r : instrument.received()) {
                if (r.line == QLatin1String("!Z")) {
                    zeroAt = r.at;
                    ++passes;
                }
                if (r.line.startsWith(QLatin1String("!SE 0001 ")))
                    restoreAt = r.at; // the last one is the restore
            }
            std::printf("virtual clock, older instrument: %d pass(es), %s\n", passes,
                        ok ? "SUCCESS!!" : "not a success");
            std::printf("  the pass (zero to restore): %.3f s of virtual time (at least 97 s of "
                        "waits)\n",
                        static_cast<double>(restoreAt - zeroAt) / 1e6);
            std::printf("  the whole run: %.3f s virtual in %.1f ms real (target well under 1 s)\n",
                        clock.seconds(), real * 1e3);
            good = good && ok && passes == 1;
        }
        MSComm1.setDevice(nullptr);
        MSComm2.setDevice(nullptr);
    }

    // 2. An instrument with test outputs against txsim, in real time.
    {
        QtClock clock;
        QProcess txsim;
        const QByteArray device =
            bench::startTxsim(txsim, clock, parser.value(txsimOption), {QStringLiteral("--meter")});
        const QByteArray meterDevice = bench::nextTxsimDevice(txsim, clock);
        if (device.isEmpty() || meterDevice.isEmpty())
            return 1;
        qputenv("TXSETUP_PORT1", device);
        qputenv("TXSETUP_PORT2", meterDevice);
        QtSerialLine port1{PortMap()}, port2{PortMap()};
        bench::CountingLine count1(port1), count2(port2);
        LoggingLine MSComm1(count1);
        MSComm1.setPortNumber(1);
        MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
        count2.setPortNumber(2);
        count2.setLineSettings(QStringLiteral("9600,N,8,1"));
        if (!MSComm1.open() || !count2.open()) {
            std::fprintf(stderr, "cannot open the pseudo-terminals\n");
            return 1;
        }
        count2.setRts(true);
        LoggingLine meterLog(count2);
        {
            PageRig rig(clock, MSComm1, meterLog);
            // The supply choice's exchanges are not part of the run.
            rig.page->SupplyType->setCurrentIndex(0);
            emit rig.page->SupplyType->activated(0);
            rig.page->SqRootOptionX->click();
            MSComm1.written.clear();
            meterLog.written.clear();
            count1.chars = count2.chars = 0;
            const double cpu0 = bench::cpuSeconds();
            const Clock::Micros t0 = clock.now();
            rig.page->SetDacButton->click();
            const double wall = static_cast<double>(clock.now() - t0) / 1e6;
            const double cpu = bench::cpuSeconds() - cpu0;
            const bool ok = rig.page->AutoStatus->text() == QLatin1String("SUCCESS!!");
            const auto n = [&](const char *line) {
                return static_cast<int>(MSComm1.written.count(QLatin1String(line)));
            };
            const int passes = n("!Z");
            const int stores = n("!SC") + n("!SU");
            const int requests = static_cast<int>(meterLog.written.count(QLatin1String("T")));
            // The pauses of the sequence: 1 s after each zero and the 0.3 s
            // after the zero command itself, 2 s before each reading, 0.4 s
            // after each store; and the meter's 50 ms to measure.
            const double waits = 1.3 * passes + 2.0 * requests + 0.4 * stores + 0.05 * requests;
            const double wire =
                bench::wireSeconds(count1.chars, 2400) + bench::wireSeconds(count2.chars, 9600);
            const double overhead = wall - waits - wire;
            std::printf("txsim, instrument with test outputs: %d pass(es), %s\n", passes,
                        ok ? "SUCCESS!!" : "not a success");
            std::printf("  wall %.3f s = waits %.3f s + wire %.3f s (%lld + %lld characters) + "
                        "overhead %.3f s\n",
                        wall, waits, wire, static_cast<long long>(count1.chars),
                        static_cast<long long>(count2.chars), overhead);
            std::printf("  overhead / (waits + wire) = %.3f %% (target < 2 %%); CPU %.1f ms\n",
                        overhead / (waits + wire) * 100, cpu * 1e3);
            good = good && ok && passes == 1;
        }
        MSComm1.close();
        count2.close();
        bench::stopTxsim(txsim, clock);
    }
    return good ? 0 : 1;
}
