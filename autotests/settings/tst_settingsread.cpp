// "Read from Tx" on the real main window against the simulated instrument:
// the exact exchanges on the wire, the gates while it runs, a read that
// loses the instrument, the unit identity's restart and the "TSQ" reply,
// what the controls show for each firmware and parameter set (in a point
// and in a comma locale), and the tab's part of the identification.
#include "tab0fixture.h"

#include <QCheckBox>
#include <QRegularExpression>

namespace {

// Takes the text by value because replace() changes it in place.
QString commaIf(bool comma, QString text)
{
    return comma ? text.replace(QLatin1Char('.'), QLatin1Char(',')) : text;
}

// What one check of the display table reads from a control.
QString observe(const Tab0 &t, const QString &check)
{
    // "name" (text), "name:enabled", "name:count", "name:item N", "name:font".
    const QStringList parts = check.split(QLatin1Char(':'));
    // Control names are plain ASCII, so Latin-1 loses nothing in the lookup.
    const QByteArray name = parts.at(0).toLatin1();
    // value() gives an empty aspect when there is no colon, which then means the text of the
    // control.
    const QString what = parts.value(1);
    // This name is no control: it stands for the table of unit decimals in Utils, which has to be
    // answered before the widget lookup.
    if (name == "UnitDecimals") {
        QStringList out;
        for (int d : t.f.rig.utils.UnitDecimals)
            out << QString::number(d);
        return out.join(QLatin1Char(','));
    }
    // Looked up as a plain widget first, so that "enabled" and "font" work for any kind of
    // control; the casts below then find the kind for the text.
    QWidget *w = t.get<QWidget>(name.constData());
    if (what == QLatin1String("enabled"))
        return w->isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
    if (what == QLatin1String("font"))
        return QStringLiteral("%1 %2")
            .arg(w->font().pointSize())
            .arg(w->font().bold() ? QStringLiteral("bold") : QStringLiteral("regular"));
    if (auto *list = qobject_cast<QComboBox *>(w)) {
        // The list aspects come before the text, because the last return of this block answers for
        // a list in all remaining cases.
        if (what == QLatin1String("count"))
            return QString::number(list->count());
        // "item " is five characters long, so the index starts at position 5.
        if (what.startsWith(QLatin1String("item ")))
            return list->itemText(what.mid(5).toInt());
        // A list without a selection gets a text of its own, so that a check can tell it from an
        // entry that happens to be empty.
        return list->currentIndex() < 0 ? QStringLiteral("<none>") : list->currentText();
    }
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *box = qobject_cast<QLineEdit *>(w))
        return box->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    // A control of another kind yields a text that no row expects, so the row fails visibly.
    return QStringLiteral("<unknown control>");
}

using Params = QList<QPair<int, int>>;

} // namespace

// Most tests set values in the simulated instrument, run a read and then compare the window with
// them. The fixture is local to the test function, so records, marks and instrument values start
// afresh.
class TestSettingsRead : public QObject
{
    Q_OBJECT
private slots:
    void fullReadSendsTheExchangesInOrder();
    void gatesAreOnWhileTheReadRuns();
    void readLostAtParameter05();
    void failedUnitIdentityRestartsTheRead();
    void unitIdentityFailingForEverGivesUp();
    void tsqReplyEndsTheExchanges();
    void oddRepliesAreShownAndWrittenAsNumbers_data();
    void oddRepliesAreShownAndWrittenAsNumbers();
    void display_data();
    void display();
    void autoZeroBoxFollowsTheOption();
    void blankTxSettings();
    void controlsListsAndSuffixesAtStart();
    void identification_data();
    void identification();
    void identificationWithoutExtrasAfterOneWithThem();
};

// The reference case: the wire is compared as a whole, then the window is checked for having
// settled. Other tests compare parts of their traffic with the same fullReadWire().
void TestSettingsRead::fullReadSendsTheExchangesInOrder()
{
    Tab0 t;
    t.read();
    QCOMPARE(t.wire(), fullReadWire());
    QCOMPARE(t.messages(), QStringList());

    // Filled and usable, nothing marked, "Write to Tx" off, gates lifted.
    for (const char *name :
         {"DisplayCombo", "UnitsCombo", "FailCombo", "dplo", "dphi", "Filter", "UpDown1", "UpDown5",
          "PinChange", "Relay1Set", "Relay1Delay", "UpDown14", "UpFromTxr"})
        QVERIFY2(t.get<QWidget>(name)->isEnabled(), name);
    // After a read the window and the instrument agree, so there is nothing to write.
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    QVERIFY(t.f.form->fraPortSelection->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());
    QCOMPARE(int(t.tab.model().PendingWrites), 0);
    // The loop also passes numbers that take no mark, such as 17 to 19; these must simply report
    // unmarked.
    for (int p = 0; p <= 21; ++p)
        QVERIFY(!t.tab.model().marked(p));
    // The bar is back at 0 once the read is over, while its maximum stays at 165 for the next one.
    QCOMPARE(t.ui.ProgressBar2->value(), 0);
    QCOMPARE(t.ui.ProgressBar2->maximum(), 165);
    QCOMPARE(t.ui.Frame8->title(), QString());
    QCOMPARE(t.ui.IssueNo->text(), QStringLiteral("E740A03"));
    QCOMPARE(t.ui.UnitID->text(), QStringLiteral("00012345"));
    QVERIFY(t.ui.UnitID->isEnabled());
    // The auto-zero option bit went into the check box of tab 5, and the
    // box's handler wrote nothing back.
    QVERIFY(t.get<QCheckBox>("chkAZOption")->isChecked());
    QVERIFY(!t.wire().contains(QStringLiteral("!SU")));
}

// read() returns when the exchange is over, so the state in between can be seen only from a
// callback on the simulated clock. It has to be set up before the read starts.
void TestSettingsRead::gatesAreOnWhileTheReadRuns()
{
    Tab0 t;
    // The starting values are the opposite of what is expected, or impossible for a bar. If the
    // callback never ran, the checks below would fail instead of passing by accident.
    struct Seen
    {
        bool port = true, tabs = true, read = true, write = true;
        QString caption;
        int bar = -1, bar4 = -1;
    } seen;
    auto *bar4 = t.get<QProgressBar>("ProgressBar4");
    // Half-way through the exchanges.
    t.f.at(t.f.rig.clock.now() + Clock::ms(600), [&] {
        seen.port = t.f.form->fraPortSelection->isEnabled();
        seen.tabs = t.f.tabs()->isEnabled();
        seen.read = t.ui.UpFromTxr->isEnabled();
        seen.write = t.ui.UpToTxr->isEnabled();
        seen.caption = t.ui.Frame8->title();
        seen.bar = t.ui.ProgressBar2->value();
        seen.bar4 = bar4->value();
    });
    t.read();
    QVERIFY(!seen.port);
    QVERIFY(!seen.tabs);
    QVERIFY(!seen.read);
    QVERIFY(!seen.write);
    QCOMPARE(seen.caption, QStringLiteral("Upload Progress"));
    // The bar moves in steps of 5. Strictly between 0 and 160 shows that the sample fell inside
    // the run and not at either end.
    QVERIFY(seen.bar > 0 && seen.bar % 5 == 0 && seen.bar < 160);
    // The second bar shows the same progress as the first and, as checked next, also returns to 0.
    QCOMPARE(seen.bar4, seen.bar);
    QCOMPARE(bar4->value(), 0);
}

// Losing the instrument half-way must leave no old values on show, lift the gates again and allow
// another try.
void TestSettingsRead::readLostAtParameter05()
{
    Tab0 t;
    t.read(); // a good read first, so that blanking shows
    // Cleared so that the wire below starts with the second read.
    t.f.rig.instrument.clearReceived();
    // 19, 22, 32..39, 40, 41, 42, 04 are answered; 05 is not.
    t.f.rig.instrument.stopAfter(14);
    t.read();
    QCOMPARE(t.messages(), QStringList{kLost});
    // Only the answered part is compared; what follows depends on how often the unanswered query
    // is repeated.
    QCOMPARE(t.wire().mid(0, 14), fullReadWire().mid(0, 14));
    // The identity is asked for after the parameters, so a read that breaks off among them mustn't
    // get that far.
    QVERIFY(!t.wire().contains(QStringLiteral("!I")));

    for (const char *name : {"dplo", "dphi", "dslo", "dshi", "Filter", "DisplayCombo", "UnitsCombo",
                             "FailCombo", "Relay1Set", "Relay1Delay", "UpDown1", "UpDown9"})
        QVERIFY2(!t.get<QWidget>(name)->isEnabled(), name);
    // These boxes are emptied, whereas a relay level goes back to "0", as the next check shows.
    for (const char *name : {"dplo", "dphi", "Filter", "Relay1Delay"})
        QCOMPARE(t.get<QLineEdit>(name)->text(), QString());
    QCOMPARE(t.ui.Relay1Set->text(), QStringLiteral("0"));
    QCOMPARE(t.ui.RangeText->text(), QString());
    QCOMPARE(t.ui.IssueNo->text(), QString());
    QCOMPARE(t.ui.UnitID->text(), QString());
    QCOMPARE(t.ui.DisplayCombo->currentIndex(), -1);
    // Reading must stay possible, or there would be no way out of the lost state; writing is off
    // because there is nothing valid to send.
    QVERIFY(t.ui.UpFromTxr->isEnabled());
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    QCOMPARE(t.ui.ProgressBar2->value(), 0);
    QCOMPARE(t.get<QProgressBar>("ProgressBar4")->value(), 0);
    QCOMPARE(t.ui.Frame8->title(), QString());
    QVERIFY(t.f.form->fraPortSelection->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());

    // The instrument is back: "Read from Tx" works again.
    t.f.rig.instrument.stopAfter(-1);
    // The earlier message has to go, so that an empty list means the new read raised none.
    t.f.rig.prompts.clear();
    t.read();
    QCOMPARE(t.messages(), QStringList());
    QVERIFY(t.ui.dplo->isEnabled());
}

// A unit identity without an answer doesn't end the read as a lost parameter does; the whole
// sequence starts again and no message appears.
void TestSettingsRead::failedUnitIdentityRestartsTheRead()
{
    Tab0 t;
    // Everything is answered except the first "!U", which only echoes.
    int unitQueries = 0;
    // The slot sets the answer mode as each line arrives. The first "!U" gets just its echo, and
    // any other line, including the second "!U", is answered normally.
    connect(&t.f.rig.instrument, &SimInstrument::lineReceived, &t.tab, [&](const QString &line) {
        if (line == QLatin1String("!U"))
            t.f.rig.instrument.setEchoOnly(++unitQueries == 1);
        else
            t.f.rig.instrument.setEchoOnly(false);
    });
    t.read();
    QCOMPARE(t.messages(), QStringList());
    QStringList expected = fullReadWire().mid(0, 34); // 32 exchanges, "!I", "!U"
    // The restart begins at the first parameter, not at the identity, so the full sequence follows
    // the first 34 lines.
    expected += fullReadWire();
    QCOMPARE(t.wire(), expected);
    QCOMPARE(t.ui.UnitID->text(), QStringLiteral("00012345"));
    QVERIFY(t.ui.dplo->isEnabled());
}

// Without a limit an instrument that never gives its identity would keep the read going for ever.
// This checks both the limit and the clean ending.
void TestSettingsRead::unitIdentityFailingForEverGivesUp()
{
    Tab0 t;
    connect(&t.f.rig.instrument, &SimInstrument::lineReceived, &t.tab, [&](const QString &line) {
        // Here "!U" is left without an answer on every pass, while the parameters and "!I" still
        // get theirs.
        t.f.rig.instrument.setEchoOnly(line == QLatin1String("!U"));
    });
    t.read();
    // One pass and three restarts, then the read gives up as on a lost
    // instrument.
    QCOMPARE(t.wire().count(QStringLiteral("!U")), 1 + SettingsTab::MaxUnitIdRestarts);
    // "!VE 19" opens each pass, so counting it shows that every restart really began at the top.
    QCOMPARE(t.wire().count(QStringLiteral("!VE 19")), 1 + SettingsTab::MaxUnitIdRestarts);
    // One message in all: the restarts themselves stay silent.
    QCOMPARE(t.messages(), QStringList{kLost});
    QVERIFY(!t.ui.dplo->isEnabled());
    QVERIFY(t.ui.UpFromTxr->isEnabled());
    QVERIFY(t.f.form->fraPortSelection->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());
}

// A first full read gives the model and the identity known contents, against which the cut-off
// second read can be compared.
void TestSettingsRead::tsqReplyEndsTheExchanges()
{
    Tab0 t;
    t.read();
    // Remembered because the second read stops before the values it would take over from the
    // parameters, while the label must still show the same issue.
    const QString issue = t.ui.IssueNo->text();
    t.f.rig.instrument.clearReceived();
    // Something that answers "!VE 33" with "TSQ...": a value read is kept
    // out of the model, the rest is not asked for.
    t.f.rig.instrument.setParam(32, 777);
    SimInstrument &sim = t.f.rig.instrument;
    // The slot acts on this one query and leaves all others to the normal answer.
    connect(&sim, &SimInstrument::lineReceived, &t.tab, [&](const QString &line) {
        if (line != QLatin1String("!VE 33"))
            return;
        // Echo as usual, then "TSQ" in place of the value.
        sim.setEchoOnly(true);
        // Sent from a callback of zero delay so that the echo goes out first; the normal answer is
        // switched on again right after it, in time for the closing identification.
        t.f.rig.clock.callAfter(0, &t.tab, [&] {
            sim.line()->deviceSend("TSQ1000\r");
            sim.setEchoOnly(false);
        });
    });
    t.read();
    QCOMPARE(t.messages(), QStringList());
    // 19, 22, 32, 33, then only the custom-units handler's identification.
    QCOMPARE(t.wire(), (QStringList{"!VE 19", "!VE 22", "!VE 32", "!VE 33", "!I"}));
    // Parameter 32 was answered before the "TSQ", so its new value is kept even though the read
    // ended early.
    QCOMPARE(t.tab.model().RangeCounts[0], 777);
    // The window is filled from the model as it stands, the identity and
    // the unit decimals from the earlier read.
    QVERIFY(t.ui.dplo->isEnabled());
    QCOMPARE(t.ui.IssueNo->text(), issue);
    QCOMPARE(t.ui.UnitID->text(), QStringLiteral("00012345"));
    // Parameters 40 and 41 weren't asked for this time, so the 1 comes from the first read.
    QCOMPARE(t.f.rig.utils.UnitDecimals[0], 1);
    // The early end still counts as a finished read: the window is usable and nothing is waiting
    // to be written.
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    QVERIFY(t.f.tabs()->isEnabled());
}

// The replies are chosen to break number conversion in different ways. Each is given to one
// parameter at a time, so a failure names the query at fault.
void TestSettingsRead::oddRepliesAreShownAndWrittenAsNumbers_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Replies no instrument should give, to every parameter of the read:
    // far too many digits either way, a word.
    QTest::newRow("huge negative") << QByteArray("-99999999999\r");
    // 45 nines are about 1e45, above the largest single-precision value of about 3.4e38. Taken
    // over as it is, such a number would become infinite and show as text.
    QTest::newRow("beyond single precision") << QByteArray(QByteArray(45, '9') + "\r");
    QTest::newRow("Error") << QByteArray("Error\r");
}

// For each parameter read: give the odd reply, check the boxes, mark everything, write, check the
// commands, then restore the instrument. The steps are in this order because the write sends the
// odd values back.
void TestSettingsRead::oddRepliesAreShownAndWrittenAsNumbers()
{
    QFETCH(QByteArray, reply);
    Tab0 t(QStringLiteral("E740A07"));
    SimInstrument &sim = t.sim();
    // Names the one query whose answer is replaced. The slot captures it by reference, so the loop
    // can change the target without connecting again.
    QString odd;
    connect(&sim, &SimInstrument::lineReceived, &t.tab, [&](const QString &line) {
        if (line != odd)
            return;
        sim.setEchoOnly(true);
        // The delayed callback lets the echo pass before the odd value, then returns the
        // instrument to normal answers.
        t.f.rig.clock.callAfter(0, &t.tab, [&] {
            sim.line()->deviceSend(reply);
            sim.setEchoOnly(false);
        });
    });
    // Accepts digits with at most one decimal part, so texts like "inf", "nan" or an exponent
    // fail. Either decimal character will do on screen.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    // On the wire the parameter number must have two digits and the decimal character must be a
    // point.
    static const QRegularExpression command(QStringLiteral("^!SE [0-9]{2} -?[0-9]+(\\.[0-9]+)?$"));
    // Takes the parameters from the read order itself, so one added there is tested without a
    // change here.
    for (const int p : ReadOrder) {
        // Padded to two digits to match the query as sent: parameter 4 is "!VE 04".
        odd = QStringLiteral("!VE %1").arg(p, 2, 10, QLatin1Char('0'));
        t.read();
        // An odd value isn't a lost instrument, so the read must finish without a message.
        QVERIFY2(t.messages().isEmpty(), qPrintable(odd));
        QVERIFY2(t.ui.dplo->isEnabled(), qPrintable(odd));
        for (TextBox *box : {t.ui.dplo, t.ui.dphi, t.ui.dslo, t.ui.dshi, t.ui.Filter,
                             t.ui.Relay1Set, t.ui.Relay2Reset, t.ui.Relay1Delay})
            QVERIFY2(number.match(box->text()).hasMatch(),
                     qPrintable(odd + QLatin1String(": ") + box->objectName() +
                                QLatin1String(" = ") + box->text()));
        // Everything written back as plain numbers.
        for (int q : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
            t.model().setMark(q);
        // Cleared so that queries sent during the write get their normal answers.
        odd.clear();
        // Removes the traffic of the read, leaving the commands of the write to be checked.
        t.clearRecords();
        t.write();
        const QStringList wire = t.wire();
        // The write may send other lines too; the pattern applies to the setting commands.
        for (const QString &line : wire)
            if (line.startsWith(QLatin1String("!SE")))
                QVERIFY2(command.match(line).hasMatch(), qPrintable(line));
        QVERIFY(t.messages().isEmpty());
        t.clearRecords();
        // The write has just put the odd values into the instrument, so its original parameters
        // are loaded again before the next one is tried.
        sim.loadVariant(QStringLiteral("E740A07"));
    }
}

// A case sets a firmware issue and some parameters, then lists what single controls must show.
// Parameters not named keep the value the simulated variant comes with.
void TestSettingsRead::display_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<Params>("params");
    // "control[:aspect]=expected"; a "#" before the expected text marks a
    // number, shown with a comma in the comma locale.
    QTest::addColumn<QStringList>("checks");

    // Holds a case once, so that both locales run from the same list.
    struct Case
    {
        const char *name;
        const char *issue;
        Params params;
        QStringList checks;
    };
    // The numbers follow from decimals and units. With 4115, unit 0 has 3 decimals, so -250 shows
    // as -0.25 and 5000 as "5  bar". A level of 505 shows as 5.05 in mode 1 with two decimals, but
    // as 50.5 in mode 0 with the one decimal of its unit. An auto-zero of 15 is entry 15: 15
    // minutes on one firmware, 1.5 hours on the other.
    const QList<Case> cases{
        {"E740A03: auto-zero in minutes",
         "E740A03",
         {},
         {"lblAZ2=min's", "cboAZero:count=241", "cboAZero:item 0=OFF", "cboAZero:item 1=1",
          "cboAZero:item 240=240", "cboAZero=60"}},
        {"E740A07: auto-zero in hours",
         "E740A07",
         {{19, 15}},
         {"lblAZ2=hour's", "cboAZero:count=241", "cboAZero:item 1=#0.1", "cboAZero:item 10=#1.0",
          "cboAZero:item 240=#24.0", "cboAZero=#1.5"}},
        {"E740B, parameter 40 = 4115",
         "E740B03",
         {{40, 4115}, {41, 0}},
         {"UnitsCombo:item 0=bar", "UnitsCombo:item 3=PSI", "btnLinCorrect=Correct Linearity",
          "UnitDecimals=3,1,0,1,0,0,0,0"}},
        {"E740B, parameter 40 = 1234",
         "E740B03",
         {{40, 1234}},
         {"UnitsCombo:item 0=bar", "UnitsCombo:item 3=PSI", "btnLinCorrect=Config.H.P.Ranging"}},
        {"unit decimals from 4115 and 0",
         "E740B03",
         {{40, 4115}, {41, 0}, {3, 0}, {32, 5000}, {4, -250}, {5, 2500}},
         {"UnitDecimals=3,1,0,1,0,0,0,0", "RangeText=#5  bar", "dplo=#-0.25", "dphi=#2.5",
          "UpDown1:enabled=1"}},
        {"other firmware names Pa and mm H2O",
         "E741B02",
         {{3, 3}, {35, 1020}},
         {"UnitsCombo:item 0=Pa", "UnitsCombo:item 3=mm H2O", "UnitsCombo=mm H2O",
          "RangeText=#102  mm H2O"}},
        {"PIN 7", "E740A03", {{0, 7}}, {"PinValue=0007"}},
        {"PIN 1234", "E740A03", {{0, 1234}}, {"PinValue=1234"}},
        {"auto-zero 250 shows OFF",
         "E740A03",
         {{19, 250}},
         {"cboAZero=OFF", "cboAZero:enabled=1", "lblAZ1:enabled=1"}},
        {"display mode 1 layout",
         "E740A03",
         {{2, 1}, {6, 2}, {7, -1999}, {8, 1999}, {10, 29}, {11, 505}},
         {"DisplayCombo=Cust. Units", "dslo=#-19.99", "dshi=#19.99", "dslo:enabled=1",
          "dshi:enabled=1", "UpDown3:enabled=1", "CustCombo:enabled=1", "CustCombo=%",
          "DecCombo:enabled=1", "DecCombo=NN.NN", "lbldslo:enabled=1", "lblCustCombo:enabled=1",
          "RangeText=#500  Pa", "RangeText:font=12 bold", "Relay1Set=#5.05"}},
        {"display mode 0 layout",
         "E740A03",
         {{2, 0}, {5, 2500}, {11, 505}},
         {"DisplayCombo=Eng. Units", "dslo:enabled=0", "dshi:enabled=0", "UpDown4:enabled=0",
          "CustCombo:enabled=0", "DecCombo:enabled=0", "lblDecCombo:enabled=0", "dplo:enabled=1",
          "dphi=#250", "Relay1Set=#50.5", "RangeText:font=12 bold"}},
        {"filter in seconds", "E740A03", {{1, 25}}, {"Filter=#2.5", "UpDown5:enabled=1"}},
        {"model 740 relays and delays",
         "E740A03",
         {{15, 12}, {16, 250}},
         {"Relay1Set:enabled=1", "UpDown9:enabled=1", "Relay1Delay=12", "Relay2Delay=250",
          "UpDown13:enabled=1", "Label33:enabled=1", "Relay1Cond:enabled=0", "Relay1Cond=<none>"}},
        {"display alarms from variant A issue 7",
         "E740A07",
         {{20, 2}, {21, 7}},
         {"Relay1Cond:enabled=1", "Relay1Cond=2", "Relay2Cond:enabled=1", "Relay2Cond=<none>",
          "lblRelay2Cond:enabled=1"}},
        {"model 741 with relays has no delays",
         "E741B02",
         {},
         {"Relay1Set:enabled=1", "Label25:enabled=1", "Relay1Delay:enabled=0", "UpDown14:enabled=0",
          "Label34:enabled=0", "Relay2Cond:enabled=0"}},
        {"no relays",
         "E741S01",
         {},
         {"Relay1Set:enabled=0", "Relay2Reset:enabled=0", "UpDown12:enabled=0", "Relay2:enabled=0",
          "Relay1Delay:enabled=0", "Relay1Cond:enabled=0", "cboAZero:enabled=0", "cboAZero=OFF",
          "CustCombo:count=31"}},
    };
    // The locale is part of the row name, since names would otherwise repeat.
    for (const char *locale : {"C", "de_DE"})
        for (const Case &c : cases)
            QTest::addRow("%s, %s", locale, c.name)
                << QString::fromLatin1(locale) << QString::fromLatin1(c.issue) << c.params
                << c.checks;
}

// Sets the instrument, reads once, then goes through the checks in order; the first mismatch ends
// the row.
void TestSettingsRead::display()
{
    QFETCH(QString, locale);
    QFETCH(QString, issue);
    QFETCH(Params, params);
    QFETCH(QStringList, checks);
    // Must stand before the window, which picks up the decimal character when it is built.
    LocaleScope scope(locale);
    const bool comma = locale != QLatin1String("C");
    Tab0 t(issue);
    // Confirms that the locale took effect; otherwise the comma rows would test the point again.
    QCOMPARE(t.f.rig.utils.DecimalComma, comma);
    for (const auto &[n, v] : params)
        t.f.rig.instrument.setParam(n, v);
    t.read();
    QCOMPARE(t.messages(), QStringList());
    for (const QString &check : checks) {
        // Splits at the first equals sign, so the expected text may contain further ones.
        const qsizetype eq = check.indexOf(QLatin1Char('='));
        const QString what = check.left(eq);
        QString expected = check.mid(eq + 1);
        // The "#" is dropped and the decimal point exchanged if the locale needs it. Texts without
        // it, such as "NN.NN", keep their point in both locales.
        if (expected.startsWith(QLatin1Char('#')))
            expected = commaIf(comma, expected.mid(1));
        QCOMPARE(observe(t, what), expected);
    }
}

// Bit 0 of parameter 22 works in reverse: set means that auto-zero is not fitted. The test goes
// there and back in the same window to show that the controls follow both ways.
void TestSettingsRead::autoZeroBoxFollowsTheOption()
{
    Tab0 t;
    auto *box = t.get<QCheckBox>("chkAZOption");
    // Only bit 0 is changed, so the other options in the word stay as the variant has them.
    t.f.rig.instrument.setParam(22, t.f.rig.instrument.param(22) | 1); // not fitted
    t.read();
    QVERIFY(!box->isChecked());
    QVERIFY(!t.ui.cboAZero->isEnabled());
    QVERIFY(!t.ui.lblAZ2->isEnabled());
    // Without the option the list falls back to its first entry, OFF, instead of keeping the
    // interval read earlier.
    QCOMPARE(t.ui.cboAZero->currentIndex(), 0);
    t.f.rig.instrument.setParam(22, t.f.rig.instrument.param(22) & ~1);
    t.read();
    QVERIFY(box->isChecked());
    QVERIFY(t.ui.cboAZero->isEnabled());
    // The box's own handler never wrote the bit back.
    QVERIFY(!t.wire().contains(QStringLiteral("!SU")));
    // The flag covers the time in which the read sets the box; left on, it would also affect later
    // clicks by the user.
    QVERIFY(!t.f.rig.utils.LoadingOptionFlags);
}

// Calls the blanking directly after a good read, with marks and selections in place, so that both
// what is cleared and what is spared can be seen.
void TestSettingsRead::blankTxSettings()
{
    Tab0 t;
    t.read();
    // 11 and 16 are the ends of the span to be cleared, and 9 lies outside it.
    t.tab.model().setMark(11);
    t.tab.model().setMark(16);
    t.tab.model().setMark(9);
    // Gives the alarm list a selection other than the first entry, so that it would show if
    // blanking reset it.
    t.ui.Relay1Cond->setCurrentIndex(1);
    const QString pin = t.ui.PinValue->text();
    t.tab.BlankTxSettings();

    QVERIFY(!t.tab.model().marked(11) && !t.tab.model().marked(16));
    QVERIFY(t.tab.model().marked(9)); // only 11 to 16 are cleared
    // A range box and the filter must not stay armed, or the emptied text could be taken for an
    // edit.
    QVERIFY(!t.tab.model().RangeBoxArmed[SettingsModel::dphi]);
    QVERIFY(!t.tab.model().FilterArmed);
    for (QComboBox *list :
         {t.ui.DisplayCombo, t.ui.UnitsCombo, t.ui.CustCombo, t.ui.DecCombo, t.ui.FailCombo}) {
        // The lists lose their selection but not their entries, so the next read can select again.
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->currentIndex(), -1);
    }
    for (const char *name :
         {"lblDisplayCombo", "lblUnitsCombo", "lblCustCombo", "lblDecCombo", "lbldplo",
          "lbldphi",         "lbldslo",       "lbldshi",      "lblFilter",   "lblFilterUnit",
          "lblFailCombo",    "lblFailLevel",  "lblIssueNo",   "lblUnitID",   "lblRangeText",
          "Label25",         "Label26",       "Label27",      "Label29",     "Label31",
          "Relay2",          "Label33",       "Label34",      "UpDown1",     "UpDown2",
          "UpDown3",         "UpDown4",       "UpDown5",      "UpDown9",     "UpDown10",
          "UpDown11",        "UpDown12",      "UpDown13",     "UpDown14"})
        QVERIFY2(!t.get<QWidget>(name)->isEnabled(), name);
    // The levels show "0" while the delays, the filter and the range boxes below become empty; the
    // two groups can't be checked alike.
    for (TextBox *level : {t.ui.Relay1Set, t.ui.Relay1Reset, t.ui.Relay2Set, t.ui.Relay2Reset})
        QCOMPARE(level->text(), QStringLiteral("0"));
    for (TextBox *box : {t.ui.Relay1Delay, t.ui.Relay2Delay, t.ui.Filter, t.ui.dplo, t.ui.dphi,
                         t.ui.dslo, t.ui.dshi})
        QCOMPARE(box->text(), QString());
    QCOMPARE(t.ui.RangeText->text(), QString());
    QCOMPARE(t.ui.UnitID->text(), QString());
    QCOMPARE(t.ui.IssueNo->text(), QString());
    // Left as they were.
    QVERIFY(t.ui.PinChange->isEnabled());
    QCOMPARE(t.ui.PinValue->text(), pin);
    QVERIFY(t.ui.cboAZero->isEnabled());
    QCOMPARE(t.ui.Relay1Cond->currentIndex(), 1);
    // Edit events must be on again when blanking ends, or later typing wouldn't be noticed.
    QVERIFY(t.f.rig.utils.EditEventsEnabled);
}

// Checks the window before any exchange. List order matters beyond looks, because the instrument's
// values are used as list indexes.
void TestSettingsRead::controlsListsAndSuffixesAtStart()
{
    Tab0 t;
    // Copies the entries into a string list, so that a failed comparison covers order, number and
    // text at once.
    const auto items = [](const QComboBox *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    };
    const QString inch = QStringLiteral("\"");
    // The superscript three is built from its code point, which keeps the comparison independent
    // of the encoding of the source.
    const QString cube = QString(QChar(0x00B3));
    QCOMPARE(items(t.ui.UnitsCombo),
             (QStringList{"Pa", "KPa", "mb", "mm H2O", inch + "H2O", "mm Hg", inch + "Hg"}));
    QCOMPARE(items(t.ui.DisplayCombo), (QStringList{"Eng. Units", "Cust. Units", "Sqr. Root"}));
    QCOMPARE(items(t.ui.FailCombo), (QStringList{"Low", "High"}));
    QCOMPARE(items(t.ui.DecCombo), (QStringList{"NNNN", "NNN.N", "NN.NN", "N.NNN", ".NNNN"}));
    // These 31 entries, 0 to 30, are the standard ones. Identification may add flow units after
    // them, so their positions stay fixed; entry 29, for example, is "%".
    QCOMPARE(items(t.ui.CustCombo), (QStringList{"Pa",
                                                 "KPa",
                                                 "mb",
                                                 "mm H2O",
                                                 inch + "H2O",
                                                 "mm Hg",
                                                 inch + "Hg",
                                                 "PSI",
                                                 "m/sec",
                                                 "mph",
                                                 "ft/sec",
                                                 "ft/min",
                                                 "kmh",
                                                 "ltr/sec",
                                                 "ltr/min",
                                                 "ltr/hour",
                                                 "ft" + cube + "/sec",
                                                 "ft" + cube + "/min",
                                                 "ft" + cube + "/hour",
                                                 "m" + cube + "/sec",
                                                 "m" + cube + "/min",
                                                 "m" + cube + "/hour",
                                                 "lb/sec",
                                                 "lb/min",
                                                 "lb/hour",
                                                 "kg/sec",
                                                 "kg/min",
                                                 "kg/hour",
                                                 "mA",
                                                 "%",
                                                 "___"}));
    QCOMPARE(items(t.ui.Relay1Cond), (QStringList{"OFF", "1", "2"}));
    // Lists a read enables only when the instrument has them start unusable.
    for (QWidget *w :
         std::initializer_list<QWidget *>{t.ui.cboAZero, t.ui.Relay1Cond, t.ui.Relay2Cond})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The suffixes carry their two leading spaces, as they are appended directly to a number.
    // There are eight places for seven units; the last stays empty.
    const auto &suffix = t.f.rig.utils.UnitSuffix;
    QCOMPARE(QStringList(suffix.begin(), suffix.end()),
             (QStringList{"  Pa", "  KPa", "  mb", "  mm H2O", "  " + inch + "H2O", "  mm Hg",
                          "  " + inch + "Hg", ""}));

    // Frames, captions and the state the window opens with.
    QCOMPARE(t.ui.Frame7->title(), QStringLiteral("Display && Range Settings"));
    QCOMPARE(t.ui.RelaySettings->title(), QStringLiteral("Relay Settings"));
    QCOMPARE(t.ui.RelaySettings->toolTip(),
             QStringLiteral("For instruments with relays define trigger levels here."));
    QCOMPARE(t.ui.Frame5->title(), QStringLiteral("Functional Settings"));
    QCOMPARE(t.ui.Frame15->title(), QStringLiteral("Pin Number"));
    QCOMPARE(t.ui.UpFromTxr->text(), QStringLiteral("Read from Tx"));
    QCOMPARE(t.ui.UpToTxr->text(), QStringLiteral("Write to Tx"));
    QCOMPARE(t.ui.PinChange->text(), QStringLiteral("Change Pin"));
    QCOMPARE(t.get<QLabel>("lblAZ1")->text(), QStringLiteral("Auto Zero Interval"));
    // A search below the frame shows that the bar is really inside it.
    QVERIFY(t.ui.Frame8->findChild<QProgressBar *>(QStringLiteral("ProgressBar2")));
    QVERIFY(t.ui.UpFromTxr->isEnabled());
    QVERIFY(!t.ui.UpToTxr->isEnabled());
    // Nothing has been read yet, so the settings can't be edited; reading is the one way to begin.
    for (const char *name : {"PinChange", "PinValue", "DisplayCombo", "UnitsCombo", "CustCombo",
                             "DecCombo", "FailCombo", "dplo", "dphi", "dslo", "dshi", "Filter"})
        QVERIFY2(!t.get<QWidget>(name)->isEnabled(), name);
    // The spinners' fixed limits.
    QCOMPARE(t.get<UpDown>("UpDown3")->minimum(), -19999);
    QCOMPARE(t.get<UpDown>("UpDown4")->maximum(), 19999);
    QCOMPARE(t.get<UpDown>("UpDown5")->maximum(), 600);
}

// The list has 31 standard units. The "cc" group adds three for 34, and the "ml" group another
// three for 37.
void TestSettingsRead::identification_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<int>("customUnits");
    QTest::addColumn<bool>("levels"); // relay on/off boxes, spinners, labels
    QTest::addColumn<bool>("delays"); // delay boxes, spinners, labels
    QTest::newRow("E740A03: cc and ml, relays, delays") << "E740A03" << 37 << true << true;
    QTest::newRow("E740A07: cc and ml, relays, delays") << "E740A07" << 37 << true << true;
    QTest::newRow("E740A01: relays, no extras") << "E740A01" << 34 << true << true;
    QTest::newRow("E740B03: cc only, relays, delays") << "E740B03" << 34 << true << true;
    QTest::newRow("E741S01: nothing") << "E741S01" << 31 << false << false;
    // On this firmware the levels exist without the delays, so the two groups need separate flags.
    QTest::newRow("E741B02: cc, relays, delays untouched") << "E741B02" << 34 << true << false;
    QTest::newRow("E741A05: cc, no relays") << "E741A05" << 34 << false << false;
    QTest::newRow("E773S01: cc, relays, no delays") << "E773S01" << 34 << true << false;
}

// Runs the identification alone, so that whatever changes here comes from the reply to "!I" and
// not from a parameter.
void TestSettingsRead::identification()
{
    QFETCH(QString, issue);
    QFETCH(int, customUnits);
    QFETCH(bool, levels);
    QFETCH(bool, delays);
    Tab0 t(issue);
    t.f.rig.ops.IdentifyInstrument();
    QCOMPARE(t.wire(), QStringList{"!I"});
    QCOMPARE(t.ui.IssueNo->text(), issue);
    QCOMPARE(t.ui.CustCombo->count(), customUnits);
    // The flag has to agree with the list, whichever of the two groups was added.
    QCOMPARE(t.tab.FlowUnitsAdded(), customUnits > 31);
    // Entry 31 is the first place after the standard units, so the "cc" group must start there.
    if (customUnits > 31)
        QCOMPARE(t.ui.CustCombo->itemText(31), QStringLiteral("cc/sec"));
    // The "ml" group fills 34 to 36; its last entry shows that all three arrived in order.
    if (customUnits > 34)
        QCOMPARE(t.ui.CustCombo->itemText(36), QStringLiteral("ml/hour"));
    // The boxes, spinners and labels of the levels must change together; a label left enabled
    // would suggest a function that the instrument lacks.
    for (const char *name :
         {"Relay1Set", "Relay1Reset", "Relay2Set", "Relay2Reset", "Label25", "Label26", "Label27",
          "Label29", "Label31", "Relay2", "UpDown9", "UpDown10", "UpDown11", "UpDown12"})
        QCOMPARE(t.get<QWidget>(name)->isEnabled(), levels);
    for (const char *name :
         {"Relay1Delay", "Relay2Delay", "UpDown13", "UpDown14", "Label33", "Label34"})
        QCOMPARE(t.get<QWidget>(name)->isEnabled(), delays);
}

// Changes the instrument under an open window. Extras must be removed again and must not pile up
// when they return.
void TestSettingsRead::identificationWithoutExtrasAfterOneWithThem()
{
    Tab0 t(QStringLiteral("E740A03"));
    t.f.rig.ops.IdentifyInstrument();
    QCOMPARE(t.ui.CustCombo->count(), 37);
    // The last standard entry is the one at risk if one entry too many is removed, so its text is
    // kept for comparison.
    const QString standard30 = t.ui.CustCombo->itemText(30);
    t.f.rig.instrument.loadVariant(QStringLiteral("E741S01"));
    t.f.rig.ops.IdentifyInstrument();
    // All six extras are gone: 37 - 6 = 31.
    QCOMPARE(t.ui.CustCombo->count(), 31);
    QCOMPARE(t.ui.CustCombo->itemText(30), standard30);
    QVERIFY(!t.tab.FlowUnitsAdded());
    QVERIFY(!t.ui.Relay1Set->isEnabled());
    QVERIFY(!t.ui.Relay1Delay->isEnabled());
    // And back: the extras return at their positions.
    t.f.rig.instrument.loadVariant(QStringLiteral("E740A03"));
    t.f.rig.ops.IdentifyInstrument();
    // 37 again and not more, so the units were added once to a list that had been cut back
    // properly.
    QCOMPARE(t.ui.CustCombo->count(), 37);
    QCOMPARE(t.ui.CustCombo->itemText(33), QStringLiteral("cc/hour"));
    QCOMPARE(t.ui.CustCombo->itemText(34), QStringLiteral("ml/sec"));
    // A failed identification changes nothing the tab shows of it.
    t.f.rig.instrument.setSilent(true);
    t.f.rig.ops.IdentifyInstrument();
    // Without an answer nothing is known about the instrument, so the units from the last good
    // identification stay.
    QCOMPARE(t.ui.CustCombo->count(), 37);
}

// Like the other window test, this needs an application object with a GUI.
QTEST_MAIN(TestSettingsRead)
#include "tst_settingsread.moc"
