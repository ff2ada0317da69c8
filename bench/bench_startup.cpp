// bench_startup: what txsetup's start-up costs beyond a minimal Qt Widgets
// program with the same 1.5 s splash, and its peak memory once every window
// has been opened.
//
// 1. Start-up: the real txsetup (`--simulate BypassUpdate`, its built-in
//    simulated instrument) with TXSETUP_QUIT_AFTER_LOAD, which ends it once
//    its main window is on the screen, and bench_startup_minimal (splash for
//    1.5 s, a plain main window, the end once it is on the screen), run
//    alternately. Each run is timed from the start of the process to its
//    end; printed are the medians and the median of the paired differences.
//    Target: txsetup within 10 ms of the minimal program.
// 2. Memory: a run of this benchmark itself (`--visit`) that makes the main
//    window as main() does (simulated instrument, meter and reference,
//    calibration mode, the history attached), shows it, and opens once, one
//    after the other, the about window, the history, the line monitor, the
//    comparison with a data file and the re-linearising tool, each closed
//    again once it is on the screen. Printed: the peak resident memory of
//    that process (its VmHWM), against the minimal program's. Target: under
//    45 MiB.
//
// Both run on the platform chosen by QT_QPA_PLATFORM, offscreen when none is
// chosen; run it under Xvfb (`xvfb-run -a`) for the figures of a real
// window system, whose window buffers count in the memory of the process.
// The programs get fresh XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR
// folders, so the user's settings and history are not touched.
//
//   bench_startup [--runs N] [--visits N] [--txsetup PATH] [--minimal PATH]
#include "benchsupport.h"

#include "calibration/finalsettingspage.h"
#include "controls.h"
#include "files/loadsavetab.h"
#include "history/changelog.h"
#include "history/historystore.h"
#include "linearise/finetuningframe.h"
#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/memorysettingsstore.h"
#include "platform/processes.h"
#include "platform/qtclock.h"
#include "platform/scriptedprompts.h"
#include "shell/form1.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simreference.h"
#include "sim/simserialline.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    double seconds = 0;
    double peakMiB = 0; // the process's maximum resident set
    bool ok = false;
};

// Starts program with the arguments and the extra environment entries
// ("NAME=value"), waits for its end and measures it.
Run runProgram(const QString &program, const QStringList &arguments,
               const QStringList &extraEnvironment)
{
    std::vector<QByteArray> store;
    store.push_back(program.toLocal8Bit());
    for (const QString &a : arguments)
        store.push_back(a.toLocal8Bit());
    const size_t argc = store.size();
    for (const QString &e : extraEnvironment)
        store.push_back(e.toLocal8Bit());
    std::vector<char *> argv;
    for (size_t i = 0; i < argc; ++i)
        argv.push_back(store[i].data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (size_t i = argc; i < store.size(); ++i)
        envp.push_back(store[i].data());
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (std::none_of(store.begin() + argc, store.end(),
                         [&](const QByteArray &own) { return own.startsWith(name); }))
            envp.push_back(*e);
    }
    envp.push_back(nullptr);

    std::fflush(stdout); // before the child's lines
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok)
        std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value of a line "Name:   123 kB" of /proc/self/status, in MiB.
double statusMiB(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// One line of the visit: the peak so far and what is resident now, by kind
// (the heap and other private memory, mapped files such as the libraries,
// and shared memory, where the X server's window buffers are).
void printMemory(const char *when)
{
    std::printf("  %-34s peak %.1f MiB, resident %.1f MiB (private %.1f, files %.1f, shared "
                "%.1f)\n",
                when, statusMiB("VmHWM:"), statusMiB("VmRSS:"), statusMiB("RssAnon:"),
                statusMiB("RssFile:"), statusMiB("RssShmem:"));
}

// --visit: the main window as main() makes it, every window opened once.
int visitEveryWindow()
{
    QtClock clock;
    ScriptedPrompts prompts([&clock] { return clock.seconds(); });
    MemorySettingsStore settings;
    RecordedProcesses processes;
    Utils utils;
    SimInstrument instrument(clock);
    instrument.setEchoAsHeard(true);
    SimSerialLine MSComm1(clock);
    MSComm1.setDevice(&instrument);
    SimMeter meter(clock);
    meter.setSource([&instrument] { return instrument.analogueOutput(); });
    SimSerialLine MSComm2(clock);
    MSComm2.setDevice(&meter);
    SimReference reference;
    reference.followInstrument(instrument);
    SimSerialLine MSCommRef(clock);
    MSCommRef.setDevice(&reference);

    Transport transport(clock, MSComm1, prompts, utils);
    Instrument link(transport);
    const AppContext services{clock,   prompts,   settings, processes, utils,   MSComm1,
                              MSComm2, transport, link,     nullptr,   nullptr, &MSCommRef};
    QTemporaryDir dir;
    HistoryStore history(dir.filePath(QStringLiteral("history.sqlite")));
    ChangeLog changeLog(clock, transport, prompts, utils, history);

    Form1 form(services, nullptr, Form1::SplashShown::First);
    form.attachHistory(history, changeLog);
    form.Form_Load(QStringLiteral("OpenTrimMode "));
    form.show();

    bool good = true;
    auto onScreen = [](const QWidget *w) {
        return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    };
    // The windows shown besides the main window.
    auto others = [&form] {
        QWidgetList shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &form && w->isVisible())
                shown << w;
        return shown;
    };
    // Waits until a window besides the main window is on the screen, then
    // closes every such window.
    auto closeWhenShown = [&](const char *what) {
        const bool shown = clock.waitFor(
            [&] {
                const QWidgetList w = others();
                return !w.isEmpty() && std::all_of(w.begin(), w.end(), onScreen);
            },
            Clock::ms(20000));
        clock.yieldEvents(); // its first paint
        if (!shown) {
            std::fprintf(stderr, "%s: no window shown\n", what);
            good = false;
        }
        printMemory(qPrintable(QStringLiteral("the %1 open:").arg(QLatin1String(what))));
        for (QWidget *w : others())
            w->close();
        clock.yieldEvents();
    };
    clock.waitFor([&] { return onScreen(&form); }, Clock::ms(5000));
    clock.yieldEvents();
    printMemory("the main window shown:");

    form.Command2->click();
    closeWhenShown("about");
    form.cmdHistory->click();
    closeWhenShown("history");
    form.cmdMonitor->click();
    closeWhenShown("monitor");

    // A file that differs from the instrument everywhere.
    const QString file = dir.filePath(QStringLiteral("unit.txt"));
    QFile data(file);
    data.open(QIODevice::WriteOnly);
    for (int n = 0; n <= 63; ++n)
        data.write(" 00000\r\n");
    data.write(" 123456 \r\n");
    data.close();
    form.TabStrip1->setCurrentIndex(3);
    clock.waitFor([&] { return !transport.Timer1.isActive(); }, Clock::ms(5000));
    prompts.answerFiles({file});
    form.loadSaveTab()->cmdCompare->click();
    closeWhenShown("comparison");

    // The tool holds the click until it is closed.
    form.TabStrip1->setCurrentIndex(5);
    clock.waitFor([&] { return !transport.Timer1.isActive(); }, Clock::ms(5000));
    auto *frame = findControl<FineTuningFrame>(&form, "CalFrame");
    if (!frame)
        return 1;
    clock.callAfter(0, &form, [&] { closeWhenShown("re-linearising tool"); });
    frame->btnLinCorrect->click();

    printMemory("every window closed again:");
    return good ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    if (argc == 2 && qstrcmp(argv[1], "--visit") == 0) {
        QApplication app(argc, argv);
        return visitEveryWindow();
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Start-ups of each program."),
                                        QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption visitsOption(QStringLiteral("visits"),
                                          QStringLiteral("Runs that open every window."),
                                          QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption txsetupOption(QStringLiteral("txsetup"),
                                           QStringLiteral("The txsetup program."),
                                           QStringLiteral("path"), QStringLiteral(TXSETUP_PATH));
    const QCommandLineOption minimalOption(QStringLiteral("minimal"),
                                           QStringLiteral("The minimal program."),
                                           QStringLiteral("path"), QStringLiteral(MINIMAL_PATH));
    parser.addOptions({runsOption, visitsOption, txsetupOption, minimalOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int visits = std::max(0, parser.value(visitsOption).toInt());

    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList environment{
        QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime")),
        QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
        QStringLiteral("TXSETUP_QUIT_AFTER_LOAD=") + home.filePath(QStringLiteral("loaded"))};
    const QString txsetup = parser.value(txsetupOption);
    const QStringList txsetupArguments{QStringLiteral("--simulate"),
                                       QStringLiteral("BypassUpdate")};
    const QString minimal = parser.value(minimalOption);

    std::printf("platform: %s\n", qgetenv("QT_QPA_PLATFORM").constData());
    bool good = true;
    // One of each first, unmeasured: the files they load are then cached.
    good = runProgram(txsetup, txsetupArguments, environment).ok && good;
    good = runProgram(minimal, {}, environment).ok && good;
    std::vector<double> tx, mini, differences, txPeak, miniPeak;
    for (int i = 0; i < runs; ++i) {
        Run a, b;
        if (i % 2 == 0) {
            a = runProgram(txsetup, txsetupArguments, environment);
            b = runProgram(minimal, {}, environment);
        } else {
            b = runProgram(minimal, {}, environment);
            a = runProgram(txsetup, txsetupArguments, environment);
        }
        good = a.ok && b.ok && good;
        tx.push_back(a.seconds);
        mini.push_back(b.seconds);
        differences.push_back(a.seconds - b.seconds);
        txPeak.push_back(a.peakMiB);
        miniPeak.push_back(b.peakMiB);
    }
    const auto [txMin, txMax] = std::minmax_element(tx.begin(), tx.end());
    const auto [miniMin, miniMax] = std::minmax_element(mini.begin(), mini.end());
    std::printf("start-up, %d runs each: txsetup %.1f ms (%.1f-%.1f), minimal %.1f ms "
                "(%.1f-%.1f)\n",
                runs, median(tx) * 1e3, *txMin * 1e3, *txMax * 1e3, median(mini) * 1e3,
                *miniMin * 1e3, *miniMax * 1e3);
    const auto [dMin, dMax] = std::minmax_element(differences.begin(), differences.end());
    std::printf("txsetup beyond the minimal program: median %.1f ms (%.1f to %.1f)   target "
                "<= 10 ms\n",
                median(differences) * 1e3, *dMin * 1e3, *dMax * 1e3);
    std::printf("peak memory at start-up: txsetup %.1f MiB, minimal %.1f MiB\n", median(txPeak),
                median(miniPeak));

    std::vector<double> visitPeak;
    for (int i = 0; i < visits; ++i) {
        const Run v = runProgram(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--visit")}, environment);
        good = v.ok && good;
        visitPeak.push_back(v.peakMiB);
    }
    if (visits > 0)
        std::printf("peak memory, every window opened once: %.1f MiB (median of %d; minimal "
                    "program %.1f MiB)   target < 45 MiB\n",
                    median(visitPeak), visits, median(miniPeak));
    return good ? 0 : 1;
}
