// The older instrument's output settings as commands: which reply or kept
// text stands for a setting, and the commands that write kept settings back.
#include "calibration/outputbackup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks that a text becomes an "!SE" write command only when it holds a whole number from -32768
// to 65535. The checks climb three levels: one text, a list of four texts where one bad entry
// withholds every command, and a kept file that passes through the store before the same list
// conversion. Qt Test runs each slot once per row of the table its "_data" partner fills, and an
// empty expected value stands for a refusal. The slots share no state, so rows can be added or
// reordered freely.
class TestOutputSettings : public QObject
{
    Q_OBJECT
private slots:
    void writeCommand_data();
    void writeCommand();
    void noCommandUnlessAllFourAreCounts_data();
    void noCommandUnlessAllFourAreCounts();
    void keptFileReadBack_data();
    void keptFileReadBack();
};

void TestOutputSettings::writeCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command"); // for parameter 5; empty: refused

    // What the instrument sends, and what the program always sent for it.
    QTest::newRow("reply") << " 01000\r"
                           << "!SE 0005 1000";
    QTest::newRow("negative reply") << "-00250\r"
                                    << "!SE 0005 -250";
    QTest::newRow("zero") << " 00000\r"
                          << "!SE 0005 0";
    // The number is written out afresh, so the sign and the padding zeros of the reply both
    // disappear.
    QTest::newRow("minus zero") << "-00000\r"
                                << "!SE 0005 0";
    QTest::newRow("kept line without CR") << " 00900"
                                          << "!SE 0005 900";
    // A point alone is no reason to refuse: 12.0 is whole and passes, while 12.5 in the last row
    // does not.
    QTest::newRow("whole number with a point") << "12.0\r"
                                               << "!SE 0005 12";
    QTest::newRow("text after the number") << " 00033 OK\r"
                                           << "!SE 0005 33";
    // The accepted range joins the unsigned and signed readings of a 16-bit word, so its ends are
    // 65535 and -32768.
    QTest::newRow("16-bit word, top") << "65535"
                                      << "!SE 0005 65535";
    QTest::newRow("16-bit word, bottom") << "-32768"
                                         << "!SE 0005 -32768";
    // Refused before a command is built.
    QTest::newRow("400 nines") << QString(400, QLatin1Char('9')) + QLatin1Char('\r') << "";
    QTest::newRow("400 nines, negative") << QLatin1Char('-') + QString(400, QLatin1Char('9')) << "";
    // Finite and exact as a double, but far too large for a 32-bit int, so the range has to be
    // checked before any narrowing.
    QTest::newRow("9e15") << "9000000000000000\r"
                          << "";
    QTest::newRow("one past the word") << "65536"
                                       << "";
    QTest::newRow("one below the word") << "-32769"
                                        << "";
    QTest::newRow("six digits") << "999999\r"
                                << "";
    QTest::newRow("refusal") << "Error\r"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("sign only") << "-\r"
                               << "";
    QTest::newRow("fraction") << "12.5\r"
                              << "";
}

void TestOutputSettings::writeCommand()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    const std::optional<QString> c = OutputSettings::writeCommand(5, text);
    // A refusal becomes a null string, which compares equal to the row's empty one.
    QCOMPARE(c.value_or(QString()), command);
    // countOf must accept exactly the texts that yield a command.
    QCOMPARE(OutputSettings::countOf(text).has_value(), !command.isEmpty());
}

void TestOutputSettings::noCommandUnlessAllFourAreCounts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("commands"); // empty: none
    // Index into texts, not a parameter number; -1 when nothing is refused.
    QTest::addColumn<int>("firstRefused");

    // By position these belong to parameters 1, 3, 4 and 5.
    const QStringList good{" 00025\r", " 00002\r", "-00100\r", " 04000\r"};
    QTest::newRow("all counts") << good
                                << QStringList{"!SE 0001 25", "!SE 0003 2", "!SE 0004 -100",
                                               "!SE 0005 4000"}
                                << -1;
    QStringList last = good;
    last[3] = QString(400, QLatin1Char('9')) + QLatin1Char('\r');
    QTest::newRow("last one infinite") << last << QStringList() << 3;
    QStringList first = good;
    first[0] = QStringLiteral("Error\r");
    QTest::newRow("first one a refusal") << first << QStringList() << 0;
    QStringList second = good;
    // Index 2 is the text for parameter 4; -40000 lies below -32768.
    second[2] = QStringLiteral("-40000\r");
    QTest::newRow("range low below the word") << second << QStringList() << 2;
    // Three texts fill indexes 0 to 2, so the refusal is reported at 3, the first index without a
    // text.
    QTest::newRow("one missing") << good.mid(0, 3) << QStringList() << 3;
}

void TestOutputSettings::noCommandUnlessAllFourAreCounts()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, commands);
    QFETCH(int, firstRefused);
    int bad = -1;
    const std::optional<QStringList> c = OutputSettings::restoreCommands(texts, &bad);
    // Tells a refusal from an accepted but empty list, which would fail here.
    QCOMPARE(c.has_value(), !commands.isEmpty());
    if (c)
        QCOMPARE(*c, commands);
    QCOMPARE(bad, firstRefused);
}

void TestOutputSettings::keptFileReadBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("commands"); // empty: nothing to write back

    const QByteArray header = "txsetup output settings 0001 0003 0004 0005\n";
    QTest::newRow("as written") << header + " 00025\n 00002\n-00100\n 04000\n"
                                << QStringList{"!SE 0001 25", "!SE 0003 2", "!SE 0004 -100",
                                               "!SE 0005 4000"};
    QTest::newRow("CR LF line ends")
        << header + " 00025\r\n 00002\r\n-00100\r\n 04000\r\n"
        << QStringList{"!SE 0001 25", "!SE 0003 2", "!SE 0004 -100", "!SE 0005 4000"};
    QTest::newRow("400 nines") << header + " 00025\n 00002\n-00100\n" + QByteArray(400, '9') + "\n"
                               << QStringList();
    QTest::newRow("9e15") << header + "9000000000000000\n 00002\n-00100\n 04000\n" << QStringList();
    QTest::newRow("not numbers") << header + "abc\ndef\nghi\njkl\n" << QStringList();
    // The explicit length is needed because the data starts with a NUL, where a plain C string
    // would end. The 10 bytes still form four lines.
    QTest::newRow("binary") << header + QByteArray("\0\x01\xff\n\0\n\0\n\0\n", 10) << QStringList();
}

void TestOutputSettings::keptFileReadBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, commands);
    QTemporaryDir dir;
    OutputBackupStore store(dir.path());
    const QString unit = QStringLiteral("00045678");
    QFile f(store.fileFor(unit));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    // Closing flushes the bytes to disk before the store reads them.
    f.close();
    const std::optional<QStringList> kept = store.load(unit);
    // Loading succeeds even for the rows with unusable content; turning those down is left to
    // restoreCommands.
    QVERIFY(kept);
    const std::optional<QStringList> c = OutputSettings::restoreCommands(*kept);
    QCOMPARE(c.value_or(QStringList()), commands);
}

QTEST_GUILESS_MAIN(TestOutputSettings)
#include "tst_outputsettings.moc"
