// Editing the relay settings on the real first tab: the level boxes against
// rising and falling ranges with their eight messages, the re-validation
// that range edits set off, the level spinners and their orientation rule,
// the delays with their clamp, the delay spinners, key presses and the
// display alarm lists, in a point and in a comma locale.
#include "tab0fixture.h"

#include "settings/settingsrules.h"

namespace {

using Params = QList<QPair<int, int>>;

// Unit 0 (Pa) without decimals, full scale 500 Pa.
const Params kBase{{40, 0x0100}, {41, 0}, {32, 500}, {3, 0}, {2, 0}};

// The locale base comes first, so the locale is set before the window is built and restored after
// the window is gone; swapping the bases would build the window under the wrong decimal character.
struct Prepared : LocaleScope, Tab0
{
    // Leaves the fixture with the instrument's values set and read once, ready for a single edit.
    // The default issue is one with relays and delays; tests that need other equipment pass their
    // own.
    Prepared(const QString &locale, const Params &params,
             const QString &issue = QStringLiteral("E740A03"))
        : LocaleScope(locale), Tab0(issue)
    {
        // The base values go in first so that a case can override them: kScaled, for instance,
        // replaces parameter 2 = 0 with 1.
        for (const auto &[n, v] : kBase)
            sim().setParam(n, v);
        for (const auto &[n, v] : params)
            sim().setParam(n, v);
        // The read must follow all the setParam calls, because the boxes and the model are filled
        // from what the instrument holds at that moment. Tests that expect an empty wire after an
        // edit also rely on this first read leaving no traffic in the record.
        readFirst();
    }
    // Maps 0 to 3 onto the boxes in the order of parameters 11 to 14, so box i belongs to
    // parameter 11 + i. The index isn't checked; a value outside 0 to 3 would read past the array.
    TextBox *level(int i) const
    {
        return std::array<TextBox *, 4>{ui.Relay1Set, ui.Relay1Reset, ui.Relay2Set,
                                        ui.Relay2Reset}[static_cast<size_t>(i)];
    }
    // Keeps the same order as level(), so that one index picks the box, its counts, its messages
    // and its mark. A change of order here has to be made in all of them.
    float levelCounts(int i) const
    {
        const SettingsModel &m = model();
        return std::array<float, 4>{m.Relay1SetCounts, m.Relay1ResetCounts, m.Relay2SetCounts,
                                    m.Relay2ResetCounts}[static_cast<size_t>(i)];
    }
};

// Adds one row per locale and lets the callback append the rest. The locale goes in first, so a
// data function must declare its "locale" column first and the callback must stream the remaining
// values in column order.
void addLocaleRows(const char *name, const std::function<void(QTestData &)> &row)
{
    for (const char *locale : {"C", "de_DE"}) {
        // The reference to the new row is handed to the callback, which keeps filling the same row
        // after the locale.
        QTestData &data = QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale);
        row(data);
    }
}

// Takes the text from the table the settings code itself offers; entry 0 of a box is "too high"
// and entry 1 "too low". As this can't reveal a wrong wording, messageTexts() checks the texts
// literally.
QString high(int box)
{
    return SettingsRules::relayMessages()[static_cast<size_t>(box)][0];
}
QString low(int box)
{
    return SettingsRules::relayMessages()[static_cast<size_t>(box)][1];
}

// Parameter 4 is the low end and 5 the high end of the pressure range. With unit 0 at no decimals,
// 100 counts read as 100.
const Params kRising{{4, 0}, {5, 100}};
// The same span with the ends exchanged, so the end called high holds the smaller number, 0.
const Params kFalling{{4, 100}, {5, 0}};
// Display mode 1, "NNN.N", display range 0.0 .. 100.0.
const Params kScaled{{2, 1}, {6, 1}, {7, 0}, {8, 1000}, {4, 0}, {5, 100}};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the table of its namesake. Fixtures are local to the test functions, so no edit carries
// over from one row to the next.
class TestEditRelays : public QObject
{
    Q_OBJECT
private slots:
    void levelLeave_data();
    void levelLeave();
    void messageTexts();
    void onBelowOffIsAccepted();
    void rangeChangeRevalidatesTheLevels();
    void withoutRelaysRangeChangesLeaveThemAlone();
    void levelSpinners_data();
    void levelSpinners();
    void levelKeysMarkAndEnterLeaves();
    void delayLeave_data();
    void delayLeave();
    void delaySpinners_data();
    void delaySpinners();
    void delayKeysMark();
    void displayAlarmLists();
};

// Rows give the typed text, the expected messages, and then what the box and the model hold after
// leaving. Numbers are written with a point and localised by the test. The replacement for a value
// out of range is the end it passed, whichever of the two parameters holds that end.
void TestEditRelays::levelLeave_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("counts");
    // 150 lies above the range 0 to 100, so the box is pulled back to 100 and the model follows.
    addLocaleRows("rising, 150 is too high", [](QTestData &d) {
        d << kRising << 0 << "150" << QStringList{high(0)} << "100" << 100.0f;
    });
    addLocaleRows("rising, -5 is too low", [](QTestData &d) {
        d << kRising << 1 << "-5" << QStringList{low(1)} << "0" << 0.0f;
    });
    addLocaleRows("rising, 50 is kept", [](QTestData &d) {
        d << kRising << 2 << "50" << QStringList{} << "50" << 50.0f;
    });
    // Text that isn't a number has no side to fall on. In a rising range it counts as too high and
    // gives 100, the value of parameter 5.
    addLocaleRows("rising, no number is too high", [](QTestData &d) {
        d << kRising << 3 << "abc" << QStringList{high(3)} << "100" << 100.0f;
    });
    // With the ends exchanged the comparison still goes by size: -5 is below 0, the smaller end,
    // which here is parameter 5.
    addLocaleRows("falling, -5 is too low: the high end", [](QTestData &d) {
        d << kFalling << 0 << "-5" << QStringList{low(0)} << "0" << 0.0f;
    });
    // 150 passes the larger end, 100, which in this range is parameter 4.
    addLocaleRows("falling, 150 is too high: the low end", [](QTestData &d) {
        d << kFalling << 1 << "150" << QStringList{high(1)} << "100" << 100.0f;
    });
    // An empty box counts as no number. The message is the opposite of the rising case, but the
    // value again comes from parameter 5, which is now 0.
    addLocaleRows("falling, no number is too low", [](QTestData &d) {
        d << kFalling << 2 << "" << QStringList{low(2)} << "0" << 0.0f;
    });
    addLocaleRows("falling, 30 is kept", [](QTestData &d) {
        d << kFalling << 3 << "30" << QStringList{} << "30" << 30.0f;
    });
    // One display decimal means ten counts to the unit, so 50.5 becomes 505 counts.
    addLocaleRows("display range, tenths", [](QTestData &d) {
        d << kScaled << 0 << "50.5" << QStringList{} << "50.5" << 505.0f;
    });
    // 100.05 is beyond 100.0 by less than one count and is still refused: the typed value is
    // compared before it is rounded to counts. The bound is shown without its decimal, as "100",
    // and stored as 1000.
    addLocaleRows("display range, just above", [](QTestData &d) {
        d << kScaled << 2 << "100.05" << QStringList{high(2)} << "100" << 1000.0f;
    });
    // 0.25 times 10 is 2.5 counts, which rounds to the even 2. The text stays as typed, so box and
    // model may differ by a fraction of a count.
    addLocaleRows("display range, half a count rounds to even", [](QTestData &d) {
        d << kScaled << 1 << "0.25" << QStringList{} << "0.25" << 2.0f;
    });
    // The upper end is 3 counts, shown as 0.3, a number that binary floating point can't hold
    // exactly. Typing the bound itself must still pass without a message.
    addLocaleRows("a bound itself is inside", [](QTestData &d) {
        d << Params{{2, 1}, {6, 1}, {7, 0}, {8, 3}, {4, 0}, {5, 100}} << 0 << "0.3" << QStringList{}
          << "0.3" << 3.0f;
    });
}

// Runs one edit from typing to leaving and compares messages, text and counts, since the three can
// differ, as with a fraction of a count.
void TestEditRelays::levelLeave()
{
    QFETCH(QString, locale);
    QFETCH(Params, params);
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, shown);
    QFETCH(float, counts);
    Prepared t(locale, params);
    t.enter(t.level(box), localised(typed));
    QCOMPARE(t.messages(), messages);
    QCOMPARE(t.level(box)->text(), localised(shown));
    QCOMPARE(t.levelCounts(box), counts);
    // Box 0 is parameter 11 and box 3 is parameter 14. The mark is expected for refused values
    // too, because the replacement also has to be written.
    QVERIFY(t.model().marked(11 + box));
    QVERIFY(t.ui.UpToTxr->isEnabled());
    // Leaving a box changes the window and the model; nothing goes to the instrument until a write
    // is asked for.
    QVERIFY(t.wire().isEmpty());
}

// The leave tests compare against high() and low(), which read the same table as the code under
// test, so a wrong or exchanged text would go unnoticed there. These literals pin both the wording
// and the box order.
void TestEditRelays::messageTexts()
{
    QCOMPARE(high(0), QStringLiteral("Relay 1 Set value too high!"));
    QCOMPARE(low(0), QStringLiteral("Relay 1 Set value too low!"));
    QCOMPARE(high(1), QStringLiteral("Relay 1 Reset value too high!"));
    QCOMPARE(low(1), QStringLiteral("Relay 1 Reset value too low!"));
    QCOMPARE(high(2), QStringLiteral("Relay 2 Set value too high!"));
    QCOMPARE(low(2), QStringLiteral("Relay 2 Set value too low!"));
    QCOMPARE(high(3), QStringLiteral("Relay 2 Reset value too high!"));
    QCOMPARE(low(3), QStringLiteral("Relay 2 Reset value too low!"));
}

// Set at 20 and Reset at 80 are each inside 0 to 100. The levels are checked against the range but
// not against each other, so this order is accepted without a message.
void TestEditRelays::onBelowOffIsAccepted()
{
    Prepared t(QStringLiteral("C"), kRising);
    t.enter(t.ui.Relay1Set, QStringLiteral("20"));
    t.enter(t.ui.Relay1Reset, QStringLiteral("80"));
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(t.model().Relay1SetCounts, 20.0f);
    QCOMPARE(t.model().Relay1ResetCounts, 80.0f);
    // The typed levels were marked by their keys, uncounted; leaving a level
    // unchanged marks it and counts it.
    QCOMPARE(t.pending(), 0);
    // Entering and leaving Relay 2 Set without typing adds mark 13 to the 11 and 12 set by the
    // keys, and makes the single count checked below.
    t.ui.Relay2Set->setFocus(Qt::TabFocusReason);
    t.leave();
    QCOMPARE(t.marks(), (QList<int>{11, 12, 13}));
    QCOMPARE(t.pending(), 1);
}

// Choosing another display mode changes the range that the levels are held against, so all four
// are checked again at once. The starting levels cover both ends and one value that fits either
// range.
void TestEditRelays::rangeChangeRevalidatesTheLevels()
{
    // Engineering units -500..500 Pa; the display range -19.99..19.99.
    Prepared t(QStringLiteral("de_DE"), {{4, -500},
                                         {5, 500},
                                         {6, 2},
                                         {7, -1999},
                                         {8, 1999},
                                         {11, 505},
                                         {12, -505},
                                         {13, 10},
                                         {14, 505}});
    // The read shows 505 as it stands, although the pressure range ends at 500; the correction
    // comes with the range change.
    QCOMPARE(t.ui.Relay1Set->text(), QStringLiteral("505"));
    // The level numbers are not converted; they are checked against the
    // display range.
    Tab0::choose(t.ui.DisplayCombo, 1);
    QCOMPARE(t.messages(), (QStringList{high(0), low(1), high(3)}));
    QCOMPARE(t.ui.Relay1Set->text(), QStringLiteral("19,99"));
    QCOMPARE(t.ui.Relay1Reset->text(), QStringLiteral("-19,99"));
    // The text stays "10", but its counts change: with no decimals it was 10, with two it is 1000.
    // This is why the write below sends 1000 for parameter 13.
    QCOMPARE(t.ui.Relay2Set->text(), QStringLiteral("10"));
    // Parameter 13 is marked although its text didn't change, since its counts did. The mode and
    // the four levels make the five pending writes.
    QCOMPARE(t.marks(), (QList<int>{2, 11, 12, 13, 14}));
    QCOMPARE(t.pending(), 5);
    t.write();
    // Only the start of the traffic is compared. Parameter 19 leads without having been marked,
    // because its row is due whenever auto-zero is fitted.
    QCOMPARE(t.wire().mid(0, 6), (QStringList{"!SE 19 60", "!SE 02 1", "!SE 11 1999",
                                              "!SE 12 -1999", "!SE 13 1000", "!SE 14 1999"}));
    QCOMPARE(t.sim().param(13), 1000);
}

// 999 lies outside 0 to 100 and would be refused on an instrument with relays. This issue has
// none, so neither the new range end nor the new unit may touch the level or mark 11 to 14.
void TestEditRelays::withoutRelaysRangeChangesLeaveThemAlone()
{
    Prepared t(QStringLiteral("C"), {{4, 0}, {5, 100}, {11, 999}}, QStringLiteral("E741S01"));
    t.enter(t.ui.dphi, QStringLiteral("50"));
    Tab0::choose(t.ui.UnitsCombo, 2);
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(t.ui.Relay1Set->text(), QStringLiteral("999"));
    QCOMPARE(t.marks(), (QList<int>{3, 4, 5}));
}

// The direction is +1 or -1 and the step is one count, so its size on screen follows the decimals
// in force.
void TestEditRelays::levelSpinners_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("shown"); // empty: nothing happens
    // The level already sits on the limit of 100, so the click is dropped without a message,
    // unlike a typed value beyond it.
    addLocaleRows("at the upper limit, up", [](QTestData &d) {
        d << Params{{4, 0}, {5, 100}, {11, 100}} << +1 << "";
    });
    addLocaleRows("at the upper limit, down", [](QTestData &d) {
        d << Params{{4, 0}, {5, 100}, {11, 100}} << -1 << "99";
    });
    // In mode 0 the limits are sorted by size: for 100 to 0 the lower one is 0, and a level of 0
    // can't go down.
    addLocaleRows("falling pressure range, mode 0: lower is the smaller end", [](QTestData &d) {
        d << Params{{4, 100}, {5, 0}, {11, 0}} << -1 << "";
    });
    // From the same 0, up is free and gives 1, although the range itself falls.
    addLocaleRows("falling pressure range, mode 0, up", [](QTestData &d) {
        d << Params{{4, 100}, {5, 0}, {11, 0}} << +1 << "1";
    });
    // The level is appended to the scaled set: 505 counts show as 50.5, and one step gives 506, or
    // 50.6.
    addLocaleRows("scaled, one tenth", [](QTestData &d) {
        d << (kScaled + Params{{11, 505}}) << +1 << "50.6";
    });
    // The display range runs the other way from the pressure range: the
    // lower limit is above the upper one and a level inside cannot move.
    addLocaleRows("scaled, against the pressure range, up", [](QTestData &d) {
        d << Params{{2, 1}, {6, 1}, {7, 0}, {8, 1000}, {4, 100}, {5, 0}, {11, 500}} << +1 << "";
    });
    // Going down fails as well: the level of 50.0 is already below a lower limit of 100.0.
    addLocaleRows("scaled, against the pressure range, down", [](QTestData &d) {
        d << Params{{2, 1}, {6, 1}, {7, 0}, {8, 1000}, {4, 100}, {5, 0}, {11, 500}} << -1 << "";
    });
}

// UpDown9 belongs to Relay 1 Set, so the mark to expect is 11.
void TestEditRelays::levelSpinners()
{
    QFETCH(QString, locale);
    QFETCH(Params, params);
    QFETCH(int, direction);
    QFETCH(QString, shown);
    Prepared t(locale, params);
    // Kept from the window rather than from the row, because the text of an unmoved level depends
    // on the decimals and the locale.
    const QString before = t.ui.Relay1Set->text();
    direction > 0 ? Tab0::up(t.ui.UpDown9) : Tab0::down(t.ui.UpDown9);
    QCOMPARE(t.messages(), QStringList());
    // A refused step must leave no trace at all: a mark or an enabled write button would cause a
    // needless write.
    if (shown.isEmpty()) {
        QCOMPARE(t.ui.Relay1Set->text(), before);
        QCOMPARE(t.marks(), QList<int>());
        QVERIFY(!t.ui.UpToTxr->isEnabled());
    } else {
        QCOMPARE(t.ui.Relay1Set->text(), localised(shown));
        QCOMPARE(t.marks(), QList<int>{11});
        // A spinner step marks and counts in one go, while a key in a level box only marks.
        QCOMPARE(t.pending(), 1);
        QVERIFY(t.ui.UpToTxr->isEnabled());
    }
}

// Follows one edit through both stages: the first key marks the parameter, and Enter then moves
// the focus, which sets off the check of the finished text.
void TestEditRelays::levelKeysMarkAndEnterLeaves()
{
    Prepared t(QStringLiteral("C"), kRising);
    t.typeInto(t.ui.Relay2Reset, QStringLiteral("1"));
    QCOMPARE(t.marks(), QList<int>{14});
    QCOMPARE(t.pending(), 0); // a key marks without counting
    QVERIFY(t.ui.UpToTxr->isEnabled());
    // Added to the "1" already there this makes 150, above the upper end of 100, so leaving has
    // something to correct.
    QTest::keyClicks(t.ui.Relay2Reset, QStringLiteral("50"));
    QTest::keyClick(t.ui.Relay2Reset, Qt::Key_Return);
    // Enter went on to "Write to Tx", which ran the leave-validation.
    QVERIFY(t.ui.UpToTxr->hasFocus());
    QCOMPARE(t.messages(), QStringList{high(3)});
    QCOMPARE(t.ui.Relay2Reset->text(), QStringLiteral("100"));
    QCOMPARE(t.model().Relay2ResetCounts, 100.0f);
    // The level was already marked by its keys, so leaving it adds no count, even though the value
    // was corrected.
    QCOMPARE(t.pending(), 0);
}

// The starting delays are 12 s for relay 1 and 250 s for relay 2; the rows for unreadable text
// expect these back. Valid delays run from 0 to 250.
void TestEditRelays::delayLeave_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("relay");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("seconds");
    addLocaleRows("400 is 250", [](QTestData &d) {
        d << 1 << "400"
          << "250" << 250.0f;
    });
    addLocaleRows("-5 is 0", [](QTestData &d) {
        d << 2 << "-5"
          << "0" << 0.0f;
    });
    // Unlike a level, which jumps to a range end, a delay that can't be read returns to the value
    // in the model.
    addLocaleRows("no number brings back the delay", [](QTestData &d) {
        d << 1 << "soon"
          << "12" << 12.0f;
    });
    addLocaleRows("empty brings back the delay", [](QTestData &d) {
        d << 2 << ""
          << "250" << 250.0f;
    });
    // The model takes 13 whole seconds while the box keeps 12.6, so it is the model that decides
    // what is written.
    addLocaleRows("a fraction rounds to whole seconds", [](QTestData &d) {
        d << 1 << "12.6"
          << "12.6" << 13.0f;
    });
    // 12.5 lies midway and goes to the even 12, not to 13.
    addLocaleRows("half a second rounds to even", [](QTestData &d) {
        d << 2 << "12.5"
          << "12.5" << 12.0f;
    });
}

// Goes one step further than levelLeave() and writes, to show that the rounded seconds reach the
// wire.
void TestEditRelays::delayLeave()
{
    QFETCH(QString, locale);
    QFETCH(int, relay);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(float, seconds);
    Prepared t(locale, {{15, 12}, {16, 250}});
    TextBox *box = relay == 1 ? t.ui.Relay1Delay : t.ui.Relay2Delay;
    t.enter(box, localised(typed));
    QCOMPARE(t.messages(), QStringList()); // delays are clamped without a message
    QCOMPARE(box->text(), localised(shown));
    QCOMPARE(relay == 1 ? t.model().Relay1DelaySecs : t.model().Relay2DelaySecs, seconds);
    QVERIFY(t.model().marked(relay == 1 ? 15 : 16));
    QVERIFY(t.ui.UpToTxr->isEnabled());
    t.write();
    // The model's float is whole by now, so 13.0 must be sent as "13". Both parameter numbers have
    // two digits and need no padding here.
    QVERIFY(t.wire().contains(
        QStringLiteral("!SE %1 %2").arg(relay == 1 ? 15 : 16).arg(static_cast<int>(seconds))));
}

// The numbering runs against the relays: UpDown14 steps relay 1 and UpDown13 relay 2. Both delays
// are listed in every row to show that the other one stays put.
void TestEditRelays::delaySpinners_data()
{
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("relay1");
    QTest::addColumn<QString>("relay2");
    QTest::addColumn<int>("mark");
    // Relay 1 starts at 12 s, relay 2 at 250 s.
    QTest::newRow("UpDown14 steps relay 1 up") << "UpDown14" << +1 << "13"
                                               << "250" << 15;
    QTest::newRow("UpDown14 steps relay 1 down") << "UpDown14" << -1 << "11"
                                                 << "250" << 15;
    // At its limit a delay spinner still marks and counts, although the text can't move; a level
    // spinner at its limit does nothing.
    QTest::newRow("UpDown13 at 250, up: marked only") << "UpDown13" << +1 << "12"
                                                      << "250" << 16;
    QTest::newRow("UpDown13 steps relay 2 down") << "UpDown13" << -1 << "12"
                                                 << "249" << 16;
}

void TestEditRelays::delaySpinners()
{
    QFETCH(QString, spinner);
    QFETCH(int, direction);
    QFETCH(QString, relay1);
    QFETCH(QString, relay2);
    QFETCH(int, mark);
    Prepared t(QStringLiteral("C"), {{15, 12}, {16, 250}});
    // The spinner is found by its object name. The temporary byte array lives until the end of
    // this statement, long enough for the lookup.
    UpDown *spin = t.get<UpDown>(spinner.toLatin1().constData());
    direction > 0 ? Tab0::up(spin) : Tab0::down(spin);
    QCOMPARE(t.ui.Relay1Delay->text(), relay1);
    QCOMPARE(t.ui.Relay2Delay->text(), relay2);
    QCOMPARE(t.marks(), QList<int>{mark});
    QCOMPARE(t.pending(), 1);
    QVERIFY(t.ui.UpToTxr->isEnabled());
}

// Mixes keys, a spinner and Enter on both delays to check that a parameter already marked isn't
// counted twice.
void TestEditRelays::delayKeysMark()
{
    Prepared t(QStringLiteral("C"), {{15, 0}, {16, 7}});
    // A key in a delay box marks and counts once; the spinner click that
    // follows leaves the box (clamped to 250) and steps the other delay.
    t.typeInto(t.ui.Relay2Delay, QStringLiteral("999"));
    QCOMPARE(t.marks(), QList<int>{16});
    QCOMPARE(t.pending(), 1);
    // Relay 1 can't go below 0, yet the click marks 15 and makes the second count. Clamping 999 to
    // 250 on the way out adds none.
    Tab0::down(t.ui.UpDown14); // relay 1 at 0, down
    QCOMPARE(t.ui.Relay1Delay->text(), QStringLiteral("0"));
    QCOMPARE(t.ui.Relay2Delay->text(), QStringLiteral("250"));
    QCOMPARE(t.model().Relay2DelaySecs, 250.0f);
    QCOMPARE(t.marks(), (QList<int>{15, 16}));
    QCOMPARE(t.pending(), 2);
    // Enter moves on to "Write to Tx" and leaves the box.
    t.typeInto(t.ui.Relay1Delay, QStringLiteral("30"));
    QTest::keyClick(t.ui.Relay1Delay, Qt::Key_Enter);
    QVERIFY(t.ui.UpToTxr->hasFocus());
    QCOMPARE(t.model().Relay1DelaySecs, 30.0f);
    // Parameter 15 was already marked by the spinner click, so typing 30 and leaving keep the
    // count at 2.
    QCOMPARE(t.pending(), 2);
}

// Uses an issue that has the display alarms. Parameter 22 is 0, which leaves auto-zero fitted, so
// the write starts with parameter 19.
void TestEditRelays::displayAlarmLists()
{
    Prepared t(QStringLiteral("C"), {{19, 60}, {22, 0}, {20, 0}, {21, 1}},
               QStringLiteral("E740A07"));
    QVERIFY(t.ui.Relay1Cond->isEnabled());
    // No same-entry check: every click counts.
    Tab0::choose(t.ui.Relay1Cond, 1);
    Tab0::choose(t.ui.Relay1Cond, 1);
    QCOMPARE(t.marks(), QList<int>{20});
    QCOMPARE(t.pending(), 2);
    Tab0::choose(t.ui.Relay2Cond, 2);
    t.write();
    // The alarms are written as list indexes: entry 1 for relay 1 and entry 2 for relay 2, after
    // the auto-zero interval of 60.
    QCOMPARE(t.wire().mid(0, 3), (QStringList{"!SE 19 60", "!SE 20 1", "!SE 21 2"}));
    QCOMPARE(t.ui.Relay1Cond->currentText(), QStringLiteral("1"));
    QCOMPARE(t.ui.Relay2Cond->currentText(), QStringLiteral("2"));
}

// The tests need real widgets and focus, so this main function creates a full application object.
QTEST_MAIN(TestEditRelays)
#include "tst_editrelays.moc"
