// "Write to Tx" on the real main window against the simulated instrument:
// the writes in their fixed order, "!SU" and the read that follows, the
// progress bar on the virtual clock, and an instrument that stops answering
// half-way.
#include "tab0fixture.h"

namespace {

// Every value ProgressBar2 takes, with the time.
struct BarLog
{
    QList<QPair<int, double>> values;
    BarLog(Tab0 &t)
    {
        QObject::connect(t.ui.ProgressBar2, &QProgressBar::valueChanged, t.ui.ProgressBar2,
                         [this, &t](int v) {
                             values.append({v, t.f.rig.clock.seconds()});
                         });
    }
};

} // namespace

class TestSettingsWrite : public QObject
{
    Q_OBJECT
private slots:
    void oneEditIsWrittenBack();
    void noEditSendsOnlyTheInterval();
    void autoZeroNotFittedIsNeverWritten();
    void writesFollowTheFixedOrder();
    void instrumentStopsAfterTwoWrites();
    void noReadInsideAWrite_data();
    void noReadInsideAWrite();
};

void TestSettingsWrite::oneEditIsWrittenBack()
{
    Tab0 t;
    t.f.rig.instrument.setParam(9, 0);
    t.readFirst();
    Tab0::choose(t.ui.FailCombo, 1);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    QCOMPARE(int(t.tab.model().PendingWrites), 1);
    BarLog bar(t);
    QString captionDuringWrites;
    t.f.at(t.f.rig.clock.now() + Clock::ms(50),
           [&] { captionDuringWrites = t.ui.Frame8->title(); });

    t.write();
    QStringList expected{"!SE 19 60", "!SE 09 1", "!SU"};
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(t.f.rig.instrument.param(9), 1);
    QCOMPARE(captionDuringWrites, QStringLiteral("Download Progress"));

    // 139 after the first write (the second jump would pass the maximum and
    // is not applied), 140 for 0.7 s, then 0 and the read's steps.
    QVERIFY(bar.values.size() >= 4);
    QCOMPARE(bar.values.at(0).first, 139);
    QCOMPARE(bar.values.at(1).first, 140);
    QCOMPARE(bar.values.at(2).first, 0);
    QVERIFY(qAbs(bar.values.at(2).second - bar.values.at(1).second - 0.7) < 1e-6);
    QCOMPARE(bar.values.at(3).first, 5);
    QCOMPARE(bar.values.last().first, 0);

    // The read at the end: the level shown, nothing marked, the button off.
    QCOMPARE(t.ui.FailCombo->currentText(), QStringLiteral("High"));
    QCOMPARE(int(t.tab.model().PendingWrites), 0);
    QVERIFY(!t.tab.model().marked(9));
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    QCOMPARE(t.ui.Frame8->title(), QString());
}

void TestSettingsWrite::noEditSendsOnlyTheInterval()
{
    Tab0 t;
    t.readFirst();
    // Entering "Diff. Press. Hi" enables the button without any edit.
    t.ui.dphi->setFocus(Qt::TabFocusReason);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    QCOMPARE(int(t.tab.model().PendingWrites), 0);
    BarLog bar(t);
    // A click that leaves the focus where it is (leaving the armed box would
    // mark its parameter).
    t.ui.UpToTxr->click();
    QStringList expected{"!SE 19 60", "!SU"};
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    // PendingWrites was taken as 1: a step of 139.
    QCOMPARE(bar.values.value(0).first, 139);
}

void TestSettingsWrite::autoZeroNotFittedIsNeverWritten()
{
    Tab0 t;
    t.f.rig.instrument.setParam(22, t.f.rig.instrument.param(22) | 1);
    t.f.rig.instrument.setParam(9, 1);
    t.readFirst();
    Tab0::choose(t.ui.FailCombo, 0);
    t.write();
    QStringList expected{"!SE 09 0", "!SU"};
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    for (int i = 0; i < 2; ++i) {
        t.f.rig.instrument.clearReceived();
        Tab0::choose(t.ui.FailCombo, i);
        t.write();
        QVERIFY(!t.wire().join(QLatin1Char('|')).contains(QLatin1String("!SE 19")));
    }
}

void TestSettingsWrite::writesFollowTheFixedOrder()
{
    Tab0 t(QStringLiteral("E740A07"));
    t.readFirst();
    // Marked out of order; the model's values go out in the fixed order,
    // the list rows with the lists' selections.
    SettingsModel &m = t.tab.model();
    m.Relay2DelaySecs = 17;
    m.setMark(16);
    m.PinNumber = 42;
    m.setMark(0);
    m.DispLoCounts = -1999;
    m.setMark(7);
    m.DisplayMode = 1;
    m.setMark(2);
    Tab0::choose(t.ui.Relay2Cond, 2);
    Tab0::choose(t.ui.cboAZero, 5);
    m.PendingWrites = 6;
    t.write();
    QStringList expected{"!SE 19 5",  "!SE 02 1", "!SE 07 -1999", "!SE 00 42",
                         "!SE 16 17", "!SE 21 2", "!SU"};
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    QCOMPARE(t.f.rig.instrument.param(21), 2);
    QCOMPARE(t.f.rig.instrument.param(7), -1999);
}

void TestSettingsWrite::instrumentStopsAfterTwoWrites()
{
    Tab0 t;
    t.f.rig.instrument.setParam(9, 0);
    t.f.rig.instrument.setParam(10, 0);
    t.readFirst();
    Tab0::choose(t.ui.FailCombo, 1);
    Tab0::choose(t.ui.CustCombo, 5);
    t.f.rig.instrument.clearReceived();
    t.f.rig.instrument.stopAfter(2); // "!SE 19" and "!SE 10" are answered
    t.write();
    // The silent instrument hears nothing more: "!SE 09", "!SU" and the
    // read's first exchange each fail after their five tries.
    QCOMPARE(t.wire(), (QStringList{"!SE 19 60", "!SE 10 5"}));
    QCOMPARE(t.messages(), (QStringList{kLost, kLost, kLost}));
    QCOMPARE(t.f.rig.instrument.param(10), 5);
    QCOMPARE(t.f.rig.instrument.param(9), 0);
    // Tab 0 is left blank, ready for another read.
    QVERIFY(!t.ui.dplo->isEnabled());
    QCOMPARE(t.ui.dplo->text(), QString());
    QCOMPARE(t.ui.IssueNo->text(), QString());
    QVERIFY(t.ui.UpFromTxr->isEnabled());
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    QCOMPARE(t.ui.ProgressBar2->value(), 0);
    QVERIFY(t.f.form->fraPortSelection->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());
}

void TestSettingsWrite::noReadInsideAWrite_data()
{
    QTest::addColumn<int>("answers"); // commands the instrument answers, -1 all
    QTest::newRow("working instrument") << -1;
    QTest::newRow("instrument lost after the first write") << 1;
}

void TestSettingsWrite::noReadInsideAWrite()
{
    QFETCH(int, answers);
    Tab0 t;
    t.f.rig.instrument.setParam(9, 0);
    t.readFirst();
    Tab0::choose(t.ui.FailCombo, 1);
    t.f.rig.instrument.stopAfter(answers);
    // The user clicks "Read from Tx" and "Change Pin" in the writes' waits:
    // during the first write, during the retries of a lost one, during the
    // 0.7 s after "!SU".
    struct Probe
    {
        bool readEnabled = true, pinEnabled = true;
    };
    QList<Probe> probes;
    const Clock::Micros start = t.f.rig.clock.now();
    for (Clock::Micros at : {Clock::ms(20), Clock::ms(200), Clock::ms(1500), Clock::ms(3000)})
        t.f.at(start + at, [&] {
            if (t.ui.Frame8->title() != QLatin1String("Download Progress"))
                return; // the write's own part is over
            probes.append({t.ui.UpFromTxr->isEnabled(), t.ui.PinChange->isEnabled()});
            QTest::mouseClick(t.ui.UpFromTxr, Qt::LeftButton);
            QTest::mouseClick(t.ui.PinChange, Qt::LeftButton);
        });
    t.write();

    QVERIFY(probes.size() >= 2);
    for (const Probe &p : probes) {
        QVERIFY(!p.readEnabled);
        QVERIFY(!p.pinEnabled);
    }
    QVERIFY(!t.tab.pinWindow());
    if (answers < 0) {
        // Nothing but the write and its own read went out.
        QCOMPARE(t.wire(), QStringList({"!SE 19 60", "!SE 09 1", "!SU"}) + fullReadWire());
        QVERIFY(t.ui.PinChange->isEnabled());
    } else {
        QCOMPARE(t.wire(), QStringList{"!SE 19 60"});
        QCOMPARE(t.messages(), (QStringList{kLost, kLost, kLost}));
        // "Change Pin" back as it was before the write.
        QVERIFY(t.ui.PinChange->isEnabled());
    }
    QVERIFY(t.ui.UpFromTxr->isEnabled());
}

QTEST_MAIN(TestSettingsWrite)
#include "tst_settingswrite.moc"
