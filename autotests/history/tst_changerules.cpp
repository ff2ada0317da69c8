// Which commands the change log keeps and what an "!SE" writes.
#include "history/changelog.h"
#include "history/changerules.h"

#include <QTest>

// Feeds tables of command texts, instrument replies and parameter numbers to the change rules and
// compares each result with the row's expected value. Qt Test runs a slot ending in _data first,
// then the slot of the same name once for each row. That slot fetches its columns by name, so a
// column's name and type must be the same in both. No instrument, file or window takes part: texts
// and numbers go in, a verdict, a parsed write, a value or an operation name comes out.
class TestChangeRules : public QObject
{
    Q_OBJECT
private slots:
    void isChange_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("change");
        QTest::newRow("write") << "!SE 04 100" << true;
        QTest::newRow("store user") << "!SU" << true;
        QTest::newRow("store calibration") << "!SC" << true;
        QTest::newRow("zero") << "!Z" << true;
        // For "!T" and "!R" the letter alone does not decide, the argument does: "!T3" and "!R249"
        // are kept, "!T0" and "!R255" are not.
        QTest::newRow("test level") << "!T3" << true;
        QTest::newRow("idle level") << "!T0" << false;
        QTest::newRow("relay mask") << "!R249" << true;
        QTest::newRow("idle mask") << "!R255" << false;
        QTest::newRow("read") << "!VE 04" << false;
        QTest::newRow("identify") << "!I" << false;
        QTest::newRow("unit") << "!U" << false;
        QTest::newRow("live") << "!L" << false;
        QTest::newRow("measure") << "!M" << false;
        QTest::newRow("odd test text") << "!Tx" << true; // not known idle: kept
    }
    void isChange()
    {
        QFETCH(QString, command);
        QFETCH(bool, change);
        QCOMPARE(ChangeRules::isChange(command), change);
    }

    void parseWrite_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("values"); // empty first = -1: no write
        QTest::newRow("plain") << "!SE 04 -250" << 4 << QStringList{"-250"};
        QTest::newRow("two values") << "!SE 40 8211 529" << 40 << QStringList{"8211", "529"};
        QTest::newRow("leading blank form") << "!SE 0026 120" << 26 << QStringList{"120"};
        // With no blank between them the minus ends the parameter number, so the text splits into
        // 26 and "-120".
        QTest::newRow("minus in the blank's place") << "!SE 0026-120" << 26 << QStringList{"-120"};
        QTest::newRow("tenths") << "!SE 01 25.5" << 1 << QStringList{"25.5"};
        // Leading zeros go and the sign stays. A value of zeros alone must shrink to "0", not to
        // an empty text.
        QTest::newRow("file field") << "!SE 26 00555" << 26 << QStringList{"555"};
        QTest::newRow("negative file field") << "!SE 7 -00250" << 7 << QStringList{"-250"};
        QTest::newRow("zero") << "!SE 7 00000" << 7 << QStringList{"0"};
        // Doubled and trailing blanks must not add empty values to the list.
        QTest::newRow("gain with trailing blank") << "!SE 30  9960 " << 30 << QStringList{"9960"};
        QTest::newRow("not a write") << "!VE 04" << -1 << QStringList();
        QTest::newRow("no number") << "!SE x" << -1 << QStringList();
    }
    void parseWrite()
    {
        QFETCH(QString, command);
        QFETCH(int, first);
        QFETCH(QStringList, values);
        const auto w = ChangeRules::parseWrite(command);
        // A row with first = -1 expects an empty optional. It must not be dereferenced, so the
        // values are compared only inside the if.
        QCOMPARE(w.has_value(), first >= 0);
        if (w) {
            QCOMPARE(w->first, first);
            QCOMPARE(QStringList(w->values), values);
        }
    }

    void valueOfReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("value"); // "-": none
        QTest::newRow("positive") << " 00120\r"
                                  << "120";
        QTest::newRow("negative") << "-00250\r"
                                  << "-250";
        QTest::newRow("zero") << " 00000\r"
                              << "0";
        QTest::newRow("Error") << "Error\r"
                               << "-";
        QTest::newRow("empty") << ""
                               << "-";
    }
    void valueOfReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, value);
        // "No value" is turned into "-" to compare it as text. A lone minus is no number, so it
        // cannot be mistaken for a value.
        QCOMPARE(ChangeRules::valueOfReply(reply).value_or(QStringLiteral("-")), value);
    }

    void operationNames_data()
    {
        QTest::addColumn<QList<int>>("touched");
        QTest::addColumn<QString>("operation");
        QTest::newRow("DAC counts")
            << QList<int>{26, 27} << "Output calibration (zero and full-scale counts)";
        QTest::newRow("gain tab") << QList<int>{26, 27, 30} << "Gain and output levels";
        QTest::newRow("breakpoints") << QList<int>{48, 58} << "Linearisation table";
        // Two numbers five apart on one side make one breakpoint: 44 with 49 here, 57 with 62
        // below. 43 and 44 are two numbers as well, but give the table's name.
        QTest::newRow("one breakpoint, positive side")
            << QList<int>{44, 49} << "Breakpoint calibrated against the reference";
        QTest::newRow("one breakpoint, negative side")
            << QList<int>{57, 62} << "Breakpoint calibrated against the reference";
        QTest::newRow("two correction values") << QList<int>{43, 44} << "Linearisation table";
        // The last positive Y and the first negative X are five apart too.
        QTest::newRow("across the sides") << QList<int>{48, 53} << "Linearisation table";
        QTest::newRow("the gain alone") << QList<int>{30} << "Gain tweak";
        // 40 decides the name, although 43 and 44 alone would give "Linearisation table".
        QTest::newRow("range code")
            << QList<int>{40, 43, 44} << "High-pressure range configuration";
        // All 37 numbers from 26 to 62. They include 30, 40 and the breakpoints, so the whole
        // block has to win over the names those give.
        QList<int> all;
        for (int n = 26; n <= 62; ++n)
            all << n;
        QTest::newRow("data file") << all << "Calibration block written from a data file";
    }
    void operationNames()
    {
        QFETCH(QList<int>, touched);
        QFETCH(QString, operation);
        QCOMPARE(operationForParameters(QSet<int>(touched.begin(), touched.end())), operation);
    }
};

QTEST_GUILESS_MAIN(TestChangeRules)
#include "tst_changerules.moc"
