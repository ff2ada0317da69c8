// The high-pressure range configuration against txsim as a technician
// starts it (its default: each character echoed as it is heard), over a real
// pseudo-terminal at 2400 baud through QtSerialLine, in real time. The
// longest writes of the run ("!SE 43" with ten values, 67 characters) take
// 280 ms to send: only an echo that follows the characters ends within the
// transport's 500 ms line limit.
#include "calibration/hpconfig.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"
#include "settings/settingstransfer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHPConfigPty : public QObject
{
    Q_OBJECT
private slots:
    void configuresAnUnrangedUnit();
};

void TestHPConfigPty::configuresAnUnrangedUnit()
{
    QtClock clock;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("tx1"));
    QProcess txsim;
    QByteArray heard; // --verbose: each line heard, with its time
    connect(&txsim, &QProcess::readyReadStandardError, this,
            [&] { heard += txsim.readAllStandardError(); });
    txsim.start(QStringLiteral(TXSIM_PATH),
                {QStringLiteral("--issue"), QStringLiteral("E740B03"),
                 QStringLiteral("--unconfigured"), QStringLiteral("--link"), link,
                 QStringLiteral("--verbose")});
    QVERIFY(
        clock.waitFor([&] { return txsim.canReadLine() || txsim.state() == QProcess::NotRunning; },
                      Clock::ms(5000)));
    QVERIFY(txsim.canReadLine());
    qputenv("TXSETUP_PORT1", link.toLocal8Bit());

    ScriptedPrompts prompts([&] { return clock.seconds(); });
    Utils utils;
    QtSerialLine line{PortMap()};
    line.setPortNumber(1);
    line.setLineSettings(QStringLiteral("2400,N,8,1"));
    QVERIFY2(line.open(), qPrintable(line.errorString()));
    Transport transport(clock, line, prompts, utils);
    Instrument instrument(transport);

    SettingsModel model;
    SettingsTransfer transfer(transport, instrument, utils, model);
    HighPressure::RunHooks hooks;
    hooks.readSettings = [&] {
        utils.OperationRunning = true;
        transfer.readSettings([] {}, [] {}, [](const std::optional<QString> &) {});
        const bool good = !transport.fFailRx && utils.OperationRunning;
        utils.OperationRunning = false;
        return good;
    };
    hooks.disableZeroLimit = [&] {
        instrument.ParamFlag(22, 1, 0);
        return !transport.fFailRx;
    };
    int steps = 0;
    hooks.stepDone = [&] { ++steps; };

    // "6.000  bar", unit ID 00001234.
    QVERIFY(HighPressure::configure(transport, instrument, 2, QStringLiteral("00001234"), hooks));
    QCOMPARE(steps, HighPressure::StepCount);
    QVERIFY(prompts.messageTexts().isEmpty());
    // No exchange needed a second try.
    QCOMPARE(heard.count("!SE 43 "), 1);
    QCOMPARE(heard.count("!SE 53 "), 1);

    // The instrument holds the range and the tables, both blocks stored.
    const auto value = [&](const char *command) {
        return transport.SendNRecieve(QLatin1String(command)) ? transport.Buffer.trimmed()
                                                              : QString();
    };
    QCOMPARE(value("!VE 32"), QStringLiteral("06000"));
    QCOMPARE(value("!VE 40"), QStringLiteral("08211"));
    QCOMPARE(value("!VE 18"), QStringLiteral("04660"));
    QCOMPARE(value("!VE 47"), QStringLiteral("25000"));
    QCOMPARE(value("!VE 62"), QStringLiteral("25000"));
    QCOMPARE(value("!U"), QStringLiteral("00001234"));

    line.close();
    txsim.terminate();
    QVERIFY(clock.waitFor([&] { return txsim.state() == QProcess::NotRunning; }, Clock::ms(3000)));
    qunsetenv("TXSETUP_PORT1");
}

QTEST_GUILESS_MAIN(TestHPConfigPty)
#include "tst_hpconfig_pty.moc"
