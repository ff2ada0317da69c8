// One reference calibration end to end on real time over two
// pseudo-terminals: the simulated instrument and a simulated KTR-9 served on
// the master sides in this process, the tool's transport and reference port
// on QtSerialLine (QSerialPort). Kept short: two readings, lines paced at
// 19200 baud.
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
#include "sim/siminstrument.h"
#include "sim/simptyport.h"
#include "sim/simreference.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Clicks a button once, from the event loop, as soon as it is enabled.
class ClickWhenEnabled : public QObject
{
public:
    ClickWhenEnabled(Clock &clock, QPushButton &button) : m_clock(clock), m_button(button)
    {
        m_button.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_button && event->type() == QEvent::EnabledChange &&
            m_button.isEnabled() && !m_clicked) {
            m_clicked = true;
            m_clock.callAfter(0, &m_button, [this] { m_button.click(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Clock &m_clock;
    QPushButton &m_button;
    bool m_clicked = false;
};

} // namespace

class TestLinearisePty : public QObject
{
    Q_OBJECT
private slots:
    void calibratesAPointOverRealPorts();
};

void TestLinearisePty::calibratesAPointOverRealPorts()
{
    QTemporaryDir dir;
    QtClock clock;
    SimInstrument instrument(clock);
    instrument.setParam(32, 2500); // 2.5 Pa
    instrument.setParam(40, 4115);
    instrument.storeChecksums();
    instrument.setSensorBow(200);
    instrument.setPressure(1.0);
    SimReference reference;
    reference.setModel(SimReference::Model::Ktr9);
    reference.followInstrument(instrument);

    SimPtyPort txServer(clock), refServer(clock);
    txServer.setBaudRate(19200);
    txServer.setLinkPath(dir.filePath(QStringLiteral("tx")));
    txServer.setDevice(&instrument);
    refServer.setBaudRate(19200);
    refServer.setLinkPath(dir.filePath(QStringLiteral("ref")));
    refServer.setDevice(&reference);
    QVERIFY2(txServer.open() && refServer.open(), qPrintable(txServer.errorString()));
    qputenv("TXSETUP_PORT1", txServer.linkPath().toLocal8Bit());
    qputenv("TXSETUP_PORT4", refServer.linkPath().toLocal8Bit());

    ScriptedPrompts prompts([&] { return clock.seconds(); });
    MemorySettingsStore settings;
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("Linearisation Folder"), dir.filePath(QStringLiteral("kept")));
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("CalRefSelection"), QStringLiteral("2"));
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("RefPortSelection"), QStringLiteral("3"));
    settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                  QStringLiteral("CalAverages"), QStringLiteral("1"));
    RecordedProcesses processes;
    Utils utils;
    QtSerialLine MSComm1{PortMap()}, MSComm2{PortMap()}, MSCommRef{PortMap()};
    MSComm1.setPortNumber(1);
    MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    QVERIFY(MSComm1.open());
    Transport transport(clock, MSComm1, prompts, utils);
    // The exchanges as the program made them: a loaded machine may make the
    // transport try one again, which the instrument then hears twice.
    QStringList exchanges;
    QObject::connect(&transport, &Transport::exchangeFinished, &transport,
                     [&](const QString &command) { exchanges << command; });
    Instrument ops(transport);
    AppContext ctx{clock,   prompts,   settings, processes, utils,   MSComm1,
                   MSComm2, transport, ops,      nullptr,   nullptr, &MSCommRef};

    {
        frmLinearise tool(ctx, {});
        tool.Form_Load();
        QVERIFY(findControl<QRadioButton>(&tool, "optCalRef_2")->isChecked());
        QCOMPARE(findControl<QComboBox>(&tool, "cboRefPort")->currentText(),
                 QStringLiteral("COM4"));
        findControl<QPushButton>(&tool, "btnReadLinTbl")->click();
        QVERIFY(tool.tableComplete());
        QCOMPARE(tool.InstrumentRange, 2.5);

        tool.SelectRow(1, 1);
        exchanges.clear();
        // "OK" is clicked as soon as the tool offers it (it waits for it).
        ClickWhenEnabled ok(clock, *findControl<QPushButton>(&tool, "btnCalOK"));
        findControl<QPushButton>(&tool, "btnCalPoint")->click();
        QVERIFY2(prompts.messageTexts().isEmpty(), qPrintable(prompts.messageTexts().join('|')));
        QVERIFY(!MSCommRef.isOpen());
    }
    const QStringList wire = exchanges;
    // The mean of the readings, converted back to bits and rounded down,
    // may come a bit short of the bits read.
    QCOMPARE(wire.size(), 5 + 22);
    QCOMPARE(wire.mid(0, 2), (QStringList{QStringLiteral("!M"), QStringLiteral("!M")}));
    QVERIFY2(wire[2] == QLatin1String("!SE 44 10192") || wire[2] == QLatin1String("!SE 44 10191"),
             qPrintable(wire[2]));
    QCOMPARE(wire.mid(3, 3), (QStringList{QStringLiteral("!SE 49 10000"), QStringLiteral("!SC"),
                                          QStringLiteral("!VE 43")}));
    QCOMPARE(reference.requests().size(), 2);
    QVERIFY(std::abs(instrument.measurement()[3] - 10000) <= 1);
    MSComm1.close();
    qunsetenv("TXSETUP_PORT1");
    qunsetenv("TXSETUP_PORT4");
}

QTEST_MAIN(TestLinearisePty)
#include "tst_linearise_pty.moc"
