// Editing the functional settings and the PIN on the real first tab: the
// filter box and spinner, the fault level and auto-zero lists, "Change Pin"
// with its window; and any text typed into every box of the tab, which
// must never end the program nor send anything but sound numbers.
#include "tab0fixture.h"

#include "settings/pinadjust.h"
#include "settings/settingsrules.h"

#include <QRegularExpression>

namespace {

using Params = QList<QPair<int, int>>;

// These values fix the numbers the tests below expect. Parameter 1 holds the filter in tenths, so
// 25 shows as 2.5, and parameter 0 is the PIN 1234. Parameter 32 is the full scale that bounds
// parameters 4 and 5 to -500..500 in anyTextInEveryBox.
const Params kBase{{40, 0x0100}, {41, 0},  {32, 500}, {3, 0},   {2, 0},
                   {4, -100},    {5, 250}, {1, 25},   {0, 1234}};

// LocaleScope stands first among the bases, so it is constructed before Tab0 and destroyed after
// it. Swapping the two would build the tab before the requested locale is set up.
struct Prepared : LocaleScope, Tab0
{
    Prepared(const QString &locale, const Params &params = {}) : LocaleScope(locale), Tab0()
    {
        for (const auto &[n, v] : kBase)
            sim().setParam(n, v);
        // The test's own values come after kBase and win where a number occurs in both: {1, 600}
        // replaces the 25 from kBase, while the other parameters keep their base values.
        for (const auto &[n, v] : params)
            sim().setParam(n, v);
        // Reading comes last, as the tab is to show the parameters just set; filterLeave relies on
        // this when it compares the box with 2.5 before touching it.
        readFirst();
    }

    // Clicks "Change Pin"; gesture() runs on the open PIN window.
    void changePin(const std::function<void(PinAdjust &)> &gesture)
    {
        // The callback is queued before the click because the tests look at the results as soon as
        // changePin returns, and by then the gesture must have run. The gesture itself has to
        // close the window, by OK, Cancel or close().
        f.at(f.rig.clock.now() + Clock::ms(100), [this, gesture] {
            PinAdjust *pin = tab.pinWindow();
            // Without a window there is no object to pass to gesture by reference, so the program
            // ends here with a clear message.
            if (!pin)
                qFatal("the PIN window is not open");
            // Both states are taken before gesture runs, since gesture closes the window and the
            // main form is enabled again afterwards.
            mainEnabledWhileOpen = f.form->isEnabled();
            pinShown = pin->isVisible();
            gesture(*pin);
        });
        QTest::mouseClick(ui.PinChange, Qt::LeftButton);
    }
    // Both flags start with the opposite of what pinWindow expects, so its checks fail if the
    // queued callback did not run.
    bool mainEnabledWhileOpen = true;
    bool pinShown = false;
};

// Each call adds two rows, for example "C, 60 is accepted" and "de_DE, 60 is accepted". The locale
// is streamed first, so a data function must declare the "locale" column first, and row must
// stream the remaining values in column order.
void addLocaleRows(const char *name, const std::function<void(QTestData &)> &row)
{
    for (const char *locale : {"C", "de_DE"}) {
        QTestData &data = QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale);
        row(data);
    }
}

} // namespace

// Each test builds its own Prepared, so marks, pending counts and simulated parameters do not
// carry over from one test or data row to the next.
class TestEditFunctions : public QObject
{
    Q_OBJECT
private slots:
    void filterLeave_data();
    void filterLeave();
    void filterSpinner_data();
    void filterSpinner();
    void filterFocusEnablesWrite();
    void faultLevel();
    void autoZeroInterval();
    void pinWindow();
    void pinCancelled();
    void pinUnchanged();
    void pinSetToZero();
    void pinWindowClosedByItsFrame();
    void anyTextInEveryBox_data();
    void anyTextInEveryBox();
};

void TestEditFunctions::filterLeave_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // QTest checks the streamed type against the column type, so the rows need float literals such
    // as 600.0f; a plain 600.0 is a double and does not fit.
    QTest::addColumn<float>("tenths");
    const QString refused = SettingsRules::FilterRange;
    addLocaleRows("60 is accepted", [](QTestData &d) { d << "60" << true << 600.0f; });
    addLocaleRows("0 is accepted", [](QTestData &d) { d << "0" << true << 0.0f; });
    // 60.1 would be 601 tenths, one above the limit of 600. A refused entry leaves the model at
    // the 25 tenths read from kBase, which is why the refused rows all expect 25.0f.
    addLocaleRows("60.1 is refused", [](QTestData &d) { d << "60.1" << false << 25.0f; });
    addLocaleRows("-0.1 is refused", [](QTestData &d) { d << "-0.1" << false << 25.0f; });
    addLocaleRows("2.55 is 25.5 tenths, not rounded",
                  [](QTestData &d) { d << "2.55" << true << 25.5f; });
    addLocaleRows("no number is refused", [](QTestData &d) { d << "fast" << false << 25.0f; });
    addLocaleRows("empty is refused", [](QTestData &d) { d << "" << false << 25.0f; });
}

void TestEditFunctions::filterLeave()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(float, tenths);
    Prepared t(locale);
    QCOMPARE(t.ui.Filter->text(), localised(QStringLiteral("2.5")));
    t.enter(t.ui.Filter, localised(typed));
    QCOMPARE(t.model().FilterTenths, tenths);
    if (accepted) {
        // An accepted text stays as typed and is not reformatted: 60 remains 60, and 2.55 is not
        // cut to one decimal.
        QCOMPARE(t.messages(), QStringList());
        QCOMPARE(t.ui.Filter->text(), localised(typed));
        QCOMPARE(t.marks(), QList<int>{1});
        QCOMPARE(t.pending(), 1);
        // Every accepted leave counts.
        t.ui.Filter->setFocus(Qt::TabFocusReason);
        t.leave();
        // Nothing was typed this time, yet the count goes from 1 to 2. The range boxes behave
        // differently: leavingAnArmedBoxMarksIt in tst_editranges.cpp expects a second leave to
        // add nothing.
        QCOMPARE(t.pending(), 2);
    } else {
        // A refusal gives one message, puts the old value back in the box and leaves nothing to be
        // written, neither a mark nor a pending count.
        QCOMPARE(t.messages(), QStringList{SettingsRules::FilterRange});
        QCOMPARE(t.ui.Filter->text(), localised(QStringLiteral("2.5")));
        QCOMPARE(t.marks(), QList<int>());
        QCOMPARE(t.pending(), 0);
    }
}

void TestEditFunctions::filterSpinner_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed"); // empty: the filter as read
    QTest::addColumn<int>("filter");    // parameter 01
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("shown"); // empty: nothing happens
    addLocaleRows("at 60.0, up", [](QTestData &d) { d << "" << 600 << +1 << ""; });
    addLocaleRows("at 0.0, down", [](QTestData &d) { d << "" << 0 << -1 << ""; });
    addLocaleRows("at 60.0, down", [](QTestData &d) { d << "" << 600 << -1 << "59.9"; });
    // A step is one tenth and keeps the fraction: 2.55 is 25.5 tenths, and one step up gives 26.5,
    // shown as 2.65.
    addLocaleRows("2.55 up", [](QTestData &d) { d << "2.55" << 25 << +1 << "2.65"; });
    addLocaleRows("2.55 down", [](QTestData &d) { d << "2.55" << 25 << -1 << "2.45"; });
    // A fraction of a tenth near a limit stops at the limit.
    addLocaleRows("0.05 down stops at 0", [](QTestData &d) { d << "0.05" << 25 << -1 << "0"; });
    // 59.95 is 599.5 tenths; a full step would give 600.5, so the value ends at 600 and shows as
    // 60. This differs from the row at 60.0, where the step does nothing and sets no mark.
    addLocaleRows("59.95 up stops at 60", [](QTestData &d) { d << "59.95" << 25 << +1 << "60"; });
}

void TestEditFunctions::filterSpinner()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(int, direction);
    QFETCH(QString, shown);
    Prepared t(locale, {{1, filter}});
    // Parameter 1 is passed as an integer number of tenths and cannot hold 25.5, so a fractional
    // start value has to be typed into the box.
    if (!typed.isEmpty())
        t.enter(t.ui.Filter, localised(typed));
    // An accepted entry has itself set mark 1 and raised the count. Both are cleared so that the
    // checks below see the effect of the step alone.
    t.model().clearAllMarks();
    t.model().PendingWrites = 0;
    const QString before = t.ui.Filter->text();
    direction > 0 ? Tab0::up(t.ui.UpDown5) : Tab0::down(t.ui.UpDown5);
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(t.pending(), 0); // a step never counts
    if (shown.isEmpty()) {
        QCOMPARE(t.ui.Filter->text(), before);
        QCOMPARE(t.marks(), QList<int>());
    } else {
        QCOMPARE(t.ui.Filter->text(), localised(shown));
        QCOMPARE(t.marks(), QList<int>{1});
        QVERIFY(t.model().FilterTenths >= 0 && t.model().FilterTenths <= 600);
    }
}

void TestEditFunctions::filterFocusEnablesWrite()
{
    Prepared t(QStringLiteral("C"));
    t.ui.Filter->setFocus(Qt::TabFocusReason);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    t.leave();
    // Focusing the filter box has already enabled the button. It is switched off again so that the
    // next check shows what focusing the spinner does by itself.
    t.ui.UpToTxr->setEnabled(false);
    t.ui.UpDown5->setFocus(Qt::TabFocusReason);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    // Not armed (as after blanking): leaving checks nothing.
    t.model().FilterArmed = false;
    t.enter(t.ui.Filter, QStringLiteral("999"));
    QCOMPARE(t.messages(), QStringList());
}

void TestEditFunctions::faultLevel()
{
    Prepared t(QStringLiteral("C"), {{9, 1}});
    // Entry 1 is the level just read from parameter 9, so choosing it again is no change and must
    // neither mark anything nor enable the write button.
    Tab0::choose(t.ui.FailCombo, 1);
    QCOMPARE(t.marks(), QList<int>());
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    Tab0::choose(t.ui.FailCombo, QStringLiteral("Low"));
    QCOMPARE(t.marks(), QList<int>{9});
    QCOMPARE(t.pending(), 1);
    QCOMPARE(int(t.model().FaultLevel), 0);
}

void TestEditFunctions::autoZeroInterval()
{
    Prepared t(QStringLiteral("C"), {{19, 60}});
    Tab0::choose(t.ui.cboAZero, 90);
    QCOMPARE(t.marks(), QList<int>()); // the interval has no mark
    // The count is what shows the edit here. The write sends parameter 19 first even without a
    // mark; pinSetToZero sees the same with an untouched interval.
    QCOMPARE(t.pending(), 1);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    t.write();
    // The list index is itself the value sent, 90 for entry 90. Only the first two commands are
    // compared because the read that follows a write is also on the wire.
    QCOMPARE(t.wire().mid(0, 2), (QStringList{"!SE 19 90", "!SU"}));
    QCOMPARE(t.ui.cboAZero->currentIndex(), 90);
    // After a write the next change still reaches the instrument.
    t.clearRecords();
    Tab0::choose(t.ui.cboAZero, 0);
    t.write();
    // With the records cleared, entry 0 is the first command of the second write. value(0) gives
    // an empty string for an empty list, so a write that sent nothing fails the comparison instead
    // of indexing out of range.
    QCOMPARE(t.wire().value(0), QStringLiteral("!SE 19 0"));
    QCOMPARE(t.sim().param(19), 0);
}

void TestEditFunctions::pinWindow()
{
    Prepared t(QStringLiteral("C"));
    // The window is gone once changePin returns, so the gesture copies what it shows into these
    // locals for the comparisons further down.
    QStringList digits;
    QString title, note;
    QList<int> limits;
    QWidget *opened = nullptr;
    bool announced = false;
    // The connection must exist before changePin, because the signal comes while the window opens,
    // and the gesture already compares the pointer it delivered.
    connect(&t.tab, &SettingsTab::closingWindowOpened, &t.tab, [&](QWidget *w) { opened = w; });
    t.changePin([&](PinAdjust &pin) {
        // The main window was told, to close it when it closes.
        announced = opened == &pin;
        title = pin.windowTitle();
        for (int i = 0; i < 4; ++i) {
            digits << pin.PinDigit(i)->text();
            limits << pin.UpDown1(i)->minimum() << pin.UpDown1(i)->maximum();
        }
        note = findControl<QLabel>(&pin, "lblPinNote")->text();
        QCOMPARE(pin.OKButton()->text(), QStringLiteral("OK"));
        QCOMPARE(pin.CancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(pin.objectName(), QStringLiteral("PinAdjust"));
        // A digit stops at 9.
        for (int k = 0; k < 8; ++k)
            Tab0::up(pin.UpDown1(3));
        // This digit starts at 4, so five of the eight clicks reach 9 and the other three must
        // change nothing, neither wrapping to 0 nor carrying into the next digit. The PIN becomes
        // 1239.
        QCOMPARE(pin.PinDigit(3)->text(), QStringLiteral("9"));
        QTest::mouseClick(pin.OKButton(), Qt::LeftButton);
    });
    QVERIFY(announced);
    QCOMPARE(title, QStringLiteral("Pin Adjustment"));
    QCOMPARE(digits, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(limits, (QList<int>{0, 9, 0, 9, 0, 9, 0, 9}));
    QCOMPARE(note, QStringLiteral("All zero's will disable the pin function"));
    QVERIFY(!t.mainEnabledWhileOpen);
    QVERIFY(t.pinShown);
    QVERIFY(t.f.form->isEnabled());
    QVERIFY(!t.tab.pinWindow());
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("1239"));
    QCOMPARE(int(t.model().PinNumber), 1239);
    QCOMPARE(t.marks(), QList<int>{0});
}

void TestEditFunctions::pinCancelled()
{
    Prepared t(QStringLiteral("C"));
    t.changePin([](PinAdjust &pin) {
        Tab0::up(pin.UpDown1(0));
        Tab0::down(pin.UpDown1(2));
        // From 1234, the first digit goes up to 2 and the third down to 2, giving 2224. This check
        // proves there was an edit for Cancel to discard.
        QCOMPARE(pin.digits(), QStringLiteral("2224"));
        QTest::mouseClick(pin.CancelButton(), Qt::LeftButton);
    });
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("1234"));
    QCOMPARE(t.marks(), QList<int>());
    QCOMPARE(t.pending(), 0);
    QVERIFY(t.f.form->isEnabled());
}

void TestEditFunctions::pinUnchanged()
{
    Prepared t(QStringLiteral("C"));
    t.changePin([](PinAdjust &pin) {
        // The second digit goes from 2 to 3 and back. OK then returns the PIN already held, so the
        // comparison is by value, and having used the spinners does not count as an edit.
        Tab0::up(pin.UpDown1(1));
        Tab0::down(pin.UpDown1(1));
        QTest::mouseClick(pin.OKButton(), Qt::LeftButton);
    });
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("1234"));
    QCOMPARE(t.marks(), QList<int>());
    QVERIFY(!t.ui.UpToTxr->isEnabled());
}

void TestEditFunctions::pinSetToZero()
{
    Prepared t(QStringLiteral("C"));
    t.changePin([](PinAdjust &pin) {
        // Nine steps bring any digit down to 0. The digits 1 to 4 arrive after at most four, and
        // the remaining clicks must leave them at 0.
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 9; ++k)
                Tab0::down(pin.UpDown1(i));
        QTest::mouseClick(pin.OKButton(), Qt::LeftButton);
    });
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("0000"));
    QCOMPARE(int(t.model().PinNumber), 0);
    QCOMPARE(t.marks(), QList<int>{0});
    QCOMPARE(t.pending(), 1);
    t.write();
    // The box pads the PIN to four digits, but the command carries the plain number 0. In "!SE 00
    // 0" the two digits after SE are the parameter number.
    QCOMPARE(t.wire().mid(0, 3), (QStringList{"!SE 19 60", "!SE 00 0", "!SU"}));
    QCOMPARE(t.sim().param(0), 0);
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("0000"));
}

void TestEditFunctions::pinWindowClosedByItsFrame()
{
    Prepared t(QStringLiteral("C"));
    t.changePin([](PinAdjust &pin) {
        Tab0::up(pin.UpDown1(0));
        // close() stands for the window frame's own button and must act like Cancel: the first
        // digit, raised to 2, is dropped and the main form is enabled again.
        pin.close();
    });
    QVERIFY(t.f.form->isEnabled());
    QCOMPARE(t.ui.PinValue->text(), QStringLiteral("1234"));
    QCOMPARE(t.marks(), QList<int>());
}

void TestEditFunctions::anyTextInEveryBox_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Each text is paired with both locales and is typed as it stands, not passed through
    // localised(), since a dot or comma may mean something different in each. The non-ASCII texts
    // are given as UTF-8 bytes, hence fromUtf8, while the locale names are plain Latin-1.
    for (const char *locale : {"C", "de_DE"})
        for (const char *text : {"",
                                 " ",
                                 "abc",
                                 "-",
                                 "+",
                                 ".",
                                 ",",
                                 "1,2,3",
                                 "1.2.3",
                                 "--5",
                                 "5-",
                                 "5 5",
                                 "\t7",
                                 "1e3",
                                 "1e999",
                                 "-1e999",
                                 "inf",
                                 "-inf",
                                 "nan",
                                 "0x10",
                                 "%",
                                 "99999999999999999999999",
                                 "-99999999999999999999999",
                                 "0.000000000000000000000000000000000000000001",
                                 "\xc2\xbd",
                                 "\xd9\xa3",
                                 "\xef\xbc\x99",
                                 "12345678901234567890.5"})
            QTest::addRow("%s, \"%s\"", locale, text)
                << QString::fromLatin1(locale) << QString::fromUtf8(text);
}

void TestEditFunctions::anyTextInEveryBox()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // Display mode 1 so that every box is usable.
    Prepared t(locale, {{2, 1}, {6, 1}, {7, -1000}, {8, 1000}, {15, 10}, {16, 20}});
    // All boxes are filled in the same tab without a reset, so each entry is validated against
    // whatever the earlier ones have left behind.
    for (TextBox *box :
         {t.ui.dplo, t.ui.dphi, t.ui.dslo, t.ui.dshi, t.ui.Relay1Set, t.ui.Relay1Reset,
          t.ui.Relay2Set, t.ui.Relay2Reset, t.ui.Relay1Delay, t.ui.Relay2Delay, t.ui.Filter}) {
        QVERIFY(box->isEnabled());
        t.enter(box, text);
    }
    // Which box complains, and how, depends on the text and the locale. The test therefore accepts
    // any of the known messages and fails only on an unknown one.
    const QSet<QString> known{SettingsRules::TooHigh,
                              SettingsRules::TooLow,
                              SettingsRules::FilterRange,
                              SettingsRules::relayMessages()[0][0],
                              SettingsRules::relayMessages()[0][1],
                              SettingsRules::relayMessages()[1][0],
                              SettingsRules::relayMessages()[1][1],
                              SettingsRules::relayMessages()[2][0],
                              SettingsRules::relayMessages()[2][1],
                              SettingsRules::relayMessages()[3][0],
                              SettingsRules::relayMessages()[3][1]};
    for (const QString &m : t.messages())
        QVERIFY2(known.contains(m), qPrintable(m));

    // The messages from typing have been checked above; clearing them leaves only what the write
    // itself reports.
    t.clearRecords();
    t.write();
    // A fraction the instrument does not take is told as refused, nothing else.
    for (const QString &m : t.messages())
        QVERIFY2(m.startsWith(QLatin1String("The instrument refused: ")), qPrintable(m));
    QVERIFY(t.messages().size() <= 1);
    // Only sound numbers went out.
    static const QRegularExpression sound(QStringLiteral("^!SE \\d\\d -?\\d+([.,]\\d+)?$"));
    for (const QString &line : t.wire())
        if (line.startsWith(QLatin1String("!SE")))
            QVERIFY2(sound.match(line).hasMatch(), qPrintable(line));
    // And within their limits (the instrument now holds them).
    const SimInstrument &sim = t.sim();
    // The bound of 500 is the full scale from parameter 32 in kBase; changing it there means
    // changing it here.
    for (int p : {4, 5})
        QVERIFY2(std::abs(sim.param(p)) <= 500, qPrintable(QString::number(sim.param(p))));
    for (int p : {7, 8})
        QVERIFY(std::abs(sim.param(p)) <= 19999);
    // Taking the minimum and maximum avoids assuming that parameter 7 is the lower end. The four
    // relay levels must lie between the two ends, whichever way round they are.
    const int lo = std::min(sim.param(7), sim.param(8));
    const int hi = std::max(sim.param(7), sim.param(8));
    for (int p : {11, 12, 13, 14})
        QVERIFY2(sim.param(p) >= lo && sim.param(p) <= hi,
                 qPrintable(QStringLiteral("%1: %2").arg(p).arg(sim.param(p))));
    for (int p : {15, 16})
        QVERIFY(sim.param(p) >= 0 && sim.param(p) <= 250);
    // The limit is in tenths again: 600 stands for 60.0, the highest entry that filterLeave
    // accepts.
    QVERIFY(sim.param(1) >= 0 && sim.param(1) <= 600);
    QVERIFY(t.ui.dplo->isEnabled()); // the read after the write went through
}

QTEST_MAIN(TestEditFunctions)
#include "tst_editfunctions.moc"
