// The data file without a window: the checksum arithmetic, the plain-number
// rule, the value texts and serial line, the writer's bytes and the field
// reader's forms.
#include "fixture.h"

#include "files/datafile.h"
#include "files/datafileexchange.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// n lines "   0nn" style value texts, each ended as given.
QByteArray lines(int count, const QByteArray &ending = "\r\n")
{
    QByteArray out;
    // Every line has its own value, " 10000" up to " 10064" for 65 lines, so a field stored in the
    // wrong slot shows. With CR LF a line is 8 bytes, which makes lines(65) 520 bytes, and
    // chopped(2) removes exactly the last line end.
    for (int i = 0; i < count; ++i)
        out += " " + QByteArray::number(10000 + i) + ending;
    return out;
}

} // namespace

// A test with a _data slot runs once per row, and tests that need a table build their own, so no
// row depends on another. They go from the arithmetic and text rules, through the bytes
// dataFileText() gives, to the reader fed whole, in pieces and from a device.
class TestDataFile : public QObject
{
    Q_OBJECT
private slots:
    void addWord16_data();
    void addWord16();
    void plainNumberRule_data();
    void plainNumberRule();
    void blockChecksum_data();
    void blockChecksum();
    void valueTextOfReply_data();
    void valueTextOfReply();
    void unitSerial_data();
    void unitSerial();
    void writerBytes();
    void readerAcceptsBothForms_data();
    void readerAcceptsBothForms();
    void readerIsTheSameInAnyPieces();
    void readerStopsAfterField65();
    void readerGivesUpOnAHugeFile_data();
    void readerGivesUpOnAHugeFile();
    void writeGoesThroughSaveFile();
};

// The result is the low 16 bits of the sum read as a signed word: 32767 + 1 is 32768, which
// becomes -32768, and 65535 counts as -1. Higher bits drop out, so 250 + 65536 stays 250. The LL
// suffixes matter, as QTest wants a streamed value to have the column's exact type.
void TestDataFile::addWord16_data()
{
    QTest::addColumn<qlonglong>("sum");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("plain") << 100LL << 200LL << 300;
    QTest::newRow("negative value") << 300LL << -50LL << 250;
    QTest::newRow("wraps up") << 32767LL << 1LL << -32768;
    QTest::newRow("wraps down") << -32768LL << -1LL << 32767;
    QTest::newRow("unsigned word") << 0LL << 65535LL << -1;
    QTest::newRow("above 16 bits") << 250LL << 65536LL << 250;
    QTest::newRow("eight digits") << 0LL << 99999999LL << -7937;          // 57599 as a word
    QTest::newRow("eight negative digits") << 0LL << -9999999LL << 27009; // 65536 - 38527
}

void TestDataFile::addWord16()
{
    QFETCH(qlonglong, sum);
    QFETCH(qlonglong, value);
    QFETCH(int, result);
    QCOMPARE(int(AddWord16(sum, value)), result);
}

// Blanks and tabs at the ends go first, then 2 to 8 characters must remain: ASCII digits with at
// most a leading minus, which counts towards the length. So "-5" passes and "5" does not, and " \t
// 0042\t " passes although it is nine characters before trimming.
void TestDataFile::plainNumberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("instrument text") << " 00100" << true << 100LL;
    QTest::newRow("negative") << "-00250" << true << -250LL;
    QTest::newRow("two digits") << "12" << true << 12LL;
    QTest::newRow("minus and a digit") << "-5" << true << -5LL;
    QTest::newRow("eight digits") << "12345678" << true << 12345678LL;
    QTest::newRow("blanks and tabs around") << " \t 0042\t " << true << 42LL;
    QTest::newRow("one character") << "5" << false << 0LL;
    QTest::newRow("nine characters") << "123456789" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("blanks only") << "      " << false << 0LL;
    QTest::newRow("minus only") << "--" << false << 0LL;
    QTest::newRow("blank inside") << "00 100" << false << 0LL;
    QTest::newRow("several values") << "0 0 0" << false << 0LL;
    QTest::newRow("letter") << "00A00" << false << 0LL;
    QTest::newRow("plus sign") << "+00100" << false << 0LL;
    QTest::newRow("minus after digits") << "100-" << false << 0LL;
    QTest::newRow("fraction") << "10.5" << false << 0LL;
    QTest::newRow("comma") << "1,000" << false << 0LL;
    QTest::newRow("quoted") << "\"100\"" << false << 0LL;
    QTest::newRow("Error reply") << "Error" << false << 0LL;
    // QString::trimmed() would strip this CR, so the rule cannot rest on it: only blanks and tabs
    // may surround the number.
    QTest::newRow("CR inside") << "12\r" << false << 0LL;
    // QChar::isDigit() is true for these two characters, but only 0 to 9 count here.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << false << 0LL;
}

void TestDataFile::plainNumberRule()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(qlonglong, value);
    // The yes/no check and the conversion must agree on each row, or a caller could accept a field
    // that then has no value. The 0 in rejected rows is a filler that is not compared.
    QCOMPARE(isPlainNumberField(text), accepted);
    const std::optional<long long> v = plainNumberValue(text);
    QCOMPARE(v.has_value(), accepted);
    if (v)
        QCOMPARE(*v, value);
}

// The checksum is the bitwise complement of the block's signed 16-bit sum, that is -sum - 1: 100 +
// 200 - 50 = 250, so -251 is stored.
void TestDataFile::blockChecksum_data()
{
    QTest::addColumn<QStringList>("texts"); // the block, then its checksum
    QTest::addColumn<int>("highestRead");
    QTest::addColumn<bool>("intact");
    QTest::newRow("the rule's example")
        << QStringList{" 00100", " 00200", "-00050", "-00251"} << 63 << true;
    QTest::newRow("checksum off by one")
        << QStringList{" 00100", " 00200", "-00050", "-00250"} << 63 << false;
    // 65285 is the same 16 bits as -251 (65536 - 251) but is refused, so the stored checksum must
    // not be folded to a word before the comparison.
    QTest::newRow("unsigned form of the checksum")
        << QStringList{" 00100", " 00200", "-00050", " 65285"} << 63 << false;
    // 32767 + 1 wraps to -32768, whose complement is 32767.
    QTest::newRow("wrapping sum") << QStringList{" 32767", " 00001", " 32767"} << 63
                                  << true; // sum -32768
    // With "Error" counted as zero the sum would be 50 and -51 would fit, so a text that is not a
    // number has to fail the block by itself.
    QTest::newRow("Error reply in the block")
        << QStringList{" 00100", "Error", "-00050", "-00051"} << 63 << false;
    QTest::newRow("Error reply as checksum") << QStringList{" 00100", "Error"} << 63 << false;
    // The arithmetic fits (sum 0, complement -1), but "0" is a single character and so no plain
    // number.
    QTest::newRow("short reply cut before its CR")
        << QStringList{"0", " 00000", "-00001"} << 63 << false;
    // Reading stopped at 25, just below the block's first slot 26, so there is nothing to check
    // and the block passes whatever its texts are.
    QTest::newRow("not read") << QStringList{"Error", "Error"} << 25 << true;
}

void TestDataFile::blockChecksum()
{
    QFETCH(QStringList, texts);
    QFETCH(int, highestRead);
    QFETCH(bool, intact);
    ParamTextTable table;
    const int first = 26;
    for (int i = 0; i < texts.size(); ++i)
        table.at(size_t(first + i)) = texts.at(i);
    // The last text is the checksum: four texts fill slots 26 to 29, with 26 to 28 summed and 29
    // compared against them.
    const int checksum = first + int(texts.size()) - 1;
    QCOMPARE(VerifyBlockChecksum(table, highestRead, first, checksum - 1, checksum), intact);
}

// At most six characters are kept, and a CR among them is dropped: " 001234\r" becomes " 00123"
// and "12\r" becomes "12". "Error" passes through unchanged and is left for the plain-number rule
// to refuse.
void TestDataFile::valueTextOfReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("value") << " 00100\r"
                           << " 00100";
    QTest::newRow("negative") << "-00250\r"
                              << "-00250";
    QTest::newRow("longer reply cut") << " 001234\r"
                                      << " 00123";
    QTest::newRow("short reply without its CR") << "12\r"
                                                << "12";
    QTest::newRow("Error") << "Error\r"
                           << "Error";
    QTest::newRow("CR alone") << "\r"
                              << "";
}

void TestDataFile::valueTextOfReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QCOMPARE(valueTextFromReply(reply), text);
}

void TestDataFile::unitSerial_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("leading zeros") << "00012345" << true << 12345LL;
    QTest::newRow("all digits") << "98765432" << true << 98765432LL;
    // Zero is a real serial, which is why the function returns an optional: a 0 for "no number"
    // could not be told from it.
    QTest::newRow("zero") << "00000000" << true << 0LL;
    // A floating-point parser would take this as 1E240 and a hexadecimal one as 123456, so the
    // letter alone must rule it out.
    QTest::newRow("hexadecimal unit id") << "0001E240" << false << 0LL;
    QTest::newRow("fraction") << "1234.567" << false << 0LL;
    QTest::newRow("blanks") << "        " << false << 0LL;
}

void TestDataFile::unitSerial()
{
    QFETCH(QString, reply);
    QFETCH(bool, isNumber);
    QFETCH(qlonglong, value);
    const std::optional<long long> v = unitSerialValue(reply);
    QCOMPARE(v.has_value(), isNumber);
    if (v)
        QCOMPARE(*v, value);
}

void TestDataFile::writerBytes()
{
    ParamTextTable t;
    // Slot n gets a minus and n in five digits, six characters in all, hence the 8 bytes per line
    // with CR LF in the size check below.
    for (int n = 0; n < 64; ++n)
        t.at(size_t(n)) = QStringLiteral("-%1").arg(n, 5, 10, QLatin1Char('0'));
    // The serial line of a long file is its field 64, counted from 0, but the writer takes the
    // serial from its argument. This text would surface if it used the table.
    t[64] = QStringLiteral("garbage never written");

    // A highest value of 25 gives the short form: values 0 to 25 on 26 lines, with the serial left
    // out even though it is passed.
    const QByteArray shortForm = dataFileText(t, 25, 12345);
    QCOMPARE(shortForm.count("\r\n"), 26);
    QVERIFY(shortForm.startsWith("-00000\r\n-00001\r\n"));
    QVERIFY(shortForm.endsWith("-00025\r\n"));
    QCOMPARE(shortForm.size(), 26 * 8);

    // A highest value of 63 gives 64 value lines and then the serial, so 65 line ends.
    const QByteArray longForm = dataFileText(t, 63, 12345);
    QCOMPARE(longForm.count("\r\n"), 65);
    QVERIFY(longForm.endsWith("-00062\r\n-00063\r\n 12345 \r\n"));
    QCOMPARE(serialLine(12345), QStringLiteral(" 12345 "));
    QCOMPARE(serialLine(98765432), QStringLiteral(" 98765432 "));
}

// F is the number of fields read, 26 for the short form and 65 for the long one. Either form may
// lack its last line end.
void TestDataFile::readerAcceptsBothForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("F");
    const QByteArray longFixture = fixture("longform.txt");
    QTest::newRow("short fixture") << fixture("shortform.txt") << 26;
    QTest::newRow("long fixture") << longFixture << 65;
    QTest::newRow("LF line ends") << lines(26, "\n") << 26;
    QTest::newRow("CR line ends") << lines(65, "\r") << 65;
    QTest::newRow("no line end after field 26") << lines(26).chopped(2) << 26;
    QTest::newRow("no line end after field 65") << lines(65).chopped(2) << 65;
    QTest::newRow("anything after field 65") << lines(65) + "\r\n\r\nnot a number\r\n" << 65;
    QTest::newRow("blanks and tabs around fields") << lines(25) + " \t-00001 \t\r\n" << 26;
}

void TestDataFile::readerAcceptsBothForms()
{
    QFETCH(QByteArray, file);
    QFETCH(int, F);
    ParamTextTable t;
    const DataFileRead read = readDataFile(file, t);
    QCOMPARE(read.F, F);
    QVERIFY(!read.FileFieldCorrupt);
    // Fields are stored without their surrounding blanks: " 10000" in the file is "10000" in the
    // table.
    for (int n = 0; n < F; ++n)
        QVERIFY2(isPlainNumberField(t.at(size_t(n))) &&
                     t.at(size_t(n)) == t.at(size_t(n)).trimmed(),
                 qPrintable(t.at(size_t(n))));
}

void TestDataFile::readerIsTheSameInAnyPieces()
{
    // A CR LF split across two reads is still one line end, and a field
    // split across reads is still one field.
    const QList<QByteArray> files{fixture("longform.txt"), fixture("shortform.txt"),
                                  lines(26) + "\r\n", lines(30, "\r"), "  12\r\n\r\n  34"};
    for (const QByteArray &file : files) {
        ParamTextTable whole;
        const DataFileRead expected = readDataFile(file, whole);
        // Pieces of 7 cut "  12\r\n\r\n  34" between its second CR and LF, and the first CR LF of
        // an 8-byte line as well; pieces of 1 cut every one.
        for (int piece : {1, 2, 7}) {
            ParamTextTable t;
            DataFileReader reader(t);
            for (qsizetype i = 0; i < file.size(); i += piece)
                reader.feed(
                    QByteArrayView(file).sliced(i, std::min<qsizetype>(piece, file.size() - i)));
            // Needed for a last field without a line end, such as the "  34" above, which no
            // further byte will close.
            reader.finish();
            QCOMPARE(reader.result().F, expected.F);
            QCOMPARE(reader.result().FileFieldCorrupt, expected.FileFieldCorrupt);
            QVERIFY(t == whole);
        }
    }
}

void TestDataFile::readerStopsAfterField65()
{
    ParamTextTable t;
    // A marker in the slot after the last field: a reader that went on past 65 fields would
    // overwrite it.
    t[65] = QStringLiteral("untouched");
    DataFileReader reader(t);
    reader.feed(lines(65));
    QVERIFY(reader.done());
    reader.feed("99\r\n");
    reader.finish();
    QCOMPARE(reader.result().F, 65);
    QCOMPARE(t[65], QStringLiteral("untouched"));
    QCOMPARE(t[64], QStringLiteral("10064"));
}

void TestDataFile::readerGivesUpOnAHugeFile_data()
{
    // A data file is well under a kilobyte; a file chosen by mistake (a
    // log, an image) may be gigabytes, and the window waits on its reading.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("F");
    QTest::addColumn<bool>("corrupt");
    const qsizetype huge = 8 * 1024 * 1024;
    QTest::newRow("one endless line") << QByteArray(huge, '7') << 0 << true;
    QTest::newRow("endless blanks before the first field")
        << QByteArray(huge, ' ') + lines(65) << 0 << true;
    QTest::newRow("anything after field 65") << lines(65) + QByteArray(huge, 'x') << 65 << false;
    // 100000 blanks and 520 bytes of fields stay below the limit, so leading blanks alone do not
    // make a file corrupt.
    QTest::newRow("blanks within the limit") << QByteArray(100000, ' ') + lines(65) << 65 << false;
}

void TestDataFile::readerGivesUpOnAHugeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, F);
    QFETCH(bool, corrupt);
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    ParamTextTable t;
    const DataFileRead read = readDataFile(device, t);
    QCOMPARE(read.F, F);
    QCOMPARE(read.FileFieldCorrupt, corrupt);
    // The reading ends within the first megabyte or so, whatever follows.
    QVERIFY2(device.pos() <= DataFile::MaxReadBytes + 4096,
             qPrintable(QString::number(device.pos())));
}

void TestDataFile::writeGoesThroughSaveFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    QVERIFY(!writeDataFileAt(path, "first, longer contents\r\n"));
    // An empty optional means success. This text is shorter than the first, so old bytes would
    // remain at the end if the file were not replaced as a whole.
    QVERIFY(!writeDataFileAt(path, "12\r\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("12\r\n"));

    const std::optional<QString> error =
        writeDataFileAt(dir.filePath(QStringLiteral("missing/data.txt")), "12\r\n");
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
