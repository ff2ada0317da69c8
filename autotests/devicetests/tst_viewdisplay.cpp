// The "View Display" tab on the real main window, on the virtual clock
// against the simulated instrument: the live loop's wire and pacing, the
// display text, the zero held back while "!L" is on the wire, Stop, a lost
// instrument and the trend plot.
#include "formrig.h"
#include "scripteddevice.h"

#include "devicetests/dlgzeroing.h"
#include "devicetests/trendchart.h"
#include "devicetests/viewdisplaypage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>

#include <functional>

namespace {

struct Tab1
{
    FormRig f;
    ViewDisplayPage *page;

    Tab1() : page(qobject_cast<ViewDisplayPage *>(f.tabs()->widget(1)))
    {
        f.form->setUpdatesEnabled(false); // nothing here looks at pixels
        QVERIFY(f.clickTab(1));
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    Clock::Micros now() const { return f.rig.clock.now(); }
    // The page's controls, by name.
    QPushButton *button(const char *name) const { return findControl<QPushButton>(page, name); }
    QLabel *display() const { return findControl<QLabel>(page, "lblDisplay"); }
    QFrame *frame() const { return findControl<QFrame>(page, "Frame1_1"); }
    Clock::Micros chars(int n) const { return n * f.rig.MSComm1.charTime(); }
    // The times the instrument heard each line's CR, for lines equal to text.
    QList<Clock::Micros> heard(const QString &text) const
    {
        QList<Clock::Micros> out;
        for (const SimInstrument::Received &r : f.rig.instrument.received())
            if (r.line == text)
                out << r.at;
        return out;
    }
    void clickAt(Clock::Micros when, QPushButton *button)
    {
        f.at(when, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    // Runs the live loop until Stop is clicked at the given time.
    void runUntil(Clock::Micros stopAt)
    {
        clickAt(stopAt, button("btnStopReadings"));
        QTest::mouseClick(button("btnStartReadings"), Qt::LeftButton);
    }
    // "Read from Tx" on the first tab, then back to this one.
    void readSettings()
    {
        QVERIFY(f.clickTab(0));
        f.form->settingsTab()->findChild<QPushButton *>(QStringLiteral("UpFromTxr"))->click();
        QVERIFY(f.rig.prompts.messageTexts().isEmpty());
        QVERIFY(f.clickTab(1));
    }
};

// Answers "!L" with 1.25, 1.75, then 1.50 for ever: the run's figures are
// 1.25, 1.75 and a mean of exactly 1.5 however long it runs.
struct ThreeReadings : ScriptedDevice
{
    int n = 0;
    ThreeReadings()
    {
        answer = [this](const QByteArray &line) {
            const QByteArray reply = n == 0 ? "1.25" : n == 1 ? "1.75" : "1.50";
            ++n;
            return Answer(echoThen(line, reply + '\r'));
        };
    }
};

using InstrumentSetUp = std::function<void(SimInstrument &)>;

} // namespace

class TestViewDisplay : public QObject
{
    Q_OBJECT
private slots:
    void controlsAtStart();
    void liveLoopPacing();
    void displayText_data();
    void displayText();
    void zeroFromTab1_data();
    void zeroFromTab1();
    void stopDuringThePause();
    void unpluggedWhileRunning();
    void unpluggedWithAZeroPending();
    void trendPlot();
    void trendTimeTicks_data();
    void trendTimeTicks();
    void trendUnitAndFigures_data();
    void trendUnitAndFigures();
    void trendAxesTickAtRoundSteps();
    void trendKeepsTheUnitOfItsRun();
    void leavingTheTabStopsTheLoop_data();
    void leavingTheTabStopsTheLoop();
};

void TestViewDisplay::controlsAtStart()
{
    Tab1 t;
    ViewDisplayPage *p = t.page;
    QVERIFY(p);
    QCOMPARE(t.button("btnStartReadings")->text(), QStringLiteral("Start"));
    QCOMPARE(t.button("btnStopReadings")->text(), QStringLiteral("Stop"));
    QCOMPARE(t.button("ZeroTx1")->text(), QStringLiteral("Zero Tx"));
    QCOMPARE(t.button("ZeroTx1")->toolTip(),
             QStringLiteral("Click this button to zero the device."));
    QVERIFY(t.button("btnStartReadings")->isEnabled());
    QVERIFY(!t.button("btnStopReadings")->isEnabled());
    QCOMPARE(t.display()->text(), QString());
    QCOMPARE(t.display()->font().pointSize(), 48);
    QVERIFY(t.display()->alignment() & Qt::AlignHCenter);
    QCOMPARE(t.display()->textFormat(), Qt::PlainText);
    QVERIFY(t.f.rig.wire().isEmpty());
}

void TestViewDisplay::liveLoopPacing()
{
    Tab1 t;
    const Clock::Micros t0 = t.now();
    bool runningState = false;
    t.f.at(t0 + Clock::ms(500), [&] {
        runningState = !t.button("btnStartReadings")->isEnabled() &&
                       t.button("btnStopReadings")->isEnabled() && t.f.rig.utils.OperationRunning;
    });
    t.runUntil(t0 + Clock::ms(1000));
    QVERIFY(runningState);
    const QList<Clock::Micros> at = t.heard(QStringLiteral("!L"));
    QCOMPARE(t.f.rig.wire(), QStringList(at.size(), QStringLiteral("!L")));
    QVERIFY(at.size() >= 6);
    // "!L" + CR, its echo, "0.0" + CR, then the 0.1 s pause: nothing else.
    QCOMPARE(at.front(), t0 + t.chars(3));
    for (qsizetype i = 1; i < at.size(); ++i)
        QCOMPARE(at[i] - at[i - 1], t.chars(3 + 3 + 4) + Clock::ms(100));
    // The Stop action: idle again.
    QVERIFY(t.button("btnStartReadings")->isEnabled());
    QVERIFY(!t.button("btnStopReadings")->isEnabled());
    QCOMPARE(t.display()->text(), QString());
    QVERIFY(!t.f.rig.utils.OperationRunning);
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
}

void TestViewDisplay::displayText_data()
{
    QTest::addColumn<double>("pascal");
    QTest::addColumn<QString>("shown");
    QTest::newRow("positive: one blank in front") << 12.5 << " 12.5";
    QTest::newRow("zero") << 0.0 << " 0.0";
    QTest::newRow("negative: as sent") << -3.0 << "-3.0";
}

void TestViewDisplay::displayText()
{
    QFETCH(double, pascal);
    QFETCH(QString, shown);
    Tab1 t;
    t.f.rig.instrument.setPressure(pascal);
    QString during;
    const Clock::Micros t0 = t.now();
    t.f.at(t0 + Clock::ms(300), [&] { during = t.display()->text(); });
    t.runUntil(t0 + Clock::ms(600));
    QCOMPARE(during, shown);
    QCOMPARE(t.display()->text(), QString());
}

void TestViewDisplay::zeroFromTab1_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("while !L is on the wire") << "exchange";
    QTest::newRow("in the loop's pause") << "pause";
    QTest::newRow("loop not running") << "idle";
}

void TestViewDisplay::zeroFromTab1()
{
    QFETCH(QString, when);
    Tab1 t;
    ViewDisplayPage *p = t.page;
    const Clock::Micros t0 = t.now();
    const Clock::Micros exchange = t.chars(3 + 3 + 4); // one "!L" on the wire
    // The first reply has been shown at t0 + exchange; the pause follows.
    const Clock::Micros clickAt = when == QLatin1String("exchange") ? t0 + Clock::ms(20)
                                  : when == QLatin1String("pause")  ? t0 + exchange + Clock::ms(50)
                                                                    : t0;
    // When "!Z" goes out: at once, or once the "!L" reply is complete.
    const Clock::Micros zeroSent = when == QLatin1String("exchange") ? t0 + exchange : clickAt;
    const Clock::Micros echoEnd = zeroSent + t.chars(3 + 3);
    QList<bool> shownAt; // the zeroing window just before and after its 0.5 s
    bool gatesOffDuringZero = false;
    t.f.at(echoEnd + Clock::ms(499), [&] {
        auto *z = t.f.form->findChild<dlgZeroing *>();
        shownAt << (z && z->isVisible());
        gatesOffDuringZero =
            when == QLatin1String("exchange") ? t.f.tabs()->isEnabled() : !t.f.tabs()->isEnabled();
    });
    t.f.at(echoEnd + Clock::ms(501), [&] {
        auto *z = t.f.form->findChild<dlgZeroing *>();
        shownAt << (z && z->isVisible());
    });
    if (when == QLatin1String("idle")) {
        QTest::mouseClick(t.button("ZeroTx1"), Qt::LeftButton);
        t.f.rig.clock.advance(Clock::ms(100));
        QCOMPARE(t.f.rig.wire(), QStringList{"!Z"});
    } else {
        t.clickAt(clickAt, t.button("ZeroTx1"));
        t.runUntil(t0 + Clock::ms(1500));
        const QStringList wire = t.f.rig.wire();
        QCOMPARE(wire.at(0), QStringLiteral("!L"));
        QCOMPARE(wire.at(1), QStringLiteral("!Z"));
        QCOMPARE(wire.mid(2), QStringList(wire.size() - 2, QStringLiteral("!L")));
        // The loop goes on: after its pause when it served the zero, at
        // once when the zero ran inside its pause.
        const QList<Clock::Micros> l = t.heard(QStringLiteral("!L"));
        const Clock::Micros zeroEnd = echoEnd + Clock::ms(500);
        QCOMPARE(l.at(1), (when == QLatin1String("exchange") ? zeroEnd + Clock::ms(100) : zeroEnd) +
                              t.chars(3));
    }
    QCOMPARE(t.heard(QStringLiteral("!Z")).front(), zeroSent + t.chars(3));
    auto *z = t.f.form->findChild<dlgZeroing *>();
    QCOMPARE(z->windowTitle(), QStringLiteral("Please wait..."));
    QVERIFY(!z->isModal());
    auto *label = z->findChild<QLabel *>();
    QCOMPARE(label->text(), QStringLiteral("ZEROING..."));
    QCOMPARE(label->font().pointSize(), 18);
    QVERIFY(label->font().bold());
    QCOMPARE(shownAt, (QList<bool>{true, false}));
    QVERIFY(gatesOffDuringZero);
    QCOMPARE(t.f.rig.instrument.zeroCount(), 1);
    QVERIFY(t.button("ZeroTx1")->isEnabled() && t.frame()->isEnabled() && t.f.tabs()->isEnabled());
    QVERIFY(!p->liveState().LiveZeroRequested && !p->liveState().ReadingExchangeActive);
}

void TestViewDisplay::stopDuringThePause()
{
    Tab1 t;
    const Clock::Micros t0 = t.now();
    const Clock::Micros firstShown = t0 + t.chars(10);
    t.runUntil(firstShown + Clock::ms(50));
    QCOMPARE(t.f.rig.wire(), QStringList{"!L"});
    QCOMPARE(t.now(), firstShown + Clock::ms(100)); // the pause ran out
    QCOMPARE(t.display()->text(), QString());
    QVERIFY(t.button("btnStartReadings")->isEnabled());
}

void TestViewDisplay::unpluggedWhileRunning()
{
    Tab1 t;
    const Clock::Micros t0 = t.now();
    t.f.at(t0 + Clock::ms(400), [&] { t.f.rig.instrument.setSilent(true); });
    QTest::mouseClick(t.button("btnStartReadings"), Qt::LeftButton);
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kLost});
    QVERIFY(t.button("btnStartReadings")->isEnabled());
    QVERIFY(!t.button("btnStopReadings")->isEnabled());
    QCOMPARE(t.display()->text(), QString());
    QVERIFY(!t.f.rig.utils.OperationRunning);
    // Five tries of the last "!L" (about 4.5 s), then nothing more.
    QVERIFY(t.now() - t0 > Clock::ms(4500));
    QVERIFY(!t.f.rig.clock.hasPending() || t.f.rig.wire().last() == QLatin1String("!L"));
}

void TestViewDisplay::unpluggedWithAZeroPending()
{
    Tab1 t;
    const Clock::Micros t0 = t.now();
    // Unplugged as the zero is asked for during the exchange in flight: the
    // loop still serves the zero (which fails in its turn), then ends.
    t.f.at(t0 + Clock::ms(5), [&] {
        t.f.rig.instrument.setSilent(true);
        QTest::mouseClick(t.button("ZeroTx1"), Qt::LeftButton);
    });
    QTest::mouseClick(t.button("btnStartReadings"), Qt::LeftButton);
    QCOMPARE(t.f.rig.prompts.messageTexts(), (QStringList{kLost, kLost}));
    auto *z = t.f.form->findChild<dlgZeroing *>();
    QVERIFY(z && !z->isVisible());
    QVERIFY(t.button("btnStartReadings")->isEnabled());
    QVERIFY(t.button("ZeroTx1")->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());
}

void TestViewDisplay::trendPlot()
{
    Tab1 t;
    ScriptedDevice device;
    int n = 0;
    // 1.0, 2.0, "Error", 3.0, 1.0, 2.0, "Error", ...
    device.answer = [&](const QByteArray &line) {
        static const QByteArray replies[] = {"1.0", "2.0", "Error", "3.0"};
        return ScriptedDevice::Answer(echoThen(line, replies[n++ % 4] + '\r'));
    };
    t.f.rig.MSComm1.setDevice(&device);
    QStringList shown;
    connect(t.page, &ViewDisplayPage::readingShown, this, [&](const QString &s) { shown << s; });
    TrendChart *trend = t.page->trend();
    t.runUntil(t.now() + Clock::ms(1000));
    QVERIFY(shown.size() >= 6);
    QCOMPARE(shown.mid(0, 4), (QStringList{" 1.0", " 2.0", " Error", " 3.0"}));
    const TrendSeries &s = trend->series();
    // The text that is not a number is left out of the plot.
    QCOMPARE(s.count(), shown.size() - shown.count(QStringLiteral(" Error")));
    QCOMPARE(s.minimum(), 1.0);
    QCOMPARE(s.maximum(), 3.0);
    // Frozen by Stop: the plot shows the whole run, figures included.
    QCOMPARE(trend->line()->count(), int(s.points().size()));
    QVERIFY(trend->statsLabel()->text().contains(QStringLiteral("Max 3")));
    // Cleared by the next Start.
    t.runUntil(t.now() + Clock::ms(50));
    QCOMPARE(s.count(), 1);
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);
}

void TestViewDisplay::trendTimeTicks_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    QTest::newRow("nothing yet") << 0.0 << 1.0;
    QTest::newRow("first 10 s") << 10.0 << 2.0;
    QTest::newRow("one minute") << 60.0 << 10.0;
    QTest::newRow("the whole 5 minutes") << 300.0 << 50.0;
}

void TestViewDisplay::trendTimeTicks()
{
    QFETCH(double, span);
    QFETCH(double, step);
    QCOMPARE(TrendChart::timeTickStep(span), step);
}

void TestViewDisplay::trendUnitAndFigures_data()
{
    QTest::addColumn<InstrumentSetUp>("setUp"); // before the read; none: no read
    QTest::addColumn<QString>("unitEntry");     // then chosen in "Units"; none: no change
    QTest::addColumn<QString>("unit");
    const InstrumentSetUp asItIs = [](SimInstrument &) {};
    QTest::newRow("before any read") << InstrumentSetUp() << QString() << QString();
    QTest::newRow("engineering units") << asItIs << QString() << "Pa";
    QTest::newRow("custom units") << InstrumentSetUp([](SimInstrument &s) {
        s.setParam(2, 1);
        s.setParam(10, 14);
        s.storeChecksums();
    }) << QString() << "ltr/min";
    QTest::newRow("square root") << InstrumentSetUp([](SimInstrument &s) {
        s.setParam(2, 2);
        s.setParam(10, 29);
        s.storeChecksums();
    }) << QString() << "%";
    QTest::newRow("high pressure")
        << InstrumentSetUp([](SimInstrument &s) { s.loadVariant(QStringLiteral("E740B03")); })
        << QString() << "bar";
    // The instrument still reads in pascal until the change is written.
    QTest::newRow("unit changed, not written") << asItIs << "mb" << QString();
}

void TestViewDisplay::trendUnitAndFigures()
{
    QFETCH(InstrumentSetUp, setUp);
    QFETCH(QString, unitEntry);
    QFETCH(QString, unit);
    Tab1 t;
    if (setUp) {
        setUp(t.f.rig.instrument);
        t.readSettings();
    }
    if (!unitEntry.isEmpty()) {
        QVERIFY(t.f.clickTab(0));
        QVERIFY(FormRig::choose(
            t.f.form->settingsTab()->findChild<QComboBox *>(QStringLiteral("UnitsCombo")),
            unitEntry));
        QVERIFY(t.f.clickTab(1));
    }
    ThreeReadings device;
    t.f.rig.MSComm1.setDevice(&device);
    t.runUntil(t.now() + Clock::ms(1000));
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);

    TrendChart *trend = t.page->trend();
    QVERIFY(device.n >= 4);
    QCOMPARE(trend->timeAxis()->titleText(), QStringLiteral("Time (s)"));
    QCOMPARE(trend->valueAxis()->titleText(),
             unit.isEmpty() ? QStringLiteral("Reading") : QStringLiteral("Reading (%1)").arg(unit));
    // The display's two decimals, the unit after each figure.
    const QString u = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    QCOMPARE(trend->statsLabel()->text(),
             QStringLiteral("Min 1.25%1\nMax 1.75%1\nMean 1.50%1").arg(u));
}

void TestViewDisplay::trendAxesTickAtRoundSteps()
{
    Tab1 t;
    ThreeReadings device;
    t.f.rig.MSComm1.setDevice(&device);
    t.runUntil(t.now() + Clock::ms(1000));
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);
    // Time 0..10 s: every 2 s. Readings 1.25..1.75 with a tenth of the
    // spread either side (1.2..1.8): every 0.1, labelled with one decimal.
    const QValueAxis *time = t.page->trend()->timeAxis();
    const QValueAxis *value = t.page->trend()->valueAxis();
    for (const QValueAxis *axis : {time, value}) {
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(axis->tickAnchor(), 0.0);
    }
    QCOMPARE(time->max(), 10.0);
    QCOMPARE(time->tickInterval(), 2.0);
    QCOMPARE(time->labelFormat(), QStringLiteral("%.0f"));
    QCOMPARE(value->min(), 1.2);
    QCOMPARE(value->max(), 1.8);
    QCOMPARE(value->tickInterval(), 0.1);
    QCOMPARE(value->labelFormat(), QStringLiteral("%.1f"));
}

void TestViewDisplay::trendKeepsTheUnitOfItsRun()
{
    Tab1 t;
    t.readSettings();
    ThreeReadings device;
    t.f.rig.MSComm1.setDevice(&device);
    t.runUntil(t.now() + Clock::ms(500));
    TrendChart *trend = t.page->trend();
    QCOMPARE(trend->unit(), QStringLiteral("Pa"));
    // The instrument is set to millibar and read again: the plot of the
    // run in pascal keeps its unit; the next run is in millibar.
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);
    t.f.rig.instrument.setParam(3, 2);
    t.f.rig.instrument.storeChecksums();
    t.readSettings();
    QCOMPARE(trend->unit(), QStringLiteral("Pa"));
    QVERIFY(trend->statsLabel()->text().endsWith(QStringLiteral(" Pa")));
    t.f.rig.MSComm1.setDevice(&device);
    t.runUntil(t.now() + Clock::ms(500));
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);
    QCOMPARE(trend->unit(), QStringLiteral("mb"));
    QCOMPARE(trend->valueAxis()->titleText(), QStringLiteral("Reading (mb)"));
}

void TestViewDisplay::leavingTheTabStopsTheLoop_data()
{
    QTest::addColumn<int>("clickMs"); // after Start
    QTest::addColumn<int>("resetMs"); // when the reset's "!I" is heard
    // The third "!L" is heard at 296 ms, its reply complete at 325 ms; the
    // reset waits 0.3 s before it identifies the instrument ("!I" + CR).
    QTest::newRow("in the loop's pause") << 350 << 350 + 300 + 13;
    QTest::newRow("while !L is on the wire") << 310 << 325 + 300 + 13;
}

void TestViewDisplay::leavingTheTabStopsTheLoop()
{
    QFETCH(int, clickMs);
    QFETCH(int, resetMs);
    Tab1 t;
    const Clock::Micros t0 = t.now();
    bool indicatorShown = false;
    connect(&t.f.rig.transport, &Transport::indicatorChanged, this,
            [&](const QString &, bool visible) { indicatorShown = indicatorShown || visible; });
    // The loop ends, and leaving tab 1 returns the outputs to normal (the
    // instrument is identified first) once the reading on the wire is in.
    t.f.at(t0 + Clock::ms(clickMs), [&] { QVERIFY(t.f.clickTab(0)); });
    QTest::mouseClick(t.button("btnStartReadings"), Qt::LeftButton);
    QVERIFY(!t.f.rig.utils.OperationRunning);
    QVERIFY(t.button("btnStartReadings")->isEnabled());
    QCOMPARE(t.f.rig.wire(), (QStringList{"!L", "!L", "!L", "!I", "!T0"}));
    QVERIFY(std::abs(t.heard(QStringLiteral("!I")).front() - t0 - Clock::ms(resetMs)) <
            Clock::ms(1));
    QVERIFY(!indicatorShown);
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
}

QTEST_MAIN(TestViewDisplay)
#include "tst_viewdisplay.moc"
