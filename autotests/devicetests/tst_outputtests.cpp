// The "Test a Device" tab on the real main window, on the virtual clock
// against the simulated instrument: the output and relay tests and their
// tick, the reset, an instrument without test functions, the ADC bit-limit
// test and internal measurement, the tab's "Zero Tx", and the release of
// forced outputs when the window closes or the port changes.
#include "formrig.h"
#include "scripteddevice.h"

#include "devicetests/dlgzeroing.h"
#include "devicetests/outputtests.h"
#include "devicetests/testcolours.h"
#include "devicetests/testdevicepage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace TestColours;

namespace {

// The prompt expected when a test is started on an instrument whose issue lacks the test
// functions. The tests below load E741S01 to get it and E740A03 to avoid it.
const QString kNoTests = QStringLiteral("Function not available in this instrument");

// Fixture built anew by each test: the main window on its rig with the third tab open and empty
// records. The order of the fields matters, since members are initialised in the order of
// declaration and both page and tests are taken from f.
struct Tab2
{
    FormRig f;
    TestDevicePage *page;
    OutputTests &tests;

    // With calibration false the window opens with default options, the normal mode in which the
    // internal measurement frame is visible. The instrument's issue is loaded before the tab is
    // clicked and before a gesture makes the program identify it with "!I".
    explicit Tab2(const QString &issue = QStringLiteral("E740A03"), bool calibration = true)
        : f(calibration ? FormRigOptions::calibration() : FormRigOptions{}),
          page(qobject_cast<TestDevicePage *>(f.tabs()->widget(2))), tests(f.window().outputTests())
    {
        f.form->setUpdatesEnabled(false); // nothing here looks at pixels
        f.rig.instrument.loadVariant(issue);
        QVERIFY(f.clickTab(2));
        clear();
    }
    // Drops the lines and prompts recorded so far, including those from start-up and the tab
    // click, so that an expected list starts at the next gesture. Outputs already forced on the
    // instrument and the state of the window stay as they are.
    void clear()
    {
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    QStringList wire() const { return f.rig.wire(); }
    Clock::Micros now() const { return f.rig.clock.now(); }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void clickLabel(QLabel *l) { QTest::mouseClick(l, Qt::LeftButton); }
    // One tick is 100 ms of virtual time, so ticks(10) is one second.
    void ticks(int n = 1) { f.rig.clock.advance(Clock::ms(100) * n); }
    // Schedules a click for later. Call it before a click that blocks, such as "Test Zero",
    // because that click returns only once something else has ended the test. The button pointer
    // is captured by value since the lambda runs after this function has returned.
    void clickAt(Clock::Micros when, QPushButton *b)
    {
        f.at(when, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }
    bool timerRunning() const { return f.window().Timer2.isActive(); }

    // A gesture of a script: R1ON, R1OFF, R2ON, R2OFF, AZON, AZOFF (the
    // buttons), MIN, MID, MAX (the labels), S1..S3 (the slider by hand),
    // RESET, "|" (one tick), WAIT (a second).
    void play(const QString &script)
    {
        // Whole words are compared before the "S" prefix, so S1 to S3 are the words that reach the
        // slider. The rest are button names: R1ON becomes btnR1ON, while AZON needs its case
        // changed and becomes btnAzON. An empty script plays nothing. Setting the slider to the
        // value it already has emits no change signal, so a script has to move it to have an
        // effect.
        for (const QString &g : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (g == QLatin1String("|"))
                ticks();
            else if (g == QLatin1String("WAIT"))
                ticks(10);
            else if (g == QLatin1String("RESET"))
                click(page->StopDACTest2);
            else if (g == QLatin1String("MIN"))
                clickLabel(page->lblMinOP);
            else if (g == QLatin1String("MID"))
                clickLabel(page->lblMidOP);
            else if (g == QLatin1String("MAX"))
                clickLabel(page->lblMaxOP);
            else if (g.startsWith(QLatin1Char('S')))
                page->Slider1->setValue(g.mid(1).toInt());
            else
                click(findControl<QPushButton>(
                    page, ("btn" + g.left(2) == "btnAZ" ? "btnAz" + g.mid(2) : "btn" + g)
                              .toLatin1()
                              .constData()));
        }
    }
};

// Every try of the first exchange of `line` fails: the instrument garbles
// its echo the first five times it hears that line, as long as it hears
// nothing else in between.
void garbleFirst(Tab2 &t, const QString &line)
{
    // The counter is shared with the lambda because it must outlive this function. For "!T3" it
    // goes from 0 to 5 over five garbled tries; a different line heard after the first try sets it
    // to 5 at once, so a later "!T3" gets a clean echo. The lambda holds a reference to t, and the
    // form as context ends the connection when the form is destroyed.
    auto heard = std::make_shared<int>(0);
    QObject::connect(&t.f.rig.instrument, &SimInstrument::lineReceived, t.f.form.get(),
                     [&t, line, heard](const QString &l) {
                         // The count is compared before it is raised, so values 0 to 4 garble and
                         // the sixth hearing passes.
                         const bool garble = l == line && *heard < 5;
                         if (garble)
                             ++*heard;
                         else if (*heard > 0)
                             *heard = 5; // the exchange is over
                         // Set again for each line heard, so garbling is switched off as soon as a
                         // line other than the failing one arrives.
                         t.f.rig.instrument.setGarbledEcho(garble);
                     });
}

} // namespace

// Qt Test runs each private slot as a test and feeds it, row by row, from the slot of the same
// name ending in _data. Each test makes its own Tab2, so nothing forced in one row is left for the
// next.
class TestOutputTests : public QObject
{
    Q_OBJECT
private slots:
    void controlsAtStart();
    void tickSends_data();
    void tickSends();
    void buttonColoursFollowTheMask();
    void failedCommand_data();
    void failedCommand();
    void reset_data();
    void reset();
    void resetTimings();
    void withoutTestFunctions();
    void adcVerdicts_data();
    void adcVerdicts();
    void adcReplyLength_data();
    void adcReplyLength();
    void internalMeasurementInNormalMode();
    void adcTestWithoutTestFunctions();
    void unpluggedDuringTheMeasurement();
    void sliderStopsTheAdcTest();
    void resetClickedDuringATickWaitsForItsExchange();
    void gestureDuringTheResetWaitsForIt_data();
    void gestureDuringTheResetWaitsForIt();
    void adcTestClickedDuringTheReset_data();
    void adcTestClickedDuringTheReset();
    void zeroFromTab2_data();
    void zeroFromTab2();
    void releasedBeforeThePortCloses_data();
    void releasedBeforeThePortCloses();
    void releasedOnTheOldPortWhenThePortChanges();
    void adcTestClickedWhileClosing();
};

void TestOutputTests::controlsAtStart()
{
    Tab2 t;
    TestDevicePage *p = t.page;
    QVERIFY(p);
    // The slider can ask for levels 1 to 3. Level 0, the unforced output, is not on it and is
    // reached through "!T0", which the reset sends.
    QCOMPARE(p->Slider1->minimum(), 1);
    QCOMPARE(p->Slider1->maximum(), 3);
    QCOMPARE(p->Slider1->orientation(), Qt::Vertical);
    QCOMPARE(p->lblMinOP->text(), QStringLiteral("Minimum"));
    QCOMPARE(p->lblMidOP->text(), QStringLiteral("Mid"));
    QCOMPARE(p->lblMaxOP->text(), QStringLiteral("Maximum"));
    QCOMPARE(p->StopDACTest2->text(), QStringLiteral("Reset Outputs to normal conditions"));
    QVERIFY(!p->StopDACTest2->isEnabled());
    QCOMPARE(p->StopDACTest2->font().pointSize(), 12);
    QCOMPARE(p->fraOUTtest->title(), QStringLiteral("Electrical Output"));
    QCOMPARE(p->fraRL1test->title(), QStringLiteral("Relay 1 output"));
    QCOMPARE(p->fraRL2test->title(), QStringLiteral("Relay 2 output"));
    QCOMPARE(p->fraAZtest->title(), QStringLiteral("Auto Zero Valve"));
    for (QPushButton *b : {p->btnR1ON, p->btnR2ON, p->btnAzON})
        QCOMPARE(b->text(), QStringLiteral("ON"));
    for (QPushButton *b : {p->btnR1OFF, p->btnR2OFF, p->btnAzOFF}) {
        QCOMPARE(b->text(), QStringLiteral("OFF"));
        QVERIFY(b->font().bold());
        QVERIFY(!buttonColour(b));
    }
    QCOMPARE(p->cmdTestZero->text(), QStringLiteral("Test Zero"));
    QVERIFY(!p->cmdTestStop->isEnabled());
    QCOMPARE(p->ZeroTx2->toolTip(), QStringLiteral("Click this button to zero the device."));
    // The value labels' design text is cleared as the window loads.
    for (QLabel *l : p->valueLabels())
        QCOMPARE(l->text(), QString());
    QCOMPARE(p->btnMeasStart->text(), QStringLiteral("START"));
    QCOMPARE(p->btnMeasStop->text(), QStringLiteral("STOP"));
    QVERIFY(!p->btnMeasStop->isEnabled());
    QVERIFY(!t.timerRunning());
    QVERIFY(t.wire().isEmpty());
}

// The number after "!R" is a mask in which a cleared bit switches something ON: relay 1 takes away
// 2, relay 2 takes away 4 and the valve 8. So 255 is idle, 253 is relay 1 alone, and both relays
// give 255 - 2 - 4 = 249. The leading "!I" appears once, when the first gesture starts the test,
// and not again at later ticks.
void TestOutputTests::tickSends_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("outputs"); // the instrument afterwards

    // What the instrument reports with nothing forced; several rows must end here although lines
    // were sent on the way.
    const QString idle = QStringLiteral("level 0 relay1 off relay2 off valve off mask 255");
    // The first tick after a start sends the mask even though no relay was touched, so "!R255"
    // follows the level.
    QTest::newRow("first tick sends the idle mask")
        << "S2 |" << QStringList{"!I", "!T2", "!R255"}
        << "level 2 relay1 off relay2 off valve off mask 255";
    // Twenty ticks pass with the level unchanged, and a level already accepted is not sent again.
    QTest::newRow("Maximum: !T3 once however long it stays")
        << "MAX WAIT WAIT" << QStringList{"!I", "!T3", "!R255"}
        << "level 3 relay1 off relay2 off valve off mask 255";
    // The slider already stands at 1, so clicking Minimum moves nothing and no "!T1" goes out. The
    // click still starts the test, which is why "!I" and the idle mask are sent while the
    // instrument stays at level 0.
    QTest::newRow("a label click where the slider stands changes nothing")
        << "MIN WAIT" << QStringList{"!I", "!R255"} << idle;
    QTest::newRow("both relays ON before a tick: 249")
        << "R1ON R2ON |" << QStringList{"!I", "!R249"}
        << "level 0 relay1 on relay2 on valve off mask 249";
    // The first tick has sent 255. The ON and OFF that follow fall between two ticks and leave the
    // mask at 255, equal to what was last sent, so the ten ticks of WAIT stay silent.
    QTest::newRow("ON then OFF before a tick: nothing")
        << "R1OFF | R1ON R1OFF WAIT" << QStringList{"!I", "!R255"} << idle;
    QTest::newRow("valve ON, later OFF")
        << "AZON | WAIT AZOFF |" << QStringList{"!I", "!R247", "!R255"} << idle;
    QTest::newRow("level and relay in one tick: !T first")
        << "S3 R2ON |" << QStringList{"!I", "!T3", "!R251"}
        << "level 3 relay1 off relay2 on valve off mask 251";
    // A tick looks at the level as it stands then, so the passing value 2 is not seen and no "!T2"
    // is sent.
    QTest::newRow("slider moved twice before a tick: the last level only")
        << "S2 S3 |" << QStringList{"!I", "!T3", "!R255"}
        << "level 3 relay1 off relay2 off valve off mask 255";
}

void TestOutputTests::tickSends()
{
    QFETCH(QString, script);
    QFETCH(QStringList, wire);
    QFETCH(QString, outputs);
    Tab2 t;
    t.play(script);
    QCOMPARE(t.wire(), wire);
    QCOMPARE(t.f.rig.instrument.outputsText(), outputs);
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
    // The timer keeps running after everything has been sent, ready for the next change; the reset
    // is what stops it.
    QVERIFY(t.timerRunning());
}

void TestOutputTests::buttonColoursFollowTheMask()
{
    Tab2 t;
    TestDevicePage *p = t.page;
    // The click colours its button at once, without waiting for a tick.
    t.play(QStringLiteral("R1ON"));
    QCOMPARE(buttonColour(p->btnR1ON), LightGreen);
    QVERIFY(!buttonColour(p->btnR1OFF));
    t.play(QStringLiteral("| R2OFF R2ON"));
    // Before the tick each button shows the user's last click; the tick
    // shows the mask: relay 2's set (OFF) won over its clear.
    QCOMPARE(buttonColour(p->btnR2ON), LightGreen);
    // Between two ticks an OFF wins over an ON in either order: here OFF came first and ON second,
    // and in the tickSends rows ON came first, and both end with the bit set.
    t.play(QStringLiteral("|"));
    QVERIFY(!buttonColour(p->btnR2ON));
    QCOMPARE(buttonColour(p->btnR2OFF), LightRed);
    // Relay 1 was not touched again, so its bit is still clear and its ON button stays green. The
    // valve was not clicked at all, yet the tick colours its OFF button too, because the colours
    // are taken from the whole mask.
    QCOMPARE(buttonColour(p->btnR1ON), LightGreen);
    QCOMPARE(buttonColour(p->btnAzOFF), LightRed);
    QCOMPARE(captionColour(p->fraRL1test), DarkGreen);
    QCOMPARE(captionColour(p->fraAZtest), DarkGreen);
    // No level has been asked for yet, so this caption stays black while those of the relays and
    // the valve are already green.
    QCOMPARE(captionColour(p->fraOUTtest), Black);
    t.play(QStringLiteral("MID |"));
    QCOMPARE(textColour(p->lblMidOP), LevelGreen);
    QCOMPARE(textColour(p->lblMinOP), Black);
    QCOMPARE(captionColour(p->fraOUTtest), DarkGreen);
}

void TestOutputTests::failedCommand_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("wire");

    // A failing exchange puts its line on the wire five times before it is given up, so each
    // failure shows as five equal lines.
    const QStringList fiveT(5, QStringLiteral("!T3"));
    const QStringList fiveR(5, QStringLiteral("!R253"));
    // The tick that fails still sends what follows it; the next tick tries
    // the level again, but not the mask.
    QTest::newRow("failed !T retried on the next tick")
        << "S3 WAIT WAIT WAIT WAIT"
        << "!T3" << QStringList{"!I"} + fiveT + QStringList{"!R255", "!T3"};
    // The failed mask counts as sent: it is still 253 at the later ticks, which therefore find no
    // change. The idle mask does not appear first because relay 1 was switched before the first
    // tick.
    QTest::newRow("failed !R not retried") << "R1ON WAIT WAIT WAIT WAIT"
                                           << "!R253" << QStringList{"!I"} + fiveR;
    // R1OFF takes the mask from 253 to 255. That differs from the last value tried, so the next
    // tick sends it.
    QTest::newRow("failed !R: the next change goes out")
        << "R1ON WAIT WAIT WAIT WAIT R1OFF |"
        << "!R253" << QStringList{"!I"} + fiveR + QStringList{"!R255"};
}

void TestOutputTests::failedCommand()
{
    QFETCH(QString, script);
    QFETCH(QString, failing);
    QFETCH(QStringList, wire);
    Tab2 t;
    // Connected before the script plays, so that the count covers the first time the line is
    // heard.
    garbleFirst(t, failing);
    t.play(script);
    QCOMPARE(t.wire(), wire);
    // Five failed tries of one exchange give a single message, and the retried level succeeds
    // without another.
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kLost});
    QVERIFY(t.timerRunning());
}

// The reset identifies the instrument again and sends "!T0" whether or not a level was forced.
// "!R255" follows only if the mask is not idle: with S3 it is already 255 and is left out, while a
// valve click that no tick has sent yet is enough to bring it.
void TestOutputTests::reset_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("resetWire");

    QTest::newRow("level forced") << "S3 |" << QStringList{"!I", "!T0"};
    QTest::newRow("relay forced: released by the reset itself")
        << "R1ON |" << QStringList{"!I", "!T0", "!R255"};
    QTest::newRow("relay asked for, no tick yet") << "AZON" << QStringList{"!I", "!T0", "!R255"};
    QTest::newRow("level and relays") << "S2 R1ON R2ON |" << QStringList{"!I", "!T0", "!R255"};
}

void TestOutputTests::reset()
{
    QFETCH(QString, script);
    QFETCH(QStringList, resetWire);
    Tab2 t;
    TestDevicePage *p = t.page;
    t.play(script);
    // Keeps the lines of the script out of the comparison, so that resetWire holds the reset's own
    // lines and nothing else.
    t.clear();
    t.click(p->StopDACTest2);
    QCOMPARE(t.wire(), resetWire);
    QCOMPARE(t.f.rig.instrument.outputsText(),
             QStringLiteral("level 0 relay1 off relay2 off valve off mask 255"));
    QVERIFY(!t.timerRunning());
    QVERIFY(!p->StopDACTest2->isEnabled());
    for (QPushButton *b :
         {p->btnR1ON, p->btnR1OFF, p->btnR2ON, p->btnR2OFF, p->btnAzON, p->btnAzOFF})
        QVERIFY2(!buttonColour(b), qPrintable(b->objectName()));
    for (QGroupBox *g : {p->fraOUTtest, p->fraRL1test, p->fraRL2test, p->fraAZtest})
        QCOMPARE(captionColour(g), Black);
    for (QLabel *l : p->levelLabels())
        QCOMPARE(textColour(l), Black);
    QCOMPARE(t.tests.state().LastTestLevel, 0);
    QCOMPARE(t.tests.state().OutputMask, 255);
    // Nothing more until a test starts again; then its first tick sends the
    // idle mask as well.
    t.ticks(10);
    QCOMPARE(t.wire(), resetWire);
    t.clear();
    // Picks a level other than the present one, since an unchanged slider would start nothing: 1
    // gives 2, 2 gives 3 and 3 gives 1. It works from wherever the slider stands after the reset.
    const int level = p->Slider1->value() % 3 + 1;
    p->Slider1->setValue(level);
    t.ticks();
    QCOMPARE(t.wire(), (QStringList{"!I", QStringLiteral("!T%1").arg(level), "!R255"}));
}

void TestOutputTests::resetTimings()
{
    Tab2 t;
    t.play(QStringLiteral("R1ON |"));
    t.clear();
    const Clock::Micros t0 = t.now();
    t.click(t.page->StopDACTest2);
    const QList<SimInstrument::Received> r = t.f.rig.instrument.received();
    // The lines are "!I", "!T0" and "!R255". A line is stamped when its last character has
    // arrived; "!I" with its CR is three characters, which is where the three character times
    // after the pause come from.
    QCOMPARE(r.size(), 3);
    // The reset gives running loops 0.3 s before it talks to the instrument.
    QCOMPARE(r.at(0).at, t0 + Clock::ms(300) + 3 * t.f.rig.MSComm1.charTime());
    // The buttons of both tabs are back in their idle state.
    QVERIFY(t.page->cmdTestZero->isEnabled() && !t.page->cmdTestStop->isEnabled());
    QVERIFY(findControl<QPushButton>(t.f.form.get(), "btnStartReadings")->isEnabled());
    QVERIFY(!findControl<QPushButton>(t.f.form.get(), "btnStopReadings")->isEnabled());
}

// An issue without test functions gets no "!T" at all, but the masks are still sent and refused.
// The prompt appears once for each start or reset, not for each tick.
void TestOutputTests::withoutTestFunctions()
{
    Tab2 t(QStringLiteral("E741S01"));
    TestDevicePage *p = t.page;
    t.play(QStringLiteral("S3 |"));
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kNoTests});
    // The slider has no effect; the idle mask still goes out (and is refused).
    QCOMPARE(t.wire(), (QStringList{"!I", "!R255"}));
    t.play(QStringLiteral("R1ON | WAIT"));
    // The colour shows the mask that was asked for, not what the instrument did: the button is
    // green although the relay stays off.
    QCOMPARE(buttonColour(p->btnR1ON), LightGreen);
    QCOMPARE(t.wire(), (QStringList{"!I", "!R255", "!R253"}));
    QVERIFY(!t.f.rig.instrument.relay1On()); // refused
    // The prompts are emptied here as well, so the one found after the reset comes from the
    // reset's own identification.
    t.clear();
    t.click(p->StopDACTest2);
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kNoTests});
    // No "!T0" without the test functions, but "!R" was sent: released.
    QCOMPARE(t.wire(), (QStringList{"!I", "!R255"}));
    QVERIFY(!t.timerRunning());
}

// The four values have their own limits, and the bounds themselves pass: 2000 to 5000 for the
// first, -1000 to 1000 for the second, -100 to 100 for the third and fourth. The rows "one below"
// and "one above" step just outside each of them.
void TestOutputTests::adcVerdicts_data()
{
    QTest::addColumn<QList<int>>("bits");
    QTest::addColumn<QStringList>("verdicts");

    QTest::newRow("a working unit")
        << QList<int>{3456, -120, 45, -99} << QStringList{"PASS", "PASS", "PASS", "PASS"};
    QTest::newRow("raw 1001") << QList<int>{3456, 1001, 45, -99}
                              << QStringList{"PASS", "FAIL", "PASS", "PASS"};
    QTest::newRow("lower bounds") << QList<int>{2000, -1000, -100, -100}
                                  << QStringList{"PASS", "PASS", "PASS", "PASS"};
    QTest::newRow("upper bounds") << QList<int>{5000, 1000, 100, 100}
                                  << QStringList{"PASS", "PASS", "PASS", "PASS"};
    QTest::newRow("one below") << QList<int>{1999, -1001, -101, -101}
                               << QStringList{"FAIL", "FAIL", "FAIL", "FAIL"};
    QTest::newRow("one above") << QList<int>{5001, 1001, 101, 101}
                               << QStringList{"FAIL", "FAIL", "FAIL", "FAIL"};
}

void TestOutputTests::adcVerdicts()
{
    QFETCH(QList<int>, bits);
    QFETCH(QStringList, verdicts);
    Tab2 t;
    TestDevicePage *p = t.page;
    t.f.rig.instrument.setMeasurement({bits[0], bits[1], bits[2], bits[3]});
    // The labels are cleared when the test stops, so they are read at 1.5 s, while it still runs,
    // and compared after the click has returned. A QCOMPARE inside the lambda would only leave the
    // lambda, not the test.
    QStringList values, shownVerdicts;
    QList<QColor> colours;
    QColor frameColour;
    bool stopEnabled = false;
    const Clock::Micros t0 = t.now();
    t.f.at(t0 + Clock::ms(1500), [&] {
        for (QLabel *l : p->valueLabels())
            values << l->text();
        for (QLabel *l : p->verdictLabels()) {
            shownVerdicts << l->text();
            colours << textColour(l);
        }
        frameColour = captionColour(p->fraADCtest);
        stopEnabled = p->cmdTestStop->isEnabled() && !p->cmdTestZero->isEnabled();
    });
    // Arranged before the click on the next line, which does not return until this Stop ends the
    // measuring loop.
    t.clickAt(t0 + Clock::ms(2000), p->cmdTestStop);
    t.click(p->cmdTestZero);
    QStringList expected;
    // The shown text is three spaces, a sign place that is blank for positive values, and five
    // digits padded with zeros: 3456 becomes "    03456" and -120 becomes "   -00120".
    for (int b : bits)
        expected << QStringLiteral("   ") + (b < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
                        QString::number(std::abs(b)).rightJustified(5, QLatin1Char('0'));
    QCOMPARE(values, expected);
    QCOMPARE(shownVerdicts, verdicts);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(colours.at(i),
                 verdicts.at(i) == QLatin1String("PASS") ? QColor(0, 128, 0) : QColor(128, 0, 0));
    QCOMPARE(frameColour, DarkGreen);
    QVERIFY(stopEnabled);
    // Stopped: everything cleared, the caption black, the timer left running.
    for (QLabel *l : p->valueLabels())
        QCOMPARE(l->text(), QString());
    for (QLabel *l : p->verdictLabels())
        QCOMPARE(l->text(), QString());
    QCOMPARE(captionColour(p->fraADCtest), Black);
    QVERIFY(p->cmdTestZero->isEnabled() && !p->cmdTestStop->isEnabled());
    QVERIFY(t.timerRunning());
    // The reset, the check, then one "!M" a tick after the idle mask.
    const QStringList wire = t.wire();
    // The first two lines are the reset that opens the test, without "!R255" because the mask was
    // idle. The second "!I" belongs to the start of the timer, whose first tick sends the idle
    // mask before the first "!M".
    QCOMPARE(wire.mid(0, 5), (QStringList{"!I", "!T0", "!I", "!R255", "!M"}));
    QCOMPARE(wire.mid(5), QStringList(wire.size() - 5, QStringLiteral("!M")));
    QVERIFY(wire.size() > 10);
    // A request still set here would mean that the loop ended with a measurement waiting for a
    // tick.
    QVERIFY(!t.f.rig.utils.MeasureRequested);
}

// A reply is used only if it has exactly 35 characters with its CR. One character fewer or more
// leaves the label empty and raises no prompt.
void TestOutputTests::adcReplyLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("shown");
    QTest::newRow("35 in all (34 and CR)") << 34 << true;
    QTest::newRow("34 in all") << 33 << false;
    QTest::newRow("36 in all") << 35 << false;
}

void TestOutputTests::adcReplyLength()
{
    QFETCH(int, length);
    QFETCH(bool, shown);
    Tab2 t;
    ScriptedDevice device;
    // The full text has 38 characters, so left() really cuts in each row. At 34 it ends just after
    // the group 000000; the CR then makes 35.
    const QByteArray reply =
        QByteArray(" 03456  00120  00045 -00099 000000 000").left(length) + '\r';
    // "!I" is answered with an issue that has the test functions, so no prompt about them can
    // disturb the check. Lines other than "!I" and "!M" are simply acknowledged.
    device.answer = [&](const QByteArray &line) {
        if (line == "!I")
            return ScriptedDevice::Answer(echoThen(line, "E740A03\r"));
        if (line == "!M")
            return ScriptedDevice::Answer(echoThen(line, reply));
        return ScriptedDevice::Answer(echoThen(line, "OK\r"));
    };
    t.f.rig.MSComm1.setDevice(&device);
    QString value;
    t.f.at(t.now() + Clock::ms(1500), [&] { value = t.page->lblText1->text(); });
    t.clickAt(t.now() + Clock::ms(2000), t.page->cmdTestStop);
    t.click(t.page->cmdTestZero);
    QCOMPARE(value, shown ? QStringLiteral("    03456") : QString());
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
    // The scripted device is a local declared after t and is destroyed first, so the port is given
    // the rig's own instrument again before that happens.
    t.f.rig.MSComm1.setDevice(&t.f.rig.instrument);
}

void TestOutputTests::internalMeasurementInNormalMode()
{
    // Normal mode is needed here, since this is where the frame with START and STOP is shown. It
    // repeats the first two of the four measured values in labels of its own.
    Tab2 t(QStringLiteral("E740A03"), false);
    TestDevicePage *p = t.page;
    QVERIFY(p->fraInternalMeas->isVisible());
    t.f.rig.instrument.setMeasurement({3456, -120, 45, -99});
    QStringList copies;
    bool startOff = false;
    t.f.at(t.now() + Clock::ms(1500), [&] {
        copies << p->lblText1_2->text() << p->lblText2_2->text();
        startOff = !p->btnMeasStart->isEnabled() && p->btnMeasStop->isEnabled();
    });
    t.clickAt(t.now() + Clock::ms(2000), p->btnMeasStop);
    t.click(p->btnMeasStart);
    QCOMPARE(copies, (QStringList{"    03456", "   -00120"}));
    QVERIFY(startOff);
    QCOMPARE(p->lblText1_2->text(), QString());
    QCOMPARE(p->lblText2_2->text(), QString());
    QVERIFY(p->btnMeasStart->isEnabled() && !p->btnMeasStop->isEnabled());
}

// Without the test functions the ADC test still runs, because "!M" does not depend on them; only
// the "!T0" of its opening reset is left out.
void TestOutputTests::adcTestWithoutTestFunctions()
{
    Tab2 t(QStringLiteral("E741S01"));
    TestDevicePage *p = t.page;
    QString value;
    t.f.at(t.now() + Clock::ms(1500), [&] { value = p->lblText1->text(); });
    t.clickAt(t.now() + Clock::ms(2000), p->cmdTestStop);
    t.click(p->cmdTestZero);
    // Once from the reset, once from starting the timer; then it measures.
    QCOMPARE(t.f.rig.prompts.messageTexts(), (QStringList{kNoTests, kNoTests}));
    QCOMPARE(value, QStringLiteral("    03456"));
    QVERIFY(!t.wire().contains(QStringLiteral("!T0")));
}

void TestOutputTests::unpluggedDuringTheMeasurement()
{
    Tab2 t(QStringLiteral("E740A03"), false);
    TestDevicePage *p = t.page;
    // From here on the instrument answers nothing. No STOP is scheduled, so the click below can
    // return only because the program gives up on the lost instrument and clears both flags
    // itself.
    t.f.at(t.now() + Clock::ms(1500), [&] { t.f.rig.instrument.setSilent(true); });
    t.click(p->btnMeasStart); // ends with the lost instrument
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kLost});
    QVERIFY(!t.f.rig.utils.OperationRunning);
    QVERIFY(!t.f.rig.utils.MeasureRequested);
    QVERIFY(p->cmdTestZero->isEnabled() && !p->cmdTestStop->isEnabled());
    QCOMPARE(p->lblText1_2->text(), QString());
    // The measurement's own buttons are left as they were until STOP.
    QVERIFY(p->btnMeasStop->isEnabled());
    // The timer runs on with nothing to send: no more messages.
    t.ticks(50);
    QCOMPARE(t.f.rig.prompts.messageTexts(), QStringList{kLost});
}

void TestOutputTests::sliderStopsTheAdcTest()
{
    Tab2 t;
    TestDevicePage *p = t.page;
    t.f.at(t.now() + Clock::ms(1500), [&] { p->Slider1->setValue(3); });
    t.click(p->cmdTestZero); // returns once the slider has stopped the test
    QVERIFY(!t.f.rig.utils.OperationRunning);
    QVERIFY(!p->cmdTestStop->isEnabled());
    // The slider ends the ADC test and also asks for level 3; these ticks give the timer time to
    // send it, and the count below shows that it goes out once.
    t.ticks(5);
    QCOMPARE(t.f.rig.instrument.testLevel(), 3);
    QCOMPARE(t.wire().count(QStringLiteral("!T3")), 1);
}

void TestOutputTests::resetClickedDuringATickWaitsForItsExchange()
{
    Tab2 t;
    TestDevicePage *p = t.page;
    // A relay is switched during the ADC test, then the reset is clicked
    // while the tick waits for the reply of its "!M".
    t.f.at(t.now() + Clock::ms(1000), [&] { t.click(p->btnR1ON); });
    // Zero means that no "!M" has been picked yet; afterwards this holds the time of the chosen
    // one and keeps later ones from scheduling a second reset.
    Clock::Micros measureHeard = 0;
    QObject::connect(&t.f.rig.instrument, &SimInstrument::lineReceived, t.f.form.get(),
                     [&](const QString &line) {
                         // Takes the first "!M" heard once the virtual clock has reached 3 s, well
                         // after the relay click. The reset is then clicked 20 ms later, while the
                         // reply is still coming in.
                         if (line != QLatin1String("!M") || measureHeard ||
                             t.now() < Clock::ms(3000))
                             return;
                         measureHeard = t.now();
                         t.f.at(t.now() + Clock::ms(20), [&] { t.click(p->StopDACTest2); });
                     });
    t.click(p->cmdTestZero); // returns when the reset has stopped the test
    const QList<SimInstrument::Received> r = t.f.rig.instrument.received();
    // Finds the chosen "!M" in the record by its time stamp. The check after the loop makes sure
    // that three more lines follow, so that the indexes below are valid.
    qsizetype i = 0;
    while (i < r.size() && r.at(i).at != measureHeard)
        ++i;
    QVERIFY(i + 3 < r.size());
    // The reset's identification follows the whole "!M" reply (echo and 35
    // characters) and the reset's pause; nothing was sent twice.
    QCOMPARE(r.at(i + 1).line, QStringLiteral("!I"));
    QVERIFY(r.at(i + 1).at >= measureHeard + 38 * t.f.rig.MSComm1.charTime() + Clock::ms(300));
    QCOMPARE(r.at(i + 2).line, QStringLiteral("!T0"));
    QCOMPARE(r.at(i + 3).line, QStringLiteral("!R255"));
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
    // The relay was forced on during the test, so its release is the reset's doing and explains
    // the "!R255" as third line.
    QVERIFY(!t.f.rig.instrument.relay1On());
    QVERIFY(p->cmdTestZero->isEnabled() && !p->cmdTestStop->isEnabled());
    QVERIFY(!t.timerRunning());
}

void TestOutputTests::gestureDuringTheResetWaitsForIt_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("sentAfter"); // what the gesture puts on the wire
    QTest::addColumn<int>("atChar");        // after the reset's pause, in characters
    // Offsets count from the end of the reset's pause. "!I" with its CR fills the first three
    // characters, so 2 falls inside it. Its echo takes three more, so 6 is where the reply begins,
    // and an eight-character reply such as E740A03 with CR puts 14 at the start of "!T0". This row
    // looks for the idle mask 255, not for 251, the value of relay 2 alone.
    QTest::newRow("relay 2 ON during the reset's !I") << "R2ON"
                                                      << "!R255" << 2;
    QTest::newRow("Maximum during the reset's !I reply") << "MAX"
                                                         << "!T3" << 6;
    QTest::newRow("Zero Tx during the reset's !T0") << "ZERO"
                                                    << "!Z" << 14;
}

void TestOutputTests::gestureDuringTheResetWaitsForIt()
{
    QFETCH(QString, gesture);
    QFETCH(QString, sentAfter);
    QFETCH(int, atChar);
    Tab2 t;
    TestDevicePage *p = t.page;
    // Relay 1 is forced so that the reset has a mask to release and makes three exchanges, which
    // gives the gesture something to wait for.
    t.play(QStringLiteral("R1ON |"));
    t.clear();
    // A test gesture while the reset talks to the instrument: its own
    // identification waits until the reset's exchanges are over.
    t.f.at(t.now() + Clock::ms(300) + atChar * t.f.rig.MSComm1.charTime(), [&] {
        if (gesture == QLatin1String("ZERO"))
            t.click(p->ZeroTx2);
        else
            t.play(gesture);
    });
    t.click(p->StopDACTest2);
    t.ticks(20);
    const QStringList wire = t.wire();
    // The fourth line is the gesture's own identification. Had it not waited, "!I" would stand
    // between the reset's lines.
    QCOMPARE(wire.mid(0, 4), (QStringList{"!I", "!T0", "!R255", "!I"}));
    QVERIFY2(wire.mid(4).contains(sentAfter), qPrintable(wire.join(QLatin1Char(' '))));
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(t.timerRunning());
    QVERIFY(p->ZeroTx2->isEnabled() && p->Frame1_2->isEnabled() && t.f.tabs()->isEnabled());
}

void TestOutputTests::adcTestClickedDuringTheReset_data()
{
    QTest::addColumn<int>("atMs"); // after the reset's click
    // The pause lasts 300 ms, so 150 falls in its middle, before anything is sent, and 305 falls 5
    // ms into the exchange that follows it.
    QTest::newRow("in the reset's pause") << 150;
    QTest::newRow("during the reset's !I") << 305;
}

void TestOutputTests::adcTestClickedDuringTheReset()
{
    QFETCH(int, atMs);
    Tab2 t;
    TestDevicePage *p = t.page;
    t.play(QStringLiteral("R1ON |"));
    t.clear();
    t.f.rig.instrument.setMeasurement({3456, -120, 45, -99});
    const Clock::Micros t0 = t.now();
    QString value;
    // Counted from the reset's click: the ADC test is clicked at 150 or 305 ms, its value is read
    // at 2.5 s and it is stopped at 3 s. The first two leave time for both resets and several
    // measurements.
    t.f.at(t0 + Clock::ms(atMs), [&] { t.click(p->cmdTestZero); });
    t.f.at(t0 + Clock::ms(2500), [&] { value = p->lblText1->text(); });
    t.f.at(t0 + Clock::ms(3000), [&] { t.click(p->cmdTestStop); });
    // Whatever happened, nothing waits beyond this: a loop left waiting for
    // a measurement no tick serves is let go here.
    t.f.at(t0 + Clock::ms(4000), [&] {
        t.f.rig.utils.MeasureRequested = false;
        t.f.rig.utils.OperationRunning = false;
    });
    t.click(p->StopDACTest2);
    // Five seconds carry the clock past the last scheduled step at 4 s, even if the click above
    // returned early.
    t.ticks(50);
    // The test starts once the reset is done: its own reset, then "!M".
    QCOMPARE(value, QStringLiteral("    03456"));
    QCOMPARE(t.wire().mid(0, 3), (QStringList{"!I", "!T0", "!R255"}));
    QVERIFY(t.wire().contains(QStringLiteral("!M")));
    QVERIFY(!t.tests.resetBusy());
    QVERIFY(p->cmdTestZero->isEnabled() && !p->cmdTestStop->isEnabled());
    QVERIFY(t.f.rig.prompts.messageTexts().isEmpty());
}

void TestOutputTests::zeroFromTab2_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("with test functions") << "E740A03" << QStringList{};
    QTest::newRow("without test functions") << "E741S01" << QStringList{kNoTests};
}

void TestOutputTests::zeroFromTab2()
{
    QFETCH(QString, issue);
    QFETCH(QStringList, messages);
    Tab2 t(issue);
    TestDevicePage *p = t.page;
    // A running output test is disarmed by the zero.
    if (issue == QLatin1String("E740A03")) {
        // Moves the slider away from where it began, resets, and then forces level 3, so that the
        // zero meets a running output test.
        t.play(QStringLiteral("S2 |"));
        t.click(p->StopDACTest2);
        t.play(QStringLiteral("S3 |"));
        t.clear();
    }
    // These start at the values that fail the checks below, so a "!Z" that is not heard cannot
    // pass as a success.
    bool gatesOff = false;
    bool shownBeforeEnd = false;
    bool shownAfterEnd = true;
    QObject::connect(&t.f.rig.instrument, &SimInstrument::lineReceived, t.f.form.get(),
                     [&](const QString &line) {
                         if (line != QLatin1String("!Z"))
                             return;
                         // The line has just been received, and its echo takes three more
                         // character times. The zeroing window has to be visible 299 ms after the
                         // echo and gone at 301 ms, which pins its time at 300 ms from the echo's
                         // end.
                         const Clock::Micros echoEnd = t.now() + 3 * t.f.rig.MSComm1.charTime();
                         gatesOff = !t.f.tabs()->isEnabled() && !p->Frame1_2->isEnabled();
                         t.f.at(echoEnd + Clock::ms(299), [&] {
                             shownBeforeEnd = t.f.form->findChild<dlgZeroing *>()->isVisible();
                         });
                         t.f.at(echoEnd + Clock::ms(301), [&] {
                             shownAfterEnd = t.f.form->findChild<dlgZeroing *>()->isVisible();
                         });
                     });
    t.click(p->ZeroTx2);
    // The click returns before the zero is finished: the button stays off until the ticks below
    // have carried it out.
    QVERIFY(!p->ZeroTx2->isEnabled());
    t.ticks(10);
    QVERIFY(t.wire().contains(QStringLiteral("!Z")));
    QCOMPARE(t.wire().count(QStringLiteral("!Z")), 1);
    QVERIFY(!t.wire().contains(QStringLiteral("!T3")) || issue == QLatin1String("E740A03"));
    QCOMPARE(t.f.rig.instrument.zeroCount(), 1);
    QCOMPARE(t.f.rig.prompts.messageTexts(), messages);
    QVERIFY(gatesOff);
    QVERIFY(shownBeforeEnd);
    QVERIFY(!shownAfterEnd);
    QVERIFY(p->ZeroTx2->isEnabled() && t.f.tabs()->isEnabled() && p->Frame1_2->isEnabled());
    // The request must be used up, or a later tick would zero the device again.
    QVERIFY(!t.tests.testZeroRequested());
    QVERIFY(!t.tests.state().OutputTestActive);
    // Disarmed: the level stays where it is until the slider moves again.
    const int before = t.wire().size();
    t.ticks(10);
    QCOMPARE(t.wire().size(), before);
}

// Closing sends no "!I". Unlike the reset, it sends "!R255" even if only a level was forced.
// Nothing goes out if no test was started or a reset has already released the outputs. Without the
// test functions "!T0" is left out, but a mask was sent, so the idle one is sent too.
void TestOutputTests::releasedBeforeThePortCloses_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("atClose");

    QTest::newRow("relay 1 forced ON") << "E740A03"
                                       << "R1ON |" << QStringList{"!T0", "!R255"};
    QTest::newRow("output level forced") << "E740A03"
                                         << "MAX |" << QStringList{"!T0", "!R255"};
    QTest::newRow("nothing forced") << "E740A03"
                                    << "" << QStringList{};
    QTest::newRow("after a reset") << "E740A03"
                                   << "R1ON | RESET" << QStringList{};
    QTest::newRow("without test functions") << "E741S01"
                                            << "R2ON |" << QStringList{"!R255"};
}

void TestOutputTests::releasedBeforeThePortCloses()
{
    QFETCH(QString, issue);
    QFETCH(QString, script);
    QFETCH(QStringList, atClose);
    Tab2 t(issue);
    t.play(script);
    t.clear();
    // One entry for each line heard: whether the port was open at that moment. Comparing the whole
    // list shows both that the port was open each time and that no line is missing.
    QList<bool> portOpen;
    QObject::connect(&t.f.rig.instrument, &SimInstrument::lineReceived, t.f.form.get(),
                     [&](const QString &) { portOpen << t.f.rig.MSComm1.isOpen(); });
    QVERIFY(t.f.window().close());
    QCOMPARE(t.wire(), atClose);
    QCOMPARE(portOpen, QList<bool>(atClose.size(), true));
    QVERIFY(!t.f.rig.MSComm1.isOpen());
    QVERIFY(!t.f.rig.instrument.relay1On() && !t.f.rig.instrument.relay2On());
    QCOMPARE(t.f.rig.instrument.testLevel(), 0);
}

void TestOutputTests::releasedOnTheOldPortWhenThePortChanges()
{
    Tab2 t;
    // Port 2 has to be on offer before it can be chosen below.
    t.f.rig.MSComm1.setAvailablePorts({1, 2});
    t.play(QStringLiteral("R1ON MID |"));
    QVERIFY(t.f.rig.instrument.relay1On());
    t.clear();
    // Notes the port in use as each line arrives. Both releasing lines must be heard on port 1,
    // before the switch, because after it the program no longer talks to the instrument whose
    // relay it has forced.
    QList<int> heardOn;
    QObject::connect(&t.f.rig.instrument, &SimInstrument::lineReceived, t.f.form.get(),
                     [&](const QString &) { heardOn << t.f.rig.MSComm1.portNumber(); });
    QVERIFY(t.f.choosePort1(QStringLiteral("2")));
    QCOMPARE(t.wire(), (QStringList{"!T0", "!R255"}));
    QCOMPARE(heardOn, (QList<int>{1, 1}));
    QCOMPARE(t.f.rig.MSComm1.portNumber(), 2);
    QVERIFY(!t.f.rig.instrument.relay1On());
    QVERIFY(!t.timerRunning());
}

void TestOutputTests::adcTestClickedWhileClosing()
{
    Tab2 t;
    TestDevicePage *p = t.page;
    t.play(QStringLiteral("MAX |"));
    t.clear();
    const Clock::Micros t0 = t.now();
    // "Test Zero" clicked while the closing window releases the output: the
    // port is about to close, so the click does nothing.
    t.f.at(t0 + Clock::ms(5), [&] { t.click(p->cmdTestZero); });
    // A loop left waiting for a measurement no tick serves is let go here.
    bool stuck = false;
    t.f.at(t0 + Clock::ms(3000), [&] {
        stuck = t.f.rig.utils.MeasureRequested;
        t.f.rig.utils.MeasureRequested = false;
        t.f.rig.utils.OperationRunning = false;
    });
    QVERIFY(t.f.window().close());
    // If close() returns before 3 s, the step above has not run and stuck is still false. The
    // check on the clock below completes the proof: the window closed by itself and did not need
    // to be let go.
    QVERIFY(!stuck);
    QVERIFY(t.now() < t0 + Clock::ms(3000));
    // Just the two releasing lines: the click added neither an identification nor an "!M".
    QCOMPARE(t.wire(), (QStringList{"!T0", "!R255"}));
    QVERIFY(!t.f.rig.MSComm1.isOpen());
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestOutputTests)
#include "tst_outputtests.moc"
