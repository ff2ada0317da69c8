// The command transport on the virtual clock against the simulated instrument.
#include "testrig.h"

#include <QTest>

class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void replyLineIsReturned();
    void deadInstrumentRetriesThenReports();
};

void TestTransport::replyLineIsReturned()
{
    TestRig rig;
    rig.instrument.setParam(4, -250);
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral("-00250\r"));
    QVERIFY(!rig.transport.fFailRx);
    QCOMPARE(rig.wire(), QStringList{QStringLiteral("!VE 04")});
    QVERIFY(rig.prompts.messageTexts().isEmpty());
}

void TestTransport::deadInstrumentRetriesThenReports()
{
    TestRig rig;
    rig.MSComm1.setDevice(nullptr);
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        rig.clock.callAt(Clock::ms(500 + 1000 * i + 250), &rig.transport, [&] {
            seen << (rig.transport.indicatorVisible() ? rig.transport.indicatorText() : QString());
        });
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(seen, (QStringList{"Retries2", "Retries3", "Retries4", "Retries5"}));
    QCOMPARE(rig.prompts.messageTexts(),
             QStringList{QStringLiteral("The Device has stopped responding, try again")});
    QCOMPARE(rig.clock.now(), Clock::ms(4500));
}

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
