// One automatic output calibration end to end on real time over two
// pseudo-terminals: QtClock, two QtSerialLines (QSerialPort) and the "Final
// Settings" page against the simulated instrument (2400 baud) and the
// simulated multimeter (9600 baud), both served in this same process. This
// is the path txsetup takes in calibration mode with a real instrument and
// meter.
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
#include "settings/settingsmodel.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simptyport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestCalibrationPty : public QObject
{
    Q_OBJECT
private slots:
    void calibrationEndToEnd();
};

void TestCalibrationPty::calibrationEndToEnd()
{
    QTemporaryDir dir;
    const QString txLink = dir.filePath(QStringLiteral("tx1"));
    const QString meterLink = dir.filePath(QStringLiteral("meter2"));
    qputenv("TXSETUP_PORT1", txLink.toLocal8Bit());
    qputenv("TXSETUP_PORT2", meterLink.toLocal8Bit());

    QtClock clock;
    SimInstrument instrument(clock);
    // 3.9 mA at count 550 and 19.8 mA at 3600.
    instrument.setOutputStage({false, 550, 3.9, 3600, 19.8, false});
    SimMeter meter(clock);
    meter.setSource([&] { return instrument.analogueOutput(); });
    SimPtyPort txServer(clock);
    txServer.setLinkPath(txLink);
    txServer.setDevice(&instrument);
    SimPtyPort meterServer(clock);
    meterServer.setBaudRate(9600);
    meterServer.setLinkPath(meterLink);
    meterServer.setDevice(&meter);
    QVERIFY(txServer.open());
    QVERIFY(meterServer.open());

    ScriptedPrompts prompts([&] { return clock.seconds(); });
    MemorySettingsStore settings;
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QString::fromLatin1(FinalSettingsPage::BackupFolderKey), dir.path());
    RecordedProcesses processes;
    Utils utils;
    QtSerialLine MSComm1{PortMap()};
    QtSerialLine MSComm2{PortMap()};
    MSComm1.setPortNumber(1);
    MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    MSComm2.setPortNumber(2);
    MSComm2.setLineSettings(QStringLiteral("9600,N,8,1"));
    QVERIFY2(MSComm1.open(), qPrintable(MSComm1.errorString()));
    QVERIFY2(MSComm2.open(), qPrintable(MSComm2.errorString()));
    MSComm2.setRts(true);
    Transport transport(clock, MSComm1, prompts, utils);
    Instrument ops(transport);
    ClockTimer Timer5(clock);
    SettingsModel model;
    AppContext context{clock,   prompts,   settings, processes, utils,   MSComm1,
                       MSComm2, transport, ops,      nullptr,   nullptr, {}};
    auto page = std::make_unique<FinalSettingsPage>(context, Timer5, model);
    page->show();

    page->SupplyType->setCurrentIndex(0);
    emit page->SupplyType->activated(0);
    page->SqRootOptionX->click();
    QVERIFY(page->SetDacButton->isEnabled());
    const Clock::Micros t0 = clock.now();
    page->SetDacButton->click();
    const double seconds = static_cast<double>(clock.now() - t0) / 1e6;

    QCOMPARE(page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    QCOMPARE(instrument.param(26), 569);
    QCOMPARE(instrument.param(27), 3638);
    QCOMPARE(instrument.testLevel(), 0);
    QCOMPARE(page->MeterLo->text(), QStringLiteral("4.00"));
    QCOMPARE(page->MeterHi->text(), QStringLiteral("20.00"));
    QCOMPARE(meter.requests().size(), 4);
    QVERIFY(prompts.messageTexts().isEmpty());
    // One pass: 1 s after zeroing, four 2 s meter pauses, 0.4 s after each
    // of the six stores, and the lines' own time.
    QVERIFY2(seconds > 11.4 && seconds < 14.5, qPrintable(QString::number(seconds)));

    page.reset();
    qunsetenv("TXSETUP_PORT1");
    qunsetenv("TXSETUP_PORT2");
}

QTEST_MAIN(TestCalibrationPty)
#include "tst_calibration_pty.moc"
