// The device tests' logic without widgets: the live reading's display text
// and value, the trend series' bounds and figures, the "!M" verdicts and the
// relay mask rules.
#include "devicetests/livereading.h"
#include "devicetests/measurement.h"
#include "devicetests/outputteststate.h"
#include "devicetests/trendseries.h"

#include <QTest>

#include <optional>

// Runs fixed inputs through free functions and small state objects and compares the exact strings,
// numbers and masks that come out. Qt Test calls a "_data" slot first, then runs the slot of the
// same name once per row, so column names and types must agree between the two. The slots share no
// state: the trend and mask tests build their own local objects, so they can run alone or in any
// order. The metatype declared here lets an optional double be a table column, where an empty one
// stands for "no value".
Q_DECLARE_METATYPE(std::optional<double>)

class TestDeviceTestLogic : public QObject
{
    Q_OBJECT
private slots:
    void readingText_data();
    void readingText();
    void trendKeepsFiveMinutesAndTheRunFigures();
    void trendIsBounded();
    void trendValueRangeHasAMargin();
    void readingDecimals_data();
    void readingDecimals();
    void trendFigures_data();
    void trendFigures();
    void verdicts_data();
    void verdicts();
    void roundNeedsExactly35Characters_data();
    void roundNeedsExactly35Characters();
    void maskRules_data();
    void maskRules();
};

void TestDeviceTestLogic::readingText_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<std::optional<double>>("value");

    using V = std::optional<double>;
    QTest::newRow("positive gets a blank") << "12.5\r"
                                           << " 12.5\r"
                                           << " 12.5" << V(12.5);
    QTest::newRow("minus stays as it is") << "-3.25\r"
                                          << "-3.25\r"
                                          << "-3.25" << V(-3.25);
    QTest::newRow("blank already there") << " 7\r"
                                         << "  7\r"
                                         << "  7" << V(7.0);
    // An empty buffer gets no blank, while a lone CR in the next row does: the blank needs some
    // first character other than a minus.
    QTest::newRow("empty stays empty") << ""
                                       << ""
                                       << "" << V();
    QTest::newRow("only the CR") << "\r"
                                 << " \r"
                                 << " " << V();
    QTest::newRow("not a number") << "Error\r"
                                  << " Error\r"
                                  << " Error" << V();
    QTest::newRow("overrange mark") << "-----\r"
                                    << "-----\r"
                                    << "-----" << V();
    // With no CR yet there is nothing to strip, and the trailing point still parses, giving 12.
    QTest::newRow("part of a line") << "12."
                                    << " 12."
                                    << " 12." << V(12.0);
    QTest::newRow("two points") << "1.2.3\r"
                                << " 1.2.3\r"
                                << " 1.2.3" << V();
    // The whole text has to be a number; a leading 12.5 is not picked out of it.
    QTest::newRow("number then text") << "12.5 Pa\r"
                                      << " 12.5 Pa\r"
                                      << " 12.5 Pa" << V();
    QTest::newRow("markup shown as text") << "<b>1</b>\r"
                                          << " <b>1</b>\r"
                                          << " <b>1</b>" << V();
    QTest::newRow("sign only") << "-\r"
                               << "-\r"
                               << "-" << V();
    // Thirteen digits would convert to a double without trouble, so the missing value comes from a
    // limit in readingValue itself.
    QTest::newRow("too many digits") << "1234567890123\r"
                                     << " 1234567890123\r"
                                     << " 1234567890123" << V();
}

void TestDeviceTestLogic::readingText()
{
    QFETCH(QString, buffer);
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    QFETCH(std::optional<double>, value);
    QCOMPARE(withReadingBlank(buffer), kept);
    // Each step is fed the expected result of the one before, not the actual one. A failing
    // QCOMPARE leaves the function, so the later steps then don't run for that row.
    QCOMPARE(displayTextOf(kept), shown);
    QCOMPARE(readingValue(shown), value);
}

void TestDeviceTestLogic::trendKeepsFiveMinutesAndTheRunFigures()
{
    TrendSeries s;
    QVERIFY(s.isEmpty());
    // One reading a second for ten minutes: values 0..599.
    for (int i = 0; i < 600; ++i)
        s.add(i, i);
    // The window is 300 seconds with its edge included: the newest reading is at 599, and 599 -
    // 300 = 299 is still kept.
    QCOMPARE(s.points().front().x(), 299.0);
    QCOMPARE(s.points().back().x(), 599.0);
    QCOMPARE(s.timeRange().low, 299.0);
    QCOMPARE(s.timeRange().high, 599.0);
    // The figures are the whole run's, not the window's.
    QCOMPARE(s.count(), 600);
    QCOMPARE(s.minimum(), 0.0);
    QCOMPARE(s.maximum(), 599.0);
    // (0 + 599) / 2 = 299.5. Over the kept points alone the mean would be 449.
    QCOMPARE(s.mean(), 299.5);
    s.clear();
    QVERIFY(s.isEmpty());
    QVERIFY(s.points().empty());
    // An empty series has a mean of 0, not the NaN of a division by zero.
    QCOMPARE(s.mean(), 0.0);
    // A young run's time axis starts at 0.
    s.add(2, 1);
    QCOMPARE(s.timeRange().low, 0.0);
}

void TestDeviceTestLogic::trendIsBounded()
{
    TrendSeries s;
    // Far faster than the loop can go: the cap holds, the newest stay.
    for (int i = 0; i < 20000; ++i)
        s.add(i * 0.001, i);
    // 20000 readings 1 ms apart span just 20 seconds, well inside the five minutes, so age removes
    // nothing and the cap alone shortens the list.
    QCOMPARE(int(s.points().size()), TrendSeries::MaxPoints);
    QCOMPARE(s.points().back().y(), 19999.0);
    QCOMPARE(s.count(), 20000);
    // A value that is no number is not recorded.
    s.add(30, std::numeric_limits<double>::quiet_NaN());
    // One NaN taken into a sum would turn the mean into NaN for the rest of the run.
    QCOMPARE(s.count(), 20000);
}

void TestDeviceTestLogic::trendValueRangeHasAMargin()
{
    TrendSeries s;
    s.add(0, 10);
    s.add(1, 20);
    // The span is 20 - 10 = 10 and the margin 1 on each side, giving 9 to 21.
    QCOMPARE(s.valueRange().low, 9.0);
    QCOMPARE(s.valueRange().high, 21.0);
    TrendSeries flat;
    flat.add(0, 0);
    // Equal values have a span of 0, and a share of that is no margin; the range must still open
    // on both sides of the value.
    QVERIFY(flat.valueRange().low < 0 && flat.valueRange().high > 0);
}

void TestDeviceTestLogic::readingDecimals_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("decimals");
    QTest::newRow("two") << " 12.50" << 2;
    QTest::newRow("negative, one") << "-0.5" << 1;
    QTest::newRow("whole") << " 1234" << 0;
    QTest::newRow("trailing point") << " 12." << 0;
    // Blanks after the last digit don't count as decimals.
    QTest::newRow("blanks after") << " 1.000  " << 3;
    QTest::newRow("no number") << " Error" << 0;
    QTest::newRow("two points") << " 1.2.3" << 0;
}

void TestDeviceTestLogic::readingDecimals()
{
    QFETCH(QString, shown);
    QFETCH(int, decimals);
    // The leading "::" is needed because inside the class this slot's own name hides the free
    // function.
    QCOMPARE(::readingDecimals(shown), decimals);
}

void TestDeviceTestLogic::trendFigures_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("decimals"); // of each reading
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // With no readings the labels stand alone, without figures or unit.
    QTest::newRow("empty run") << QList<double>{} << QList<int>{} << "Pa"
                               << "en_GB"
                               << "Min\nMax\nMean";
    QTest::newRow("display's decimals, unit")
        << QList<double>{12.5, 12.75, 13} << QList<int>{2, 2, 2} << "Pa"
        << "en_GB"
        << "Min 12.50 Pa\nMax 13.00 Pa\nMean 12.75 Pa";
    // A reading that showed fewer decimals does not take them from the rest.
    QTest::newRow("the most decimals of the run")
        << QList<double>{2, 2.5} << QList<int>{0, 1} << "mb"
        << "en_GB"
        << "Min 2.0 mb\nMax 2.5 mb\nMean 2.3 mb";
    // The mean is 32 / 3 = 10.67, shown as 11 because no reading had decimals.
    QTest::newRow("whole counts, mean rounded")
        << QList<double>{10, 11, 11} << QList<int>{0, 0, 0} << "ltr/min"
        << "en_GB"
        << "Min 10 ltr/min\nMax 11 ltr/min\nMean 11 ltr/min";
    // Without a unit there is no blank after the figure either.
    QTest::newRow("no unit") << QList<double>{-1.5} << QList<int>{1} << ""
                             << "en_GB"
                             << "Min -1.5\nMax -1.5\nMean -1.5";
    // German formatting would by default write 1.234,5, so this row fails if grouping is left on.
    QTest::newRow("decimal comma, no grouping") << QList<double>{1234.5} << QList<int>{1} << "Pa"
                                                << "de_DE"
                                                << "Min 1234,5 Pa\nMax 1234,5 Pa\nMean 1234,5 Pa";
}

void TestDeviceTestLogic::trendFigures()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, decimals);
    QFETCH(QString, unit);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    TrendSeries s;
    // The index serves as the time in seconds. It also indexes the decimals, so both lists of a
    // row need the same length.
    for (qsizetype i = 0; i < values.size(); ++i)
        s.add(double(i), values[i], decimals[i]);
    // In the "most decimals" row the mean is 2.25, exactly halfway at one decimal, and has to come
    // out as 2.3.
    QCOMPARE(trendFiguresText(s, unit, QLocale(locale)), text);
}

void TestDeviceTestLogic::verdicts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pass");

    // The position in this array is the row number handed to verdictFor, so the order matters.
    const struct
    {
        const char *name;
        int low, high;
    } rows[] = {{"temperature", 2000, 5000},
                {"raw", -1000, 1000},
                {"compensated", -100, 100},
                {"linearised", -100, 100}};
    // Builds a six-character field: a minus or a blank, then five digits. Padding the absolute
    // value keeps the sign in front, so -100 becomes "-00100" and 2000 becomes " 02000".
    const auto field = [](int v) {
        return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
               QString::number(std::abs(v)).rightJustified(5, QLatin1Char('0'));
    };
    for (int r = 0; r < 4; ++r) {
        const int lo = rows[r].low, hi = rows[r].high;
        QTest::addRow("%s at lower bound", rows[r].name) << r << field(lo) << true;
        QTest::addRow("%s at upper bound", rows[r].name) << r << field(hi) << true;
        // The bounds themselves pass, so the nearest failures are one step outside: 1999 and 5001
        // for the temperature.
        QTest::addRow("%s one below", rows[r].name) << r << field(lo - 1) << false;
        QTest::addRow("%s one above", rows[r].name) << r << field(hi + 1) << false;
    }
    QTest::newRow("zero-padded positive") << 0 << "003456" << true;
    QTest::newRow("raw 001001") << 1 << "001001" << false;
    // 12 lies within -100 to 100, so this would pass if the digits were read and the letter
    // ignored.
    QTest::newRow("not a number") << 2 << "  12a " << false;
    // A blank field must not be read as 0, which would be within the bounds.
    QTest::newRow("blank field") << 2 << "      " << false;
}

void TestDeviceTestLogic::verdicts()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(bool, pass);
    // The three blanks in front match the value texts that roundResult produces.
    const QString label = QStringLiteral("   ") + field;
    QCOMPARE(Measurement::verdictFor(row, label),
             pass ? Measurement::Verdict::Pass : Measurement::Verdict::Fail);
}

void TestDeviceTestLogic::roundNeedsExactly35Characters_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("shown");
    QTest::newRow("34") << 34 << false;
    QTest::newRow("35") << 35 << true;
    QTest::newRow("36") << 36 << false;
    QTest::newRow("empty") << 0 << false;
}

void TestDeviceTestLogic::roundNeedsExactly35Characters()
{
    QFETCH(int, length);
    QFETCH(bool, shown);
    // Five fields of six characters, four blanks between them and the CR: 30 + 4 + 1 = 35.
    const QString reply = QStringLiteral("003456 -00120 000045 -00099 000000\r");
    QCOMPARE(reply.size(), 35);
    // Length 34 loses the CR, 36 gains a blank at the end, and 0 leaves nothing. The second
    // argument of roundResult stays the full reply, so the buffer's length alone decides the
    // result.
    const QString buffer = reply.left(std::min<int>(length, 35)).leftJustified(length, ' ');
    const auto rows = Measurement::roundResult(buffer, reply);
    QCOMPARE(rows.has_value(), shown);
    if (!shown)
        return;
    // The first four fields are compared, each behind three blanks. All pass: 3456 is within 2000
    // to 5000, -120 within 1000 either way, 45 and -99 within 100 either way.
    const QStringList texts{"   003456", "   -00120", "   000045", "   -00099"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows->at(i).valueText, texts.at(i));
        QCOMPARE(rows->at(i).verdict, Measurement::Verdict::Pass);
    }
}

void TestDeviceTestLogic::maskRules_data()
{
    // A gesture: "+n" the ON button of bit n, "-n" its OFF button, "|" a tick.
    QTest::addColumn<QString>("gestures");
    QTest::addColumn<bool>("relayTestActive");
    QTest::addColumn<QList<int>>("sent"); // masks sent, one entry per tick that sends

    QTest::newRow("first tick sends the idle mask") << "|" << false << QList<int>{255};
    // ON clears the relay's bit, so bits 1 and 2 give 255 - 2 - 4 = 249, sent as one mask at the
    // tick.
    QTest::newRow("both relays ON before a tick") << "| +1 +2 |" << true << QList<int>{255, 249};
    QTest::newRow("ON then OFF before a tick: nothing") << "| +1 -1 |" << true << QList<int>{255};
    // Both requests wait for the tick, and the order of the clicks is lost: whichever came first,
    // the OFF request sets the bit again and the mask stays 255.
    QTest::newRow("OFF then ON before a tick: the set still wins")
        << "| -1 +1 |" << true << QList<int>{255};
    // Bit 3 is worth 8: 255 - 8 = 247, then back to 255.
    QTest::newRow("valve ON, later OFF") << "| +3 | -3 |" << true << QList<int>{255, 247, 255};
    QTest::newRow("unchanged mask sends nothing")
        << "| +2 | +2 | |" << true << QList<int>{255, 251};
    QTest::newRow("no relay test: no change sent") << "| | |" << false << QList<int>{255};
}

void TestDeviceTestLogic::maskRules()
{
    QFETCH(QString, gestures);
    QFETCH(bool, relayTestActive);
    QFETCH(QList<int>, sent);
    OutputTestState s;
    QList<int> out;
    for (const QString &g : gestures.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (g == QLatin1String("|")) {
            // Requests go into the mask first, as maskDue and the recorded value both depend on
            // the updated mask.
            s.applyRequests();
            if (s.maskDue()) {
                out << s.OutputMask;
                s.ForceMaskSend = false;
            }
            // Recorded at every tick, sent or not, so the next tick has this one's mask as its
            // reference.
            s.LastMaskSent = s.OutputMask;
            continue;
        }
        const int bit = g.mid(1).toInt();
        if (g.startsWith(QLatin1Char('+')))
            s.requestOn(bit);
        else
            s.requestOff(bit);
        // An ON or an OFF request alike marks the relay test as active; a row with ticks only
        // leaves it off.
        s.RelayTestActive = true;
    }
    QCOMPARE(out, sent);
    QCOMPARE(s.RelayTestActive, relayTestActive);
    // Whatever mask the gestures left, such as 249, the reset must bring back the idle 255 and end
    // the relay test.
    s.ResetRLflags();
    QCOMPARE(s.OutputMask, 255);
    QVERIFY(!s.RelayTestActive);
}

// No application object is created, so code tested here must not need an event loop.
QTEST_APPLESS_MAIN(TestDeviceTestLogic)
#include "tst_devicetestlogic.moc"
