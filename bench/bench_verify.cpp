// bench_verify: a nine-point verification run of txsetup-cli verify (its
// CliRunner in this process, through the program's real serial code:
// QtClock, QtSerialLine, Transport) against txsim over three
// pseudo-terminals: the instrument at 2400 baud, a KTR-9 and the multimeter
// at 9600 baud. The points are 0 25 50 75 100 % of the span going up and 75
// 50 25 0 coming down, each held stable for 1 s (--stable 1) and read three
// times a second apart.
//
// The bench is the hand on the pressure source: when the run asks for a
// pressure it sets txsim's, and waits until txsim has taken it (its answer
// to the control line "lateness"), so that the run's first reading at each
// point finds the pressure there. That wait is the operator's time, not the
// run's, and is taken off the wall time.
//
// It prints the wall time of the nine points against the sum of the waits
// the run must make (at each point the stable time, in 0.5 s polls of the
// reference, and the pauses between its readings) plus the wire time of
// every character on the three lines, txsim's own lateness and the
// simulated meter's measuring time (target: within 2 %), and the CPU time of
// this process meanwhile.
//
//   bench_verify [--txsim PATH] [--runs N]
//
// Exit code 0 when every run passed with one reference query a poll, 1
// otherwise.
#include "benchsupport.h"
#include "cli/clirunner.h"
#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPoints = 9;
constexpr double kStable = 1.0;
constexpr double kPoll = 0.5;   // the run's pause between two reference readings
constexpr int kReadings = 3;    // the run's default
constexpr double kSample = 1.0; // the run's pause between two readings
// The simulated multimeter's measuring time: it answers "T" this long after
// the request (SimMeter's default), a wait of the device's own.
constexpr double kMeterMeasuring = 0.050;

// The register of the run: the KTR-9 and the multimeter, in date.
bool putReferences(const QString &history)
{
    VerificationDatabase db(history);
    SqliteReferenceStore store(db);
    ReferenceRecord pr;
    pr.makeModel = QStringLiteral("KTR-9");
    pr.serial = QStringLiteral("PR-7");
    pr.certificate = QStringLiteral("UKAS-7");
    pr.calibratedOn = QDate::currentDate().addMonths(-1);
    pr.dueOn = QDate::currentDate().addMonths(11);
    pr.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.01%FS"));
    pr.unit = QStringLiteral("Pa");
    pr.fullScale = 1000;
    ReferenceRecord dm = pr;
    dm.kind = ReferenceRecord::Kind::Multimeter;
    dm.serial = QStringLiteral("DM-3");
    dm.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.01%reading"));
    dm.unit = QStringLiteral("mA");
    dm.fullScale = 20;
    return !store.put(pr) && !store.put(dm);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QGuiApplication app(argc, argv); // the run paints no certificate, but may

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A nine-point verification run against "
                                                    "txsim."));
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs to make."),
                                        QStringLiteral("n"), QStringLiteral("2"));
    parser.addOptions({txsimOption, runsOption});
    parser.process(app);

    QtClock clock;
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("history.sqlite"));
    qputenv("TXSETUP_HISTORY", history.toUtf8());
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    if (!putReferences(history)) {
        std::fprintf(stderr, "bench_verify: the register cannot be written\n");
        return 1;
    }
    QProcess txsim;
    // The output calibrated (the output stage's true counts), so the run
    // passes.
    const QByteArray device = bench::startTxsim(
        txsim, clock, parser.value(txsimOption),
        {QStringLiteral("--param"), QStringLiteral("26=571"), QStringLiteral("--param"),
         QStringLiteral("27=3621"), QStringLiteral("--meter"), QStringLiteral("--reference"),
         QStringLiteral("ktr9")});
    if (device.isEmpty())
        return 1;
    const QByteArray meterDevice = bench::nextTxsimDevice(txsim, clock);
    const QByteArray refDevice = bench::nextTxsimDevice(txsim, clock);

    QtSerialLine port{PortMap::fixedDevice(QString::fromLocal8Bit(device))};
    QtSerialLine meterPort{PortMap::fixedDevice(QString::fromLocal8Bit(meterDevice))};
    QtSerialLine refPort{PortMap::fixedDevice(QString::fromLocal8Bit(refDevice))};
    bench::CountingLine instrument(port), meter(meterPort), reference(refPort);
    instrument.setPortNumber(1);
    meter.setPortNumber(2);
    reference.setPortNumber(3);
    int queries = 0;       // reference queries during the points
    int meterReadings = 0; // and meter requests
    QObject::connect(&reference, &SerialLine::traffic, &reference,
                     [&](SerialLine::Traffic way, const QByteArray &data) {
                         if (way == SerialLine::Traffic::Written && data == "!T")
                             ++queries;
                     });
    QObject::connect(&meter, &SerialLine::traffic, &meter,
                     [&](SerialLine::Traffic way, const QByteArray &data) {
                         if (way == SerialLine::Traffic::Written && data == "T")
                             ++meterReadings;
                     });

    const Cli::Parsed parsed =
        Cli::parse({"verify", "--reference-port", "3", "--reference-type", "KTR-9",
                    "--reference-serial", "PR-7", "--meter-port", "2", "--meter-serial", "DM-3",
                    "--stable", QString::number(kStable), "--site", "BENCH"});
    if (!parsed.options) {
        std::fprintf(stderr, "bench_verify: %s\n", qPrintable(parsed.error));
        return 1;
    }
    std::printf("bench_verify: instrument %s at 2400 baud, meter %s and KTR-9 %s at 9600 baud, "
                "%d points, %.1f s stable, %d readings %.1f s apart\n",
                device.constData(), meterDevice.constData(), refDevice.constData(), kPoints,
                kStable, kReadings, kSample);

    // The waits the run must make: at each point the stable time in polls,
    // and the pauses between its readings.
    const double required =
        kPoints * (std::ceil(kStable / kPoll - 1e-9) * kPoll + (kReadings - 1) * kSample);
    const QRegularExpression apply(QStringLiteral("^apply (\\S+) Pa$"));
    bool allGood = true;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    for (int run = 1; run <= runs; ++run) {
        Clock::Micros t0 = 0, tEnd = 0, driver = 0;
        double cpu0 = 0, cpu = 0, late0 = 0, late = 0;
        int shown = 0;
        CliRunner::Output output;
        output.out = [&](const QString &line) {
            if (line.startsWith(QLatin1String("point ")) && ++shown == kPoints) {
                tEnd = clock.now();
                cpu = bench::cpuSeconds() - cpu0;
                late = bench::txsimLateness(txsim, clock) - late0;
            }
        };
        output.err = [&](const QString &line) {
            const QRegularExpressionMatch m = apply.match(line);
            if (!m.hasMatch()) {
                std::fprintf(stderr, "%s\n", qPrintable(line));
                return;
            }
            const Clock::Micros start = clock.now();
            if (t0 == 0) {
                instrument.chars = meter.chars = reference.chars = 0;
                queries = meterReadings = 0;
                cpu0 = bench::cpuSeconds();
                t0 = start;
            }
            // The pressure, and txsim's answer to the next control line:
            // it has taken the pressure then.
            txsim.write("pressure " + m.captured(1).toLatin1() + '\n');
            const double lateness = bench::txsimLateness(txsim, clock);
            if (start == t0)
                late0 = lateness;
            driver += clock.now() - start;
        };
        MemorySettingsStore settings;
        CliRunner runner(clock, instrument, QString::fromLocal8Bit(device), *parsed.options,
                         output);
        runner.setMeter(&meter, QString::fromLocal8Bit(meterDevice));
        runner.setReference(&reference, QString::fromLocal8Bit(refDevice));
        runner.setSettings(&settings);
        const Clock::Micros started = clock.now();
        const int code = runner.run();
        const double whole = static_cast<double>(clock.now() - started) / 1e6;

        const double wall = static_cast<double>(tEnd - t0 - driver) / 1e6;
        const double wire = bench::wireSeconds(instrument.chars, 2400) +
                            bench::wireSeconds(meter.chars + reference.chars, 9600);
        const double measuring = meterReadings * kMeterMeasuring;
        const double baseline = required + wire + late + measuring;
        const int expectedQueries =
            kPoints * (static_cast<int>(std::ceil(kStable / kPoll)) + 1 + kReadings);
        const bool good = code == 0 && shown == kPoints && queries == expectedQueries;
        allGood = allGood && good;
        std::printf("run %d: exit %d, %d points in %.3f s (less %.3f s applying the pressures); "
                    "required waits %.3f s + wire %.3f s (%lld + %lld + %lld characters) + txsim "
                    "lateness %.3f s + meter measuring %.3f s (%d readings) = %.3f s; over by "
                    "%.3f s (%.2f %%); %d reference queries (%d expected); CPU %.1f ms (%.2f %% "
                    "of wall); the whole command %.3f s%s\n",
                    run, code, shown, wall, static_cast<double>(driver) / 1e6, required, wire,
                    static_cast<long long>(instrument.chars), static_cast<long long>(meter.chars),
                    static_cast<long long>(reference.chars), late, measuring, meterReadings,
                    baseline, wall - baseline, (wall / baseline - 1) * 100, queries,
                    expectedQueries, cpu * 1e3, cpu / wall * 100, whole,
                    good ? "" : "  NOT AS EXPECTED");
    }
    bench::stopTxsim(txsim, clock);
    return allGood ? 0 : 1;
}
