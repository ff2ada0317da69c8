// bench_transport: the command transport against txsim over a pseudo-terminal
// at 2400 baud, through the program's real serial code (QtClock, QtSerialLine,
// Transport).
//
// 1. A batch of "!VE nn" exchanges against a working instrument: the wall
//    time against the wire time of every character sent and received (the
//    command, its echo and the reply, ten bits a character; the exchanges
//    never overlap, so the wire time is the least the batch can take). The
//    target is a ratio of 1.05 or less.
// 2. One SendNRecieve against a dead instrument (txsim --silent): about 4.5 s
//    of tries and pauses; the CPU time this process spent meanwhile against
//    the wall time. The target is under 1 %.
//
//   bench_transport [--txsim PATH] [--count N]
//
// Exit code 0 when the exchanges behaved (all answered, the dead one failed),
// 1 otherwise; the figures are reported, not enforced.
#include "benchhost.h"
#include "benchsupport.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kBaud = 2400;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The command transport against txsim at 2400 baud."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Exchanges in the batch."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    parser.addOptions({txsimOption, countOption});
    parser.process(app);
    const QString program = parser.value(txsimOption);
    const int count = std::max(1, parser.value(countOption).toInt());

    QtClock clock;
    bool good = true;

    // 1. A batch of reads from a working instrument.
    {
        QProcess txsim;
        const QByteArray device = bench::startTxsim(
            txsim, clock, program, {QStringLiteral("--baud"), QString::number(kBaud)});
        bench::Host host(clock);
        if (device.isEmpty() || !host.open(device))
            return 1;
        int answered = 0;
        const double cpu0 = bench::cpuSeconds();
        const double simCpu0 = bench::cpuSecondsOf(txsim.processId());
        const Clock::Micros t0 = clock.now();
        for (int i = 0; i < count; ++i) {
            const QString command = Commands::viewCommand(i % 64, Commands::NumberForm::TwoDigit);
            if (host.transport.SendNRecieve(command) && host.transport.Buffer.size() == 7)
                ++answered;
        }
        const double wall = static_cast<double>(clock.now() - t0) / 1e6;
        const double cpu = bench::cpuSeconds() - cpu0;
        const double simCpu = bench::cpuSecondsOf(txsim.processId()) - simCpu0;
        const double wire = bench::wireSeconds(host.MSComm1.chars, kBaud);
        std::printf("batch: %d \"!VE nn\" exchanges on %s at %d baud, %d answered\n", count,
                    device.constData(), kBaud, answered);
        std::printf("  characters %lld, wire %.3f s, wall %.3f s, ratio %.4f (target <= 1.05)\n",
                    static_cast<long long>(host.MSComm1.chars), wire, wall, wall / wire);
        std::printf("  CPU: this process %.1f ms (%.2f %% of wall), txsim %.1f ms\n", cpu * 1e3,
                    cpu / wall * 100, simCpu * 1e3);
        good = good && answered == count && host.prompts.messageTexts().isEmpty();
        host.MSComm1.close();
        bench::stopTxsim(txsim, clock);
    }

    // 2. One exchange with a dead instrument.
    {
        QProcess txsim;
        const QByteArray device = bench::startTxsim(
            txsim, clock, program,
            {QStringLiteral("--baud"), QString::number(kBaud), QStringLiteral("--silent")});
        bench::Host host(clock);
        if (device.isEmpty() || !host.open(device))
            return 1;
        const double cpu0 = bench::cpuSeconds();
        const Clock::Micros t0 = clock.now();
        const bool answered = host.transport.SendNRecieve(QStringLiteral("!VE 04"));
        const double wall = static_cast<double>(clock.now() - t0) / 1e6;
        const double cpu = bench::cpuSeconds() - cpu0;
        std::printf("dead instrument: SendNRecieve gave up after %.3f s (about 4.5 s expected)\n",
                    wall);
        std::printf("  CPU: this process %.2f ms, %.3f %% of wall (target < 1 %%)\n", cpu * 1e3,
                    cpu / wall * 100);
        good = good && !answered &&
               host.prompts.messageTexts() ==
                   QStringList{QStringLiteral("The Device has stopped responding, try again")};
        host.MSComm1.close();
        bench::stopTxsim(txsim, clock);
    }
    return good ? 0 : 1;
}
