// Editing the display, units and ranges on the real first tab: the unit
// change in proportion to full scale, the decimal point, the four range
// boxes with their limits and spinners, the display mode with the refused
// square root, the custom units, and what each edit marks and counts, in a
// point and in a comma locale; then a write that sends exactly the marks.
#include "tab0fixture.h"

#include "settings/settingsrules.h"

namespace {

using Params = QList<QPair<int, int>>;

// An instrument whose units 0 (Pa) and 2 (mb) make the example of the
// unit change: full scale 500 Pa (no decimals) and 5.0 mb (one decimal).
// The relay levels are 0, inside every range here, so the re-validation
// that each range edit runs shows no message (it marks the four levels).
const Params kExample{{40, 0x0100}, {41, 0}, {32, 500}, {34, 50}, {3, 0},
                      {2, 0},       {11, 0}, {12, 0},   {13, 0},  {14, 0}};

// The locale fills the first column and row adds the rest, so the order of addColumn calls in the
// data functions and the order streamed in the lambdas must stay the same. A lambda runs twice,
// once per locale.
void addLocaleRows(const char *name, const std::function<void(QTestData &)> &row)
{
    for (const char *locale : {"C", "de_DE"}) {
        QTestData &data = QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale);
        row(data);
    }
}

struct Prepared : LocaleScope, Tab0
{
    Prepared(const QString &locale, const Params &params,
             const QString &issue = QStringLiteral("E740A03"))
        : LocaleScope(locale), Tab0(issue)
    {
        for (const auto &[n, v] : kExample)
            sim().setParam(n, v);
        // These values override kExample. {3, 2} starts the tab in mb instead of Pa, and {33, 0}
        // gives unit 1 a full scale of zero, as the full scale of a unit is parameter 32 plus its
        // index.
        for (const auto &[n, v] : params)
            sim().setParam(n, v);
        readFirst();
    }
};

// An edit of the range, unit, decimal point or display mode also marks these four relay levels.
// Expected marks are therefore the edit's own numbers followed by this list, and the "+ 4" in the
// pending counts stands for them.
const QList<int> kRelayMarks{11, 12, 13, 14};

} // namespace

class TestEditRanges : public QObject
{
    Q_OBJECT
private slots:
    void unitChange_data();
    void unitChange();
    void unitChangeIsWrittenAsMarked();
    void sameUnitChangesNothing();
    void decimalPoint_data();
    void decimalPoint();
    void rangeBoxLeave_data();
    void rangeBoxLeave();
    void leavingAnArmedBoxMarksIt();
    void unarmedBoxIsNotValidated();
    void gotFocusAndEnter();
    void rangeSpinners_data();
    void rangeSpinners();
    void squareRootRefused();
    void squareRootAvailable();
    void customUnits();
};

void TestEditRanges::unitChange_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("lo");
    QTest::addColumn<QString>("hi");
    QTest::addColumn<QString>("range");
    // The full scale of the new unit in counts, without its decimal point: 5.0 mb is 50.
    QTest::addColumn<int>("limit");
    // The value keeps its share of full scale: 250 of 500 is one half, half of 50 counts is 25,
    // and with one decimal that reads 2.5. In the same way -500 becomes -50 counts, shown as -5.
    addLocaleRows("250 Pa is 2.5 mb", [](QTestData &d) {
        d << Params{{4, -500}, {5, 250}} << 2 << "-5"
          << "2.5"
          << "5  mb" << 50;
    });
    // 600 of 500 would become 60 counts, so it is held at the new full scale of 50 and shows as 5.
    addLocaleRows("beyond full scale is clamped", [](QTestData &d) {
        d << Params{{4, 0}, {5, 600}} << 2 << "0"
          << "5"
          << "5  mb" << 50;
    });
    addLocaleRows("clamped with its sign", [](QTestData &d) {
        d << Params{{4, -700}, {5, 500}} << 2 << "-5"
          << "5"
          << "5  mb" << 50;
    });
    // The same proportion in the other direction: 25 of 50 counts is one half, which is 250 of 500
    // Pa.
    addLocaleRows("mb back to Pa", [](QTestData &d) {
        d << Params{{3, 2}, {4, -25}, {5, 25}} << 0 << "-250"
          << "250"
          << "500  Pa" << 500;
    });
    // The two values together settle the rounding rule: rounding half away from zero would show
    // -2.3 on the left, and cutting off would show 2.7 on the right.
    addLocaleRows("rounded half to even", [](QTestData &d) {
        // 0.45 and 0.55 of full scale: 22.5 and 27.5 counts of mb.
        d << Params{{4, -225}, {5, 275}} << 2 << "-2.2"
          << "2.8"
          << "5  mb" << 50;
    });
    // The proportion would need a division by zero here. Both ends must become 0, so that no
    // infinity or NaN gets into the boxes.
    addLocaleRows("from a unit of zero full scale gives 0", [](QTestData &d) {
        d << Params{{3, 1}, {33, 0}, {4, -500}, {5, 250}} << 0 << "0"
          << "0"
          << "500  Pa" << 500;
    });
}

void TestEditRanges::unitChange()
{
    QFETCH(QString, locale);
    QFETCH(Params, params);
    QFETCH(int, unit);
    QFETCH(QString, lo);
    QFETCH(QString, hi);
    QFETCH(QString, range);
    QFETCH(int, limit);
    Prepared t(locale, params);
    // The label's font is altered by the square root message, as squareRootRefused shows; a unit
    // change must replace the text and leave the font alone.
    const QFont fontBefore = t.ui.RangeText->font();
    Tab0::choose(t.ui.UnitsCombo, unit);
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(int(t.model().UnitsIndex), unit);
    QCOMPARE(t.ui.dplo->text(), localised(lo));
    QCOMPARE(t.ui.dphi->text(), localised(hi));
    QCOMPARE(t.ui.RangeText->text(), localised(range));
    QCOMPARE(t.ui.RangeText->font(), fontBefore);
    // The spinners work in counts, so their limits follow the new unit: -50 and 50 for mb, not -5
    // and 5.
    QCOMPARE(t.ui.UpDown1->minimum(), -limit);
    QCOMPARE(t.ui.UpDown2->maximum(), limit);
    // Both range ends are rescaled along with the unit, so parameters 3, 4 and 5 are all marked;
    // with the relay levels that makes seven pending writes.
    QCOMPARE(t.marks(), (QList<int>{3, 4, 5} + kRelayMarks));
    QCOMPARE(t.pending(), 3 + 4);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    QVERIFY(t.wire().isEmpty()); // editing sends nothing
}

void TestEditRanges::unitChangeIsWrittenAsMarked()
{
    Prepared t(QStringLiteral("de_DE"), {{4, -500}, {5, 250}});
    Tab0::choose(t.ui.UnitsCombo, 2);
    t.write();
    // The interval, parameter 19, goes first without being marked, then the marked parameters in
    // rising order, then "!SU". Values travel as whole counts, so the comma of the de_DE locale
    // does not reach the wire: 2,5 mb is sent as 25.
    QStringList expected{"!SE 19 60", "!SE 03 2", "!SE 04 -50", "!SE 05 25", "!SE 11 0",
                         "!SE 12 0",  "!SE 13 0", "!SE 14 0",   "!SU"};
    // A write is followed by a complete read of the instrument, so those commands belong to the
    // expected traffic too.
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    QCOMPARE(t.sim().param(3), 2);
    QCOMPARE(t.ui.dphi->text(), QStringLiteral("2,5"));
}

void TestEditRanges::sameUnitChangesNothing()
{
    Prepared t(QStringLiteral("C"), {});
    // Unit 0 is the one already read from kExample. Choosing it again must not rescale, mark or
    // enable anything.
    Tab0::choose(t.ui.UnitsCombo, 0);
    QCOMPARE(t.marks(), QList<int>());
    QCOMPARE(t.pending(), 0);
    QVERIFY(!t.ui.UpToTxr->isEnabled());
}

void TestEditRanges::decimalPoint_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("lo");
    QTest::addColumn<QString>("hi");
    // The list index is the number of decimals. 1000 counts read 10 with two decimals, 0.1 with
    // four and 100 with one; trailing zeros are not shown.
    addLocaleRows("NNNN to NN.NN", [](QTestData &d) {
        d << 0 << 2 << "-10"
          << "10";
    });
    addLocaleRows("NN.NN to .NNNN", [](QTestData &d) {
        d << 2 << 4 << "-0.1"
          << "0.1";
    });
    addLocaleRows("N.NNN to NNN.N", [](QTestData &d) {
        d << 3 << 1 << "-100"
          << "100";
    });
}

void TestEditRanges::decimalPoint()
{
    QFETCH(QString, locale);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, lo);
    QFETCH(QString, hi);
    // Display mode 1 is needed because the decimal point list is disabled in mode 0, as
    // squareRootRefused checks.
    Prepared t(locale, {{2, 1}, {6, from}, {7, -1000}, {8, 1000}});
    Tab0::choose(t.ui.DecCombo, to);
    QCOMPARE(t.ui.dslo->text(), localised(lo));
    QCOMPARE(t.ui.dshi->text(), localised(hi));
    // The counts do not change.
    QCOMPARE(t.model().DispLoCounts, -1000.0f);
    QCOMPARE(t.model().DispHiCounts, 1000.0f);
    QCOMPARE(int(t.model().DisplayDecimals), to);
    // Only the decimal point and the relay levels are marked. Parameters 7 and 8 are left out
    // because their counts stay at -1000 and 1000; just their display moves.
    QCOMPARE(t.marks(), (QList<int>{6} + kRelayMarks));
    QCOMPARE(t.pending(), 1 + 4);
    QVERIFY(t.ui.UpToTxr->isEnabled());
}

void TestEditRanges::rangeBoxLeave_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("counts");
    // The row lambdas capture these strings by reference. That holds because addLocaleRows calls
    // each lambda before it returns, while the strings still exist.
    const QString high = SettingsRules::TooHigh;
    const QString low = SettingsRules::TooLow;
    // Full scale 500 Pa; the display range -1000..1000 with "NNNN".
    addLocaleRows("600 in dphi is the maximum", [&](QTestData &d) {
        d << "dphi"
          << "600" << QStringList{high} << "500" << 500.0f;
    });
    addLocaleRows("-600 in dplo is the minimum", [&](QTestData &d) {
        d << "dplo"
          << "-600" << QStringList{low} << "-500" << -500.0f;
    });
    addLocaleRows("the maximum itself", [&](QTestData &d) {
        d << "dphi"
          << "500" << QStringList{} << "500" << 500.0f;
    });
    // The model takes the whole count 250, while the box keeps the text 250.5 as typed. Text and
    // counts may therefore differ after an accepted entry.
    addLocaleRows("a fraction rounds half to even", [&](QTestData &d) {
        d << "dphi"
          << "250.5" << QStringList{} << "250.5" << 250.0f;
    });
    // Text that is no number gives the "too high" message even though nothing was too high, and
    // the old 250 returns instead of the limit of 500. An empty box is treated likewise.
    addLocaleRows("no number in dphi brings back the previous value", [&](QTestData &d) {
        d << "dphi"
          << "abc" << QStringList{high} << "250" << 250.0f;
    });
    addLocaleRows("empty dplo brings back the previous value", [&](QTestData &d) {
        d << "dplo"
          << "" << QStringList{high} << "-500" << -500.0f;
    });
    // The display limit is 19999. Beyond it the old 1000 comes back; the value is not cut to
    // 19999.
    addLocaleRows("25000 in dshi brings back the previous value", [&](QTestData &d) {
        d << "dshi"
          << "25000" << QStringList{high} << "1000" << 1000.0f;
    });
    addLocaleRows("-25000 in dslo brings back the previous value", [&](QTestData &d) {
        d << "dslo"
          << "-25000" << QStringList{low} << "-1000" << -1000.0f;
    });
    addLocaleRows("19999 in dshi", [&](QTestData &d) {
        d << "dshi"
          << "19999" << QStringList{} << "19999" << 19999.0f;
    });
    // 1e999 overflows a double to infinity. It must take the path of unreadable text, with the old
    // value restored, rather than be stored as a count.
    addLocaleRows("infinity is no number", [&](QTestData &d) {
        d << "dslo"
          << "1e999" << QStringList{high} << "-1000" << -1000.0f;
    });
}

void TestEditRanges::rangeBoxLeave()
{
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, shown);
    QFETCH(float, counts);
    Prepared t(locale, {{2, 1}, {4, -500}, {5, 250}, {6, 0}, {7, -1000}, {8, 1000}});
    // Each box name leads to the model field behind it and to its parameter number. The pointers
    // reach into t's model, so they are good only while t lives.
    const QHash<QString, QPair<float *, int>> fields{
        {"dplo", {&t.model().DpLoCounts, 4}},
        {"dphi", {&t.model().DpHiCounts, 5}},
        {"dslo", {&t.model().DispLoCounts, 7}},
        {"dshi", {&t.model().DispHiCounts, 8}},
    };
    TextBox *b = t.get<TextBox>(box.toLatin1().constData());
    t.enter(b, localised(typed));
    QCOMPARE(t.messages(), messages);
    QCOMPARE(b->text(), localised(shown));
    QCOMPARE(*fields.value(box).first, counts);
    // The mark is expected in all rows, including those where the entry was refused and the old
    // value came back.
    QVERIFY(t.model().marked(fields.value(box).second));
    QVERIFY(t.ui.UpToTxr->isEnabled());
}

void TestEditRanges::leavingAnArmedBoxMarksIt()
{
    Prepared t(QStringLiteral("C"), {{4, -500}, {5, 250}});
    t.ui.dplo->setFocus(Qt::TabFocusReason);
    QVERIFY(!t.ui.UpToTxr->isEnabled()); // entering dplo does not enable it
    t.leave();
    QCOMPARE(t.messages(), QStringList());
    // Nothing was typed, yet leaving the armed box marks it along with the relay levels, five
    // writes in all.
    QCOMPARE(t.marks(), (QList<int>{4} + kRelayMarks));
    QCOMPARE(t.pending(), 1 + 4);
    QVERIFY(t.ui.UpToTxr->isEnabled());
    // Again: the marks are set already, nothing is counted twice.
    t.ui.dplo->setFocus(Qt::TabFocusReason);
    t.leave();
    QCOMPARE(t.pending(), 5);
    t.write();
    // The unchanged -500 is sent nevertheless, since the mark alone decides what a write contains.
    QVERIFY(t.wire().contains(QStringLiteral("!SE 04 -500")));
}

void TestEditRanges::unarmedBoxIsNotValidated()
{
    Prepared t(QStringLiteral("C"), {});
    // 99999 is far beyond the full scale of 500 and would bring a message from an armed box. With
    // the arming cleared, leaving must check and mark nothing.
    t.model().RangeBoxArmed.fill(false);
    t.enter(t.ui.dphi, QStringLiteral("99999"));
    QCOMPARE(t.messages(), QStringList());
    QCOMPARE(t.marks(), QList<int>());
}

void TestEditRanges::gotFocusAndEnter()
{
    Prepared t(QStringLiteral("C"), {{2, 1}, {5, 250}});
    for (TextBox *box : {t.ui.dphi, t.ui.dslo, t.ui.dshi}) {
        // Leaving the previous box enables the button, so it is switched off in each round to show
        // that focus alone enables it. dplo is missing from the list because entering it has no
        // such effect.
        t.ui.UpToTxr->setEnabled(false);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(t.ui.UpToTxr->isEnabled());
        t.leave();
    }
    t.clearRecords();
    // Enter: on to "Write to Tx", which runs the leave-validation.
    t.typeInto(t.ui.dphi, QStringLiteral("600"));
    QTest::keyClick(t.ui.dphi, Qt::Key_Return);
    QCOMPARE(t.messages(), QStringList{SettingsRules::TooHigh});
    // Return moves the focus to the write button, and that move makes dphi validate its text: 600
    // is cut to 500 before anything could be written.
    QVERIFY(t.ui.UpToTxr->hasFocus());
    QCOMPARE(t.ui.dphi->text(), QStringLiteral("500"));
    QCOMPARE(t.model().DpHiCounts, 500.0f);
    // Other keys go into the box unchanged.
    t.typeInto(t.ui.dslo, QStringLiteral("x1,.-"));
    // The keys are not filtered while typing; a text is judged only when the box is left.
    QCOMPARE(t.ui.dslo->text(), QStringLiteral("x1,.-"));
}

void TestEditRanges::rangeSpinners_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("shown"); // empty: nothing happens
    QTest::addColumn<int>("param");
    addLocaleRows("dphi at its maximum, up", [](QTestData &d) {
        d << "UpDown2" << Params{{5, 500}} << +1 << "" << 5;
    });
    // One step is one count, whatever the decimals: 500 to 499 here, -25 to -24 counts in mb,
    // shown as -2.4, and -19999 to -19998 with two decimals, shown as -199.98.
    addLocaleRows("dphi at its maximum, down", [](QTestData &d) {
        d << "UpDown2" << Params{{5, 500}} << -1 << "499" << 5;
    });
    addLocaleRows("dplo at its minimum, down", [](QTestData &d) {
        d << "UpDown1" << Params{{4, -500}} << -1 << "" << 4;
    });
    addLocaleRows("dplo one count in mb", [](QTestData &d) {
        d << "UpDown1" << Params{{3, 2}, {4, -25}} << +1 << "-2.4" << 4;
    });
    addLocaleRows("dshi at 19999, up", [](QTestData &d) {
        d << "UpDown4" << Params{{8, 19999}} << +1 << "" << 8;
    });
    addLocaleRows("dslo at -19999, down", [](QTestData &d) {
        d << "UpDown3" << Params{{7, -19999}} << -1 << "" << 7;
    });
    addLocaleRows("dslo up from -19999 with NN.NN", [](QTestData &d) {
        d << "UpDown3" << Params{{7, -19999}, {6, 2}} << +1 << "-199.98" << 7;
    });
}

void TestEditRanges::rangeSpinners()
{
    QFETCH(QString, locale);
    QFETCH(QString, spinner);
    QFETCH(Params, params);
    QFETCH(int, direction);
    QFETCH(QString, shown);
    QFETCH(int, param);
    // Mode 1 comes first to make the display boxes usable; the row's own parameters follow and may
    // replace it.
    Params all{{2, 1}};
    all += params;
    Prepared t(locale, all);
    const QHash<QString, TextBox *> boxes{{"UpDown1", t.ui.dplo},
                                          {"UpDown2", t.ui.dphi},
                                          {"UpDown3", t.ui.dslo},
                                          {"UpDown4", t.ui.dshi}};
    TextBox *box = boxes.value(spinner);
    const QString before = box->text();
    UpDown *spin = t.get<UpDown>(spinner.toLatin1().constData());
    direction > 0 ? Tab0::up(spin) : Tab0::down(spin);
    QCOMPARE(t.messages(), QStringList());
    if (shown.isEmpty()) {
        QCOMPARE(box->text(), before);
        QCOMPARE(t.marks(), QList<int>());
        QCOMPARE(t.pending(), 0);
        QVERIFY(!t.ui.UpToTxr->isEnabled());
    } else {
        QCOMPARE(box->text(), localised(shown));
        QCOMPARE(t.marks(), (QList<int>{param} + kRelayMarks));
        // A step of a range spinner counts as a pending write, unlike one of the filter spinner,
        // which filterSpinner expects to set a mark without counting.
        QCOMPARE(t.pending(), 1 + 4);
        QVERIFY(t.ui.UpToTxr->isEnabled());
        // A second step counts no second write.
        direction > 0 ? Tab0::down(spin) : Tab0::up(spin);
        // Stepping back restores the exact old text, but the marks stay and the count remains 5,
        // so the value would still be written.
        QCOMPARE(box->text(), before);
        QCOMPARE(t.pending(), 5);
    }
}

void TestEditRanges::squareRootRefused()
{
    // In these tests parameter 42 decides whether the square root can be chosen: 1 refuses it, 2
    // in squareRootAvailable allows it. Starting from mode 1 makes the fall back to mode 0 a real
    // change with a mark of its own.
    Prepared t(QStringLiteral("C"), {{42, 1}, {2, 1}});
    Tab0::choose(t.ui.DisplayCombo, 2);
    QCOMPARE(t.ui.RangeText->text(), SettingsRules::SqrtNotAvailable);
    QCOMPARE(t.ui.RangeText->font().pointSize(), 10);
    QVERIFY(!t.ui.RangeText->font().bold());
    // The list still shows the refused choice while the model is already in mode 0, so the list
    // text must not be taken for the mode in force.
    QCOMPARE(t.ui.DisplayCombo->currentText(), QStringLiteral("Sqr. Root"));
    QCOMPARE(int(t.model().DisplayMode), 0);
    QVERIFY(!t.f.rig.utils.SqrtAvailable);
    // The engineering-units layout.
    QVERIFY(!t.ui.dslo->isEnabled());
    QVERIFY(!t.ui.DecCombo->isEnabled());
    QVERIFY(!t.ui.UpDown4->isEnabled());
    QVERIFY(t.ui.dplo->isEnabled());
    QVERIFY(t.ui.UnitsCombo->isEnabled());
    QCOMPARE(t.marks(), (QList<int>{2} + kRelayMarks));
    QCOMPARE(t.pending(), 1 + 4);
    t.write();
    // Entry 0 on the wire is the interval command, so the mode is at 1. It carries the fallback 0,
    // not the chosen 2.
    QCOMPARE(t.wire().value(1), QStringLiteral("!SE 02 0"));
    QCOMPARE(t.sim().param(2), 0);
}

void TestEditRanges::squareRootAvailable()
{
    Prepared t(QStringLiteral("C"), {{42, 2}});
    Tab0::choose(t.ui.DisplayCombo, 2);
    QCOMPARE(t.ui.RangeText->text(), QStringLiteral("Use Display High & Low to scale range."));
    QCOMPARE(t.ui.RangeText->font().pointSize(), 10);
    QVERIFY(t.ui.dslo->isEnabled());
    QVERIFY(t.ui.CustCombo->isEnabled());
    QCOMPARE(int(t.model().DisplayMode), 2);
    Tab0::choose(t.ui.DisplayCombo, 0);
    // Returning to mode 0 restores the range text together with its larger bold font, which the
    // square root hint had replaced.
    QCOMPARE(t.ui.RangeText->text(), QStringLiteral("500  Pa"));
    QCOMPARE(t.ui.RangeText->font().pointSize(), 12);
    QVERIFY(t.ui.RangeText->font().bold());
    QVERIFY(!t.ui.dshi->isEnabled());
    // Both mode changes are counted, though they concern the same parameter, while the four relay
    // levels count just once: 2 + 4 is 6.
    QCOMPARE(t.pending(), 2 + 4);
}

void TestEditRanges::customUnits()
{
    Prepared t(QStringLiteral("C"), {{2, 1}, {10, 0}});
    Tab0::choose(t.ui.CustCombo, 29);
    // This choice talks to the instrument at once, unlike a unit change, which sends nothing until
    // the write. Only parameter 10 is marked, as the range and with it the relay levels are not
    // affected.
    QCOMPARE(t.wire(), QStringList{"!I"});
    QCOMPARE(t.marks(), QList<int>{10});
    QCOMPARE(t.pending(), 1);
    // The same entry again: the identification still runs, nothing else.
    Tab0::choose(t.ui.CustCombo, 29);
    QCOMPARE(t.wire(), (QStringList{"!I", "!I"}));
    QCOMPARE(t.pending(), 1);
    // Edits are ignored while the program sets the controls itself.
    t.f.rig.utils.EditEventsEnabled = false;
    Tab0::choose(t.ui.CustCombo, 3);
    Tab0::choose(t.ui.UnitsCombo, 2);
    t.f.rig.utils.EditEventsEnabled = true;
    // Still two "!I" commands: the choices made with the flag off caused no third one, and the
    // model keeps entry 29 and unit 0.
    QCOMPARE(t.wire().size(), 2);
    QCOMPARE(int(t.model().CustUnitsIndex), 29);
    QCOMPARE(int(t.model().UnitsIndex), 0);
}

QTEST_MAIN(TestEditRanges)
#include "tst_editranges.moc"
