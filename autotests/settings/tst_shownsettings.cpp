// ShownSettings, the first tab as it shows its settings without a widget:
// its lists keep the entries and the selection a drop-down list of the tab
// keeps through the same changes, so the setup report and txsetup-cli name
// the entry the tab shows.
#include "link/instrument.h"
#include "settings/settingslists.h"
#include "settings/shownsettings.h"

#include <QComboBox>
#include <QTest>

namespace {

// One change of a list: fill it anew, select, insert, remove, rename.
struct Step
{
    enum Kind { Fill, Select, Insert, Remove, Rename } kind;
    // Row the step acts on. It may lie outside the list on purpose, as 3 or -1 do with three
    // entries; Fill doesn't use it.
    int i = 0;
    QStringList texts; // Fill: the entries; Insert, Rename: the text
};
using Steps = QList<Step>;

Step filled(const QStringList &entries)
{
    return {Step::Fill, 0, entries};
}
Step selected(int i)
{
    return {Step::Select, i, {}};
}
Step inserted(int i, const QString &text)
{
    return {Step::Insert, i, {text}};
}
Step removed(int i)
{
    return {Step::Remove, i, {}};
}
Step renamed(int i, const QString &text)
{
    return {Step::Rename, i, {text}};
}

// Plays a step on a real QComboBox, whose behaviour is the reference: the tests write down no
// expected rows, they compare with what the box did.
void apply(const Step &s, QComboBox &box)
{
    switch (s.kind) {
    case Step::Fill:
        // addItems appends, so the old entries have to go first. Adding to the emptied box also
        // makes row 0 current, while adding nothing leaves the index at -1.
        box.clear();
        box.addItems(s.texts);
        break;
    case Step::Select:
        box.setCurrentIndex(s.i);
        break;
    case Step::Insert:
        // value(0) yields an empty string when a step carries no text, where at(0) would assert.
        box.insertItem(s.i, s.texts.value(0));
        break;
    case Step::Remove:
        box.removeItem(s.i);
        break;
    case Step::Rename:
        box.setItemText(s.i, s.texts.value(0));
        break;
    }
}

// Must mirror the QComboBox overload case by case; a kind handled differently here would show up
// as a difference between the two lists.
void apply(const Step &s, ShownSettings &shown, ShownSettings::Control list)
{
    switch (s.kind) {
    case Step::Fill:
        shown.setEntries(list, s.texts);
        break;
    case Step::Select:
        shown.setIndex(list, s.i);
        break;
    case Step::Insert:
        shown.insertItem(list, s.i, s.texts.value(0));
        break;
    case Step::Remove:
        shown.removeItem(list, s.i);
        break;
    case Step::Rename:
        shown.setItemText(list, s.i, s.texts.value(0));
        break;
    }
}

QStringList entriesOf(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

const QStringList abc{"a", "b", "c"};

} // namespace

// Lets QtTest store Steps in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class TestShownSettings : public QObject
{
    Q_OBJECT
private slots:
    void listsKeepWhatTheTabsListsKeep_data();
    void listsKeepWhatTheTabsListsKeep();
    void customUnitExtrasAsOnTheTab_data();
    void customUnitExtrasAsOnTheTab();
    void everyChangeIsReported();
};

void TestShownSettings::listsKeepWhatTheTabsListsKeep_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::newRow("filling selects the first entry") << Steps{filled(abc)};
    QTest::newRow("filling with nothing selects nothing") << Steps{filled(QStringList())};
    // With rows 0 to 2, selecting 3 gives index -1. Selecting 1 in between makes the final -1 a
    // real change again.
    QTest::newRow("an index outside the list selects nothing")
        << Steps{filled(abc), selected(3), selected(1), selected(-1)};
    QTest::newRow("the selected last entry removed") << Steps{filled(abc), selected(2), removed(2)};
    QTest::newRow("the selected middle entry removed")
        << Steps{filled(abc), selected(1), removed(1)};
    // "c" is selected at row 2; with row 0 gone it is still selected, now at row 1.
    QTest::newRow("an entry before the selection removed")
        << Steps{filled(abc), selected(2), removed(0)};
    QTest::newRow("the only entry removed") << Steps{filled({"a"}), removed(0)};
    QTest::newRow("removing outside the list") << Steps{filled(abc), removed(3), removed(-1)};
    // "b" starts at row 1. "x" at 0 pushes it to 2, "y" at 2 takes its place and pushes it to 3,
    // and "z" at 5 is appended to the five entries, so the selection ends at 3.
    QTest::newRow("inserted before, at and after the selection")
        << Steps{filled(abc), selected(1), inserted(0, "x"), inserted(2, "y"), inserted(5, "z")};
    QTest::newRow("inserted into an empty list") << Steps{filled(QStringList()), inserted(0, "x")};
    // Only an insertion into an empty box selects by itself; here three entries are present, so
    // the index stays -1.
    QTest::newRow("no selection stays none")
        << Steps{filled(abc), selected(-1), inserted(0, "x"), removed(0)};
    QTest::newRow("renamed entries keep the selection")
        << Steps{filled(abc), selected(2), renamed(2, "C"), renamed(0, "A")};
}

// Runs the same steps on a box and on a ShownSettings list and compares entries, index and shown
// text after each one, so that a later Fill can't hide an earlier difference.
void TestShownSettings::listsKeepWhatTheTabsListsKeep()
{
    QFETCH(Steps, steps);
    QComboBox box;
    ShownSettings shown;
    const ShownSettings::Control list = ShownSettings::FailCombo;
    for (qsizetype n = 0; n < steps.size(); ++n) {
        apply(steps.at(n), box);
        apply(steps.at(n), shown, list);
        // n counts from zero: "after step 2" means the row's third step.
        const QByteArray where = "after step " + QByteArray::number(n);
        QVERIFY2(shown.entries(list) == entriesOf(box), where.constData());
        QVERIFY2(shown.index(list) == box.currentIndex(), where.constData());
        QVERIFY2(shown.shownText(list) == box.currentText(), where.constData());
    }
}

void TestShownSettings::customUnitExtrasAsOnTheTab_data()
{
    // The custom unit selected, then the instruments identified one after
    // the other; the extras come and go under the selection.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("issues");
    // The selected number is a row in the list as it stands once the first issue's extras have
    // been applied.
    QTest::newRow("ml/min, then a unit without extras") << 35 << QStringList{"E740A03", "E741S01"};
    QTest::newRow("cc/hour, then without the ml group") << 33 << QStringList{"E740A03", "E740B03"};
    QTest::newRow("ml/hour, then none, then all again")
        << 36 << QStringList{"E740A03", "E741S01", "E740A03"};
    QTest::newRow("a standard unit") << 12 << QStringList{"E740A03", "E741S01"};
}

void TestShownSettings::customUnitExtrasAsOnTheTab()
{
    QFETCH(int, selected);
    QFETCH(QStringList, issues);
    QComboBox box;
    box.addItems(SettingsLists::customUnits());
    ShownSettings shown;
    shown.setEntries(ShownSettings::CustCombo, SettingsLists::customUnits());
    ShownList list{shown, ShownSettings::CustCombo};
    bool first = true;
    for (const QString &issue : issues) {
        const QStringList extras = customUnitExtras(InstrumentId::fromFirmwareIssue(issue));
        // The comparison also does the work: each call changes its list, and the two return values
        // must agree as well.
        QCOMPARE(applyCustomUnitExtras(list, extras), applyCustomUnitExtras(box, extras));
        // Selected once, after the first extras are in, because an index past the end would select
        // nothing. Later rounds keep whatever selection the changes left, which is what is being
        // compared.
        if (first) {
            box.setCurrentIndex(selected);
            shown.setIndex(ShownSettings::CustCombo, selected);
            first = false;
        }
        QCOMPARE(shown.entries(ShownSettings::CustCombo), entriesOf(box));
        QCOMPARE(shown.index(ShownSettings::CustCombo), box.currentIndex());
        QCOMPARE(shown.shownText(ShownSettings::CustCombo), box.currentText());
    }
}

void TestShownSettings::everyChangeIsReported()
{
    // The tab draws each change as it is made, also a text set again to
    // what it was (a box's cursor and undo go with it); what the user typed
    // or picked comes in silently, and the next change of the program's
    // starts from it.
    ShownSettings shown;
    QList<std::pair<ShownSettings::Control, ShownSettings::Change>> seen;
    // Set before the first change so that the filling is recorded too.
    shown.changed = [&](ShownSettings::Control c, ShownSettings::Change change) {
        seen.append({c, change});
    };
    using C = ShownSettings::Change;
    shown.setEntries(ShownSettings::UnitsCombo, SettingsLists::units());
    shown.setText(ShownSettings::dplo, QStringLiteral("5"));
    shown.setText(ShownSettings::dplo, QStringLiteral("5"));
    shown.takeText(ShownSettings::dplo, QStringLiteral("7"));
    shown.takeIndex(ShownSettings::UnitsCombo, 4);
    shown.removeItem(ShownSettings::UnitsCombo, 0);
    // Six calls give four reports: both setText calls count although the text is the same, and
    // takeText and takeIndex add none. The removal reports Entries alone, even though it also
    // moves the index.
    QCOMPARE(seen, (QList<std::pair<ShownSettings::Control, C>>{
                       {ShownSettings::UnitsCombo, C::Entries},
                       {ShownSettings::dplo, C::Text},
                       {ShownSettings::dplo, C::Text},
                       {ShownSettings::UnitsCombo, C::Entries}}));
    QCOMPARE(shown.text(ShownSettings::dplo), QStringLiteral("7"));
    // The silently taken index 4 was the starting point: removing row 0 above it leaves 3.
    QCOMPARE(shown.index(ShownSettings::UnitsCombo), 3);

    // Every control answers to its own name, and to no other.
    for (int c = 0; c < ShownSettings::ControlCount; ++c) {
        const auto control = static_cast<ShownSettings::Control>(c);
        // The round trip also catches two controls sharing a name, since named() could return only
        // one of them.
        QCOMPARE(ShownSettings::named(ShownSettings::name(control)), std::optional(control));
    }
    QVERIFY(!ShownSettings::named("Gain"));
}

QTEST_MAIN(TestShownSettings)
#include "tst_shownsettings.moc"
