// Identification, the custom-units rule, the bit access of a parameter, the
// unit identity query and the store and zero commands, on the virtual clock.
#include "testrig.h"

#include "link/commands.h"
#include "scripteddevice.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

// Runs the Instrument operations against a test rig and then looks at what they left behind: the
// lines on the wire, the failure flag, the messages shown and the virtual time used. The other end
// of the line is either the rig's simulated instrument, which holds parameters, or a scripted
// device that returns exactly the bytes a test wants. Each test builds its own rig, so no
// identity, parameter or clock reading carries over. The unit list tests take the identity that an
// identification produced and apply it to a plain list or to one that records its edits.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Each entry gets its own text, so a standard entry that is moved, lost or overwritten shows up in
// a comparison.
QStringList standardUnits()
{
    QStringList units;
    for (int i = 0; i < StandardCustomUnitCount; ++i)
        units << QStringLiteral("unit %1").arg(i);
    return units;
}

// The order of the two groups matters: "cc" takes positions 31 to 33 and "ml" 34 to 36, behind the
// standard entries 0 to 30.
const QStringList kCc{"cc/sec", "cc/min", "cc/hour"};
const QStringList kMl{"ml/sec", "ml/min", "ml/hour"};

// A list that records what is done to it, in the shape of a QComboBox.
struct RecordingList
{
    QStringList items;
    QStringList log;
    int count() const { return int(items.size()); }
    QString itemText(int i) const { return items.at(i); }
    // The position is logged as it is at the moment of the call, so the log shows the order of the
    // edits as well as their result.
    void insertItem(int i, const QString &t)
    {
        log << QStringLiteral("+%1 %2").arg(i).arg(t);
        items.insert(i, t);
    }
    void removeItem(int i)
    {
        // Logged before the removal, because the text at this position is gone afterwards.
        log << QStringLiteral("-%1 %2").arg(i).arg(items.at(i));
        items.removeAt(i);
    }
};

} // namespace

class TestInstrument : public QObject
{
    Q_OBJECT
private slots:
    // The fields stand at fixed places. In "E740A03" the first character is skipped, "740" is the
    // model, "A" the variant and "03" the issue number 3. The last column is the length of the
    // unit list: 31 standard entries, 34 with the "cc" group, 37 with the "ml" group as well.
    void firmwareIssue_data()
    {
        QTest::addColumn<QString>("issue");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("issueNumber");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("relays");
        QTest::addColumn<int>("customUnits");

        // Model 740 with variant A has both unit groups from issue 3 on. Issue 2 below stays at
        // 34.
        QTest::newRow("E740A03") << "E740A03"
                                 << "740"
                                 << "A" << 3 << true << true << 37;
        QTest::newRow("E740A07") << "E740A07"
                                 << "740"
                                 << "A" << 7 << true << true << 37;
        QTest::newRow("E740A02") << "E740A02"
                                 << "740"
                                 << "A" << 2 << true << true << 34;
        QTest::newRow("E740A01") << "E740A01"
                                 << "740"
                                 << "A" << 1 << true << true << 34;
        QTest::newRow("E740S01") << "E740S01"
                                 << "740"
                                 << "S" << 1 << true << true << 34;
        // A higher issue number alone does not bring the "ml" units: variant B at issue 5 still
        // has 34 entries.
        QTest::newRow("E740B05") << "E740B05"
                                 << "740"
                                 << "B" << 5 << true << true << 34;
        // On model 741 the variants S01, A00 and A01 have neither the extended features nor the
        // relays, and without the extended features no flow units are added.
        QTest::newRow("E741S01") << "E741S01"
                                 << "741"
                                 << "S" << 1 << false << false << 31;
        QTest::newRow("E741A01") << "E741A01"
                                 << "741"
                                 << "A" << 1 << false << false << 31;
        QTest::newRow("E741A00") << "E741A00"
                                 << "741"
                                 << "A" << 0 << false << false << 31;
        // From issue 2 on, a 741 of variant A has the extended features and the "cc" units, but
        // still no relays. The two flags are therefore decided separately.
        QTest::newRow("E741A02") << "E741A02"
                                 << "741"
                                 << "A" << 2 << true << false << 34;
        // Both digits count, so this is issue 10 and ranks above 2. Reading one digit would give 1
        // and take the extended features away.
        QTest::newRow("E741A10") << "E741A10"
                                 << "741"
                                 << "A" << 10 << true << false << 34;
        // Among the 741 variants in this table B is the one with relays. C at the same issue has
        // the extended features without them.
        QTest::newRow("E741B01") << "E741B01"
                                 << "741"
                                 << "B" << 1 << true << true << 34;
        QTest::newRow("E741C01") << "E741C01"
                                 << "741"
                                 << "C" << 1 << true << false << 34;
        QTest::newRow("E773S01") << "E773S01"
                                 << "773"
                                 << "S" << 1 << true << true << 34;
        // The model stays text, so letters are no error. A model other than 741 keeps both flags
        // set.
        QTest::newRow("model no number") << "EXYZS01"
                                         << "XYZ"
                                         << "S" << 1 << true << true << 34;
        // The variant is compared with its case: "a" is not "A", so issue 3 does not bring the
        // "ml" units here.
        QTest::newRow("lower-case variant") << "E740a03"
                                            << "740"
                                            << "a" << 3 << true << true << 34;
        // Reading stops at the first character that is no digit, so "1x" gives 1, while "x5" in
        // the next row gives 0.
        QTest::newRow("one issue digit") << "E741S1x"
                                         << "741"
                                         << "S" << 1 << false << false << 31;
        QTest::newRow("issue not digits") << "E741Sx5"
                                          << "741"
                                          << "S" << 0 << false << false << 31;
        QTest::newRow("issue ends at CR") << "E741S"
                                          << "741"
                                          << "S" << 0 << false << false << 31;
        // With the variant missing, the CR that ends the line slides into its place and is taken
        // as the letter. It matches neither S nor A, so the extended features are on.
        QTest::newRow("no variant") << "E741"
                                    << "741"
                                    << "\r" << 0 << true << false << 34;
        // The line is a lone CR, too short for a model or a variant. Both stay empty and the flags
        // take the values of an instrument that is not a 741.
        QTest::newRow("empty line") << ""
                                    << ""
                                    << "" << 0 << true << true << 34;
    }
    void firmwareIssue()
    {
        QFETCH(QString, issue);
        QFETCH(QString, model);
        QFETCH(QString, variant);
        QFETCH(int, issueNumber);
        QFETCH(bool, extended);
        QFETCH(bool, relays);
        QFETCH(int, customUnits);

        // Through the real exchange: the reply line, CR included, is the issue.
        TestRig rig;
        rig.instrument.setFirmwareIssue(issue);
        QSignalSpy identified(&rig.ops, &Instrument::identified);
        rig.ops.IdentifyInstrument();
        QCOMPARE(rig.wire(), QStringList{"!I"});
        QCOMPARE(identified.count(), 1);

        const InstrumentId &id = rig.ops.id();
        // The CR is kept in the stored issue, so code that compares or shows this text has to
        // allow for it.
        QCOMPARE(id.FirmwareIssue, issue + QLatin1Char('\r'));
        QCOMPARE(id.ModelCode, model);
        QCOMPARE(id.VariantLetter, variant);
        QCOMPARE(id.IssueNumber, issueNumber);
        QCOMPARE(id.ExtendedFeatures, extended);
        QCOMPARE(id.RelaysFitted, relays);

        QStringList units = standardUnits();
        // The result tells whether the list now has flow units, not whether it was changed. A
        // second call with the same identity returns true again.
        const bool flowUnitsAdded = applyCustomUnitExtras(units, id);
        QCOMPARE(units.size(), customUnits);
        QCOMPARE(flowUnitsAdded, customUnits > StandardCustomUnitCount);
        QCOMPARE(units.mid(0, StandardCustomUnitCount), standardUnits());
        // The expected extras are the first customUnits - 31 of the six: none for 31, the three
        // "cc" units for 34, all six for 37.
        QCOMPARE(units.mid(StandardCustomUnitCount), (kCc + kMl).mid(0, customUnits - 31));
    }

    // Blanks and a CR around the digits are tolerated, but one other character spoils the whole
    // code: "74X" gives no number, not 74. Leading zeros are dropped, so "074" is 74.
    void modelNumber_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<int>>("number");
        QTest::newRow("740") << "740" << std::optional<int>(740);
        QTest::newRow("leading zero") << "074" << std::optional<int>(74);
        QTest::newRow("blank") << " 74" << std::optional<int>(74);
        QTest::newRow("letters") << "74X" << std::optional<int>();
        QTest::newRow("CR") << "74\r" << std::optional<int>(74);
        QTest::newRow("sign only") << "-" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
        QTest::newRow("point") << "7.4" << std::optional<int>();
    }
    void modelNumber()
    {
        QFETCH(QString, code);
        QFETCH(std::optional<int>, number);
        InstrumentId id;
        id.ModelCode = code;
        QCOMPARE(id.modelNumber(), number);
    }

    // Identifying a plain instrument after one with the "ml" units leaves
    // the standard entries only, and back again.
    void customUnitsFollowEachIdentification()
    {
        TestRig rig;
        QStringList units = standardUnits();
        // The list is captured by reference and kept between calls, so each identification has to
        // work from what the previous one left.
        const auto identifyAs = [&](const QString &issue) {
            rig.instrument.setFirmwareIssue(issue);
            rig.ops.IdentifyInstrument();
            return applyCustomUnitExtras(units, rig.ops.id());
        };
        QVERIFY(identifyAs(QStringLiteral("E740A03")));
        QCOMPARE(units, standardUnits() + kCc + kMl);
        QVERIFY(!identifyAs(QStringLiteral("E741S01")));
        QCOMPARE(units, standardUnits());
        QVERIFY(identifyAs(QStringLiteral("E741B01")));
        QCOMPARE(units, standardUnits() + kCc);
        QVERIFY(identifyAs(QStringLiteral("E740A03")));
        QCOMPARE(units, standardUnits() + kCc + kMl);
        QVERIFY(identifyAs(QStringLiteral("E740A03"))); // nothing to do
        QCOMPARE(units, standardUnits() + kCc + kMl);
    }

    // Shows the single steps, since an attached combo box sees each of them and not just the final
    // list.
    void customUnitsEditOrder_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("log");
        // Removal runs from the end, so the positions of the entries still to go do not shift.
        // Starting at 31 would move "cc/min" to 31 as well.
        QTest::newRow("both groups go, ml first")
            << kCc + kMl << QStringList() << QStringList{"-36 ml/hour", "-35 ml/min", "-34 ml/sec",
                                                         "-33 cc/hour", "-32 cc/min", "-31 cc/sec"};
        QTest::newRow("ml group goes")
            << kCc + kMl << kCc << QStringList{"-36 ml/hour", "-35 ml/min", "-34 ml/sec"};
        // Entries that are already right at the front of the extras stay untouched, and just the
        // missing tail is added.
        QTest::newRow("ml group comes")
            << kCc << kCc + kMl << QStringList{"+34 ml/sec", "+35 ml/min", "+36 ml/hour"};
        QTest::newRow("both come")
            << QStringList() << kCc + kMl << QStringList{"+31 cc/sec", "+32 cc/min", "+33 cc/hour",
                                                         "+34 ml/sec", "+35 ml/min", "+36 ml/hour"};
        QTest::newRow("nothing to do") << kCc << kCc << QStringList();
        // The text at 31 differs from the wanted "cc/sec", so that entry is removed before the
        // right ones go in. Comparing lengths alone would have kept it.
        QTest::newRow("a stray entry is replaced")
            << QStringList{"ml/sec"} << kCc
            << QStringList{"-31 ml/sec", "+31 cc/sec", "+32 cc/min", "+33 cc/hour"};
    }
    void customUnitsEditOrder()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, log);
        RecordingList list{standardUnits() + before, {}};
        // This variant takes the wanted extras directly, without an identity, so combinations can
        // be tried that no firmware issue in the table produces.
        applyCustomUnitExtras(list, extras);
        QCOMPARE(list.log, log);
        QCOMPARE(list.items, standardUnits() + extras);
    }

    // A list with fewer than the standard entries is left as it is and the result is false, even
    // for an identity that would bring both groups. The positions from 31 on would make no sense
    // in it.
    void customUnitsNeedTheStandardEntries()
    {
        QStringList units{"only", "a", "few"};
        InstrumentId id = InstrumentId::fromFirmwareIssue(QStringLiteral("E740A03\r"));
        QVERIFY(!applyCustomUnitExtras(units, id));
        QCOMPARE(units, (QStringList{"only", "a", "few"}));
    }

    // After a failed identification the two flags are false, but issue, model and number still
    // describe the instrument last reached. A filled ModelCode is therefore no proof that the
    // latest attempt worked.
    void identifyFailureClearsOnlyTheFlags()
    {
        TestRig rig;
        rig.ops.IdentifyInstrument();
        QVERIFY(rig.ops.id().ExtendedFeatures);
        QVERIFY(rig.ops.id().RelaysFitted);

        rig.MSComm1.setDevice(nullptr); // the instrument goes silent
        QSignalSpy identified(&rig.ops, &Instrument::identified);
        rig.ops.IdentifyInstrument();
        // The signal comes after a failure too, so a receiver has to look at the flags or at
        // fFailRx to know the outcome.
        QCOMPARE(identified.count(), 1);
        const InstrumentId &id = rig.ops.id();
        QVERIFY(!id.ExtendedFeatures);
        QVERIFY(!id.RelaysFitted);
        QCOMPARE(id.FirmwareIssue, QStringLiteral("E740A03\r"));
        QCOMPARE(id.ModelCode, QStringLiteral("740"));
        QCOMPARE(id.IssueNumber, 3);
        QVERIFY(rig.transport.fFailRx);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});

        // The flags are clear, so the flow units go with them.
        QStringList units = standardUnits() + kCc + kMl;
        QVERIFY(!applyCustomUnitExtras(units, id));
        QCOMPARE(units, standardUnits());
    }

    void paramFlagRead_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("set");
        QTest::newRow("bit 0 of 1") << 1 << 0 << true;
        QTest::newRow("bit 0 of 2") << 2 << 0 << false;
        QTest::newRow("bit 1 of 2") << 2 << 1 << true;
        QTest::newRow("bit 1 of 5") << 5 << 1 << false;
        // Bit 15 is the top bit of a parameter word, and 32768 has that bit alone.
        QTest::newRow("bit 15 of 32768") << 32768 << 15 << true;
        QTest::newRow("bit 0 of 0") << 0 << 0 << false;
        // A negative word is read in two's complement, where -1 has each bit set.
        QTest::newRow("bit 1 of -1") << -1 << 1 << true;
    }
    void paramFlagRead()
    {
        QFETCH(int, word);
        QFETCH(int, bit);
        QFETCH(bool, set);
        TestRig rig;
        rig.instrument.setParam(22, word);
        QCOMPARE(rig.ops.ParamFlag(22, bit), set);
        QCOMPARE(rig.wire(), QStringList{"!VE 22"});
        QVERIFY(!rig.transport.fFailRx);
    }

    // The whole word is written back with one bit changed, so the expected text also proves that
    // the neighbours survived: 6 with bit 0 set becomes 7.
    void paramFlagWrite_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("set bit 0") << 0 << 0 << 1 << "!SE 22 1";
        QTest::newRow("set bit 0, others kept") << 6 << 0 << 1 << "!SE 22 7";
        QTest::newRow("set a set bit") << 3 << 1 << 1 << "!SE 22 3";
        // Both 1 and -1 set the bit, so either form of a true value works: 4 with bit 1 set is 6.
        QTest::newRow("-1 sets too") << 4 << 1 << -1 << "!SE 22 6";
        QTest::newRow("clear bit 0") << 7 << 0 << 0 << "!SE 22 6";
        QTest::newRow("clear bit 1") << 3 << 1 << 0 << "!SE 22 1";
        // A value of 2 clears the bit just as 0 does, so not every non-zero value means set: 3
        // without bit 0 is 2.
        QTest::newRow("2 clears") << 3 << 0 << 2 << "!SE 22 2";
        QTest::newRow("clear a clear bit") << 4 << 0 << 0 << "!SE 22 4";
        QTest::newRow("clear in a full word") << 65535 << 0 << 0 << "!SE 22 65534";
        QTest::newRow("clear bit 15") << 65535 << 15 << 0 << "!SE 22 32767";
        // The word is cut to 16 bits before it is written: -1 becomes 65535, and without bit 1
        // that is 65533, not -3.
        QTest::newRow("clear keeps 16 bits of -1") << -1 << 1 << 0 << "!SE 22 65533";
    }
    void paramFlagWrite()
    {
        QFETCH(int, word);
        QFETCH(int, bit);
        QFETCH(int, value);
        QFETCH(QString, written);
        TestRig rig;
        rig.instrument.setParam(22, word);
        rig.ops.ParamFlag(22, bit, value);
        // The order is fixed: read the word, write it changed, then store the user block. The read
        // comes first because the other bits are known from nowhere else.
        QCOMPARE(rig.wire(), (QStringList{"!VE 22", written, "!SU"}));
        // "!SE 22 " is seven characters long, so the text from there on is the value alone.
        QCOMPARE(rig.instrument.param(22), written.mid(7).toInt());
        QVERIFY(rig.instrument.userChecksumValid()); // stored
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // A failed read gives false, the same answer as a clear bit. Only fFailRx, set here, tells the
    // two apart.
    void paramFlagReadFails()
    {
        TestRig rig;
        rig.MSComm1.setDevice(nullptr);
        QVERIFY(!rig.ops.ParamFlag(22, 0));
        QVERIFY(rig.transport.fFailRx);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
    }

    void paramFlagWriteStopsWhenTheReadFails()
    {
        ScriptedDevice device; // outlives the rig, whose line lets go of it
        TestRig rig;
        rig.MSComm1.setDevice(&device);
        rig.ops.ParamFlag(22, 0, 1);
        QCOMPARE(device.lines, (QList<QByteArray>(5, "!VE 22"))); // five tries, no write
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
    }

    // An "Error" reply holds no value: writing it back with one bit changed
    // would wipe the other option bits. A number that is no 16-bit word is
    // no parameter value either.
    void paramFlagWriteNeedsANumber_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("Error") << QByteArray("Error\r");
        // The reply fills the six characters that are read, so the number is complete and refused
        // for its size: 99998 is above 65535.
        QTest::newRow("beyond 16 bits") << QByteArray(" 99998\r");
        QTest::newRow("below 16 bits") << QByteArray("-40000\r");
    }
    void paramFlagWriteNeedsANumber()
    {
        QFETCH(QByteArray, reply);
        ScriptedDevice device; // outlives the rig, whose line lets go of it
        TestRig rig;
        // The reply is captured by value, so the answer function does not depend on the test's
        // local variable.
        device.answer = [reply](const QByteArray &line) { return echoThen(line, reply); };
        rig.MSComm1.setDevice(&device);
        QVERIFY(!rig.ops.ParamFlag(22, 0));
        rig.ops.ParamFlag(22, 0, 1);
        rig.ops.ParamFlag(22, 1, 0);
        // Three calls give three queries and nothing else: neither setting nor clearing a bit goes
        // on to "!SE" or "!SU" without a usable word.
        QCOMPARE(device.lines, (QList<QByteArray>(3, "!VE 22")));
        // The exchange itself succeeded, so no failure is flagged and no message appears. A clear
        // fFailRx therefore does not prove that the reply held a value.
        QVERIFY(!rig.transport.fFailRx);
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // The value stands in the first six characters; what follows is not read.
    void paramFlagReadsSixCharacters()
    {
        ScriptedDevice device; // outlives the rig, whose line lets go of it
        TestRig rig;
        device.answer = [](const QByteArray &line) {
            return echoThen(line, line.startsWith("!VE") ? " 000019\r" : "OK\r");
        };
        rig.MSComm1.setDevice(&device);
        QVERIFY(rig.ops.ParamFlag(22, 0));  // " 00001" of " 000019"
        QVERIFY(!rig.ops.ParamFlag(22, 1)); // 19 would have bit 1
        rig.ops.ParamFlag(22, 3, 1);
        // The fourth line is the write, after three queries. It holds 1 with bit 3 set, which is
        // 9; taken from 19 it would have been 27.
        QCOMPARE(device.lines.at(3), QByteArray("!SE 22 9"));
    }

    // The identity is at most eight characters, taken without the CR. No value means that the
    // instrument gave none, which differs from an empty text.
    void showUnitId_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<QString>>("shown");
        QTest::newRow("eight characters")
            << QByteArray("0012AB34\r") << std::optional<QString>("0012AB34");
        QTest::newRow("longer is cut")
            << QByteArray("0012AB3499\r") << std::optional<QString>("0012AB34");
        QTest::newRow("shorter, without its CR")
            << QByteArray("1234\r") << std::optional<QString>("1234");
        // "OK" and "Error" are ordinary answers to a command and no identity, so there is nothing
        // to show. They count only as the whole line and in this case, as the rows below prove.
        QTest::newRow("OK") << QByteArray("OK\r") << std::optional<QString>();
        QTest::newRow("Error") << QByteArray("Error\r") << std::optional<QString>();
        QTest::newRow("OK is matched whole")
            << QByteArray("OKAY\r") << std::optional<QString>("OKAY");
        QTest::newRow("Error in other case")
            << QByteArray("ERROR\r") << std::optional<QString>("ERROR");
        // An empty line is still a completed reply, so the result holds an empty text rather than
        // no value.
        QTest::newRow("empty line") << QByteArray("\r") << std::optional<QString>("");
    }
    void showUnitId()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, shown);
        ScriptedDevice device; // outlives the rig, whose line lets go of it
        TestRig rig;
        device.answer = [&](const QByteArray &line) { return echoThen(line, reply); };
        rig.MSComm1.setDevice(&device);
        rig.transport.fFailRx = true; // an earlier failure does not cause a retry pause
        QCOMPARE(rig.ops.ShowUnitId(), shown);
        QCOMPARE(device.lines, QList<QByteArray>{"!U"});
        QVERIFY(!rig.transport.fFailRx);
        QVERIFY(rig.clock.now() < Clock::ms(200));
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // The time separates two kinds of failure. A wrong echo is noticed at once, while missing
    // bytes cost the wait of half a second. The reply without a CR counts as missing, although its
    // eight characters have arrived.
    void showUnitIdTriesOnce_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("seconds");
        QTest::newRow("silent") << QByteArray() << 0.5;
        QTest::newRow("wrong echo") << QByteArray("!u\r0012AB34\r") << 0.0;
        QTest::newRow("echo only") << QByteArray("!U\r") << 0.5;
        QTest::newRow("reply without CR") << QByteArray("!U\r0012AB34") << 0.5;
    }
    void showUnitIdTriesOnce()
    {
        QFETCH(QByteArray, answer);
        QFETCH(double, seconds);
        ScriptedDevice device; // outlives the rig, whose line lets go of it
        TestRig rig;
        device.answer = [&](const QByteArray &) { return answer; };
        rig.MSComm1.setDevice(&device);
        QCOMPARE(rig.ops.ShowUnitId(), std::nullopt);
        QCOMPARE(device.lines, QList<QByteArray>{"!U"});
        QVERIFY(rig.transport.fFailRx);
        // A missing identity raises no message, unlike a failed ParamFlag read. The caller learns
        // of it from the empty result and fFailRx.
        QVERIFY(rig.prompts.messageTexts().isEmpty());
        QVERIFY(!rig.transport.indicatorVisible());
        // The upper bound leaves a tenth of a second for the exchange itself, too little for a
        // second half-second wait.
        QVERIFY(rig.clock.seconds() <= seconds + 0.1);
        QVERIFY(rig.clock.seconds() >= seconds);
    }

    void showUnitIdFromTheSimulatedInstrument_data()
    {
        QTest::addColumn<std::optional<QString>>("reply"); // empty: from parameters 17, 18
        QTest::addColumn<std::optional<QString>>("shown");
        // The simulated instrument joins parameters 17 and 18 as four hexadecimal digits each:
        // 0x0012 and 0xAB34 give "0012AB34". The leading zeros belong to the identity.
        QTest::newRow("from the parameters")
            << std::optional<QString>() << std::optional<QString>("0012AB34");
        QTest::newRow("eight") << std::optional<QString>("ABCDEF01")
                               << std::optional<QString>("ABCDEF01");
        QTest::newRow("longer") << std::optional<QString>("ABCDEF0123")
                                << std::optional<QString>("ABCDEF01");
        QTest::newRow("OK") << std::optional<QString>("OK") << std::optional<QString>();
        QTest::newRow("Error") << std::optional<QString>("Error") << std::optional<QString>();
    }
    void showUnitIdFromTheSimulatedInstrument()
    {
        QFETCH(std::optional<QString>, reply);
        QFETCH(std::optional<QString>, shown);
        TestRig rig;
        rig.instrument.setParam(17, 0x0012);
        rig.instrument.setParam(18, 0xAB34);
        if (reply)
            rig.instrument.setUnitIdReply(*reply);
        QCOMPARE(rig.ops.ShowUnitId(), shown);
        QCOMPARE(rig.wire(), QStringList{"!U"});
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // The same failures as with the scripted device, now produced by the simulated instrument's
    // own fault switches.
    void showUnitIdOfAFaultyInstrument_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("silent") << 0;
        QTest::newRow("garbled echo") << 1;
        QTest::newRow("echo in other case") << 2;
        QTest::newRow("echo only") << 3;
    }
    void showUnitIdOfAFaultyInstrument()
    {
        QFETCH(int, fault);
        TestRig rig;
        switch (fault) {
        case 0:
            rig.instrument.setSilent(true);
            break;
        case 1:
            rig.instrument.setGarbledEcho(true);
            break;
        case 2:
            rig.instrument.setEchoCaseSwapped(true);
            break;
        default:
            rig.instrument.setEchoOnly(true);
            break;
        }
        QCOMPARE(rig.ops.ShowUnitId(), std::nullopt);
        QVERIFY(rig.transport.fFailRx);
        QVERIFY(rig.prompts.messageTexts().isEmpty());
        QVERIFY(rig.clock.seconds() <= 0.6); // one try, no retry pause
        // The wire is compared just for the faults in which the instrument still takes part in the
        // exchange.
        if (fault != 0)
            QCOMPARE(rig.wire(), QStringList{"!U"});
    }

    void storeCommandsWaitAfterwards_data()
    {
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<bool>("silent");
        QTest::newRow("!SU") << false << false;
        QTest::newRow("!SC") << true << false;
        QTest::newRow("!SU, no instrument") << false << true;
        QTest::newRow("!SC, no instrument") << true << true;
    }
    // Both store commands have to hold the caller for 400 ms after the exchange, and they do so
    // even when nobody answered.
    void storeCommandsWaitAfterwards()
    {
        QFETCH(bool, calibration);
        QFETCH(bool, silent);
        const QString command = QLatin1String(calibration ? "!SC" : "!SU");

        // The bare exchange, for the time it takes.
        TestRig bare;
        if (silent)
            bare.MSComm1.setDevice(nullptr);
        // A rig of its own measures the exchange alone. Its length differs between an answering
        // and a silent line, and subtracting it leaves the pause.
        bare.transport.SendNRecieve(command);
        const Clock::Micros exchange = bare.clock.now();

        TestRig rig;
        if (silent)
            rig.MSComm1.setDevice(nullptr);
        bool waitingAfter = false;
        // Set up before the call, because the operation returns only when its pause is over. The
        // probe fires 200 ms after the exchange, halfway through the 400, and sees whether the
        // wait flag is up.
        rig.clock.callAt(exchange + Clock::ms(200), &rig.transport,
                         [&] { waitingAfter = rig.utils.WaitInProgress; });
        if (calibration)
            rig.ops.SaveCalibration();
        else
            rig.ops.SaveUserSettings();
        QCOMPARE(rig.clock.now() - exchange, Clock::ms(400));
        QVERIFY(waitingAfter);
        QCOMPARE(rig.transport.fFailRx, silent);
        if (!silent)
            QCOMPARE(rig.wire(), QStringList{command});
        QCOMPARE(rig.prompts.messageTexts(), silent ? QStringList{kLost} : QStringList());
    }

    // This command is complete with its echo. The exchange succeeds without a reply line, and the
    // bounds show that about 300 ms pass before the call returns.
    void zeroSendsEchoOnly()
    {
        TestRig rig;
        rig.ops.ZeroInstrument();
        QCOMPARE(rig.wire(), QStringList{"!Z"});
        QVERIFY(!rig.transport.fFailRx);
        QVERIFY(rig.clock.now() >= Clock::ms(300));
        QVERIFY(rig.clock.now() < Clock::ms(400));
    }

    // The answer comes from a fresh identification, not from an identity read earlier, so a
    // changed or lost instrument is noticed.
    void checkTestFunctions_data()
    {
        QTest::addColumn<QString>("issue");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("test outputs") << "E740A03" << false << true << QStringList();
        QTest::newRow("none on 741S01") << "E741S01" << false << false
                                        << QStringList{"Function not available in this instrument"};
        // A lost instrument gives the message about the connection alone. Saying as well that the
        // function is not available would blame the instrument's type for a broken line.
        QTest::newRow("instrument lost") << "E740A03" << true << false << QStringList{kLost};
    }
    void checkTestFunctions()
    {
        QFETCH(QString, issue);
        QFETCH(bool, silent);
        QFETCH(bool, available);
        QFETCH(QStringList, messages);
        TestRig rig;
        rig.instrument.loadVariant(issue);
        rig.instrument.setSilent(silent);
        QCOMPARE(rig.ops.CheckTestFunctions(rig.prompts), available);
        QCOMPARE(rig.prompts.messageTexts(), messages);
        if (!silent)
            QCOMPARE(rig.wire(), QStringList{"!I"});
    }

    // A refusal is the exact line "Error" with its CR. Without the CR the line is not complete,
    // and other spellings do not count.
    void refusalIsTheErrorLine_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Error") << "Error\r" << true;
        QTest::newRow("OK") << "OK\r" << false;
        QTest::newRow("a value") << " 00120\r" << false;
        QTest::newRow("no CR") << "Error" << false;
        QTest::newRow("other case") << "ERROR\r" << false;
        QTest::newRow("empty") << "" << false;
    }
    void refusalIsTheErrorLine()
    {
        QFETCH(QString, reply);
        QFETCH(bool, refused);
        QCOMPARE(Transport::isRefusal(reply), refused);
    }

    void refusedWriteIsACompletedExchange()
    {
        TestRig rig;
        // Parameter 99 lies beyond the map, which ends at 63, and the simulated instrument refuses
        // it. The call still returns true, because echo and reply both arrived; whether the value
        // was accepted is a separate question.
        QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!SE 99 1")));
        QVERIFY(!rig.transport.fFailRx);
        QVERIFY(rig.transport.lastReplyRefused());
        QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!SE 04 100")));
        // The refusal belongs to the latest exchange, so it has to be asked for before the next
        // command is sent.
        QVERIFY(!rig.transport.lastReplyRefused());
    }
};

// A core application is enough here, since the prompts are recorded by the rig and the unit lists
// are plain objects.
QTEST_GUILESS_MAIN(TestInstrument)
#include "tst_instrument.moc"
