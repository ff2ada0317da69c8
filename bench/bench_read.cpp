// bench_read: one full "Read from Tx" of the first tab against txsim over a
// pseudo-terminal at 2400 baud, through the program's real serial code
// (QtClock, QtSerialLine, Transport, Instrument, SettingsTab).
//
// It prints the wall time of the read against the wire time of every
// character sent and received (ten bits a character at 2400 baud; the
// exchanges never overlap, so the wire time is the least the read can take)
// plus the simulated instrument's own delays (its reply delay, 0 unless
// --reply-delay is given), and the CPU time this process spent meanwhile.
// Beside the ratio it prints the gap between the end of each reply (its CR
// taken from the port) and the next command handed to the port, median and
// maximum: the program's own cost between two exchanges. Targets: the ratio
// within 1.005, the median gap under 0.3 ms.
//
// The reads run twice over: first with the line monitor closed, then with it
// open and watching the port and the transport. Both mean wall times are
// printed with their difference; the target is 1 % or less (the monitor
// never slows an exchange).
//
//   bench_read [--txsim PATH] [--issue E740A03] [--runs N] [--reply-delay MS]
//
// Exit code 0 when every read succeeded, 1 otherwise (the ratio is reported,
// not enforced).
#include "benchsupport.h"
#include "controls.h"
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

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// The instrument port as the read sees it, noting when each reply line
// ended and how long after it the next command was handed to the port.
// Each command is answered by its echo and then one reply line: the second
// CR after a write ends the reply.
class GapLine final : public bench::CountingLine
{
public:
    GapLine(SerialLine &inner, Clock &clock) : CountingLine(inner), m_clock(clock) {}
    QByteArray readData(int maxBytes) override
    {
        const QByteArray data = CountingLine::readData(maxBytes);
        m_exchangeChars += data.size();
        const qsizetype crs = data.count('\r');
        if (crs > 0) {
            m_crsSinceWrite += static_cast<int>(crs);
            if (m_crsSinceWrite >= 2 && m_replyEnd < 0) {
                m_replyEnd = m_clock.now();
                lastReplyEnd = m_replyEnd;
                // How much later than the line itself allows the reply
                // ended: the instrument's and the line's own latency.
                const Clock::Micros ideal = m_exchangeChars * 10 * 1000000 / 2400;
                lateness.push_back(m_replyEnd - m_writeAt - ideal);
            }
        }
        return data;
    }
    bool writeData(const QByteArray &data) override
    {
        const bool ok = CountingLine::writeData(data);
        const Clock::Micros t = m_clock.now();
        if (firstWrite < 0)
            firstWrite = t;
        if (m_replyEnd >= 0)
            gaps.push_back(t - m_replyEnd);
        m_replyEnd = -1;
        m_crsSinceWrite = 0;
        m_writeAt = t;
        m_exchangeChars = data.size();
        return ok;
    }
    void newRun()
    {
        gaps.clear();
        lateness.clear();
        firstWrite = lastReplyEnd = -1;
        m_replyEnd = -1;
        m_crsSinceWrite = 0;
        chars = 0;
    }

    std::vector<Clock::Micros> gaps;     // reply end to the next command
    std::vector<Clock::Micros> lateness; // per exchange, beyond its wire time
    Clock::Micros firstWrite = -1;
    Clock::Micros lastReplyEnd = -1;

private:
    Clock &m_clock;
    Clock::Micros m_replyEnd = -1;
    Clock::Micros m_writeAt = 0;
    qint64 m_exchangeChars = 0;
    int m_crsSinceWrite = 0;
};

double medianMs(std::vector<Clock::Micros> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double m = n % 2
                         ? static_cast<double>(v[n / 2])
                         : (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2;
    return m / 1000.0;
}

double maxMs(const std::vector<Clock::Micros> &v)
{
    return v.empty() ? 0 : static_cast<double>(*std::max_element(v.begin(), v.end())) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A full \"Read from Tx\" against txsim."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption issueOption(QStringLiteral("issue"),
                                         QStringLiteral("Firmware issue of the instrument."),
                                         QStringLiteral("text"), QStringLiteral("E740A03"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Reads to make."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption delayOption(QStringLiteral("reply-delay"),
                                         QStringLiteral("txsim's reply delay after each echo."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({txsimOption, issueOption, runsOption, delayOption});
    parser.process(app);

    QtClock clock;

    // The instrument on its pseudo-terminal.
    QProcess txsim;
    const int replyDelayMs = std::max(0, parser.value(delayOption).toInt());
    QStringList txsimArguments{QStringLiteral("--issue"), parser.value(issueOption)};
    if (replyDelayMs > 0)
        txsimArguments << QStringLiteral("--reply-delay") << QString::number(replyDelayMs);
    const QByteArray device =
        bench::startTxsim(txsim, clock, parser.value(txsimOption), txsimArguments);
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
    GapLine MSComm1(port, clock);
    QtSerialLine MSComm2{PortMap()};
    Transport transport(clock, MSComm1, prompts, utils);
    Instrument instrument(transport);

    QWidget window;
    auto *portStrip = new QWidget(&window);
    auto *tabs = new QTabWidget(&window);
    AppContext ctx{clock,   prompts,   settings,   processes, utils, MSComm1,
                   MSComm2, transport, instrument, portStrip, tabs};
    auto *tab = new SettingsTab(ctx, tabs);
    tabs->addTab(tab, QStringLiteral("Set Custom Values  "));
    // No main window here: a lost instrument only blanks the tab (its
    // message already marks the run as failed; the read's closing step
    // makes the tab ready again).
    transport.setTabReset([tab] { tab->BlankTxSettings(); });
    // The tab's own controls, by their names.
    auto *read = findControl<QPushButton>(tab, "UpFromTxr");
    auto *dplo = findControl<TextBox>(tab, "dplo");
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
        MSComm1.newRun();
        const double late0 = bench::txsimLateness(txsim, clock);
        const double cpu0 = bench::cpuSeconds();
        const Clock::Micros t0 = clock.now();
        read->click();
        const double wall = static_cast<double>(clock.now() - t0) / 1e6;
        const double cpu = bench::cpuSeconds() - cpu0;
        const double late = bench::txsimLateness(txsim, clock) - late0;
        const double wire = bench::wireSeconds(MSComm1.chars, 2400);
        // The instrument's own delays: its reply delay once an exchange
        // (every exchange of the read has a reply line), and how late its
        // timers let the ends of its answers leave.
        const double simDelays =
            static_cast<double>(MSComm1.gaps.size() + 1) * replyDelayMs / 1000.0 + late;
        const bool good = prompts.messageTexts().isEmpty() && dplo->isEnabled();
        allGood = allGood && good;
        wallSum[monitorOpen ? 1 : 0] += wall;
        std::printf("run %d, monitor %s: %lld characters, wire %.3f s + instrument delays %.3f s, "
                    "wall %.3f s, ratio %.4f, reply-to-command gap median %.3f ms max %.3f ms "
                    "(%zu gaps), CPU %.1f ms (%.2f %% of wall)%s\n",
                    run, monitorOpen ? "open  " : "closed", static_cast<long long>(MSComm1.chars),
                    wire, simDelays, wall, wall / (wire + simDelays), medianMs(MSComm1.gaps),
                    maxMs(MSComm1.gaps), MSComm1.gaps.size(), cpu * 1e3, cpu / wall * 100,
                    good ? "" : "  READ FAILED");
        const double lateSum =
            static_cast<double>(std::accumulate(MSComm1.lateness.begin(), MSComm1.lateness.end(),
                                                Clock::Micros(0))) /
            1e6;
        std::printf("       click to first command %.3f ms, last reply to the end %.3f ms, "
                    "replies later than the line allows: median %.3f ms, in all %.3f s\n",
                    static_cast<double>(MSComm1.firstWrite - t0) / 1e3,
                    static_cast<double>(clock.now() - MSComm1.lastReplyEnd) / 1e3,
                    medianMs(MSComm1.lateness), lateSum);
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
