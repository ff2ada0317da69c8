// The widget-free halves of the "Final Settings" tab: the output range
// table, the correction of one calibration pass, the square-root bits, the
// pot band and pointer, and the meter's reply line.
#include "calibration/calibrationmath.h"
#include "calibration/meterreply.h"
#include "calibration/outputconfig.h"
#include "link/utils.h"

#include <QLocale>
#include <QTest>

using OutputConfig::Supply;
// Puts Supply into Qt's metatype system, through which addColumn<Supply>() and QFETCH carry the
// value from a table row to the test.
Q_DECLARE_METATYPE(Supply)

class TestCalibrationMath : public QObject
{
    Q_OBJECT
private slots:
    void everyRangeGivesItsRecord_data();
    void everyRangeGivesItsRecord();
    void listsOutsideTheTable();
    void correction_data();
    void correction();
    void loTolerance_data();
    void loTolerance();
    void settleConditions();
    void squareRootBits_data();
    void squareRootBits();
    void potBandAndPointer_data();
    void potBandAndPointer();
    void meterReply_data();
    void meterReply();
    void meterReplyInACommaLocale();
};

// The expected counts and targets are written out here instead of being taken from OutputConfig,
// so a slip in that table shows up as a failed row. The index comes from a row's place among the
// rows of its supply.
void TestCalibrationMath::everyRangeGivesItsRecord_data()
{
    QTest::addColumn<Supply>("supply");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("zeroDac");
    QTest::addColumn<double>("fsdDac");
    QTest::addColumn<double>("zeroTarget");
    QTest::addColumn<double>("fsdTarget");
    struct Row
    {
        Supply s;
        const char *entry;
        double z, f, zt, ft;
    };
    // Rows of one supply must stay together and in the order of its list. "0.1-0.5 v" is the sixth
    // 3-wire row and so gets index 5; a row put in before it would shift the index of those after
    // it.
    const Row rows[] = {
        {Supply::TwoWire, "4-20mA", 550, 3600, 4, 20},
        {Supply::ThreeWire, "0-0.5 v", 3, 3800, 0.002, 0.5},
        {Supply::ThreeWire, "0-1 v", 3, 3800, 0.002, 1},
        {Supply::ThreeWire, "0-2 v", 3, 3800, 0.002, 2},
        {Supply::ThreeWire, "0-5 v", 3, 3800, 0.003, 5},
        {Supply::ThreeWire, "0-10 v", 3, 3800, 0.004, 10},
        {Supply::ThreeWire, "0.1-0.5 v", 759, 3804, 0.1, 0.5},
        {Supply::ThreeWire, "0.2-1 v", 759, 3804, 0.2, 1},
        {Supply::ThreeWire, "0.4-2 v", 759, 3804, 0.4, 2},
        {Supply::ThreeWire, "1-5 v", 759, 3804, 1, 5},
        {Supply::ThreeWire, "2-10 v", 759, 3804, 2, 10},
        {Supply::FourWire, "0-0.5 v", 495, 3820, 0, 0.5},
        {Supply::FourWire, "0-1 v", 495, 3820, 0, 1},
        {Supply::FourWire, "0-2 v", 495, 3820, 0, 2},
        {Supply::FourWire, "0-5 v", 495, 3820, 0, 5},
        {Supply::FourWire, "0-10 v", 495, 3820, 0, 10},
        {Supply::FourWire, "\u00b1 0.5 v", 433, 3700, -0.5, 0.5},
        {Supply::FourWire, "\u00b1 1 v", 433, 3700, -1, 1},
        {Supply::FourWire, "\u00b1 2 v", 433, 3700, -2, 2},
        {Supply::FourWire, "\u00b1 5 v", 433, 3700, -5, 5},
        {Supply::FourWire, "\u00b1 10 v", 433, 3700, -10, 10},
    };
    int index = 0;
    Supply last = Supply::TwoWire;
    for (const Row &r : rows) {
        if (r.s != last)
            index = 0;
        last = r.s;
        // The plus-minus sign of the 4-wire names takes more than one byte in UTF-8, so the text
        // has to be decoded before it can equal the list's QString.
        const QString entry = QString::fromUtf8(r.entry);
        QTest::addRow("%d wire %s", static_cast<int>(r.s) + 2, r.entry)
            << r.s << index++ << entry << r.z << r.f << r.zt << r.ft;
    }
}

// Takes the list entry and the record at the same index, which ties the two together: an entry
// added to the list without its record, or at another place, would give the user the wrong counts.
void TestCalibrationMath::everyRangeGivesItsRecord()
{
    QFETCH(Supply, supply);
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(double, zeroDac);
    QFETCH(double, fsdDac);
    QFETCH(double, zeroTarget);
    QFETCH(double, fsdTarget);
    // value() returns an empty string for an index past the end, so a list that is too short fails
    // the comparison instead of reading out of range.
    QCOMPARE(OutputConfig::rangeEntries(supply).value(index), entry);
    const std::optional<OutputConfig::Record> r = OutputConfig::record(supply, index);
    // A failed QVERIFY leaves the test here, so the lines below never look into an empty optional.
    QVERIFY(r);
    QCOMPARE(r->OutputUnitWord,
             supply == Supply::TwoWire ? QStringLiteral("mA") : QStringLiteral("Volts"));
    QCOMPARE(r->DefaultZeroDac, zeroDac);
    QCOMPARE(r->DefaultFsdDac, fsdDac);
    QCOMPARE(r->ZeroTarget, zeroTarget);
    QCOMPARE(r->FsdTarget, fsdTarget);
}

// The sizes 1, 10 and 10 add up to the 21 rows of the table above, so no list holds an entry that
// has no row. An index of -1, which a combo box reports with nothing chosen, and the first index
// past the end give no record and no supply.
void TestCalibrationMath::listsOutsideTheTable()
{
    QCOMPARE(OutputConfig::supplyEntries(), (QStringList{"2  Wire", "3  Wire", "4  Wire"}));
    QCOMPARE(OutputConfig::rangeEntries(Supply::TwoWire).size(), 1);
    QCOMPARE(OutputConfig::rangeEntries(Supply::ThreeWire).size(), 10);
    QCOMPARE(OutputConfig::rangeEntries(Supply::FourWire).size(), 10);
    QVERIFY(!OutputConfig::record(Supply::TwoWire, 1));
    QVERIFY(!OutputConfig::record(Supply::FourWire, -1));
    QVERIFY(!OutputConfig::supplyAt(-1));
    QVERIFY(!OutputConfig::supplyAt(3));
}

// Each row gives the counts in use, the two readings taken with them, the targets and the counts
// expected next. In the first row 550 + 19.2 rounds to 569 and 3600 + 38.4 to 3638. In the
// half-to-even row 102.5 and 1126.5 go to 102 and 1126, where rounding halves up would give 103
// and 1127.
void TestCalibrationMath::correction_data()
{
    QTest::addColumn<double>("zeroCount");
    QTest::addColumn<double>("fsdCount");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("zeroTarget");
    QTest::addColumn<double>("fsdTarget");
    QTest::addColumn<int>("newZero");
    QTest::addColumn<int>("newFsd");
    // 15.9 mA over 3050 counts: 0.1 mA is 19.2 counts, 0.2 mA 38.4.
    QTest::newRow("worked example") << 550.0 << 3600.0 << 3.9 << 19.8 << 4.0 << 20.0 << 569 << 3638;
    QTest::newRow("already right") << 550.0 << 3600.0 << 4.0 << 20.0 << 4.0 << 20.0 << 550 << 3600;
    // The zero reading far above its target would need a negative count.
    QTest::newRow("negative zero count is 0")
        << 3.0 << 3800.0 << 1.0 << 10.0 << 0.004 << 10.0 << 0 << 3800;
    // 1 V over 1024 counts; 5/2048 V is exactly 2.5 counts: to the even 2.
    QTest::newRow("half to even") << 100.0 << 1124.0 << -5.0 / 2048 << 1 - 5.0 / 2048 << 0.0 << 1.0
                                  << 102 << 1126;
    // Equal readings at both ends make the slope zero, and a correction divided by it would have
    // no usable result, so the counts must come back unchanged.
    QTest::newRow("no slope: counts kept")
        << 550.0 << 3600.0 << 12.0 << 12.0 << 4.0 << 20.0 << 550 << 3600;
}

void TestCalibrationMath::correction()
{
    QFETCH(double, zeroCount);
    QFETCH(double, fsdCount);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, zeroTarget);
    QFETCH(double, fsdTarget);
    QFETCH(int, newZero);
    QFETCH(int, newFsd);
    const CalibrationMath::Correction c =
        CalibrationMath::correct(zeroCount, fsdCount, lo, hi, zeroTarget, fsdTarget);
    QCOMPARE(c.NewZeroCount, newZero);
    QCOMPARE(c.NewFsdCount, newFsd);
}

void TestCalibrationMath::loTolerance_data()
{
    QTest::addColumn<int>("newZero");
    QTest::addColumn<double>("lo");
    QTest::addColumn<bool>("converged");
    // The 3797 counts are the range's default span, 3800 less 3.
    const double slope = 10.0 / 3797; // 3-wire "0-10 v"
    // At count 3 the LO check takes 2 x slope + 0.005 V around 0.004 V.
    QTest::newRow("count 3, just inside") << 3 << 0.004 + 2 * slope + 0.0049 << true;
    QTest::newRow("count 3, just outside") << 3 << 0.004 + 2 * slope + 0.0051 << false;
    QTest::newRow("count 4, slope only") << 4 << 0.004 + slope * 1.01 << false;
    QTest::newRow("count 4, inside") << 4 << 0.004 + slope * 0.99 << true;
}

void TestCalibrationMath::loTolerance()
{
    QFETCH(int, newZero);
    QFETCH(double, lo);
    QFETCH(bool, converged);
    // The correction is filled in by hand, so this test depends on passConverged() alone and not
    // on what correct() computes.
    CalibrationMath::Correction c;
    c.Slope = 10.0 / 3797;
    c.NewZeroCount = newZero;
    c.NewFsdCount = 3790;
    // The HI reading sits on its target, so the LO reading alone decides the result. The two
    // checks below turn this round.
    QCOMPARE(CalibrationMath::passConverged(c, 0.004, 10, lo, 10.0), converged);
    // The HI end is held to one slope.
    QVERIFY(!CalibrationMath::passConverged(c, 0.004, 10, 0.004, 10 - c.Slope));
    // An error of one whole slope is already too much, while 0.99 of it passes.
    QVERIFY(CalibrationMath::passConverged(c, 0.004, 10, 0.004, 10 - c.Slope * 0.99));
}

// The arguments are the reading, the zero target and the full-scale target. 4.1 lies 0.1 from 4
// and 15.9 from 20. The last case shows that distance is measured to the targets and not to 0:
// -9.5 is nearer the zero end of a range that starts at -10.
void TestCalibrationMath::settleConditions()
{
    using namespace CalibrationMath;
    QVERIFY(nearerZero(4.1, 4, 20));
    QVERIFY(!nearerZero(12, 4, 20)); // half way is not nearer
    QVERIFY(!nearerFsd(12, 4, 20));
    QVERIFY(nearerFsd(19, 4, 20));
    QVERIFY(nearerZero(-9.5, -10, 10));
}

// The two lowest bits hold the setting: binary 10 is enabled and 01 disabled, so 6 (110) becomes 5
// (101) and back. From 0x1FF, bits 2 to 7 give 0xFC and the enabled pattern adds 2, which makes
// 0xFE; bit 8 is dropped.
void TestCalibrationMath::squareRootBits_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("result");
    QTest::newRow("6, disable") << 6 << false << 5;
    QTest::newRow("5, enable") << 5 << true << 6;
    QTest::newRow("bits 2-7 kept, higher cleared") << 0x1FF << true << 0xFE;
    QTest::newRow("0, disable") << 0 << false << 1;
}

void TestCalibrationMath::squareRootBits()
{
    QFETCH(int, word);
    QFETCH(bool, enable);
    QFETCH(int, result);
    QCOMPARE(CalibrationMath::squareRootWord(word, enable), result);
}

// The pointer stands at 192 on target and moves 45 per unit of reading: 10.5 gives 192 + 22.5 =
// 214.5, and 9.8 gives 192 - 9. The readings 9.8 and 10.2 are the band's own edges and count as
// inside.
void TestCalibrationMath::potBandAndPointer_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<double>("pointer");
    QTest::newRow("9.8 inside") << 9.8 << true << 192 - 9.0;
    QTest::newRow("10.2 inside") << 10.2 << true << 192 + 9.0;
    QTest::newRow("10 centre") << 10.0 << true << 192.0;
    QTest::newRow("10.5 clockwise") << 10.5 << false << 214.5;
    QTest::newRow("9.5 anti-clockwise") << 9.5 << false << 169.5;
}

void TestCalibrationMath::potBandAndPointer()
{
    QFETCH(double, reading);
    QFETCH(bool, inside);
    QFETCH(double, pointer);
    const CalibrationMath::Band band = CalibrationMath::potBand(10, 2);
    QCOMPARE(band.low, 9.8);
    QCOMPARE(band.high, 10.2);
    QCOMPARE(band.inside(reading), inside);
    // The position comes out of floating-point arithmetic on the reading, so it is compared within
    // a small tolerance.
    QVERIFY(qAbs(CalibrationMath::pointerLeft(reading, 10) - pointer) < 1e-9);
    QCOMPARE(CalibrationMath::segmentLeft(CalibrationMath::CentreSegment), 192);
}

void TestCalibrationMath::meterReply_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("third"); // "<none>": fewer than three items
    QTest::addColumn<double>("value");  // NaN: no reading
    const double none = qQNaN();
    QTest::newRow("four items") << "DC,V,1.234,AUTO\r" << true << "1.234" << 1.234;
    QTest::newRow("three items: the CR with it") << "DC,V,1.234\r" << true << "1.234\r" << 1.234;
    QTest::newRow("signed with blanks") << "A, B, -0.0051 ,x\r" << true << " -0.0051 " << -0.0051;
    QTest::newRow("two items") << "DC,1.234\r" << true << "<none>" << none;
    QTest::newRow("garbage third") << "DC,V,OVERLOAD\r" << true << "OVERLOAD\r" << none;
    QTest::newRow("empty third") << "DC,V,,1\r" << true << "" << none;
    // A reading is given even though the line has not ended, and digits may still be on their way.
    // Whoever takes the value has to ask lineComplete() first.
    QTest::newRow("not ended") << "DC,V,1.5" << false << "1.5" << 1.5;
    QTest::newRow("CR in the middle") << "DC,V,1\r,2" << false << "1\r" << 1.0;
}

void TestCalibrationMath::meterReply()
{
    QFETCH(QString, buffer);
    QFETCH(bool, complete);
    QFETCH(QString, third);
    QFETCH(double, value);
    Utils utils;
    const QLocale c(QLocale::C);
    QCOMPARE(MeterReply::lineComplete(buffer), complete);
    const std::optional<QString> item = MeterReply::thirdItem(buffer);
    QCOMPARE(item.value_or(QStringLiteral("<none>")), third);
    const std::optional<double> v = MeterReply::readingOf(utils, buffer, c);
    // NaN compares unequal even to itself, so the rows without a reading need a branch of their
    // own.
    if (qIsNaN(value))
        QVERIFY(!v);
    else
        QCOMPARE(v.value_or(qQNaN()), value);
}

// The meter writes a decimal point whatever the locale. In German the point groups thousands, so a
// plain locale conversion would not yield 9.95. The fallback of 0 makes a missing reading fail
// too.
void TestCalibrationMath::meterReplyInACommaLocale()
{
    Utils utils;
    utils.DecimalComma = true;
    const QLocale german(QLocale::German);
    QCOMPARE(MeterReply::readingOf(utils, u"DC,V,9.95\r", german).value_or(0), 9.95);
}

// Only a QCoreApplication is created, so this test runs without a display; a widget used here
// would abort it.
QTEST_GUILESS_MAIN(TestCalibrationMath)
#include "tst_calibrationmath.moc"
