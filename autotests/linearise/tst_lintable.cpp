// The re-linearising tool's arithmetic without a window: the point
// correction's worked examples and its properties over random tables, the
// chart's scale steps, the cell rule, the conversions between pressure and
// bits, the range from its two replies, the gain tweak, the calibration
// window, the reference devices' fields and the kept tables' file form.
#include "linearise/keptlintables.h"
#include "linearise/lintable.h"
#include "linearise/referencedevice.h"
#include "platform/virtualclock.h"
#include "sim/simserialline.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using Lin::Column;

// Lets a whole column travel in a QVariant, which addColumn and QFETCH need. The macro has to
// stand at global scope and before the first use of Column as test data.
Q_DECLARE_METATYPE(Lin::Column)

namespace {

// Serves as the measured and the applied column in the examples. With 25000 bits for full scale,
// row r lies at 20 * (r + 1) percent of the range, so over a range of 100 row 1 is a pressure of
// 40.
const Column kStraight{5000, 10000, 15000, 20000, 25000};

// A reference that sends the given bytes this long after the last byte of
// a request.
struct LateDevice : SimDevice
{
    // An empty reply makes the device silent.
    QByteArray reply;
    // In microseconds, like all clock times here; Clock::ms converts the millisecond figures of
    // the test data.
    Clock::Micros delay = 0;
    // Counts bytes over the device's whole life and is not reset between requests, so a stray
    // single byte would shift every later answer by one.
    int heard = 0;
    void receiveByte(char) override
    {
        // A request is two characters long, ESC and P, so every second byte completes one. Without
        // the check of line() a byte heard while detached would go through a null pointer.
        if (++heard % 2 == 0 && line())
            line()->deviceSend(reply, delay);
    }
};

} // namespace

// Each slot ending in _data fills a table of rows, and the slot of the same name without the
// ending runs once per row. The class has no fields, so every test builds what it needs and none
// depends on another having run.
class TestLinTable : public QObject
{
    Q_OBJECT
private slots:
    void pointCorrection_data();
    void pointCorrection();
    void pointCorrectionRefusesTablesNotRising_data();
    void pointCorrectionRefusesTablesNotRising();
    void pointCorrectionProperties();
    void applyEnabled_data();
    void applyEnabled();
    void chartScale_data();
    void chartScale();
    void cellRule_data();
    void cellRule();
    void bitsFromPressure_data();
    void bitsFromPressure();
    void rangeFromReplies_data();
    void rangeFromReplies();
    void gainTweak_data();
    void gainTweak();
    void calWindow();
    void texts();
    void referenceFields_data();
    void referenceFields();
    void keptTables();
    void newestReadableKeptTable_data();
    void newestReadableKeptTable();
    void referenceQuery_data();
    void referenceQuery();
};

// The expected values follow one rule: the measured bits, interpolated at the applied bits c, move
// by E percent. For P 30, c is 7500, halfway between rows 0 and 1. The rows move by 62 and 88,
// whose mean of 75 is 1 % of 7500. firstRow and lastRow name the segment used, not the rows whose
// value differs.
void TestLinTable::pointCorrection_data()
{
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("E");
    QTest::addColumn<Column>("x");
    QTest::addColumn<Column>("expected");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    // Range 100, X = Y = 5000 .. 25000; P is the pressure's magnitude on
    // either side.
    QTest::newRow("P 30, E 1: between rows 0 and 1")
        << 30.0 << 1.0 << kStraight << Column{5062, 10088, 15000, 20000, 25000} << 0 << 1;
    // c is 10000, exactly the applied bits of row 1, so row 0 has no share in it and row 1 takes
    // the full 1 %, which is 100. Both rows are still named.
    QTest::newRow("P 40, E 1: on row 1")
        << 40.0 << 1.0 << kStraight << Column{5000, 10100, 15000, 20000, 25000} << 0 << 1;
    // c would be 2500, below the first point. It counts as 5000, so row 0 alone moves by 1 % of
    // 5000, which is 50.
    QTest::newRow("P 10, E 1: below row 0, raised to it")
        << 10.0 << 1.0 << kStraight << Column{5050, 10000, 15000, 20000, 25000} << 0 << 0;
    // c is 25125, extrapolated from rows 3 and 4, and only row 4 moves. Row 4 weighs 1.025 there,
    // so the wanted 251.25 needs 251.25 / 1.025 = 245 in that row.
    QTest::newRow("P 100.5, E 1: beyond row 4")
        << 100.5 << 1.0 << kStraight << Column{5000, 10000, 15000, 20000, 25245} << 3 << 4;
    QTest::newRow("P 30, E 0: no change") << 30.0 << 0.0 << kStraight << kStraight << 0 << 1;
    QTest::newRow("P 100.5, E 0: no change") << 100.5 << 0.0 << kStraight << kStraight << 3 << 4;
    // c is 13750, three quarters of the way from row 1 to row 2. The shifts of -108 and -239 weigh
    // 0.25 and 0.75, giving -206.25, which is -1.5 % of 13750.
    QTest::newRow("P 55, E -1.5") << 55.0 << -1.5 << kStraight
                                  << Column{5000, 9892, 14761, 20000, 25000} << 1 << 2;
    // The measured bits halfway between 1 and 29999 are 15000, and -2 % of that is -300, the mean
    // of the shifts -149 and -451. Row 0 goes below zero and is kept so, not raised to the lowest
    // value the grid accepts.
    QTest::newRow("no lower limit") << 30.0 << -2.0 << Column{1, 29999, 29999, 29999, 29999}
                                    << Column{-148, 29548, 29999, 29999, 29999} << 0 << 1;
    // 2 % more than 32500 would be 33150, which does not fit a signed 16-bit word.
    QTest::newRow("cap at 32767") << 100.0 << 2.0 << Column{5000, 10000, 15000, 20000, 32500}
                                  << Column{5000, 10000, 15000, 20000, 32767} << 3 << 4;
}

// Runs every example on both sides of zero against the same expected column.
void TestLinTable::pointCorrection()
{
    QFETCH(double, P);
    QFETCH(double, E);
    QFETCH(Column, x);
    QFETCH(Column, expected);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    for (double sign : {1.0, -1.0}) { // the negative side works on magnitudes alike
        // The conversion drops the sign, so correctPoint gets the same c for both signs.
        const int c = Lin::bitsFromPressure(sign * P, 100);
        const Lin::PointCorrection pc = Lin::correctPoint(x, kStraight, c, E);
        // Changed tells that the correction was worked out, not that a value differs: the rows
        // with E 0 expect it too.
        QCOMPARE(pc.outcome, Lin::PointCorrection::Outcome::Changed);
        QCOMPARE(pc.x, expected);
        QCOMPARE(pc.firstRow, firstRow);
        QCOMPARE(pc.lastRow, lastRow);
    }
}

// The applied bits need to rise from above zero, since the correction divides by the distance
// between two of them. Each c is picked to fall in or next to the faulty part of its column.
void TestLinTable::pointCorrectionRefusesTablesNotRising_data()
{
    QTest::addColumn<Column>("y");
    QTest::addColumn<int>("c");
    QTest::newRow("equal applied bits in a segment")
        << Column{5000, 10000, 10000, 20000, 25000} << 10000;
    // Beyond the last point the line through rows 3 and 4 is extended, and here these two have no
    // distance between them.
    QTest::newRow("equal last two, beyond") << Column{5000, 10000, 15000, 25000, 25000} << 26000;
    QTest::newRow("falling") << Column{5000, 15000, 10000, 20000, 25000} << 12000;
    // The column does rise, but a first point of 0 is refused as well.
    QTest::newRow("row 0 at the origin") << Column{0, 10000, 15000, 20000, 25000} << 100;
    QTest::newRow("all zero (never read)") << Column{0, 0, 0, 0, 0} << 0;
}

void TestLinTable::pointCorrectionRefusesTablesNotRising()
{
    QFETCH(Column, y);
    QFETCH(int, c);
    const Lin::PointCorrection pc = Lin::correctPoint(kStraight, y, c, 1.5);
    QCOMPARE(pc.outcome, Lin::PointCorrection::Outcome::NotRising);
    QCOMPARE(pc.x, kStraight);
}

void TestLinTable::pointCorrectionProperties()
{
    // Random tables the grid accepts (each column rising within 1..29999),
    // random test pressures up to just beyond full scale and errors within
    // the allowed -2..2 %: the result never wraps, stays within 16 bits,
    // changes only the rows it names, and the side's applied bits are not
    // touched (they keep rising).
    QRandomGenerator rng(20261231);
    // Draws a column that rises strictly and ends at 29999 or less. Both columns of a pair come
    // from it, so correctPoint has no reason to refuse.
    const auto risingColumn = [&] {
        Column c{};
        int v = 0;
        for (int r = 0; r < 5; ++r) {
            // What is left above v once one value is set aside for each later row. For row 0 that
            // is 29999 - 0 - 4 = 29995.
            const int room = 29999 - v - (4 - r);
            // Steps by up to twice the average share of the room, for row 0 by 1 to 11998, so that
            // columns bunched low and columns spread wide both occur. The max keeps the bound at 1
            // or more when the room runs out.
            v += 1 + static_cast<int>(rng.bounded(std::max(1, room / (5 - r) * 2)));
            // Leaves one value for each row to come: row 0 stops at 29995 and row 4 at 29999.
            // Without it a big early step could leave the later rows no room to rise.
            v = std::min(v, 29999 - (4 - r));
            c[static_cast<size_t>(r)] = v;
        }
        return c;
    };
    // The generator's seed is fixed, so a failing table comes up again on the next run.
    for (int i = 0; i < 20000; ++i) {
        const Column x = risingColumn();
        const Column y = risingColumn();
        // The bound is exclusive, so c runs to 25249, just under 101 % of full scale, where
        // pointCorrectionAllowed stops too. Values below row 0 and beyond row 4 are thus drawn as
        // well.
        const int c = static_cast<int>(rng.bounded(25250));
        const double E = rng.bounded(4.0) - 2.0;
        const Lin::PointCorrection pc = Lin::correctPoint(x, y, c, E);
        QCOMPARE(pc.outcome, Lin::PointCorrection::Outcome::Changed);
        QVERIFY(pc.firstRow >= 0 && pc.lastRow <= 4 && pc.firstRow <= pc.lastRow);
        // At most the two ends of one segment may change.
        QVERIFY(pc.lastRow - pc.firstRow <= 1);
        for (int r = 0; r < 5; ++r) {
            const int v = pc.x[static_cast<size_t>(r)];
            QVERIFY2(v >= -32768 && v <= 32767, qPrintable(QString::number(v)));
            if (r < pc.firstRow || r > pc.lastRow)
                QCOMPARE(v, x[static_cast<size_t>(r)]);
        }
        // An error of zero changes nothing.
        QCOMPARE(Lin::correctPoint(x, y, c, 0.0).x, x);
    }
}

// The range is 100 in every row. The rows pin the edges: E may be -2 itself, P may pass the range
// by less than 1 %, P may not be 0, and its sign has to match the polarity.
void TestLinTable::applyEnabled_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("E");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("30, 1") << "30"
                           << "1" << 1 << true;
    QTest::newRow("E 2.5") << "30"
                           << "2.5" << 1 << false;
    QTest::newRow("E -2") << "30"
                          << "-2" << 1 << true;
    QTest::newRow("P 101 with range 100") << "101"
                                          << "1" << 1 << false;
    QTest::newRow("P 100.9") << "100.9"
                             << "1" << 1 << true;
    QTest::newRow("P 0") << "0"
                         << "1" << 1 << false;
    QTest::newRow("negative P on the positive side") << "-30"
                                                     << "1" << 1 << false;
    QTest::newRow("negative side") << "-30"
                                   << "1" << -1 << true;
    QTest::newRow("positive P on the negative side") << "30"
                                                     << "1" << -1 << false;
    QTest::newRow("P no number") << "abc"
                                 << "1" << 1 << false;
    QTest::newRow("E empty") << "30"
                             << "" << 1 << false;
}

void TestLinTable::applyEnabled()
{
    QFETCH(QString, P);
    QFETCH(QString, E);
    QFETCH(int, polarity);
    QFETCH(bool, enabled);
    const auto number = [](const QString &t) -> std::optional<double> {
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    };
    QCOMPARE(Lin::pointCorrectionAllowed(number(P), number(E), 100, polarity), enabled);
}

// The rows stand in pairs on either side of each step, so a limit moved by one fails. The scale
// goes up shortly before the value reaches it: 44 still fits 50, while 45 takes 100.
void TestLinTable::chartScale_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("scale");
    // Values from 4500 to 29999 share the scale 25000, so the highest of them lie above it. From
    // 30000 on the scale is the value itself.
    const QList<std::pair<int, int>> steps{
        {0, 50},      {40, 50},      {44, 50},       {45, 100},      {94, 100},
        {95, 250},    {239, 250},    {240, 500},     {449, 500},     {450, 1000},
        {949, 1000},  {950, 2500},   {2399, 2500},   {2400, 5000},   {3000, 5000},
        {4499, 5000}, {4500, 25000}, {29999, 25000}, {30000, 30000}, {32767, 32767}};
    for (const auto &[m, scale] : steps)
        QTest::addRow("%d", m) << m << scale;
}

void TestLinTable::chartScale()
{
    QFETCH(int, m);
    QFETCH(int, scale);
    QCOMPARE(Lin::chartScaleFor(m), scale);
}

// A valid cell lies within 1 to 29999 and strictly between its neighbours, as far as it has any.
void TestLinTable::cellRule_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("previous"); // -1: no row before
    QTest::addColumn<double>("next");     // -1: no row after
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << 0.0 << 5000.0 << 15000.0 << false;
    QTest::newRow("30000") << 30000.0 << -1.0 << -1.0 << false;
    QTest::newRow("29999 in row 4") << 29999.0 << 20000.0 << -1.0 << true;
    QTest::newRow("1 in row 0") << 1.0 << -1.0 << 10000.0 << true;
    QTest::newRow("not above the row before") << 5000.0 << 5000.0 << 15000.0 << false;
    QTest::newRow("not below the row after") << 15000.0 << 5000.0 << 15000.0 << false;
    QTest::newRow("row 0: only the row after counts") << 12000.0 << -1.0 << 10000.0 << false;
    QTest::newRow("row 4: only the row before counts") << 19000.0 << 20000.0 << -1.0 << false;
    // A neighbour of 0 is not the same as no neighbour: nothing from 1 up is below 0, so an empty
    // row after it makes every value invalid.
    QTest::newRow("empty next row counts as 0") << 5000.0 << -1.0 << 0.0 << false;
}

void TestLinTable::cellRule()
{
    QFETCH(double, value);
    QFETCH(double, previous);
    QFETCH(double, next);
    QFETCH(bool, valid);
    // Only negative numbers stand for a missing neighbour, so the 0 of an empty row reaches
    // cellValid as a real value.
    const auto opt = [](double v) { return v < 0 ? std::nullopt : std::optional<double>(v); };
    QCOMPARE(Lin::cellValid(value, opt(previous), opt(next)), valid);
}

// The range corresponds to 25000 bits. The result is a magnitude, capped at 32767.
void TestLinTable::bitsFromPressure_data()
{
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("bits");
    QTest::newRow("+123.4 bits") << 123.4 / 25000 * 100 << 100.0 << 123;
    // Rounding down comes before the sign is dropped: -123.4 becomes -124 and then 124, while
    // +123.4 gives 123.
    QTest::newRow("-123.4 bits") << -123.4 / 25000 * 100 << 100.0 << 124;
    QTest::newRow("full scale") << 2.5 << 2.5 << 25000;
    QTest::newRow("beyond 16 bits") << 1000.0 << 1.0 << 32767;
    // A range of 0 gives 0 bits instead of a division by zero.
    QTest::newRow("no range yet") << 1.0 << 0.0 << 0;
}

void TestLinTable::bitsFromPressure()
{
    QFETCH(double, pressure);
    QFETCH(double, range);
    QFETCH(int, bits);
    QCOMPARE(Lin::bitsFromPressure(pressure, range), bits);
}

// The low four bits of the second reply give the number of decimals of the first. 4115 is 4112 +
// 3, and 4112 is a multiple of 16, so 2500 is divided by 1000 and the range is 2.5.
void TestLinTable::rangeFromReplies_data()
{
    QTest::addColumn<QString>("reply32");
    QTest::addColumn<QString>("reply40");
    QTest::addColumn<double>("range");
    QTest::newRow("4115: three decimals") << " 02500\r"
                                          << " 04115\r" << 2.5;
    QTest::newRow("low bits 0") << " 02500\r"
                                << " 04112\r" << 2500.0;
    // -1 has all bits set, so its low four bits read 15 and the divisor is 1e15. A remainder that
    // kept the sign would give -1 instead.
    QTest::newRow("negative word") << " 01000\r"
                                   << "-00001\r" << 1000.0 / 1e15;
    // An unreadable reply gives the range 0, which bitsFromPressure in turn answers with 0 bits.
    QTest::newRow("no number") << "Error\r"
                               << " 00001\r" << 0.0;
}

void TestLinTable::rangeFromReplies()
{
    QFETCH(QString, reply32);
    QFETCH(QString, reply40);
    QFETCH(double, range);
    QCOMPARE(Lin::rangeFromReplies(reply32, reply40), range);
}

// The mean of the two errors, in percent, is taken off the gain: 0.4 and 0.2 average 0.3, which is
// 30 of 10000 and leaves 9970. Negative errors raise it.
void TestLinTable::gainTweak_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("pos");
    QTest::addColumn<double>("neg");
    QTest::addColumn<int>("result");
    QTest::newRow("+0.4, +0.2") << 10000.0 << 0.4 << 0.2 << 9970;
    QTest::newRow("half to even down") << 10000.0 << 0.005 << 0.0 << 10000;
    QTest::newRow("half to even up") << 10000.0 << 0.015 << 0.0 << 9999;
    QTest::newRow("negative errors") << 9950.0 << -1.0 << -0.5 << 10025;
}

void TestLinTable::gainTweak()
{
    QFETCH(double, gain);
    QFETCH(double, pos);
    QFETCH(double, neg);
    QFETCH(int, result);
    QCOMPARE(Lin::tweakedGain(gain, pos, neg), result);
}

// 10000 of 25000 bits at a range of 2.5 is a pressure of 1.0, and the window reaches 0.05 to
// either side. On the negative side the ends swap, so that low stays the smaller number, and a
// positive reading is outside.
void TestLinTable::calWindow()
{
    const Lin::CalWindow pos = Lin::calWindowFor(10000, 1, 2.5);
    QCOMPARE(Lin::shortestDouble(pos.low), QStringLiteral("0.95"));
    QCOMPARE(Lin::shortestDouble(pos.high), QStringLiteral("1.05"));
    QVERIFY(!pos.contains(1.06));
    QVERIFY(pos.contains(1.0));
    const Lin::CalWindow neg = Lin::calWindowFor(10000, -1, 2.5);
    QCOMPARE(Lin::shortestDouble(neg.low), QStringLiteral("-1.05"));
    QCOMPARE(Lin::shortestDouble(neg.high), QStringLiteral("-0.95"));
    QVERIFY(neg.contains(-0.99));
    QVERIFY(!neg.contains(0.99));
}

void TestLinTable::texts()
{
    QCOMPARE(Lin::fixedDecimals(0.4, 3), QStringLiteral("0.400"));
    // A value that rounds to zero loses its minus sign.
    QCOMPARE(Lin::fixedDecimals(-0.0001, 3), QStringLiteral("0.000"));
    QCOMPARE(Lin::fixedDecimals(12345.6, 3), QStringLiteral("12345.600"));
    QCOMPARE(Lin::fixedDecimals(-1.5, 4), QStringLiteral("-1.5000"));
    QCOMPARE(Lin::shortestDouble(2.5), QStringLiteral("2.5"));
    // Small numbers are written out in full, never with an exponent.
    QCOMPARE(Lin::shortestDouble(1e-7), QStringLiteral("0.0000001"));
    QCOMPARE(Lin::shortestDouble(123456789.0), QStringLiteral("123456789"));
}

// Devices 0 and 1 use the first ten characters of a line. Devices 2 and 3 skip 13 and take seven,
// which in the KTR-9 line is just what follows the equals sign. Device 1's number is multiplied by
// ten.
void TestLinTable::referenceFields_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("reading");
    QTest::newRow("MRX-2 x1") << 0 << QByteArray("0.99000000 MRX2\r\n") << 1 << "0.99000000"
                              << 0.99;
    QTest::newRow("MRX-2 x1, negative side")
        << 0 << QByteArray("0.99000000 MRX2\r\n") << -1 << "0.99000000" << -0.99;
    // The reply has its own minus sign here, and the negative polarity must not turn it back to
    // positive.
    QTest::newRow("MRX-2 x1, signed, negative side")
        << 0 << QByteArray("-0.9900000 MRX2\r\n") << -1 << "-0.9900000" << -0.99;
    QTest::newRow("MRX-2 x10") << 1 << QByteArray("       0.1\n") << 1 << "       0.1" << 1.0;
    QTest::newRow("MRX-2 x10, negative side")
        << 1 << QByteArray("      -0.1\n") << -1 << "      -0.1" << -1.0;
    // A line shorter than the field gives what there is, line end included, and the number is
    // still read.
    QTest::newRow("MRX-2, short line") << 0 << QByteArray("1.5\n") << 1 << "1.5\n" << 1.5;
    QTest::newRow("KTR-9") << 2 << QByteArray("KTR9 READING=-1.0000 U\r\n") << -1 << "-1.0000"
                           << -1.0;
    QTest::newRow("DMX-7") << 3 << QByteArray("DMX7 0001 P=  2.4500 U\r\n") << 1 << " 2.4500"
                           << 2.45;
    // Blanks inside the field are dropped before the number is read, so "1 2.5 U" becomes 12.5 and
    // not 1.
    QTest::newRow("DMX-7, blanks inside")
        << 3 << QByteArray("DMX7 0001 P= 1 2.5 U\n") << 1 << "1 2.5 U" << 12.5;
    // The line ends before the field begins, so the field is empty and reads as 0.
    QTest::newRow("KTR-9, too short") << 2 << QByteArray("KTR9\n") << 1 << "" << 0.0;
    QTest::newRow("KTR-9, no number")
        << 2 << QByteArray("KTR9 READING=OVRANGE\n") << 1 << "OVRANGE" << 0.0;
}

void TestLinTable::referenceFields()
{
    QFETCH(int, device);
    QFETCH(QByteArray, reply);
    QFETCH(int, polarity);
    QFETCH(QString, field);
    QFETCH(double, reading);
    const Ref::Device d = Ref::deviceFor(device);
    QCOMPARE(Ref::field(d, reply), field);
    QCOMPARE(Ref::reading(d, Ref::field(d, reply), polarity), reading);
}

// Keeps tables in a temporary folder and reads them back, going through file names, the order of
// age, broken contents and a folder that can't be made.
void TestLinTable::keptTables()
{
    QTemporaryDir dir;
    Lin::Table table{};
    // Every entry gets a different value, so two entries swapped in the file would show.
    for (int k = 0; k < Lin::EntryCount; ++k)
        table[static_cast<size_t>(k)] = 1000 * (k + 1) - 7;
    // The clock given to kept moves on one second per call. The times checked below hold only if
    // keep asks for the time once per table.
    int tick = 0;
    KeptLinTables kept(dir.path(),
                       [&] { return QDateTime(QDate(2026, 12, 31), QTime(10, 15, tick++)); });
    // A unit identity is reduced to letters and digits for the file name.
    const QString path = kept.keep(QStringLiteral("../0001 2345\r"), table);
    QVERIFY2(!path.isEmpty(), qPrintable(kept.error()));
    // The path parts in the unit identity must not lead out of the folder.
    QCOMPARE(QFileInfo(path).dir().absolutePath(), QDir(dir.path()).absolutePath());
    QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("00012345_20261231-101500")));

    Lin::Table newer = table;
    newer[3] = 4242;
    QVERIFY(!kept.keep(QStringLiteral("00012345"), newer).isEmpty());
    const std::optional<KeptLinTables::Kept> back = kept.newest(QStringLiteral("00012345"));
    QVERIFY(back);
    QCOMPARE(back->table, newer);
    QCOMPARE(back->time, QDateTime(QDate(2026, 12, 31), QTime(10, 15, 1)));
    // Another unit's tables in the same folder are not offered.
    QVERIFY(!kept.newest(QStringLiteral("FFFF0000")));

    // Tables kept within one millisecond: the last kept is the newest.
    KeptLinTables sameTime(dir.path(), [] { return QDateTime(QDate(2026, 12, 31), QTime(11, 0)); });
    // The clock stands still here, so the time alone can't order the files. It is later than the
    // two tables already in the folder, which therefore don't get in the way.
    for (int n = 1; n <= 3; ++n) {
        Lin::Table t = table;
        t[0] = n;
        QVERIFY(!sameTime.keep(QStringLiteral("00012345"), t).isEmpty());
        QCOMPARE(sameTime.newest(QStringLiteral("00012345"))->table[0], n);
    }

    // The file form round trip; broken files are refused.
    QCOMPARE(KeptLinTables::parse(KeptLinTables::format(*back))->table, newer);
    // Renaming one key leaves entry 62 without a value. The whole file is then refused, rather
    // than loaded with a gap.
    QByteArray broken = KeptLinTables::format(*back);
    broken.replace("62=", "64=");
    QVERIFY(!KeptLinTables::parse(broken));
    QVERIFY(!KeptLinTables::parse("unit=1\n43=abc\n"));
    QVERIFY(!KeptLinTables::parse(QByteArray()));

    // A folder that cannot be made is told, not passed over.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // An ordinary file takes the place of the parent folder, so "file/sub" can't be created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KeptLinTables nowhere(dir.filePath(QStringLiteral("file/sub")));
    QVERIFY(nowhere.keep(QStringLiteral("1"), table).isEmpty());
    QVERIFY(!nowhere.error().isEmpty());
}

// The kept files of one unit, oldest first: "table N" stands for a whole
// kept table whose first entry is N, anything else for the file's bytes.
void TestLinTable::newestReadableKeptTable_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<int>("loaded");     // the first entry of the table loaded; 0: none
    QTest::addColumn<int>("passedOver"); // files passed over, newest first
    QTest::newRow("all whole") << QByteArrayList{"table 1", "table 2"} << 2 << 0;
    QTest::newRow("newest empty") << QByteArrayList{"table 1", "table 2", ""} << 2 << 1;
    QTest::newRow("newest cut short") << QByteArrayList{"table 1", "table 2", "cut 3"} << 2 << 1;
    QTest::newRow("two newest unreadable")
        << QByteArrayList{"table 1", "", "unit=0001ABCD\n43=abc\n"} << 1 << 2;
    QTest::newRow("none readable") << QByteArrayList{"", "cut 2"} << 0 << 2;
}

// Writes the files by hand instead of through keep, since keep would only make whole ones.
void TestLinTable::newestReadableKeptTable()
{
    QFETCH(QByteArrayList, files);
    QFETCH(int, loaded);
    QFETCH(int, passedOver);
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < files.size(); ++i) {
        // Each file is one second younger than the one before, which makes the last in the list
        // the newest.
        const QDateTime time(QDate(2026, 12, 31), QTime(10, 15, i));
        KeptLinTables::Kept kept{QStringLiteral("0001ABCD"), time, {}};
        kept.table.fill(20000);
        QByteArray bytes = files.at(i);
        if (bytes.startsWith("table ") || bytes.startsWith("cut ")) {
            kept.table[0] = bytes.mid(bytes.indexOf(' ') + 1).toInt();
            const QByteArray whole = KeptLinTables::format(kept);
            // Half of a well-formed file stands for a write that was broken off.
            bytes = bytes.startsWith("cut ") ? whole.left(whole.size() / 2) : whole;
        }
        // Has to match the names that keep gives its files, or newest would not find them.
        names << QStringLiteral("0001ABCD_%1.lin")
                     .arg(time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        QFile f(dir.filePath(names.back()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    KeptLinTables kept(dir.path());
    const std::optional<KeptLinTables::Kept> k = kept.newest(QStringLiteral("0001ABCD"));
    QCOMPARE(k.has_value(), loaded != 0);
    if (k)
        QCOMPARE(k->table[0], loaded);
    // passedOver is filled by the call of newest above, so it can only be looked at afterwards.
    QCOMPARE(kept.passedOver().size(), passedOver);
    // Each file passed over is named, newest first.
    for (int i = 0; i < passedOver; ++i)
        QVERIFY2(kept.passedOver().at(i).startsWith(names.at(names.size() - 1 - i)),
                 qPrintable(kept.passedOver().join(QLatin1String(", "))));
    // With nothing readable, the error has to name even the oldest file, which shows that the
    // search went through to the end.
    if (!k)
        QVERIFY2(kept.error().contains(names.front()), qPrintable(kept.error()));
}

// The first reply has 12 characters, and with the 2 of the request 14 * 1.04 ms is 14.6 ms, cut to
// 14. The wait ends 1000 ms after the request's write. What came without a line end until then is
// dropped, as the 500 sevens show, which take only about 520 ms.
void TestLinTable::referenceQuery_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("tookMs"); // from the request's write
    // Request 2 characters and the reply at 9600 baud: 1.04 ms a character.
    QTest::newRow("answer") << QByteArray("1.2345678 X\n") << 0 << "1.2345678 " << 14;
    QTest::newRow("late but in time") << QByteArray("0.5\n") << 900 << "0.5\n" << 906;
    QTest::newRow("too late") << QByteArray("0.5\n") << 1000 << "" << 1000;
    QTest::newRow("no line end") << QByteArray(500, '7') << 0 << "" << 1000;
    QTest::newRow("silent") << QByteArray() << 0 << "" << 1000;
}

// Runs on simulated time, so the durations are compared exactly and don't depend on the machine's
// load.
void TestLinTable::referenceQuery()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, delayMs);
    QFETCH(QString, result);
    QFETCH(int, tookMs);
    VirtualClock clock;
    SimSerialLine line(clock);
    LateDevice device;
    device.reply = reply;
    device.delay = Clock::ms(delayMs);
    line.setDevice(&device);
    line.setLineSettings(QStringLiteral("9600,N,8,1"));
    QVERIFY(line.open());
    const Clock::Micros t0 = clock.now();
    // Asks for ten characters from the first one on. The request's two characters are what
    // LateDevice counts to.
    QCOMPARE(Ref::QueryReferenceDevice(line, clock, "\x1bP", 1, 10), result);
    QCOMPARE((clock.now() - t0) / 1000, tookMs);
    // The line is declared before the device and outlives it, so it must not be left holding a
    // pointer to it.
    line.setDevice(nullptr);
}

// Nothing here needs a window, so the test runs without a GUI application and without a display.
QTEST_GUILESS_MAIN(TestLinTable)
#include "tst_lintable.moc"
