// The settings model without a window: the unpacking of the unit decimal
// places, the reading of replies into the field types, the write order with
// its value texts, the progress step and the count of pending writes.
#include "localescope.h"
#include "settings/settingsmodel.h"

#include "link/utils.h"

#include <QTest>

// Works on a bare SettingsModel and the free functions around it, so a failure here points at the
// rules themselves and not at the window.
class TestSettingsModel : public QObject
{
    Q_OBJECT
private slots:
    void splitHexDigits_data();
    void splitHexDigits();
    void repliesIntoFieldTypes_data();
    void repliesIntoFieldTypes();
    void optionWordSetsSquareRoot();
    void progressStep_data();
    void progressStep();
    void pendingWritesNeverPast255();
    void marksOnlyForWritableParameters();
    void writeCommandTexts_data();
    void writeCommandTexts();
    void writeOrderIsFixed();
};

// Each number is split into hex digits, lowest first, four to a half. 4115 is 0x1013 and gives 3,
// 1, 0, 1.
void TestSettingsModel::splitHexDigits_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QList<int>>("expected");
    // Start from 9s so that "left unchanged" shows.
    QTest::newRow("4115 and 0") << "04115"
                                << "00000" << QList<int>{3, 1, 0, 1, 0, 0, 0, 0};
    // 8211 is 0x2013 and 529 is 0x0211; the second number fills places 4 to 7.
    QTest::newRow("8211 and 529") << "08211"
                                  << "00529" << QList<int>{3, 1, 0, 2, 1, 1, 2, 0};
    QTest::newRow("one hex digit") << "00002"
                                   << "00001" << QList<int>{2, 0, 0, 0, 1, 0, 0, 0};
    // 99999 is 0x1869F, one digit too many for four places, so the first half keeps its old 9s
    // while the second is still filled.
    QTest::newRow("five hex digits keep the half") << "99999"
                                                   << "00003" << QList<int>{9, 9, 9, 9, 3, 0, 0, 0};
    // Text without a number isn't skipped but read as 0, which overwrites the old digits.
    QTest::newRow("no number reads 0") << "rror"
                                       << "" << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
}

void TestSettingsModel::splitHexDigits()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QList<int>, expected);
    std::array<int, 8> table;
    table.fill(9);
    SplitHexDigits(first, second, table);
    QCOMPARE(QList<int>(table.begin(), table.end()), expected);
}

// A reply has a sign or a space, then the digits and a carriage return. The rows show the limits
// of the field it goes into.
void TestSettingsModel::repliesIntoFieldTypes_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("field"); // the field as text after the read

    QTest::newRow("auto-zero in range") << 19 << " 00012\r"
                                        << "12";
    // 250 is past the last list entry, 240, and becomes 0, the entry for off.
    QTest::newRow("auto-zero 250 is off") << 19 << " 00250\r"
                                          << "0";
    QTest::newRow("auto-zero negative is off") << 19 << "-00001\r"
                                               << "0";
    QTest::newRow("PIN") << 0 << " 00007\r"
                         << "7";
    // The PIN field ends at 32767; 99999 stops there instead of wrapping round.
    QTest::newRow("PIN beyond 16 bits saturates") << 0 << " 99999\r"
                                                  << "32767";
    QTest::newRow("display mode byte") << 2 << " 00001\r"
                                       << "1";
    // Byte fields hold 0 to 255: 300 is cut to 255, and -2 in the next row to 0.
    QTest::newRow("byte saturates high") << 3 << " 00300\r"
                                         << "255";
    QTest::newRow("byte saturates low") << 6 << "-00002\r"
                                        << "0";
    QTest::newRow("range end keeps its sign") << 4 << "-00250\r"
                                              << "-250";
    QTest::newRow("full scale") << 33 << " 05000\r"
                                << "5000";
    QTest::newRow("Error reads 0") << 5 << "Error\r"
                                   << "0";
    // This reply is kept whole, with its space and carriage return.
    QTest::newRow("reply 40 kept as text") << 40 << " 04115\r"
                                           << " 04115\r";
}

// A row for a parameter without a case below leaves got empty and fails, so a new parameter needs
// a case as well.
void TestSettingsModel::repliesIntoFieldTypes()
{
    QFETCH(int, param);
    QFETCH(QString, reply);
    QFETCH(QString, field);
    SettingsModel m;
    Utils utils;
    storeReadReply(m, utils, param, reply);
    QString got;
    switch (param) {
    case 19:
        got = m.AutoZeroSetting;
        break;
    case 0:
        got = QString::number(m.PinNumber);
        break;
    case 2:
        got = QString::number(m.DisplayMode);
        break;
    case 3:
        got = QString::number(m.UnitsIndex);
        break;
    case 6:
        got = QString::number(m.DisplayDecimals);
        break;
    case 4:
        got = QString::number(m.DpLoCounts);
        break;
    case 5:
        got = QString::number(m.DpHiCounts);
        break;
    case 33:
        // The range values start at parameter 32, so 33 lands at index 1.
        got = QString::number(m.RangeCounts[1]);
        break;
    case 40:
        got = m.Param40Reply;
        break;
    }
    QCOMPARE(got, field);
}

// This reply goes to Utils, not to the model. The bit worth 2 switches the square root on.
void TestSettingsModel::optionWordSetsSquareRoot()
{
    SettingsModel m;
    Utils utils;
    storeReadReply(m, utils, 42, QStringLiteral(" 00002\r"));
    QCOMPARE(utils.OptionBits, 2);
    QVERIFY(utils.SqrtAvailable);
    // The same object is used again to show that a later reply without the bit takes the option
    // away.
    storeReadReply(m, utils, 42, QStringLiteral(" 00001\r"));
    QCOMPARE(utils.OptionBits, 1);
    QVERIFY(!utils.SqrtAvailable);
}

// The steps fit 140 divided by the number of writes, less 1, rounded half to even: 8 writes give
// 17.5 - 1 = 16.5, hence 16, and 40 give 2.5, hence 2.
void TestSettingsModel::progressStep_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("step");
    QTest::newRow("none counts as one") << 0 << 139;
    QTest::newRow("1") << 1 << 139;
    QTest::newRow("2") << 2 << 69;
    QTest::newRow("3") << 3 << 46;
    QTest::newRow("4") << 4 << 34;
    QTest::newRow("8: half to even") << 8 << 16;
    QTest::newRow("40: half to even") << 40 << 2;
    QTest::newRow("255") << 255 << 0;
}

void TestSettingsModel::progressStep()
{
    QFETCH(int, writes);
    QFETCH(int, step);
    // The leading colons are needed: inside the class the plain name would mean this test slot.
    QCOMPARE(::progressStep(writes), step);
}

void TestSettingsModel::pendingWritesNeverPast255()
{
    SettingsModel m;
    m.PendingWrites = 253;
    m.addPendingWrites(3); // would pass 255: not made
    // 253 + 3 would be 256, so the whole addition is dropped instead of being cut to 255.
    QCOMPARE(int(m.PendingWrites), 253);
    // 253 + 2 lands exactly on 255, which is still allowed.
    m.addPendingWrites(2);
    QCOMPARE(int(m.PendingWrites), 255);
    m.addPendingWrites(1);
    QCOMPARE(int(m.PendingWrites), 255);
}

// The loops run past both ends to show that marking a parameter outside the set is ignored. 19
// takes no mark, because its write depends on AutoZeroFitted.
void TestSettingsModel::marksOnlyForWritableParameters()
{
    SettingsModel m;
    for (int p = -1; p <= 25; ++p)
        m.setMark(p);
    for (int p = -1; p <= 25; ++p)
        QCOMPARE(m.marked(p), (p >= 0 && p <= 16) || p == 20 || p == 21);
    // Both ends belong to the span: 11 and 16 are cleared, while their neighbour 10 and the later
    // 20 stay.
    m.clearMarks(11, 16);
    QVERIFY(m.marked(10));
    QVERIFY(!m.marked(11) && !m.marked(16));
    QVERIFY(m.marked(20));
    m.clearAllMarks();
    QVERIFY(!m.marked(0) && !m.marked(21));
}

// Parameter numbers are padded to two digits, and values must look the same on the wire in either
// locale.
void TestSettingsModel::writeCommandTexts_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("command");
    QTest::newRow("interval is the list index") << 19 << "C"
                                                << "!SE 19 12";
    QTest::newRow("negative range end") << 4 << "C"
                                        << "!SE 04 -250";
    QTest::newRow("whole counts have no fraction") << 5 << "de_DE"
                                                   << "!SE 05 500";
    // The filter is sent in the tenths it is stored in, so 25.5 keeps its fraction.
    QTest::newRow("filter tenths with a fraction") << 1 << "C"
                                                   << "!SE 01 25.5";
    QTest::newRow("filter tenths, comma locale: a point on the wire") << 1 << "de_DE"
                                                                      << "!SE 01 25.5";
    QTest::newRow("PIN as a plain integer") << 0 << "C"
                                            << "!SE 00 7";
    QTest::newRow("display alarm is the list index") << 21 << "C"
                                                     << "!SE 21 2";
    QTest::newRow("negative relay level") << 13 << "de_DE"
                                          << "!SE 13 -1999";
}

void TestSettingsModel::writeCommandTexts()
{
    QFETCH(int, param);
    QFETCH(QString, locale);
    QFETCH(QString, command);
    SettingsModel m;
    m.DpLoCounts = -250;
    m.DpHiCounts = 500;
    m.FilterTenths = 25.5f;
    m.PinNumber = 7;
    m.Relay2SetCounts = -1999;
    // The three indexes are for parameters 19, 20 and 21, in that order.
    const WriteListIndexes lists{12, 1, 2};
    // The locale has to be in force while the command text is made, or the comma cases would prove
    // nothing.
    const LocaleScope scope(locale);
    // Each parameter stands once in the order, so a data row leads to one comparison.
    for (const WriteRow &row : WriteOrder)
        if (row.param == param)
            QCOMPARE(writeCommand(m, row, lists), command);
}

// Besides the sequence, this checks when a row is due and what clearing it resets.
void TestSettingsModel::writeOrderIsFixed()
{
    QList<int> order;
    for (const WriteRow &row : WriteOrder)
        order << row.param;
    QCOMPARE(order,
             (QList<int>{19, 2, 3, 10, 6, 4, 5, 7, 8, 0, 1, 9, 11, 12, 13, 14, 15, 16, 20, 21}));
    SettingsModel m;
    m.AutoZeroFitted = true;
    m.setMark(9);
    // Row 0 is parameter 19, due through AutoZeroFitted; row 11 is parameter 9, due through its
    // mark. Row 1, parameter 2, has no mark and must wait.
    QVERIFY(writeRowDue(m, WriteOrder[0]));
    QVERIFY(writeRowDue(m, WriteOrder[11]));
    QVERIFY(!writeRowDue(m, WriteOrder[1]));
    // Clearing undoes whatever made the row due: the fitted flag for row 0, the mark for row 11.
    clearWriteRow(m, WriteOrder[0]);
    clearWriteRow(m, WriteOrder[11]);
    QVERIFY(!m.AutoZeroFitted);
    QVERIFY(!m.marked(9));
}

// No window is used, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestSettingsModel)
#include "tst_settingsmodel.moc"
